/*
 * Puts the game's asset pools through requests, frames and passing time, and checks what they
 * load, hand out, keep and unload. A test writes source files or packs records before Boot, caches
 * or downloads the bundle, asks for assets at some priority, then steps frames or moves the clock
 * and reads counts, logs or script callbacks. Some tests use the game's own pools, which the frame
 * loop updates; others build a local pool and run each pass by hand, with
 * AssetPoolBase::ClearInEveryFrame before Update. Budgets, memory thresholds, capacity and the
 * clock are state outside the pools, so a test sets up memory pressure there and not in the pool.
 */
#include "app/game_engine_event.h"
#include "assets/animation_pools.h"
#include "assets/audio_datas.h"
#include "assets/fixture.h"
#include "assets/host_prefab_pools.h"
#include "assets/load_packages.h"
#include "assets/mesh_pools.h"
#include "assets/pools/host_pools.h"
#include "assets/pools/object_pools.h"
#include "assets/raw_image_datas.h"
#include "core/scheduling/frame_time.h"
#include "core/streams/mem_stream.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/asset_profile.h"
#include "devtools/profiling/recorders/resource_profiles.h"
#include "host/animation/clip.h"
#include "host/base/memory.h"
#include "host/base/numeric.h"
#include "host/bundle/text_asset.h"
#include "host/http/request.h"
#include "host/loop/time.h"
#include "loading/asset_key.h"
#include "loading/cache/asset_bundle.h"
#include "loading/cache/base_res.h"
#include "loading/cache/bundle_cache.h"
#include "loading/download/download_queue.h"
#include "loading/preload.h"
#include "loading/string_pool.h"
#include "object/ui_prefab_pools.h"
#include "pack/byte_writer.h"
#include "platform/bridge.h"
#include "render/objects/mesh.h"
#include "render/objects/texture_object.h"
#include "support/allocations.h"
#include "support/kept_values.h"
#include "support/log_capture.h"
#include "world/animation/gpuskin/clip_pools.h"

namespace skiff::test {
namespace {

// Load and CountLoadsInAFrame work on the game's texture pool, and Texts answers with the pool
// that the script front AssetLoadPools uses, so requests made in C++ and in Lua meet in the same
// counts.
class Pools : public AssetsTest {
protected:
    static std::string Name(int index) { return Format("{0}.png", index); }
    // The directory becomes the bundle's name: pictures written to "icons/0.png" are later asked
    // for as asset "0.png" of bundle "icons". Call it before Boot, as every test here does.
    void WriteIcons(int count, std::string_view bundle = "icons") {
        for (int index = 0; index < count; ++index) WritePicture(Format("{0}/{1}", bundle, Name(index)), 2, 2);
    }
    // The result tells whether the pool took the request or already has the object, not whether
    // anything has loaded: a name that the bundle lacks is accepted too, and fails later. A name
    // that has failed is refused unless isRetry is set, and even then only if fetching the bundle
    // again could help.
    bool Load(int index, LoadPriority priority, bool isRetry = false) {
        return textures.TryLoadTexture("icons", Name(index), priority, isRetry, MemoryTag::Default);
    }
    // Gives the change in the number of textures over the step, so it equals the number of loads
    // only while nothing is unloaded in the same frame.
    int CountLoadsInAFrame() {
        const int before = textures.GetTextureCount();
        StepFrames();
        return textures.GetTextureCount() - before;
    }
    static WebGLAssetPools& Texts() { return *AssetLoadPools::GetAssetPoolsInType(&host::TextAsset::kAssetType); }
    /// Packs the meshes into the bundle "meshes", starts on a device of normal memory and caches the bundle; gives the
    /// bundle's asset names in order.
    std::vector<std::string> BootWithMeshes(std::initializer_list<const char*> meshes) {
        for (const char* name : meshes) WriteMesh(Format("meshes/{0}.obj", name));
        Boot();
        UseCapacity(MemoryCapacity::Normal);
        std::vector<std::string> names;
        Cache("meshes");
        WebGLBundleCache::PeekAssetBundle("meshes")->GetAllAssetNames(names);
        // Tests pick meshes by position, and the position is that of the sorted names, not of the
        // argument list: {"idle", "used", "resident"} gives idle, resident, used, and {"near",
        // "far"} puts far first.
        std::ranges::sort(names);
        return names;
    }
};

TEST(AssetKeys, AreEqualByBothNamesAndHashTheBundleNameTimes397WithTheAssetName) {
    const AssetKey key("uis/icons", "bag.png");
    // The name is put together at run time, so that it lies at another address than the literal:
    // equality and hash have to come from the characters and not from the pointer.
    EXPECT_TRUE(key == AssetKey(std::string("uis/") + "icons", "bag.png"));
    EXPECT_FALSE(key == AssetKey("uis/icons", "bag.PNG"));
    EXPECT_FALSE(key == AssetKey("bag.png", "uis/icons"));
    EXPECT_EQ(key.GetHashCode(), AssetKey(std::string("uis/") + "icons", "bag.png").GetHashCode());
    // A name that is absent adds nothing, so a key of the bundle name alone is one of the same name as asset × 397.
    EXPECT_EQ(AssetKey("uis/icons", "").GetHashCode(), WrapMul(AssetKey("", "uis/icons").GetHashCode(), 397));
    EXPECT_EQ(key.ToString(), "uis/icons bag.png");
}

// Three limits are checked one after another: the share of one priority list, the total of the
// pool in a frame, and the total of all pools in a frame. The last is a static that the test sets
// to 0.
TEST_F(Pools, LoadsKeepToTheBudgetsOfTheirListTheirPoolAndTheFrame) {
    WriteIcons(80);
    Boot();
    Cache("icons");
    for (int index = 0; index < 40; ++index) Load(index, LoadPriority::Normal);
    // Five is the share of the Normal list in a frame; textures 0 to 4 load. While a full-screen
    // view is open the share falls to three, which adds 5 to 7, so eight are loaded when the High
    // requests arrive.
    EXPECT_EQ(CountLoadsInAFrame(), 5);
    gameEngineState.isInFullScreenView = true;
    EXPECT_EQ(CountLoadsInAFrame(), 3);
    gameEngineState.isInFullScreenView = false;

    for (int index = 40; index < 70; ++index) Load(index, LoadPriority::High);
    // The High list takes seven, 40 to 46, and the pool's ten leave three for the Normal list, 8
    // to 10. That is why 46 is there and 11 is not, with 18 textures loaded in all.
    EXPECT_EQ(CountLoadsInAFrame(), 10);
    EXPECT_TRUE(textures.IsExistsTexture("icons", Name(46))) << "the higher list takes its seven first";
    EXPECT_FALSE(textures.IsExistsTexture("icons", Name(11)));

    const KeptValues keep(AssetPoolBase::maxTotalPoolsLoadCountInFrame);
    AssetPoolBase::maxTotalPoolsLoadCountInFrame = 0;
    EXPECT_EQ(CountLoadsInAFrame(), 0);
    // Texture 39 already waits in the Normal list. Asking again with Sync moves that request up
    // instead of adding a second one, and Sync is served even with the budget of all pools at 0,
    // which makes 19 loaded.
    Load(39, LoadPriority::Sync);
    EXPECT_TRUE(textures.IsExistsTexture("icons", Name(39))) << "raised, and served within the call";

    // Seventy textures were asked for and one is withdrawn, so 69 remain. Once the loading view
    // has opened, the 50 still waiting load in a single step, where the budgets above would have
    // spread them over many frames. No request may be left in the shared wait count, the cancelled
    // one included.
    textures.TryCancleLoadTexture("icons", Name(38));
    WebGLGameEngineEvent::OnOpenLoadingSceneView();
    StepFrames();
    EXPECT_EQ(textures.GetTextureCount(), 69);
    EXPECT_EQ(AssetPoolBase::totalPoolWaitLoadCount, 0);
}

/// Templates have budgets of their own: four from one list of the high group in a pass, and seven in all.
TEST_F(Pools, TemplatesLoadFourFromAHighListAndSevenInAllInAPass) {
    const auto name = [](int index) { return Format("p{0}.prefab", index); };
    for (int index = 0; index < 20; ++index) game.Write(Format("assets/props/p{0}.object.json", index), "{}");
    Boot();
    Cache("props");
    PrefabPools& prefabs = PrefabPools::Instance();
    // p0 to p9 go into the High list and p10 to p19 into the UISprite list. The High list stops at
    // its four, and the three left of the pool's seven go to the other list, hence the pair (4,
    // 3).
    for (int index = 0; index < 20; ++index)
        prefabs.TryGetOrLoadPrefab("props", name(index), index < 10 ? LoadPriority::High : LoadPriority::UISprite,
                                   false);
    const auto countLoaded = [&](int from) {
        int count = 0;
        for (int index = from; index < from + 10; ++index) count += prefabs.pools.IsExistsAsset("props", name(index));
        return count;
    };
    StepFrames();
    EXPECT_EQ(std::pair(countLoaded(0), countLoaded(10)), std::pair(4, 3));
}

/// A template whose stand-ins are still on their way holds back the templates asked for after it at its priority, and
/// only those.
TEST_F(Pools, ATemplateWaitingForItsStandInsHoldsBackItsListAlone) {
    const auto name = [](int index) { return Format("p{0}.prefab", index); };
    for (int index = 0; index < 3; ++index) game.Write(Format("assets/props/p{0}.object.json", index), "{}");
    WritePicture("uis/rawimages/hall/hall.png", 64, 64);
    game.Write("game.json", R"({"uiLods": {"packs": {"hall": ["uis/rawimages/hall"]},
        "templates": {"props/p0.prefab": ["hall"]}}})");
    Boot();
    Cache("props");
    // A held request neither answers nor fails, so p0 stays waiting for as long as the test needs.
    // ClearFaults further down lets the held answer through.
    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "lzmas/uis_hall"});
    PrefabPools& prefabs = PrefabPools::Instance();
    const auto isLoaded = [&](int index) { return prefabs.pools.IsExistsAsset("props", name(index)); };
    for (const auto& [index, priority] :
         {std::pair(0, LoadPriority::High), {1, LoadPriority::High}, {2, LoadPriority::UISprite}})
        EXPECT_FALSE(prefabs.TryGetOrLoadPrefab("props", name(index), priority, false)) << index;
    StepFrames(5);
    // p1 is ready but stands behind p0 in the High list, so both wait. p2 is in another list and
    // loads, which shows that the wait blocks one list and not the pool.
    EXPECT_EQ((std::array{isLoaded(0), isLoaded(1), isLoaded(2)}), (std::array{false, false, true}));

    game.GetServer().ClearFaults();
    ASSERT_TRUE(game.Await([&] { return isLoaded(0); }));
    // The wait above ends as soon as p0 is there. One more step gives the list a pass in which p1,
    // no longer blocked, gets its turn.
    StepFrames();
    EXPECT_TRUE(isLoaded(1));
}

