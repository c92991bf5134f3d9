/*
 * Checks how a scene's batch draw turns renderer nodes into draws: groups by program, instance
 * draws by mesh and material within a group, and rows packed into buffers. A test writes materials
 * and meshes as files, then calls Show, which writes the scene, picks the road, loads it, hands
 * the nodes a common quad and renders a frame. Results are read from the part's lists, from static
 * counters such as totalDc that the latest frame left, and from pixel counts in screenshots.
 * Settings and files must be in place before Show, because the load builds groups and buffers from
 * them.
 */
#include "scene/draw/batch_draw.h"
#include "core/native_mems.h"
#include "core/system_infos.h"
#include "host/gfx/command_buffer.h"
#include "host/gfx/graphics.h"
#include "host/loop/loop.h"
#include "host/render/render_context.h"
#include "render/batch/batch_core.h"
#include "render/batch/batch_engine.h"
#include "render/batch/buffer.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/mesh.h"
#include "render/objects/shims/transform.h"
#include "scene/draw/plants_instance.h"
#include "scene/nodes/renderer_node.h"
#include "scene_draw_fixture.h"
#include "support/allocations.h"
#include "support/frames.h"
#include "support/graphics.h"
#include "support/kept_values.h"
#include "support/log_capture.h"

namespace skiff::test {
namespace {

// The test materials give these same colours as hex strings to unlit shaders, so a copy can be
// recognised in a screenshot by its pixels alone.
constexpr Color32 kRed{255, 0, 0, 255};
constexpr Color32 kGreen{0, 255, 0, 255};
// Plants and green.mat share this colour, so a test that counts grass pixels must not also show
// green copies.
constexpr Color32 kGrass = kGreen;
/// The toon sky of every scene here.
constexpr Color32 kSky{0, 0, 51, 255};

/// One unit across in x and y, facing both ways.
Ref<RMesh> MakeQuad() {
    using enum host::VertexAttribute;
    // Four, three and two floats make nine a vertex, in the order in which the loop below appends
    // them: position with w = 1, normal towards the camera at negative z, then uv. The two must
    // change together.
    const host::VertexAttributeDescriptor layout[] = {{Position, {}, 4}, {Normal, {}, 3}, {TexCoord0, {}, 2}};
    std::vector<float> vertices;
    for (const Vector2 uv : {Vector2(0, 0), Vector2(0, 1), Vector2(1, 0), Vector2(1, 1)})
        vertices.insert(vertices.end(), {uv.x - 0.5f, uv.y - 0.5f, 0, 1, 0, 0, -1, uv.x, uv.y});
    const auto mesh = MakeRef<RMesh>();
    mesh->SetVertexBufferParams(4, layout);
    mesh->SetVertexBufferData(vertices);
    mesh->SetIndexBufferParams(12, host::IndexFormat::UInt16);
    // Two triangles over the four corners, then the same two wound the other way. Whichever face a
    // material culls, and also when a negative scale turns the winding round, one pair is left to
    // show.
    mesh->SetIndexBufferData(std::array<uint16_t, 12>{0, 1, 2, 2, 1, 3, 0, 2, 1, 2, 3, 1});
    mesh->SetSubMesh(0, {.indexCount = 12});
    return mesh;
}

// Twelve indices make four triangles. The triangle counter takes what is submitted, culled faces
// included, so 79 copies count 79 * 4 = 316 although half of them face away.
constexpr int kQuadTriangles = 4;

// What SceneJson writes for one renderer. The defaults are a red copy of the shared mesh at the
// origin in ordinary scale, so a test names only the fields that matter to it.
struct Renderer {
    // The path as scenes refer to it; the file behind it is written with "assets/" in front and
    // ".json" behind. Materials likewise live under "materials/" with ".json" added.
    std::string mesh = "scenes/mesh/post.mesh";
    std::string material = "red.mat";
    Vector3 position;
    Vector3 scale{1, 1, 1};
};

/// `extra` adds fields to the scene, such as its plants.
std::string SceneJson(int id, std::span<const Renderer> renderers, std::string_view extra = {}) {
    // The separator goes in front of all entries but the first, so an empty list gives a valid
    // empty array. `extra` is spliced in directly before the "skybox" key, so text passed there
    // has to end with its own comma.
    std::string items;
    for (const Renderer& r : renderers) {
        items +=
            Format(R"({0}{{"mesh": "{1}", "material": "{2}", "position": [{3}, {4}, {5}], "scale": [{6}, {7}, {8}]}})",
                   items.empty() ? "" : ", ", r.mesh, r.material, r.position.x, r.position.y, r.position.z, r.scale.x,
                   r.scale.y, r.scale.z);
    }
    // The main camera of batch frames does not clear where a sky covers the screen, so every scene has one.
    return Format(R"({{"id": {0}, "renderers": [{1}], {2}"skybox": {{"mesh": "skymesh/dome.mesh", "toon": {{
        "top": [0, 0, 0.2, 1], "middle": [0, 0, 0.2, 1], "bottom": [0, 0, 0.2, 1]}}}}}})",
                  id, items, extra);
}

/// `count` copies on a grid in front of the camera, 1.25 apart.
std::vector<Renderer> Grid(int count, std::string_view mesh = "scenes/mesh/post.mesh") {
    // Rows of ten, filled from the lower left: copy 0 stands at (-5.625, -4.375) and copy 79 at
    // (5.625, 4.375), so 80 copies are centred on the view. The row comes from the integer
    // division i / 10; larger counts go on upwards.
    std::vector<Renderer> renderers;
    for (int i = 0; i < count; ++i)
        renderers.push_back({std::string(mesh), "red.mat", {(i % 10 - 4.5f) * 1.25f, (i / 10 - 3.5f) * 1.25f, 10}});
    return renderers;
}

// Show and ShowWithPlants write the harbour scene, and Enter loads and draws it. A test that needs
// more materials, meshes or settings writes them before calling either; one that visits a second
// scene loads it by hand.
class BatchDraw : public SceneDrawTest {
protected:
    void SetUp() override {
        // SetUp only writes files. Nothing is loaded until Enter, so a test may still add to them
        // or set options in between.
        game.Write("materials/red.mat.json", R"({"shader": "Qel/Unlit", "properties": {"_Color": "#ff0000"}})");
        game.Write("materials/green.mat.json", R"({"shader": "Qel/Unlit", "properties": {"_Color": "#00ff00"}})");
        game.Write("assets/scenes/mesh/post.mesh.json", kTriangle);
        game.Write("assets/skymesh/dome.mesh.json", DomeMesh());
    }

    /// Makes the harbour of these renderers and enters it.
    void Show(std::span<const Renderer> renderers, Road road = Road::BatchFrames) {
        // The scenes that tests add beside this one take other ids, 1002 and 1003.
        game.Write("scenes/harbour_main.scene.json", SceneJson(1001, renderers));
        UseRoad(road);
        Enter();
    }
    /// The same with a block of 341 plants to the left of the copies, once the plants may draw.
    void ShowWithPlants(std::span<const Renderer> renderers, Road road = Road::BatchFrames) {
        game.Write("materials/grass.mat.json", R"({"shader": "Scene/Plants", "properties": {"_Color": "#00ff00"}})");
        // A blade is a single triangle, so the plants' triangle count equals the number of plants,
        // 341.
        game.Write("assets/scenes/mesh/blade.mesh.json",
                   R"({"positions": [[-0.3, 0, 0], [0.3, 0, 0], [0, 1, 0]], "uv0": [[0, 0], [1, 0], [0.5, 1]],
                       "triangles": [0, 1, 2]})");
        // The trailing comma belongs to the value: SceneJson puts the text right before its next
        // key.
        constexpr std::string_view kPlants = R"("plants": {"kinds": [{"mesh": "scenes/mesh/blade.mesh",
            "material": "grass.mat"}], "areas": [{"position": [-40, 0, 0], "details": [{"kind": 0,
            "scatter": {"count": 341, "seed": 5, "heightRange": [0, 0]}}]}]}, )";
        game.Write("scenes/harbour_main.scene.json", SceneJson(1001, renderers, kPlants));
        UseRoad(road);
        Enter();
        const auto& plants = *static_cast<RScenePlantsInstance*>(Shown().GetPart(RScenePartSlot::Plants));
        // The plants become ready some frames after the scene itself. The screenshot that follows
        // draws them once, so that their counters hold real values when the test reads them.
        // ASSERT_TRUE returns from the function on failure, which is why this helper has to stay
        // void.
        ASSERT_TRUE(game.Await([&] { return plants.IsEnable(); }));
        game.Screenshot();
    }
    /// Loads the harbour, gives its nodes the quad and the verdict "visible" as the meshes and the culling would, and
    /// turns a frame.
    void Enter() {
        Load("harbour_main");
        MakeCamera({0, 0, -10});
        // The nodes get a raw pointer, while the fixture's member holds a reference for the length
        // of the test. Entering again, as after a restart, makes a new quad.
        quad = MakeQuad();
        // Covers the nodes of the main scene only. Tests that load another scene repeat this loop
        // for its nodes if they need them drawn.
        for (const auto& node : Shown().GetNodeTree().GetRendererNodes()) {
            node->SetMesh(quad.Get());
            node->SetRendererVisibility(true);
        }
        // The first rendered frame. Tests of culling and of uploads count from here, so another
        // frame in this place would shift their numbers.
        game.Screenshot();
    }

    // Looked up in the shown scene at each call, so after a Load it returns the new scene's part.
    // A reference kept from before belongs to the old scene.
    RSceneBatchDraw& Draw() { return *static_cast<RSceneBatchDraw*>(Shown().GetPart(RScenePartSlot::BatchDraw)); }
    // Counts instance draws, not copies: 79 copies of one mesh and material give 2. Draw() is not
    // const, hence the cast; nothing is changed through it.
    int InstanceCount() const {
        int count = 0;
        for (const auto& group : const_cast<BatchDraw*>(this)->Draw().GetGroups())
            count += static_cast<int>(group->drawInstanceList.size());
        return count;
    }

    // Content for meshes that need only exist and be told apart by path; what shows on screen is
    // the quad from Enter.
    static constexpr std::string_view kTriangle =
        R"({"positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "triangles": [0, 1, 2]})";
    /// Made once the graphics have started.
    Ref<RMesh> quad;
};

