// Loading ahead of need, and what stays for the whole run, through the real pools.

#include "loading/preload.h"

#include "assets/animation_pools.h"
#include "assets/fixture.h"
#include "assets/host_prefab_pools.h"
#include "assets/sprites/sprite_pools.h"
#include "assets/ui_lods.h"
#include "core/system_infos.h"
#include "host/scene/game_object.h"
#include "object/com_core.h"
#include "support/kept_values.h"

namespace skiff::test {
namespace {

/// Notes what is asked for and given back, by asset name, and answers at once or when told to, the last asked first.
/// What it did not hand out goes back to the pools it stands in for.
struct HeldPools final : IPreloadPools {
    static constexpr int kFirstId = 1000;

    explicit HeldPools(IPreloadPools& real) : real(real) {}

    // The name goes into asked before the id is worked out and before any completion runs, so a
    // completion that asks for something else gets the next id and not the same one.
    void LoadAsset(std::string_view, std::string_view assetName, PreloadType, LoadPriority,
                   Completion complete) override {
        asked.emplace_back(assetName);
        const int id = kFirstId + static_cast<int>(asked.size()) - 1;
        if (isAnsweringAtOnce) return complete(id, nullptr);
        pending.emplace_back(id, std::move(complete));
    }
    void Release(PreloadType type, int id) override {
        if (id < kFirstId) return real.Release(type, id);
        released.push_back(asked[static_cast<std::size_t>(id - kFirstId)]);
    }
    host::GameObject* DetectionPrefab(std::string_view, std::string_view) override { return nullptr; }
    bool TryLoadPrefabLod(std::string_view, std::string_view) override { return false; }
    bool IsPrefabLodLoadComplete(std::string_view, std::string_view) override { return true; }
    bool IsUILodSyncLoading() override { return false; }

    void AnswerLastFirst() {
        // The list is emptied before the first answer, so a completion that asks for more adds to
        // a fresh list and cannot invalidate the iterators in use. Such new requests wait for the
        // next call.
        auto answers = std::exchange(pending, {});
        for (auto answer = answers.rbegin(); answer != answers.rend(); ++answer) answer->second(answer->first, nullptr);
    }

    IPreloadPools& real;
    bool isAnsweringAtOnce = false;
    // Release indexes this by id, so it must keep growing for the life of the object. Clearing it
    // between two phases of a test would make later ids point at the wrong names; only released
    // may be cleared.
    std::vector<std::string> asked;
    std::vector<std::pair<int, Completion>> pending;
    std::vector<std::string> released;
};

// The files of all three models are written in the constructor, ahead of the Boot that each test
// body calls. A test that needs more files, or a game.json, writes them before its own Boot.
class Preloading : public AssetsTest {
protected:
    Preloading() {
        for (const char* name : {"rock", "tree", "bush"}) WriteModel(name);
    }

    /// The template "props/<name>.prefab", which shows its one texture through two materials.
    void WriteModel(std::string_view name) {
        WriteMesh(Format("meshes/{0}.obj", name));
        WritePicture(Format("skins/{0}.png", name), 2, 2);
        // Both materials name the same picture, so a count of one user for the texture shows that
        // it is held once per template and not once per material.
        for (const char* part : {"body", "head"})
            game.Write(Format("materials/{0}_{1}.mat.json", name, part),
                       Format(R"({{"shader": "Qel/Unlit", "properties": {{"_MainTex": "skins/{0}.png"}}}})", name));
        // Doubled braces come out of Format as single ones, while {0} becomes the model's name.
        // The body material goes to the root and the head material to the child named Head.
        game.Write(Format("assets/props/{0}.prefab.json", name), Format(R"({{
            "MeshRenderer": {{}}, "MeshAttach": {{"meshes": [{{"mesh": "meshes/{0}.obj"}}]}},
            "MaterialAttach": {{"materials": [{{"material": "{0}_body.mat"}},
                                              {{"renderer": "Head", "material": "{0}_head.mat"}}]}},
            "children": [{{"name": "Head", "MeshRenderer": {{}}}}]}})",
                                                                        name));
    }

    /// Loads a template with its attachments, and keeps the request's id in the global of that name.
    void LoadWithAttachments(std::string_view name) {
        Run(Format("{0} = AssetLoadPools.LoadAssetAttachInId(Id'props', Id'{0}.prefab', GameObject, Note, Normal)",
                   name));
        // A failed ASSERT leaves only this helper, not the test that called it, so the caller goes
        // on with its own checks.
        ASSERT_TRUE(game.AwaitLua("NoteCount() == 1"));
        // Takes the note out again, because the next call waits for a count of exactly one. A test
        // that loads three templates in a row depends on this.
        Run("Notes()");
    }

    /// Of a model's texture and of its mesh.
    std::pair<int, int> CountUsers(std::string_view name) {
        return {textures.pools.GetRefCount("skins", Format("{0}.png", name)),
                meshes.pools.GetRefCount("meshes", Format("{0}.obj", name))};
    }
    // Differs from CountUsers for an asset that is idle: it has no users left but may still be
    // loaded. Tests of expiry need this one, since a count of zero does not show that the asset is
    // gone.
    std::pair<bool, bool> AreLoaded(std::string_view name) {
        return {textures.pools.IsExistsAsset("skins", Format("{0}.png", name)),
                meshes.pools.IsExistsAsset("meshes", Format("{0}.obj", name))};
    }

    /// Longer than anything idle is kept.
    static void LetEverythingExpire() {
        // Several rounds instead of one long one, so that something which falls idle only when its
        // holder expires still has later rounds in which to run out.
        for (int round = 0; round < 4; ++round) Pass(1000);
    }

    MeshPools& meshes = MeshPools::Instance();
};