/// The host's clips are slow to read: three from one list of the middle group in a pass, and seven in all. A clip asked
/// for at a budgeted priority is not read within the call, even from a bundle that is there.
TEST_F(Pools, ClipsLoadThreeFromAMiddleListAndSevenInAllInAPass) {
    const auto name = [](int index) { return Format("c{0}", index); };
    game.Generate([&](pack::Package& package) {
        for (int index = 0; index < 31; ++index) {
            // The clips have no source file: each is built in memory, serialized and put into the
            // package as a host asset. Thirty of them fill three lists of ten, and clip 30 is kept
            // apart for the check that a budgeted request does not answer within the call.
            const auto clip =
                MakeRef<host::AnimationClip>(name(index), 1.0f, WrapMode::Loop, std::vector<host::ClipCurve>{});
            package.AddHostAsset("anims/probe", name(index), host::AnimationClip::kAssetType.name, clip->Serialize());
        }
    });
    Boot();
    Cache("anims/probe");
    AnimationClipPools& clips = AnimationClipPools::Instance();
    EXPECT_EQ(clips.TryGetOrLoadClip("anims/probe", name(30), LoadPriority::Normal, false), nullptr);
    StepFrames();
    EXPECT_NE(clips.TryGetOrLoadClip("anims/probe", name(30), LoadPriority::Normal, false), nullptr);

    // The position in this array is the tens digit of the clip's index: clips 0 to 9 are Normal,
    // 10 to 19 SceneActorNormal and 20 to 29 High. countLoaded takes the same number to count the
    // clips of one list.
    const std::array<LoadPriority, 3> priorities{LoadPriority::Normal, LoadPriority::SceneActorNormal,
                                                 LoadPriority::High};
    const auto countLoaded = [&](int list) {
        int count = 0;
        for (int index = list * 10; index < list * 10 + 10; ++index)
            count += clips.pools.IsExistsAsset("anims/probe", name(index));
        return count;
    };
    for (int index = 0; index < 20; ++index)
        clips.TryLoadClip("anims/probe", name(index), priorities[index / 10], false);
    StepFrames();
    EXPECT_EQ(std::pair(countLoaded(0), countLoaded(1)), std::pair(3, 3)) << "two lists of the middle group";

    // Six clips are loaded by now, three from each middle list. In the next pass the High list
    // takes five of the pool's seven, and the two left go to the middle lists: 6 + 2 = 8.
    for (int index = 20; index < 30; ++index) clips.TryLoadClip("anims/probe", name(index), priorities[2], false);
    StepFrames();
    EXPECT_EQ(countLoaded(2), 5) << "the high group's list";
    EXPECT_EQ(countLoaded(0) + countLoaded(1), 8) << "two more, which make seven in the pass";
}

/// A pool's budget counts the loads of the pass at hand: one that spent it all, followed by a pass with nothing to
/// load, does not hold back a request that is served within the call.
TEST_F(Pools, APoolsBudgetIsThatOfThePassSoAnIdlePassLeavesNoneOfItSpent) {
    for (int index = 0; index < 11; ++index) game.Write(Format("assets/texts/{0}.txt", index), "x");
    Boot();
    Cache("texts");
    const auto load = [](int index, LoadPriority priority) {
        return Texts().TryLoadAsset("texts", Format("{0}.txt", index), priority, false, MemoryTag::Default);
    };
    for (int index = 0; index < 10; ++index)
        load(index, index < 5 ? LoadPriority::Normal : LoadPriority::SceneActorNormal);
    // The pass is run by hand on this one pool, so that exactly one pass lies between two checks.
    // ClearInEveryFrame has to come first, since it starts the count that all pools share for the
    // frame.
    AssetPoolBase::ClearInEveryFrame();
    Texts().Update();
    ASSERT_EQ(Texts().GetAssetCount(), 10) << "two lists of five, which is all that the pool may load in a pass";

    // This pass has nothing waiting. A pool that reset its own count only when it had something to
    // load would still stand at ten here, and would turn the RenderSync request below away from
    // being served within the call.
    AssetPoolBase::ClearInEveryFrame();
    Texts().Update();
    EXPECT_TRUE(load(10, LoadPriority::RenderSync));
    EXPECT_TRUE(Texts().IsExistsAsset("texts", "10.txt"));
}

// The first half lets the pool repeat the download by itself up to the logged count of 3. The
// object is marked as failed meanwhile, and a plain request for it is refused instead of starting
// another download.
TEST_F(Pools, AFailedDownloadIsRetriedAndItsBundleIsReferencedOnce) {
    WriteIcons(2);
    Boot();
    Break("icons");
    Load(0, LoadPriority::Normal);
    ASSERT_TRUE(AwaitWithTime([&] { return game.log.Has("[RAssetPools] UpdateDownloading 下载失败 icons 3"); }));
    EXPECT_TRUE(textures.IsLoadTextureFail("icons", Name(0)));
    EXPECT_FALSE(Load(0, LoadPriority::Normal));

    // This time a retrying request overtakes the timed retry.
    textures.Initialize();
    Load(0, LoadPriority::Normal);
    ASSERT_TRUE(AwaitWithTime([&] { return textures.IsLoadTextureFail("icons", Name(0)); }));
    game.GetServer().ClearFaults();
    EXPECT_TRUE(Load(0, LoadPriority::Normal, true));
    ASSERT_TRUE(game.Await([&] { return textures.IsExistsTexture("icons", Name(0)); }));
    // Both textures of the bundle are loaded after the next two lines, so the pool gives back its
    // hold on the bundle. Had the retry taken a second reference, one would remain and the bundle
    // would still be cached at the end.
    Pass(2);
    Load(1, LoadPriority::Sync);
    Pass(2);
    EXPECT_FALSE(WebGLBundleCache::IsExistsBundle("icons"));
}

// The request itself is accepted, and the failure shows after the next frame. No download is
// started, so the log has no line of a failed one.
TEST_F(Pools, ABundleThatTheManifestLacksFailsAtOnceAndIsNotTriedAgain) {
    Boot();
    EXPECT_TRUE(Texts().TryLoadAsset("nowhere", "a.txt", LoadPriority::Normal, false, MemoryTag::Default));
    StepFrames();
    EXPECT_TRUE(Texts().IsLoadAssetFail("nowhere", "a.txt"));
    // Each step is longer than the one second that a Normal request pauses before a new round, so
    // a retry would have had four chances to show itself in the log.
    for (int round = 0; round < 4; ++round) Pass(1.1);
    EXPECT_FALSE(game.log.Has("UpdateDownloading 下载失败"));
    EXPECT_TRUE(Texts().IsLoadAssetFail("nowhere", "a.txt"));
}

// A failed item keeps the priority of its first request. Asking again at Low must raise the
// download in the High group, where it counts against that group's limit and not against Low's.
TEST_F(Pools, ABundleFetchedAgainKeepsThePriorityItHad) {
    WriteIcons(1);
    Boot();
    Break("icons");
    Load(0, LoadPriority::High);
    ASSERT_TRUE(AwaitWithTime([&] { return textures.IsLoadTextureFail("icons", Name(0)); }));

    // A lower request revives the download without lowering it.
    game.GetServer().ClearFaults();
    // Holding the answer keeps the download running while the group counts are read; otherwise it
    // could be over before the checks.
    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "icons_"});
    EXPECT_TRUE(Load(0, LoadPriority::Low, true));
    ASSERT_TRUE(game.Await([] { return WebGLLoadUtility::GetDownloadingCount() > 0; }));
    EXPECT_EQ(WebGLLoadUtility::GetDownloadingCountInGroup(LimitCountGroup::High), 1);
    EXPECT_EQ(WebGLLoadUtility::GetDownloadingCountInGroup(LimitCountGroup::Low), 0);
    game.GetServer().ClearFaults();
    EXPECT_TRUE(game.Await([&] { return textures.IsExistsTexture("icons", Name(0)); }));
}

// The pool keeps a bundle while some of its objects are not loaded yet. With all three textures
// loaded there is nothing more to read from it, and it is dropped about a second later.
TEST_F(Pools, ABundleFetchedAgainIsLetGoOnceEachOfItsObjectsIsLoaded) {
    WriteIcons(3);
    Boot();
    for (int index = 0; index < 3; ++index) Load(index, LoadPriority::High);
    ASSERT_TRUE(game.Await([&] { return textures.GetTextureCount() == 3; }));
    Pass(1.1);
    ASSERT_FALSE(WebGLBundleCache::IsExistsBundle("icons"));

    // A name that the bundle does not hold fetches it again, and is withdrawn before it arrives: the pool has every
    // object of the bundle, so the scan lets the bundle go and the cache can drop it.
    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "icons_"});
    EXPECT_TRUE(Load(3, LoadPriority::High));
    // The download must have begun before the request is withdrawn. Withdrawn earlier, it might
    // never fetch the bundle, and the test would say nothing about a bundle that arrives with
    // nobody waiting for it.
    ASSERT_TRUE(game.Await([] { return WebGLLoadUtility::GetDownloadingCount() > 0; }));
    textures.TryCancleLoadTexture("icons", Name(3));
    game.GetServer().ClearFaults();
    ASSERT_TRUE(game.Await([] { return WebGLBundleCache::IsExistsBundle("icons"); }));
    Pass(1.1);
    EXPECT_FALSE(WebGLBundleCache::IsExistsBundle("icons"));
    EXPECT_EQ(textures.GetTextureCount(), 3);
}

TEST_F(Pools, AFailedDownloadWaitsItsPauseBeforeTheNextRound) {
    // A round is the queue's sixteen attempts, of two tries each for native data, which follow each other at once; the
    // pool then waits before the next round, longer below High. The clock stands still from the end of a round, so
    // nothing but the pause can hold the next one back.
    constexpr int kRound = 32;
    WriteIcons(1);
    Boot();
    Break("icons");
    const struct {
        LoadPriority priority;
        double pause;
    } cases[] = {{LoadPriority::Normal, 1}, {LoadPriority::High, 0.1}};
    for (const auto& test : cases) {
        // Each case starts with an empty pool and an empty request list, so the count runs from 0
        // again and the failure of the previous case does not refuse the new request.
        textures.Initialize();
        game.GetServer().ClearRequests();
        // A round is over when its last request has been counted and none is still running; the
        // count alone would be reached while the 32nd request is on its way. The clock is then
        // frozen, so the pause that follows passes only through Advance.
        const auto awaitRounds = [&](int rounds) {
            const bool isOver = game.Await([&] {
                return game.GetServer().CountRequests("icons_") == rounds * kRound &&
                       host::Http::GetRunningCount() == 0;
            });
            host::Clock::UseManual(0);
            return isOver;
        };
        Load(0, test.priority);
        ASSERT_TRUE(awaitRounds(1)) << EnumName(test.priority);
        // Ten frames at a standing clock, then ten more at nine tenths of the pause, 0.9 s for
        // Normal and 0.09 s for High: frames alone must not start the next round, and neither may
        // a pause that is not over.
        StepFrames(10);
        host::Clock::Advance(test.pause * 0.9);
        StepFrames(10);
        EXPECT_EQ(game.GetServer().CountRequests("icons_"), kRound) << EnumName(test.priority);
        EXPECT_EQ(host::Http::GetRunningCount(), 0);

        // Brings the time since the round to 1.1 times the pause, so the second round is due, and
        // its 32 requests make 64 in all.
        host::Clock::Advance(test.pause * 0.2);
        EXPECT_TRUE(awaitRounds(2)) << EnumName(test.priority);
    }
}

// The bundle itself arrives intact and only the record inside is too short for a texture.
// Downloading again would bring the same bytes, so even a request with isRetry set is refused, and
// the log shows that the record was read once.
TEST_F(Pools, AnUnreadableRecordStaysFailedAndFetchesNothingMore) {
    game.Generate([](pack::Package& package) {
        package.AddNativeAsset("icons", Name(0), pack::NativeType::Texture, AsBytes("short"));
    });
    Boot();
    Load(0, LoadPriority::Sync);
    ASSERT_TRUE(game.Await([&] { return textures.IsLoadTextureFail("icons", Name(0)); }));
    EXPECT_FALSE(Load(0, LoadPriority::Normal, true));
    StepFrames(5);
    EXPECT_EQ(game.log.Count("[RguiTexture] BigBug: icons,0.png"), 1);
    EXPECT_TRUE(textures.IsLoadTextureFail("icons", Name(0)));
}

// On a device short of memory a bundle is let go a minute after its last load, though one of its objects failed. Asking
// for that one again fetches nothing: the bundle would not make it readable, and would be held for good.
TEST_F(Pools, AnObjectThatFailedFetchesNothingAgainOnceItsBundleIsLetGo) {
    WriteIcons(2);
    Boot();
    UseCapacity(MemoryCapacity::Low);
    Load(0, LoadPriority::Sync);
    // The bundle holds only 0.png and 1.png, so 5.png fails after a good download. 1.png is never
    // asked for: the bundle is therefore not let go because all its objects are loaded, and only
    // the minute's limit can release it.
    EXPECT_TRUE(Load(5, LoadPriority::Sync));
    ASSERT_TRUE(game.Await([&] { return textures.IsLoadTextureFail("icons", Name(5)); }));
    Pass(61);
    ASSERT_FALSE(WebGLBundleCache::IsExistsBundle("icons"));

    EXPECT_FALSE(Load(5, LoadPriority::Normal, true));
    StepFrames(5);
    // Long enough for a fetch begun by the refused request to show as a cached bundle.
    Pass(1.1);
    EXPECT_FALSE(WebGLBundleCache::IsExistsBundle("icons"));
    EXPECT_TRUE(textures.IsLoadTextureFail("icons", Name(5)));
}

