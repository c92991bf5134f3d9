// Meshes of several materials, as Blender exports an object with more than one: a glTF mesh of several primitives.

#include <gmock/gmock.h>

#include "core/streams/mem_stream.h"
#include "host/animation/controller.h"
#include "host/base/format.h"
#include "host/math/color.h"
#include "pack/gltf/gltf_import.h"
#include "pack/package.h"
#include "render/batch/stage.h"
#include "render/components/skinned_mesh_renderer.h"
#include "scene/data/scene_data.h"
#include "support/game/content.h"
#include "support/temp_folder.h"
#include "tools/pack/error_of.h"
#include "tools/pack/gltf/gltf_writer.h"
#include "world/actors/actor_render.h"
#include "world/animation/gpuskin/player.h"
#include "world/animation/gpuskin/skin_renderers.h"

namespace skiff::pack {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using json = nlohmann::ordered_json;

/// A square of one unit around (x, y), seen from both sides, in glTF's space.
void AddSquare(GltfWriter& file, json& primitives, float x, float y, int material, bool isSkinned) {
    const std::vector<float> positions = {x - 0.5f, y - 0.5f, 0, x + 0.5f, y - 0.5f, 0,
                                          x + 0.5f, y + 0.5f, 0, x - 0.5f, y + 0.5f, 0};
    json primitive = {{"attributes",
                       {{"POSITION", file.Accessor(positions, "VEC3")},
                        {"NORMAL", file.Accessor({0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1}, "VEC3")},
                        {"TEXCOORD_0", file.Accessor({0, 0, 1, 0, 1, 1, 0, 1}, "VEC2")}}},
                      {"indices", file.Accessor({0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}, "SCALAR", kUShort)}};
    if (isSkinned) {
        primitive["attributes"]["JOINTS_0"] =
            file.Accessor({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "VEC4", kUShort);
        primitive["attributes"]["WEIGHTS_0"] = file.Accessor({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4");
    }
    if (material >= 0) primitive["material"] = material;
    primitives.push_back(std::move(primitive));
}

/// A prop of three squares in a row, the middle one without a material, and a character of one bone whose two
/// squares stand side by side above it. glTF's x is mirrored in ours, so glTF's first square on the right is our left.
GltfWriter Kit() {
    GltfWriter file;
    json& doc = file.doc;
    doc["materials"] = {{{"name", "paint"}}, {{"name", "iron"}}, {{"name", "coat"}}, {{"name", "collar"}}};
    json prop = json::array(), body = json::array();
    AddSquare(file, prop, 1, 0, 0, false);
    AddSquare(file, prop, 0, 0, -1, false);
    AddSquare(file, prop, -1, 0, 1, false);
    AddSquare(file, body, 0.5f, 0, 2, true);
    AddSquare(file, body, -0.5f, 0, 3, true);
    const Matrix4x4 identity;
    const int binds = file.Accessor(std::vector<float>(identity.GetData(), identity.GetData() + 16), "MAT4");
    const int times = file.Accessor({0, 1}, "SCALAR");
    const int turns = file.Accessor({0, 0, 0, 1, 0, 0, 0, 1}, "VEC4");
    doc["meshes"] = {{{"name", "PropMesh"}, {"primitives", prop}}, {{"name", "BodyMesh"}, {"primitives", body}}};
    doc["nodes"] = {{{"name", "Prop"}, {"mesh", 0}},
                    {{"name", "Rig"}, {"children", {2, 3}}},
                    {{"name", "root"}},
                    {{"name", "Body"}, {"mesh", 1}, {"skin", 0}}};
    doc["scenes"] = {{{"nodes", {0, 1}}}};
    doc["skins"] = {{{"joints", {2}}, {"inverseBindMatrices", binds}}};
    doc["animations"] = {{{"name", "still"},
                          {"samplers", {{{"input", times}, {"output", turns}}}},
                          {"channels", {{{"sampler", 0}, {"target", {{"node", 2}, {"path", "rotation"}}}}}}}};
    return file;
}

TEST(GltfParts, AMeshOfSeveralPrimitivesIsAPartForEachInTheFilesOrder) {
    const test::TempFolder folder;
    folder.Write("kit.glb", Kit().Glb());
    const GltfImport import = ImportGltf(ContentFolder(folder.GetPath(), {}), "kit.glb", 30);
    ASSERT_EQ(import.meshes.size(), 5u);
    const struct {
        std::string_view node;
        int part;
        std::string_view material;
        float x;
    } expected[] = {{"Prop", 0, "paint", -1},
                    {"Prop", 1, "", 0},
                    {"Prop", 2, "iron", 1},
                    {"Body", 0, "coat", -0.5f},
                    {"Body", 1, "collar", 0.5f}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const GltfImport::Mesh& mesh = import.meshes[i];
        SCOPED_TRACE(Format("{0} {1}", expected[i].node, expected[i].part));
        EXPECT_EQ(mesh.node, expected[i].node);
        EXPECT_EQ(mesh.part, expected[i].part);
        EXPECT_EQ(mesh.partCount, mesh.node == "Prop" ? 3 : 2);
        EXPECT_EQ(mesh.material, expected[i].material);
        EXPECT_EQ(mesh.isSkinned, mesh.node == "Body");
        // Each has its own vertices, and its triangles name them alone.
        ASSERT_EQ(mesh.source.GetPositions().size(), 4u);
        EXPECT_FLOAT_EQ((mesh.source.GetPositions()[0].x + mesh.source.GetPositions()[2].x) / 2, expected[i].x);
        EXPECT_EQ(mesh.source.indices.size(), 12u);
        EXPECT_EQ(*std::ranges::max_element(mesh.source.indices), 3);
    }
}

/// Red, green and blue for the prop's parts, yellow and cyan for the character's; and a template of them, if given.
template <class Folder>
void WriteKit(Folder& content, std::string_view templates = {}) {
    content.Write("assets/props/kit.glb", Kit().Glb());
    content.Write("assets/props/kit.gpuskin.json",
                  R"({"gltf": "kit.glb", "clips": {"still": {"loop": true}}, "groups": [["still"]]})");
    const std::pair<std::string_view, std::string_view> colors[] = {
        {"red", "#ff0000"}, {"green", "#00ff00"}, {"blue", "#0000ff"}, {"yellow", "#ffff00"}, {"cyan", "#00ffff"}};
    for (const auto& [name, color] : colors) {
        content.Write(Format("materials/{0}.mat.json", name),
                      Format(R"({{"shader": "Qel/Unlit", "properties": {{"_Color": "{0}"}}}})", color));
        content.Write(Format("materials/{0}_skin.mat.json", name),
                      Format(R"({{"shader": "Qel/Skinned", "properties": {{"_Color": "{0}"}}}})", color));
    }
    // The glTF file makes none of its materials, so each names one of the folder's.
    for (const std::string_view name : {"paint", "iron", "coat", "collar"})
        content.Write(Format("materials/{0}.mat.json", name), R"({"shader": "Qel/Unlit"})");
    if (!templates.empty()) content.Write("assets/kits/kit.prefab.json", templates);
}

constexpr std::string_view kKit = R"({"name": "Kit",
    "MeshAttach": {"meshes": [{"renderer": "Prop", "mesh": "props/kit.Prop.mesh"}]},
    "MaterialAttach": {"materials": [{"renderer": "Prop", @materials}]},
    "children": [{"name": "Prop", "MeshFilter": {}, "MeshRenderer": {}}]})";

TEST(GltfParts, ARendererOfAMeshOfSeveralMaterialsNamesOneForEach) {
    const struct {
        std::string_view what;
        std::string_view materials;
        std::string_view message;
    } cases[] = {
        {"one material", R"("material": "red.mat")",
         "kit.prefab.json: MaterialAttach.materials[0]: the mesh \"props/kit.Prop.mesh\" has 3 materials (\"paint\", "
         "none, \"iron\"), so its renderer takes \"materials\", a list of 3, one for each in this order"},
        {"too few", R"("materials": ["red.mat", "green.mat"])", "a list of 3"},
        {"both", R"("material": "red.mat", "materials": ["red.mat", "green.mat", "blue.mat"])",
         "gives both \"material\" and \"materials\""},
        {"a material that is not there", R"("materials": ["red.mat", "grey.mat", "blue.mat"])",
         "kit.prefab.json: MaterialAttach.materials[0].materials[1]: there is no material of that name"},
    };
    for (const auto& [what, materials, message] : cases) {
        test::Content content;
        WriteKit(content, ReplaceAll(kKit, "@materials", materials));
        EXPECT_THAT(ErrorOf([&] { content.Pack(); }), HasSubstr(message)) << what;
    }

    // A node of the file whose name is that of another's part.
    test::Content content;
    GltfWriter file = Kit();
    file.doc["nodes"].push_back({{"name", "Prop.1"}, {"mesh", 0}});
    file.doc["scenes"][0]["nodes"].push_back(4);
    WriteKit(content, ReplaceAll(kKit, "@materials", R"("materials": ["red.mat", "green.mat", "blue.mat"])"));
    content.Write("assets/props/kit.glb", file.Glb());
    EXPECT_THAT(ErrorOf([&] { content.Pack(); }),
                HasSubstr("assets/props/kit.glb: node \"Prop.1\": names the mesh of the material 1 of node \"Prop\""));
}

TEST(GltfParts, AnActorRenderOfAMeshOfSeveralMaterialsNamesOneOfEachQualityForEach) {
    const struct {
        std::string_view what;
        std::string_view entry;
        std::string_view message;
    } cases[] = {
        {"one material", R"("pbrMaterial": "red.mat")",
         "kit.prefab.json: ActorRender.renderers[0]: the mesh \"props/kit.Prop.mesh\" has 3 materials (\"paint\", "
         "none, \"iron\"), so its renderer takes \"pbrMaterials\" in place of \"pbrMaterial\", a list of 3"},
        {"too few", R"("uiMaterials": ["red.mat"])", "ActorRender.renderers[0]: \"uiMaterials\" is a list of 3"},
        {"a material that is not there", R"("pbrMaterials": ["red.mat", "grey.mat", "blue.mat"])",
         "kit.prefab.json: ActorRender.renderers[0].pbrMaterials[1]: there is no material of that name"},
    };
    for (const auto& [what, entry, message] : cases) {
        std::string kit = ReplaceAll(kKit, "@materials", R"("materials": ["red.mat", "green.mat", "blue.mat"])");
        kit = ReplaceAll(
            kit, R"({"name": "Kit",)",
            Format(R"({{"name": "Kit", "ActorRender": {{"renderers": [{{"renderer": "Prop", {0}}}]}},)", entry));
        test::Content content;
        WriteKit(content, kit);
        EXPECT_THAT(ErrorOf([&] { content.Pack(); }), HasSubstr(message)) << what;
    }
}

TEST(GltfParts, ASceneRendererOfAMeshOfSeveralMaterialsNamesOneForEach) {
    test::Content content;
    WriteKit(content, ReplaceAll(kKit, "@materials", R"("materials": ["red.mat", "green.mat", "blue.mat"])"));
    content.Write("scenes/yard_main.scene.json", R"({"id": 7, "renderers": [
        {"name": "kit", "mesh": "props/kit.Prop.mesh", "material": "red.mat"}]})");
    EXPECT_THAT(
        ErrorOf([&] { content.Pack(); }),
        HasSubstr("yard_main.scene.json: renderers[0].materials: the mesh has 3 materials, so the renderer takes "
                  "a list of 3"));
}

