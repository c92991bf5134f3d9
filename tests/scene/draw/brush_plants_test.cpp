/*
 * Draws painted plants through a `PlantsRenderer` and checks how instances are grouped into draws,
 * how long the culler and its buffers live, and which cameras and data draw nothing. `BrushJson`
 * makes the painted data; `Start` writes it, boots the game, makes an instance of the template and
 * aims a camera. The culler is made while a frame is drawn, so tests take a screenshot before they
 * read it.
 */
#include <gmock/gmock.h>

#include "assets/instance_pools.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "pack/error.h"
#include "scene/draw/brush_plants.h"
#include "scene_draw_fixture.h"

namespace skiff::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::ThrowsMessage;

// Equals the material's `_Color` in `BrushJson` under instance colours of 1, so `CountNear` can
// tell reeds from the black background.
constexpr Color32 kReed{0, 255, 0, 255};

/// A reed: one upright triangle, a unit high.
constexpr std::string_view kReedMesh = R"({"positions": [[-0.3, 0, 0], [0.3, 0, 0], [0, 1, 0]],
    "uv0": [[0, 0], [1, 0], [0.5, 1]], "triangles": [0, 1, 2]})";

struct Area {
    Vector3 corner;
    int count;
};

/// Painted data of one kind, `count` instances in a row across each area.
std::string BrushJson(std::span<const Area> areas, bool isOptimized = true) {
    std::string areaList;
    for (const Area& area : areas) {
        std::string places, scales, colors, uvs;
        for (int i = 0; i < area.count; ++i) {
            const std::string_view comma = i ? ", " : "";
            // A line holds 18 instances, 2 units apart. With the corner at the origin, instance
            // 199 has 199 % 18 = 1 and 199 / 18 = 11, so it stands at x 4, z 24.
            places += Format("{0}[{1}, 0, {2}, 0]", comma, area.corner.x + 2 + static_cast<float>(i % 18) * 2,
                             area.corner.z + 2 + static_cast<float>(i / 18) * 2);
            // The four lists must stay equally long, one entry an instance, or packing refuses the
            // file.
            scales += Format("{0}1", comma);
            colors += Format("{0}[1, 1, 1, 1]", comma);
            uvs += Format("{0}[1, 1, 0, 0]", comma);
        }
        // Each area names index 0, the one entry of `plantsDatas` below, so instances of different
        // areas are one kind and may share a draw.
        areaList += Format(R"({0}{{"areaPos": [{1}, {2}, {3}], "datas": [{{"index": 0, "datas": [{4}], "datas2": [{5}],
            "colors": [{6}], "uvSTs": [{7}]}}]}})",
                           areaList.empty() ? "" : ", ", area.corner.x, area.corner.y, area.corner.z, places, scales,
                           colors, uvs);
    }
    return Format(R"({{"isOptimizeData": {0}, "plantsDatas": [{{"mesh": "art/reed.mesh.json",
        "material": {{"shader": "builtin/shaders/plants.shader", "keywords": ["ENDABLE_GPU_INSTANCE"],
                      "properties": {{"_Color": [0, 1, 0, 1]}}}}}}], "plantsAreaDatas": [{1}]}})",
                  isOptimized ? "true" : "false", areaList);
}

constexpr std::string_view kReeds = R"({"components": [{"type": "PlantsRenderer",
    "plantsBrushData": "assets/props/reeds.plants.json"}]})";

class BrushPlants : public ::testing::Test {
protected:
    explicit BrushPlants(std::string_view batch = "false") : game({320, 240}) { game.Set("isUseRBatch", batch); }

