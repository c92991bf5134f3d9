/*
 * Exercises whole-file writes, mapped reads, reads into a caller's buffer and the check that keeps
 * a path inside a folder. Each test that touches the disk works in a temporary folder of its own.
 * Failures are expected as return values: false, an empty optional or a null mapping.
 */
#include "host/base/files.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "support/temp_folder.h"

namespace skiff::host {
namespace {

TEST(Files, AWriteReplacesTheWholeFileOrLeavesNothing) {
    const test::TempFolder folder;
    ASSERT_TRUE(WriteTextFile(folder / "a/b/file", "the first, longer text"));
    // The second text is shorter, so a write over the old bytes would leave a tail of the first.
    ASSERT_TRUE(WriteTextFile(folder / "a/b/file", "second"));
    EXPECT_EQ(ReadTextFile(folder / "a/b/file"), "second");

    EXPECT_FALSE(WriteTextFile(folder / "a/b", "a folder has this name"));
    EXPECT_EQ(ReadFile(folder / "a/b"), std::nullopt);
    // The folder a holds just b, so the refused write has left no partial file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "a"), {}), 1);
}

TEST(Files, AMappedFileKeepsItsBytesWhenTheFileIsReplacedOrEvicted) {
    const test::TempFolder folder;
    ASSERT_TRUE(WriteTextFile(folder / "file", "the first text"));
    ASSERT_TRUE(WriteTextFile(folder / "empty", ""));
    const std::unique_ptr<MappedFile> mapped = MappedFile::Open(folder / "file");
    ASSERT_TRUE(mapped);
    // The mapping must keep the 14 old bytes though the path now names a file of 6. That holds
    // only if the write puts a new file in place and does not truncate the mapped one.
    ASSERT_TRUE(WriteTextFile(folder / "file", "second"));
    mapped->Evict(mapped->GetBytes().subspan(4, 2));
    EXPECT_EQ(AsText(mapped->GetBytes()), "the first text");
    mapped->Evict();
    EXPECT_EQ(AsText(mapped->GetBytes()), "the first text");

    // An empty file still gives a mapping, with no bytes; only the missing file and the folder
    // below give null.
    EXPECT_TRUE(MappedFile::Open(folder / "empty")->GetBytes().empty());
    EXPECT_FALSE(MappedFile::Open(folder / "missing"));
    EXPECT_FALSE(MappedFile::Open(folder.GetPath()));
}

TEST(Files, AFileIsReadInPlaceOnlyIntoRoomOfItsWholeLength) {
    const test::TempFolder folder;
    ASSERT_TRUE(WriteTextFile(folder / "file", "abcdef"));
    const std::string file = folder / "file", missing = folder / "missing", directory = folder.GetPath();
    const std::tuple<std::string, int64_t, int64_t, bool, int64_t> cases[] = {
        // path, length expected (-1: none), room offered (-1: the length asked for), read, length asked for (-1: never)
        {file, -1, -1, true, 6},
        {file, -1, 5, false, 6},
        {file, -1, 7, false, 6},
        {missing, -1, -1, false, -1},
        {directory, -1, -1, false, -1},
        // Of an expected length, the room is asked for before the file's length is known.
        {file, 6, -1, true, 6},
        {file, 5, -1, false, 5},
        {file, 7, -1, false, 7},
        {file, 0, -1, false, 0},
        {file, 6, 5, false, 6},
        {missing, 6, -1, false, -1},
        {directory, 6, -1, false, 6},
    };
    for (const auto& [path, expected, offered, isRead, asked] : cases) {
        SCOPED_TRACE(testing::Message() << path << " expected " << expected << " offered " << offered);
        std::string room;
        // Stays -1 when the callback is not called, which is how the table tells a refusal before
        // the request for room from one after it.
        int64_t askedFor = -1;
        const auto prepare = [&](int64_t length) {
            askedFor = length;
            room.assign(static_cast<size_t>(offered < 0 ? length : offered), '-');
            return std::span(reinterpret_cast<uint8_t*>(room.data()), room.size());
        };
        EXPECT_EQ(ReadFileInPlace(path, prepare, expected), isRead);
        EXPECT_EQ(askedFor, asked);
        if (isRead) {
            EXPECT_EQ(room, "abcdef");
        }
    }
}

TEST(Files, NoNameLeadsOutOfAFolder) {
    using namespace std::string_view_literals;
    for (const std::string_view folder : {"/data", "/data/"}) {
        // Dots are resolved by whole path components: a/../b stays inside, and ..a is an ordinary
        // name.
        for (const auto path : {"/data/a", "/data/a/b.c", "/data//a/../b", "/data/..a", "/data/./a"}) {
            EXPECT_TRUE(IsInsideFolder(folder, path)) << path;
        }
        // The folder itself does not count as inside, so /data/a/.. is refused, and /database
        // shares only the letters. The sv literals keep the text after the embedded null, where a
        // C string would end at /data/.. and lose the rest.
        for (const auto path : {"/data"sv, "/data/a/.."sv, "/data/../etc"sv, "/data/a/../../etc"sv, "/database/a"sv,
                                "a"sv, "/data/..\0/a"sv}) {
            EXPECT_FALSE(IsInsideFolder(folder, path)) << path;
        }
    }
}

}  // namespace
}  // namespace skiff::host