// A copy takes 13 rows of its instance's buffer and 78 copies fill it, so the 79th opens a second
// instance.
TEST_F(BatchDraw, SeventyNineCopiesAreTwoInstancedDrawsOfAllTheirTriangles) {
    const std::vector<Renderer> renderers = Grid(79);
    Show(renderers);
    ASSERT_TRUE(Draw().IsInitialize());
    ASSERT_EQ(Draw().GetGroups().size(), 1u);
    const auto& group = *Draw().GetGroups().front();
    ASSERT_EQ(group.drawInstanceList.size(), 2u);
    EXPECT_EQ(group.drawInstanceList[0]->drawList.size(), 78u);
    EXPECT_EQ(group.drawInstanceList[1]->drawList.size(), 1u);
    // The copy left over stays an instance of one. Being drawn alone is for a mesh and material
    // that occur once in the group, not for a remainder.
    EXPECT_TRUE(group.batchDrawList.empty());
    // The static counters are those of the latest frame, so a frame is drawn right before they are
    // read.
    game.Screenshot();
    EXPECT_EQ(RSceneBatchDraw::totalDc, 2);
    EXPECT_EQ(RSceneBatchDraw::totalTriangle, 79 * kQuadTriangles);
    const host::Image picture = game.Screenshot("scene_batch_79_copies");
    // At least 50 red pixels a copy, 3950 in all. The copies stand apart, so a good part of them
    // missing would pull the sum below this floor.
    EXPECT_GT(CountNear(picture, kRed), 79 * 50) << "every copy shows";
}

TEST_F(BatchDraw, WhileTheScenesForceOffSwitchIsSetItsGeometryIsNotDrawn) {
    const std::vector<Renderer> renderers = Grid(79);
    Show(renderers);
    // The switch is a static shared by the whole process, so its value is handed to KeptValues
    // before it is changed.
    KeptValues keep(RBatchEngine::sceneForceRendereringOff);
    RBatchEngine::SetSceneForceRenderingOff(true);
    // Two frames, to see that the geometry stays away and is not merely skipped once after the
    // switch is set.
    for (int frame = 0; frame < 2; ++frame) {
        game.Screenshot();
        EXPECT_EQ(RSceneBatchDraw::totalDc, 0);
        EXPECT_EQ(RSceneBatchDraw::totalTriangle, 0);
    }
    RBatchEngine::SetSceneForceRenderingOff(false);
    game.Screenshot();
    EXPECT_EQ(RSceneBatchDraw::totalDc, 2);
    EXPECT_EQ(RSceneBatchDraw::totalTriangle, 79 * kQuadTriangles);
}

// With no mesh repeated there is nothing to instance: 80 items make 80 draws, and their rows go to
// static buffers of 78 rows, the last 2 into a second one.
TEST_F(BatchDraw, EightyDistinctMeshesFillTwoStaticBuffers) {
    std::vector<Renderer> renderers;
    for (int i = 0; i < 80; ++i) {
        const std::string path = Format("scenes/mesh/post{0}.mesh", i);
        game.Write(Format("assets/{0}.json", path), kTriangle);
        // Takes the position of copy i from the grid and then gives it a path of its own. The
        // files have equal content and Enter assigns one quad to all, so what keeps the copies
        // apart is the mesh path in the scene.
        renderers.push_back(Grid(80)[i]);
        renderers.back().mesh = path;
    }
    Show(renderers);
    EXPECT_EQ(InstanceCount(), 0);
    EXPECT_EQ(Draw().GetStaticBufferCount(), 2) << "78 + 2 rows";
    game.Screenshot();
    EXPECT_EQ(RSceneBatchDraw::totalDc, 80);
    EXPECT_GT(CountNear(game.Screenshot("scene_batch_80_meshes"), kRed), 80 * 50);
}

// The same 79 copies that make two draws with buffers make 79 here, since without a buffer there
// are no shared rows for an instance draw to read.
TEST_F(BatchDraw, NoneBufferDrawsEveryCopyAlone) {
    game.Set("batchBufferType", "NoneBuffer");
    Show(Grid(79));
    EXPECT_EQ(InstanceCount(), 0);
    game.Screenshot();
    EXPECT_EQ(RSceneBatchDraw::totalDc, 79);
    EXPECT_GT(CountNear(game.Screenshot(), kRed), 79 * 50);
}

// Groups follow the program, and both materials use one shader with the same keywords. Inside the
// group the ten red and ten green copies still become two instance draws, because an instance has
// one material.
TEST_F(BatchDraw, CopiesOfOneMeshWithTwoMaterialsOfOneShaderAreInstancedApart) {
    std::vector<Renderer> renderers = Grid(20);
    for (int i = 10; i < 20; ++i) renderers[i].material = "green.mat";
    Show(renderers);
    ASSERT_EQ(Draw().GetGroups().size(), 1u) << "one program";
    EXPECT_EQ(InstanceCount(), 2);
    const host::Image picture = game.Screenshot("scene_batch_two_materials");
    EXPECT_GT(CountNear(picture, kRed), 10 * 50);
    EXPECT_GT(CountNear(picture, kGreen), 10 * 50);
}

// Copies are counted within their group: the one copy of a mesh in another program's group is drawn alone, however
// many the first group holds.
TEST_F(BatchDraw, AMeshUsedOnceInAGroupIsDrawnAloneWhateverOtherGroupsHold) {
    // Another keyword selects another program of the same shader, which is enough to open a second
    // group. The property values are those of red.mat.
    game.Write("materials/fogged.mat.json",
               R"({"shader": "Qel/Unlit", "keywords": ["ENABLE_HEIGHT_FOG"], "properties": {"_Color": "#ff0000"}})");
    std::vector<Renderer> renderers = Grid(6);
    renderers[5].material = "fogged.mat";
    Show(renderers);
    const auto groups = Draw().GetGroups();
    ASSERT_EQ(groups.size(), 2u);
    // The order of the groups depends on their program hashes, so the two are told apart by size:
    // five copies against one.
    const auto& many = groups[0]->drawList.size() == 5 ? *groups[0] : *groups[1];
    const auto& once = &many == groups[0].get() ? *groups[1] : *groups[0];
    ASSERT_EQ(once.drawList.size(), 1u);
    // Makes sure that the lone copy really shares its mesh with the other five. Otherwise it would
    // be drawn alone for a plain reason and the test would prove nothing.
    EXPECT_EQ(once.drawList[0]->sortMeshId, many.drawList[0]->sortMeshId) << "one mesh";
    EXPECT_TRUE(once.drawInstanceList.empty());
    EXPECT_EQ(once.batchDrawList.size(), 1u);
    ASSERT_EQ(many.drawInstanceList.size(), 1u);
    EXPECT_EQ(many.drawInstanceList[0]->drawList.size(), 5u);
    EXPECT_TRUE(many.batchDrawList.empty());
}

/// Runs of one mesh and one material in a group's list.
int Runs(std::span<RSceneBatchDraw::DrawItem* const> list) {
    // Counts the first item and each one that differs from its predecessor in mesh or material. A
    // red, A red, A green, B green gives 3; an empty list gives 0. In a well sorted list this
    // equals the number of distinct pairs, and a pair that is split up raises it.
    int runs = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        runs += i == 0 || list[i]->sortMeshId != list[i - 1]->sortMeshId ||
                list[i]->materialItem != list[i - 1]->materialItem;
    }
    return runs;
}

