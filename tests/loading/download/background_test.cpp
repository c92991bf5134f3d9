#include "core/game_engine_state.h"
#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "loading/cache/memory_pressure.h"
#include "loading/download/steal_download.h"
#include "loading/download/steal_load.h"
#include "loading/fixture.h"
#include "loading/preload.h"

namespace skiff::test {
namespace {

using ::testing::ElementsAre;

/// Notes what is asked of it, and answers when told to.
struct RecordingPools final : IPreloadPools {
    void LoadAsset(std::string_view, std::string_view assetName, PreloadType, LoadPriority,
                   Completion complete) override {
        asked.emplace_back(assetName);
        pending.push_back(std::move(complete));
    }
    void Release(PreloadType, int id) override { released.push_back(id); }
    host::GameObject* DetectionPrefab(std::string_view, std::string_view) override { return nullptr; }
    bool TryLoadPrefabLod(std::string_view, std::string_view assetName) override { return assetName == "lod"; }
    bool IsPrefabLodLoadComplete(std::string_view, std::string_view) override { return true; }
    bool IsUILodSyncLoading() override { return isLodSyncLoading; }

    void Answer() {
        for (const Completion& complete : std::exchange(pending, {})) complete(++lastId, nullptr);
    }

    std::vector<std::string> asked;
    std::vector<Completion> pending;
    std::vector<int> released;
    int lastId = 0;
    bool isLodSyncLoading = false;
};

class Background : public LoadingTest {
protected:
    Background() {
        WebGLMemory::memoryCapacity = MemoryCapacity::Normal;
        WebGLPreLoad::SetPools(&pools);
        gameEngineState.roleLevel = 1;
        gameEngineState.roleProf = 2;
        gameEngineState.roleSex = 0;
        for (const char* name : {"a", "b", "c", "d"}) AddBundle(name);
    }

    /// Until pre-download rests; gives the bundles in the cache.
    std::string Settle() {
        int quietFrames = 0;
        AwaitFrames(
            [&] { return (quietFrames = WebGLLoadUtility::GetDownloadingCount() == 0 ? quietFrames + 1 : 0) > 4; });
        std::string cached;
        for (const char* name : {"a", "b", "c", "d"})
            if (WebGLBundleCache::IsExistsBundle(name)) cached += name;
        return cached;
    }

    void LoadForAWhile() {
        for (int frame = 0; frame < 10; ++frame) {
            Pass(0.05);
            pools.Answer();
        }
    }

    RecordingPools pools;
};

TEST_F(Background, PreDownloadFollowsTheRoleLevel) {
    content.Write("game.json", R"({"preDownload": [{"entries": [
        {"name": "d", "level": 6}, {"name": "a"}, {"name": "missing"}, {"name": "b"}, {"name": "c", "level": 3}]}]})");
    Start();
    WebGLStealDownload::StartStealXinshou();
    EXPECT_EQ(Settle(), "abc");
    EXPECT_EQ(Server().GetPeakConcurrency(), 1);

    gameEngineState.roleLevel = 2;
    WebGLStealDownload::OnRoleLevelChange();
    EXPECT_EQ(Settle(), "abcd");
    EXPECT_EQ(WebGLStealDownload::GetProgress().stealDownloadSize, 4 * std::ssize(ReadPublished("a_")));
    Pass(179);
    EXPECT_EQ(Settle(), "abcd");
    Pass(2);
    EXPECT_EQ(Settle(), "");
}

TEST_F(Background, ADeviceWithLittleMemoryTakesTheShortListAndLooksOneLevelAhead) {
    WebGLMemory::memoryCapacity = MemoryCapacity::Lowest;
    gameEngineState.roleLevel = 30;
    content.Write("game.json", R"({"preDownload": [{}, {"entries": [{"name": "a", "level": 30}],
        "lowMemory": [{"name": "b", "level": 29}, {"name": "c", "level": 31}, {"name": "d", "level": 32}]}]})");
    Start();
    WebGLStealDownload::SetUseSttingId(1);
    WebGLStealDownload::SetUseSttingId(3);
    WebGLStealDownload::StartStealXinshou();
    EXPECT_EQ(Settle(), "c");
    Pass(11);
    EXPECT_EQ(Settle(), "");
}

