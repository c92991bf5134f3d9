/*
 * Exercises the life of UI data files: a request for a template queues its bundle's file, the file
 * downloads as frames run, and an unused one is dropped after a while. A fixture publishes two
 * bundles and starts the engine, and its helpers ask for templates and poll until one comes or
 * fails. The tests read the state of a file by its id in an index that is loaded at start. The
 * file table, the download slots and the memory setting are static, so the order of stop, change
 * and restart matters.
 */
#include "core/streams/mem_stream.h"
#include "loading/fixture.h"
#include "loading/manifest.h"
#include "loading/string_pool.h"
#include "object/data/datas.h"
#include "object/ui_prefab_pools.h"
#include "pack/byte_writer.h"
#include "support/game/object_world.h"
#include "support/section_table.h"

namespace skiff::test {
namespace {

using LoadState = RGUIDatas::LoadState;

// Publishes uis/bag, an ordinary bundle, and uis/main, which game.json lists under rgui_ui and
// whose file the tests expect to stay loaded.
class UiData : public LoadingTest {
protected:
    UiData() {
        content.Write("game.json", R"({"uiData": {"rgui_ui": ["uis/main"]}})");
        content.Write("assets/uis/bag/bag.prefab.json", R"({"children": [{"name": "Slot"}]})");
        content.Write("assets/uis/main/hud.prefab.json", "{}");
        Start();
    }

    // Makes one request without running a frame, so null can mean that the template is still on
    // its way as well as that it failed.
    static host::GameObject* Ask(std::string_view bundle, std::string_view asset, bool isRetry = false) {
        return RGUIPrefabPools::TryGetPrefabIdentifier(bundle, asset, LoadPriority::Low, isRetry);
    }

    /// Polls as the asset pools do. Null if the template failed.
    static host::GameObject* Await(std::string_view bundle, std::string_view asset) {
        // Only this first request passes isRetry, which lets a template that failed earlier be
        // tried again. The polls below pass false, so a new failure ends the wait.
        host::GameObject* identifier = Ask(bundle, asset, true);
        // No frame runs if the template is there at once. The check fails only when neither a
        // template nor a failure turns up in time; a failure passes it and leaves null for the
        // caller to judge.
        EXPECT_TRUE(identifier || AwaitFrames([&] {
                        identifier = Ask(bundle, asset);
                        return identifier || RGUIPrefabPools::IsLoadAssetFail(bundle, asset, false);
                    }));
        return identifier;
    }

    static LoadState StateOf(int id) { return RGUIDatas::GetLoadState(id); }
    // These ids are rows of the index and depend on the bundles the fixture publishes, so another
    // bundle could shift them.
    static constexpr int kBagFile = 1;
    static constexpr int kResidentFile = 2;

