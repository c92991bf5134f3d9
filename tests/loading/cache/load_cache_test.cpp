/*
 * Runs the bundle cache end to end, from published bundles through a test server to files in the
 * data folder, and further down calls the static cache, key and stream functions directly. The
 * loading tests mostly judge by the server's request count whether a bundle came from disk or from
 * the network, and Restart begins a new session over the same data folder. Several tests place,
 * shorten or block files by hand between two steps, so the order of those steps is what gives the
 * result its meaning.
 */
#include "loading/cache/load_cache.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>

#include "loading/cache/encrypt.h"
#include "loading/fixture.h"
#include "support/temp_folder.h"

namespace skiff::test {
namespace {

using DiskCache = LoadingTest;

TEST_F(DiskCache, ServesAWarmStartAndReplacesAFileThatIsOneByteShort) {
    AddBundle("uis/host");
    AddNativeBundle("uis/native", "uis/native");
    Start();
    // Loads one bundle of each kind and returns the server's request count. The expected 2, 0, 2,
    // 0 rely on that count beginning anew with each Restart.
    const auto getBoth = [&] {
        for (const char* name : {"uis/host", "uis/native"}) EXPECT_EQ(GetText(name), name);
        return Server().CountRequests();
    };
    EXPECT_EQ(getBoth(), 2);
    Restart();
    EXPECT_EQ(getBoth(), 0);

    for (const char* name : {"uis/host", "uis/native"}) {
        const Bytes whole = ReadPublished(name);
        // The file is still there and right except for its missing last byte, so its mere presence
        // must not count as a hit.
        host::WriteFile(CachePathOf(name), ByteSpan(whole).first(whole.size() - 1));
    }
    Restart();
    EXPECT_EQ(getBoth(), 2);
    // One more start proves that the second download replaced the short files instead of only
    // serving the session that fetched them.
    Restart();
    EXPECT_EQ(getBoth(), 0);
}

TEST_F(DiskCache, ADownloadOnlyRequestFindsItsOwnFileOnItsRetry) {
    AddBundle("later");
    Start();
    // The download writes the file and the item's retry then reads it from disk. A retry that went
    // back to the server would raise the count below to 2.
    EXPECT_TRUE(Get("later", LoadPriority::StealLow).bundle);
    EXPECT_EQ(Server().CountRequests(), 1);
}

TEST_F(DiskCache, AsksTheDiskAboutAWaitingItemOnlyOnce) {
    for (const char* name : {"running", "waiting"}) AddBundle(name);
    Start();
    // The held answer keeps the first download running for the whole test, which is what keeps the
    // second item waiting.
    Server().AddFault({.kind = Fault::Kind::Hold});
    Request("running", LoadPriority::Steal);
    const auto waiting = Request("waiting", LoadPriority::Steal);
    // The waiting item has to ask the disk and miss here, before its file exists. Writing the file
    // earlier would turn this into an ordinary cache hit.
    StepFrames();
    host::WriteFile(CachePathOf("waiting"), ReadPublished("waiting"));
    StepFrames(3);
    // The file has been on disk for three frames, so a result here would mean that the item had
    // asked a second time.
    EXPECT_FALSE(waiting->result);
}

// The disk is asked before the limits: a cached file is read in the step that finds it waiting, even with every
// download slot taken.
TEST_F(DiskCache, ACachedFileCompletesItsItemWhileEveryDownloadSlotIsTaken) {
    for (const char* name : {"running", "cached"}) AddBundle(name);
    Start();
    WebGLLoadUtility::SetMaxDownloadCount(1);
    Server().AddFault({.kind = Fault::Kind::Hold});
    Request("running");
    StepFrames();
    ASSERT_EQ(WebGLLoadUtility::GetDownloadingCount(), 1);
    // Unlike in the test above, the file is in place before the request is made, so the item's
    // first look at the disk finds it.
    host::WriteFile(CachePathOf("cached"), ReadPublished("cached"));
    const auto cached = Request("cached");
    StepFrames();
    EXPECT_EQ(cached->result, LoadResult::Succ);
    EXPECT_EQ(Server().CountRequests("cached"), 0);
    // The held download still has the only slot: the cached item finished without taking it or
    // setting it free.
    EXPECT_EQ(WebGLLoadUtility::GetDownloadingCount(), 1);
}

TEST_F(DiskCache, UsesPackagedCopiesPlainOrEncrypted) {
    AddBundle("host");
    AddNativeBundle("native", "native");
    Start();
    const std::string packaged = content.GetBuiltinFolder() + "/packaged/";
    // The key text is a list of decimal bytes parted by commas. The blank before 200 must not keep
    // it from giving the same 7, 200, 33 that the stream below is set to.
    for (const std::string_view keyText : {"", "7, 200,33"}) {
        EncryptStream stream;
        if (!keyText.empty()) stream.SetEncryptKey(Bytes{7, 200, 33});
        std::string list;
        for (const char* name : {"host", "native"}) {
            const std::string path = "AssetBundle/" + content.FindPublished(name);
            Bytes bytes = ReadPublished(name);
            // Write leaves the combined bytes in the array it is given, so every file and round
            // starts from a fresh copy of the published bytes.
            stream.Write(packaged + path, bytes);
            list += path + "\n";
        }
        Bytes listBytes = pack::ToBytes(list);
        stream.Write(packaged + "file_list.txt", listBytes);

        // The key has to be parsed before the Restart, because that start already reads the
        // packaged list, which was written with the same key.
        EncryptMgr::SetKeyText(keyText);
        EncryptMgr::InitEncryptKey();
        Restart();
        for (const char* name : {"host", "native"}) EXPECT_EQ(GetText(name), name) << keyText;
        EXPECT_EQ(Server().CountRequests(), 0);
        EXPECT_EQ(host::FolderExists(content.GetDataFolder() + "/AgentAssets"), !keyText.empty());
    }
    EXPECT_EQ(EncryptMgr::DecryptAgentAssets(packaged + "../../cdn/version.txt"), "");

    // A plain copy is made once: a later start takes the one on disk as it is.
    const std::string path = "AssetBundle/" + content.FindPublished("host");
    const std::string copy = content.GetDataFolder() + "/AgentAssets/" + path;
    // The marker text tells reuse from a new decryption, which would put the bundle's own bytes
    // back.
    ASSERT_TRUE(host::WriteTextFile(copy, "kept"));
    EXPECT_EQ(EncryptMgr::DecryptAgentAssets(packaged + path), copy);
    EXPECT_EQ(host::ReadTextFile(copy), "kept");

    // A packaged text is read as UTF-8: a byte that begins no character comes back as the replacement character.
    EncryptStream stream;
    stream.SetEncryptKey(Bytes{7, 200, 33});
    Bytes text{'a', 0xFF, 'b'};
    stream.Write(packaged + "odd.txt", text);
    EXPECT_EQ(EncryptMgr::ReadEncryptFile(packaged + "odd.txt"), "a\uFFFDb");
}

TEST_F(DiskCache, AKeyWithAPieceThatIsNoByteLeavesEveryPackagedFileAsItIs) {
    Start();
    const std::string packaged = content.GetBuiltinFolder() + "/packaged/";
    ASSERT_TRUE(host::WriteTextFile(packaged + "plain.txt", "plain"));
    // The malformed texts each break the format differently: 256 is too large for a byte, x is no
    // number, the doubled comma leaves a piece with nothing in it, and -1 is below zero.
    for (const std::string_view keyText : {"", "7,256", "7,x", "7,,1", "-1"}) {
        // A good key is put in force first in each round. Only then does the later false show that
        // the new text cleared the old key instead of leaving it active.
        EncryptMgr::SetKeyText("7");
        EncryptMgr::InitEncryptKey();
        ASSERT_TRUE(EncryptMgr::IsEncryptAsset());
        EncryptMgr::SetKeyText(keyText);
        EncryptMgr::InitEncryptKey();
        EXPECT_FALSE(EncryptMgr::IsEncryptAsset()) << keyText;
        EXPECT_EQ(EncryptMgr::ReadEncryptFile(packaged + "plain.txt"), "") << keyText;
        EXPECT_EQ(EncryptMgr::DecryptAgentAssets(packaged + "plain.txt"), "") << keyText;
    }
    // One line for each of the four malformed texts; setting the valid 7 between them logs
    // nothing.
    EXPECT_EQ(log.Count("[EncryptMgr] InitEncryptKey 失败，密钥格式错误"), 4);
    EXPECT_FALSE(host::FolderExists(content.GetDataFolder() + "/AgentAssets"));
}

TEST(EncryptStream, CombinesEachByteWithTheKeyByItsIndexInTheArray) {
    const TempFolder folder;
    EncryptStream stream;
    stream.SetEncryptKey(Bytes{1, 2, 4});
    // The zeros let the key show through as it is, repeating every three bytes. The last byte has
    // index 9, and 9 % 3 = 0 pairs it with key byte 1, which turns 0xF0 into 0xF1.
    Bytes bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0};
    ASSERT_TRUE(stream.Write(folder / "file", bytes));
    const Bytes combined{1, 2, 4, 1, 2, 4, 1, 2, 4, 0xF1};
    // Write changes the caller's array in place, so whoever still needs the plain bytes must keep
    // a copy.
    EXPECT_EQ(bytes, combined);
    EXPECT_EQ(host::ReadFile(folder / "file"), combined);
    EXPECT_EQ(stream.Read(folder / "file"), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0}));
}