/// Only what loaded counts among the assets kept beyond the usual rules: one that failed holds nothing, and would never
/// be counted off again.
TEST_F(Pools, AnAssetKeptForGoodCountsOnlyOnceItHasLoaded) {
    game.Write("game.json", R"({"resident": {"neverUnload": ["icons", "broken"]}})");
    WriteIcons(1);
    game.Generate([](pack::Package& package) {
        package.AddNativeAsset("broken", Name(0), pack::NativeType::Texture, AsBytes("short"));
    });
    Boot();
    // The count is shared by all pools and may already hold assets that Boot loaded, so the checks
    // compare with its value here and not with 0.
    const int before = AssetPoolBase::totalAssetMemPolicyCount;
    textures.TryLoadTexture("broken", Name(0), LoadPriority::Sync, false, MemoryTag::Default);
    ASSERT_TRUE(game.Await([&] { return textures.IsLoadTextureFail("broken", Name(0)); }));
    EXPECT_EQ(AssetPoolBase::totalAssetMemPolicyCount, before);
    Load(0, LoadPriority::Sync);
    ASSERT_TRUE(game.Await([&] { return textures.IsExistsTexture("icons", Name(0)); }));
    EXPECT_EQ(AssetPoolBase::totalAssetMemPolicyCount, before + 1);
}

// Of the three meshes one is idle, one is still referenced and one is idle but marked NotUnload.
// Only the first may go, and not before its full time.
TEST_F(Pools, AnIdleMeshGoesAfterItsTimeUnlessItHasBecomeResident) {
    const std::vector<std::string> names = BootWithMeshes({"idle", "used", "resident"});
    // The script loads each mesh with one reference and gives it back at once, except for the one
    // whose name contains "used". The idle time of the other two starts here.
    for (const std::string& name : names)
        Run(
            Format("id = RAssetLoadPools.LoadAsset('meshes', '{0}', Mesh, nil, Sync) if not ('{0}'):find('used') then "
                   "RAssetLoadPools.Release(id) end",
                   name));
    // The names are sorted, so names[1] is the resident mesh. Its policy changes after its
    // release, so the mark has to reach an item that already idles.
    WebGLBaseRes::NotifyAssetChangePolicy("meshes", names[1], AssetUnloadPolicy::NotUnload);

    const int meshCount = RMemoryTracker::GetCounter(RMemoryTracker::GroupType::Mesh);
    // An idle mesh lasts 240 s at Normal capacity. After 239 s all three are there, and the next
    // second takes the idle one. The tracker's mesh count has to fall with it.
    Pass(239);
    EXPECT_EQ(MeshPools::Instance().GetMeshCount(), 3);
    Pass(1);
    EXPECT_EQ(MeshPools::Instance().GetMeshCount(), 2);
    EXPECT_FALSE(MeshPools::Instance().pools.IsExistsAsset("meshes", names[0]));
    EXPECT_EQ(RMemoryTracker::GetCounter(RMemoryTracker::GroupType::Mesh), meshCount - 1);
}

// The idle time of an engine object follows the kind of memory it takes, the device's capacity and whether graphics
// memory is the app's own.
TEST(EngineObjectPools, TakeTheirIdleTimeFromTheirMemoryKindTheDeviceAndItsGraphicsMemoryMode) {
    using enum RAssetPools::UnloadMemType;
    using enum MemoryCapacity;
    // Both values are process-wide statics that the loops below overwrite; keep is there to put
    // them back, so that later tests do not inherit them.
    KeptValues keep(WebGLMemory::memoryCapacity, WebGLMemory::isUseAppGraphicMem);
    struct Case {
        RAssetPools::UnloadMemType kind;
        bool isAppGraphicMem;
        std::array<int, 4> times;  // Lowest, Low, Normal, Big
    };
    // The capacity is the index into times. For example Native at Low takes 120 s, and 240 s where
    // graphics memory is the app's own, while Graphic goes the other way at Normal, from 240 s
    // down to 120 s. The times are worked out when a Setting is built, so both statics are set
    // before that.
    const Case cases[] = {
        {Graphic, true, {120, 120, 120, 120}}, {Managed, false, {30, 60, 120, 120}},
        {Managed, true, {30, 60, 120, 120}},   {Graphic, false, {60, 120, 240, 300}},
        {Native, false, {60, 120, 240, 300}},  {None, true, {60, 240, 240, 300}},
        {Native, true, {60, 240, 240, 300}},
    };
    for (const auto& [kind, isAppGraphicMem, times] : cases) {
        WebGLMemory::isUseAppGraphicMem = isAppGraphicMem;
        for (const MemoryCapacity capacity : {Lowest, Low, Normal, Big}) {
            WebGLMemory::memoryCapacity = capacity;
            EXPECT_EQ(RAssetPools::Setting(kind).maxUnloadAssetTime, times[ToUnderlying(capacity)])
                << EnumName(kind) << ", app memory " << isAppGraphicMem << ", " << EnumName(capacity);
        }
    }
}

// A stopped pool answers nothing and destroys nothing that it loaded; started again, it loads afresh.
TEST_F(Pools, AStoppedEngineObjectPoolDoesNothingUntilItIsStartedAgain) {
    WriteMesh("meshes/rock.obj");
    Boot();
    std::vector<std::string> names;
    Cache("meshes");
    WebGLBundleCache::PeekAssetBundle("meshes")->GetAllAssetNames(names);
    ASSERT_EQ(names.size(), 1u);
    // A pool built here is not updated by the game: it works only between Initialize and Destroy,
    // and its passes are the Update calls made below.
    RAssetPools pools;
    const RAssetPools::Setting setting(RAssetPools::UnloadMemType::Graphic);
    pools.Initialize(RObjectType::Mesh, setting);
    const Ref<RObject> mesh =
        pools.TryGetOrLoadAsset("meshes", names[0], LoadPriority::Sync, false, MemoryTag::Default);
    ASSERT_TRUE(mesh);

    pools.Destroy();
    pools.Update();
    // A Ref turns false once its object is destroyed, so this reads the mesh's own life. The pool
    // has already forgotten it, as the next checks show.
    EXPECT_TRUE(mesh);
    EXPECT_FALSE(pools.IsExistsAsset("meshes", names[0]));
    EXPECT_EQ(pools.GetAssetCount(), 0);
    EXPECT_FALSE(pools.TryLoadAsset("meshes", names[0], LoadPriority::Sync, false, MemoryTag::Default));
    EXPECT_FALSE(pools.TryGetOrLoadAsset("meshes", names[0], LoadPriority::Sync, false, MemoryTag::Default));

    pools.Initialize(RObjectType::Mesh, setting);
    EXPECT_TRUE(pools.TryGetOrLoadAsset("meshes", names[0], LoadPriority::Sync, false, MemoryTag::Default));
    EXPECT_EQ(pools.GetAssetCount(), 1);
    pools.ReleaseAsset("meshes", names[0]);
    pools.Destroy();
    // Stopping the pool left the first mesh alive, and after the stop no pool knows it any more,
    // so its holder destroys it here.
    RObject::Destroy(mesh);
}

// One release too many while it is idle leaves a count of -1: its holder keeps it, and each due scan says so.
TEST_F(Pools, AnIdleMeshReleasedOnceTooOftenStaysWhileTheMeshesBehindItGo) {
    const std::vector<std::string> names = BootWithMeshes({"over", "plain"});
    ASSERT_EQ(names.size(), 2u);
    RAssetPools& pools = MeshPools::Instance().pools;
    // Each mesh is taken once and given back once, which leaves both counts at 0. The release
    // after the loop brings the first, "over", to -1, and "plain" stays at 0.
    for (const std::string& name : names) {
        ASSERT_NE(pools.TryGetOrLoadAsset("meshes", name, LoadPriority::Sync, false, MemoryTag::Default), nullptr);
        pools.ReleaseAsset("meshes", name);
    }
    pools.ReleaseAsset("meshes", names[0]);
    ASSERT_EQ(pools.GetRefCount("meshes", names[0]), -1);

    // Both are past their 240 s. The scan logs the one whose count is not 0 and goes on to the
    // next, so it does not stop at the first item that it cannot unload.
    Pass(241);
    EXPECT_TRUE(pools.IsExistsAsset("meshes", names[0]));
    EXPECT_FALSE(pools.IsExistsAsset("meshes", names[1]));
    EXPECT_TRUE(game.log.Has(Format("[RAssetPools]UpdateUnloadAssets BigBug!!!，引用计数不为0， {0}, -1", names[0])));
}

// Under pressure an idle engine object goes once the share of its time that the pressure leaves has passed: half of
// a mesh's 240 s at a kill share of one half.
TEST_F(Pools, UnderPressureAnIdleMeshGoesOnceTheShareOfItsTimeThatThePressureLeavesHasPassed) {
    const std::vector<std::string> names = BootWithMeshes({"idle"});
    ASSERT_EQ(names.size(), 1u);
    Run(Format("RAssetLoadPools.Release(RAssetLoadPools.LoadAsset('meshes', '{0}', Mesh, nil, Sync))", names[0]));
    // The thresholds and the reserved amount together give the pressure. Graphics memory is
    // counted on top of what is reserved, so it is subtracted to make the total exactly 2012 MiB:
    // 12 MiB above the 2000 threshold, in a band of 30, gives 0.3 + 0.5 × 12 / 30 = 0.5.
    WebGLMemory::SetMemoryThreshold(0, 1000, 2000, 3000);
    host::Memory::OverrideReserved((int64_t{2012} << 20) - WebGLMemory::GetGraphicMem());

    // Half of 240 s is 120 s: the mesh is still there at 119 s and gone by 121 s.
    Pass(119);
    ASSERT_EQ(WebGLMemory::GetCurKillLessHpPercent(), 0.5f);
    EXPECT_EQ(MeshPools::Instance().GetMeshCount(), 1);
    Pass(2);
    EXPECT_EQ(MeshPools::Instance().GetMeshCount(), 0);
    host::Memory::OverrideReserved(std::nullopt);
}

// Once the graphics memory under an object's tag reaches its warning size, an idle object of that tag goes after a
// minute, while one of another tag waits its whole time.
TEST_F(Pools, AnIdleMeshOfATagOverItsWarningSizeGoesAfterAMinute) {
    const std::vector<std::string> names = BootWithMeshes({"near", "far"});
    ASSERT_EQ(names.size(), 2u);
    RAssetPools& pools = MeshPools::Instance().pools;
    // The names are sorted, so names[0] is "far", which gets the SceneMesh tag, and names[1] is
    // "near" with ActorMesh. The tag comes from the request, and the object's later idle time
    // depends on it.
    for (const auto& [name, tag] : {std::pair(names[0], MemoryTag::SceneMesh), {names[1], MemoryTag::ActorMesh}}) {
        ASSERT_TRUE(pools.TryGetOrLoadAsset("meshes", name, LoadPriority::Sync, false, tag));
        pools.ReleaseAsset("meshes", name);
    }
    // Gives SceneMesh a warning size of 1 MB. The filler texture takes 512 × 512 × 4 bytes, which
    // is exactly 1 MiB, and is booked under SceneMesh although it is a texture: only the tag
    // counts.
    WebGLMemory::SetMemoryTagWarmingSizeMbs(0, 1, 0, 1, 0, 0);
    const auto filler = MakeRef<RTexture2D>(512, 512, host::TextureFormat::RGBA32, 1, true);
    filler->LoadRawTextureDataAndApply(Bytes(512 * 512 * 4), false, true, MemoryTag::SceneMesh);
    ASSERT_TRUE(WebGLMemory::IsMemoryTagWarming(MemoryTag::SceneMesh));
    ASSERT_FALSE(WebGLMemory::IsMemoryTagWarming(MemoryTag::ActorMesh));

    Pass(59);
    EXPECT_TRUE(pools.IsExistsAsset("meshes", names[0]));
    Pass(2);
    EXPECT_FALSE(pools.IsExistsAsset("meshes", names[0]));
    EXPECT_TRUE(pools.IsExistsAsset("meshes", names[1]));
    filler->Destroy();
}

