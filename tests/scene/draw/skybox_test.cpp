/*
 * Loads small scenes written as JSON into a test game and checks their skies by the middle pixel
 * of a rendered picture, by the state of the sky part and by counts of held assets. A case first
 * writes its files, settings and download faults, then loads a scene, which boots the game the
 * first time, and then places a camera if it needs one. The sky's mesh and small texture come with
 * the scene, while the large texture follows as a separate full set that has to be waited for. The
 * last cases repeat the main checks under each way of drawing a frame.
 */
#include "scene/draw/skybox.h"
#include "assets/sprites/texture_pools.h"
#include "host/gfx/image.h"
#include "host/http/request.h"
#include "host/loop/time.h"
#include "render/batch/batch_core.h"
#include "render/batch/command_buffer.h"
#include "render/batch/global_buffers.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/texture_object.h"
#include "render/pipeline/base_context.h"
#include "scene/index/scene_downloader.h"
#include "scene_draw_fixture.h"
#include "support/graphics.h"

namespace skiff::test {
namespace {

// The byte count is passed along with the pointer because PNG data contains zero bytes, at which a
// string built from the pointer alone would end.
std::string Png(Color32 color, int size) {
    host::Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) image.SetPixel(x, y, color);
    const Bytes png = host::EncodePng(image);
    return {reinterpret_cast<const char*>(png.data()), png.size()};
}

// The reduced and the full texture lie in different folders, so a download fault can hit the full
// one and leave the reduced one alone.
constexpr std::string_view kTexturedSky = R"({"id": 1001, "skybox": {"mesh": "skymesh/dome.mesh",
    "reducedTexture": "sky/blue.png", "texture": "skyhd/red.png"}})";
// Each band is one pure channel, so a single pixel tells which band the camera looks at.
constexpr std::string_view kToonSky = R"({"id": 1002, "skybox": {"mesh": "skymesh/dome.mesh", "toon": {
    "top": [1, 0, 0, 1], "middle": [0, 1, 0, 1], "bottom": [0, 0, 1, 1], "skyPos": 0.5}}})";

class Sky : public SceneDrawTest {
protected:
    // Only writes content and does not boot, so a test can still add files, faults and settings
    // before its first Load. The textures differ in colour and in width, 8 against 32, so both a
    // pixel and GetWidth tell which one the dome wears.
    void SetUp() override {
        game.Write("assets/skymesh/dome.mesh.json", DomeMesh());
        game.Write("assets/sky/blue.png", Png({0, 0, 255, 255}, 8));
        game.Write("assets/skyhd/red.png", Png({255, 0, 0, 255}, 32));
        game.Write("scenes/harbour_main.scene.json", kTexturedSky);
        game.Write("scenes/isle_main.scene.json", kToonSky);
    }

    // Looks the part up in the shown scene on every call, so after a second Load it yields the new
    // scene's sky. The cast is unchecked and the slot must hold a sky.
    RSceneSkybox& Skybox() { return *static_cast<RSceneSkybox*>(Shown().GetPart(RScenePartSlot::Skybox)); }
    // Takes a fresh picture on every call, so a camera change made just before is measured. Seen
    // from the origin, the middle pixel is the part of the dome straight ahead.
    Color32 Middle() {
        const host::Image picture = game.Screenshot();
        return picture.GetPixel(picture.width / 2, picture.height / 2);
    }
    /// Moves the clock on while no request is under way, so that retries of a failing download come due.
    bool AwaitFullSet() {
        // LoadSucc means that the set has been worked through, not that its assets arrived: it is
        // also reached when the full texture fails for good. An empty list never satisfies the
        // condition, so do not wait this way for a sky that names no full texture.
        return game.Await([&] {
            if (host::Http::GetRunningCount() == 0) host::Clock::Advance(0.25);
            return !Skybox().GetLoadAssetList().empty() && Skybox().GetLoadState() == RSceneAssetLoadState::LoadSucc;
        });
    }
};