TEST(GltfParts, ASceneRendererOfAMeshOfSeveralMaterialsIsARendererForEachInItsPlace) {
    test::Content content;
    WriteKit(content);
    content.Write("scenes/yard_main.scene.json", R"({"id": 7, "renderers": [
        {"name": "kit", "link": "kit", "mesh": "props/kit.Prop.mesh", "position": [4, 0, 2],
         "materials": ["red.mat", "green.mat", "blue.mat"]},
        {"mesh": "props/kit.Prop.1.mesh", "material": "red.mat", "parent": "kit"}]})");
    auto scene = std::make_shared<Bytes>();
    auto guids = std::make_shared<std::vector<int>>();
    content.Generate([scene, guids](Package& package) {
        for (const std::string_view part : {"kit.Prop.mesh", "kit.Prop.1.mesh", "kit.Prop.2.mesh"})
            guids->push_back(package.Guid("props", part));
        package.filter = [scene](std::string_view piece, Bytes& bytes) {
            if (piece == "file/scenes/map/yard_main") *scene = bytes;
        };
    });
    content.Pack();
    RSceneData data;
    MemStream stream(*scene);
    ASSERT_TRUE(data.ReadDataInBuffer(stream, "yard_main"));
    ASSERT_EQ(data.renderers.size(), 4u);
    std::vector<int> meshes, materials;
    for (const SceneRendererItem& renderer : data.renderers) {
        meshes.push_back(renderer.meshGuidStrId);
        materials.push_back(renderer.materialId);
    }
    EXPECT_THAT(meshes, ElementsAre((*guids)[0], (*guids)[1], (*guids)[2], (*guids)[1]))
        << "a part may be named by itself, as any mesh";
    EXPECT_NE(materials[0], materials[1]);
    EXPECT_NE(materials[1], materials[2]);
    EXPECT_EQ(materials[3], materials[0]);
    for (int i = 1; i < 3; ++i) {
        const SceneTransformItem& part = data.renderers[i].transform;
        EXPECT_EQ(part.positionId, data.renderers[0].transform.positionId) << "in its place";
        EXPECT_EQ(part.linkId, -1) << "the link is the first's alone";
        EXPECT_EQ(part.nameStrId, 0);
    }
    EXPECT_EQ(data.renderers[3].transform.parentLinkId, data.renderers[0].transform.linkId);
}

