#include <tuple>

#include "core/system_infos.h"
#include "host/gfx/image.h"
#include "render/objects/texture_object.h"
#include "scene/draw/batch_draw.h"
#include "still_pictures.h"
#include "support/kept_values.h"

namespace skiff::test {
namespace {

using Road = SceneDrawTest::Road;

constexpr Vector2Int kScreen{480, 270};
constexpr int kLightmapSize = 16;

std::string Png(const host::Image& image) {
    const Bytes png = host::EncodePng(image);
    return {reinterpret_cast<const char*>(png.data()), png.size()};
}

/// A lightmap whose colour runs across both axes, so that a wrong scale-offset or slice shows.
std::string LightmapPng(int index) {
    host::Image image(kLightmapSize, kLightmapSize);
    for (int y = 0; y < kLightmapSize; ++y) {
        for (int x = 0; x < kLightmapSize; ++x) {
            const auto ramp = [](int v) { return static_cast<uint8_t>(64 + v * 12); };
            image.SetPixel(x, y, index == 0 ? Color32{ramp(x), ramp(y), 90, 255} : Color32{90, ramp(y), ramp(x), 255});
        }
    }
    return Png(image);
}

std::string SkyPng() {
    host::Image image(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            image.SetPixel(x, y, {static_cast<uint8_t>(x * 4), 40, static_cast<uint8_t>(y * 6), 255});
    return Png(image);
}

/// A unit quad facing the camera from both sides, with a second set of coordinates for its lightmap.
constexpr std::string_view kQuad = R"({"positions": [[-0.5, -0.5, 0], [-0.5, 0.5, 0], [0.5, -0.5, 0], [0.5, 0.5, 0]],
    "normals": [[0, 0, -1], [0, 0, -1], [0, 0, -1], [0, 0, -1]], "uv0": [[0, 0], [0, 1], [1, 0], [1, 1]],
    "uv1": [[0, 0], [0, 1], [1, 0], [1, 1]], "triangles": [0, 1, 2, 2, 1, 3, 0, 2, 1, 2, 3, 1]})";

/// A triangle unlike the quad, `tilt` turning its tip, so that every distinct mesh draws differently.
std::string Triangle(int tilt) {
    return Format(R"({{"positions": [[-0.4, -0.4, 0], [{0}, 0.4, 0], [0.4, -0.4, 0]],
        "normals": [[0, 0, -1], [0, 0, -1], [0, 0, -1]], "triangles": [0, 1, 2, 0, 2, 1]}})",
                  -0.4 + 0.01 * tilt);
}

struct Item {
    std::string mesh, material;
    Vector3 position, scale{1, 1, 1};
    int lightmapIndex = -1;
    Vector4 lightmapScaleOffset{1, 1, 0, 0};
    std::string link;
};

std::string ItemJson(const Item& i) {
    std::string json = Format(
        R"({{"mesh": "{0}", "material": "{1}", "position": [{2}, {3}, {4}], "scale": [{5}, {6}, {7}],
        "lightmapIndex": {8}, "lightmapScaleOffset": [{9}, {10}, {11}, {12}], "cullingDistance": "CullNone",
        "priority": "High")",
        i.mesh, i.material, i.position.x, i.position.y, i.position.z, i.scale.x, i.scale.y, i.scale.z, i.lightmapIndex,
        i.lightmapScaleOffset.x, i.lightmapScaleOffset.y, i.lightmapScaleOffset.z, i.lightmapScaleOffset.w);
    return json + (i.link.empty() ? "}" : Format(R"(, "link": "{0}"}})", i.link));
}