// The hold must be gone after Pass(1.1) although the template itself was never released: the
// attachments' users drop to zero independently of the request that brought them in.
TEST_F(Preloading, AttachmentsAreHeldOnceEachAndOnlyUntilAnInstanceCanHaveTakenThem) {
    Boot();
    LoadWithAttachments("rock");
    EXPECT_EQ(CountUsers("rock"), std::pair(1, 1));
    Pass(1.1);
    EXPECT_EQ(CountUsers("rock"), std::pair(0, 0));
}

TEST_F(Preloading, ATimelineAndTheClipsOfItsTracksAreHeldWithTheirTemplate) {
    constexpr std::string_view kClip = R"({"wrapMode": "ClampForever", "curves": [{"path": "Panel",
        "component": "Orrin_RectTransform", "property": "m_AnchoredPosition_x", "keys": [[0, 10], [1, 110]]}]})";
    // The repeats are deliberate. slide.anim is listed twice by "asset", fade.anim twice by bundle
    // and name as an RAnimationClip and once more as an AnimationClip, which lets the recorder
    // below tell the ways of naming a clip apart.
    game.Write("assets/anims/ui/slide.anim.json", kClip)
        .Write("assets/anims/ui/fade.anim.json", kClip)
        .Write("assets/cg/intro.timeline.json", R"({"tracks": [{"name": "Caption", "type": "RAnimationTrack",
            "clips": [{"start": 0, "duration": 1, "fields": {"bindGoPath": "Caption", "stateName": "slide.anim"}}]}]})")
        .Write("assets/props/scene.prefab.json", R"({"TimelineAssetAttach": {"timeline": "cg/intro.timeline",
            "tracks": [{"type": "RAnimationTrack", "assets": [{"type": "RAnimationClip", "asset": "anims/ui/slide.anim"},
                                                              {"type": "RAnimationClip", "asset": "anims/ui/slide.anim"}]},
                       {"type": "AnimationTrack", "assets": [
                           {"type": "RAnimationClip", "bundle": "anims/ui", "name": "fade.anim"},
                           {"type": "RAnimationClip", "bundle": "anims/ui", "name": "fade.anim"},
                           {"type": "AnimationClip", "bundle": "anims/ui", "name": "fade.anim"}]}]}})");
    Boot();
    const auto countUsers = [] {
        const auto& clips = RGUIAnimationClipPools::Instance().pools;
        return std::tuple(AssetLoadPools::GetAssetPoolsInType(&kPlayableAssetType)->GetRefCount("cg", "intro.timeline"),
                          clips.GetRefCount("anims/ui", "slide.anim"), clips.GetRefCount("anims/ui", "fade.anim"));
    };
    LoadWithAttachments("scene");
    // fade.anim has one user here even though, as the recorder shows further down, it is asked for
    // more than once.
    EXPECT_EQ(countUsers(), std::tuple(1, 1, 1));
    Pass(1.1);
    EXPECT_EQ(countUsers(), std::tuple(0, 0, 0));

    // What is asked for: a clip given by guid once, one named by its bundle and asset as often as it is named, and a
    // host clip as an engine clip while the engine's animator runs.
    struct Recorder final : IPreloadPools {
        void LoadAsset(std::string_view bundleName, std::string_view assetName, PreloadType type, LoadPriority,
                       Completion complete) override {
            asked.push_back(Format("{0} {1}/{2}", type, bundleName, assetName));
            // Answering inside the call means that LoadAttachAsset has reported completion by the
            // time it returns, so isDone can be checked without waiting.
            complete(0, nullptr);
        }
        void Release(PreloadType, int) override {}
        host::GameObject* DetectionPrefab(std::string_view, std::string_view) override { return nullptr; }
        bool TryLoadPrefabLod(std::string_view, std::string_view) override { return false; }
        bool IsPrefabLodLoadComplete(std::string_view, std::string_view) override { return true; }
        bool IsUILodSyncLoading() override { return false; }
        std::vector<std::string> asked;
    };
    host::GameObject* prefab = nullptr;
    // If the load yields null or something other than a GameObject, the cast leaves prefab null
    // and the wait below fails before anything uses the pointer. The id is ignored, so the test
    // does not give this use back while it holds the raw pointer.
    AssetLoadPools::LoadAsset(
        "props", "scene.prefab", &kPrefabType,
        [&](int, host::Object* asset) { prefab = dynamic_cast<host::GameObject*>(asset); }, LoadPriority::Normal, false,
        false);
    ASSERT_TRUE(game.Await([&] { return prefab != nullptr; }));
    IPreloadPools* pools = WebGLPreLoad::GetPools();
    const KeptValues keep(RGUICore::isUseRAnimator);
    for (const bool isUseRAnimator : {false, true}) {
        // A new recorder each turn starts with an empty list, which the exact comparison below
        // needs.
        Recorder recorder;
        WebGLPreLoad::SetPools(&recorder);
        RGUICore::isUseRAnimator = isUseRAnimator;
        bool isDone = false;
        WebGLPreLoad::LoadAttachAsset(
            prefab, [&] { isDone = true; }, LoadPriority::Normal, 1);
        // The real pools go back before the recorder leaves scope; otherwise the preloader would
        // be left with a pointer to a destroyed object.
        WebGLPreLoad::SetPools(pools);
        EXPECT_TRUE(isDone);
        // Only the last of the five requests depends on the flag: "AnimationClip
        // anims/ui/fade.anim" when it is false, "RAnimationClip anims/ui/fade.anim" when it is
        // true.
        const std::string hostClip = isUseRAnimator ? "RAnimationClip" : "AnimationClip";
        EXPECT_THAT(recorder.asked,
                    testing::ElementsAre("PlayableAsset cg/intro.timeline", "RAnimationClip anims/ui/slide.anim",
                                         "RAnimationClip anims/ui/fade.anim", "RAnimationClip anims/ui/fade.anim",
                                         hostClip + " anims/ui/fade.anim"));
    }

    // Outside bundle mode nothing comes from bundles, so no attachment is asked for.
    const KeptValues keepMode(SystemInfos::s_isAssetBundle);
    SystemInfos::s_isAssetBundle = false;
    Recorder recorder;
    WebGLPreLoad::SetPools(&recorder);
    bool isDone = false;
    WebGLPreLoad::LoadAttachAsset(
        prefab, [&] { isDone = true; }, LoadPriority::Normal, 1);
    WebGLPreLoad::SetPools(pools);
    // Completion is still reported when there is nothing to load, so a caller waiting for the
    // attachments is not left hanging.
    EXPECT_TRUE(isDone);
    EXPECT_THAT(recorder.asked, testing::ElementsAre());
}