TEST(GltfParts, APlantKindOfAMeshOfSeveralMaterialsIsAKindForEachPlantedWhereverItIs) {
    const std::string_view scene = R"({"id": 8, "plants": {"kinds": [
        {"mesh": "props/kit.Prop.mesh", @materials}, {"mesh": "props/kit.Body.mesh", "materials": ["red.mat", "blue.mat"]}],
        "areas": [{"position": [0, 0, 0], "details": [
            {"kind": 1, "instances": [[1, 0, 1]]}, {"kind": 0, "instances": [[2, 0, 2], [3, 0, 3]]}]}]}})";
    {
        test::Content content;
        WriteKit(content);
        content.Write("scenes/yard_main.scene.json", ReplaceAll(scene, "@materials", R"("material": "red.mat")"));
        EXPECT_THAT(ErrorOf([&] { content.Pack(); }),
                    HasSubstr("yard_main.scene.json: plants.kinds[0].materials: the mesh has 3 materials, so the kind "
                              "takes a list of 3"));
    }
    test::Content content;
    WriteKit(content);
    content.Write("scenes/yard_main.scene.json",
                  ReplaceAll(scene, "@materials", R"("materials": ["red.mat", "green.mat", "blue.mat"])"));
    auto bytes = std::make_shared<Bytes>();
    auto guids = std::make_shared<std::vector<int>>();
    content.Generate([bytes, guids](Package& package) {
        for (const std::string_view part :
             {"kit.Prop.mesh", "kit.Prop.1.mesh", "kit.Prop.2.mesh", "kit.Body.mesh", "kit.Body.1.mesh"})
            guids->push_back(package.Guid("props", part));
        package.filter = [bytes](std::string_view piece, Bytes& file) {
            if (piece == "file/scenes/map/yard_main") *bytes = file;
        };
    });
    content.Pack();
    RSceneData data;
    MemStream stream(*bytes);
    ASSERT_TRUE(data.ReadDataInBuffer(stream, "yard_main"));
    ASSERT_TRUE(data.rscenePlantsData);
    std::vector<int> meshes, materials;
    for (const RScenePlantsRes& res : data.rscenePlantsData->resList) {
        meshes.push_back(res.meshGUIDStrId);
        materials.push_back(res.materialId);
    }
    EXPECT_THAT(meshes, ElementsAre((*guids)[0], (*guids)[1], (*guids)[2], (*guids)[3], (*guids)[4]));
    EXPECT_NE(materials[0], materials[1]);
    EXPECT_NE(materials[1], materials[2]);
    EXPECT_EQ(materials[3], materials[0]);
    EXPECT_EQ(materials[4], materials[2]);
    ASSERT_EQ(data.rscenePlantsData->plantsAreaDatas.size(), 1u);
    std::vector<std::pair<int, int>> details;
    for (const RScenePlantsTRSData& detail : data.rscenePlantsData->plantsAreaDatas[0].detailDatas)
        details.emplace_back(detail.index, detail.GetInstanceCount());
    EXPECT_THAT(details,
                ElementsAre(std::pair(3, 1), std::pair(4, 1), std::pair(0, 2), std::pair(1, 2), std::pair(2, 2)));
}

}  // namespace
}  // namespace skiff::pack