// Where graphics memory is the app's own, an idle mesh waits its whole time while that memory is safe and ten seconds
// while it warms; in between, a tag over its warning size gives a scene texture half a minute and others a minute.
TEST_F(Pools, UnderTheAppsOwnGraphicsMemoryAnIdleMeshGoesByHowFullThatMemoryIs) {
    KeptValues keep(WebGLMemory::isUseAppGraphicMem, WebGLMemory::appGraphicSafeThresholds,
                    WebGLMemory::appGraphicWarmingThresholds);
    const std::vector<std::string> names = BootWithMeshes({"safe", "warm", "texture", "mesh", "late"});
    WebGLMemory::isUseAppGraphicMem = true;
    // Called again after the flag is set, because the idle time of a graphics object depends on
    // both capacity and flag, and the call in BootWithMeshes ran before the flag was changed.
    UseCapacity(MemoryCapacity::Normal);
    RAssetPools& pools = MeshPools::Instance().pools;
    const auto nameOf = [&](std::string_view word) {
        return *std::ranges::find_if(names, [&](const std::string& name) { return name.starts_with(word); });
    };
    // Loads a mesh under the given tag and gives it back at once, so that its idle time starts at
    // this call. The word is the beginning of the mesh's name.
    const auto idle = [&](std::string_view word, MemoryTag tag) {
        ASSERT_TRUE(pools.TryGetOrLoadAsset("meshes", nameOf(word), LoadPriority::Sync, false, tag));
        pools.ReleaseAsset("meshes", nameOf(word));
    };
    const auto isLoaded = [&](std::string_view word) { return pools.IsExistsAsset("meshes", nameOf(word)); };

    idle("safe", MemoryTag::Default);
    // While the app's graphics memory is below its lower threshold, the whole time holds, which is
    // 120 s in this mode.
    Pass(119);
    EXPECT_TRUE(isLoaded("safe"));
    Pass(2);
    EXPECT_FALSE(isLoaded("safe"));

    // Thresholds of -1 and 0 put whatever is in use above both limits, which shortens the wait to
    // ten seconds.
    WebGLMemory::appGraphicSafeThresholds = -1;
    WebGLMemory::appGraphicWarmingThresholds = 0;
    idle("warm", MemoryTag::Default);
    Pass(9);
    EXPECT_TRUE(isLoaded("warm"));
    Pass(2);
    EXPECT_FALSE(isLoaded("warm"));

    // With the lower threshold still at -1 and the upper one far away, usage lies between the two,
    // where the tags decide. Two fillers of 1 MiB each bring SceneTexture and SceneMesh to their
    // warning size of 1 MB, and Default stays under its own.
    WebGLMemory::appGraphicWarmingThresholds = 1 << 20;
    WebGLMemory::SetMemoryTagWarmingSizeMbs(1, 1, 0, 0, 0, 0);
    std::vector<Ref<RTexture2D>> fillers;
    for (const MemoryTag tag : {MemoryTag::SceneTexture, MemoryTag::SceneMesh}) {
        fillers.push_back(MakeRef<RTexture2D>(512, 512, host::TextureFormat::RGBA32, 1, true));
        fillers.back()->LoadRawTextureDataAndApply(Bytes(512 * 512 * 4), false, true, tag);
    }
    idle("texture", MemoryTag::SceneTexture);
    idle("mesh", MemoryTag::SceneMesh);
    idle("late", MemoryTag::Default);
    // All three meshes idle from the same moment, and the checks fall at 29, 31, 61 and 121 s: the
    // limits are 30 s for the texture tag, 60 s for the mesh tag and 120 s for the tag that is not
    // full.
    Pass(29);
    EXPECT_TRUE(isLoaded("texture"));
    Pass(2);
    EXPECT_FALSE(isLoaded("texture"));
    EXPECT_TRUE(isLoaded("mesh"));
    Pass(30);
    EXPECT_FALSE(isLoaded("mesh"));
    EXPECT_TRUE(isLoaded("late")) << "a tag under its warning size waits the whole time";
    Pass(60);
    EXPECT_FALSE(isLoaded("late"));
    for (const Ref<RTexture2D>& filler : fillers) filler->Destroy();
}

// Asks clip pools for a name that belongs to a mesh. An object of the wrong type has to come back
// as nothing, and not as a clip.
TEST_F(Pools, TheUiClipPoolAnswersOnlyWithUiClips) {
    WriteMesh("meshes/prop.obj");
    Boot();
    Cache("meshes");
    std::vector<std::string> names;
    WebGLBundleCache::PeekAssetBundle("meshes")->GetAllAssetNames(names);
    ASSERT_EQ(names.size(), 1u);
    // Shows first that the name does load as a mesh, so that the empty answers below come from the
    // type and not from a failed load.
    ASSERT_TRUE(
        MeshPools::Instance().TryGetOrLoadMesh("meshes", names[0], LoadPriority::Sync, false, MemoryTag::Default));

    RGUIAnimationClipPools& clips = RGUIAnimationClipPools::Instance();
    EXPECT_FALSE(clips.TryGetOrLoadClip("meshes", names[0], LoadPriority::Sync, false));
    EXPECT_FALSE(clips.TryGetClip("meshes", names[0]));
    // Nor does the pool of skinned characters' curve clips, which gives back the reference that the mesh cost it.
    RGUIGPUSkinAnimationClipPools& curves = RGUIGPUSkinAnimationClipPools::Instance();
    curves.TryLoadClip("meshes", names[0], LoadPriority::Sync, false, MemoryTag::Default);
    EXPECT_FALSE(curves.TryGetData("meshes", names[0]));
    EXPECT_FALSE(curves.TryGetData("meshes", names[0]));
}

// Both texts last as long as memory is plentiful. Under pressure the one that was used twenty
// times outlives the one that was used once.
TEST_F(Pools, HostAssetsGoOnlyUnderMemoryPressureAndUseLengthensTheirLife) {
    game.Write("assets/texts/once.txt", "1").Write("assets/texts/often.txt", "2");
    Boot();
    UseCapacity(MemoryCapacity::Big);
    Cache("texts");
    // One release must be enough for a get.
    const auto use = [&](std::string_view name) {
        Run(Format("assert(AssetLoadPools.ReleaseInObj(AssetLoadPools.TryGetAsset('texts', '{0}', TextAsset)))", name));
    };
    // The uses are five seconds apart because, by default, uses that follow each other too closely
    // count as one.
    for (int count = 0; count < 20; ++count) {
        Pass(5, 1);
        use("often.txt");
    }
    use("once.txt");
    // DetectionAsset looks an asset up without taking a reference, so holding this Ref does not
    // keep the asset in the pool, and the Ref turns false when it is destroyed.
    const Ref<host::Object> once = Texts().DetectionAsset("texts", "once.txt");
    Pass(200);
    EXPECT_EQ(Texts().GetAssetCount(), 2);

    WebGLMemory::SetMemoryThreshold(0, 1000, 2000, 3000);
    host::Memory::OverrideReserved(int64_t(1100) << 20);
    // Steps until the text is gone, and gives up after 60 rounds so that a pool that never unloads
    // it fails the test instead of hanging it.
    for (int second = 0; second < 60 && once; ++second) Pass(1, 3);
    EXPECT_FALSE(once);
    EXPECT_TRUE(Texts().IsExistsAsset("texts", "often.txt"));
}

/// An idle asset goes once the share of its life still left is no more than the memory pressure claims: 21 MiB into
/// the danger band the claim is 65 %, which the 29.25 s left of a 45 s life meet, though 45 times the claim rounds a
/// hair below 29.25.
TEST_F(Pools, UnderPressureAnIdleAssetGoesOnceTheShareOfItsLifeLeftIsWhatThePressureClaims) {
    game.Write("assets/texts/a.txt", "A");
    Boot();
    Cache("texts");
    WebGLAssetPools::Setting setting;
    setting.lifeTimes = {45, 45, 45, 45};
    WebGLAssetPools pools;
    pools.Initialize(&host::TextAsset::kAssetType, setting);
    // Moves the clock to an absolute time, lets a game frame take that time over as its frame
    // time, and only then runs one pass of the local pool, which measures idle time from it.
    const auto stepTo = [&](float time) {
        host::Clock::Advance(static_cast<double>(time) - host::Clock::Now());
        StepFrames();
        AssetPoolBase::ClearInEveryFrame();
        pools.Update();
    };
    ASSERT_TRUE(pools.TryGetOrLoadAsset("texts", "a.txt", LoadPriority::Sync, false, MemoryTag::Default));
    WebGLMemory::SetMemoryThreshold(0, 1000, 2000, 3000);
    // 21 MiB above the 2000 threshold: 0.3 + 0.5 × 21 / 30 = 0.65. Graphics memory is subtracted
    // because it is counted on top of what is reserved.
    host::Memory::OverrideReserved((int64_t{2021} << 20) - WebGLMemory::GetGraphicMem());

    // Far enough on that every idle time below is exact, wherever the clock stood.
    constexpr float kReleasedAt = 65536;
    // 45 s of life less the 29.25 s left. At 65536 neighbouring floats are 1/128 s apart, so
    // 65551.75 is stored exactly, and so is its difference to the release time.
    constexpr float kIdle = 15.75f;
    host::Clock::UseManual(0);
    ASSERT_LT(host::Clock::Now(), kReleasedAt);
    stepTo(kReleasedAt);
    ASSERT_EQ(WebGLMemory::GetCurKillLessHpPercent(), 0.3f + 0.5f * (21.0f / 30));
    pools.ReleaseAsset("texts", "a.txt");
    // The float just below the due time, 65551.7421875, gives an idle time of 15.7421875 s. The
    // asset must still be there, and one float later it must be gone, which leaves no room for a
    // tolerance in the comparison.
    const float justBefore = std::nextafter(kReleasedAt + kIdle, 0.0f);
    stepTo(justBefore);
    ASSERT_LT(SRPTime::GetFrameTime() - kReleasedAt, kIdle);
    EXPECT_TRUE(pools.DetectionAsset("texts", "a.txt"));
    stepTo(kReleasedAt + kIdle);
    ASSERT_EQ(SRPTime::GetFrameTime() - kReleasedAt, kIdle);
    EXPECT_FALSE(pools.DetectionAsset("texts", "a.txt"));
}

// The settings under test are the owner's: which limit group a priority belongs to, with or
// without a full-screen view, and how much a use adds towards the next level.
TEST_F(Pools, APoolsOwnerChoosesItsGroupsAndHowUseRaisesLevels) {
    constexpr int kCount = 12;
    for (int index = 0; index < kCount; ++index) game.Write(Format("assets/texts/{0}.txt", index), "x");
    Boot();
    Cache("texts");
    WebGLAssetPools::Setting setting;
    // The pool's total is as large as the number of texts, so that only the group of the Normal
    // list can limit a pass.
    setting.maxTotalLoadCountInFrame = kCount;
    setting.inLimitCountGroups[ToUnderlying(LoadPriority::Normal)] = LimitCountGroup::Sync;
    setting.inLimitCountGroupsOnFullUI[ToUnderlying(LoadPriority::Normal)] = LimitCountGroup::Steal;
    // Two uses in one frame raise a level, where the defaults would count one and raise none.
    setting.addExpOnUes = 25;
    setting.addExpLimitTime = 0;
    setting.lifeTimes = {10, 1000, 1000, 1000};
    WebGLAssetPools pools;
    pools.Initialize(&host::TextAsset::kAssetType, setting);
    const auto pass = [&] {
        AssetPoolBase::ClearInEveryFrame();
        pools.Update();
    };
    const auto name = [](int index) { return Format("{0}.txt", index); };

    for (int index = 0; index < kCount; ++index)
        pools.TryLoadAsset("texts", name(index), LoadPriority::Normal, false, MemoryTag::Default);
    // Under the full-screen view Normal counts as Steal, which loads one in the pass. Without it
    // Normal counts as Sync, and the eleven that are left load in one pass.
    gameEngineState.isInFullScreenView = true;
    pass();
    EXPECT_EQ(pools.GetAssetCount(), 1);
    gameEngineState.isInFullScreenView = false;
    pass();
    ASSERT_EQ(pools.GetAssetCount(), kCount);

    // Text 1 is used once and text 2 twice, 25 points against 50 within one frame. Every use is
    // given back, so both end with a count of 0 and idle from here.
    for (int uses = 1; uses <= 2; ++uses) {
        for (int use = 0; use < uses; ++use) ASSERT_TRUE(pools.TryGetAsset("texts", name(uses)));
        for (int use = 0; use < uses; ++use) pools.ReleaseAsset("texts", name(uses));
    }
    WebGLMemory::SetMemoryThreshold(0, 1000, 2000, 3000);
    host::Memory::OverrideReserved(int64_t(1100) << 20);
    // Eleven seconds outlast the first level's 10 s but not the 1000 s of the next. Text 1 and the
    // ten texts that were never used go, and only text 2 has reached the longer life. TryLoadAsset
    // takes no reference, so the unused ones need no release.
    Pass(11, 1);
    for (int scan = 0; scan < 5; ++scan) pass();
    EXPECT_FALSE(pools.DetectionAsset("texts", name(1)));
    EXPECT_TRUE(pools.DetectionAsset("texts", name(2)));
    EXPECT_EQ(pools.GetAssetCount(), 1);
}