TEST_F(DiskCache, WritesOnlyABundleOfItsSizeAndSaysWhenItWritesAFileAgain) {
    Start();
    std::vector<LoadResult> results;
    // The last argument, true, makes the write happen within the call, so the file and the result
    // can be checked without an Update in between.
    const auto write = [&](int size, Bytes bytes) {
        WebGLLoadCache::TryWriteCache(
            "uis/view", "abc", "", false, size, std::move(bytes),
            [&](LoadResult result, Bytes, const std::string&) { results.push_back(result); }, true);
    };
    const std::string path = content.GetDataFolder() + "/uis/view_abc";
    write(4, Bytes{1, 2, 3});
    // The message ends with the size that arrived, 3, followed by the size that was stated, 4.
    EXPECT_TRUE(log.Has("[WebGLLoadCache] TryWriteCache 失败, 大小不一致, uis/view abc 3 4"));
    EXPECT_FALSE(host::FileExists(path));
    write(3, Bytes{1, 2, 3});
    // A repeated write is logged but not refused: it replaces the content and still reports Succ.
    write(3, Bytes{4, 5, 6});
    EXPECT_EQ(host::ReadFile(path), (Bytes{4, 5, 6}));
    EXPECT_EQ(log.Count("[WebGLLoadCache] WriteCache BigBugg!!! Write File Repeat " + path), 1);
    // Inside the makers' network files are written again on purpose.
    SystemInfos::s_isInsideNetWork = true;
    write(3, Bytes{7, 8, 9});
    EXPECT_EQ(log.Count("Write File Repeat"), 1);
    EXPECT_EQ(results, (std::vector{LoadResult::ErrorFile, LoadResult::Succ, LoadResult::Succ, LoadResult::Succ}));

    for (const auto& [local, url] : {std::pair{"/data/a", "jar:file:///data/a"},
                                     {"file:///data/a", "file:///data/a"},
                                     {"jar:file:///data/a", "jar:file:///data/a"}})
        EXPECT_EQ(WebGLLoadCache::PathToLocalUrl(local), url);
}