TEST_F(Preloading, AttachmentsGoBackInTheOrderTheyWereAskedForAndBehindWhatTheirCompletionStarted) {
    game.Write("assets/anims/ui/slide.anim.json", R"({"wrapMode": "ClampForever", "curves": [{"path": "Panel",
        "component": "Orrin_RectTransform", "property": "m_AnchoredPosition_x", "keys": [[0, 10], [1, 110]]}]})")
        .Write("assets/cg/intro.timeline.json", R"({"tracks": [{"name": "Caption", "type": "RAnimationTrack",
            "clips": [{"start": 0, "duration": 1, "fields": {"bindGoPath": "Caption", "stateName": "slide.anim"}}]}]})")
        .Write("assets/props/scene.prefab.json", R"({"TimelineAssetAttach": {"timeline": "cg/intro.timeline",
            "tracks": [{"type": "RAnimationTrack", "assets": [{"type": "RAnimationClip", "asset": "anims/ui/slide.anim"}]}]}})");
    Boot();
    LoadWithAttachments("scene");
    host::GameObject* prefab = nullptr;
    AssetLoadPools::LoadAsset(
        "props", "scene.prefab", &kPrefabType,
        [&](int, host::Object* asset) { prefab = dynamic_cast<host::GameObject*>(asset); }, LoadPriority::Normal, false,
        false);
    ASSERT_TRUE(game.Await([&] { return prefab != nullptr; }));
    IPreloadPools* pools = WebGLPreLoad::GetPools();
    HeldPools held(*pools);
    WebGLPreLoad::SetPools(&held);

    // Answered the other way round, they still go back as they were asked for: the timeline, then its clip.
    WebGLPreLoad::LoadAttachAsset(prefab, nullptr, LoadPriority::Normal, 0);
    held.AnswerLastFirst();
    WebGLPreLoad::Update();
    EXPECT_THAT(held.released, testing::ElementsAre("intro.timeline", "slide.anim"));

    // Answered at once, what the completion preloads is listed first, and the walk from the back reaches it last.
    held.released.clear();
    // From here each request completes inside LoadAsset, so the completion below runs, and asks
    // for tree.prefab, while LoadAttachAsset is still on the stack. Ids carry on from 1002, as
    // asked was not cleared.
    held.isAnsweringAtOnce = true;
    WebGLPreLoad::LoadAttachAsset(
        prefab,
        [] {
            WebGLPreLoad::LoadAsset("props", "tree.prefab", PreloadType::GameObject, nullptr, LoadPriority::Normal, 0,
                                    false);
        },
        LoadPriority::Normal, 0);
    WebGLPreLoad::Update();
    EXPECT_THAT(held.released, testing::ElementsAre("intro.timeline", "slide.anim", "tree.prefab"));
    // Must be reached before held is destroyed. The checks since it was installed are EXPECTs for
    // that reason: a failing ASSERT would return early and leave the preloader pointing at it.
    WebGLPreLoad::SetPools(pools);
}

