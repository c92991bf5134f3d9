/*
 * Tests the loading that goes on behind the game: bundles fetched ahead by WebGLStealDownload and
 * assets loaded ahead by WebGLStealLoad and WebGLPreLoad. Bundles come over HTTP from the
 * fixture's server, while asset loads end in RecordingPools, which keeps each completion until a
 * test calls Answer. A test typically sets the role, writes its lists into the content, calls
 * Start, starts the stealing and then steps frames with Settle or LoadForAWhile. The role lives in
 * the global gameEngineState, so after changing its level a test also calls OnRoleLevelChange to
 * have the lists looked at again.
 */
#include "core/game_engine_state.h"
#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "loading/cache/memory_pressure.h"
#include "loading/download/steal_download.h"
#include "loading/download/steal_load.h"
#include "loading/fixture.h"
#include "loading/manifest.h"
#include "loading/preload.h"

namespace skiff::test {
namespace {

using ::testing::ElementsAre;

/// Notes what is asked of it, and answers when told to.
struct RecordingPools final : IPreloadPools {
    void LoadAsset(std::string_view bundleName, std::string_view assetName, PreloadType type, LoadPriority,
                   Completion complete) override {
        asked.emplace_back(assetName);
        askedAs.push_back(Format("{0}/{1} {2}", bundleName, assetName, type));
        // Kept rather than called, so that the test decides when the asset comes; until then the
        // load is still under way for whoever asked.
        pending.push_back(std::move(complete));
    }
    void Release(PreloadType, int id) override { released.push_back(id); }
    host::GameObject* DetectionPrefab(std::string_view, std::string_view) override { return nullptr; }
    // True for an asset named "lod" means that the prefab is taken care of on this path, so
    // LoadAsset is not called for it and it does not show up in `asked`.
    bool TryLoadPrefabLod(std::string_view, std::string_view assetName) override { return assetName == "lod"; }
    bool IsPrefabLodLoadComplete(std::string_view, std::string_view) override { return true; }
    bool IsUILodSyncLoading() override { return isLodSyncLoading; }

    void Answer() {
        // The list is swapped out before the walk, because a completion may ask for another asset
        // at once and a push_back into the vector being walked would invalidate the iterators.
        // Such a new request waits for the next Answer. Ids count from 1, so the first asset
        // answered is the one later released as 1.
        for (const Completion& complete : std::exchange(pending, {})) complete(++lastId, nullptr);
    }

    std::vector<std::string> asked;
    /// "<bundle>/<asset> <type>".
    std::vector<std::string> askedAs;
    std::vector<Completion> pending;
    std::vector<int> released;
    int lastId = 0;
    bool isLodSyncLoading = false;
};

class Background : public LoadingTest {
protected:
    // The role has level 1, profession 2 and sex 0, which is what the entries named "own" below
    // are written for. The memory class is a static that some tests overwrite, so it is set again
    // for each test.
    Background() {
        WebGLMemory::memoryCapacity = MemoryCapacity::Normal;
        WebGLPreLoad::SetPools(&pools);
        gameEngineState.roleLevel = 1;
        gameEngineState.roleProf = 2;
        gameEngineState.roleSex = 0;
        for (const char* name : {"a", "b", "c", "d"}) AddBundle(name);
    }
    // The newbie's switches outlast a stop, as the game sets them once; the next test starts with a fresh process's.
    ~Background() override {
        WebGLStealLoad::SetIsUseProfSexXinshou0Load(false);
        WebGLStealLoad::SetIsUseMonsterXinshou0Load(false);
        WebGLStealLoad::SetIsUseUIXinshou0Load(false);
    }