namespace skiff::test {
namespace {

constexpr float kScale = 40;
constexpr Vector2 kPlace{160, 80};

/// The kit's prop below, and its character above in batch frames through its bake, in the others through a skinned
/// renderer of its twin, which stands where its bones do.
constexpr std::string_view kKits = R"({"name": "Kit",
    "MeshAttach": {"meshes": [{"renderer": "Prop", "mesh": "props/kit.Prop.mesh"},
                              {"renderer": "Body", "mesh": "props/kit.Body.mesh"},
                              {"renderer": "Figure", "mesh": "props/kit.Body.mesh"}]},
    "MaterialAttach": {"materials": [{"renderer": "Prop", "materials": ["red.mat", "green.mat", "blue.mat"]},
                                     {"renderer": "Body", "materials": ["yellow_skin.mat", "cyan_skin.mat"]},
                                     {"renderer": "Figure", "materials": ["yellow.mat", "cyan.mat"]}]},
    "GPUSkinPlayer": {"bake": "props/kit", "renderers": ".", "layers": [{"states": {"Still": "still"}}]},
    "GPUSkinRenderers": {"bake": "props/kit", "renderers": ["Body"], "bones": {}},
    "children": [
        {"name": "Prop", "MeshFilter": {}, "MeshRenderer": {}},
        {"name": "Body", "active": @batch, "Transform": {"position": [0, 2, 0]}, "MeshFilter": {}, "MeshRenderer": {}},
        {"name": "Figure", "active": @forward, "Transform": {"position": [0, 2, 0]},
         "SkinnedMeshRenderer": {"bones": ["../Rig/root"], "center": [0, 0, 0], "extent": [1, 1, 1]}},
        {"name": "Rig", "Transform": {"position": [0, 2, 0]}, "children": [{"name": "root"}]}]})";

