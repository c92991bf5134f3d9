// Loading ahead of need, and what stays for the whole run, through the real pools.

#include "loading/preload.h"

#include "assets/fixture.h"
#include "assets/sprites/sprite_pools.h"
#include "assets/ui_lods.h"

namespace skiff::test {
namespace {

class Preloading : public AssetsTest {
protected:
    Preloading() {
        for (const char* name : {"rock", "tree", "bush"}) WriteModel(name);
    }

    /// The template "props/<name>.prefab", which shows its one texture through two materials.
    void WriteModel(std::string_view name) {
        WriteMesh(Format("meshes/{0}.obj", name));
        WritePicture(Format("skins/{0}.png", name), 2, 2);
        for (const char* part : {"body", "head"})
            game.Write(Format("materials/{0}_{1}.mat.json", name, part),
                       Format(R"({{"shader": "Qel/Unlit", "properties": {{"_MainTex": "skins/{0}.png"}}}})", name));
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
        ASSERT_TRUE(game.AwaitLua("NoteCount() == 1"));
        Run("Notes()");
    }

    /// Of a model's texture and of its mesh.
    std::pair<int, int> CountUsers(std::string_view name) {
        return {textures.pools.GetRefCount("skins", Format("{0}.png", name)),
                meshes.pools.GetRefCount("meshes", Format("{0}.obj", name))};
    }
    std::pair<bool, bool> AreLoaded(std::string_view name) {
        return {textures.pools.IsExistsAsset("skins", Format("{0}.png", name)),
                meshes.pools.IsExistsAsset("meshes", Format("{0}.obj", name))};
    }

    /// Longer than anything idle is kept.
    static void LetEverythingExpire() {
        for (int round = 0; round < 4; ++round) Pass(1000);
    }

    MeshPools& meshes = MeshPools::Instance();
};

TEST_F(Preloading, AttachmentsAreHeldOnceEachAndOnlyUntilAnInstanceCanHaveTakenThem) {
    Boot();
    LoadWithAttachments("rock");
    EXPECT_EQ(CountUsers("rock"), std::pair(1, 1));
    Pass(1.1);
    EXPECT_EQ(CountUsers("rock"), std::pair(0, 0));
}

TEST_F(Preloading, AnAttachmentThatFailsOrIsGivenUpHoldsNothingUp) {
    Boot();
    Break("skins");
    Run("id = GameObjects.LuaCreateAndAttachInId(Id'props', Id'rock.prefab', false, Fun(Note), Normal)");
    ASSERT_TRUE(AwaitWithTime([&] { return game.Eval("NoteCount()") == "1"; }));
    EXPECT_THAT(game.Eval("Notes()"), testing::HasSubstr(":rock"));
    Run("GameObjects.Release(id)");
    game.GetServer().ClearFaults();

    game.Restart();
    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "skins_"});
    Run("id = GameObjects.LuaCreateAndAttachInId(Id'props', Id'tree.prefab', false, Fun(Note), Normal)");
    ASSERT_TRUE(game.Await([&] { return game.GetServer().GetHeldCount() == 1; }));
    Run("GameObjects.Release(id)");
    game.GetServer().ClearFaults();
    ASSERT_TRUE(game.Await([&] { return AreLoaded("tree") == std::pair(true, true); }));
    LetEverythingExpire();
    EXPECT_EQ(game.Eval("NoteCount()"), "0");
    EXPECT_EQ(AreLoaded("tree"), std::pair(false, false));
}

TEST_F(Preloading, AResidentTemplatesAttachmentsNeverExpire) {
    game.Write("game.json", R"({"resident": {"withAttachments": ["rock.prefab"]}})");
    Boot();
    Run("LuaCall.SetDonotDestroyGoAndAttach('props', 'tree.prefab')");
    for (const char* name : {"rock", "tree", "bush"}) {
        LoadWithAttachments(name);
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
    StepSeconds(1);
    EXPECT_EQ(AreLoaded("bush"), std::pair(false, false));
    EXPECT_EQ(AreLoaded("tree"), std::pair(false, false));
    EXPECT_EQ(game.GetServer().CountRequests("rguis/rgui_props"), 1);
    EXPECT_TRUE(UILods::TryGetLodTexture("hall.png"));
    EXPECT_EQ(
        RGUISpriteAtlasPools::Instance().pools.GetRefCount("uis/icons_atlas", RGUISpriteAtlasPools::imageAtlasName), 1);

    Run("WebGLGameEngineEvent.OnRoleLevelUp(6)");
    ASSERT_TRUE(game.Await([&] { return CountUsers("tree").second == 1; }));
    LetEverythingExpire();
    EXPECT_EQ(meshes.GetMeshCount(), 0);
    EXPECT_EQ(AreLoaded("rock"), std::pair(false, false));
}

TEST_F(Preloading, ARestartHalfWayLeavesTheNextRunItsOwnList) {
    game.Write("game.json", R"({"preLoad": [{"entries": [{"asset": "skins/rock.png", "type": "Texture"},
                                                         {"asset": "meshes/rock.obj", "type": "Mesh"}]}]})");
    constexpr std::string_view kStart =
        "WebGLGameEngineEvent.OnSetNowRole(1, 1, 0) GameRoot.Instance:PreDownloadGameScene(0, '')";
    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "skins_"});
    Boot();
    Run(kStart);
    ASSERT_TRUE(game.Await([&] { return game.GetServer().GetHeldCount() == 1; }));
    game.GetServer().ClearFaults();
    game.Restart();
    StepSeconds(1);
    EXPECT_EQ(AreLoaded("rock"), std::pair(false, false));

    Run(kStart);
    EXPECT_TRUE(game.Await([&] { return CountUsers("rock") == std::pair(1, 1); }));
}

}  // namespace
}  // namespace skiff::test