    /// Until pre-download rests; gives the bundles in the cache.
    std::string Settle() {
        // One frame without a download may just be the gap between two entries, so rest means five
        // such frames in a row; a running download sets the count back to 0. With nothing to
        // fetch, this returns after those five frames.
        int quietFrames = 0;
        AwaitFrames(
            [&] { return (quietFrames = WebGLLoadUtility::GetDownloadingCount() == 0 ? quietFrames + 1 : 0) > 4; });
        std::string cached;
        for (const char* name : {"a", "b", "c", "d"})
            if (WebGLBundleCache::IsExistsBundle(name)) cached += name;
        return cached;
    }

    // A frame of 0.05 s is longer than the rest of about 0.03 s that pre-load takes after an
    // asset, so ten frames with an answer in each leave room for several entries in turn.
    void LoadForAWhile() {
        for (int frame = 0; frame < 10; ++frame) {
            Pass(0.05);
            pools.Answer();
        }
    }

    RecordingPools pools;
};

// Pre-download looks some levels ahead of the role: at level 1 the entry for level 3 is fetched
// and the one for level 6 is not, while at level 2 level 6 is within reach. The entry "missing"
// names no bundle and must not stop those behind it. The peak of 1 shows that entries are fetched
// one after another.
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
    // The names are all one letter long, so the four bundles have the same size and that of "a"
    // can be multiplied; "missing" adds nothing.
    EXPECT_EQ(WebGLStealDownload::GetProgress().stealDownloadSize, 4 * std::ssize(ReadPublished("a_")));
    // Bundles fetched ahead are held for about 180 s: they are still cached after 179 s and gone 2
    // s later.
    Pass(179);
    EXPECT_EQ(Settle(), "abcd");
    Pass(2);
    EXPECT_EQ(Settle(), "");
}

/// A long session may fetch more than 2 GiB in the background; the total goes on counting rather than turning negative.
TEST_F(Background, TheSizeFetchedAheadCountsPastTwoGibibytes) {
    // At level 1 only the first entry is within reach; the two for level 6 wait until the role is
    // at level 2, by which time the manifest has been given the large size.
    content.Write("game.json", R"({"preDownload": [{"entries": [
        {"name": "a"}, {"name": "a", "level": 6}, {"name": "a", "level": 6}]}]})");
    Start();
    WebGLStealDownload::StartStealXinshou();
    EXPECT_EQ(Settle(), "a");
    const int64_t firstSize = WebGLStealDownload::GetProgress().stealDownloadSize;
    EXPECT_EQ(firstSize, std::ssize(ReadPublished("a_")));

    // The entries that name a bundle fetched before complete at once, each with its size as the manifest gives it.
    constexpr int kLargeSize = 1'500'000'000;
    WebGLAssetBundleManifest::TryChangeABManifestForLang("a", 0, kLargeSize);
    gameEngineState.roleLevel = 2;
    WebGLStealDownload::OnRoleLevelChange();
    Settle();
    // Two entries of 1,500,000,000 bytes make 3,000,000,000, more than the 2,147,483,647 that a
    // signed 32-bit total could hold.
    EXPECT_EQ(WebGLStealDownload::GetProgress().stealDownloadSize, firstSize + 2 * int64_t{kLargeSize});
}

// From level 30 only level 31 is taken: 29 is already behind the role and 32 is two levels ahead.
// "a" stands in the full list and is ignored, although its level is the role's own. Bundles are
// also held for a much shorter time here, as "c" is gone after 11 s.
TEST_F(Background, ADeviceWithLittleMemoryTakesTheShortListAndLooksOneLevelAhead) {
    WebGLMemory::memoryCapacity = MemoryCapacity::Lowest;
    gameEngineState.roleLevel = 30;
    content.Write("game.json", R"({"preDownload": [{}, {"entries": [{"name": "a", "level": 30}],
        "lowMemory": [{"name": "b", "level": 29}, {"name": "c", "level": 31}, {"name": "d", "level": 32}]}]})");
    Start();
    WebGLStealDownload::SetUseSttingId(1);
    // There is no setting 3, and the call leaves the choice at 1; otherwise "c" would not be
    // fetched below.
    WebGLStealDownload::SetUseSttingId(3);
    WebGLStealDownload::StartStealXinshou();
    EXPECT_EQ(Settle(), "c");
    Pass(11);
    EXPECT_EQ(Settle(), "");
}