TEST_F(BatchDraw, AGroupListsItsItemsByMeshThenMaterialWithCopiesInNodeOrder) {
    const std::array<std::string, 3> meshes = {"scenes/mesh/post.mesh", "scenes/mesh/post_b.mesh",
                                               "scenes/mesh/post_c.mesh"};
    // Starts at 1 because SetUp has already written the first mesh.
    for (size_t i = 1; i < meshes.size(); ++i) game.Write("assets/" + meshes[i] + ".json", kTriangle);
    std::vector<Renderer> renderers = Grid(30);
    for (size_t i = 0; i < renderers.size(); ++i) {
        // Since 7i + i/5 leaves the same remainder as i % 5 when divided by three, the meshes
        // repeat in fives as 0, 1, 2, 0, 1. Mirroring falls on the fourth of each five, so the
        // mirrored copies all have the first mesh.
        renderers[i].mesh = meshes[(i * 7 + i / 5) % meshes.size()];
        if (i % 4 == 1) renderers[i].material = "green.mat";
        // Mirrored copies put the mesh ids ten million apart and add two material items, so the keys span more bits
        // than one pass of the sort takes.
        if (i % 5 == 3) renderers[i].scale = {-1, 1, 1};
    }
    Show(renderers);
    ASSERT_EQ(Draw().GetGroups().size(), 1u) << "one program";
    const auto& group = *Draw().GetGroups()[0];
    // The draw items stand in node order, so a stable sort by mesh id and then material index
    // gives the one order the group may have: equal keys keep the order of their nodes.
    std::vector<const RSceneBatchDraw::DrawItem*> expected;
    for (const RSceneBatchDraw::DrawItem& item : Draw().GetDrawItems()) expected.push_back(&item);
    std::ranges::stable_sort(expected, [](const auto* a, const auto* b) {
        return std::pair(a->sortMeshId, a->materialItem->index) < std::pair(b->sortMeshId, b->materialItem->index);
    });
    EXPECT_THAT(group.drawList, ::testing::ElementsAreArray(expected));
    ASSERT_EQ(Draw().GetMaterialItems().size(), 4u) << "red and green, each also mirrored";
    // Traced by red and green copies: the first mesh has 4 and 2, mirrored 5 and 1; the second has
    // 8 and 4; the third has 5 and 1. That is eight runs, of which two have a single copy (nodes
    // 13 and 17), leaving six instances.
    EXPECT_EQ(Runs(group.drawList), 8) << "three meshes in two materials, and the first mesh in both mirrored too";
    EXPECT_EQ(InstanceCount(), 6);
    EXPECT_EQ(group.batchDrawList.size(), 2u) << "the two pairs with a single copy";
}

TEST_F(BatchDraw, TwoHundredMeshesOfTwoCopiesInTurnMakeTwoHundredInstancesInMeshOrder) {
    // Many runs, whose copies lie far apart in node order.
    constexpr int kMeshes = 200;
    std::vector<Renderer> renderers;
    // 7 and 200 have no common factor, so the first 200 steps visit every mesh once and the next
    // 200 repeat them in the same order. The two copies of a mesh are therefore 200 nodes apart,
    // and the first half of the loop writes all the files.
    for (int i = 0; i < 2 * kMeshes; ++i) {
        const std::string path = Format("scenes/mesh/post{0}.mesh", (i * 7) % kMeshes);
        if (i < kMeshes) game.Write(Format("assets/{0}.json", path), kTriangle);
        renderers.push_back({path, "red.mat", {(i % 20 - 9.5f) * 0.6f, (i / 20 - 9.5f) * 0.6f, 10}});
    }
    Show(renderers);
    ASSERT_EQ(Draw().GetGroups().size(), 1u);
    const auto& group = *Draw().GetGroups()[0];
    std::vector<const RSceneBatchDraw::DrawItem*> expected;
    for (const RSceneBatchDraw::DrawItem& item : Draw().GetDrawItems()) expected.push_back(&item);
    // There is one material here, so the mesh id alone decides the order, and the stable sort
    // keeps the two copies of a mesh in node order.
    std::ranges::stable_sort(expected, {}, &RSceneBatchDraw::DrawItem::sortMeshId);
    EXPECT_THAT(group.drawList, ::testing::ElementsAreArray(expected));
    EXPECT_EQ(Runs(group.drawList), kMeshes);
    EXPECT_EQ(InstanceCount(), kMeshes);
    EXPECT_TRUE(group.batchDrawList.empty());
    for (const auto* instance : group.drawInstanceList) {
        ASSERT_EQ(instance->drawList.size(), 2u);
        EXPECT_EQ(instance->drawList[0]->sortMeshId, instance->drawList[1]->sortMeshId);
        // The pointers lead into the one array of draw items, which follows the nodes, so the
        // lower address is the earlier node.
        EXPECT_LT(instance->drawList[0], instance->drawList[1]) << "copies in node order";
    }
}

/// Groups of one render queue go by their program hashes as values, even where two lie so far apart that their
/// difference would overflow.
TEST_F(BatchDraw, GroupsOfOneQueueGoInTheOrderOfTheirProgramHashes) {
    // Two shaders of one queue whose names hash far apart, on either side of zero.
    for (const std::string_view name : {"low", "high"}) {
        // The numbers 46 and 23 in the shader names are there for the hashes they lead to, and the
        // assertion below checks that these lie far enough apart. Renaming the shaders can take
        // that property away.
        game.Write(Format("shaders/{0}.shader", name), Format(R"(
            @shader Test/Order{0}
            @property _Color color 1 1 1 1
            #include "include/inputs.glsl"
            DYNAMIC_VECTOR(_Color)
            @pass Main
            @vertex
            void main() {{ BeginVertex(); gl_Position = WorldToClip(ObjectToWorld(aPosition.xyz)); }}
            @fragment
            void main() {{ fragColor = MATERIAL(_Color); }})",
                                                              name == "low" ? 46 : 23));
        game.Write(
            Format("materials/{0}.mat.json", name),
            Format(R"({{"shader": "Test/Order{0}", "properties": {{"_Color": "#ff0000"}}}})", name == "low" ? 46 : 23));
    }
    // The copies of high.mat come first, so their group is opened first. If the groups simply
    // stayed in the order of opening, high would lead; by hash, low has to.
    std::vector<Renderer> renderers = Grid(4);
    renderers[0].material = renderers[1].material = "high.mat";
    renderers[2].material = renderers[3].material = "low.mat";
    Show(renderers);
    const auto groups = Draw().GetGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->renderQueue, groups[1]->renderQueue);
    const auto [first, second] = std::minmax(groups[0]->programHash, groups[1]->programHash);
    // One side is widened to 64 bits before the subtraction, since the difference is meant to be
    // larger than an int holds. A comparison that subtracts in 32 bits would wrap round and give
    // the opposite order.
    ASSERT_GT(int64_t{second} - first, int64_t{INT32_MAX}) << "the names give hashes this far apart";
    EXPECT_EQ(groups[0]->programHash, first);
    EXPECT_GE(groups[0]->drawList.front()->batchDataHashCode, 3) << "the low one's group, opened second";
}

// A negative x scale turns the winding of the triangles round, so the copy needs the other face
// culled. It therefore gets a material item of its own and a mesh id moved up by ten million,
// which keeps it out of the instance of the ordinary copies.
TEST_F(BatchDraw, AMirroredCopyHasItsOwnMaterialItemAndMeshId) {
    std::vector<Renderer> renderers = Grid(3);
    renderers[2].scale = {-1, 1, 1};
    Show(renderers);
    ASSERT_EQ(Draw().GetMaterialItems().size(), 2u);
    const auto items = Draw().GetDrawItems();
    EXPECT_EQ(items[0].sortMeshId, items[1].sortMeshId);
    EXPECT_EQ(items[2].sortMeshId, items[0].sortMeshId + 10'000'000);
    EXPECT_NE(items[2].materialItem, items[0].materialItem);
    EXPECT_EQ(InstanceCount(), 1) << "the two ordinary copies";
    EXPECT_EQ(items[2].materialItem->cullMode, 1) << "front, where the others cull back";
    EXPECT_EQ(items[0].materialItem->cullMode, 2);
}

// The two textures share one array, so each material's slice comes only from its own rows of texture indices.
TEST_F(BatchDraw, MaterialsWhoseTexturesShareAnArrayEachDrawTheirOwnSlice) {
    for (const auto& [name, color] : {std::pair{"red", kRed}, std::pair{"green", kGreen}}) {
        // A plain 4 by 4 picture in one colour, so that wherever the copy samples it, the colour
        // tells which slice was read.
        host::Image image(4, 4);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) image.SetPixel(x, y, color);
        }
        const Bytes png = host::EncodePng(image);
        // Each picture is written twice, as the full texture and as the reduced one that the
        // material names beside it. With the same colour in both, the result does not depend on
        // which of them is drawn.
        for (const char* folder : {"scenes/tex", "env_textures_lod1"}) {
            game.Write(Format("assets/{0}/{1}.png", folder, name),
                       std::string(reinterpret_cast<const char*>(png.data()), png.size()));
        }
        game.Write(Format("materials/{0}_tex.mat.json", name),
                   Format(R"({{"shader": "Qel/Unlit", "properties": {{"_MainTex": {{"texture": "scenes/tex/{0}.png",
                              "reduced": "env_textures_lod1/{0}.png"}}}}}})",
                          name));
    }
    // The group lists green before red, while the scene below has the red material first. A slice
    // taken from the order of the materials instead of the order in the array would swap the
    // colours.
    game.Write("game.json", R"({"textureGroups": {"pair": ["scenes/tex/green.png", "scenes/tex/red.png",
                                "env_textures_lod1/green.png", "env_textures_lod1/red.png"]}})");
    // Scaled to two units, the red copy covers x from -2.5 to -0.5 and the green one from 0.5 to
    // 2.5, so they do not overlap on the middle row scanned below.
    const Renderer renderers[] = {{.material = "red_tex.mat", .position = {-1.5f, 0, 10}, .scale = {2, 2, 2}},
                                  {.material = "green_tex.mat", .position = {1.5f, 0, 10}, .scale = {2, 2, 2}}};
    Show(renderers);
    const host::Image picture = game.Screenshot("scene_batch_texture_slices");
    // Each copy covers about 420 pixels.
    EXPECT_GT(CountNear(picture, kRed), 350);
    EXPECT_GT(CountNear(picture, kGreen), 350);
    // Each on its own side: the left copy is the red material's.
    int firstRed = -1, firstGreen = -1;
    // Finds the first column of each colour on the middle row. A colour that is missing stays at
    // -1, and the two checks after the loop then fail: red must be found, and green must lie to
    // its right.
    for (int x = 0; x < picture.width; ++x) {
        const Color32 c = picture.GetPixel(x, picture.height / 2);
        if (firstRed < 0 && c == kRed) firstRed = x;
        if (firstGreen < 0 && c == kGreen) firstGreen = x;
    }
    EXPECT_GE(firstRed, 0);
    EXPECT_LT(firstRed, firstGreen);
}