// The pool has to tell an asset that is idle from one whose count merely reads so after one
// release too many, and has to measure the idle time from the latest release.
TEST_F(Pools, AnOverReleasedAssetIsKeptWhileItIsTakenAndIdlesFromItsLastRelease) {
    game.Write("assets/texts/a.txt", "A");
    Boot();
    Cache("texts");
    WebGLAssetPools::Setting setting;
    setting.lifeTimes = {100, 100, 100, 100};
    WebGLAssetPools pools;
    pools.Initialize(&host::TextAsset::kAssetType, setting);
    // Several passes in a row at the same time, so that the scan has more than one chance to come
    // round to the text.
    const auto passes = [&] {
        for (int scan = 0; scan < 3; ++scan) {
            AssetPoolBase::ClearInEveryFrame();
            pools.Update();
        }
    };
    ASSERT_TRUE(pools.TryGetOrLoadAsset("texts", "a.txt", LoadPriority::Sync, false, MemoryTag::Default));
    pools.ReleaseAsset("texts", "a.txt");
    pools.ReleaseAsset("texts", "a.txt");
    EXPECT_EQ(game.log.Count("[WebGLAssetPools] BigBug!!! texts a.txt，引用小于0"), 1);
    EXPECT_EQ(pools.GetRefCount("texts", "a.txt"), -1);
    WebGLMemory::SetMemoryThreshold(0, 1000, 2000, 3000);
    host::Memory::OverrideReserved(int64_t(1100) << 20);

    // Its count says idle, but somebody holds it.
    ASSERT_TRUE(pools.TryGetAsset("texts", "a.txt"));
    Pass(101, 1);
    passes();
    EXPECT_TRUE(pools.DetectionAsset("texts", "a.txt"));

    // The holder gives it back, and 200 s later another release comes in. No pass runs on this
    // pool in between, so the first check afterwards, one second after that release, shows which
    // of the two the idle time is measured from.
    pools.ReleaseAsset("texts", "a.txt");
    Pass(200, 1);
    pools.ReleaseAsset("texts", "a.txt");
    Pass(1, 1);
    passes();
    EXPECT_TRUE(pools.DetectionAsset("texts", "a.txt")) << "idle from the last release";
    // Now 101 s after the last release. The asset goes although it was given back more often than
    // it was taken, unlike the engine objects' pool, which keeps one with a count of -1.
    Pass(100, 1);
    passes();
    EXPECT_FALSE(pools.DetectionAsset("texts", "a.txt"));
}

// Three requests for one held bundle: one made directly at Steal, one raised from Low to Normal
// while it waits, and one made through the front. The report must show the priority that each had
// when it loaded, so the raised one appears as Normal.
TEST_F(Pools, ThePoolsTellTheLoadRecorderOfEachLoadOnceWithItsWaitsAndWhetherItRanAsynchronously) {
    for (const std::string_view name : {"slow", "raised", "fronted"})
        game.Write(Format("assets/texts/{0}.txt", name), "x");
    Boot();
    WebGLProfiles::OpenProfile();
    WebGLProfiles::GetProfile<WebGLLoadProfile>().Start();
    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "texts_"});
    Texts().TryLoadAsset("texts", "slow.txt", LoadPriority::Steal, false, MemoryTag::Default);
    Texts().TryLoadAsset("texts", "raised.txt", LoadPriority::Low, false, MemoryTag::Default);
    Texts().TryChangeLoadPriority("texts", "raised.txt", LoadPriority::Normal);
    AssetLoadPools::LoadAsset("texts", "fronted.txt", &host::TextAsset::kAssetType, {}, LoadPriority::Normal, false,
                              false);
    StepFrames(5);
    game.GetServer().ClearFaults();
    ASSERT_TRUE(game.Await([] { return Texts().GetAssetCount() == 3; }));

    // The bundle was held back for five frames, and every load waited for it.
    const std::string report = WebGLProfiles::GetProfile<WebGLLoadProfile>().BuildReport();
    // The frames column accepts 3 or more, and not exactly 5, so the test does not depend on the
    // frame in which the recorder starts to count. The numbers for times and levels are left open.
    const auto row = [](std::string_view name, std::string_view isAsync, std::string_view priority) {
        return ::testing::ContainsRegex(Format(
            "{0}, texts, [0-9.]+, ([3-9]|[1-9][0-9]+), [0-9]+, {1}, {2}, Lv.-?[0-9]+, 1\n", name, isAsync, priority));
    };
    EXPECT_THAT(report, row("slow.txt", "True", "Steal"));
    EXPECT_THAT(report, row("raised.txt", "False", "Normal"));
    EXPECT_THAT(report, row("fronted.txt", "False", "Normal"));
    WebGLProfiles::OnGameStop();
}

/// Host assets go into the asset recorder as the engine's objects do: each load, each hand-out of a loaded one, and
/// the unload that ends its loaded period.
TEST_F(Pools, TheHostPoolsTellTheAssetRecorderOfEachLoadUseAndUnload) {
    game.Write("assets/texts/a.txt", "A");
    Boot();
    Cache("texts");
    WebGLProfiles::OpenProfile();
    auto& assets = WebGLProfiles::GetProfile<WebGLAssetProfile>();
    assets.Start();
    WebGLAssetPools::Setting setting;
    setting.lifeTimes = {100, 100, 100, 100};
    WebGLAssetPools pools;
    pools.Initialize(&host::TextAsset::kAssetType, setting);
    // The load hands the text out once and TryGetAsset a second time, which gives the 2 in the
    // uses column. The unload later adds no use; it only turns the last column to False.
    ASSERT_TRUE(pools.TryGetOrLoadAsset("texts", "a.txt", LoadPriority::Sync, false, MemoryTag::Default));
    ASSERT_TRUE(pools.TryGetAsset("texts", "a.txt"));
    const auto row = [&](std::string_view uses, std::string_view active) {
        return ::testing::ContainsRegex(Format("a.txt, texts, [^,]+, -, -, 1, [0-9.]+, {0}, {1}\n", uses, active));
    };
    EXPECT_THAT(assets.BuildReport(SRPTime::GetFrameTime()), row("2", "True"));

    pools.ReleaseAsset("texts", "a.txt");
    pools.ReleaseAsset("texts", "a.txt");
    WebGLMemory::SetMemoryThreshold(0, 1000, 2000, 3000);
    host::Memory::OverrideReserved(int64_t(1100) << 20);
    // Both references are back, and each round passes 101 s, more than the text's life of 100 s.
    // The bound of ten ends the loop if the text never goes.
    for (int pass = 0; pass < 10 && pools.DetectionAsset("texts", "a.txt"); ++pass) {
        Pass(101, 1);
        AssetPoolBase::ClearInEveryFrame();
        pools.Update();
    }
    ASSERT_FALSE(pools.DetectionAsset("texts", "a.txt"));
    EXPECT_THAT(assets.BuildReport(SRPTime::GetFrameTime()), row("2", "False"));
    WebGLProfiles::OnGameStop();
}

// A template that the pool has dropped stays alive while its bundle is held, because the bundle
// would hand out the same object again.
TEST_F(Pools, AnUnloadedTemplateIsDestroyedOnlyOnceItsBundleIsLetGoAndOneAPass) {
    for (const char* name : {"a", "b", "c"}) game.Write(Format("assets/props/{0}.object.json", name), "{}");
    Boot();
    Cache("props");
    std::vector<std::string> names;
    WebGLBundleCache::PeekAssetBundle("props")->GetAllAssetNames(names);
    ASSERT_EQ(names.size(), 3u);
    WebGLAssetPools::Setting setting;
    setting.isGameObject = true;
    setting.lifeTimes = {10, 10, 10, 10};
    WebGLAssetPools pools;
    pools.Initialize(&kPrefabType, setting);
    const auto get = [&](int index) {
        return Ref<host::Object>(
            pools.TryGetOrLoadAsset("props", names[index], LoadPriority::Sync, false, MemoryTag::Default));
    };
    // Passes more than the 10 s of life, then runs a single pass by hand: the checks below count
    // on exactly one pass, as a waiting template is destroyed in each.
    const auto idle = [&] {
        Pass(11, 1);
        AssetPoolBase::ClearInEveryFrame();
        pools.Update();
    };
    WebGLMemory::SetMemoryThreshold(0, 1000, 2000, 3000);
    host::Memory::OverrideReserved(int64_t(1100) << 20);

    // Two of the three are loaded, so the pool holds the bundle, which could hand the unloaded one out again.
    const Ref<host::Object> first = get(0);
    const Ref<host::Object> second = get(1);
    ASSERT_TRUE(first && second);
    pools.ReleaseAsset("props", names[0]);
    idle();
    ASSERT_FALSE(pools.DetectionAsset("props", names[0]));
    EXPECT_TRUE(first);
    // Besides finding the same object, this takes a new reference on it, which the release of
    // names[0] below gives back.
    EXPECT_EQ(get(0), first) << "asked for again before its bundle went";

    // Once nothing is left, the bundle goes and its unloaded templates with it, one a pass.
    pools.ReleaseAsset("props", names[0]);
    pools.ReleaseAsset("props", names[1]);
    idle();
    ASSERT_EQ(pools.GetAssetCount(), 0);
    // Exactly one of the two is destroyed in this pass. The comparison leaves open which, since
    // the order is not part of the rule.
    EXPECT_NE(static_cast<bool>(first), static_cast<bool>(second));
    AssetPoolBase::ClearInEveryFrame();
    pools.Update();
    EXPECT_FALSE(first || second);
}

// A template whose bundle has been let go waits its turn to be destroyed; asked for again meanwhile, it is handed out
// and stays.
TEST_F(Pools, ATemplateAskedForAgainWhileItWaitsToBeDestroyedStays) {
    for (const char* name : {"a", "b", "c"}) game.Write(Format("assets/props/{0}.object.json", name), "{}");
    Boot();
    Cache("props");
    std::vector<std::string> names;
    WebGLBundleCache::PeekAssetBundle("props")->GetAllAssetNames(names);
    WebGLAssetPools::Setting setting;
    setting.isGameObject = true;
    setting.lifeTimes = {10, 10, 10, 10};
    WebGLAssetPools pools;
    pools.Initialize(&kPrefabType, setting);
    const auto get = [&](int index) {
        return Ref<host::Object>(
            pools.TryGetOrLoadAsset("props", names[index], LoadPriority::Sync, false, MemoryTag::Default));
    };
    WebGLMemory::SetMemoryThreshold(0, 1000, 2000, 3000);
    host::Memory::OverrideReserved(int64_t(1100) << 20);

    const std::array<Ref<host::Object>, 2> templates{get(0), get(1)};
    ASSERT_TRUE(templates[0] && templates[1]);
    for (int index : {0, 1}) pools.ReleaseAsset("props", names[index]);
    Pass(11, 1);
    AssetPoolBase::ClearInEveryFrame();
    pools.Update();
    ASSERT_NE(static_cast<bool>(templates[0]), static_cast<bool>(templates[1])) << "one went in this pass";
    // Either template may have gone first, so the test goes on with the one that is still alive.
    const int waiting = templates[0] ? 0 : 1;
    EXPECT_EQ(get(waiting), templates[waiting]);
    // Three more passes would be enough to destroy it if its place in the queue had stayed after
    // it was handed out. Then the pool must hold this very object and not a new one.
    for (int pass = 0; pass < 3; ++pass) {
        AssetPoolBase::ClearInEveryFrame();
        pools.Update();
    }
    EXPECT_TRUE(templates[waiting]);
    EXPECT_EQ(pools.DetectionAsset("props", names[waiting]), templates[waiting].Get());
}