TEST_F(Sky, ShowsTheReducedTextureFirstAndTheFullOneInItsPlace) {
    Load("harbour_main");
    MakeCamera({0, 0, 0});
    RBackgroundDome& dome = Skybox().GetDome();
    ASSERT_NE(dome.GetTexture(), nullptr);
    ASSERT_NE(dome.GetMesh(), nullptr);
    // The full texture may already have arrived by the time Load returns, so the blue stage is
    // checked only if the 8 pixel texture is still in place.
    if (dome.GetTexture()->GetWidth() == 8) {
        EXPECT_THAT(Middle(), IsColor(Color32{0, 0, 255, 255})) << "the reduced one, while the full one loads";
    }
    ASSERT_TRUE(AwaitFullSet());
    EXPECT_EQ(dome.GetTexture()->GetWidth(), 32);
    EXPECT_THAT(Middle(), IsColor(Color32{255, 0, 0, 255}));
    game.Screenshot("sky_textured");
}

TEST_F(Sky, TheScenesDownloaderHoldsItsSkyAndTheReducedTexturesOfItsMaterials) {
    game.Write("materials/small.mat.json", R"({"shader": "Qel/Lit",
        "properties": {"_MainTex": {"texture": "texfull/a.png", "reduced": "texsmall/a.png"}}})");
    for (const char* path : {"assets/texfull/a.png", "assets/texsmall/a.png"})
        game.Write(path, Png({255, 255, 255, 255}, 4));
    // Two renderers share one mesh and one material, and the mesh is the sky's as well, so the
    // list below also shows that a bundle needed several times is held once.
    game.Write("scenes/bay_main.scene.json", R"({"id": 1003, "skybox": {"mesh": "skymesh/dome.mesh",
        "reducedTexture": "sky/blue.png", "texture": "skyhd/red.png"}, "renderers": [
        {"mesh": "skymesh/dome.mesh", "material": "small.mat"}, {"mesh": "skymesh/dome.mesh", "material": "small.mat"}]})");
    Load("bay_main");
    const RSceneDownloader& downloader = RSceneEngine::GetOrCreateSceneDownloader("bay_main");
    EXPECT_THAT(downloader.GetAbNameSet(), testing::ElementsAre("skymesh", "sky", "texsmall", "scenes/mesh/bay/high"))
        << "neither the full sky nor the full texture of a material, and in the order they were collected, which is "
           "the "
           "order they are asked for";
}

TEST_F(Sky, KeepsTheReducedTextureWhenTheFullOneFails) {
    // Set before Load, because the download of the full set may start during the load.
    game.GetServer().AddFault({.match = "skyhd_"});
    Load("harbour_main");
    MakeCamera({0, 0, 0});
    // Passes although the texture failed; the width and the pixel below show what the dome kept.
    ASSERT_TRUE(AwaitFullSet());
    ASSERT_NE(Skybox().GetDome().GetTexture(), nullptr);
    EXPECT_EQ(Skybox().GetDome().GetTexture()->GetWidth(), 8);
    EXPECT_THAT(Middle(), IsColor(Color32{0, 0, 255, 255}));
}

TEST_F(Sky, AToonSkyShowsItsThreeColoursAndItsEmptyFullSetNeverCompletes) {
    Load("isle_main");
    host::Camera& camera = MakeCamera({0, 0, 0});
    camera.SetFieldOfView(90);
    EXPECT_TRUE(Skybox().GetLoadAssetList().empty());
    // The mesh is the one asset this scene names, so it alone makes up the reduced set.
    EXPECT_EQ(Skybox().GetLoadLodAssetList().size(), 1u);
    EXPECT_NE(Skybox().GetLoadState(), RSceneAssetLoadState::LoadSucc) << "the full set never completes";
    // A negative pitch looks up: -89 is almost the zenith, 0 the horizon and 89 almost the bottom.
    const auto look = [&](float pitch) {
        camera.GetTransform()->SetEulerAngles({pitch, 0, 0});
        return Middle();
    };
    // The tolerance of 40 admits some blending between bands, while a wrong pure band is off by
    // 255 in two channels and still fails.
    EXPECT_THAT(look(-89), IsColor(Color32{255, 0, 0, 255}, 40)) << "top";
    EXPECT_THAT(look(0), IsColor(Color32{0, 255, 0, 255}, 40)) << "horizon";
    EXPECT_THAT(look(89), IsColor(Color32{0, 0, 255, 255}, 40)) << "bottom";
    camera.GetTransform()->SetEulerAngles({0, 0, 0});
    game.Screenshot("sky_toon");
}