TEST_F(Preloading, AnAttachmentThatFailsOrIsGivenUpHoldsNothingUp) {
    Boot();
    Break("skins");
    Run("id = GameObjects.LuaCreateAndAttachInId(Id'props', Id'rock.prefab', false, Fun(Note), Normal)");
    ASSERT_TRUE(AwaitWithTime([&] { return game.Eval("NoteCount()") == "1"; }));
    // The callback arrives with the instance although its texture could not be loaded.
    EXPECT_THAT(game.Eval("Notes()"), testing::HasSubstr(":rock"));
    Run("GameObjects.Release(id)");
    game.GetServer().ClearFaults();

    game.Restart();
    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "skins_"});
    Run("id = GameObjects.LuaCreateAndAttachInId(Id'props', Id'tree.prefab', false, Fun(Note), Normal)");
    // Waits until the texture's request is really on its way, so that the release below gives up a
    // load in progress and not one that has yet to start.
    ASSERT_TRUE(game.Await([&] { return game.GetServer().GetHeldCount() == 1; }));
    Run("GameObjects.Release(id)");
    game.GetServer().ClearFaults();
    // The abandoned load still runs to its end and both assets arrive. What matters comes after:
    // no callback is made, and nothing keeps them from expiring.
    ASSERT_TRUE(game.Await([&] { return AreLoaded("tree") == std::pair(true, true); }));
    LetEverythingExpire();
    EXPECT_EQ(game.Eval("NoteCount()"), "0");
    EXPECT_EQ(AreLoaded("tree"), std::pair(false, false));
}

// Covers both ways to make a template resident, rock through game.json and tree through the Lua
// call. bush is neither, and its expiry proves that the time allowed was long enough for the other
// two to have gone.
TEST_F(Preloading, AResidentTemplatesAttachmentsNeverExpire) {
    game.Write("game.json", R"({"resident": {"withAttachments": ["rock.prefab"]}})");
    Boot();
    Run("LuaCall.SetDonotDestroyGoAndAttach('props', 'tree.prefab')");
    for (const char* name : {"rock", "tree", "bush"}) {
        LoadWithAttachments(name);
        // LoadWithAttachments left the request's id in a global named after the template. Giving
        // it back leaves residency as the only thing that can keep the attachments.
        Run(Format("AssetLoadPools.Release({0})", name));
    }
    LetEverythingExpire();
    EXPECT_EQ(AreLoaded("rock"), std::pair(true, true));
    EXPECT_EQ(AreLoaded("tree"), std::pair(true, true));
    EXPECT_EQ(AreLoaded("bush"), std::pair(false, false));
}