// Only setting 0 has a list. The missing list of setting 2 is logged once and is not replaced by
// that of setting 0, so "a" stays unfetched.
TEST_F(Background, AChosenPreDownloadListThatIsMissingIsReportedAndNothingIsFetched) {
    content.Write("game.json", R"({"preDownload": [{"entries": [{"name": "a"}]}]})");
    Start();
    WebGLStealDownload::SetUseSttingId(2);
    WebGLStealDownload::StartStealXinshou();
    EXPECT_EQ(Settle(), "");
    EXPECT_EQ(log.Count("偷偷下载settingId:2找不到，请重新收集！！！"), 1);
}

TEST_F(Background, PreLoadWaitsForPreDownloadButNotForOneThatHasEnded) {
    int nameId = 0;
    content.Write("game.json", R"({"preLoad": [{"entries": [{"asset": "a/texture", "type": "Texture"}]}]})");
    content.Generate([&](pack::Package& package) { nameId = package.StringId("a"); });
    Start();
    pack::ByteWriter list;
    // The list starts with the number of full entries, 3, and of low-memory entries, 0. Each entry
    // then takes 9 bytes: a name as int, a type as byte and a level as int. That makes 8 + 3 * 9 =
    // 35 bytes. The second entry has the unknown type 5, and the last two are for level 9.
    list.Int(3).Int(0).Int(0).Byte(0).Int(1).Int(0).Byte(5).Int(9).Int(nameId).Byte(0).Int(9);
    MemStream stream(list.View());
    WebGLStealDownload::ReadDataInBuffer(stream, 0, list.Size(), 0);

    // Pre-load is started first and still has to hold back, since pre-download has entries left
    // that level 1 does not reach.
    WebGLStealLoad::StartSteal();
    WebGLStealDownload::StartStealXinshou();
    LoadForAWhile();
    EXPECT_THAT(pools.asked, ElementsAre());

    // Level 5 brings the entries for level 9 within reach. The one of unknown type is reported and
    // passed over, the list comes to its end, and only then is the texture asked for.
    gameEngineState.roleLevel = 5;
    WebGLStealDownload::OnRoleLevelChange();
    LoadForAWhile();
    EXPECT_TRUE(log.Has("找不到对应的类型: , 5"));
    EXPECT_THAT(pools.asked, ElementsAre("texture"));
}

TEST_F(Background, PreLoadTakesTheRolesOwnEntriesOneAtATime) {
    // Past level 3 the role filter applies, so "foreign" is dropped for its profession. "lod" goes
    // through TryLoadPrefabLod, "unlisted" is no known bundle, and the NativeData entry is never
    // asked of the pools. Level 8 is within reach of level 4, but level 9 is not.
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
    // Nothing is answered during these frames, so "own" stays under way and "bag" must not be
    // asked for yet.
    for (int frame = 0; frame < 10; ++frame) Pass(0.05);
    EXPECT_THAT(pools.asked, ElementsAre("own"));
    LoadForAWhile();
    EXPECT_THAT(pools.asked, ElementsAre("own", "bag"));

    gameEngineState.roleLevel = 5;
    WebGLStealLoad::OnRoleLevelChange();
    LoadForAWhile();
    EXPECT_THAT(pools.asked, ElementsAre("own", "bag", "far"));
}