TEST_F(Background, PreLoadWaitsForPreDownloadButNotForOneThatHasEnded) {
    int nameId = 0;
    content.Write("game.json", R"({"preLoad": [{"entries": [{"asset": "a/texture", "type": "Texture"}]}]})");
    content.Generate([&](pack::Package& package) { nameId = package.StringId("a"); });
    Start();
    pack::ByteWriter list;
    list.Int(3).Int(0).Int(0).Byte(0).Int(1).Int(0).Byte(5).Int(9).Int(nameId).Byte(0).Int(9);
    MemStream stream(list.View());
    WebGLStealDownload::ReadDataInBuffer(stream, 0, list.Size(), 0);

    WebGLStealLoad::StartSteal();
    WebGLStealDownload::StartStealXinshou();
    LoadForAWhile();
    EXPECT_THAT(pools.asked, ElementsAre());

    gameEngineState.roleLevel = 5;
    WebGLStealDownload::OnRoleLevelChange();
    LoadForAWhile();
    EXPECT_TRUE(log.Has("找不到对应的类型: , 5"));
    EXPECT_THAT(pools.asked, ElementsAre("texture"));
}

TEST_F(Background, PreLoadTakesTheRolesOwnEntriesOneAtATime) {
    content.Write("game.json", R"({"preLoad": [{"entries": [
        {"asset": "views/lod", "type": "GameObject", "level": 4},
        {"asset": "a/own", "type": "Mesh", "level": 4, "prof": 2, "sex": 0},
        {"asset": "a/foreign", "type": "Mesh", "level": 4, "prof": 1},
        {"asset": "unlisted/texture", "type": "Texture", "level": 4},
        {"asset": "a/untyped", "type": "NativeData", "level": 4},
        {"asset": "views/bag", "type": "GameObject", "level": 8},
        {"asset": "a/far", "type": "Mesh", "level": 9}]}]})");
    Start();
    gameEngineState.roleLevel = 4;
    WebGLStealLoad::StartSteal();
    for (int frame = 0; frame < 10; ++frame) Pass(0.05);
    EXPECT_THAT(pools.asked, ElementsAre("own"));
    LoadForAWhile();
    EXPECT_THAT(pools.asked, ElementsAre("own", "bag"));

    gameEngineState.roleLevel = 5;
    WebGLStealLoad::OnRoleLevelChange();
    LoadForAWhile();
    EXPECT_THAT(pools.asked, ElementsAre("own", "bag", "far"));
}

TEST_F(Background, ANewbiesSetsLoadTogetherOnceTheRoleIsKnown) {
    content.Write("game.json", R"({"preLoad": [{"entries": [
        {"asset": "a/own", "type": "Mesh", "prof": 2, "sex": 0},
        {"asset": "a/foreign", "type": "Mesh", "prof": 2, "sex": 1},
        {"asset": "uis/bag/view", "type": "GameObject"},
        {"asset": "actors/monster1/near", "type": "GameObject"},
        {"asset": "actors/monster2/later", "type": "GameObject", "level": 2}]}]})");
    Start();
    SystemInfos::s_isIosWeb = true;
    gameEngineState.roleProf = -1;
    WebGLStealLoad::SetIsUseProfSexXinshou0Load(true);
    WebGLStealLoad::SetIsUseMonsterXinshou0Load(true);
    WebGLStealLoad::SetIsUseUIXinshou0Load(true);
    WebGLStealLoad::StartSteal();
    LoadForAWhile();
    EXPECT_THAT(pools.asked, ElementsAre());

    gameEngineState.roleProf = 2;
    LoadForAWhile();
    EXPECT_THAT(pools.asked, ElementsAre("own", "near", "view"));
}

TEST_F(Background, APreloadHoldsItsAssetFromArrivalAndIgnoresAnswersAfterAStop) {
    Start();
    int completions = 0;
    const auto preload = [&] {
        WebGLPreLoad::LoadAsset(
            "a", "asset", PreloadType::Mesh, [&] { ++completions; }, LoadPriority::Steal, 30, true);
    };
    preload();
    Pass(100);
    pools.Answer();
    Pass(29);
    EXPECT_THAT(pools.released, ElementsAre());
    Pass(2);
    EXPECT_THAT(pools.released, ElementsAre(1));

    preload();
    Restart();
    pools.Answer();
    EXPECT_EQ(completions, 1);
}

TEST_F(Background, TheQueueRestsWhileLevelOfDetailDataLoadsSynchronously) {
    Start();
    pools.isLodSyncLoading = true;
    Request("a");
    EXPECT_EQ(Settle(), "");
    pools.isLodSyncLoading = false;
    EXPECT_EQ(Settle(), "a");
}

}  // namespace
}  // namespace skiff::test
