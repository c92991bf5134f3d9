/*
 * Reads a binary container from the outside in: a header of three ints, a Brotli payload, a
 * section table and the strings in its sections. MemoryStreamUtility checks the header and
 * decompresses, answering false on bad input, while MemStream throws ReadError when a read would
 * leave its bytes. Most tests feed truncated or contradictory data, because sizes and offsets come
 * from the file and have to be checked before use.
 */
#include "core/streams/mem_stream.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <map>
#include <numeric>

#include "core/streams/memory_stream_utility.h"
#include "host/base/files.h"
#include "host/base/format.h"
#include "host/base/numeric.h"
#include "support/temp_folder.h"

namespace skiff {
namespace {

using namespace std::string_literals;
using Utility = MemoryStreamUtility;

// Copies the ints as they lie in memory. The byte strings written by hand in other tests are
// little-endian, so the two agree only on a little-endian machine.
std::string Ints(std::initializer_list<int32_t> values) {
    return {reinterpret_cast<const char*>(values.begin()), values.size() * sizeof(int32_t)};
}

// Needs the brotli command on the path. It writes its result beside the input with ".br" added,
// and value() throws if that file cannot be read.
std::string CompressWithBrotliCommand(std::string_view content) {
    const test::TempFolder folder;
    const std::string path = folder.Write("payload", content);
    EXPECT_EQ(std::system(Format("brotli '{0}'", path).c_str()), 0);
    return host::ReadTextFile(path + ".br").value();
}

std::string MakeContainer(const std::string& compressed, size_t payloadSize) {
    // The first int is the size of the whole file, header included: 30 compressed bytes give 12 +
    // 30 = 42. Then come the compression flag and the size after decompression.
    return Ints({Utility::LzmaHeadByteSize + static_cast<int>(compressed.size()), 1, static_cast<int>(payloadSize)}) +
           compressed;
}

using Texts = std::map<int, std::string>;

/// Reads a payload whose sections each hold one short string.
std::optional<Texts> ReadPayload(ByteSpan payload) try {
    Texts texts;
    MemStream stream(payload);
    for (const Section& section : stream.ReadSectionTable()) {
        // Sections are reached by offset, so the table need not list them in the order of their
        // data.
        stream.position = section.offset;
        texts[section.type] = stream.ReadShortString();
    }
    return texts;
} catch (const ReadError&) {
    // An error in the table or in one string gives up the whole payload; no half-filled map is
    // returned.
    return std::nullopt;
}

std::optional<Texts> ReadContainer(std::string_view file) {
    // A copy of the exact size, so that the sanitizer sees any read past the end.
    const Bytes container(file.begin(), file.end());
    int size = 0, payloadSize = 0;
    bool isCompressed = false;
    // Has to come first: it bounds the decompressed size, which is used below to allocate the
    // payload.
    if (!Utility::CheckVaildLzmaBytes(container)) return std::nullopt;
    Utility::TryReadLzmaHeader(container, size, isCompressed, payloadSize);
    Bytes payload(static_cast<size_t>(payloadSize));
    if (!Utility::DecompressExactly(ByteSpan(container).subspan(Utility::LzmaHeadByteSize), payload))
        return std::nullopt;
    return ReadPayload(payload);
}

TEST(Container, IsReadBySectionsAndEveryTruncationIsAnError) {
    // Two sections of type, offset and size. The table takes 4 + 2 * 12 = 28 bytes; type 3 starts
    // right there with 5 bytes and type 7 lies 5 further on with 8. Each string has a two-byte
    // length in front, and the s suffix keeps the zero bytes.
    const std::string payload = Ints({2, 7, 5, 8, 3, 0, 5}) + "\3\0one"s + "\6\0你好"s;
    const std::string compressed = CompressWithBrotliCommand(payload);
    const std::string container = MakeContainer(compressed, payload.size());
    EXPECT_EQ(ReadContainer(container), (Texts{{3, "one"}, {7, "你好"}}));

    for (size_t size = 0; size < container.size(); ++size)
        EXPECT_FALSE(ReadContainer(container.substr(0, size))) << size;
    // The header is rebuilt to match each shortened stream, so the length check passes and the
    // decompression itself has to fail.
    for (size_t size = 0; size < compressed.size(); ++size) {
        EXPECT_FALSE(ReadContainer(MakeContainer(compressed.substr(0, size), payload.size()))) << size;
    }
    for (size_t size = 0; size < payload.size(); ++size) {
        EXPECT_FALSE(ReadPayload(Bytes(payload.data(), payload.data() + size))) << size;
    }
}

TEST(Container, HeaderIsChecked) {
    // The expected results of two checks on the same bytes: TryReadLzmaHeader judges the three
    // ints, CheckVaildLzmaBytes also compares the stated size with the actual one. The flag must
    // be 0 or 1, and the decompressed size must lie from 0 up to but not including 104,857,600.
    struct Case {
        std::string header;
        bool isHeaderValid;
        bool isContainerValid;
        int bytesSize;
        bool useCompress;
        int decompressSize;
    };
    const Case cases[] = {
        {Ints({12, 0, 0}), true, true, 12, false, 0},
        {Ints({12, 1, 104'857'599}), true, true, 12, true, 104'857'599},
        {Ints({12, 1, 104'857'600}), false, false, 12, true, 104'857'600},
        {Ints({12, 2, 7}), false, false, 12, false, 0},
        {Ints({12, -1, 7}), false, false, 12, false, 0},
        {Ints({12, 0, -1}), false, false, 12, false, -1},
        // The header alone does not know the container's length.
        {Ints({13, 0, 0}), true, false, 13, false, 0},
        {Ints({12, 0, 0}).substr(0, 11), false, false, 0, false, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.header));
        // Starting values that no case expects show that the outputs are written even when the
        // header is refused. After a bad flag, the decompressed size is given as 0.
        int bytesSize = -9, decompressSize = -9;
        bool useCompress = true;
        EXPECT_EQ(Utility::TryReadLzmaHeader(AsBytes(test.header), bytesSize, useCompress, decompressSize),
                  test.isHeaderValid);
        EXPECT_EQ(bytesSize, test.bytesSize);
        EXPECT_EQ(useCompress, test.useCompress);
        EXPECT_EQ(decompressSize, test.decompressSize);
        EXPECT_EQ(Utility::CheckVaildLzmaBytes(AsBytes(test.header)), test.isContainerValid);
    }
}

TEST(Brotli, TellsHowMuchAShortStreamWrote) {
    // Two foreign bytes in front make the offset matter: decoding has to start at 2.
    const std::string input = "xx" + CompressWithBrotliCommand("0123456789");
    const int length = static_cast<int>(input.size()) - 2;
    Bytes output(20);
    int written = 0;
    const auto decode = [&](int offset, int inputLength, int size) {
        return Utility::DeCompressToFixStreamInBrotli(AsBytes(input), offset, inputLength, output, size, written);
    };
    EXPECT_TRUE(decode(2, length, 20));
    EXPECT_EQ(written, 10);
    // The stream ends after 10 bytes. That is a success when the written count is reported, but a
    // failure when all 20 must be filled.
    EXPECT_FALSE(Utility::DecompressExactly(AsBytes(input).subspan(2), output));
    // In turn: room for 9 of the 10 bytes, a size beyond the 20-byte buffer, an input length one
    // past the end, and a negative offset.
    EXPECT_FALSE(decode(2, length, 9));
    EXPECT_FALSE(decode(2, length, 21));
    EXPECT_FALSE(decode(2, length + 1, 20));
    EXPECT_FALSE(decode(-1, length, 20));
}

TEST(MemStream, DecodesUnalignedValues) {
    // The float starts at byte 6, off its natural alignment. Only a byte of 1 reads as true, so
    // the leading 2 is false, and the bytes 01 80 form 0x8001, which is -32767 signed and 32769
    // unsigned.
    const std::string bytes = "\2\1\x01\x80\x01\x80\0\0\xC0\x3F\0\0a\xFF"s + "é";
    MemStream stream(AsBytes(bytes));
    EXPECT_EQ(stream.PeekByte(), 2);
    EXPECT_FALSE(stream.ReadBool());
    EXPECT_TRUE(stream.ReadBool());
    EXPECT_EQ(stream.ReadShort(), -32767);
    EXPECT_EQ(stream.ReadUShort(), 32769);
    EXPECT_EQ(stream.ReadFloat(), 1.5f);
    EXPECT_EQ(stream.ReadShortString(), "");
    EXPECT_EQ(stream.ReadString(2), "a\uFFFD");
    EXPECT_EQ(stream.ReadString(2, true), "??");
    EXPECT_EQ(stream.GetRemaining(), 0);
}

TEST(MemStream, KeepsItsPositionWhenPointedAtOtherBytes) {
    const std::string first = Ints({1, 2, 3}), second = Ints({4, 5, 6});
    MemStream stream(AsBytes(first));
    stream.MoveOffset(8);
    stream.SetNativeArray(AsBytes(second));
    // The position stays at 8 across the switch, so the third int of the new bytes is read.
    EXPECT_EQ(stream.ReadInt(), 6);

    // A section's offset counts from the end of its table: two entries end at byte 28.
    const std::string table = Ints({2, 9, 4, 4, 8, 0, 4, 0, 0, 0, 0});
    stream = MemStream(AsBytes(table));
    const std::vector<Section> sections = stream.ReadSectionTable();
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].offset, 32);
    EXPECT_EQ(sections[1].offset, 28);
    EXPECT_EQ(sections[1].type, 8);
    EXPECT_EQ(stream.position, 28);
}