/// 79 lightmapped copies of one mesh over two lightmaps, one of them turning; three mirrored copies; copies of one
/// mesh in two materials of one shader; 80 distinct meshes; a turning object alone; a textured sky, height fog, and
/// plants near, halfway and far.
std::vector<Item> Items() {
    std::vector<Item> items;
    for (int i = 0; i < 79; ++i) {
        const Vector4 offset(0.5f, 0.5f, 0.5f * static_cast<float>(i % 2), 0.5f * static_cast<float>(i / 2 % 2));
        items.push_back({"scenes/mesh/high/post.mesh",
                         "lit.mat",
                         {(static_cast<float>(i % 10) - 4.5f) * 1.2f, (static_cast<float>(i / 10) - 3.5f) * 1.2f, 10},
                         {1, 1, 1},
                         i % 2,
                         offset,
                         i == 0 ? "turning_post" : ""});
    }
    for (int i = 0; i < 3; ++i)
        items.push_back(
            {"scenes/mesh/high/post.mesh", "lit.mat", {8.5f + 1.2f * static_cast<float>(i), -4, 10}, {-1, 1, 1}, 1});
    for (int i = 0; i < 10; ++i) {
        items.push_back({"scenes/mesh/high/tile.mesh",
                         i < 5 ? "lit_red.mat" : "lit_green.mat",
                         {8 + 1.2f * static_cast<float>(i % 5), -2.5f + 1.2f * static_cast<float>(i / 5), 10}});
    }
    for (int i = 0; i < 80; ++i) {
        items.push_back({Format("scenes/mesh/high/shape{0}.mesh", i),
                         "lit.mat",
                         {-20 + 1.1f * static_cast<float>(i % 8), -4.5f + 1.0f * static_cast<float>(i / 8), 14}});
    }
    items.push_back(
        {"scenes/mesh/high/spinner.mesh", "lit_red.mat", {10, 3, 10}, {2, 2, 2}, -1, {1, 1, 0, 0}, "spinner"});
    return items;
}

std::string SceneJson() {
    std::string renderers;
    for (const Item& item : Items()) renderers += (renderers.empty() ? "" : ",\n") + ItemJson(item);
    // Areas by their corners: their centres lie about 36, 92 and 122 units from the camera. The near one grows the
    // second kind, whose material rows lie after the first's.
    std::string areas;
    for (const auto& [x, z, kind] : {std::tuple{0, 0, 1}, std::tuple{40, 40, 0}, std::tuple{80, 40, 0}}) {
        areas += Format(R"({0}{{"position": [{1}, 0, {2}], "details": [{{"kind": {3}, "scatter": {{"count": 341,
            "seed": 3, "heightRange": [0, 0]}}}}]}})",
                        areas.empty() ? "" : ", ", x, z, kind);
    }
    return Format(R"({{"id": 1001,
        "lightmaps": [{{"color": "scenes/lightmaps/lm0.png", "reduced": "scenes/lightmaps/lm0_lod.png"}},
                      {{"color": "scenes/lightmaps/lm1.png", "reduced": "scenes/lightmaps/lm1_lod.png"}}],
        "skybox": {{"mesh": "scenes/mesh/high/dome.mesh", "texture": "scenes/sky/sky.png",
                   "reducedTexture": "scenes/sky_lod/sky.png"}},
        "heightFog": {{"color": [0.3, 0.4, 0.6, 1], "density": 0.6, "rate": 0.3, "heightStart": -4, "heightEnd": 4,
                      "heightRate": 1.5, "depthStart": 5, "depthEnd": 60, "depthRate": 1}},
        "plants": {{"kinds": [{{"mesh": "scenes/mesh/high/blade.mesh", "material": "grass.mat"}},
            {{"mesh": "scenes/mesh/high/blade.mesh", "material": "dry_grass.mat"}}], "areas": [{0}]}},
        "rotate": [{{"link": "turning_post", "speed": [0, 0, 90]}}, {{"link": "spinner", "speed": [0, 0, 90]}}],
        "renderers": [{1}]}})",
                  areas, renderers);
}