TEST_F(DiskCache, UsesWhatArrivedWhenItCannotWriteAndSaysSoOnce) {
    AddBundle("blocked/host");
    AddBundle("blocked/later");
    AddNativeBundle("blocked/native", "native");
    Start();
    // Not even the superuser can make a folder where a file is.
    host::WriteTextFile(content.GetDataFolder() + "/blocked", "");
    EXPECT_EQ(GetText("blocked/host"), "blocked/host");
    EXPECT_EQ(GetText("blocked/native"), "native");
    EXPECT_TRUE(Get("blocked/later", LoadPriority::Low).bundle);
    // Three bundles, three requests: an item whose file could not be written must use the bytes it
    // has instead of downloading them again.
    EXPECT_EQ(Server().CountRequests(), 3);
    // All three writes fail under the same blocked folder, yet one line is logged for them.
    EXPECT_EQ(log.Count("写入缓存失败 blocked"), 1);
    // A failed write must also take its unfinished .partial file with it.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(content.GetDataFolder()))
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();

    host::RemoveFile(content.GetDataFolder() + "/blocked");
    Restart();
    EXPECT_EQ(GetText("blocked/host"), "blocked/host");
}

TEST_F(DiskCache, ADownloadedBundleIsReadFromTheFileItWasWrittenToOrElseFromWhatArrived) {
    AddBundle("written/host");
    AddBundle("blocked/host");
    Start();
    host::WriteTextFile(content.GetDataFolder() + "/blocked", "");
    for (const auto& [name, isWritten] : {std::pair{"written/host", true}, std::pair{"blocked/host", false}}) {
        const Ref<RGUIAssetBundle> bundle = Get(name).bundle;
        ASSERT_TRUE(bundle && bundle->GetAssetBundle()) << name;
        // The mapping is null for a bundle that was opened from bytes in memory, so the pointer
        // tells which of the two sources was used.
        const host::MappedFile* file = bundle->GetAssetBundle()->GetMapping();
        ASSERT_EQ(file != nullptr, isWritten) << name;
        if (file) {
            EXPECT_TRUE(std::ranges::equal(file->GetBytes(), ReadPublished(name))) << name;
        }
        EXPECT_EQ(GetText(name), name);
    }
}

