#include "host/scene/transform.h"
#include "render/batch/batch_core.h"
#include "render/batch/buffer.h"
#include "render/objects/materials/material_datas.h"
#include "render/pipeline/base_context.h"
#include "render/pipeline/util.h"
#include "scene/data/scene_data.h"
#include "scene/draw/batch_draw.h"
#include "scene/draw/plants_instance.h"
#include "scene_draw_fixture.h"
#include "support/graphics.h"
#include "support/kept_values.h"

namespace skiff::test {
namespace {

constexpr Color32 kGrass{0, 255, 0, 255};

/// A blade: one upright triangle, a unit high.
constexpr std::string_view kBlade =
    R"({"positions": [[-0.3, 0, 0], [0.3, 0, 0], [0, 1, 0]], "uv0": [[0, 0], [1, 0], [0.5, 1]], "triangles": [0, 1, 2]})";

/// Plants in the areas at these corners, `count` scattered in each.
std::string PlantsScene(int id, std::span<const Vector2> corners, int count) {
    std::string areas;
    for (const Vector2 corner : corners) {
        areas += Format(R"({0}{{"position": [{1}, 0, {2}], "details": [{{"kind": 0, "scatter": {{"count": {3},
            "seed": 7, "heightRange": [0, 0]}}}}]}})",
                        areas.empty() ? "" : ", ", corner.x, corner.y, count);
    }
    return Format(R"({{"id": {0}, "skybox": {{"mesh": "skymesh/dome.mesh", "toon": {{"top": [0, 0, 0.2, 1],
        "middle": [0, 0, 0.2, 1], "bottom": [0, 0, 0.2, 1]}}}},
        "plants": {{"kinds": [{{"mesh": "scenes/mesh/blade.mesh", "material": "grass.mat"}}], "areas": [{1}]}}}})",
                  id, areas);
}