TEST_F(Sky, ReleaseGivesBackOnlyWhatItGotAndTheDomeDrawsNothing) {
    // With the full texture failing, its entry holds no asset, so Release must give back the
    // reduced texture and leave the empty entry alone.
    game.GetServer().AddFault({.match = "skyhd_"});
    Load("harbour_main");
    ASSERT_TRUE(AwaitFullSet());
    const RSceneSkybox::LoadAssetItem& full = Skybox().GetLoadAssetList().front();
    EXPECT_EQ(full.asset, nullptr);
    // Copies of the names, since they are needed after Release, whatever it does to the list they
    // come from.
    const std::string bundle = Skybox().GetLoadLodAssetList().front().abName;
    const std::string asset = Skybox().GetLoadLodAssetList().front().assetName;
    EXPECT_EQ(TexturePools::Instance().pools.GetRefCount(bundle, asset), 1);
    // Counted before Release, so the check below compares a difference and does not depend on how
    // many materials the rest of the game uses.
    const int materials = MaterialDatas::GetUsingMaterialCount();
    Skybox().Release();
    EXPECT_EQ(TexturePools::Instance().pools.GetRefCount(bundle, asset), 0);
    EXPECT_EQ(Skybox().GetDome().GetMaterial(), nullptr);
    EXPECT_EQ(MaterialDatas::GetUsingMaterialCount(), materials - 2)
        << "the dome's copy, and the sky material that nothing else holds";
}

TEST_F(Sky, ASkyWithoutItsReducedSetLogsWhatItLacksAndReportsAFailedLoad) {
    game.Write("scenes/part_main.scene.json", R"({"id": 1004, "skybox": {"texture": "skyhd/red.png"}})");
    // Passes in spite of the failed base assets, since Load only asks that the callback has run,
    // not that it was given true.
    Load("part_main");
    EXPECT_EQ(game.log.Count("[RSingleScenes] EnterScene，基础资源加载失败，将导致渲染问题: part_main"), 1)
        << "a failed sky, shown all the same";
    EXPECT_EQ(
        game.log.Count("[RSceneSkybox] Initialize，天空盒TextureLod纹理不存在，将导致转场景渲染效果不佳！part_main"),
        1);
    EXPECT_EQ(game.log.Count("[RSceneSkybox] Initialize，天空盒Mesh不存在，将导致转场景渲染效果不佳！part_main"), 1);
    EXPECT_EQ(game.log.Count("[SceneSkybox] 资源需要重新提取, 否则将影响渲染效果! part_main"), 1);
    // Neither a mesh nor a reduced texture is named, so nothing enters the reduced set.
    EXPECT_TRUE(Skybox().GetLoadLodAssetList().empty());
    EXPECT_EQ(Skybox().GetLoadAssetList().size(), 1u) << "the full texture alone";
}

TEST_F(Sky, AHeightFogBandTurnsItsKeywordOnAndTheBatchShadersHearTheSkysPlaceAndHeights) {
    game.Write("scenes/misty_main.scene.json", R"({"id": 1005, "skybox": {"mesh": "skymesh/dome.mesh",
        "textureST": [2, 3, 0.25, 0.5], "heightFog": {"top": 0.4, "bottom": -0.2},
        "toon": {"top": [1, 0, 0, 1], "middle": [0, 1, 0, 1], "bottom": [0, 0, 1, 1], "skyPos": 0.5}}})");
    Load("misty_main");
    const RMaterial* misty = Skybox().GetDome().GetMaterial();
    ASSERT_NE(misty, nullptr);
    EXPECT_TRUE(misty->IsKeywordEnabled("ENABLE_HEIGHT_FOG"));
    EXPECT_TRUE(misty->IsKeywordEnabled("ENABLE_TOON_COLOR"));
    using Rows = RBatchGlobalBuffers;
    // The row packs skyPos 0.5, fog top 0.4 and fog bottom -0.2 into x, y and z, with w left at
    // zero.
    EXPECT_EQ(Rows::GetRow(Rows::WeatherSkyTopParam), Vector4(0.5f, 0.4f, -0.2f, 0)) << "place, fog top and bottom";
    EXPECT_EQ(Rows::GetRow(Rows::WeatherSkyMainTexST), Vector4(2, 3, 0.25f, 0.5f));
    EXPECT_EQ(Rows::GetRow(Rows::WeatherSkyTopColor), Vector4(1, 0, 0, 1));
    EXPECT_EQ(Rows::GetRow(Rows::WeatherSkyBodColor), Vector4(0, 0, 1, 1));

    // A second scene in the same game: the keywords must be off on its material even though the
    // sky before it had turned them on. The material pointer from the first scene is not used past
    // this point.
    Load("harbour_main");
    const RMaterial* clear = Skybox().GetDome().GetMaterial();
    ASSERT_NE(clear, nullptr);
    EXPECT_FALSE(clear->IsKeywordEnabled("ENABLE_HEIGHT_FOG")) << "a sky without the band";
    EXPECT_FALSE(clear->IsKeywordEnabled("ENABLE_TOON_COLOR"));
}