TEST_F(BatchDraw, MoreMaterialTexturesThanTheirIndexBufferHoldsAreReportedAsABrokenInvariant) {
    // Ranges of a constant buffer start at aligned offsets, so each material's slice indices take a whole block: here
    // 16 rows, so that 65 materials no longer fit.
    game.Set("batchBufferType", "RangeCBuffer");
    const KeptValues kept(SystemInfos::s_constantBufferOffsetAlignment);
    // 256 bytes are 16 rows of four floats. This has to be set before Show, as the blocks are laid
    // out when the scene's buffers are made.
    SystemInfos::s_constantBufferOffsetAlignment = 256;
    host::Image image(4, 4);
    const Bytes png = host::EncodePng(image);
    for (const char* folder : {"scenes/tex", "env_textures_lod1"})
        game.Write(Format("assets/{0}/clear.png", folder),
                   std::string(reinterpret_cast<const char*>(png.data()), png.size()));
    game.Write("game.json", R"({"textureGroups": {"one": ["scenes/tex/clear.png", "env_textures_lod1/clear.png"]}})");
    std::vector<Renderer> renderers;
    // 70 materials of equal content are still 70 files, and each takes its own block of slice
    // indices although they share one texture. That asks for 70 * 16 = 1120 rows.
    for (int i = 0; i < 70; ++i) {
        game.Write(Format("materials/clear{0}.mat.json", i),
                   R"({"shader": "Qel/Unlit", "properties": {"_MainTex": {"texture": "scenes/tex/clear.png",
                      "reduced": "env_textures_lod1/clear.png"}}})");
        renderers.push_back(
            {.material = Format("clear{0}.mat", i), .position = {(i % 10 - 4.5f), (i / 10 - 3.5f), 10}});
    }
    // Created before Show, since the error is logged while the scene is being set up.
    const LogCapture log;
    Show(renderers);
    // Guards the test itself: should the buffer or the alignment change so that the blocks fit,
    // this stops the test here instead of leaving the missing log line to puzzle over.
    ASSERT_GT(RBatchCore::CaclcCBufferAlignment(1) * std::ssize(renderers), RBatchCore::bufferFloat4Count);
    EXPECT_GE(log.Count("UpdateTextureIndexBuffer BigBug!!!, textureIndexBuffer溢出", LogLevel::Error), 1);
}

// An empty list of renderers is a valid scene. The part still makes a buffer of each kind, counts
// no draws, and does not keep the sky and the plants from drawing.
TEST_F(BatchDraw, ASceneWithoutBatchDrawableRenderersStillHasOneBufferOfEachKindAndDrawsSkyAndPlants) {
    ShowWithPlants({});
    EXPECT_EQ(Draw().GetMaterialBufferCount(), 1);
    EXPECT_EQ(Draw().GetStaticBufferCount(), 1);
    EXPECT_EQ(Draw().GetDynamicBufferCount(), 1);
    const host::Image picture = game.Screenshot("scene_batch_no_renderers");
    EXPECT_EQ(RSceneBatchDraw::totalDc, 0);
    EXPECT_EQ(RScenePlantsInstance::totalTriangle, 341);
    EXPECT_GT(CountNear(picture, kGrass), 500);
    // The middle of the topmost row, which the plants do not reach, so the sky has to show there.
    EXPECT_THAT(picture.GetPixel(picture.width / 2, picture.height - 1), IsColor(kSky)) << "above the plants";
}

/// Renderers that the scene's batch draw leaves alone. Water draws itself: whole batch frames through its own renderer
/// component, forward frames through its mesh renderer, for which it keeps a host object although the open batch
/// renderer gives the scene's other nodes none; so does a material without a batch layout in forward frames.
class LeftAlone : public BatchDraw, public testing::WithParamInterface<SceneDrawTest::Road> {};

