/*
 * Draws small scenes from end to end and judges them by the pixels of their screenshots. The
 * fixture writes two scenes from one template, alike but for id, fog colour and mesh folder, so a
 * difference between their pictures comes from the fog. A test then boots the game, switches off
 * the UI layers, loads a scene through Lua and waits on a Lua global that the callback sets. One
 * test compares the floor under the reduced and the full lightmap; the other compares a ball hung
 * on the scene's stand under two fogs.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "host/gfx/image.h"
#include "host/scene/game_object.h"
#include "render/objects/texture_object.h"
#include "scene/lightmap.h"
#include "scene/scene_engine.h"
#include "scene/scene_loads.h"
#include "scene/single_scenes.h"
#include "serve/server.h"
#include "support/game/game.h"

namespace skiff::test {
namespace {

// A floor under a baked lightmap, a camera of the scene looking over it, a light from straight above, and a stand far
// enough off that the fog tints what is put there.
constexpr std::string_view kLit = R"({{
    "id": {0},
    "environment": {{"ambientMode": "Flat", "ambientLight": [0.15, 0.15, 0.15],
                     "fog": {{"mode": "Linear", "color": {1}, "start": 4, "end": 40}}}},
    "lightmaps": [{{"color": "scenes/lm_full/floor.png", "reduced": "scenes/lm/floor_lod.png"}}],
    "renderers": [{{"name": "floor", "mesh": "scenes/mesh/{2}/high/plane.mesh", "material": "white.mat",
                    "position": [0, 0, 6], "scale": [10, 1, 10], "lightmapIndex": 0,
                    "cullingDistance": "CullNone", "priority": "High"}}],
    "cameras": [{{"name": "eye", "position": [0, 3, -5], "rotation": [15, 0, 0], "fieldOfView": 60,
                  "backgroundColor": [0, 0, 0, 1]}}],
    "lights": [{{"type": "Directional", "rotation": [90, 0, 0], "color": [1, 1, 1], "intensity": 1}}],
    "emptys": [{{"link": "stand", "position": [0, 3, 20]}}]
}})";

// A square of side 1 facing up. Both UV sets run once from 0 to 1 over it, so an image mapped by
// either is shown once, whatever the scale. This text is written as it stands, so its braces are
// single, while those of `kLit` are doubled for `Format`.
constexpr std::string_view kPlane =
    R"({"positions": [[-0.5, 0, -0.5], [-0.5, 0, 0.5], [0.5, 0, 0.5], [0.5, 0, -0.5]],
        "normals": [[0, 1, 0], [0, 1, 0], [0, 1, 0], [0, 1, 0]],
        "uv0": [[0, 0], [0, 1], [1, 1], [1, 0]], "uv1": [[0, 0], [0, 1], [1, 1], [1, 0]],
        "triangles": [0, 1, 2, 0, 2, 3]})";

// The number of cells along a side is `size / cell`: 256 by 16 gives sixteen and 64 by 16 gives
// four, which is how a picture tells the two lightmaps apart.
std::string Checker(int size, int cell) {
    host::Image image(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool isLight = (x / cell + y / cell) % 2 == 0;
            // The dark cells stay above 0, as `Changes` skips pixels whose green is 0.
            image.SetPixel(x, y, isLight ? Color32{255, 255, 255, 255} : Color32{30, 30, 30, 255});
        }
    }
    const Bytes png = host::EncodePng(image);
    // The length is passed along because a PNG holds zero bytes, at which a plain C string would
    // end.
    return {reinterpret_cast<const char*>(png.data()), png.size()};
}

/// A ball of radius 1 about its centre.
std::string Sphere() {
    constexpr int kRings = 12, kSegments = 16;
    std::string positions, triangles;
    for (int ring = 0; ring <= kRings; ++ring) {
        const float polar = std::numbers::pi_v<float> * static_cast<float>(ring) / kRings;
        // Runs to `kSegments` inclusive, so a ring has 17 vertices, the last on the same place as
        // the first. The triangles can then close the ball without wrapping their indices.
        for (int segment = 0; segment <= kSegments; ++segment) {
            const float azimuth = 2 * std::numbers::pi_v<float> * static_cast<float>(segment) / kSegments;
            positions +=
                Format("{0}[{1}, {2}, {3}]", positions.empty() ? "" : ", ", std::sin(polar) * std::cos(azimuth),
                       std::cos(polar), std::sin(polar) * std::sin(azimuth));
        }
    }
    for (int ring = 0; ring < kRings; ++ring) {
        for (int segment = 0; segment < kSegments; ++segment) {
            // `a` is on this ring and `b` right below it on the next. Ring 1, segment 2 gives a =
            // 19 and b = 36, so the triangles 19, 20, 37 and 19, 37, 36.
            const int a = ring * (kSegments + 1) + segment, b = a + kSegments + 1;
            triangles += Format("{0}{1}, {2}, {3}, {1}, {3}, {4}", triangles.empty() ? "" : ", ", a, a + 1, b + 1, b);
        }
    }
    // The positions serve as normals too: on a ball of radius 1 about the origin they already have
    // length 1 and point outwards.
    return Format(R"({{"positions": [{0}], "normals": [{0}], "triangles": [{1}]}})", positions, triangles);
}

// `SetUp` writes the files but does not boot, so that a test can still put faults on the server
// first.
class ScenePixels : public ::testing::Test {
protected:
    void SetUp() override {
        game.Write("scenes/dusk_main.scene.json", Format(kLit, 3001, "[0.9, 0.2, 0.1]", "dusk"));
        game.Write("scenes/cold_main.scene.json", Format(kLit, 3002, "[0.1, 0.3, 0.9]", "cold"));
        for (const char* scene : {"dusk", "cold"}) {
            game.Write(Format("assets/scenes/mesh/{0}/high/plane.mesh.json", scene), kPlane);
        }
        game.Write("assets/scenes/lm_full/floor.png", Checker(256, 16));
        game.Write("assets/scenes/lm/floor_lod.png", Checker(64, 16));
        game.Write("materials/white.mat.json", R"({"shader": "Qel/Lit"})");
        game.Write("assets/meshes/ball/ball.mesh.json", Sphere());
        game.Write("assets/models/ball/ball.prefab.json", R"({"name": "Ball",
            "MeshAttach": {"meshes": [{"mesh": "meshes/ball/ball.mesh"}]},
            "MaterialAttach": {"materials": [{"material": "white.mat"}]},
            "MeshFilter": {}, "MeshRenderer": {}})");
        game.Set("isUseRBatch", "false");
    }

    /// Only the scene's camera draws: the boot's loading view goes.
    void BootWithoutUi() {
        game.Boot();
        for (const char* layer : {"GameRoot/LoaderLayer", "GameRoot/UILayer"}) {
            if (host::GameObject* object = host::GameObject::Find(layer)) object->SetActive(false);
        }
    }

    void Load(std::string_view name) {
        ASSERT_EQ(game.Run(Format("RSceneLoads.LoadScene('{0}', function(ok) loaded = ok end)", name)), "");
        ASSERT_TRUE(game.AwaitLua("loaded ~= nil"));
        // The global outlives this call. Left set, it would end the wait of the next `Load` before
        // its scene is there.
        ASSERT_EQ(game.Run("loaded = nil"), "");
    }

    /// Light and dark runs along a row of the floor, counted as changes across the middle of its brightness.
    static int Changes(const host::Image& picture, int y) {
        int least = 255, most = 0;
        for (int x = 0; x < picture.width; ++x) {
            const int g = picture.GetPixel(x, y).g;
            if (g == 0) continue;
            least = std::min(least, g), most = std::max(most, g);
        }
        const int middle = (least + most) / 2;
        int changes = 0;
        std::optional<bool> wasLight;
        for (int x = 0; x < picture.width; ++x) {
            const int g = picture.GetPixel(x, y).g;
            if (g == 0) continue;
            const bool isLight = g > middle;
            // `wasLight` is empty until the first drawn pixel, which therefore counts as no
            // change.
            changes += wasLight && isLight != *wasLight;
            wasLight = isLight;
        }
        // A nearly even row would count noise as cells, so a spread under 8 gives 0. So does a row
        // with nothing drawn, where the spread is 0 - 255.
        return most - least < 8 ? 0 : changes;
    }

    Game game{{256, 192}};
};

// The hold is set before the boot, so the full lightmap cannot arrive before the first screenshot.
// Clearing the faults lets it through, and the test waits for the width to turn from 64 to 256.
TEST_F(ScenePixels, TheFloorShowsTheReducedCheckerThenTheFullOne) {
    // The full lightmap's bundle is slow to come.
    game.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "scenes/lm_full"});
    BootWithoutUi();
    Load("dusk_main");
    RSceneLightmap& lightmap = RSceneEngine::GetMainScenes().Shown().GetLightmap();
    ASSERT_NE(lightmap.GetLightmapForBatchDraw(0), nullptr);
    ASSERT_EQ(lightmap.GetLightmapForBatchDraw(0)->GetWidth(), 64) << "the reduced lightmap";
    // Half of the 192 rows. The camera is 3 above the floor and tilted down by 15 degrees, so it
    // meets the floor about 3 / tan 15° = 11.2 ahead, at z 6.2, close to the floor's centre.
    constexpr int kFloorRow = 96;
    const int reduced = Changes(game.Screenshot("lightmap_reduced"), kFloorRow);
    game.GetServer().ClearFaults();
    ASSERT_TRUE(game.Await([&] { return lightmap.GetLightmapForBatchDraw(0)->GetWidth() == 256; }));
    const int full = Changes(game.Screenshot("lightmap_full"), kFloorRow);
    // Four cells in a row meet at 3 edges and sixteen at 15, so both bounds leave room for an edge
    // lost to blur.
    EXPECT_GE(reduced, 2) << "four cells across";
    EXPECT_GT(full, 2 * reduced) << "sixteen cells across";
}

TEST_F(ScenePixels, ABallOfATemplateIsFoggedAndLitFromAboveAndTheNextSceneChangesIt) {
    BootWithoutUi();
    Load("dusk_main");
    ASSERT_EQ(
        game.Run(
            "GameObjects.Create('models/ball', 'ball.prefab', false, function(_, go) ball = go end, LoadPriority.High, "
            "RSceneEngine.GetLinkTransform('stand'))"),
        "");
    ASSERT_TRUE(game.AwaitLua("ball"));
    StepFrames(4);
    // The ball stands 20 units off, in the upper middle of the picture.
    const host::Image dusk = game.Screenshot("ball_dusk");
    // Above the floor's far edge, only the ball is drawn.
    constexpr int kAboveTheFloor = 120;
    // Rows count upwards. The floor's far edge falls near row 109 and the ball's centre near row
    // 141, so the scan from 120 meets the ball alone; `bottom` keeps the first row brighter than
    // 20 and `top` the last.
    int top = -1, bottom = -1;
    for (int y = kAboveTheFloor; y < dusk.height; ++y) {
        if (dusk.GetPixel(dusk.width / 2, y).g > 20) bottom = bottom < 0 ? y : bottom, top = y;
    }
    ASSERT_GT(top, bottom) << "the ball is in the picture";
    // One pixel in from either end, away from the outline, where the ball may be mixed with the
    // black background.
    const Color32 upper = dusk.GetPixel(dusk.width / 2, top - 1), lower = dusk.GetPixel(dusk.width / 2, bottom + 1);
    const auto brightness = [](Color32 c) { return c.r + c.g + c.b; };
    EXPECT_GT(brightness(upper), brightness(lower) + 15)
        << "lit from above: " << ToText(upper) << " over " << ToText(lower);
    // The light and the ambient are without colour, so red over blue comes from the fog.
    EXPECT_GT(upper.r, upper.b + 20) << "the dusk's fog is red: " << ToText(upper);

    // The ball went with its scene's stand: the cold scene gets one of its own.
    Load("cold_main");
    // `ball` is cleared first, or the wait below would end at once on the value from the dusk
    // scene.
    ASSERT_EQ(game.Run("ball = nil; GameObjects.Create('models/ball', 'ball.prefab', false, function(_, go) ball = go "
                       "end, LoadPriority.High, RSceneEngine.GetLinkTransform('stand'))"),
              "");
    ASSERT_TRUE(game.AwaitLua("ball"));
    StepFrames(4);
    // The dusk picture's `top` still fits, as both scenes share camera and stand.
    const Color32 cold = game.Screenshot("ball_cold").GetPixel(dusk.width / 2, top - 1);
    EXPECT_GT(cold.b, cold.r) << "the cold scene's fog is blue: " << ToText(cold);
}

}  // namespace
}  // namespace skiff::test