    /// Packs the painted data on a host template, boots, and makes an instance of it and a camera.
    void Start(std::string_view brush, std::string_view tag = "MainCamera", Vector3 eye = {20, 6, -30}) {
        game.Write("art/reed.mesh.json", kReedMesh);
        game.Write("assets/props/reeds.plants.json", brush);
        game.Write("assets/props/reeds.object.json", kReeds);
        game.Boot();
        SceneDrawTest::CloseLoadingView();
        // The object engine stays open: the bundle has no UI data file, so its template is a host template.
        GameObjects::Create(
            "props", "reeds.prefab", false, [&](int, host::GameObject* go) { reeds = go; }, LoadPriority::Normal,
            nullptr);
        ASSERT_TRUE(game.Await([&] { return static_cast<bool>(reeds); }));
        renderer = reeds->GetComponent<PlantsRenderer>();
        ASSERT_NE(renderer, nullptr);

        eyeObject = host::GameObject::Create("Eye");
        eyeObject->GetTransform()->SetPosition(eye);
        // Whatever the eye, the camera looks at (20, 0, 60); a test whose plants lie elsewhere
        // turns it afterwards.
        eyeObject->GetTransform()->SetForward(Vector3(20, 0, 60) - eye);
        host::Camera* camera = eyeObject->AddComponent<host::Camera>();
        camera->SetTag(tag);
        camera->SetFarClipPlane(1000);
        camera->SetBackgroundColor(Color(0, 0, 0, 1));
    }

    // Instance counts of the last frame's draws. The list is empty both without a culler and when
    // the culler drew nothing, so tests that care which also check `GetMainCameraRender`.
    std::vector<int> Draws() const {
        const PlantsRendererDataCull* culler = renderer->GetMainCameraRender();
        return culler ? std::vector<int>(culler->GetLastDraws().begin(), culler->GetLastDraws().end())
                      : std::vector<int>();
    }

    Game game;
    Ref<host::GameObject> reeds, eyeObject;
    // A plain pointer that keeps nothing alive; a test that destroys the renderer needs a `Ref` to
    // look at it afterwards.
    PlantsRenderer* renderer = nullptr;
};

// 500 reeds at 341 a draw leave 159 for the second. Were each area to start its own draw, the list
// would be 200, 200, 100.
TEST_F(BrushPlants, BatchesFillAcrossTheAreasOfAKind) {
    const Area areas[] = {{{0, 0, 0}, 200}, {{40, 0, 0}, 200}, {{0, 0, 40}, 100}};
    Start(BrushJson(areas));
    const host::Image picture = game.Screenshot("brush_plants");
    EXPECT_THAT(Draws(), ElementsAre(341, 159)) << "200 + 141, then 59 + 100";
    EXPECT_GT(CountNear(picture, kReed), 200);
    game.Screenshot();
    EXPECT_EQ(renderer->GetMainCameraRender()->GetPooledBufferCount(), 2) << "the buffers are kept for the next frame";
    renderer->ResetRender();
    EXPECT_EQ(renderer->GetMainCameraRender(), nullptr);
    game.Screenshot();
    EXPECT_THAT(Draws(), ElementsAre(341, 159)) << "made again at the next draw";
}

TEST_F(BrushPlants, ADestroyedRendererDisposesItsBuffersAtOnce) {
    const Area areas[] = {{{0, 0, 0}, 50}};
    Start(BrushJson(areas));
    game.Screenshot();
    ASSERT_EQ(renderer->GetMainCameraRender()->GetPooledBufferCount(), 1);
    // Its memory outlives it while something holds it, but not its device buffers.
    const Ref<PlantsRenderer> held = renderer;
    renderer->Destroy();
    EXPECT_EQ(held.GetEvenIfDestroyed()->GetMainCameraRender(), nullptr);
    EXPECT_EQ(CountNear(game.Screenshot(), kReed), 0);
}

TEST_F(BrushPlants, ADisabledRendererStopsDrawingButKeepsItsCullerAndBuffers) {
    const Area areas[] = {{{0, 0, 0}, 50}};
    Start(BrushJson(areas));
    game.Screenshot();
    // Kept to compare addresses: the same one after disabling and enabling shows that the culler
    // was neither dropped nor made anew.
    const PlantsRendererDataCull* culler = renderer->GetMainCameraRender();
    ASSERT_NE(culler, nullptr);
    renderer->SetEnabled(false);
    EXPECT_EQ(CountNear(game.Screenshot(), kReed), 0);
    EXPECT_EQ(renderer->GetMainCameraRender(), culler);
    EXPECT_EQ(culler->GetPooledBufferCount(), 1);
    renderer->SetEnabled(true);
    EXPECT_GT(CountNear(game.Screenshot(), kReed), 0);
    EXPECT_EQ(renderer->GetMainCameraRender(), culler);
    EXPECT_THAT(Draws(), ElementsAre(50));
}