TEST_F(Preloading, TheGamesListFollowsTheRoleThroughEveryKindOfPool) {
    WritePicture("uis/icons_atlas/gem.png", 2, 2);
    WritePicture("uis/rawimages/hall/hall.png", 64, 64);
    // The levels sit around the edge of what is loaded ahead. At role level 5 the entry of level 9
    // is loaded and the one of level 10 is not; at level 6 the latter follows, so the reach is
    // four levels. The entry with "prof" 2 does not match the role set below, and missing.prefab
    // is never written, which must not stop the entries after it.
    game.Write("assets/uis/bag_prefab/bag.prefab.json", "{}")
        .Write("game.json", R"({
        "uiLods": {"packs": {"bag": ["uis/rawimages/hall"]}, "templates": {"uis/bag_prefab/bag.prefab": ["bag"]}},
        "preDownload": [{"entries": [{"name": "meshes", "level": 5}]}],
        "preLoad": [{"entries": [
            {"asset": "skins/rock.png", "type": "Texture", "level": 5},
            {"asset": "skins/bush.png", "type": "Texture", "level": 5, "prof": 2},
            {"asset": "props/missing.prefab", "type": "GameObject", "level": 5},
            {"asset": "props/rock.prefab", "type": "GameObject", "level": 6},
            {"asset": "uis/bag_prefab/bag.prefab", "type": "GameObject", "level": 6},
            {"asset": "uis/icons_atlas/)" +
                                std::string(RGUISpriteAtlasPools::imageAtlasName) + R"(",
             "type": "SpriteAtlas", "level": 7},
            {"asset": "meshes/rock.obj", "type": "Mesh", "level": 9},
            {"asset": "meshes/tree.obj", "type": "Mesh", "level": 10}]}]})");
    Boot();
    Run("WebGLGameEngineEvent.OnSetNowRole(5, 1, 0) GameRoot.Instance:PreDownloadGameScene(0, '')");
    ASSERT_TRUE(game.Await([&] { return CountUsers("rock") == std::pair(1, 1); }));
    // Gives entries that should have been left out time to show up, so that the two checks for
    // absence mean something.
    StepSeconds(1);
    EXPECT_EQ(AreLoaded("bush"), std::pair(false, false));
    EXPECT_EQ(AreLoaded("tree"), std::pair(false, false));
    // Two entries name templates in props, yet one request is expected.
    EXPECT_EQ(game.GetServer().CountRequests("rguis/rgui_props"), 1);
    // No entry of the list names hall.png. It comes in through the pack that "uiLods" ties to
    // bag.prefab, which is on the list.
    EXPECT_TRUE(UILods::TryGetLodTexture("hall.png"));
    EXPECT_EQ(
        RGUISpriteAtlasPools::Instance().pools.GetRefCount("uis/icons_atlas", RGUISpriteAtlasPools::imageAtlasName), 1);

    Run("WebGLGameEngineEvent.OnRoleLevelUp(6)");
    // Looks at the mesh alone, because the list has no entry for tree's texture.
    ASSERT_TRUE(game.Await([&] { return CountUsers("tree").second == 1; }));
    LetEverythingExpire();
    // Preloaded assets are held for a time and not for the whole run: once that is over, even
    // those asked for at the new level are gone.
    EXPECT_EQ(meshes.GetMeshCount(), 0);
    EXPECT_EQ(AreLoaded("rock"), std::pair(false, false));
}

TEST_F(Preloading, ARestartHalfWayLeavesTheNextRunItsOwnList) {
    game.Write("game.json", R"({"preLoad": [{"entries": [{"asset": "skins/rock.png", "type": "Texture"},
                                                         {"asset": "meshes/rock.obj", "type": "Mesh"}]}]})");
    constexpr std::string_view kStart =
        "WebGLGameEngineEvent.OnSetNowRole(1, 1, 0) GameRoot.Instance:PreDownloadGameScene(0, '')";
    // Holding the texture's answer keeps the first entry unfinished, so the restart falls in the
    // middle of the list.
    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "skins_"});
    Boot();
    Run(kStart);
    ASSERT_TRUE(game.Await([&] { return game.GetServer().GetHeldCount() == 1; }));
    // Lets the held answer go just before the restart. Neither that late texture nor the mesh
    // listed after it may turn up in the new run, which has not started its own list yet.
    game.GetServer().ClearFaults();
    game.Restart();
    StepSeconds(1);
    EXPECT_EQ(AreLoaded("rock"), std::pair(false, false));

    Run(kStart);
    // Exactly one user each: a remnant of the first run's list would show as a second user or keep
    // the new list from finishing.
    EXPECT_TRUE(game.Await([&] { return CountUsers("rock") == std::pair(1, 1); }));
}

}  // namespace
}  // namespace skiff::test