// The next entry waits a little more than 0.03 s after the last one came, so that background loads stay spread out.
TEST_F(Background, PreLoadRestsAMomentAfterEachAssetComes) {
    content.Write("game.json", R"({"preLoad": [{"entries": [
        {"asset": "a/one", "type": "Mesh"}, {"asset": "a/two", "type": "Mesh"}]}]})");
    Start();
    WebGLStealLoad::StartSteal();
    Pass(0.01);
    ASSERT_THAT(pools.asked, ElementsAre("one"));
    pools.Answer();
    // After 0.025 s the rest is not over; the further 0.01 s makes 0.035 s and passes the 0.03 s
    // limit.
    Pass(0.025);
    EXPECT_THAT(pools.asked, ElementsAre("one"));
    Pass(0.01);
    EXPECT_THAT(pools.asked, ElementsAre("one", "two"));
}

/// Up to level 3 a newbie may still change profession and sex, so everyone's entries are loaded.
TEST_F(Background, ANewbieIsGivenTheEntriesOfEveryRole) {
    content.Write("game.json", R"({"preLoad": [{"entries": [
        {"asset": "a/foreign", "type": "Mesh", "level": 4, "prof": 1},
        {"asset": "a/other_sex", "type": "Mesh", "level": 4, "prof": 2, "sex": 1}]}]})");
    Start();
    gameEngineState.roleLevel = 3;
    WebGLStealLoad::StartSteal();
    LoadForAWhile();
    EXPECT_THAT(pools.asked, ElementsAre("foreign", "other_sex"));
}

// A profession of -1 stands for a role not yet known and holds everything back. Once it is known,
// the sets come in the order profession, monster, view, not in the order of the list. Here, unlike
// in the plain pass for a newbie, the other sex's entry is left out, and so is the monster for
// level 2.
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
    // The 30 s of holding start when the asset arrives, so 100 s of waiting for it use up none of
    // them. After the answer it is still held at 29 s and released at 31 s.
    Pass(100);
    pools.Answer();
    Pass(29);
    EXPECT_THAT(pools.released, ElementsAre());
    Pass(2);
    EXPECT_THAT(pools.released, ElementsAre(1));

    preload();
    Restart();
    // This answers the request made before the restart. Its completion still reaches the loader
    // but must not be passed on, so the count stays at 1.
    pools.Answer();
    EXPECT_EQ(completions, 1);

    // Between a stop and the next start nothing is asked, so the pools hold nothing that no one will give back.
    Stop();
    pools.asked.clear();
    preload();
    EXPECT_THAT(pools.asked, ElementsAre());
    EXPECT_EQ(completions, 1);
}

TEST_F(Background, TheQueueRestsWhileLevelOfDetailDataLoadsSynchronously) {
    Start();
    pools.isLodSyncLoading = true;
    Request("a");
    // No download starts while the flag is set, so Settle sees only quiet frames and returns with
    // nothing cached. The request is kept and goes ahead once the flag is cleared.
    EXPECT_EQ(Settle(), "");
    pools.isLodSyncLoading = false;
    EXPECT_EQ(Settle(), "a");
}

/// The lists of the three settings laid out byte by byte as the format describes them, apart from the packer: each
/// holds its full list and then the shorter one for devices with little memory, and a device takes only its own.
struct ListCase {
    MemoryCapacity capacity;
    int settingId;
};

class HandLaidLists : public Background, public testing::WithParamInterface<ListCase> {};