/// The hue that stands out at a point of the picture: 'r', 'g', 'b', 'y' (red and green), 'c' (green and blue), or
/// '.' for none.
char HueAt(const host::Image& picture, Vector2 point) {
    const Color32 c = picture.GetPixel(RoundToInt(point.x), RoundToInt(point.y));
    const auto high = [](uint8_t value) { return value > 40; };
    const auto low = [&](uint8_t value, uint8_t than) { return value * 3 < than; };
    if (high(c.r) && high(c.g) && low(c.b, std::min(c.r, c.g))) return 'y';
    if (high(c.g) && high(c.b) && low(c.r, std::min(c.g, c.b))) return 'c';
    if (high(c.r) && low(c.g, c.r) && low(c.b, c.r)) return 'r';
    if (high(c.g) && low(c.r, c.g) && low(c.b, c.g)) return 'g';
    if (high(c.b) && low(c.r, c.b) && low(c.g, c.b)) return 'b';
    return '.';
}

/// The real client in batch frames (the parameter) or forward ones, with the kit packed from its glTF file.
class Parts : public BatchStage, public testing::WithParamInterface<bool> {
protected:
    Parts() {
        const bool isBatch = GetParam();
        ui.Set("isUseRBatch", isBatch ? "true" : "false").Set("isUseRBatchDraw", isBatch ? "true" : "false");
        pack::WriteKit(ui);
        std::string kits = ReplaceAll(kKits, "@batch", isBatch ? "true" : "false");
        ui.Define("kit", ReplaceAll(kits, "@forward", isBatch ? "false" : "true"));
    }