    ObjectWorld world;
};

TEST_F(UiData, AFileIsDownloadedWhenWantedAndDroppedWhenUnused) {
    EXPECT_TRUE(WebGLAssetBundleManifest::IsExists("uis/bag"));
    // The first request returns null, so || goes on to make the second one too.
    EXPECT_FALSE(Ask("uis/bag", "bag.prefab") || Ask("uis/main", "hud.prefab"));
    EXPECT_EQ(StateOf(kBagFile), LoadState::WaitLoad);
    EXPECT_EQ(StateOf(kResidentFile), LoadState::Loading);

    RGUINode* bag = RGUIGameObjects::InstantiateNode(Await("uis/bag", "bag.prefab"), nullptr);
    ASSERT_TRUE(bag && Await("uis/main", "hud.prefab"));
    // One request for each file, however many times the polls asked.
    EXPECT_EQ(Server().GetRequests().size(), 2u);
    EXPECT_EQ(WebGLLoadUtility::GetDownloadingCount(), 0);

    RGUIPrefabPools::ReleasePrefabIdentifier("uis/bag", "bag.prefab");
    RGUIPrefabPools::ReleasePrefabIdentifier("uis/main", "hud.prefab");
    // 299 s leaves the file loaded, and the 2 s below bring it to 301 s and drop it, so the limit
    // lies between the two.
    Pass(299);
    EXPECT_EQ(StateOf(kBagFile), LoadState::LoadSucc);
    Pass(2);
    EXPECT_EQ(StateOf(kBagFile), LoadState::None);
    EXPECT_EQ(StateOf(kResidentFile), LoadState::LoadSucc);
    // The node made earlier can still be cloned, child and all, after its file is gone.
    EXPECT_TRUE(RGUIGameObjects::InstantiateNode(bag->GetGameObject(), nullptr)->FindChildNodeByPath("Slot"));
    EXPECT_TRUE(Await("uis/bag", "bag.prefab"));
}

// The resident files could not be done without, and a file that is not there has nothing to drop.
TEST_F(UiData, OnlyALoadedFileThatIsNotResidentIsDropped) {
    EXPECT_TRUE(RGUIDatas::IsRGUIPrefab("uis/nowhere", "")) << "every template is a node tree while the engine runs";
    EXPECT_TRUE(RGUIDatas::IsExistsAb("uis/bag"));
    EXPECT_FALSE(RGUIDatas::IsExistsAb("uis/nowhere"));
    std::vector<int> ids;
    RGUIDatas::GetRGUIDataIdList(ids);
    ASSERT_THAT(ids, testing::Contains(kResidentFile));

    // The file has not been loaded yet, so this must change nothing.
    RGUIDatas::ReleaseRGUIData(kBagFile);
    EXPECT_EQ(StateOf(kBagFile), LoadState::None);
    ASSERT_TRUE(Await("uis/bag", "bag.prefab") && Await("uis/main", "hud.prefab"));
    // The ids -1 and ids.size() lie just outside the table at either end, and the third is
    // resident, so none of the three calls may drop anything.
    for (const int id : {-1, static_cast<int>(ids.size()), kResidentFile}) RGUIDatas::ReleaseRGUIData(id);
    for (const int id : {kBagFile, kResidentFile}) {
        EXPECT_EQ(StateOf(id), LoadState::LoadSucc) << id;
        EXPECT_TRUE(RGUIDatas::GetRGUIData(id)) << id;
    }
    // The template is still held here: an explicit release drops the file without waiting for its
    // users.
    RGUIDatas::ReleaseRGUIData(kBagFile);
    EXPECT_EQ(StateOf(kBagFile), LoadState::None);
    EXPECT_FALSE(RGUIDatas::GetRGUIData(kBagFile));
    RGUIPrefabPools::ReleasePrefabIdentifier("uis/bag", "bag.prefab");
    RGUIPrefabPools::ReleasePrefabIdentifier("uis/main", "hud.prefab");
}

TEST_F(UiData, TheDebugCheckKnowsATemplateByItsBundleUntilTheFileIsThereAndThenByItsTree) {
    const auto known = [](std::string_view bundle, std::string_view asset) {
        return RGUIDatas::CheckExistPrefabtInDebug(bundle, asset);
    };
    EXPECT_FALSE(known("uis/none", "bag.prefab"));
    // With the file not loaded, the next two answers can rest on the bundle's name alone.
    ASSERT_EQ(StateOf(kBagFile), LoadState::None);
    EXPECT_TRUE(known("uis/bag", "bag.prefab"));
    EXPECT_TRUE(known("uis/bag", "missing.prefab")) << "nothing can be told before the file comes";

    ASSERT_TRUE(Await("uis/bag", "bag.prefab"));
    EXPECT_TRUE(known("uis/bag", "bag.prefab"));
    EXPECT_FALSE(known("uis/bag", "missing.prefab"));
    EXPECT_FALSE(known("uis/bag", "hud.prefab")) << "a template of another bundle";
    RGUIPrefabPools::ReleasePrefabIdentifier("uis/bag", "bag.prefab");
}

TEST_F(UiData, AFileThatTheDownloadLimitHoldsBackWaitsInItsQueueOnce) {
    WebGLLoadUtility::SetMaxDownloadCount(1);
    // The limit is static and would outlive this test. A destructor puts it back even when an
    // ASSERT returns early.
    struct Restore {
        ~Restore() { WebGLLoadUtility::SetMaxDownloadCount(10); }
    } restore;
    Ask("uis/main", "hud.prefab");
    ASSERT_EQ(StateOf(kResidentFile), LoadState::Loading);
    // The resident file holds the only slot, so both requests have to wait. A second queue entry
    // could show up as a second download in the count below.
    for (int i = 0; i < 2; ++i) RGUIDatas::LoadRGUIDataInRGUIDataId(kBagFile, LoadPriority::WxSync);
    EXPECT_EQ(StateOf(kBagFile), LoadState::WaitLoad);

    EXPECT_TRUE(Await("uis/bag", "bag.prefab"));
    EXPECT_EQ(Server().CountRequests("rguis/rgui_uis_bag"), 1);
}

/// The UI data index laid out byte by byte as the format describes it, apart from the packer, with the file that it
/// carries; the bundles' names come from a string pool laid out the same way.
TEST_F(UiData, ReadsAHandLaidIndexAndTheFileItCarries) {
    const Bytes strings = LayStrings({"", "uis/bag", "uis/main"});
    MemStream stringStream(strings);
    StringPool::ReadDataInBuffer(stringStream, 0, std::ssize(strings));

    pack::ByteWriter index;
    // Three filler bytes before the index show that reading starts at the given offset, 3, and not
    // at the start of the stream.
    index.Raw(Bytes(3, 0xEE));
    index.Int(2)
        .ShortString("rgui_base")
        .ShortString("m0")
        .Int(100)
        .ShortString("rgui_uis_bag")
        .ShortString("m1")
        .Int(200);
    // Two pairs, each a string's index and a file's row: string 1, uis/bag, goes to row 1, and
    // string 2, uis/main, goes to row 0.
    index.Int(2).Int(1).Short(1).Int(2).Short(0);
    // The carried file has a string pool of its own, so GetString(0, 1) gives "carried" and not
    // "uis/bag" from the shared pool.
    index.Int(0).Raw(LaySections({{ToUnderlying(SerializeID::StringPool), LayStrings({"", "carried"})}}));
    const Bytes section = index.Take();
    MemStream stream(section);
    RGUIDatas::ReadDataInBuffer(stream, 3, std::ssize(section) - 3);

    EXPECT_EQ(RGUIDatas::GetRGUIDataId("uis/bag"), 1);
    EXPECT_EQ(RGUIDatas::GetRGUIDataId("uis/main"), 0);
    ASSERT_TRUE(RGUIDatas::GetRGUIData(0));
    EXPECT_EQ(RGUIDatas::GetRGUIData(0)->rguiName, "resource");
    EXPECT_EQ(RGUIDatas::GetString(0, 1), "carried");
    // The carried file is loaded: asking for it by id fetches nothing, so no failed download can take it away.
    RGUIDatas::LoadRGUIDataInRGUIDataId(0, LoadPriority::WxSync);
    // Nothing is published under the md5 m1, so this download has to fail, which shows that row 1
    // really goes to the server.
    RGUIDatas::LoadRGUIDataInRGUIDataId(1, LoadPriority::WxSync);
    EXPECT_TRUE(AwaitFrames([] { return StateOf(1) == LoadState::LoadFail; }));
    EXPECT_GT(Server().CountRequests("rguis/rgui_uis_bag_m1.txt"), 0) << "the file's name, then its md5";
    EXPECT_EQ(Server().CountRequests("rguis/rgui_base_m0.txt"), 0);
    ASSERT_TRUE(RGUIDatas::GetRGUIData(0));
    EXPECT_EQ(RGUIDatas::GetString(0, 1), "carried");
}

TEST_F(UiData, AnEmptyIndexIsReportedAndTheTableStaysAsItWas) {
    MemStream stream(Bytes{});
    RGUIDatas::ReadDataInBuffer(stream, 0, 0);
    EXPECT_TRUE(log.Has("[RGUIDatas] ReadDataInBuffer, size为0, 开启了RGUI, 但可能RGUISetting文件里未开启RGUIData"));
    EXPECT_EQ(RGUIDatas::GetRGUIDataId("uis/bag"), kBagFile);
    EXPECT_TRUE(Await("uis/bag", "bag.prefab"));
}

TEST_F(UiData, WhatCannotComeFailsAndCanBeAskedForAgain) {
    // A bundle that the index does not hold is reported once, and then only waited for: it never fails.
    for (int frame = 0; frame < 5; ++frame) {
        // Asking with isRetry on each of the five frames must not repeat the report.
        EXPECT_FALSE(Ask("uis/nowhere", "bag.prefab", true));
        EXPECT_FALSE(RGUIPrefabPools::IsLoadAssetFail("uis/nowhere", "bag.prefab", false));
        StepFrames(1);
    }
    EXPECT_EQ(log.Count("找不到对应的RGUIData uis/nowhere"), 1);

    const std::string path = content.GetCdnFolder() + "/" + content.FindPublished("rguis/rgui_uis_bag");
    const Bytes good = ReadPublished("rguis/rgui_uis_bag");
    Bytes bad = good;
    // One changed byte keeps the length the same, so the damage has to be found from the content.
    bad[11] = 0x7f;
    ASSERT_TRUE(host::WriteFile(path, bad));
    EXPECT_FALSE(Await("uis/bag", "bag.prefab"));
    EXPECT_EQ(StateOf(kBagFile), LoadState::LoadFail);
    EXPECT_TRUE(log.Has("rgui_uis_bag is damaged"));

    ASSERT_TRUE(host::WriteFile(path, good));
    StepFrames(5);
    // The first request in Await is a retry, which is what gets the file past its LoadFail state.
    EXPECT_TRUE(Await("uis/bag", "bag.prefab"));
    // The file is loaded by now, so this failure belongs to the template alone.
    EXPECT_FALSE(Await("uis/bag", "missing.prefab"));
}

TEST_F(UiData, ARestartKeepsLoadedFilesUnlessTheVersionChanged) {
    ASSERT_TRUE(Await("uis/bag", "bag.prefab"));
    // Asked for but not awaited, so the stop catches this download unfinished.
    Ask("uis/main", "hud.prefab");
    Stop();
    world.Restart();
    EXPECT_EQ(StateOf(kResidentFile), LoadState::Loading) << "until the index is read again";
    Restart();
    EXPECT_TRUE(log.Has("[RGUIDatas] 注意此次重登资源版本未发生变化，不需要重新读取数据"));
    EXPECT_EQ(StateOf(kBagFile), LoadState::LoadSucc);
    // The unfinished download goes back to None, not left at Loading, so the next request can
    // start it afresh.
    EXPECT_EQ(StateOf(kResidentFile), LoadState::None);
    EXPECT_TRUE(Await("uis/main", "hud.prefab"));

    // Packing changed content gives a new version, so the bag file loaded before must give way to
    // the new one.
    content.Write("assets/uis/bag/bag.prefab.json", R"({"name": "NewBag"})").Pack();
    world.Restart();
    Restart();
    EXPECT_EQ(RGUIGameObjects::Instantiate(Await("uis/bag", "bag.prefab"), nullptr)->GetName(), "NewBag");
}

TEST_F(UiData, AFileAskedForBeforeTheIndexOfTheSameVersionIsReadIsFetchedAfterIt) {
    Stop();
    world.Restart();
    // Clears the requests of the first start, so the count at the end covers this run alone.
    Server().ClearRequests();
    Connect();
    // Another download holds the only room there is, so the file still waits when the index is read.
    WebGLLoadUtility::SetMaxDownloadCount(1);
    struct Restore {
        ~Restore() { WebGLLoadUtility::SetMaxDownloadCount(10); }
    } restore;
    // Takes the single slot by hand; until it is released below, the bag file cannot start.
    const std::optional<LimitCountGroup> other = WebGLLoadUtility::TryTakeSlot(LoadPriority::Low);
    ASSERT_TRUE(other);
    RGUIDatas::LoadRGUIDataInRGUIDataId(kBagFile, LoadPriority::Low);
    ASSERT_TRUE(LoadInitConfig());
    // Reading the index resets the state, yet the request is not lost: the file loads once the
    // slot is free, with no new call.
    ASSERT_EQ(StateOf(kBagFile), LoadState::None);
    WebGLLoadUtility::ReleaseSlot(*other);
    EXPECT_TRUE(AwaitFrames([] { return StateOf(kBagFile) == LoadState::LoadSucc; }));
    EXPECT_EQ(Server().CountRequests("rguis/rgui_uis_bag"), 1);
}

// Each start sets how long an unused file is kept by its device. One with memory to spare counts files only if a start
// before did, and then keeps an unused one for 900 s.
TEST_F(UiData, ABigDeviceKeepsAnUnusedFileFifteenMinutesOnceAStartBeforeCountedFiles) {
    ASSERT_EQ(WebGLMemory::memoryCapacity, MemoryCapacity::Low);
    Stop();
    // Set between stop and restart because the start is what reads it. The fixture's own start,
    // with low memory, is the earlier one that counted files.
    WebGLMemory::memoryCapacity = MemoryCapacity::Big;
    world.Restart();
    Restart();
    ASSERT_TRUE(Await("uis/bag", "bag.prefab"));
    RGUIPrefabPools::ReleasePrefabIdentifier("uis/bag", "bag.prefab");
    // 899 s keeps the file, and 2 s more make 901, just past the limit of 900.
    Pass(899);
    EXPECT_EQ(StateOf(kBagFile), LoadState::LoadSucc);
    Pass(2);
    EXPECT_EQ(StateOf(kBagFile), LoadState::None);
}

}  // namespace
}  // namespace skiff::test