void WriteContent(Game& game) {
    constexpr std::string_view kLit = R"({{"shader": "Qel/Lit", "keywords": ["ENABLE_HEIGHT_FOG"],
        "properties": {{"_Color": "{0}"}}}})";
    game.Write("materials/lit.mat.json", Format(kLit, "#ffffff"));
    game.Write("materials/lit_red.mat.json", Format(kLit, "#ff6060"));
    game.Write("materials/lit_green.mat.json", Format(kLit, "#60ff60"));
    game.Write("materials/grass.mat.json", R"({"shader": "Scene/Plants", "properties": {"_Color": "#40c040"}})");
    game.Write("materials/dry_grass.mat.json", R"({"shader": "Scene/Plants", "properties": {"_Color": "#e0c020"}})");
    game.Write("assets/scenes/mesh/high/post.mesh.json", kQuad);
    game.Write("assets/scenes/mesh/high/tile.mesh.json", kQuad);
    game.Write("assets/scenes/mesh/high/spinner.mesh.json", Triangle(40));
    for (int i = 0; i < 80; ++i) game.Write(Format("assets/scenes/mesh/high/shape{0}.mesh.json", i), Triangle(i));
    game.Write("assets/scenes/mesh/high/blade.mesh.json",
               R"({"positions": [[-0.3, 0, 0], [0.3, 0, 0], [0, 1, 0]], "uv0": [[0, 0], [1, 0], [0.5, 1]],
                   "triangles": [0, 1, 2]})");
    game.Write("assets/scenes/mesh/high/dome.mesh.json", DomeMesh());
    // The reduced sets are the full ones again, so that the picture is the same whichever set is shown.
    for (const int i : {0, 1}) {
        game.Write(Format("assets/scenes/lightmaps/lm{0}.png", i), LightmapPng(i));
        game.Write(Format("assets/scenes/lightmaps/lm{0}_lod.png", i), LightmapPng(i));
    }
    game.Write("assets/scenes/sky/sky.png", SkyPng());
    game.Write("assets/scenes/sky_lod/sky.png", SkyPng());
    game.Write("scenes/harbour_main.scene.json", SceneJson());
}

/// Draws the scene in a game of its own from in front of it; inside the studio's network, the scene's batch draw gives
/// its sky, renderers and plants command buffers of their own.
host::Image Draw(const Way& way, int& plantTriangles, bool isInsideNetwork = false) {
    Game game(kScreen);
    WriteContent(game);
    BootStill(game, way);
    const KeptValues kept(SystemInfos::s_isInsideNetWork);
    SystemInfos::s_isInsideNetWork = isInsideNetwork;
    const host::Image picture =
        DrawStill(game, way, {"harbour_main", {0, 2, -10}, Quaternion(), "scene_cross_path"}, [&](RScene& scene) {
            if (way.road == Road::Forward || way.form == BatchBufferType::NoneBuffer) return;
            // Each lightmap lies in its scene's array at the slice of its index.
            for (const int index : {0, 1}) {
                const RTexture2D* lightmap = scene.GetLightmap().GetLightmapForBatchDraw(index);
                EXPECT_TRUE(lightmap && lightmap->textureGroup && lightmap->textureIndex == index) << WayName(way);
            }
        });
    plantTriangles = RScenePlantsInstance::totalTriangle;
    return picture;
}

TEST(SceneCrossPath, ElevenPicturesOfOneSceneAgree) {
    int forwardPlants = 0;
    const host::Image forward = Draw({Road::Forward, BatchBufferType::CBuffer}, forwardPlants);
    // The plants near, halfway and far.
    EXPECT_EQ(forwardPlants, 341 + 170 + 102);
    for (const Way& way : BatchWays()) {
        int plantTriangles = 0;
        const host::Image picture = Draw(way, plantTriangles);
        EXPECT_GE(Agreement(forward, picture, 2), 0.999) << WayName(way);
        EXPECT_EQ(plantTriangles, forwardPlants) << WayName(way);
    }
}

TEST(SceneCrossPath, InsideTheNetworkWholeBatchFramesDrawTheSamePicture) {
    int forwardPlants = 0, insidePlants = 0;
    const host::Image forward = Draw({Road::Forward, BatchBufferType::CBuffer}, forwardPlants);
    const host::Image inside = Draw({Road::BatchFrames, BatchBufferType::CBuffer}, insidePlants, true);
    EXPECT_GE(Agreement(forward, inside, 2), 0.999);
    EXPECT_EQ(insidePlants, forwardPlants);
}

}  // namespace
}  // namespace skiff::test