TEST_P(HandLaidLists, GiveTheEntriesOfTheChosenSettingForTheDevicesMemory) {
    const auto [capacity, settingId] = GetParam();
    // Relies on the order of the enumerators: Lowest and Low compare as at most Low, Normal and
    // Big as more.
    const bool isLow = capacity <= MemoryCapacity::Low;
    WebGLMemory::memoryCapacity = capacity;
    gameEngineState.roleLevel = 4;
    for (const int setting : {0, 1, 2}) {
        AddBundle(Format("full{0}", setting));
        AddBundle(Format("low{0}", setting));
    }
    std::map<std::string, int> ids;
    content.Generate([&](pack::Package& package) {
        // Keeps each id under its text, since the checks after Start need the ids that the packer
        // gave out.
        const auto id = [&](const std::string& text) { return ids[text] = package.StringId(text); };
        const int downloadSections[] = {4, 5, 24};
        const int loadSections[] = {8, 9, 25};
        for (const int setting : {0, 1, 2}) {
            const std::string s = std::to_string(setting);
            // Entries of 9 bytes: name, type (0 a bundle), level.
            pack::ByteWriter download;
            // Two full entries and one short one. "d" is for level 9, out of reach at level 4, so
            // it stays waiting and must not end up in the cache.
            download.Int(2).Int(1);
            download.Int(id("full" + s)).Byte(0).Int(4).Int(id("d")).Byte(0).Int(9);
            download.Int(id("low" + s)).Byte(0).Int(4);
            package.SetSection(static_cast<pack::Section>(downloadSections[setting]), download.Take());
            // Entries of 16 bytes: bundle, asset, then int16 level, type, profession and sex; -1 for any.
            pack::ByteWriter load;
            // Four full entries and one short one. Of the full ones, "foreign" fails on its
            // profession and "far" on its level, which leaves "common" and "own".
            load.Int(4).Int(1);
            load.Int(id("a")).Int(id("common" + s)).Short(4).Short(2).Short(-1).Short(-1);
            load.Int(id("a")).Int(id("foreign" + s)).Short(4).Short(2).Short(1).Short(-1);
            load.Int(id("a")).Int(id("own" + s)).Short(5).Short(1).Short(2).Short(0);
            load.Int(id("a")).Int(id("far" + s)).Short(9).Short(2).Short(-1).Short(-1);
            load.Int(id("a")).Int(id("short" + s)).Short(4).Short(5).Short(-1).Short(0);
            package.SetSection(static_cast<pack::Section>(loadSections[setting]), load.Take());
        }
    });
    Start();
    WebGLStealDownload::SetUseSttingId(settingId);
    WebGLStealLoad::SetUseSttingId(settingId);
    WebGLStealDownload::StartStealXinshou();
    const std::string s = std::to_string(settingId);
    // Checked before any frame is stepped, so even the entries within reach are still waiting.
    // Entries of the other memory class were never put in the list.
    EXPECT_EQ(WebGLStealDownload::IsInWaitStealDownload(ids["full" + s]), !isLow);
    EXPECT_EQ(WebGLStealDownload::IsInWaitStealDownload(ids["d"]), !isLow) << "wanted from level 9";
    EXPECT_EQ(WebGLStealDownload::IsInWaitStealDownload(ids["low" + s]), isLow);
    WebGLStealLoad::StartSteal();
    LoadForAWhile();
    Settle();

    std::string cached;
    for (const int setting : {0, 1, 2}) {
        for (const std::string& name : {Format("full{0}", setting), Format("low{0}", setting)})
            if (WebGLBundleCache::IsExistsBundle(name)) cached += name + " ";
    }
    EXPECT_EQ(cached, (isLow ? "low" : "full") + s + " ");
    EXPECT_FALSE(WebGLBundleCache::IsExistsBundle("d"));
    if (isLow) {
        EXPECT_THAT(pools.askedAs, ElementsAre("a/short" + s + " SpriteAtlas"));
    } else {
        EXPECT_THAT(pools.askedAs, ElementsAre("a/common" + s + " Mesh", "a/own" + s + " Texture"));
    }
}

// The six cases pair each of the three settings with a device that has enough memory and with one
// that has little.
INSTANTIATE_TEST_SUITE_P(Settings, HandLaidLists,
                         testing::Values(ListCase{MemoryCapacity::Normal, 0}, ListCase{MemoryCapacity::Big, 1},
                                         ListCase{MemoryCapacity::Normal, 2}, ListCase{MemoryCapacity::Low, 0},
                                         ListCase{MemoryCapacity::Lowest, 1}, ListCase{MemoryCapacity::Low, 2}));

}  // namespace
}  // namespace skiff::test