TEST_F(DiskCache, AKillInTheMiddleOfAWriteLeavesNoHalfFile) {
    content.Pack();
    WebGLLoadCache::Initialize();
    // The size of this file is not known beforehand, so half of it would pass for the whole.
    const std::string name = "lzmas/initcfg_brotli_" + content.GetAssetVersion();
    const Bytes file = ReadPublished(name);
    // The fork comes after Initialize, so the child inherits a cache that is ready to write.
    const pid_t writer = fork();
    if (writer == 0) {
        const rlimit noCore{0, 0};
        // Writing past half of the file's size raises SIGXFSZ, which ends the child at a known
        // point in the middle of its write.
        const rlimit half{file.size() / 2, file.size() / 2};
        setrlimit(RLIMIT_CORE, &noCore);
        setrlimit(RLIMIT_FSIZE, &half);
        // The default action must be in force. If the signal were ignored, the write would merely
        // fail with an error and the child would live on to tidy up.
        signal(SIGXFSZ, SIG_DFL);
        WebGLLoadCache::TryCacheNativeDataToFile(name, file);
        // Reached only if the limit did not strike. The child then exits normally and the
        // WIFSIGNALED check in the parent fails, so the test cannot pass without a real kill.
        _exit(0);
    }
    int status = 0;
    waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    Connect();
    // Half a file left under the final name would be taken for the config here and fail to load.
    EXPECT_TRUE(LoadInitConfig());
}

TEST_F(DiskCache, NeverLeavesItsFolder) {
    AddBundle("inside");
    Start();
    const Bytes bundle = ReadPublished("inside");
    const int size = static_cast<int>(bundle.size());
    const std::string outside = content.GetDataFolder() + "/../outside_0";
    // The file outside is a valid bundle with the very name and size asked for below, so only the
    // check of the path can make the read fail.
    host::WriteFile(outside, bundle);

    EXPECT_FALSE(WebGLLoadCache::TryReadCache("../outside", "0", "", false, size));
    // This path begins inside the folder and climbs out later, so looking at its start alone would
    // not be enough.
    EXPECT_EQ(WebGLLoadCache::TryGetCacheFilePath("lzmas/../../outside_0"), "");
    WebGLLoadCache::DeleteCacheFilePath("../outside_0");
    WebGLLoadCache::TryCacheNativeDataToFile("../outside_0", AsBytes("changed"));
    std::optional<LoadResult> result;
    // The stated size matches the one byte given, so ErrorFile cannot come from the size check.
    WebGLLoadCache::TryWriteCache(
        "../outside", "0", "", false, 1, Bytes(1),
        [&](LoadResult written, Bytes, const std::string&) { result = written; }, true);
    EXPECT_EQ(result, LoadResult::ErrorFile);
    // One comparison at the end covers the delete and both writes: any of them reaching the file
    // would change or remove it.
    EXPECT_EQ(host::ReadFile(outside), bundle);

    WebGLLoadCache::TryCacheTextToFile("../text", "text");
    EXPECT_FALSE(host::FileExists(content.GetDataFolder() + "/../text"));
}

TEST_F(DiskCache, KeepsTheFirstCopyOfADownloadedText) {
    WebGLLoadCache::Initialize();
    const std::string path = content.GetDataFolder() + "/notices/today.txt";
    // The first copy wins, so a file left over from before would keep even "first" from being
    // written.
    host::RemoveFile(path);
    WebGLLoadCache::TryCacheTextToFile("notices/today.txt", "first");
    WebGLLoadCache::TryCacheTextToFile("notices/today.txt", "second");
    EXPECT_EQ(host::ReadTextFile(path), "first");

    // A text that cannot be written is logged with its path, and goes no further.
    const std::string blocked = content.GetDataFolder() + "/blocked";
    ASSERT_TRUE(host::WriteTextFile(blocked, ""));
    WebGLLoadCache::TryCacheTextToFile("blocked/today.txt", "text");
    EXPECT_EQ(log.Count("数据写入本地失败,path:" + blocked + "/today.txt   error:"), 1);
    host::RemoveFile(blocked);
}