TEST(MemStream, RefusesHostileSizesAndPositions) {
    // Some cases aim at int overflow: after a four-byte read, moving by kIntMax would wrap the
    // position, as would adding a section's offset and size. Others are off by one, such as index
    // 3 of 3, or a count of 2 four-byte items with only four bytes left.
    const std::pair<std::string, void (*)(MemStream&)> cases[] = {
        {Ints({-1}), [](MemStream& s) { s.ReadShortString(); }},
        {Ints({-1}), [](MemStream& s) { s.ReadCount(); }},
        {Ints({2, 0}), [](MemStream& s) { s.ReadCount(4); }},
        {Ints({kIntMax}), [](MemStream& s) { s.ReadArray<Vector4>(s.ReadInt()); }},
        {Ints({kIntMax}), [](MemStream& s) { s.MoveOffset(s.ReadInt()); }},
        {Ints({-5}), [](MemStream& s) { s.MoveOffset(s.ReadInt()); }},
        {Ints({kIntMax}), [](MemStream& s) { s.position = s.ReadInt(), s.ReadInt(); }},
        {Ints({-1}), [](MemStream& s) { s.position = s.ReadInt(), s.PeekByte(); }},
        {Ints({3}), [](MemStream& s) { s.CheckIndex(s.ReadInt(), 3, "string"); }},
        {Ints({1, 0, kIntMax, kIntMax}), [](MemStream& s) { s.ReadSectionTable(); }},
        {Ints({1, 0, -4, 4}), [](MemStream& s) { s.ReadSectionTable(); }},
        {Ints({1, 0, 0, -1}), [](MemStream& s) { s.ReadSectionTable(); }},
    };
    for (const auto& test : cases) {
        MemStream stream(AsBytes(test.first));
        // The loop variable is a reference into the array, so the pointer difference is the index
        // of the case.
        EXPECT_THROW(test.second(stream), ReadError) << "case " << &test - cases;
    }
}

TEST(MemoryStreamUtility, ReadsMatricesByColumns) {
    std::vector<float> floats(18);
    // The values run from -2 to 15, so the matrix read from index 2 holds 0 to 15. Stored by
    // columns, its last column starts with 12, 13, 14, which is where the origin is moved.
    std::iota(floats.begin(), floats.end(), -2.0f);
    Matrix4x4 matrices[1];
    Utility::ReadMatrices(floats, 2, matrices, 1);
    EXPECT_EQ(matrices[0].MultiplyPoint3x4({0, 0, 0}), (Vector3{12, 13, 14}));
    EXPECT_EQ(Utility::ReadFloat4(floats, 14).w, 15);
    // From index 3 only 15 floats are left, one too few for a matrix. The next call has enough
    // floats but no room for the result.
    EXPECT_THROW(Utility::ReadMatrices(floats, 3, matrices, 1), ReadError);
    EXPECT_THROW(Utility::ReadMatrices(floats, 0, {}, 1), ReadError);
}

}  // namespace
}  // namespace skiff