// A request that can be seen to be wrong is answered within the call, with id 0 and a callback of
// (0, nil). One that fails only on loading gets an id of its own, and its callback comes later
// with that id.
TEST_F(Pools, FrontsRefuseAtOnceAndFailWithTheItemsId) {
    WriteIcons(1);
    game.Write("assets/texts/a.txt", "A");
    Boot();
    // The cases are a bundle unknown to the manifest in either front, an empty asset name, a
    // priority outside the range, and a host type in the front for engine objects. Notes also
    // empties the notes, so each call sees only its own.
    for (const char* call :
         {"AssetLoadPools.LoadAsset('nowhere', 'a.txt', TextAsset, Note, Normal, false, false)",
          "AssetLoadPools.LuaLoadAssetInId(Id'texts', Id'', TextAsset, Fun(Note), Normal)",
          "AssetLoadPools.LoadAsset('texts', 'a.txt', TextAsset, Note, LoadPriority.MaxPriorityCount)",
          "RAssetLoadPools.LuaLoadAssetInId(Id'nowhere', Id'0.png', Texture, Fun(Note), Normal)",
          "RAssetLoadPools.LoadAsset('icons', '0.png', TextAsset, Note, Normal)"}) {
        EXPECT_EQ(game.Eval(Format("{0} .. ' ' .. Notes()", call)), "0 0:nil") << call;
    }
    EXPECT_TRUE(game.log.Has("[AssetLoadPools] LoadAsset失败, 资源不在manifest中 nowhere, a.txt"));
    {
        // Either front tells a script of a refusal through the hook for host objects.
        const KeptValues keep(WebGLBridge::C2LuaInvokeFun_Param_Int_Object,
                              WebGLBridge::C2LuaInvokeFun_Param_Int_RObject);
        std::string heard;
        WebGLBridge::C2LuaInvokeFun_Param_Int_Object = [&](int, int id, host::Object*) { heard += Format("o{0}", id); };
        WebGLBridge::C2LuaInvokeFun_Param_Int_RObject = [&](int, int id, RObject*) { heard += Format("r{0}", id); };
        Run("RAssetLoadPools.LuaLoadAssetInId(Id'nowhere', Id'0.png', Texture, Fun(Note), Normal)");
        EXPECT_EQ(heard, "o0");
    }

    // Both names are absent from bundles that do exist, so the requests are accepted and fail
    // later. The two fronts draw their ids from one sequence, hence b == a + 1. The two failures
    // may arrive in either order.
    Run("a = AssetLoadPools.LoadAsset('texts', 'b.txt', TextAsset, Note, Normal)"
        "b = RAssetLoadPools.LoadAsset('icons', 'b.png', Texture, Note, Normal) assert(a > 0 and b == a + 1)");
    ASSERT_TRUE(game.AwaitLua("NoteCount() == 2"));
    const std::string a = game.Eval("a"), b = game.Eval("b");
    EXPECT_THAT(game.Eval("Notes()"),
                ::testing::AnyOf(Format("{0}:nil {1}:nil", a, b), Format("{1}:nil {0}:nil", a, b)));
    // The failed item still exists, so asking again under the same names gives its id and no new
    // one.
    EXPECT_EQ(game.Eval("AssetLoadPools.LoadAsset('texts', 'b.txt', TextAsset, nil, Normal)"), a);
    // A synchronous get that finds nothing says so and answers nil.
    EXPECT_EQ(game.Eval("AssetLoadPools.TryGetAsset('texts', 'c.txt', TextAsset)"), "nil");
    EXPECT_TRUE(game.log.Has("[AssetLoadPool] TryGetAsset 失败，AB包资源可能未在池中！ texts, c.txt, text"));
}

// Callbacks passed through Lua's function registration run before the plain one, "e", although
// that was asked for first. Inside the first of them a Sync attach request delivers at once, so
// "n" falls between the brackets. The request that was released straight away is never heard.
TEST_F(Pools, EveryCallbackOfAnItemComesOnceScriptsFirst) {
    WriteIcons(3);
    Boot();
    Cache("icons");
    Run(R"(
        order = ""
        local function Add(text) return function(id, texture) assert(texture) order = order .. text end end
        RAssetLoadPools.LoadAsset("icons", "0.png", Texture, Add"e", Normal)
        RAssetLoadPools.LuaLoadAssetInId(Id"icons", Id"0.png", Texture, Fun(function()
            order = order .. "<"
            RAssetLoadPools.LuaLoadAssetAttachInId(Id"icons", Id"1.png", Texture, Fun(Add"n"), Sync)
            order = order .. ">"
        end), Normal)
        id = RAssetLoadPools.LuaLoadAssetInId(Id"icons", Id"0.png", Texture, Fun(Add"s"), Normal)
        RAssetLoadPools.Release(RAssetLoadPools.LoadAsset("icons", "2.png", Texture, Add"withdrawn", Normal))
    )");
    StepFrames(5);
    EXPECT_EQ(game.Eval("order"), "<n>se");

    Run("texture = RAssetLoadPools.TryGetAsset('icons', '0.png', Texture) for i = 1, 4 do RAssetLoadPools.Release(id) "
        "end");
    // Three requests and a get that costs two make 5, and four releases leave 1. ReleaseInObj
    // gives back the last one and, with nothing left in use, answers false the second time.
    EXPECT_EQ(textures.pools.GetRefCount("icons", "0.png"), 1) << "three requests, and two for the get";
    EXPECT_EQ(game.Eval("RAssetLoadPools.ReleaseInObj(texture)"), "true");
    EXPECT_EQ(textures.pools.GetRefCount("icons", "0.png"), 0);
    EXPECT_EQ(game.Eval("RAssetLoadPools.ReleaseInObj(texture)"), "false");
    // Unlike the host-asset front, this one turns down a missing object without a line.
    const int lines = game.log.Count("ReleaseInOb, assetItem未在使用中");
    EXPECT_EQ(game.Eval("RAssetLoadPools.ReleaseInObj(nil)"), "false");
    EXPECT_EQ(game.log.Count("ReleaseInOb, assetItem未在使用中"), lines);
}

TEST_F(Pools, AReleaseThatFindsNothingToReleaseIsLoggedAndChangesNothing) {
    game.Write("assets/texts/a.txt", "A");
    Boot();
    Cache("texts");
    Run("held = AssetLoadPools.TryGetAsset('texts', 'a.txt', TextAsset) assert(held)"
        "failed = AssetLoadPools.LoadAsset('texts', 'b.txt', TextAsset, Note, Normal)");
    ASSERT_TRUE(game.AwaitLua("NoteCount() == 1"));
    const std::string failed = game.Eval("failed");

    // The item has one reference: the first release takes it to 0, the second is one too many and
    // is logged with -1, and the third names an id that was never given out and gets another
    // message.
    Run("AssetLoadPools.Release(failed) AssetLoadPools.Release(failed) AssetLoadPools.Release(failed + 100)");
    EXPECT_EQ(game.log.Count("[AssetLoadPool] Release，引用计数小于0！ texts, b.txt, -1"), 1);
    EXPECT_EQ(
        game.log.Count(Format("[AssetLoadPools] Release, BigBug，找不到对应的AssetItem: {0}", std::stoi(failed) + 100)),
        1);
    // The failed item is still known under the same id after the extra release.
    EXPECT_EQ(game.Eval("AssetLoadPools.LoadAsset('texts', 'b.txt', TextAsset, nil, Normal)"), failed);

    EXPECT_EQ(game.Eval("AssetLoadPools.ReleaseInObj(held)"), "true");
    EXPECT_EQ(Texts().GetRefCount("texts", "a.txt"), 0);
    EXPECT_EQ(game.Eval("AssetLoadPools.ReleaseInObj(held)"), "false");
    EXPECT_EQ(game.log.Count("[AssetLoadPools] ReleaseInOb, assetItem未在使用中 none, none, a"), 1);
    // Nor does a missing object, which has no name to give.
    EXPECT_EQ(game.Eval("AssetLoadPools.ReleaseInObj(nil)"), "false");
    // The count is 2 because the expected text, which ends before a name, is also the beginning of
    // the earlier line for "a".
    EXPECT_EQ(game.log.Count("[AssetLoadPools] ReleaseInOb, assetItem未在使用中 none, none, "), 2);
}

// The count of a failed item stays at 0 when it is given back once too often, so that a later request that succeeds
// still gives its object back to the pool with its one release.
TEST_F(Pools, AnItemReleasedOnceTooOftenAfterFailingStillGivesBackTheObjectOfItsNextRequest) {
    WriteIcons(1);
    Boot();
    Break("icons");
    Run("failed = RAssetLoadPools.LoadAsset('icons', '0.png', Texture, Note, Normal, true)");
    ASSERT_TRUE(game.AwaitLua("NoteCount() == 1"));
    EXPECT_EQ(game.Eval("Notes()"), game.Eval("failed .. ':nil'"));
    game.GetServer().ClearFaults();
    // The first release brings the item's count from 1 to 0, and the second is logged and leaves
    // it there. At -1 the request below would only raise it to 0, and its release would not be
    // seen as the last.
    Run("RAssetLoadPools.Release(failed) RAssetLoadPools.Release(failed)");
    EXPECT_EQ(game.log.Count("[AssetLoadPool] Release，引用计数小于0！ icons, 0.png, -1"), 1);

    Run("again = RAssetLoadPools.LoadAsset('icons', '0.png', Texture, Note, Normal) assert(again == failed)");
    ASSERT_TRUE(game.AwaitLua("NoteCount() == 1"));
    // The pool's count is read apart from the item's: the item holds one reference on the texture,
    // and its last release returns it. Afterwards the front has no item left.
    EXPECT_EQ(textures.pools.GetRefCount("icons", Name(0)), 1);
    Run("RAssetLoadPools.Release(again)");
    EXPECT_EQ(textures.pools.GetRefCount("icons", Name(0)), 0);
    EXPECT_EQ(RAssetLoadPools::GetAssetCount(), 0);
}

// Once a completion has given back the item's last reference, the object has gone back to its pool: the requests still
// to be answered were given back before it came, and hear nothing.
TEST_F(Pools, NoCompletionComesAfterAnEarlierOneGaveBackTheItemsLastReference) {
    WriteIcons(1);
    Boot();
    Cache("icons");
    Run(R"(
        heard = ""
        first = RAssetLoadPools.LuaLoadAssetInId(Id"icons", Id"0.png", Texture, Fun(function(id, texture)
            heard = heard .. "first" RAssetLoadPools.Release(first) end), Normal)
        second = RAssetLoadPools.LuaLoadAssetInId(Id"icons", Id"0.png", Texture, Fun(function(id, texture)
            heard = heard .. "second" end), Normal)
        RAssetLoadPools.Release(second)
    )");
    StepFrames(5);
    EXPECT_EQ(game.Eval("heard"), "first");
    EXPECT_EQ(textures.pools.GetRefCount("icons", Name(0)), 0);
    EXPECT_EQ(RAssetLoadPools::GetAssetCount(), 0);
}