class Plants : public SceneDrawTest, public ::testing::WithParamInterface<SceneDrawTest::Road> {
protected:
    void SetUp() override {
        game.Write("materials/grass.mat.json", R"({"shader": "Scene/Plants", "properties": {"_Color": "#00ff00"}})");
        game.Write("assets/scenes/mesh/blade.mesh.json", kBlade);
        game.Write("assets/skymesh/dome.mesh.json", DomeMesh());
    }
    void TearDown() override {
        RScenePlantsInstanceCull::minLod = 0;
        RenderPipelineUtil::SetDefPlantsInstanceLod();
    }

    /// Loads the scene and waits until its plants may draw.
    /// Without a source, the scene's file was written before the boot.
    void Show(std::string_view name, std::string_view json, Road road) {
        if (!json.empty()) game.Write(Format("scenes/{0}.scene.json", name), json);
        UseRoad(road);
        Load(name);
        ASSERT_TRUE(game.Await([&] { return PlantsPart().IsEnable(); }));
    }

    RScenePlantsInstance& PlantsPart() {
        return *static_cast<RScenePlantsInstance*>(Shown().GetPart(RScenePartSlot::Plants));
    }

    /// The plants drawn by a frame seen from `position`, looking at `target`.
    int DrawnFrom(host::Camera& camera, Vector3 position, Vector3 target) {
        host::Transform& eye = *camera.GetTransform();
        eye.SetPosition(position);
        eye.SetForward(target - position);
        game.Screenshot();
        return RScenePlantsInstance::totalTriangle;
    }
};

TEST_P(Plants, ABlockDrawsAShareOfItsInstancesByDistance) {
    const Vector2 corner[] = {{0, 0}};
    Show("harbour_main", PlantsScene(1001, corner, 341), GetParam());
    host::Camera& camera = MakeCamera();
    camera.SetFarClipPlane(500);
    const Vector3 centre(20, 0, 20);
    struct Case {
        Vector3 eye;
        int drawn;
    };
    // Nearer than 50, from 50 to 100, from 100 to 150; and an area outside the cells around the camera.
    for (const Case c :
         {Case{{20, 5, -5}, 341}, Case{{20, 5, -45}, 170}, Case{{-60, 5, -60}, 102}, Case{{-200, 5, 20}, 0}}) {
        EXPECT_EQ(DrawnFrom(camera, c.eye, centre), c.drawn) << c.eye.x << ", " << c.eye.z;
    }
    const host::Image near = (DrawnFrom(camera, {20, 4, -2}, centre),
                              game.Screenshot(Format("plants_near_{0}", static_cast<int>(GetParam()))));
    EXPECT_GT(CountNear(near, kGrass), 2000) << "the blades show";

    ASSERT_EQ(game.Run("LuaCall.SetPlantsInstanceLod(2, 1, 1, 1)"), "");
    EXPECT_EQ(DrawnFrom(camera, {-60, 5, -60}, centre), 341) << "a share above 1 draws all, no more";
    ASSERT_EQ(game.Run("LuaCall.SetDefPlantsInstanceLod() LuaCall.SetPlatnsInstanceCullMinLod(1)"), "");
    EXPECT_EQ(DrawnFrom(camera, {20, 5, -5}, centre), 170) << "the near areas thinned";
    ASSERT_EQ(game.Run("LuaCall.SetPlatnsInstanceCullMinLod(9)"), "");
    EXPECT_EQ(DrawnFrom(camera, {20, 5, -6}, centre), 0) << "levels end at the last share, which draws none";
    ASSERT_EQ(game.Run("LuaCall.SetPlatnsInstanceCullMinLod(0) LuaCall.SetPlantsInstanceLod(0/0, 1/0, -1/0, 0)"), "");
    EXPECT_EQ(DrawnFrom(camera, {20, 5, -5}, centre), 0) << "NaN counts as none";
    EXPECT_EQ(DrawnFrom(camera, {20, 5, -45}, centre), 341) << "infinity as all";
    EXPECT_EQ(DrawnFrom(camera, {-60, 5, -60}, centre), 0) << "and no count is negative";
}

TEST_P(Plants, ACameraOnTheNegativeSideLooksAroundTheCellBeyondAndAStillOneKeepsItsAreas) {
    // Two cells back from cell -1 and from cell -2: out of reach of cells 0 and -1.
    const Vector2 corners[] = {{-120, 0}, {-160, 0}};
    Show("harbour_main", PlantsScene(1001, corners, 341), GetParam());
    host::Camera& camera = MakeCamera();
    camera.SetFarClipPlane(500);
    // The areas' middles are about 100 units away, then 60 and 100.
    EXPECT_EQ(DrawnFrom(camera, {-0.5f, 5, 20}, {-100, 0, 20}), 170) << "cell -1 reaches the area at -120";
    EXPECT_EQ(DrawnFrom(camera, {-40, 5, 20}, {-140, 0, 20}), 170 + 102) << "cell -2 reaches both";
    ASSERT_EQ(game.Run("LuaCall.SetPlatnsInstanceCullMinLod(2)"), "");
    EXPECT_EQ(DrawnFrom(camera, {-40, 5, 20}, {-140, 0, 20}), 170 + 102) << "a still camera keeps its areas' levels";
    EXPECT_EQ(DrawnFrom(camera, {-40, 5, 21}, {-140, 0, 20}), 102 + 102) << "a moved one collects them anew";
}

// An editor's scene view collects the areas in its own view; the main camera's planes only choose among their blocks.
TEST_F(Plants, AnEditModeCameraCollectsTheAreasInItsOwnView) {
    const Vector2 corners[] = {{0, 40}, {0, -80}};
    Show("harbour_main", PlantsScene(1001, corners, 10), Road::BatchFrames);
    const Vector3 eye(20, 1, 0);
    MakeCamera(eye).GetTransform()->SetForward({0, 0, -1});
    host::Camera& view = MakeCamera(eye, "Untagged");
    ASSERT_TRUE(RBatchDebug::isUseMainCameraCullInSceneView);
    BasePipelineContext context;
    context.camera = &view;
    context.isEditModeCamera = true;
    RScenePlantsInstanceCull cull;
    cull.Init(Shown().GetSceneData()->rscenePlantsData.get());
    std::vector<RScenePlantsInstanceCull::CollectArea> areas;
    cull.CollectAreas(areas, eye, context);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].area->areaPos, (std::array<int32_t, 3>{0, 0, 40}))
        << "ahead of the view, behind the main camera";
}