// Two renderers, water on the left and an ordinary post on the right. The post shows that leaving
// the water out does not disturb its neighbours in the list.
TEST_P(LeftAlone, WaterGetsNoDrawItemAndStillShows) {
    // The shader is an ordinary one-colour surface under the water's shader name, which lets the
    // test find the water by its blue pixels.
    game.Write("shaders/water.shader", R"(
        @shader Srp/Standard/SrpWaterSimple
        #include "include/surface.glsl"
        @pass Forward
        @vertex
        void main() { PlaceSurface(); }
        @fragment
        void main() { fragColor = ReadSurface(); }
        #include "include/surface_passes.glsl")");
    game.Write("materials/water.mat.json",
               R"({"shader": "Srp/Standard/SrpWaterSimple", "properties": {"_Color": "#0000ff"}})");
    const Renderer renderers[] = {{.material = "water.mat", .position = {-2, 0, 10}, .scale = {2, 2, 1}},
                                  {.position = {2, 0, 10}}};
    Show(renderers, GetParam());
    // In forward frames the part is not set up and has no draw items, so there is nothing to
    // compare; the picture below is checked on all roads.
    if (GetParam() != Road::Forward) {
        ASSERT_EQ(Draw().GetDrawItems().size(), 1u) << "the post only";
        // Nodes follow the order of the scene file, so index 1 is the post. This also shows that a
        // draw item keeps hold of its own node when an earlier one is passed over.
        EXPECT_EQ(Draw().GetDrawItems().front().rendererNode, Shown().GetNodeTree().GetRendererNodes()[1].get());
    }
    // The road's number is in the name, so that one parameter's picture does not replace
    // another's.
    const host::Image picture = game.Screenshot(Format("scene_water_{0}", static_cast<int>(GetParam())));
    EXPECT_GT(CountNear(picture, {0, 0, 255, 255}), 200) << "the water";
    EXPECT_GT(CountNear(picture, kRed), 50) << "the post";
}

/// A yellow material "plain.mat" whose shader reads no batch inputs, so the batch renderer has no layout for it.
void WritePlainMaterial(Game& game) {
    // It takes its matrices and its colour from plain uniforms, where the batch-drawn test shaders
    // declare the colour with DYNAMIC_VECTOR and read it through MATERIAL.
    game.Write("shaders/plain.shader", R"(
        @shader Test/Plain
        @property _Color color 1 1 1 1
        @pass Forward
        @vertex
        void main() { gl_Position = _MatrixVP * _ObjectToWorld * vec4(aPosition.xyz, 1.0); }
        @fragment
        uniform vec4 _Color;
        void main() { fragColor = _Color; })");
    // Yellow differs from the red post and from the dark sky, so its pixels can be counted apart
    // from both.
    game.Write("materials/plain.mat.json", R"({"shader": "Test/Plain", "properties": {"_Color": "#ffff00"}})");
}

TEST_P(LeftAlone, AMaterialWithoutABatchLayoutShowsThroughItsMeshRendererInForwardFramesOnly) {
    WritePlainMaterial(game);
    const Renderer renderers[] = {{.material = "plain.mat", .position = {-2, 0, 10}, .scale = {2, 2, 1}},
                                  {.position = {2, 0, 10}}};
    Show(renderers, GetParam());
    const host::Image picture = game.Screenshot(Format("scene_plain_{0}", static_cast<int>(GetParam())));
    const int plain = CountNear(picture, {255, 255, 0, 255});
    // The three roads split two to one: Forward and BatchOpen both render forward frames, in which
    // the mesh renderer draws the copy, while whole batch frames leave it out.
    if (GetParam() == Road::BatchFrames) {
        EXPECT_EQ(plain, 0) << "whole batch frames draw no material without a layout";
    } else {
        EXPECT_GT(plain, 200);
    }
    EXPECT_GT(CountNear(picture, kRed), 50) << "the post";
}

TEST_F(BatchDraw, InsideTheNetworkEveryRendererLeftToItsMeshRendererIsLogged) {
    WritePlainMaterial(game);
    const KeptValues kept(SystemInfos::s_isInsideNetWork);
    // Set before Show, because the lines are logged as the draw list is built during the load.
    SystemInfos::s_isInsideNetWork = true;
    std::vector<Renderer> renderers = Grid(4);
    // Three plain copies and one red: three log lines, and a single draw item for the red one.
    for (int i = 0; i < 3; ++i) renderers[static_cast<std::size_t>(i)].material = "plain.mat";
    Show(renderers);
    EXPECT_EQ(Draw().GetDrawItems().size(), 1u);
    EXPECT_EQ(game.log.Count("[RSceneBatchDraw] CreateDrawList, 材质球不支持渲染合批，可能导致渲染错误："), 3)
        << "one line a renderer, each naming its material";
    // Searches for the end of the message joined to the material's name, so a line that named
    // another material would not be counted.
    EXPECT_EQ(game.log.Count("渲染错误：plain.mat"), 3);
}

TEST_F(BatchDraw, AMaterialWhoseShaderLacksTheBatchForwardPassIsLoggedAndStillBatchDrawn) {
    // Its colour pass has another name, so the shader has a batch layout but no batch twin of that pass.
    game.Write("shaders/unforward.shader", R"(
        @shader Test/Unforward
        #include "include/surface.glsl"
        @pass Main
        @vertex
        void main() { PlaceSurface(); }
        @fragment
        void main() { fragColor = ReadSurface(); }
        #include "include/surface_passes.glsl")");
    game.Write("materials/unforward.mat.json", R"({"shader": "Test/Unforward", "properties": {"_Color": "#ff0000"}})");
    std::vector<Renderer> renderers = Grid(3);
    // Two copies share the material and the third is red. The shared material item is made once,
    // so the log line comes once and not for both copies.
    renderers[0].material = renderers[1].material = "unforward.mat";
    Show(renderers);
    ASSERT_EQ(Draw().GetDrawItems().size(), 3u) << "batch-drawn all the same";
    EXPECT_LT(Draw().GetDrawItems()[0].materialItem->forwardPassIndex, 0) << "and drawn with the negative pass";
    EXPECT_EQ(game.log.Count("[RSceneBatchDraw] Shader中找不到RBatch相关Pass, 将导致严重渲染性能问题!! harbour_main, "),
              1)
        << "once, as its material item is made";
}

TEST_F(BatchDraw, AMirroredCopyOfAMaterialWithoutACullSwitchStillCullsTheFrontFace) {
    // A batch layout of one colour and no cull switch: the face comes from the material item alone.
    game.Write("shaders/nocull.shader", OneColorShader("Test/NoCull", "DYNAMIC_VECTOR", "Main"));
    game.Write("materials/nocull.mat.json", R"({"shader": "Test/NoCull", "properties": {"_Color": "#ff0000"}})");
    std::vector<Renderer> renderers = Grid(2);
    for (Renderer& renderer : renderers) renderer.material = "nocull.mat";
    renderers[1].scale = {-1, 1, 1};
    Show(renderers);
    const auto items = Draw().GetDrawItems();
    ASSERT_EQ(items.size(), 2u);
    // 2 culls the back face, the default without a switch; the mirrored copy gets 1, the front
    // face.
    EXPECT_EQ(items[0].materialItem->cullMode, 2);
    EXPECT_EQ(items[1].materialItem->cullMode, 1);
}

TEST_F(BatchDraw, AMirroredCopyExchangesOnlyTheFrontAndBackFacesOfItsCullSwitch) {
    // A cull switch read from a material file: Off stays Off, and a value that is no face is left alone, as a whole
    // number (one out of range of an int reads as the least).
    game.Write("shaders/cullswitch.shader",
               OneColorShader("Test/CullSwitch", "DYNAMIC_VECTOR", "Main") + "\n@property _CullMode float 2\n");
    // Each row is a value as written in the file and the cull mode expected of an ordinary and a
    // mirrored copy. Mirroring swaps 1 and 2 and passes everything else through. A fraction is cut
    // first: 1.9 becomes 1, and then 2 when mirrored.
    const struct {
        std::string_view value;
        int ordinary, mirrored;
    } cases[] = {{"0", 0, 0},
                 {"1", 1, 2},
                 {"2", 2, 1},
                 {"1.9", 1, 2},
                 {"4", 4, 4},
                 {"-1", -1, -1},
                 {"1e20", INT32_MIN, INT32_MIN}};
    // Two copies a case, 14 in all: copy 2i is ordinary and copy 2i + 1 is mirrored, both with the
    // material of case i. The checks below rely on the draw items keeping this order.
    std::vector<Renderer> renderers = Grid(2 * static_cast<int>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string material = Format("cull{0}.mat", i);
        game.Write(Format("materials/{0}.json", material),
                   Format(R"({{"shader": "Test/CullSwitch", "properties": {{"_Color": "#ff0000", "_CullMode": {0}}}}})",
                          cases[i].value));
        renderers[2 * i].material = renderers[2 * i + 1].material = material;
        renderers[2 * i + 1].scale = {-1, 1, 1};
    }
    Show(renderers);
    const auto items = Draw().GetDrawItems();
    ASSERT_EQ(items.size(), renderers.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        for (const auto& [item, expected] :
             {std::pair(&items[2 * i], cases[i].ordinary), std::pair(&items[2 * i + 1], cases[i].mirrored)}) {
            const RSceneBatchDraw::MaterialItem& material = *item->materialItem;
            EXPECT_EQ(material.cullMode, expected) << cases[i].value;
            // The number in the item and the property on the cloned material must agree. The
            // comparison is exact for the extreme case too, since INT32_MIN is a power of two and
            // a float holds it without rounding.
            EXPECT_EQ(material.batchMaterial.material->GetFloat(RBatchCore::cullModeID), static_cast<float>(expected))
                << cases[i].value << ": the clone culls as its item says";
        }
    }
}

// All three roads run, as the tests of this class branch on the road where the results differ.
INSTANTIATE_TEST_SUITE_P(Roads, LeftAlone,
                         testing::Values(SceneDrawTest::Road::Forward, SceneDrawTest::Road::BatchOpen,
                                         SceneDrawTest::Road::BatchFrames));

/// A main scene of red copies on the left and a UI scene of green ones on the right, each seen by both cameras: the
/// main camera on the left half of the screen, the UI-scene camera on the right.
class SceneCameras : public BatchDraw, public testing::WithParamInterface<SceneDrawTest::Road> {};

TEST_P(SceneCameras, AUISceneDrawsOnlyForTheUISceneCameraAndAMainSceneOnlyForTheMainCamera) {
    // The UI scene's copies may be drawn before they are given the quad: their own mesh faces both ways too.
    game.Write("assets/scenes/mesh/tile.mesh.json",
               R"({"positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "triangles": [0, 1, 2, 0, 2, 1]})");
    // The shifts put the two scenes on different sides, but both cameras are widened below so that
    // either could see either scene. An empty half then means that the scene was kept from that
    // camera, not that it lay outside the view.
    std::vector<Renderer> red = Grid(4), green = Grid(4, "scenes/mesh/tile.mesh");
    for (Renderer& r : red) r.position.x -= 4;
    for (Renderer& r : green) {
        r.position.x += 4;
        r.material = "green.mat";
    }
    game.Write("scenes/isle_main.scene.json", SceneJson(1002, green));
    Show(red, GetParam());
    // An empty string from Run means that the script raised no error. The load itself goes on over
    // later frames and reports through the global that the next line waits for.
    ASSERT_EQ(game.Run("RSceneLoads.LoadUIScene('isle_main', function(ok) uiLoaded = ok end)"), "");
    ASSERT_TRUE(game.AwaitLua("uiLoaded ~= nil"));
    // Enter handles the main scene's nodes only, so the UI scene's get the quad and their
    // visibility here.
    for (const auto& node : RSceneEngine::GetUIScenes().Shown().GetNodeTree().GetRendererNodes()) {
        node->SetMesh(quad.Get());
        node->SetRendererVisibility(true);
    }
    host::Camera& main = *host::Camera::GetMain();
    main.SetFieldOfView(90);
    // The main camera gets the left half of the screen and the UI-scene camera the right, so a
    // single picture holds both results.
    main.SetRect({0, 0, 0.5f, 1});
    host::Camera& ui = MakeCamera({0, 0, -10}, "UISceneCamera");
    ui.SetFieldOfView(90);
    ui.SetRect({0.5f, 0, 0.5f, 1});
    game.Screenshot();
    const host::Image picture = game.Screenshot(Format("scene_cameras_{0}", static_cast<int>(GetParam())));
    // Copies one half of the picture, starting at column `from`, so that colours can be counted
    // for one camera at a time.
    const auto half = [&](int from) {
        host::Image part(picture.width / 2, picture.height);
        for (int y = 0; y < part.height; ++y)
            for (int x = 0; x < part.width; ++x) part.SetPixel(x, y, picture.GetPixel(from + x, y));
        return part;
    };
    const host::Image left = half(0), right = half(picture.width / 2);
    // The floor is a low 10 pixels a copy, because the 90 degree view makes the copies small. The
    // checks for the other scene's colour demand exactly none.
    EXPECT_GT(CountNear(left, kRed), 4 * 10) << "the main scene for the main camera";
    EXPECT_EQ(CountNear(left, kGreen), 0) << "and not the UI scene";
    EXPECT_GT(CountNear(right, kGreen), 4 * 10) << "the UI scene for the UI-scene camera";
    EXPECT_EQ(CountNear(right, kRed), 0) << "and not the main scene";
}

INSTANTIATE_TEST_SUITE_P(Roads, SceneCameras,
                         testing::Values(SceneDrawTest::Road::BatchOpen, SceneDrawTest::Road::BatchFrames));

TEST_F(BatchDraw, HidingACopyRepacksTheRowsBehindItAndShowingItWritesOnlyChangedSlots) {
    Show(Grid(5));
    const auto nodes = Shown().GetNodeTree().GetRendererNodes();
    // Changes the copies, renders a frame so that the part can repack, and then takes the upload
    // totals. Taking them resets the count, so each call reports its own frame only.
    const auto setActive = [&](std::initializer_list<int> copies, bool isActive) {
        for (const int copy : copies) nodes[copy]->SetNodeActive(isActive);
        game.Screenshot();
        return Draw().TakeDynamicUploads();
    };
    // The rows were placed as the buffer was made, but no slot knows its occupant until the first repack.
    EXPECT_EQ(setActive({0, 1, 2, 3, 4}, false).float4Count, 0) << "hidden copies take no slot";
    EXPECT_EQ(RSceneBatchDraw::totalDc, 0) << "an instance of hidden copies draws nothing";
    // Hiding all the copies first and then showing them makes all five slots change occupant: 5 *
    // 13 = 65 rows. From here on the slots know whom they hold, which the exact counts below
    // depend on.
    EXPECT_EQ(setActive({0, 1, 2, 3, 4}, true).float4Count, 5 * 13);
    EXPECT_EQ(setActive({}, true).float4Count, 0) << "a still frame uploads no rows";

    // With copy 3 gone, the visible copies 0, 1, 2 and 4 are packed into slots 0 to 3. The first
    // three stay put and only slot 3 is written, at row 3 * 13 = 39.
    const auto hidden = setActive({3}, false);
    EXPECT_EQ(hidden.float4Count, 13) << "e moves into d's slot";
    EXPECT_EQ(hidden.lastOffset, 39);
    EXPECT_EQ(RSceneBatchDraw::totalTriangle, 4 * kQuadTriangles);
    const auto shown = setActive({3}, true);
    EXPECT_EQ(shown.float4Count, 13) << "d's slot again; e's still holds e";
    EXPECT_EQ(shown.lastOffset, 39);
    EXPECT_EQ(RSceneBatchDraw::totalTriangle, 5 * kQuadTriangles);
}

TEST_F(BatchDraw, ARepackedSlotHoldsItsNewOccupantsRowsAndAScenePastItsRenderersReadsNoNode) {
    Show(Grid(5));
    const auto nodes = Shown().GetNodeTree().GetRendererNodes();
    nodes[3]->SetNodeActive(false);
    game.Screenshot();
    const RSceneBatchDraw::DrawInstanceItem& instance = *Draw().GetGroups().front()->drawInstanceList.front();
    // Slot 3 of the instance: 13 rows from 39 past the start of the instance's block. Packed
    // without gaps, it now belongs to the fifth copy.
    const std::span<const Vector4> slot =
        Draw().GetDynamicBuffer(instance.cbufferId).data.AsSpan().subspan(instance.cbufferOffset + 3 * 13, 13);
    RTransform& e = nodes[4]->GetTransform();
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(slot[row], e.GetLocalToWorldMatrix().GetRow(row)) << "e's pose in d's slot, row " << row;
        EXPECT_EQ(slot[4 + row], e.GetWorldToLocalMatrix().GetRow(row)) << "and its inverse, row " << row;
    }
    // Of a slot's 13 rows, 0 to 3 hold the pose, 4 to 7 its inverse and row 9 begins with the
    // lightmap index; 10 to 12 are zero.
    EXPECT_EQ(slot[9], Vector4(static_cast<float>(nodes[4]->GetMeshRenderer().GetLightmapIndex()), 0, 0, 0));
    for (int row = 10; row < 13; ++row) EXPECT_EQ(slot[row], Vector4()) << row;

    // Once the next scene may have taken the nodes, the scene draws on what it drew, whatever becomes of them.
    Draw().ReleaseRenderers();
    // Throws away what the earlier frame uploaded, so that the zero below speaks for the frame
    // after the release.
    Draw().TakeDynamicUploads();
    nodes[0]->SetNodeActive(false);
    game.Screenshot();
    EXPECT_EQ(Draw().TakeDynamicUploads().float4Count, 0) << "no slot is repacked";
    // Four copies and not five: copy 3 was hidden before the release and remains so, while copy 0
    // was hidden after it and is drawn on.
    EXPECT_EQ(RSceneBatchDraw::totalTriangle, 4 * kQuadTriangles) << "a hidden node is still drawn";
}

TEST_F(BatchDraw, EveryCopysRowsHoldItsWorldMatrixAndItsInverseToTheBit) {
    // Seven copies, so that rows are worked out both four at a time and one by one; one of them without an inverse.
    const std::array<Vector3, 7> scales = {Vector3(1, 1, 1),      Vector3(1.5f, 0.7f, 2), Vector3(0.3f, 3, 1.1f),
                                           Vector3(2, 2, 0.25f),  Vector3(0, 1, 1),       Vector3(1.25f, 0.8f, 0.9f),
                                           Vector3(0.6f, 1.7f, 1)};
    // The uneven positions and scales give matrices that do not come out in round numbers, so a
    // different order of arithmetic in the batched and the single path would show in the last
    // bits.
    std::vector<Renderer> renderers = Grid(static_cast<int>(scales.size()));
    for (std::size_t i = 0; i < scales.size(); ++i) {
        renderers[i].scale = scales[i];
        renderers[i].position += Vector3(0.1f * static_cast<float>(i), -0.37f, 0.73f * static_cast<float>(i));
    }
    Show(renderers);
    ASSERT_EQ(InstanceCount(), 1);
    const RSceneBatchDraw::DrawInstanceItem& instance = *Draw().GetGroups().front()->drawInstanceList.front();
    const std::span<const Vector4> data = Draw().GetDynamicBuffer(instance.cbufferId).data.AsSpan();
    // Compares the raw bits of the floats. Ordinary equality would accept 0 for -0, and would
    // refuse a NaN even where both sides hold the same one.
    const auto bits = [](const Vector4& row) { return std::bit_cast<std::array<uint32_t, 4>>(row); };
    for (std::size_t copy = 0; copy < instance.drawList.size(); ++copy) {
        const std::span<const Vector4> rows = data.subspan(instance.cbufferOffset + 13 * copy, 13);
        const Matrix4x4 pose = instance.drawList[copy]->rendererNode->GetTransform().GetLocalToWorldMatrix();
        const Matrix4x4 inverse = pose.InverseAffine();
        for (int row = 0; row < 4; ++row) {
            EXPECT_EQ(bits(rows[row]), bits(pose.GetRow(row))) << "copy " << copy << ", row " << row;
            EXPECT_EQ(bits(rows[4 + row]), bits(inverse.GetRow(row))) << "copy " << copy << ", inverse row " << row;
        }
    }
    // Copy 4 has an x scale of 0. Its inverse starts at row 13 * 4 + 4 = 56 of the block, and the
    // first row there is expected to be zero.
    EXPECT_EQ(bits(data[instance.cbufferOffset + 13 * 4 + 4]), bits(Vector4())) << "the flat copy has no inverse";
}

class PastItsRenderers : public BatchDraw, public testing::WithParamInterface<std::string_view> {};

TEST_P(PastItsRenderers, ASceneGivesBackItsRowsOrDrawsFromThemAloneWithoutRowBuffers) {
    constexpr int kCopies = 5;
    // Each copy keeps the ten rows that it computes; the last three of its block are zero and kept nowhere.
    constexpr int64_t kRowBytes = kCopies * 10 * sizeof(Vector4);
    // Decides what the release may free. With row buffers the computed rows are no longer needed,
    // 5 * 10 * 16 = 800 bytes; without them, those rows are all that is left to draw from and have
    // to stay.
    const bool hasRowBuffers = GetParam() != "NoneBuffer";
    game.Set("batchBufferType", std::string(GetParam()));
    Show(Grid(kCopies));
    // The picture before the release, against which the last one is compared pixel count for pixel
    // count.
    const int red = CountNear(game.Screenshot(), kRed);
    ASSERT_GT(red, kCopies * 50);
    // Each dynamic buffer's slot rows and their occupants' codes, one a slot, which only repacks read.
    const int64_t slotBytes = int64_t{Draw().GetDynamicBufferCount()} *
                              static_cast<int64_t>(RBatchCore::bufferFloat4Count * sizeof(Vector4) +
                                                   RSceneBatchDraw::kRowsPerBuffer * sizeof(int32_t));
    ASSERT_GT(slotBytes, 0);
    // Read directly around ReleaseRenderers, with no frame in between, so the difference is what
    // that call alone gave back.
    const int64_t held = NativeMems::totalSize;
    Draw().ReleaseRenderers();
    // The buffers hold what is drawn; without them, the rows stand in for the poses. No slot is repacked any more.
    EXPECT_EQ(held - NativeMems::totalSize, (hasRowBuffers ? kRowBytes : 0) + slotBytes)
        << "the rows and the slots given back";
    // The next scene has taken the node and moved it out of sight.
    Shown().GetNodeTree().GetRendererNodes()[0]->GetTransform().SetPosition({0, 0, -100});
    // Node 0 now stands behind the camera, so an unchanged count means that its old pose was drawn
    // and the node was not asked.
    EXPECT_EQ(CountNear(game.Screenshot(), kRed), red) << "it is drawn where it was";
}

INSTANTIATE_TEST_SUITE_P(Forms, PastItsRenderers, testing::Values("CBuffer", "NoneBuffer"));

class StillFrame : public BatchDraw, public testing::WithParamInterface<SceneDrawTest::Road> {};

TEST_P(StillFrame, UploadsNoSceneOrPlantRowsAndAllocatesNothing) {
    game.Write("assets/scenes/mesh/lamp.mesh.json", kTriangle);
    // Copies drawn together, one drawn alone, and plants beside them.
    std::vector<Renderer> renderers = Grid(40);
    // A mesh that occurs once, so it is drawn alone: 40 copies in one instance and this one make
    // the two draws asserted below.
    renderers.push_back({"scenes/mesh/lamp.mesh", "green.mat", {4, 2, 10}});
    ShowWithPlants(renderers, GetParam());
    // A few frames take in what the load left over and form the traces of the frame's scripts.
    StepFrames(30);
    game.Screenshot("scene_still_frame");
    ASSERT_GT(RScenePlantsInstance::totalTriangle, 0) << "the plants draw";
    ASSERT_EQ(RSceneBatchDraw::totalDc, 2) << "the copies and the single one draw";
    // Each camera takes its own global rows, which hold its matrices and the time.
    const int cameraRows = static_cast<int>(host::Camera::GetAllCameras().size());
    for (int frame = 0; frame < 3; ++frame) {
        // Loop::Step turns the frame without making the picture that Screenshot returns, whose own
        // memory would otherwise enter the count.
        EXPECT_EQ(CountAllocationsOutsideTheDriver([] { host::Loop::Step(); }), 0) << "frame " << frame;
        EXPECT_EQ(RBatchBuffers::totalUpdateCount, cameraRows) << "no scene or plant rows, frame " << frame;
        EXPECT_EQ(Draw().TakeDynamicUploads().float4Count, 0);
    }
}

// Forward is not among the roads, as the batch draw is inert there and the two draws the test
// asserts would not happen.
INSTANTIATE_TEST_SUITE_P(Roads, StillFrame,
                         testing::Values(SceneDrawTest::Road::BatchOpen, SceneDrawTest::Road::BatchFrames));

TEST_F(BatchDraw, OnceDrawnAnItemIsHiddenOnlyByItsNodeAndTheFrustum) {
    Show(Grid(3));
    host::Camera& camera = *host::Camera::GetMain();
    // All copies share one instance, so this gives 1 while any of them is visible and 0 once none
    // is.
    const auto draws = [&] {
        game.Screenshot();
        return RSceneBatchDraw::totalDc;
    };
    ASSERT_EQ(draws(), 1);
    const int layer = Draw().GetDrawItems().front().layer;
    // Takes the items' layer out of the camera's mask, and the next line clears the lowest bit of
    // the nodes' own mask. Both come after the first draw, when neither is asked any more.
    camera.SetCullingMask(~(1 << layer));
    for (const auto& node : Shown().GetNodeTree().GetRendererNodes()) node->renderingLayerMask &= ~1u;
    EXPECT_EQ(draws(), 1) << "neither the culling mask nor the node's mask hides a drawn item";
    // Items outside the culling mask keep their last frustum test.
    camera.SetCullingMask(-1);
    // The mask is opened again first so that the items are tested anew; then the camera turns its
    // back on them, and turning it forward brings them back.
    camera.GetTransform()->SetEulerAngles({0, 180, 0});
    EXPECT_EQ(draws(), 0) << "the frustum does";
    camera.GetTransform()->SetEulerAngles({0, 0, 0});
    EXPECT_EQ(draws(), 1);
    // A lightmap change has every item resolved again, as if it had never been drawn.
    Draw().OnLightmapChange();
    EXPECT_EQ(draws(), 0) << "before it is first drawn, its node's mask counts";
    // Gives the node masks back but closes the culling mask, so the second zero can come from the
    // culling mask alone. With both open, the copies draw again.
    for (const auto& node : Shown().GetNodeTree().GetRendererNodes()) node->renderingLayerMask |= 1u;
    camera.SetCullingMask(~(1 << layer));
    EXPECT_EQ(draws(), 0) << "and so does the culling mask";
    camera.SetCullingMask(-1);
    EXPECT_EQ(draws(), 1);
}

TEST_F(BatchDraw, FrustumCullingIsTimeSlicedAcrossCameraRenders) {
    Show(Grid(10));
    // Show has rendered one frame. The index is that of the last item visited, so 9 means that all
    // ten were reached within that frame's share.
    EXPECT_EQ(Draw().GetFrustumCullIndex(), 9) << "ten items are visited no more than ten times";
}

TEST_F(BatchDraw, TwoHundredItemsAreCulledAHundredAtATimeUntilTheirBoundsAreKnownThenAHundredAndFifty) {
    std::vector<Renderer> renderers = Grid(100);
    // The second hundred repeats the grid five units further back, giving 200 items in node order,
    // more than a single frame's culling gets through.
    for (Renderer& r : Grid(100)) renderers.push_back({r.mesh, r.material, r.position + Vector3(0, 0, 5)});
    Show(renderers);
    EXPECT_EQ(Draw().GetFrustumCullIndex(), 99) << "a visit, a first bounds query and a plane test: 6 units";
    game.Screenshot();
    EXPECT_EQ(Draw().GetFrustumCullIndex(), 199);
    game.Screenshot();
    // The budget is the same in both cases: 100 visits at 6 units and 150 at 4 units both come to
    // 600. The first two frames take items 0 to 99 and 100 to 199 with their first bounds queries;
    // the third starts over with known bounds and ends at item 149.
    EXPECT_EQ(Draw().GetFrustumCullIndex(), 149) << "a visit and a plane test: 4 units";
}

TEST_F(BatchDraw, AMovedCopyMovesInItsInstanceAndAloneAndTheSeventyNinthMoverKeepsItsRow) {
    game.Write("assets/scenes/mesh/lamp.mesh.json", kTriangle);
    game.Write("scenes/isle_main.scene.json", SceneJson(1002, Grid(80)));
    std::vector<Renderer> renderers = Grid(3);
    // A mesh of its own, so this fourth renderer is drawn alone while the first three share an
    // instance. The test moves both sorts.
    renderers.push_back({"scenes/mesh/lamp.mesh", "red.mat", {4, 2, 10}});
    Show(renderers);
    const auto nodes = Shown().GetNodeTree().GetRendererNodes();
    const auto& items = Draw().GetDrawItems();
    ASSERT_NE(items[0].ownDrawInstance, nullptr);
    // Lifted out of the view, as a turning parent would carry them; their bounds stay those of the first test.
    for (const int copy : {0, 1, 2, 3}) {
        RTransform& pose = nodes[copy]->GetTransform();
        pose.SetPosition(pose.GetPosition() + Vector3(0, 100, 0));
        // Setting the pose is followed by telling the part about it, and this call is what has the
        // rows written again.
        Draw().OnRendererMatrixChange(*nodes[copy]);
    }
    const host::Image moved = game.Screenshot("scene_batch_moved");
    EXPECT_EQ(CountNear(moved, kRed), 0) << "the instanced copies read their new rows, and so does the single one";
    // Places are given out in the order of moving. The single copy is the fourth to move, so its
    // override rows start at 3 * 13 = 39, in a block that is not its own instance's.
    EXPECT_EQ(items[3].overrideCBufferOffset, 39);
    EXPECT_EQ(items[3].ownDrawInstance, nullptr);
    // Each copy keeps its slot, whose row is written again at every move.
    const RSceneBatchDraw::DrawInstanceItem& instance = *items[0].ownDrawInstance;
    // Checks the four pose rows of a copy's slot against the node's present matrix. The slot
    // number is the copy's number, as all three copies are visible and none has been packed
    // forward.
    const auto expectRowsOf = [&](int copy, std::string_view when) {
        const std::span<const Vector4> slot =
            Draw().GetDynamicBuffer(instance.cbufferId).data.AsSpan().subspan(instance.cbufferOffset + copy * 13, 13);
        const Matrix4x4 pose = nodes[copy]->GetTransform().GetLocalToWorldMatrix();
        for (int row = 0; row < 4; ++row) EXPECT_EQ(slot[row], pose.GetRow(row)) << copy << when << ", row " << row;
    };
    for (const int copy : {0, 1, 2}) expectRowsOf(copy, "");
    // A second move of a copy that already has its place must write to that same place and leave
    // its neighbours' rows as they are.
    RTransform& again = nodes[1]->GetTransform();
    again.SetPosition(again.GetPosition() + Vector3(0, 50, 0));
    Draw().OnRendererMatrixChange(*nodes[1]);
    game.Screenshot();
    for (const int copy : {0, 1, 2}) expectRowsOf(copy, " after a second move of 1");

    Load("isle_main");
    // Reports all 80 nodes as moved without changing their poses, as only the handing out of
    // places matters here. A block has room for 78, at offsets 0 to 77 * 13; later movers are
    // refused and keep an offset of -1.
    for (const auto& node : Shown().GetNodeTree().GetRendererNodes()) Draw().OnRendererMatrixChange(*node);
    EXPECT_EQ(game.log.Count("场景暂不支持太多物体改变位置"), 1) << "the 79th and 80th; the line is logged once";
    EXPECT_EQ(Draw().GetDrawItems()[78].overrideCBufferOffset, -1);
    EXPECT_EQ(Draw().GetDrawItems()[77].overrideCBufferOffset, 77 * 13);
}

/// How many command buffers the main camera executes in a frame.
int MainCameraCommandBuffers(Game& game) {
    // The begin and end listeners raise and lower isMain around the main camera's render, and the
    // observer adds one for a command buffer executed in between. All three lambdas refer to this
    // function's locals, so they are taken off again before it returns.
    int count = 0;
    bool isMain = false;
    host::Graphics::SetCommandBufferObserver([&](const host::CommandBuffer&) { count += isMain; });
    const ListenerKey begin = host::RenderPipeline::OnBeginCamera().Add(
        [&](host::Camera& camera) { isMain = camera.GetTag() == "MainCamera"; });
    const ListenerKey end = host::RenderPipeline::OnEndCamera().Add([&](host::Camera&) { isMain = false; });
    game.Screenshot();
    host::Graphics::SetCommandBufferObserver({});
    host::RenderPipeline::OnBeginCamera().Remove(begin);
    host::RenderPipeline::OnEndCamera().Remove(end);
    return count;
}

TEST_F(BatchDraw, InsideTheNetworkTheSkyEachGroupAndThePlantsHaveACommandBufferOfTheirOwn) {
    // Another keyword, another program, another group.
    game.Write("materials/fogged.mat.json",
               R"({"shader": "Qel/Unlit", "keywords": ["ENABLE_HEIGHT_FOG"], "properties": {"_Color": "#ff0000"}})");
    std::vector<Renderer> renderers = Grid(4);
    renderers[2].material = renderers[3].material = "fogged.mat";
    // The same scene again, entered inside the network.
    game.Write("scenes/quay_main.scene.json", SceneJson(1003, renderers));
    // This first visit, outside the network, is the baseline: the sky, the groups and the plants
    // go into one command buffer.
    Show(renderers, Road::BatchOpen);
    ASSERT_EQ(Draw().GetGroups().size(), 2u);
    const int together = MainCameraCommandBuffers(game);

    const KeptValues kept(SystemInfos::s_isInsideNetWork);
    SystemInfos::s_isInsideNetWork = true;
    Load("quay_main");
    // Load is called directly here, so the steps that Enter takes are repeated, with the quad
    // already made. Entering the harbour again would not show the new scene.
    for (const auto& node : Shown().GetNodeTree().GetRendererNodes()) {
        node->SetMesh(quad.Get());
        node->SetRendererVisibility(true);
    }
    game.Screenshot();
    ASSERT_EQ(Draw().GetGroups().size(), 2u);
    // One buffer becomes four: the sky, two groups and the plants, hence 3 more. The plants'
    // buffer counts although this scene has no plants.
    EXPECT_EQ(MainCameraCommandBuffers(game), together + 3)
        << "the sky, each group and the plants apart, in place of one buffer for all";
    EXPECT_EQ(RSceneBatchDraw::totalDc, 2);
}

// Only the frames differ from the first test of 79 copies. The part is set up, the two instance
// draws are the same, and the copies show.
TEST_F(BatchDraw, ForwardFramesUnderTheOpenBatchRendererDrawTheSamePicture) {
    Show(Grid(79), Road::BatchOpen);
    EXPECT_TRUE(Draw().IsInitialize());
    const host::Image picture = game.Screenshot("scene_batch_forward_frames");
    EXPECT_EQ(RSceneBatchDraw::totalDc, 2);
    EXPECT_GT(CountNear(picture, kRed), 79 * 50);
}

// With the batch renderer off, the part exists but is not initialised and holds no items. The red
// pixels then come from the renderers themselves.
TEST_F(BatchDraw, WithTheBatchRendererOffThePartIsInertAndTheRenderersDrawThemselves) {
    Show(Grid(79), Road::Forward);
    EXPECT_FALSE(Draw().IsInitialize());
    EXPECT_TRUE(Draw().GetDrawItems().empty());
    EXPECT_GT(CountNear(game.Screenshot("scene_forward"), kRed), 79 * 50);
}

/// What a shown scene holds of the batch renderer's and the material database's, to compare after it comes back.
struct Holdings {
    // A total over the whole process, so buffers left behind by another scene would show up in it
    // as well.
    int buffers = 0;
    /// The native memory line of the batch buffers' tag.
    std::string bufferMemory;
    // Copies made of the shared material of the first material item, which is enough for scenes
    // with a single material.
    std::size_t clones = 0;
    int handedOutMaterials = 0;
    // Compares all the members, so a difference in any one of them fails the check.
    bool operator==(const Holdings&) const = default;
};

// Lets a failed EXPECT_EQ print readable numbers in place of raw bytes. gtest finds it by its
// argument, so it has to stay in the namespace of Holdings.
std::ostream& operator<<(std::ostream& out, const Holdings& h) {
    return out << h.buffers << " buffers, " << h.bufferMemory << ", " << h.clones << " clones, " << h.handedOutMaterials
               << " materials handed out";
}

TEST_F(BatchDraw, AfterAnotherSceneAndARestartTheBuffersMemoryAndMaterialsAreAsTheyWere) {
    // Only arrays made while this is set are counted by tag.
    const KeptValues keep(NativeMems::isDebug);
    // Has to be on before the first Show; buffers made earlier would be missing from the first
    // count but not from the later ones.
    NativeMems::isDebug = true;
    game.Write("scenes/isle_main.scene.json", SceneJson(1002, Grid(30)));
    // The memory figures are available only as log text, so the log is emptied, the report is
    // written, and the line with the buffers' tag is picked out. This discards whatever the log
    // held before.
    const auto holdings = [&] {
        game.log.Clear();
        NativeMems::DebugMemInfo();
        Holdings h{RBatchBuffers::totalBufferCount, "", 0, MaterialDatas::GetUsingMaterialCount()};
        for (const std::string& line : game.log.GetLines())
            if (line.find("[BatchBuffer]") != std::string::npos) h.bufferMemory = line;
        h.clones = MaterialDatas::TryGetClonedMaterials(Draw().GetMaterialItems().front()->sharedMaterial).size();
        return h;
    };
    Show(Grid(79));
    const Holdings first = holdings();
    EXPECT_FALSE(first.bufferMemory.empty());
    EXPECT_EQ(first.clones, 1u);
    // The other scene has 30 copies against 79, so buffers or clones that it left behind, or that
    // the harbour failed to give back, would change the second reading.
    Load("isle_main");
    game.Screenshot();
    Load("harbour_main");
    game.Screenshot();
    EXPECT_EQ(holdings(), first) << "after another scene";

    // The files written by Show outlast the restart, so Enter is enough to come back to the same
    // scene. It also makes a new quad and draws the first frame.
    game.Restart();
    CloseLoadingView();
    Enter();
    EXPECT_EQ(holdings(), first) << "after a restart";
}

TEST_F(BatchDraw, PowerTestingFromLuaTakesTheBatchedSceneSkyAndPlantsAwayAndBringsThemBack) {
    ShowWithPlants(Grid(79));
    int draws = 0;
    // The observer writes to a local of this test, so it is taken off further down, before the
    // test ends.
    host::Graphics::SetDrawObserver([&](const host::DrawRecord&) { ++draws; });
    const auto frame = [&] {
        draws = 0;
        game.Screenshot();
        return draws;
    };
    const int shown = frame();
    // The same call with true undoes it below; the draws must then be exactly as many as before.
    ASSERT_EQ(game.Run("LuaCall.SetRendererVisibleInPowerTesting(1, false)"), "");
    const int hidden = frame();
    EXPECT_EQ(RSceneBatchDraw::totalDc, 0);
    // The plants' count is that of the last camera render that drew them, so only the draws tell.
    EXPECT_EQ(shown - hidden, 2 + 1 + 1) << "the copies, the sky and the plants";
    ASSERT_EQ(game.Run("LuaCall.SetRendererVisibleInPowerTesting(1, true)"), "");
    EXPECT_EQ(frame(), shown);
    host::Graphics::SetDrawObserver({});
    EXPECT_EQ(RSceneBatchDraw::totalDc, 2);
    EXPECT_EQ(RScenePlantsInstance::totalTriangle, 341);
}

}  // namespace
}  // namespace skiff::test