// The edge of the batch size: a batch that is just full must not be followed by an empty draw.
TEST_F(BrushPlants, ExactlyAFullBatchIsOneDraw) {
    const Area areas[] = {{{0, 0, 0}, 341}};
    Start(BrushJson(areas));
    game.Screenshot();
    EXPECT_THAT(Draws(), ElementsAre(341));
}

TEST_F(BrushPlants, AnotherCameraOrDataNotOptimisedDrawsNothing) {
    const Area areas[] = {{{0, 0, 0}, 50}};
    // Only the tag differs from the tests that draw, as the data is optimised by default. No
    // culler is made for such a camera.
    Start(BrushJson(areas), "Untagged");
    EXPECT_EQ(CountNear(game.Screenshot(), kReed), 0);
    EXPECT_EQ(renderer->GetMainCameraRender(), nullptr);
    EXPECT_EQ(renderer->GetSceneCameraRender(), nullptr);
}

TEST_F(BrushPlants, DataNotOptimisedIsNeitherCollectedNorDrawn) {
    const Area areas[] = {{{0, 0, 0}, 50}};
    Start(BrushJson(areas, false));
    EXPECT_EQ(CountNear(game.Screenshot(), kReed), 0);
    // This camera is the main one, so a culler exists and can be asked; it has gathered no areas.
    EXPECT_THAT(renderer->GetMainCameraRender()->GetCollectAreas(), IsEmpty());
    EXPECT_THAT(Draws(), IsEmpty());
}

TEST_F(BrushPlants, ACameraAtANegativeCoordinateLooksAroundTheCellBeyond) {
    // Six areas back from cell -1 is in reach; from cell 0 it would not be.
    const Area areas[] = {{{0, 0, -240}, 10}};
    // A z of -0.5 falls in cell -1 only if the division rounds down; cutting toward zero would
    // give cell 0.
    Start(BrushJson(areas), "MainCamera", {20, 6, -0.5f});
    eyeObject->GetTransform()->SetForward({0, 0, -1});
    game.Screenshot();
    EXPECT_EQ(renderer->GetMainCameraRender()->GetCollectAreas().size(), 1u);
    EXPECT_THAT(Draws(), ElementsAre(10));
}

TEST(BrushPlantsData, ListsOfDifferentLengthsAreRefusedNamingTheFile) {
    Content content;
    content.Write("art/reed.mesh.json", kReedMesh);
    content.Write("assets/props/reeds.object.json", kReeds);
    // `datas` has two entries where the other three lists have one.
    content.Write("assets/props/reeds.plants.json", R"({"plantsAreaDatas": [{"areaPos": [0, 0, 0],
        "datas": [{"index": 0, "datas": [[0, 0, 0, 0], [1, 0, 0, 0]], "datas2": [1], "colors": [[1, 1, 1, 1]],
                   "uvSTs": [[1, 1, 0, 0]]}]}]})");
    EXPECT_THAT([&] { content.Pack(); }, ThrowsMessage<pack::PackError>(HasSubstr("reeds.plants.json")));
    EXPECT_THAT([&] { content.Pack(); }, ThrowsMessage<pack::PackError>(HasSubstr("differ in length")));
}

/// The forward renderer alone, and open beside the batch renderer, draw the same reeds.
class BrushPlantsBesideTheBatchRenderer : public BrushPlants {
protected:
    BrushPlantsBesideTheBatchRenderer() : BrushPlants("true") {}
};

// The areas and expected draws are those of `BatchesFillAcrossTheAreasOfAKind`, so only the
// `isUseRBatch` setting differs.
TEST_F(BrushPlantsBesideTheBatchRenderer, DrawsAsTheForwardRendererAloneDoes) {
    const Area areas[] = {{{0, 0, 0}, 200}, {{40, 0, 0}, 200}, {{0, 0, 40}, 100}};
    Start(BrushJson(areas));
    const host::Image picture = game.Screenshot("brush_plants_batch_open");
    EXPECT_THAT(Draws(), ElementsAre(341, 159));
    EXPECT_GT(CountNear(picture, kReed), 200);
}

}  // namespace
}  // namespace skiff::test