    void Start(std::string_view name = "kit") {
        ui.Show("{}");
        ASSERT_EQ(RBatchEngine::IsCanUseRBatchPipeline(), GetParam());
        AddCamera("UISceneCamera");
        kit = ui.Instantiate(name);
        kit->transform->SetPosition(Vector3(kPlace));
        kit->transform->SetLocalScale({kScale, kScale, kScale});
        StepFrames(2);
        if (GetParam()) {
            auto* player = kit->GetCom<RGUIGPUSkinPlayer>();
            ASSERT_NE(player, nullptr);
            player->PlayState(host::StringToHash("Base Layer.Still"), 0, 0, 1);
            auto* renderers = kit->GetCom<RGUIGPUSkinRenderers>();
            ASSERT_EQ(renderers->GetRendererCount(), 2) << "the collar's renderer beside the coat's";
            ASSERT_TRUE(ui.Await([&] {
                return !renderers->GetRenderer(0)->GetForceRenderingOff() &&
                       !renderers->GetRenderer(1)->GetForceRenderingOff();
            }));
        }
        ASSERT_TRUE(ui.Await([&] { return HueAt(ui.Screenshot(), kPlace) == 'g'; }));
    }

    /// The prop's parts from left to right.
    std::string PropHues(const host::Image& picture) {
        std::string hues;
        for (const float x : {-1.0f, 0.0f, 1.0f}) hues += HueAt(picture, kPlace + Vector2(x * kScale, 0));
        return hues;
    }

    RGUINode* kit = nullptr;
};

TEST_P(Parts, EachMaterialDrawsItsOwnPartOfTheMesh) {
    Start();
    std::vector<int> indexCounts;
    host::Graphics::SetDrawObserver([&](const host::DrawRecord& draw) { indexCounts.push_back(draw.indexCount); });
    const host::Image picture = ui.Screenshot(GetParam() ? "parts_batch" : "parts_forward");
    host::Graphics::SetDrawObserver({});
    const std::string prop = PropHues(picture);
    std::string body;
    for (const float x : {-0.5f, 0.5f}) body += HueAt(picture, kPlace + Vector2(x * kScale, 2 * kScale));
    EXPECT_EQ(prop, "rgb") << "the first material on the first part, the one without a material of its own between";
    EXPECT_EQ(body, "yc");
    // A draw a part, each of its own two squares' twelve indices.
    EXPECT_EQ(std::ranges::count(indexCounts, 12), 5) << testing::PrintToString(indexCounts);
}

TEST_P(Parts, AnActorGivesEachPartItsOwnMaterialOfEachQuality) {
    std::string kits = ReplaceAll(kKits, "@batch", GetParam() ? "true" : "false");
    kits = ReplaceAll(kits, "@forward", GetParam() ? "false" : "true");
    kits = ReplaceAll(kits, R"({"name": "Kit",)", R"({"name": "Kit", "ActorRender": {"meshAttach": ".",
        "materialAttach": ".", "renderers": [{"renderer": "Prop", "pbrMaterials": ["red.mat", "green.mat", "blue.mat"],
        "uiMaterials": ["blue.mat", "red.mat", "green.mat"]}]},)");
    ui.Define("actor", kits);
    Start("actor");
    auto* render = kit->GetCom<RGUIActorRender>();
    ASSERT_EQ(render->GetRenderList().size(), 3u) << "a renderer a part";
    EXPECT_EQ(PropHues(ui.Screenshot()), "rgb");
    render->SetMaterialQuality(1);
    StepFrames(1);
    EXPECT_EQ(PropHues(ui.Screenshot()), "brg") << "each part's own material for actors in the UI";
    render->SetMaterialQuality(0);
    StepFrames(1);
    EXPECT_EQ(PropHues(ui.Screenshot()), "rgb");
}

INSTANTIATE_TEST_SUITE_P(Frames, Parts, testing::Bool(),
                         [](const auto& info) { return info.param ? "Batch" : "Forward"; });

}  // namespace
}  // namespace skiff::test