// An editor's scene view draws the batch sky only while its debug switch is on; other cameras draw it regardless.
TEST_F(Sky, AnEditModeCameraDrawsTheBatchSkyOnlyWhileTheSceneViewSwitchIsOn) {
    // The switch is static and outlives the test, so the destructor turns it back on however the
    // test ends; otherwise later tests in the same process would find it off.
    struct Restore {
        ~Restore() { RBatchDebug::isUseSkyboxInSceneView = true; }
    } restore;
    UseRoad(Road::BatchFrames);
    Load("isle_main");
    // Records the sky into a new command buffer on each call, so the counts do not add up across
    // calls and no picture is needed.
    const auto commandsFor = [&](bool isEditModeCamera) {
        BasePipelineContext context;
        context.isEditModeCamera = isEditModeCamera;
        const auto cmd = RBatchCommandBuffer::Create("Sky");
        Skybox().BatchDraw(context, *cmd);
        return cmd->GetHostCmd()->GetCommandCount();
    };
    EXPECT_GT(commandsFor(true), 0);
    RBatchDebug::isUseSkyboxInSceneView = false;
    EXPECT_EQ(commandsFor(true), 0);
    EXPECT_GT(commandsFor(false), 0);
}

// A sky shader of its own may draw in more than one pass: forward frames draw them all, as a plain mesh draw does.
TEST_F(Sky, AForwardSkyDrawsEveryPassOfItsShader) {
    // Both passes cover the dome with an opaque colour, so the last one drawn decides the pixel:
    // blue if both ran, green if only the first did.
    game.Write("shaders/layered_sky.shader", R"(
@shader Test/LayeredSky
@queue Background
@pass Forward
@zwrite off
@vertex
void main() { gl_Position = _MatrixVP * _ObjectToWorld * vec4(aPosition.xyz, 1.0); }
@fragment
void main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }
@pass Haze
@zwrite off
@vertex
void main() { gl_Position = _MatrixVP * _ObjectToWorld * vec4(aPosition.xyz, 1.0); }
@fragment
void main() { fragColor = vec4(0.0, 0.0, 1.0, 1.0); }
)");
    // Written before Load, so that the sky's material already names the layered shader when the
    // game boots.
    game.Write("builtin/materials/skyboxweather.mat.json", R"({"shader": "Test/LayeredSky"})");
    UseRoad(Road::Forward);
    Load("isle_main");
    MakeCamera({0, 0, 0});
    EXPECT_THAT(Middle(), IsColor(Color32{0, 0, 255, 255})) << "the haze pass, drawn after the first";
}

class SkyRoads : public Sky, public ::testing::WithParamInterface<SceneDrawTest::Road> {};

TEST_P(SkyRoads, TheForwardOverrideAndTheBatchSkyAgree) {
    // The road has to be chosen before Load, which boots the game with these settings.
    UseRoad(GetParam());
    Load("isle_main");
    host::Camera& camera = MakeCamera({0, 0, 0});
    camera.SetFieldOfView(90);
    const auto look = [&](float pitch) {
        camera.GetTransform()->SetEulerAngles({pitch, 0, 0});
        // Draws one frame ahead of the one Middle measures, so a picture that trails the camera by
        // a frame does not fail the check.
        game.Screenshot();
        return Middle();
    };
    EXPECT_THAT(look(-89), IsColor(Color32{255, 0, 0, 255}, 40)) << "top";
    EXPECT_THAT(look(0), IsColor(Color32{0, 255, 0, 255}, 40)) << "horizon";
    EXPECT_THAT(look(89), IsColor(Color32{0, 0, 255, 255}, 40)) << "bottom";
    camera.GetTransform()->SetEulerAngles({0, 0, 0});
    // Both batch roads keep their picture under the same name.
    game.Screenshot(GetParam() == Road::Forward ? "sky_toon_forward" : "sky_toon_batch");
}

