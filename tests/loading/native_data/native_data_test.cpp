/*
 * Checks how raw bytes are loaded and what is read out of them. A request is answered from the
 * host's cache, from the copy on disk or from the server, and the callback receives a buffer that
 * it owns; native bundles then find their records in such buffers by name and offset. The tests
 * tell the sources apart by counting the server's requests, and find bytes left behind through the
 * memory tracker and the count of native arrays. Several of them stop and restart the layer in the
 * middle, to see which state survives.
 */
#include "core/system_infos.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/resource_profiles.h"
#include "host/base/memory.h"
#include "loading/cache/load_cache.h"
#include "loading/cache/memory_pressure.h"
#include "loading/download/download_handlers.h"
#include "loading/download/native_data_load.h"
#include "loading/download/update_url.h"
#include "loading/fixture.h"
#include "loading/native_data/native_data_bundle.h"
#include "loading/native_data/native_data_bundles.h"
#include "pack/byte_writer.h"
#include "render/objects/mesh.h"
#include "render/objects/mesh_lod_datas.h"
#include "render/objects/render_object.h"

namespace skiff::test {
namespace {

using Handlers = WebGLDownloadHandlers;

class NativeData : public LoadingTest {
protected:
    NativeData() {
        content.Generate([this](pack::Package& package) {
            package.Publish("data/some_file", pack::ToBytes(plain));
            package.Publish("large/some_file", pack::ToBytes(large));
        });
    }

    // The published name is not the plain path, so it is looked up by prefix and extension.
    std::string GetUrl(std::string_view prefix = "data/") {
        return Server().GetUpdateUrl() + "/" + content.FindPublished(prefix, ".txt");
    }

    /// The data as delivered, empty after a failure.
    WebGLNativeData LoadData(std::string_view prefix, int size, int retries = 1) {
        std::optional<WebGLNativeData> answer;
        // The answer is moved out of the callback, so the bytes stay alive after it returns and
        // belong to whoever calls LoadData.
        const auto take = [&](bool, WebGLNativeData data) { answer = std::move(data); };
        WebGLNativeDataLoad::RequestGetNativeData(GetUrl(prefix), "", size, AllocatorType::Temp, take, retries, 30,
                                                  false, LoadPriority::High);
        AwaitFrames([&] { return answer.has_value(); });
        // No answer in time and a failed load look the same to the caller: data that is not valid.
        return answer ? std::move(*answer) : WebGLNativeData();
    }

    /// The bytes, or "failed".
    std::string Load(int retries = 1) {
        // Gives the exact length, so an answer of another length is refused rather than returned.
        const WebGLNativeData data = LoadData("data/", static_cast<int>(plain.size()), retries);
        return data.IsVaild() ? std::string(AsText(data.GetNativeArray())) : "failed";
    }