// A stop drops the writes that still wait without telling anyone, and the packaged list until the next start reads it.
TEST_F(DiskCache, AClearDropsTheWaitingWritesUntoldAndForgetsThePackagedFilesUntilTheNextStart) {
    ASSERT_TRUE(host::WriteTextFile(content.GetBuiltinFolder() + "/packaged/AssetBundle/kept_k1", "kept"));
    // The list is read during Initialize, so both it and the file it names must be in place before
    // that call.
    ASSERT_TRUE(host::WriteTextFile(content.GetBuiltinFolder() + "/packaged/file_list.txt", "AssetBundle/kept_k1\n"));
    WebGLLoadCache::Initialize();
    EXPECT_NE(WebGLLoadCache::GetStreamingAssetPath("kept_k1"), "");
    int told = 0;
    // With false as its last argument the write is queued for a later Update, which gives Clear
    // something to drop.
    WebGLLoadCache::TryWriteCache(
        "waiting", "w1", "", false, 4, Bytes(4), [&](LoadResult, Bytes, const std::string&) { ++told; }, false);

    WebGLLoadCache::Clear();
    // Had the write survived the Clear, this Update would carry it out and raise the count.
    WebGLLoadCache::Update();
    EXPECT_EQ(told, 0);
    EXPECT_FALSE(host::FileExists(content.GetDataFolder() + "/waiting_w1"));
    EXPECT_EQ(WebGLLoadCache::GetStreamingAssetPath("kept_k1"), "");
    EXPECT_TRUE(WebGLLoadCache::IsUseCache());
    WebGLLoadCache::Initialize();
    EXPECT_NE(WebGLLoadCache::GetStreamingAssetPath("kept_k1"), "");
}

TEST_F(DiskCache, SpreadsWritesOverFramesByCountAndSize) {
    WebGLLoadCache::Initialize();
    // Queues the writes and returns how many finished in each of three frames. The size is part of
    // each file's name, so the two runs below do not write the same files.
    const auto writesPerFrame = [](int count, int size) {
        std::vector<int> frames;
        for (int i = 0; i < count; ++i)
            WebGLLoadCache::TryWriteCache(
                Format("b{0}", i), std::to_string(size), "", false, size, Bytes(size),
                [&](LoadResult, Bytes, const std::string&) { ++frames.back(); }, false);
        for (int frame = 0; frame < 3; ++frame) {
            // The counter has to be added before Update runs, because each completion raises the
            // last element.
            frames.push_back(0);
            WebGLLoadCache::Update();
        }
        return frames;
    };
    // 25 small writes run into the limit on their number, 10 a frame, and leave 5 for the third.
    EXPECT_THAT(writesPerFrame(25, 1000), ::testing::ElementsAre(10, 10, 5));
    // Five writes of 1 MiB are far below that number, yet the first frame stops after three, so
    // here the limit on size decides.
    EXPECT_THAT(writesPerFrame(5, 1024 * 1024), ::testing::ElementsAre(3, 2, 0));

    // A frame writes what waited when it began: a write that a completion queues meanwhile waits for the next frame,
    // though this one has room for it.
    std::vector<std::string> order;
    const auto note = [&](std::string name) {
        // The name is captured by value because the parameter is gone when the completion runs;
        // the shared order list outlives both.
        return [&order, name](LoadResult, Bytes, const std::string&) { order.push_back(name); };
    };
    WebGLLoadCache::TryWriteCache(
        "first", "f1", "", false, 4, Bytes(4),
        [&](LoadResult, Bytes, const std::string&) {
            order.push_back("first");
            WebGLLoadCache::TryWriteCache("second", "s1", "", false, 4, Bytes(4), note("second"), false);
        },
        false);
    WebGLLoadCache::Update();
    EXPECT_THAT(order, ::testing::ElementsAre("first"));
    EXPECT_FALSE(host::FileExists(content.GetDataFolder() + "/second_s1"));
    WebGLLoadCache::Update();
    EXPECT_THAT(order, ::testing::ElementsAre("first", "second"));
}

}  // namespace
}  // namespace skiff::test