TEST_P(SkyRoads, ATexturedSkyShowsItsFullTexture) {
    UseRoad(GetParam());
    Load("harbour_main");
    MakeCamera({0, 0, 0});
    ASSERT_TRUE(AwaitFullSet());
    game.Screenshot();
    EXPECT_THAT(Middle(), IsColor(Color32{255, 0, 0, 255}));
}

TEST_P(SkyRoads, WithoutASkyTheLoadSucceedsAndTheMainCameraClearsEachFrame) {
    game.Write("scenes/bare_main.scene.json", R"({"id": 1003})");
    UseRoad(GetParam());
    Load("bare_main");
    EXPECT_EQ(game.Eval("loaded"), "true") << "no sky and no lightmaps to fetch";
    host::Camera& camera = MakeCamera();
    // A channel of 0.8 becomes 0.8 * 255 = 204. The two backgrounds share no channel, so green
    // left over from the first frame would show in the second.
    for (const auto& [background, expected] : {std::pair{Color(0, 0.8f, 0, 1), Color32{0, 204, 0, 255}},
                                               std::pair{Color(0.8f, 0, 0, 1), Color32{204, 0, 0, 255}}}) {
        camera.SetBackgroundColor(background);
        game.Screenshot();
        EXPECT_THAT(Middle(), IsColor(expected, 3)) << "the frame before is cleared away";
    }
}

TEST_P(SkyRoads, LoadingAndLeavingAUISceneLeavesTheMainSkysColours) {
    // Each band differs from the main sky's by a full channel, for instance top (255, 255, 0)
    // against (255, 0, 0), so a colour leaking from the UI scene exceeds the tolerance of 40.
    game.Write("scenes/cove_main.scene.json", R"({"id": 1004, "skybox": {"mesh": "skymesh/dome.mesh", "toon": {
        "top": [1, 1, 0, 1], "middle": [0, 1, 1, 1], "bottom": [1, 0, 1, 1], "skyPos": 0.5}}})");
    UseRoad(GetParam());
    Load("isle_main");
    host::Camera& camera = MakeCamera({0, 0, 0});
    camera.SetFieldOfView(90);
    const auto expectMainSky = [&](std::string_view when) {
        for (const auto& [pitch, color] :
             {std::pair{-89.0f, Color32{255, 0, 0, 255}}, std::pair{0.0f, Color32{0, 255, 0, 255}},
              std::pair{89.0f, Color32{0, 0, 255, 255}}}) {
            camera.GetTransform()->SetEulerAngles({pitch, 0, 0});
            game.Screenshot();
            EXPECT_THAT(Middle(), IsColor(color, 40)) << when << ", pitch " << pitch;
        }
    };
    ASSERT_EQ(game.Run("RSceneLoads.LoadUIScene('cove_main', function(ok) uiLoaded = ok end)"), "");
    ASSERT_TRUE(game.AwaitLua("uiLoaded ~= nil"));
    expectMainSky("with the UI scene loaded behind it");
    ASSERT_EQ(game.Run("RSceneEngine.SwitchSceneEnvironment(true)"), "");
    // Draws a frame while the UI scene's environment is active, so that its sky has had a chance
    // to overwrite shared colours before the switch back.
    game.Screenshot();
    ASSERT_EQ(game.Run("RSceneEngine.SwitchSceneEnvironment(false)"), "");
    expectMainSky("after a turn in the UI scene");
    ASSERT_EQ(game.Run("RSceneEngine.ReleaseUIScene()"), "");
    expectMainSky("once the UI scene has gone");
}

// Runs each of the four SkyRoads tests once per road, twelve runs in all.
INSTANTIATE_TEST_SUITE_P(Roads, SkyRoads,
                         ::testing::Values(SceneDrawTest::Road::Forward, SceneDrawTest::Road::BatchOpen,
                                           SceneDrawTest::Road::BatchFrames));

}  // namespace
}  // namespace skiff::test