TEST_P(Plants, EnteringAnotherSceneAndComingBackShowsThePlantsAgain) {
    const Vector2 corner[] = {{0, 0}};
    const Vector2 other[] = {{40, 40}};
    game.Write("scenes/isle_main.scene.json", PlantsScene(1002, other, 100));
    Show("harbour_main", PlantsScene(1001, corner, 341), GetParam());
    host::Camera& camera = MakeCamera();
    const Vector3 eye(20, 5, -5), centre(20, 0, 20);
    EXPECT_EQ(DrawnFrom(camera, eye, centre), 341);
    const int buffers = RBatchBuffers::totalBufferCount;
    Show("isle_main", "", GetParam());
    Show("harbour_main", "", GetParam());
    EXPECT_EQ(DrawnFrom(camera, eye + Vector3(0, 0, 0.5f), centre), 341) << "the records are uploaded again";
    EXPECT_EQ(RBatchBuffers::totalBufferCount, buffers) << "and the last entry's buffers went with it";
}

TEST_F(Plants, MeshesAreAskedForOnlyOnceEveryMaterialWasReadyAtTheCallBefore) {
    const Vector2 corner[] = {{0, 0}};
    Show("harbour_main", PlantsScene(1001, corner, 341), Road::BatchFrames);
    // Another instance over the shown scene, whose material and mesh are in already.
    RScenePlantsInstance plants(false);
    plants.Initialize(Shown());
    ASSERT_EQ(plants.GetKinds().size(), 1u);
    const RScenePlantsKind& kind = plants.GetKinds()[0];
    EXPECT_EQ(kind.loadStatesMaterail, RScenePlantsKind::LoadState::Loading) << "its readiness is asked next call";
    EXPECT_EQ(kind.loadStatesMesh, RScenePlantsKind::LoadState::None) << "a material that started here holds them";
    plants.Update();
    EXPECT_EQ(kind.loadStatesMaterail, RScenePlantsKind::LoadState::Finish);
    EXPECT_EQ(kind.loadStatesMesh, RScenePlantsKind::LoadState::Finish);
    EXPECT_FALSE(plants.IsEnable()) << "a mesh asked for here holds the plants";
    plants.Update();
    EXPECT_TRUE(plants.IsEnable());
}

// Under forward frames the plants draw with a copy of their kind's material that no loader knows of. They wait for
// the kind's own material, whose texture is still on its way, and show once it came.
TEST_F(Plants, ForwardPlantsWaitForTheTextureOfTheirKindsMaterial) {
    host::Image white(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) white.SetPixel(x, y, {255, 255, 255, 255});
    const Bytes png = host::EncodePng(white);
    game.Write("assets/scenes/tex/blade.png", std::string(reinterpret_cast<const char*>(png.data()), png.size()));
    game.Write(
        "materials/grass.mat.json",
        R"({"shader": "Scene/Plants", "properties": {"_Color": "#00ff00", "_MainTex": "scenes/tex/blade.png"}})");
    game.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "/cdn/scenes/tex_"});
    const Vector2 corner[] = {{0, 0}};
    game.Write("scenes/harbour_main.scene.json", PlantsScene(1001, corner, 341));
    UseRoad(Road::Forward);
    Load("harbour_main");
    ASSERT_TRUE(game.Await([&] { return game.GetServer().GetHeldCount() > 0; }));
    StepFrames(10);
    EXPECT_FALSE(PlantsPart().IsEnable()) << "the texture is held";

    game.GetServer().ReleaseHeld();
    ASSERT_TRUE(game.Await([&] { return PlantsPart().IsEnable(); }));
    host::Camera& camera = MakeCamera();
    EXPECT_EQ(DrawnFrom(camera, {20, 5, -5}, {20, 0, 20}), 341);
}