// An attach request at Sync has its object at once but answers later, so no note is there right
// after the call. A request that arrives in this gap must neither swallow that answer nor be told
// twice: two notes, and two releases to bring the count to 0.
TEST_F(Pools, ARequestJustBeforeAnAttachDeliveryJoinsIt) {
    game.Write("assets/texts/a.txt", "A");
    Boot();
    Cache("texts");
    Run("id = AssetLoadPools.LoadAssetAttachInId(Id'texts', Id'a.txt', TextAsset, Note, Sync) assert(NoteCount() == 0)"
        "AssetLoadPools.LoadAsset('texts', 'a.txt', TextAsset, Note, Sync)");
    StepFrames(3);
    EXPECT_EQ(game.Eval("NoteCount()"), "2");
    Run("AssetLoadPools.Release(id) AssetLoadPools.Release(id)");
    EXPECT_EQ(Texts().GetRefCount("texts", "a.txt"), 0);
}

// An item that holds a template's identifier keeps it when an attach request for the same names asks for the whole
// template, so that its last release gives back the identifier, and not a template that it never took.
TEST_F(Pools, ATemplateItemHoldingItsIdentifierGivesItBackAfterAnAttachRequestJoinedIt) {
    game.Write("assets/views/cell.prefab.json", "{}");
    Boot();
    const int identifiers = RGUIPrefabPools::GetTotalPrefabIdentifierCount();
    Run("first = AssetLoadPools.LoadAssetInId(Id'views', Id'cell.prefab', GameObject, Note, Normal, false, false)");
    ASSERT_TRUE(game.AwaitLua("NoteCount() == 1"));
    // The item is already loaded, so the attach request answers within the call. Notes empties the
    // list before, so the count of 1 is that answer.
    Run("Notes() second = AssetLoadPools.LoadAssetAttachInId(Id'views', Id'cell.prefab', GameObject, Note, Normal)"
        "assert(second == first and NoteCount() == 1)");
    // One identifier for two requests: the second joins the item and takes nothing more from the
    // template pools. After both releases the identifiers are back at the starting number, and no
    // whole template was ever taken.
    EXPECT_EQ(RGUIPrefabPools::GetTotalPrefabIdentifierCount(), identifiers + 1);

    Run("AssetLoadPools.Release(first) AssetLoadPools.Release(second)");
    EXPECT_EQ(RGUIPrefabPools::GetTotalPrefabIdentifierCount(), identifiers);
    EXPECT_EQ(RGUIPrefabPools::GetTotalPrefabCount(), 0);
    EXPECT_EQ(AssetLoadPools::GetAssetCount(), 0);
}

// The pool must notice that the object it keeps is dead and read it again, without making a second
// entry for the same name.
TEST_F(Pools, AnObjectDestroyedBehindThePoolsBackIsLoadedAgain) {
    WriteIcons(1);
    Boot();
    Cache("icons");
    const auto get = [&] {
        return textures.TryGetOrLoadTexture("icons", Name(0), LoadPriority::Sync, false, MemoryTag::Default);
    };
    get()->Destroy();
    EXPECT_TRUE(IsAlive(get()));
    EXPECT_EQ(textures.GetTextureCount(), 1);
    // The first get was never given back and still counts, and the second get adds its own.
    EXPECT_EQ(textures.pools.GetRefCount("icons", Name(0)), 2);
}

// Its holder still counts a reference on it, so a cancel of its new load would leave that count to whatever item the
// name gets next.
TEST_F(Pools, ACancelLeavesTheNewLoadOfADestroyedObjectThatIsStillHeld) {
    WriteIcons(1);
    Boot();
    Cache("icons");
    textures.TryGetOrLoadTexture("icons", Name(0), LoadPriority::Sync, false, MemoryTag::Default)->Destroy();
    ASSERT_TRUE(textures.pools.TryLoadAsset("icons", Name(0), LoadPriority::Normal, false, MemoryTag::Default));
    // TryLoadAsset above has queued a new load for an entry whose count is still 1. The cancel
    // must leave it alone, so the object is there after the step and the count has not moved.
    textures.pools.TryCancleLoadAsset("icons", Name(0));
    StepFrames();
    EXPECT_TRUE(textures.pools.IsExistsAsset("icons", Name(0)));
    EXPECT_EQ(textures.pools.GetRefCount("icons", Name(0)), 1);
}

TEST_F(Pools, APreloadHoldsItsAssetForItsTimeAndARestartFreesEverything) {
    WriteIcons(1);
    Boot();
    // The loading view's built-in textures outlive a restart, and are counted only in the first run.
    game.Restart();
    const int textureCount = RMemoryTracker::GetCounter(RMemoryTracker::GroupType::Texture);
    bool isDone = false;
    // The preload keeps one reference on the texture for five seconds after loading. The check at
    // six seconds finds the count back at 0, though the texture itself is still in the pool.
    WebGLPreLoad::LoadAsset(
        "icons", Name(0), PreloadType::Texture, [&] { isDone = true; }, LoadPriority::Low, 5, false);
    ASSERT_TRUE(game.Await([&] { return isDone; }));
    EXPECT_EQ(textures.pools.GetRefCount("icons", Name(0)), 1);
    Pass(6);
    EXPECT_EQ(textures.pools.GetRefCount("icons", Name(0)), 0);

    // The texture is taken and not given back, so the restart has to free one that is still
    // referenced. The witness is tied to the host texture and goes when that goes, which shows the
    // end of the object itself and not just of the pool's entry.
    RTexture* texture = textures.TryGetTexture("icons", Name(0));
    struct Witness : RefCounted {};
    const auto witness = MakeRef<Witness>();
    texture->GetHostTexture()->SetDependant(witness.Get());
    game.Restart();
    EXPECT_FALSE(witness) << "the texture outlived the restart";
    EXPECT_EQ(RMemoryTracker::GetCounter(RMemoryTracker::GroupType::Texture), textureCount);
    // Ids start again from 1 after a restart.
    EXPECT_EQ(game.Eval("RAssetLoadPools.LoadAsset('icons', '0.png', Texture, Note, Normal)"), "1");
    EXPECT_TRUE(game.AwaitLua("NoteCount() == 1"));
}

// Two caches with different rules: a baked mesh goes a minute after its release in any case, and a
// parked scene mesh stays until the graphics memory of its tag is under pressure.
TEST_F(Pools, ParkedSceneMeshesGoOnlyUnderPressureAndBakedOnesAfterAMinute) {
    Boot();
    SceneMeshPools& cache = SceneMeshPools::Instance();
    const auto mesh = MakeRef<RMesh>();
    const auto baked = MakeRef<host::Mesh>();
    BakeMeshPools::Instance().ReleaseMesh(baked, 0);
    cache.OnLoadMesh("scene", "rock", mesh.Get());
    cache.ReleaseMesh("scene", "rock", mesh.Get());
    Pass(59);
    EXPECT_TRUE(baked);
    ASSERT_EQ(cache.GetMesh("scene", "rock"), mesh.Get());

    // GetMesh has taken the mesh out of parking, so this release parks it anew and its time starts
    // at 59 s. 2 MiB booked against a warning size of 1 MB sets the pressure.
    cache.ReleaseMesh("scene", "rock", mesh.Get());
    WebGLMemory::SetMemoryTagWarmingSizeMbs(0, 1, 0, 0, 0, 0);
    RMemoryTracker::IncGraphicMemTag(MemoryTag::SceneMesh, 2 << 20);
    // At 63 s the baked mesh is past its minute, and the scene mesh has been parked for 4 s. One
    // second more brings it to the five seconds after which pressure lets it go.
    Pass(4);
    EXPECT_TRUE(mesh);
    EXPECT_FALSE(baked);
    Pass(1);
    EXPECT_FALSE(mesh);
    EXPECT_FALSE(cache.TryGetMeshItem("scene", "rock"));
}

// Under pressure the scan destroys four parked meshes a pass, the oldest first, so that a scene change does not pay
// for all of them in one frame.
TEST_F(Pools, UnderPressureParkedSceneMeshesGoFourAPassOldestFirst) {
    Boot();
    SceneMeshPools& cache = SceneMeshPools::Instance();
    std::vector<Ref<RMesh>> meshes;
    for (int index = 0; index < 6; ++index) {
        meshes.push_back(MakeRef<RMesh>());
        cache.OnLoadMesh("scene", Name(index), meshes.back().Get());
        cache.ReleaseMesh("scene", Name(index), meshes.back().Get());
    }
    WebGLMemory::SetMemoryTagWarmingSizeMbs(0, 1, 0, 0, 0, 0);
    RMemoryTracker::IncGraphicMemTag(MemoryTag::SceneMesh, 2 << 20);
    const auto alive = [&] {
        std::string text;
        for (const Ref<RMesh>& mesh : meshes) text += mesh ? '1' : '0';
        return text;
    };
    // Passes the five seconds in a single frame, so that only one scan sees the meshes as due.
    // With more frames all six could be gone before the check.
    Pass(6, 1);
    EXPECT_EQ(alive(), "000011");
    StepFrames();
    EXPECT_EQ(alive(), "000000");
}

TEST_F(Pools, TheAttachPointPoolIsNeverStartedSoItsReleasesAndCancelsFindNothingAndSayNothing) {
    Boot();
    AttachPointPools& points = AttachPointPools::Instance();
    // Captures only what is logged from here on, so that lines from Boot do not count. The message
    // with front() is evaluated only when the check fails, when there is a first line to show.
    const test::LogCapture log;
    points.ReleaseData("actors/points", "hero");
    points.TryCancleLoadAsset("actors/points", "hero");
    points.ReleaseData("", "");
    EXPECT_TRUE(log.GetLines().empty()) << log.GetLines().front();
    EXPECT_EQ(points.pools.GetAssetCount(), 0);
}

// The cache keeps a number of meshes and the sum of the sizes given at release. Each mesh that
// goes must take its own share out of both.
TEST_F(Pools, BakedMeshesGoAfterAMinuteOneAPassAndLeaveTheirCounts) {
    Boot();
    BakeMeshPools& baked = BakeMeshPools::Instance();
    const auto first = MakeRef<host::Mesh>(), second = MakeRef<host::Mesh>();
    baked.ReleaseMesh(first, 100);
    baked.ReleaseMesh(second, 200);
    ASSERT_EQ(baked.GetMeshCount(), 2);
    Pass(59.9, 1);
    EXPECT_TRUE(first && second);
    // Both are due at 60.1 s, but a pass destroys one. Of the sizes 100 and 200 only the second is
    // left, and the next frame clears it.
    Pass(0.2, 1);
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(baked.GetMeshCount(), 1);
    EXPECT_EQ(baked.GetMeshSize(), 200);
    StepFrames(1);
    EXPECT_FALSE(second);
    EXPECT_EQ(baked.GetMeshCount(), 0);
    EXPECT_EQ(baked.GetMeshSize(), 0);
}

TEST_F(Pools, TheBakedMeshScanGoesOnWhereTheLastPassLeftOff) {
    Boot();
    BakeMeshPools& baked = BakeMeshPools::Instance();
    const auto a = MakeRef<host::Mesh>(), b = MakeRef<host::Mesh>(), c = MakeRef<host::Mesh>();
    for (const auto& mesh : {a, b, c}) baked.ReleaseMesh(mesh, 10);
    Pass(1, 1);  // looks at the first two
    // All three are due at 61 s. The scan stood behind the first two, so it meets c first and
    // destroys it, which is all it may destroy in a pass. The next two passes take a and b in
    // order.
    Pass(60, 1);
    EXPECT_TRUE(a && b);
    EXPECT_FALSE(c) << "the scan resumes at the third, then starts again at the front";
    StepFrames(1);
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
    StepFrames(1);
    EXPECT_FALSE(b);
    EXPECT_EQ(baked.GetMeshSize(), 0);
}