    const std::string plain = std::string(100000, 'p');
    /// Large enough for its cached copy to be mapped.
    const std::string large = std::string(300000, 'l');
};

TEST_F(NativeData, ABrotliVariantIsCachedCompressedAndDeliveredPlain) {
    content.Write("game.json", R"({"brotli": ["data/"]})");
    Start();
    const Bytes compressed = ReadPublished("data/", ".br");
    EXPECT_EQ(Load(), plain);
    // The disk holds the compressed bytes as they were sent, while the lookup below asks by the
    // plain file's name and still finds them.
    EXPECT_EQ(host::ReadFile(CachePathOf("data/", ".br")), compressed);
    EXPECT_TRUE(WebGLLoadCache::IsExistFileInCache(content.FindPublished("data/", ".txt")));
    EXPECT_EQ(Load(), plain);
    EXPECT_EQ(Server().CountRequests(), 1);

    const Bytes damaged(compressed.size(), 0xFF);
    // A cached copy that cannot be decompressed is not an end: the load goes on to the server,
    // which makes the second request.
    host::WriteFile(CachePathOf("data/", ".br"), damaged);
    EXPECT_EQ(Load(), plain);
    EXPECT_EQ(Server().CountRequests(".br"), 2);

    host::RemoveFile(CachePathOf("data/", ".br"));
    // Now the server sends damaged bytes at each try and no good copy is left on the disk, so the
    // load fails; what it received must not stay in the cache for the next one.
    Server().AddFault({.status = 200, .body = std::string(AsText(damaged))});
    EXPECT_EQ(Load(), "failed");
    EXPECT_FALSE(host::FileExists(CachePathOf("data/", ".br")));
}

TEST_F(NativeData, ACachedCopyIsReadWithoutARequestAndAnswersInTheNextFrame) {
    Start();
    EXPECT_EQ(Load(), plain);
    std::optional<std::string> answer;
    WebGLNativeDataLoad::RequestGetNativeData(
        GetUrl(), "", static_cast<int>(plain.size()), AllocatorType::Temp,
        [&](bool isSucc, WebGLNativeData data) { answer = isSucc ? AsText(data.GetNativeArray()) : "failed"; }, 0);
    // Even with the file on the disk the callback does not run inside the call. Callers can rely
    // on the request returning first.
    EXPECT_FALSE(answer);
    StepFrames();
    EXPECT_EQ(answer, plain);
    EXPECT_EQ(Server().CountRequests(), 1);
}

TEST_F(NativeData, AnAnswerIsCachedUnderItsUrlLessTheUpdateUrlQueryAndAllOrTheWholeUrl) {
    Start();
    const std::string name = content.FindPublished("data/", ".txt");
    const std::string tail = "/cdn/" + name;
    // Another spelling of the server's address is not below the update URL; its file goes below one of its own name.
    const std::string elsewhere = "http://localhost:" + Server().GetUrl().substr(Server().GetUrl().rfind(':') + 1);
    // In the first case the query stays part of the cached name. In the second the whole URL
    // becomes the name, with the two slashes after the scheme turned into one, as in a path.
    const std::pair<std::string, std::string> cases[] = {
        {GetUrl() + "?v=7", name + "?v=7"},
        {elsewhere + tail, "http:/localhost:" + elsewhere.substr(elsewhere.rfind(':') + 1) + tail},
    };
    for (const auto& [url, cacheName] : cases) {
        SCOPED_TRACE(url);
        const int requests = Server().CountRequests();
        for (int i = 0; i < 2; ++i) {
            std::optional<std::string> answer;
            // No retries are allowed, so the one request counted per URL cannot hide a second try.
            WebGLNativeDataLoad::RequestGetNativeData(
                url, "", static_cast<int>(plain.size()), AllocatorType::Temp,
                [&](bool isSucc, WebGLNativeData data) { answer = isSucc ? AsText(data.GetNativeArray()) : "failed"; },
                0);
            ASSERT_TRUE(AwaitFrames([&] { return answer.has_value(); }));
            // The comparison is made outside the macro and only the first 20 characters are
            // printed, since a failure would otherwise dump 100000 of them.
            EXPECT_TRUE(answer == plain) << answer->substr(0, 20);
        }
        // The second answer came from the disk.
        EXPECT_EQ(Server().CountRequests(), requests + 1);
        EXPECT_TRUE(host::ReadFile(content.GetDataFolder() + "/" + cacheName) == pack::ToBytes(plain)) << cacheName;
    }
}

TEST_F(NativeData, ALargeCachedCopyIsMappedOutsideTheHeapAndOutlivesItsFile) {
    Start();
    const int size = static_cast<int>(large.size());
    // The first load fetches the file and leaves the copy on the disk that the next one maps.
    EXPECT_EQ(AsText(LoadData("large/", size).GetNativeArray()), large);
    const int64_t reserved = host::Memory::GetReserved();
    WebGLNativeData mapped = LoadData("large/", size);
    EXPECT_EQ(Server().CountRequests("some_file"), 1);
    // The heap has not grown, yet the tracker below counts all 300000 bytes of the mapping, so it
    // is still accounted for and must be given back by Dispose.
    EXPECT_EQ(host::Memory::GetReserved(), reserved);
    EXPECT_EQ(RMemoryTracker::GetMemInfo(RMemoryTracker::GroupType::WWW).nativeMem, size);
    // The cache replaces a copy by renaming over it and drops one by unlinking; neither reaches a held mapping.
    ASSERT_TRUE(host::WriteFile(CachePathOf("large/", ".txt"), pack::ToBytes(std::string(large.size(), 'x'))));
    ASSERT_TRUE(host::RemoveFile(CachePathOf("large/", ".txt")));
    EXPECT_EQ(AsText(mapped.GetNativeArray()), large);
    mapped.Dispose();
    EXPECT_EQ(RMemoryTracker::GetMemInfo(RMemoryTracker::GroupType::WWW), RMemoryTracker::MemInfo());

    // A copy of the wrong length is fetched again.
    ASSERT_TRUE(host::WriteFile(CachePathOf("large/", ".txt"), pack::ToBytes(large.substr(1))));
    // The copy is one byte short, 299999 instead of 300000. Its length is compared with the
    // expected one, and the second request follows.
    EXPECT_EQ(AsText(LoadData("large/", size).GetNativeArray()), large);
    EXPECT_EQ(Server().CountRequests("some_file"), 2);
}

TEST_F(NativeData, AnArrayShorterThanTheLengthGivenIsTakenWithItsOwnBytesOnly) {
    NativeArray<uint8_t> bytes = AllocateBytes(3, NativeMems::MemTag::NativeData);
    std::ranges::fill(bytes.AsSpan(), 'x');
    WebGLNativeData data = WebGLNativeData::Copy(pack::ToBytes("old"));
    // The length given is larger than the array. It is cut to the array's 3 bytes, since taking 5
    // would let readers run past its end, and the old contents are replaced.
    data.SetNativeArrary(std::move(bytes), 5);
    EXPECT_TRUE(log.Has("[WebGLNativeData] SetNativeArrary, BigBug!!!, 长度超出: 5 > 3"));
    EXPECT_EQ(AsText(data.GetNativeArray()), "xxx");
    data.Dispose();
    EXPECT_FALSE(data.IsVaild());
}

TEST_F(NativeData, RequestsForOneUrlShareATransferButNotTheBytes) {
    Start();
    std::vector<WebGLNativeData> received;
    // A size of 0 means that the length is not known, so none is checked.
    for (int i = 0; i < 3; ++i)
        WebGLNativeDataLoad::RequestGetNativeData(
            GetUrl(), "", 0, AllocatorType::Persistent,
            [&](bool, WebGLNativeData data) { received.push_back(std::move(data)); });
    ASSERT_TRUE(AwaitFrames([&] { return received.size() == 3; }));
    for (WebGLNativeData& data : received) {
        EXPECT_EQ(AsText(data.GetNativeArray()), plain);
        // Each receiver disposes of its own bytes. That the other two still read correctly after
        // the first Dispose, and that the tracker ends at zero, shows that they are separate
        // copies.
        data.Dispose();
    }
    EXPECT_EQ(Server().CountRequests(), 1);
    EXPECT_EQ(RMemoryTracker::GetMemInfo(RMemoryTracker::GroupType::WWW), RMemoryTracker::MemInfo());
}

TEST_F(NativeData, ARequestBetweenAClearAndTheNextStartIsNeverAnswered) {
    Start();
    WebGLNativeDataLoad::Clear();
    int answers = 0;
    // The layer is cleared and not yet initialized, so the request is dropped rather than queued.
    // Neither the callback runs nor does the server hear of it.
    WebGLNativeDataLoad::RequestGetNativeData(GetUrl(), "", static_cast<int>(plain.size()), AllocatorType::Persistent,
                                              [&](bool, WebGLNativeData) { ++answers; });
    WebGLNativeDataLoad::Initialize();
    StepFramesFor(0.5);
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(Server().CountRequests(), 0);
    EXPECT_EQ(Load(), plain);
}

// A stop of the loading layer forgets the loads under way: an answer that comes in afterwards reaches no one and leaves
// no bytes behind, and the next run asks again.
TEST_F(NativeData, ALoadUnderWayWhenTheLayerStopsIsNeverAnswered) {
    Start();
    Server().AddFault({.kind = Fault::Kind::Hold, .match = "some_file", .times = 1});
    int answers = 0;
    WebGLNativeDataLoad::RequestGetNativeData(
        GetUrl(), "", static_cast<int>(plain.size()), AllocatorType::Temp, [&](bool, WebGLNativeData) { ++answers; }, 0,
        30, false, LoadPriority::High);
    // The request must have reached the server before the clear, or there would be no transfer
    // under way to forget.
    ASSERT_TRUE(AwaitFrames([&] { return Server().CountRequests("some_file") == 1; }));
    WebGLNativeDataLoad::Clear();
    WebGLNativeDataLoad::Initialize();
    // The answer is let go only after the layer is running again, when a record of the old load,
    // had one been kept, could be matched to it.
    Server().ReleaseHeld();
    StepFramesFor(0.5);
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(RMemoryTracker::GetMemInfo(RMemoryTracker::GroupType::WWW), RMemoryTracker::MemInfo());
    EXPECT_TRUE(Load() == plain);
    // The forgotten load made the first request and the new one the second: the late bytes were
    // not used for it, nor stored on the disk.
    EXPECT_EQ(Server().CountRequests("some_file"), 2);
}

TEST_F(NativeData, SwitchesTheUpdateUrlWhileItRetries) {
    Start();
    Pass(12);
    // A fault without conditions fails each request from here on.
    Server().AddFault({});
    // A failure of a load whose size is unknown says nothing of the address.
    const std::string primary = WebGLUpdateUrl::GetUpdateUrl();
    EXPECT_FALSE(LoadData("data/", 0, 16).IsVaild());
    // One try and 16 retries make 17 requests.
    EXPECT_EQ(Server().CountRequests("some_file"), 17);
    EXPECT_EQ(WebGLUpdateUrl::GetUpdateUrl(), primary);

    // The same number of tries, but now the size is known, so the failures count against the
    // address and the backup is in use at the end. The total is 17 + 17 = 34.
    EXPECT_EQ(Load(16), "failed");
    EXPECT_EQ(Server().CountRequests("some_file"), 34);
    EXPECT_EQ(WebGLUpdateUrl::GetUpdateUrl(), Server().GetBackupUrl());
}

TEST_F(NativeData, AnAnswerOfTheWrongLengthDropsTheCachedCopyAndIsFetchedAgainUntilTheLastTryFails) {
    Start();
    EXPECT_EQ(Load(), plain);
    // One more than the file has, so that no answer can be right: 100001 expected, 100000 sent.
    const int expected = static_cast<int>(plain.size()) + 1;
    // The first try finds the cached copy too short, deletes it and asks the server. With 2
    // retries this makes three requests on top of the earlier one.
    EXPECT_FALSE(LoadData("data/", expected, 2).IsVaild());
    EXPECT_EQ(Server().CountRequests("some_file"), 4) << "the first load, and three tries";
    const std::string name = content.FindPublished("data/", ".txt");
    EXPECT_TRUE(log.Has(Format("下载成功，但大小不一致， 重新下载:{0}, {1}, {2}", GetUrl(), expected, plain.size())));
    EXPECT_TRUE(log.Has("[WebGLNativeDatLoad]删除缓存：" + name));
    EXPECT_FALSE(host::FileExists(CachePathOf("data/", ".txt")));
    EXPECT_TRUE(log.Has(Format("[WebGLNativeDatLoad]OnLoadFail，下载NativeData失败:{0}, {1}", GetUrl(), expected)));
}

TEST_F(NativeData, AHitInTheHostsCacheCompletesAtOnce) {
    Start();
    CachingHost cachingHost;
    cachingHost.files["kept.txt"] = pack::ToBytes("kept");
    cachingHost.files["empty.txt"] = {};
    WebGLLoadUtility::SetWebGlLoadInterface(&cachingHost);
    // A copy of the wrong length, or of none, is no hit: the load goes on to the network.
    for (const auto& [name, size, expected] : {std::tuple("kept.txt", 0, "kept"),
                                               {"kept.txt", 4, "kept"},
                                               {"kept.txt", 5, "unanswered"},
                                               {"empty.txt", 0, "unanswered"}}) {
        // Shared with the callback because a load that goes on to the network may answer after
        // this round of the loop has ended.
        const auto answer = std::make_shared<std::string>("unanswered");
        const auto take = [answer](bool, WebGLNativeData data) { *answer = AsText(data.GetNativeArray()); };
        WebGLNativeDataLoad::RequestGetNativeData(Server().GetUrl(std::string("/StreamingAssets/") + name), "", size,
                                                  AllocatorType::Temp, take, 0, 30, true);
        // No frame has been stepped, so a hit must have answered within the call. kept.txt has 4
        // bytes: the sizes 0, for unknown, and 4 match it, while 5 does not.
        EXPECT_EQ(*answer, expected) << name << " " << size;
    }
}

TEST_F(NativeData, TheDownloadRecorderSeesEveryLoadEnd) {
    Start();
    const int largeSize = static_cast<int>(large.size());
    // Puts the large file on the disk before the recorder opens, so this transfer does not appear
    // in the report.
    ASSERT_EQ(LoadData("large/", largeSize).GetByteSize(), largeSize);
    WebGLProfiles::OpenProfile();
    auto& recorder = WebGLProfiles::GetProfile<WebGLDownloadProfile>();
    recorder.Start();
    CachingHost cachingHost;
    cachingHost.files["kept.txt"] = pack::ToBytes("kept");
    WebGLLoadUtility::SetWebGlLoadInterface(&cachingHost);
    WebGLNativeDataLoad::RequestGetNativeData(
        Server().GetUrl("/StreamingAssets/kept.txt"), "", 4, AllocatorType::Temp, [](bool, WebGLNativeData) {}, 0, 30,
        true);
    Server().AddFault({});
    EXPECT_EQ(Load(0), "failed");
    int cachedAnswers = 0;
    // Both go out in the same frame for one URL: the first reads the disk's copy and the second
    // joins it.
    for (int i = 0; i < 2; ++i)
        WebGLNativeDataLoad::RequestGetNativeData(GetUrl("large/"), "", largeSize, AllocatorType::Temp,
                                                  [&](bool isSucc, WebGLNativeData) { cachedAnswers += isSucc; });
    ASSERT_TRUE(AwaitFrames([&] { return cachedAnswers == 2; }));
    // A hit in the host's cache is marked as one, and a load that failed ends its row too: each counted once. A load
    // that reads the disk cache's copy downloads nothing, so its row is never ended; a request that joins it while it
    // reads asks for the copy, and that row ends.
    const std::string report = recorder.BuildReport();
    const auto rowOf = [&](std::string_view name) {
        const std::size_t at = report.find(name);
        // A row that is not there gives an empty string, so the comparison fails with a readable
        // message.
        if (at == std::string::npos) return std::string();
        const std::size_t end = report.find('\n', at);
        // What follows the two times: the frames waited, from the host's cache, kilobytes, priority, level, count.
        const std::string row = report.substr(at, end - at);
        // Skips three fields, the name and the two times, because the times differ from run to
        // run.
        return row.substr(row.find(", ", row.find(", ", row.find(", ") + 2) + 2) + 2);
    };
    EXPECT_EQ(rowOf("kept.txt"), "0, True, 0.0, StealLow, Lv.-1, 1");
    // 100000 bytes are 97.7 kilobytes of 1024, and the 300000 of the large file below are 293.0.
    // High is the priority that LoadData asks for, while the requests made directly have StealLow.
    EXPECT_EQ(rowOf("data/some_file"), "0, False, 97.7, High, Lv.-1, 1");
    EXPECT_EQ(rowOf("large/some_file"), "0, False, 0.0, StealLow, Lv.-1, 0");
    EXPECT_EQ(rowOf("file://"), "0, False, 293.0, StealLow, Lv.-1, 1");
}

TEST_F(NativeData, ARequestThatJoinsARunningLoadIsReportedToTheDownloadRecorder) {
    Start();
    const auto ignore = [](bool, WebGLNativeData) {};
    const int size = static_cast<int>(plain.size());
    // A plain handler, so that the raw handlers' pool is left as it was.
    WebGLNativeDataLoad::RequestGetNativeData(GetUrl(), "", size, AllocatorType::Persistent, ignore, 1, 30, false,
                                              LoadPriority::StealLow);
    // The recorder opens while the first request is under way: only the second, which joins it, can start a row.
    WebGLProfiles::OpenProfile();
    auto& recorder = WebGLProfiles::GetProfile<WebGLDownloadProfile>();
    recorder.Start();
    // Same URL as the request above, so it joins the running load. Had a frame passed before the
    // recorder was started, the first load could have been over.
    EXPECT_EQ(LoadData("data/", size).GetByteSize(), size);
    EXPECT_NE(recorder.BuildReport().find("some_file"), std::string::npos);
}

TEST_F(NativeData, AServerCannotPointItAtALocalFile) {
    content.Pack();
    // The folder really holds the packed content, so the start can only fail because such an
    // address is not accepted.
    updateUrl = "file://" + content.GetCdnFolder();
    Connect();
    EXPECT_FALSE(LoadInitConfig());
}

TEST_F(NativeData, RawHandlersReuseTheirBuffersAndRefuseTooMuch) {
    SystemInfos::s_isInsideNetWork = true;
    Start();
    const int arraysBefore = NativeMems::totalCount;
    // The first answer brings more than was announced and is refused. The retry gets the good file
    // in the buffer that the first one gave back, which is the one reuse counted below.
    Server().AddFault({.kind = Fault::Kind::OverlongBody, .times = 1, .byteCount = 200000});
    EXPECT_EQ(Load(), plain);
    EXPECT_TRUE(log.Has("[WebGLDownloadHandlerRaw] ReceiveData BigBug!!!"));
    EXPECT_EQ(Handlers::GetStatistics().reusePoolBufferCount, 1);
    EXPECT_EQ(Handlers::GetStatistics().totalPoolByteSize, 262144);
    // The cached copy is read straight into a pooled buffer.
    EXPECT_EQ(Load(), plain);
    EXPECT_EQ(Server().CountRequests("some_file"), 2);
    EXPECT_EQ(Handlers::GetStatistics().reusePoolBufferCount, 2);

    std::vector<Ref<host::DownloadHandler>> large;
    // All five are held at once, so none can take over another's buffer.
    for (int i = 0; i < 5; ++i) large.push_back(Handlers::GetOrCreateHandler(1536000, true));
    large.clear();
    // The pool keeps four of the five large buffers, next to the one small buffer from the loads
    // above.
    EXPECT_EQ(Handlers::GetStatistics().totalPoolCount, 1 + 4);
    // Release times are single floats, so exactly 15 seconds later may read as a hair under.
    Pass(15.01);
    // After the wait one large buffer has been released; three stay with the small one.
    EXPECT_EQ(Handlers::GetStatistics().totalPoolCount, 1 + 3);
    // 1536000 bytes is the largest size a raw handler is given for; one byte more gets another
    // kind of handler.
    EXPECT_FALSE(RefCast<WebGLDownloadHandlerRaw>(Handlers::GetOrCreateHandler(1536001, true)));
    // The bytes handed out again add up past 2 GiB in a long session without turning negative.
    const int64_t reusedBefore = Handlers::GetStatistics().reusePoolBufferSize;
    // Each handler is dropped at once, so the next call finds its buffer in the pool. 1400 times
    // 1536000 is 2150400000, just past the 2147483647 that a 32-bit number can hold.
    for (int i = 0; i < 1400; ++i) Handlers::GetOrCreateHandler(1536000, true);
    EXPECT_EQ(Handlers::GetStatistics().reusePoolBufferSize - reusedBefore, int64_t{1400} * 1536000);

    Ref<host::DownloadHandler> late = Handlers::GetOrCreateHandler(1, true);
    // One handler outlives the stop. Its buffer can no longer go back to a pool and must be freed
    // when the handler goes, which the count of arrays confirms.
    Stop();
    late = nullptr;
    EXPECT_EQ(NativeMems::totalCount, arraysBefore);

    // With the lowest memory class even a single byte gets no raw handler.
    WebGLMemory::memoryCapacity = MemoryCapacity::Lowest;
    Connect();
    EXPECT_FALSE(RefCast<WebGLDownloadHandlerRaw>(Handlers::GetOrCreateHandler(1, true)));
}

TEST_F(NativeData, ABundleReadsEachObjectOnceAndRemembersAFailure) {
    content.Write("assets/meshes/triangle.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    content.Write("assets/meshes/quad.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\n");
    content.Generate([](pack::Package& package) {
        package.AddNativeAsset("textures", "flat", pack::NativeType::Texture, AsBytes("flat"));
    });
    AddNativeBundle("damaged", "not a mesh");
    Start();
    const auto loadMesh = [&](std::string_view bundle, std::string_view asset) {
        return Get(bundle).bundle->LoadAsset(asset, RObjectType::Mesh, MemoryTag::Default);
    };
    // Every object of a bundle of several, whichever was asked for first, is read once; so is a failure.
    const Ref<RObject> mesh = loadMesh("meshes", "triangle.obj");
    const Ref<RObject> quad = loadMesh("meshes", "quad.obj");
    ASSERT_TRUE(mesh && quad);
    EXPECT_NE(mesh, quad);
    for (int repeat = 0; repeat < 2; ++repeat) {
        EXPECT_EQ(loadMesh("meshes", "quad.obj"), quad);
        EXPECT_EQ(loadMesh("meshes", "triangle.obj"), mesh);
        EXPECT_FALSE(loadMesh("meshes", "missing.obj"));
        // "flat" is a texture record asked for as a mesh. This fails each time, but its error too
        // is logged once only, as the count below shows.
        EXPECT_FALSE(loadMesh("textures", "flat"));
    }
    EXPECT_EQ(log.Count("[NativeDataBundle]LoadAsset, 加载资源失败:meshes, missing.obj, Mesh"), 1);
    EXPECT_FALSE(loadMesh("damaged", "record"));
    EXPECT_EQ(log.Count("LoadMesh失败！BigBug!!! 文件类型不对，请检查增量打包相关：textures, flat, Texture "), 1);

    // Let go by the cache, the bundle leaves its objects to their holders; unloaded at a stop, it destroys them.
    Pass(2);
    EXPECT_FALSE(WebGLBundleCache::IsExistsBundle("meshes"));
    // The references still hold although the bundle is gone from the cache.
    EXPECT_TRUE(mesh && quad);
    // The bundle is loaded anew and knows nothing of the earlier objects, so the same name gives a
    // second mesh.
    const Ref<RObject> again = loadMesh("meshes", "quad.obj");
    const Ref<RObject> againFirst = loadMesh("meshes", "triangle.obj");
    ASSERT_TRUE(again && againFirst);
    EXPECT_NE(again, quad);
    Stop();
    // A reference reads as empty once its object has been destroyed, even though it was never
    // reset.
    EXPECT_FALSE(again);
    EXPECT_FALSE(againFirst);
}

TEST_F(NativeData, AMeshRecordThatCannotBeBuiltLeavesTheLevelTableAsItWas) {
    content.Write("assets/meshes/triangle.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // The header of a record at the triangle's place in the table, without the vertices and indices it announces.
    pack::ByteWriter header;
    header.Int(0).Int(3).Int(3).Int(1).Int(0);
    for (int i = 0; i < 6; ++i) header.Float(0);
    header.Int(0).Int(0);
    const Bytes damaged = header.Take();
    AddNativeBundle("damaged", std::string(AsText(damaged)));
    Start();
    const Ref<RObject> mesh = Get("meshes").bundle->LoadAsset("triangle.obj", RObjectType::Mesh, MemoryTag::Default);
    ASSERT_TRUE(mesh);
    // The triangle has taken place 0 of the level table, the place that the damaged record claims
    // next.
    ASSERT_EQ(static_cast<RObject*>(RMeshLodDatas::GetMesh(0)), mesh.Get());
    EXPECT_FALSE(Get("damaged").bundle->LoadAsset("record", RObjectType::Mesh, MemoryTag::Default));
    EXPECT_TRUE(log.Has("[RGUIMeshs] CreateMesh: damaged, record is damaged"));
    // This error would mean that the damaged record had got as far as the table. It has to be
    // turned down before that, or the triangle would lose its place.
    EXPECT_FALSE(log.Has("Mesh重复触发加载"));
    EXPECT_EQ(static_cast<RObject*>(RMeshLodDatas::GetMesh(0)), mesh.Get());
}

TEST_F(NativeData, AnUnloadedBundleKeepsWhatItReadButReadsNoMore) {
    content.Write("assets/meshes/triangle.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    Start();
    const Ref<RGUIAssetBundle> bundle = Get("meshes").bundle;
    // The data belongs to the bundle, so the reference above must be kept for as long as this one
    // is used.
    NativeDataBundle& data = *bundle->GetNativeDataBundle();
    const Ref<RObject> mesh = data.LoadAsset("triangle.obj", RObjectType::Mesh, MemoryTag::Default);
    ASSERT_TRUE(mesh);
    // False frees the bytes but leaves the objects read from them alive.
    data.Unload(false);
    EXPECT_TRUE(mesh);
    EXPECT_TRUE(data.GetNativeArray().empty());
    // The bytes are gone, so even a name that was read before is refused, not answered with the
    // earlier object.
    EXPECT_FALSE(data.LoadAsset("triangle.obj", RObjectType::Mesh, MemoryTag::Default));
    EXPECT_TRUE(log.Has("[NativeDataBundle] LoadAsset失败，BigBug!!!, NativeDataBundle数据无效: meshes"));
    // A second unload finds nothing to free and destroys nothing.
    data.Unload(true);
    EXPECT_TRUE(mesh);
    EXPECT_TRUE(log.Has("[NativeDataBundle]BigBug!!! 该AB无效或者已经被释放！meshes"));

    // Building a bundle on empty data is reported by the constructor itself, before anything is
    // asked of it.
    const NativeDataBundle empty("meshes/none", WebGLNativeData());
    EXPECT_TRUE(log.Has("[NativeDataBundle]BigBug!!! nativeData数据无效！meshes/none"));
}

TEST_F(NativeData, AnimationRecordsAreCheckedForTheirKind) {
    struct Case {
        RObjectType type;
        // The name under which the error message reports the kind of load.
        std::string_view operation;
        std::string_view record;
    };
    constexpr Case kCases[] = {{RObjectType::GPUSkinAnimationClip, "LoadGPUSkinAnimationClip", "skin"},
                               {RObjectType::AnimationClip, "LoadRAnimationClip", "clip"},
                               {RObjectType::SkeletonData, "SkeletonData", "skeleton"}};
    content.Generate([&](pack::Package& package) {
        // One record for each case, since a name that failed is not tried again.
        for (const Case& wanted : kCases)
            package.AddNativeAsset("textures", wanted.record, pack::NativeType::Texture, AsBytes(wanted.record));
        package.AddNativeAsset("clips", "walk", pack::NativeType::RAnimationClip, AsBytes("walk"));
    });
    Start();
    const Ref<RGUIAssetBundle> textures = Get("textures").bundle;
    for (const Case& wanted : kCases) {
        // The record exists but holds a texture, so it must be refused by its kind before its
        // bytes are read as an animation or a skeleton.
        EXPECT_FALSE(textures->LoadAsset(wanted.record, wanted.type, MemoryTag::Default));
        EXPECT_EQ(
            log.Count(Format("[NativeDataBundle] {0}失败！BigBug!!! 文件类型不对，请检查增量打包相关：textures, {1}, "
                             "Texture ",
                             wanted.operation, wanted.record)),
            1)
            << wanted.operation;
    }
    // Here the kind is right and the contents are not, since "walk" is no clip. The load fails
    // with the general message, without the one about a wrong kind.
    EXPECT_FALSE(Get("clips").bundle->LoadAsset("walk", RObjectType::AnimationClip, MemoryTag::Default));
    EXPECT_FALSE(log.Has("文件类型不对，请检查增量打包相关：clips"));
    EXPECT_TRUE(log.Has("[NativeDataBundle]LoadAsset, 加载资源失败:clips, walk, AnimationClip"));
}

TEST_F(NativeData, TheDirectoryFindsRecordsByName) {
    AddNativeBundle("single", "record");
    content.Generate([](pack::Package& package) {
        for (const char* name : {"first", "second"})
            package.AddNativeAsset("several", name, pack::NativeType::Texture, AsBytes(name));
    });
    Start();
    const auto offsetOf = [](std::string_view bundle, std::string_view asset) {
        NativeDataBundles::Record record;
        // An offset of 0 is a real answer, the start of the bundle, so -1 stands for a name that
        // was not found.
        return NativeDataBundles::TryGetAssetBufferOffset(bundle, asset, record) ? record.offset : -1;
    };
    EXPECT_EQ(offsetOf("single", "record"), 0);
    EXPECT_EQ(offsetOf("single", "other"), -1);
    // "first" holds its own name, 5 bytes, and "second" follows it.
    EXPECT_EQ(offsetOf("several", "second"), 5);
    EXPECT_EQ(offsetOf("unknown", "first"), -1);

    // The entry left in the list shows that it is replaced and not appended to.
    std::vector<std::string> names{"stale"};
    Get("several").bundle->GetAllAssetNames(names);
    EXPECT_THAT(names, ::testing::ElementsAre("first", "second"));

    // The directory is that of the asset version: a stop marks the run as over, and the next one finds the records,
    // a language's as well.
    NativeDataBundles::TryChangeAssetBufferOffsetForLang("single", "record", 9);
    EXPECT_TRUE(NativeDataBundles::IsInitialized());
    Stop();
    EXPECT_FALSE(NativeDataBundles::IsInitialized());
    // The lookup still answers after the stop, even though the directory no longer counts as
    // initialized.
    EXPECT_EQ(offsetOf("several", "second"), 5);
    Restart();
    EXPECT_TRUE(NativeDataBundles::IsInitialized());
    EXPECT_EQ(offsetOf("several", "second"), 5);
    // The offset was 0 and was changed to 9 before the stop; the restart has not read the
    // directory again, so the change is still there.
    EXPECT_EQ(offsetOf("single", "record"), 9);
}

}  // namespace
}  // namespace skiff::test