// A run with the batch renderer closed never sets its buffer form, so the form stays what an earlier run in the process
// chose. The forward passes read the uniform block whatever it is.
TEST_F(Plants, ForwardPlantsReadTheirUniformBlockWhateverFormAnEarlierRunLeft) {
    const KeptValues keep(RBatchCore::batchBufferType);
    RBatchCore::batchBufferType = BatchBufferType::Texture;
    const Vector2 corner[] = {{0, 0}};
    Show("harbour_main", PlantsScene(1001, corner, 341), Road::Forward);
    host::Camera& camera = MakeCamera();
    const host::Image near = (DrawnFrom(camera, {20, 4, -2}, {20, 0, 20}), game.Screenshot());
    EXPECT_GT(CountNear(near, kGrass), 2000);
}

// A material whose shader has none of the passes that plants are drawn with gets the negative pass. Its blocks are
// still drawn with it, which shows nothing, and counted.
TEST_P(Plants, AKindWithoutItsPassIsDrawnWithTheNegativePassAndCounted) {
    game.Write("shaders/flat.shader", R"(
        @shader Test/Flat
        @property _Color color 1 1 1 1
        #include "include/inputs.glsl"
        @pass Main
        @vertex
        void main() { BeginVertex(); gl_Position = WorldToClip(ObjectToWorld(aPosition.xyz)); }
        @fragment
        void main() { fragColor = vec4(0, 1, 0, 1); })");
    game.Write("materials/grass.mat.json", R"({"shader": "Test/Flat"})");
    const Vector2 corner[] = {{0, 0}};
    Show("harbour_main", PlantsScene(1001, corner, 341), GetParam());
    ASSERT_EQ(PlantsPart().GetKinds().size(), 1u);
    ASSERT_LT(PlantsPart().GetKinds()[0].shadePass, 0);
    host::Camera& camera = MakeCamera();
    EXPECT_EQ(DrawnFrom(camera, {20, 5, -5}, {20, 0, 20}), 341);
}

// A batch draw names the main-texture slice of its material, and 0 for a material without batch textures. This shader
// has none, shows its blades where the test looks, and paints them green only for slice 0.
TEST_F(Plants, ABatchDrawOfAMaterialWithoutBatchTexturesNamesSliceZero) {
    game.Write("shaders/slice.shader", R"(
        @shader Test/Slice
        @property _Color color 1 1 1 1
        @cull Off
        #include "include/inputs.glsl"
        @pass Forward
        MATERIAL_VECTOR(_Color)
        #ifdef BATCH
        flat VARYING int slice;
        #endif
        @vertex
        void main() {
        #ifdef BATCH
            slice = int(BufferOffset.w);
        #endif
            gl_Position = WorldToClip(aPosition.xyz * 10.0 + vec3(20.0, 0.0, 20.0));
        }
        @fragment
        void main() {
        #ifdef BATCH
            fragColor = slice == 0 ? vec4(0, 1, 0, 1) : vec4(1, 0, 0, 1);
        #else
            fragColor = vec4(0, 0, 1, 1);
        #endif
        })");
    game.Write("materials/grass.mat.json", R"({"shader": "Test/Slice"})");
    const Vector2 corner[] = {{0, 0}};
    for (const Road road : {Road::BatchOpen, Road::BatchFrames}) {
        Show("harbour_main", PlantsScene(1001, corner, 341), road);
        host::Camera& camera = MakeCamera();
        ASSERT_EQ(DrawnFrom(camera, {20, 5, -5}, {20, 0, 20}), 341);
        const host::Image picture = game.Screenshot(Format("plants_slice_{0}", static_cast<int>(road)));
        EXPECT_GT(CountNear(picture, kGrass), 500) << static_cast<int>(road);
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, Plants,
                         ::testing::Values(SceneDrawTest::Road::Forward, SceneDrawTest::Road::BatchOpen,
                                           SceneDrawTest::Road::BatchFrames));

}  // namespace
}  // namespace skiff::test