// Follows the count of scenes that use a mesh. Only the release that brings it to 0 parks the
// mesh, and the five seconds under pressure run from there.
TEST_F(Pools, ASceneMeshThatTwoScenesHoldIsParkedOnlyOnceBothHaveGivenItBack) {
    Boot();
    SceneMeshPools& cache = SceneMeshPools::Instance();
    WebGLMemory::SetMemoryTagWarmingSizeMbs(0, 1, 0, 0, 0, 0);
    RMemoryTracker::IncGraphicMemTag(MemoryTag::SceneMesh, 2 << 20);
    // The scene that comes takes a parked mesh back while the one that goes still holds it, or loads it for itself.
    const auto taken = MakeRef<RMesh>(), loaded = MakeRef<RMesh>();
    // After parking, the two calls of GetMesh raise the count of "rock" to 2. "reef" gets there by
    // two calls of OnLoadMesh, because GetMesh answers null for a mesh that was never parked.
    cache.OnLoadMesh("scene", "rock", taken.Get());
    cache.ReleaseMesh("scene", "rock", taken.Get());
    ASSERT_EQ(cache.GetMesh("scene", "rock"), taken.Get());
    ASSERT_EQ(cache.GetMesh("scene", "rock"), taken.Get()) << "logged, and shared";
    cache.OnLoadMesh("scene", "reef", loaded.Get());
    ASSERT_EQ(cache.GetMesh("scene", "reef"), nullptr) << "never parked, so the second scene loads it too";
    cache.OnLoadMesh("scene", "reef", loaded.Get());

    // The second letter tells the names apart: 'o' in "rock" picks taken, and "reef" gets loaded.
    // This first release leaves one holder for each, so nothing is parked.
    for (const char* name : {"rock", "reef"})
        cache.ReleaseMesh("scene", name, name[1] == 'o' ? taken.Get() : loaded.Get());
    Pass(6);
    EXPECT_TRUE(taken && loaded) << "the scene shown still draws them";
    const SceneMeshPools::MeshItem* rock = cache.TryGetMeshItem("scene", "rock");
    ASSERT_TRUE(rock);
    EXPECT_EQ(rock->state, SceneMeshPools::State::Active);

    for (const char* name : {"rock", "reef"})
        cache.ReleaseMesh("scene", name, name[1] == 'o' ? taken.Get() : loaded.Get());
    // The second release parked both. They stay for 4 s and are gone by 6 s, on either side of the
    // five-second limit.
    Pass(4);
    EXPECT_TRUE(taken && loaded);
    Pass(2);
    EXPECT_FALSE(taken || loaded);

    // A parked mesh that is loaded and noted again is in use, and is parked once when it is given back.
    const auto again = MakeRef<RMesh>();
    // Load, release, load leaves a parked mesh in use again. Its old parking must not count any
    // more, or the scan would destroy it within the six seconds that follow.
    cache.OnLoadMesh("scene", "rock", again.Get());
    cache.ReleaseMesh("scene", "rock", again.Get());
    cache.OnLoadMesh("scene", "rock", again.Get());
    Pass(6);
    EXPECT_TRUE(again) << "in use again";
    cache.ReleaseMesh("scene", "rock", again.Get());
    Pass(6);
    EXPECT_FALSE(again);
    EXPECT_FALSE(cache.TryGetMeshItem("scene", "rock"));
    Pass(1);

    // Given back twice, it is logged and parked once, from the second time, and destroyed once.
    const auto twice = MakeRef<RMesh>();
    cache.OnLoadMesh("scene", "rock", twice.Get());
    cache.ReleaseMesh("scene", "rock", twice.Get());
    Pass(3);
    // The second release comes 3 s after the first. Three seconds later the mesh is 6 s from the
    // first release but only 3 s from the second, and is still alive; another 3 s and it is gone.
    cache.ReleaseMesh("scene", "rock", twice.Get());
    EXPECT_EQ(game.log.Count("[SceneMeshPols] ReleaseMesh BigBug!!当前mesh没有被使用 :scene, rock, Active"), 1);
    Pass(3);
    EXPECT_TRUE(twice);
    Pass(3);
    EXPECT_FALSE(twice);
    EXPECT_FALSE(cache.TryGetMeshItem("scene", "rock"));
    // Runs further scans after the mesh has been destroyed, so that an entry left over from the
    // first parking would be met here and not go unseen.
    Pass(6);
}

// The update runs every frame, so its cost must not include allocations, however long the waiting
// lists and the list of idle objects are.
TEST_F(Pools, APassWithThousandsWaitingAndIdleAllocatesNothing) {
    constexpr int kIdle = 5000, kWaiting = 1000;
    game.Generate([](pack::Package& package) {
        for (int index = 0; index < kIdle; ++index)
            package.AddNativeAsset("icons", Name(index), pack::NativeType::SpriteAtlas, Bytes(3));
    });
    WriteIcons(1, "slow");
    game.Write("assets/views/cell.prefab.json", "{}");
    Boot();
    Cache("icons");
    RAssetPools& atlases = *RAssetLoadPools::GetAssetPoolsInType(RObjectType::SpriteAtlas);
    // Each atlas is loaded within the call, since its bundle is cached, and no reference is taken,
    // so all 5000 are idle entries for the scan to walk.
    for (int index = 0; index < kIdle; ++index)
        atlases.TryLoadAsset("icons", Name(index), LoadPriority::Sync, false, MemoryTag::Default);
    ASSERT_EQ(atlases.GetAssetCount(), kIdle);

    // A fault without a match holds every request, so neither the pictures of "slow" nor the
    // template can arrive, and both lists stay full during the measurement.
    game.GetServer().AddFault({.kind = Fault::Kind::Hold});
    for (int index = 0; index < kWaiting; ++index) {
        RAssetLoadPools::LoadAsset("slow", Name(index), RObjectType::Texture, {}, LoadPriority::Normal, false, false);
        GameObjects::Create("views", "cell.prefab", true, {}, LoadPriority::Normal, nullptr);
    }
    // Lets the requests settle into their lists first, so that the measured passes find a steady
    // state and not containers that still grow.
    StepFrames(3);
    ASSERT_EQ(GameObjects::GetStatistics().waitLoadCount + AssetPoolBase::totalPoolWaitLoadCount, 2 * kWaiting);
    EXPECT_EQ(CountAllocations([&] {
                  AssetLoadPools::Update();
                  RAssetLoadPools::Update();
                  GameObjects::Update();
                  textures.Update();
                  atlases.Update();
              }),
              0);
    game.GetServer().ClearFaults();
}

// The first half checks that the tables written in game.json reach the classes that serve them,
// and the second that a package reports once all its bundles have either arrived or failed.
TEST_F(Pools, TheTablesOfTheGameArriveAndAPackageCompletesOnceAllHasReported) {
    WriteIcons(1, "backdrop");
    WriteIcons(1, "broken");
    game.Write("audio/click.ogg", "sound").Write("game.json", R"({
        "fullScreenImages": ["backdrop"],
        "packages": {"town": ["backdrop", "broken"]},
        "audio": {"mixers": {"Effects": 0.5}, "clips": {"audio/click.ogg": {"length": 1.5, "mixer": "Effects"}}}})");
    Boot();
    EXPECT_TRUE(RawImageDatas::IsFullScreenRawImage("backdrop"));
    EXPECT_FALSE(RawImageDatas::IsFullScreenRawImage("broken"));
    const AudioDatas::AudioCliptem* clip = AudioDatas::TryGetAudioCliptem("audio/click");
    ASSERT_TRUE(clip);
    // The size is the five bytes of "sound", and the extension is kept apart from the path as an
    // id in the string pool. That is why the clip is looked up without ".ogg".
    EXPECT_EQ(std::tuple(clip->size, clip->length, StringPool::GetString(clip->extStrId)), std::tuple(5, 1.5f, ".ogg"));
    EXPECT_EQ(AudioDatas::TryGetMixerVolume(clip->mixerGroupStrId), 0.5f);
    EXPECT_EQ(game.FindPublished("Assets/audio/click"),
              Format("Assets/audio/click_{0}.ogg", StringPool::GetString(clip->md5StrId)));

    int completions = 0;
    const auto load = [&](std::string_view name) {
        LoadPackages::LoadPackage(
            name, [&] { ++completions; }, LoadPriority::WxSync);
    };
    // The first request for "broken" is held and the later ones fail, so the test decides when
    // that bundle reports. Until then the package is half done.
    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "broken_", .times = 1});
    Break("broken");
    // Two loads of one package while it is under way. Each has its own completion, but together
    // they may count the arrival of "backdrop" only once; counted twice it would make two reports
    // out of two and complete the package too early.
    load("town");
    load("town");
    ASSERT_TRUE(game.Await(
        [&] { return WebGLBundleCache::IsExistsBundle("backdrop") && game.GetServer().GetHeldCount() == 1; }));
    EXPECT_EQ(completions, 0) << "an entry that was started twice counts once";
    game.GetServer().ReleaseHeld();
    ASSERT_TRUE(AwaitWithTime([&] { return completions == 2; }));
    // Both answer at once: the package has already reported in full, though one bundle failed, and
    // an unknown name has nothing to wait for. That brings the two completions to four.
    load("town");
    load("unknown");
    EXPECT_EQ(completions, 4);
}

// Written here, since the packer writes no key twice: the table keeps every clip, but the first of a key is the one
// that is found.
TEST_F(Pools, AnAudioTableLaidOutByHandFindsTheFirstOfEachKeyAndKeepsEveryClip) {
    game.Write("audio/click.ogg", "sound").Write("game.json", R"({"audio": {"mixers": {"Effects": 0.5},
        "clips": {"audio/click.ogg": {"length": 1.5, "mixer": "Effects"}}}})");
    Boot();
    const int mixer = AudioDatas::TryGetAudioCliptem("audio/click")->mixerGroupStrId;
    // Finds the string's id by trying one after another. The loop ends because the table read
    // during Boot put this path into the pool.
    int path = 0;
    while (StringPool::GetString(path) != "audio/click") ++path;

    pack::ByteWriter table;
    // Three filler bytes stand before the table, so a reader that ignored the offset would take a
    // wrong count from them. Then come two mixers with the same id and different volumes, and the
    // number of clips.
    table.Byte(0xEE).Byte(0xEE).Byte(0xEE).Int(2).Int(mixer).Float(0.25f).Int(mixer).Float(0.75f).Int(2);
    // One clip takes eight four-byte values and one flag byte, 33 bytes in all. The two clips
    // share the path and differ only in size, 1 and 2, so the size tells which of them a lookup
    // has found.
    for (const int size : {1, 2}) table.Int(path).Int(5).Int(6).Int(size).Float(2.5f).Byte(1).Int(7).Int(8).Int(mixer);
    const Bytes bytes = table.Take();
    ASSERT_EQ(bytes.size(), 3 + 4 + 2 * 8 + 4 + 2 * 33);
    MemStream stream(bytes);
    // Reading starts at offset 3, behind the filler. The last argument is 0 here and the full size
    // in the second read below, and the table is read either way.
    AudioDatas::ReadDataInBuffer(stream, 3, 0);

    // The first entry of a key wins for mixers as well: 0.25 and not 0.75.
    EXPECT_EQ(AudioDatas::TryGetMixerVolume(mixer), 0.25f);
    const AudioDatas::AudioCliptem* clip = AudioDatas::TryGetAudioCliptem("audio/click");
    ASSERT_TRUE(clip);
    EXPECT_EQ(std::tuple(clip->md5StrId, clip->extStrId, clip->size, clip->length, clip->isUnloadNow,
                         clip->lowQualityPathStrId, clip->minQualityPathStrId, clip->mixerGroupStrId),
              std::tuple(5, 6, 1, 2.5f, true, 7, 8, mixer));
    ASSERT_EQ(AudioDatas::GetAudioClips().size(), 2u);
    EXPECT_EQ(AudioDatas::GetAudioClips()[1].size, 2);
    EXPECT_FALSE(AudioDatas::TryGetAudioCliptem("audio/none"));

    // A table read again holds only what it now lists.
    pack::ByteWriter empty;
    // Two counts of 0 make a complete table without mixers or clips. After it the old clip and the
    // old volume must be gone, from the list as well as from both lookups.
    empty.Int(0).Int(0);
    const Bytes emptyBytes = empty.Take();
    MemStream emptyStream(emptyBytes);
    AudioDatas::ReadDataInBuffer(emptyStream, 0, static_cast<int>(emptyBytes.size()));
    EXPECT_TRUE(AudioDatas::GetAudioClips().empty());
    EXPECT_FALSE(AudioDatas::TryGetAudioCliptem("audio/click"));
    EXPECT_FALSE(AudioDatas::TryGetMixerVolume(mixer));
}

}  // namespace
}  // namespace skiff::test
