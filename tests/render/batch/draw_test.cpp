#include <algorithm>
#include <cstring>
#include <functional>

#include "core/scheduling/frame_time.h"
#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "host/base/enum_names.h"
#include "host/base/format.h"
#include "host/loop/time.h"
#include "object/entity.h"
#include "pack/byte_writer.h"
#include "render/batch/batch_core.h"
#include "render/batch/batch_materials.h"
#include "render/batch/batch_pipeline.h"
#include "render/batch/batch_textures.h"
#include "render/batch/buffer.h"
#include "render/batch/dynamic_batch.h"
#include "render/batch/passes/shadow_project.h"
#include "render/batch/renderer_data.h"
#include "render/batch/renderers.h"
#include "render/batch/shaders.h"
#include "render/batch/stage.h"
#include "render/objects/material_object.h"
#include "render/pipeline/bounds_cullings.h"
#include "support/kept_values.h"
#include "support/log_capture.h"
#include "ui/canvas/rect_transform.h"

namespace skiff::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

struct Overhead final : IShadowProjector {
    Matrix4x4 GetProjectionMatrix() const override { return Matrix4x4::Ortho(-200, 200, -200, 200, 1, 500); }
    const host::Transform& GetProjectorTransform() const override { return *pose; }
    RMaterial* GetMaterial() const override { return material; }

    host::Transform* pose;
    RMaterial* material;
};

struct Ground final : IShadowReceiver {
    std::string GetName() const override { return "Ground"; }
    bool IsActive() const override { return true; }
    int GetLayer() const override { return 0; }
    RMesh* GetMesh() const override { return renderer->batchData.mesh.Get(); }
    Matrix4x4 GetLocalToWorldMatrix() const override { return renderer->GetTransform()->GetLocalToWorldMatrix(); }
    std::optional<Bounds> TryGetBounds() const override { return renderer->GetBounds(); }

    RGUIRenderer* renderer;
};

class BatchForms : public BatchStage, public testing::WithParamInterface<const char*> {};

TEST_P(BatchForms, DrawTheSameModelsAndUiBeforeAndAfterARestart) {
    ui.Set("batchBufferType", GetParam());
    Define("green", R"({"shader": "Qel/Unlit", "properties": {"_Color": "#00ff00"}})");
    Define("lit", R"({"shader": "Qel/Lit"})");
    Define("packed", R"({"shader": "Qel/Unlit"})");
    ui.Define("view", R"({"children": [{"name": "Clip", "RectTransform": {"sizeDelta": [20, 20]}, "RectMask2D": {},
        "children": [{"RectTransform": {"sizeDelta": [60, 60]}, "Image": {"color": "#ff00ff"}}]}]})");
    for (int run = 0; run < 2; ++run) {
        if (run > 0) ui.Restart();
        ui.ShowDefined("view");
        AddCamera("MainCamera");
        Material("a")->SetMainTexture(MakeTexture(kRed).Get());
        Material("b")->SetMainTexture(MakeTexture(kBlue).Get());
        Material("packed")->SetMainTexture(MakeTexture({255, 255, 0}, false).Get());
        Add("a", {20, 20}), Add("a", {40, 20}), Add("b", {60, 20}), Add("green", {80, 20}), Add("lit", {100, 20});
        Add("packed", {120, 20});
        Tint(Add("a", {140, 20}), {128, 0, 0});
        Tint(Add("a", {160, 20}), {64, 0, 0});

        const std::vector<int> draws = DrawFrame();
        const host::Image picture = host::Graphics::ReadPixels();
        SavePicture(Format("batch_{0}", GetParam()));
        const Color32 expected[] = {kRed,          kRed,        kBlue,      kGreen, {154, 154, 154},
                                    {255, 255, 0}, {128, 0, 0}, {64, 0, 0}, kBlack};
        for (int i = 0; i < std::ssize(expected); ++i)
            EXPECT_THAT(picture.GetPixel(20 + 20 * i, 20), IsColor(expected[i])) << i;
        EXPECT_EQ(CountPixels(picture, kMagenta), 20 * 20);
        const bool drawsSingly = RBatchCore::batchBufferType == BatchBufferType::NoneBuffer;
        EXPECT_EQ(std::ranges::max(draws) == 0, drawsSingly);
    }
}

TEST_P(BatchForms, ProjectorShadowsFallOnTheFirst78Receivers) {
    ui.Set("batchBufferType", GetParam());
    Define("shadow", R"({"shader": "Qel/Projector/Shadow"})");
    Boot();
    camera->SetBackgroundColor(kGreen.ToColor());
    // The projector looks aslant, so the shadow falls beside its caster.
    Ground ground;
    ground.renderer = &Add("a", {260, 180}, 100);
    // The clear colour stands in for the scene, which is drawn before its shadows.
    ground.renderer->SetForceRenderingOffFlag(1);
    RGUIRenderer& caster = Add("a", {240, 180});
    caster.GetTransform()->SetPosition({240, 180, -30});
    caster.SetRenderingLayerMask(5);
    Overhead projector;
    projector.pose = host::GameObject::Create("Projector")->GetTransform();
    projector.pose->SetPositionAndRotation({140, 180, -130}, Quaternion::Euler({0, 45, 0}));
    projector.material = Material("shadow");
    RBatchShadowProjectPass::SetProjector(&projector, projector.material, RtDimensionSize::Full);
    RBatchShadowProjectPass::SetIsEnabled(true);
    // A view's projector, which looks the other way, casts for the UI camera and leaves the scene's in place.
    Overhead viewProjector = projector;
    viewProjector.pose = host::GameObject::Create("ViewProjector")->GetTransform();
    viewProjector.pose->SetPositionAndRotation({340, 180, -130}, Quaternion::Euler({0, -45, 0}));
    RBatchShadowProjectPass::SetProjector(&viewProjector, projector.material, RtDimensionSize::Full, true);
    RBatchShadowProjectPass::SetIsEnabled(true, true);
    const std::vector<Ground> grounds(80, ground);
    for (const Ground& each : grounds) RBatchShadowProjectPass::AddSceneReceiveNode(each);

    EXPECT_EQ(DrawFrame().size(), 1 + 78 + 1u);
    EXPECT_THAT(ReadPixel(270, 180), IsColor(kBlack));
    EXPECT_THAT(ReadPixel(290, 180), IsColor(kGreen));
    SavePicture("batch_shadow");
    StepFrames(1);
    EXPECT_EQ(ui.log.Count("only the first 78 receivers get shadows"), 1);
    RBatchShadowProjectPass::AddSceneReceiveNode(grounds[0]);
    EXPECT_EQ(ui.log.Count("AddSceneReceiveNode, BigBug!!! 重复添加, 可能未正确移除: Ground"), 1);
    for (const Ground& each : std::span(grounds).subspan(1, 3)) RBatchShadowProjectPass::RemoveSceneReceiveNode(each);
    EXPECT_EQ(DrawFrame().size(), 1 + 77 + 1u) << "the receiver added twice is drawn once";
    RBatchShadowProjectPass::OnGameStop();
}

TEST_F(BatchStage, TheProjectorsReceiverRowsAreNoPartOfTheFramesUploadCount) {
    Define("shadow", R"({"shader": "Qel/Projector/Shadow"})");
    Boot();
    Ground ground;
    ground.renderer = &Add("a", {260, 180}, 100);
    Overhead projector;
    projector.pose = host::GameObject::Create("Projector")->GetTransform();
    projector.pose->SetPositionAndRotation({140, 180, -130}, Quaternion::Euler({0, 45, 0}));
    projector.material = Material("shadow");
    RBatchShadowProjectPass::SetProjector(&projector, projector.material, RtDimensionSize::Full);
    RBatchShadowProjectPass::SetIsEnabled(true);
    RBatchShadowProjectPass::AddSceneReceiveNode(ground);
    StepFrames(2);
    const int steady = RBatchBuffers::totalUpdateCount;
    // A second receiver makes the pass send its rows again, and changes nothing else that is uploaded.
    const Ground second = ground;
    RBatchShadowProjectPass::AddSceneReceiveNode(second);
    EXPECT_EQ(DrawFrame().size(), 1 + 2u) << "both receivers are drawn";
    EXPECT_EQ(RBatchBuffers::totalUpdateCount, steady);
    RBatchShadowProjectPass::OnGameStop();
}

TEST_F(BatchStage, TheProjectorCastsOnlyWhileItsPassIsStartedAndStaysSwitchedOnOverAStop) {
    Define("shadow", R"({"shader": "Qel/Projector/Shadow"})");
    Boot();
    Ground ground;
    ground.renderer = &Add("a", {260, 180}, 100);
    Overhead projector;
    projector.pose = host::GameObject::Create("Projector")->GetTransform();
    projector.pose->SetPositionAndRotation({140, 180, -130}, Quaternion::Euler({0, 45, 0}));
    projector.material = Material("shadow");
    const std::size_t plain = DrawFrame().size();
    const auto give = [&] {
        RBatchShadowProjectPass::SetProjector(&projector, projector.material, RtDimensionSize::Full);
        RBatchShadowProjectPass::AddSceneReceiveNode(ground);
    };
    give();
    RBatchShadowProjectPass::SetIsEnabled(true);
    const std::size_t shadowed = DrawFrame().size();
    ASSERT_EQ(shadowed, plain + 1) << "the receiver is drawn over once";

    RBatchShadowProjectPass::OnGameStop();
    RBatchShadowProjectPass::SetIsEnabled(true);
    give();
    EXPECT_EQ(DrawFrame().size(), plain) << "stopped";
    RBatchShadowProjectPass::OnGameStop();
    give();
    RBatchShadowProjectPass::Initialize();
    EXPECT_EQ(DrawFrame().size(), shadowed) << "started again, and still switched on";
    RBatchShadowProjectPass::SetIsEnabled(false);
    RBatchShadowProjectPass::OnGameStop();
    RBatchShadowProjectPass::Initialize();
}

// A receive material without the batch pass draws its receivers with the negative pass: through each of its passes.
TEST_F(BatchStage, AReceiveMaterialWithoutTheBatchPassDrawsItsReceiversThroughEveryPass) {
    Define("shadow", R"({"shader": "Qel/Projector/Shadow"})");
    // A shader whose only pass is no batch pass.
    ui.Write("builtin/shaders/caster_only.shader", R"(@shader Test/CasterOnly
@vertex
void main() { gl_Position = _MatrixVP * _ObjectToWorld * vec4(aPosition.xyz, 1.0); }
@fragment
void main() { fragColor = vec4(1.0); }
@pass Caster)");
    Define("flat", R"({"shader": "Test/CasterOnly"})");
    Boot();
    Ground ground;
    ground.renderer = &Add("a", {260, 180}, 100);
    Overhead projector;
    projector.pose = host::GameObject::Create("Projector")->GetTransform();
    projector.pose->SetPositionAndRotation({140, 180, -130}, Quaternion::Euler({0, 45, 0}));
    projector.material = Material("shadow");
    const std::size_t plain = DrawFrame().size();
    ASSERT_LT(RBatchMaterials::GetPassNameIndex(*Material("flat"), PassNameId::RBatch_Forward), 0);
    RBatchShadowProjectPass::SetProjector(&projector, Material("flat"), RtDimensionSize::Full);
    RBatchShadowProjectPass::AddSceneReceiveNode(ground);
    RBatchShadowProjectPass::SetIsEnabled(true);
    EXPECT_GT(DrawFrame().size(), plain) << "the ground is drawn over all the same";
    RBatchShadowProjectPass::SetIsEnabled(false);
    RBatchShadowProjectPass::OnGameStop();
    RBatchShadowProjectPass::Initialize();
}

TEST_P(BatchForms, UiRowsFollowClipsAsTheBatchesGrowAndShrink) {
    ui.Set("batchBufferType", GetParam());
    const auto clipped = [](std::string_view name, int side, int x, std::string_view color) {
        return Format(R"({{"name": "{0}", "RectTransform": {{"sizeDelta": [{1}, {1}], "anchoredPosition": [{2}, 0]}},
            "RectMask2D": {{}}, "children": [{{"RectTransform": {{"sizeDelta": [60, 60]}}, "Image": {{"color": "{3}"}}}}]}})",
                      name, side, x, color);
    };
    // The batch of the first clip comes before the other's, whose rows move as it comes and goes.
    Boot(Format(R"({{"children": [{0}, {1}]}})", clipped("First", 30, 60, "#0000ff"),
                clipped("Second", 20, -60, "#ff00ff")));
    RGUINode& first = *ui.Find("First");
    RGUINode& second = *ui.Find("Second");
    const struct {
        bool isFirstShown;
        int secondSide;
    } steps[] = {{false, 20}, {true, 10}, {false, 16}, {true, 20}, {true, 24}};
    for (const auto& [isFirstShown, secondSide] : steps) {
        first.GetGameObject()->SetActive(isFirstShown);
        second.rectTransform->SetSizeDelta({static_cast<float>(secondSide), static_cast<float>(secondSide)});
        const host::Image picture = ui.Screenshot();
        EXPECT_EQ(CountPixels(picture, kMagenta), secondSide * secondSide) << isFirstShown << secondSide;
        EXPECT_EQ(CountPixels(picture, kBlue), isFirstShown ? 30 * 30 : 0) << isFirstShown << secondSide;
    }
}

INSTANTIATE_TEST_SUITE_P(All, BatchForms,
                         testing::Values("CBuffer", "Texture", "StructBuffer", "RangeCBuffer", "NoneBuffer"),
                         [](const auto& info) { return info.param; });

Vector2 PlaceOf(int i) {
    return {static_cast<float>(10 + i % 20 * 15), static_cast<float>(10 + i / 20 * 15)};
}

Color32 PixelAt(const host::Image& picture, Vector2 place) {
    return picture.GetPixel(ToInt32(place.x), ToInt32(place.y));
}

TEST_F(BatchStage, TwoHundredColoursAndTwoTexturesTakeThreeDraws) {
    Boot();
    Material("a")->SetMainTexture(MakeTexture({255, 255, 0}).Get());
    Material("b")->SetMainTexture(MakeTexture({255, 0, 255}).Get());
    for (int i = 0; i < 200; ++i) Tint(Add(i % 2 ? "b" : "a", PlaceOf(i)), Color32(50 + i, 255, 255));
    EXPECT_THAT(DrawFrame(), ElementsAre(78, 78, 44));
    const host::Image picture = ui.Screenshot("batch_instances");
    for (int i = 0; i < 200; ++i)
        ASSERT_THAT(PixelAt(picture, PlaceOf(i)), IsColor(Color32(50 + i, i % 2 ? 0 : 255, i % 2 ? 255 : 0))) << i;
}

// The pass list records nothing between its own stop and start, while the pipeline around it still runs.
TEST_F(BatchStage, ThePassListDrawsOnlyWhileItIsStarted) {
    Boot();
    Add("a", {200, 200});
    const std::size_t drawn = DrawFrame().size();
    ASSERT_GT(drawn, 0u);
    RBatchRenderPasss::OnGameStop();
    EXPECT_THAT(DrawFrame(), IsEmpty());
    RBatchRenderPasss::Initialize();
    EXPECT_EQ(DrawFrame().size(), drawn);
}

TEST_F(BatchStage, SmallMeshesAreCombinedWithinTheFramesBudget) {
    Boot();
    for (int i = 0; i < 1500; ++i) {
        const Ref<RMesh> mesh = MakeSquare();
        RBatchDynamicBatch::AddMesh(mesh.Get());
        Tint(Add("a", PlaceOf(i % 300), 10, mesh.Get()), Color32(i % 300 / 2, 255, 0));
    }
    const std::size_t drawCount = DrawFrame().size();
    // Runs of 78 go on until one passes 8192 indices.
    EXPECT_EQ(RBatchDynamicBatch::curDynamicBatchIndexCount, 8424);
    EXPECT_LT(drawCount, 120u);
    const host::Image picture = ui.Screenshot();
    for (int i = 0; i < 300; ++i) ASSERT_THAT(PixelAt(picture, PlaceOf(i)), IsColor(Color32(i / 2, 255, 0), 0)) << i;
}

TEST_F(BatchStage, OnlySmallMeshesOfFloatsWithShortIndicesAreCombined) {
    Boot();
    using enum host::VertexAttribute;
    const host::VertexAttributeDescriptor plain[] = {{Position, {}, 4}, {Normal, {}, 3}, {TexCoord0, {}, 2}};
    const host::VertexAttributeDescriptor tangents[] = {{Position, {}, 4}, {Tangent, {}, 4}, {TexCoord0, {}, 2}};
    // Its flags are those of the plain layout, but its vertices are wider than that layout's.
    const host::VertexAttributeDescriptor secondUV[] = {
        {Position, {}, 4}, {Normal, {}, 3}, {TexCoord0, {}, 2}, {TexCoord1, {}, 2}};
    const auto makeMesh = [](std::span<const host::VertexAttributeDescriptor> layout, int vertexCount, int indexCount,
                             host::IndexFormat format, int indexStart = 0, int baseVertex = 0) {
        const auto mesh = MakeRef<RMesh>();
        mesh->SetVertexBufferParams(vertexCount, layout);
        mesh->SetIndexBufferParams(indexStart + indexCount, format);
        mesh->SetSubMesh(0, {.indexStart = indexStart, .indexCount = indexCount, .baseVertex = baseVertex});
        return mesh;
    };
    const struct {
        const char* what;
        std::span<const host::VertexAttributeDescriptor> layout;
        int vertexCount, indexCount;
        host::IndexFormat format;
        bool isCombined;
        // The indices are copied from the front of the mesh's data as they are, so a first sub-mesh that starts further
        // in, or adds a base vertex, would be combined from the wrong triangles.
        int indexStart = 0, baseVertex = 0;
    } cases[] = {
        {"small", plain, 4, 6, host::IndexFormat::UInt16, true},
        {"256 indices", plain, 4, 256, host::IndexFormat::UInt16, true},
        {"257 indices", plain, 4, 257, host::IndexFormat::UInt16, false},
        {"32-bit indices", plain, 4, 6, host::IndexFormat::UInt32, false},
        {"fewer indices than vertices", plain, 4, 3, host::IndexFormat::UInt16, false},
        {"tangents", tangents, 4, 6, host::IndexFormat::UInt16, false},
        {"a second texture coordinate", secondUV, 4, 6, host::IndexFormat::UInt16, false},
        {"a sub-mesh past the first index", plain, 4, 6, host::IndexFormat::UInt16, false, 6},
        {"a sub-mesh with a base vertex", plain, 4, 6, host::IndexFormat::UInt16, false, 0, 2},
    };
    for (int place = 0; const auto& each : cases) {
        SCOPED_TRACE(each.what);
        std::array<Ref<RMesh>, 2> meshes;
        std::array<RBatchRendererData*, 2> run{};
        for (int i = 0; i < 2; ++i) {
            meshes[i] =
                makeMesh(each.layout, each.vertexCount, each.indexCount, each.format, each.indexStart, each.baseVertex);
            RBatchDynamicBatch::AddMesh(meshes[i].Get());
            run[i] = &Add("a", PlaceOf(place++), 10, meshes[i].Get()).batchData;
        }
        StepFrames(1);
        EXPECT_EQ(RBatchDynamicBatch::TryDynamicBatch(run, false, 0), each.isCombined ? 2 : 0);
        if (!each.isCombined) continue;
        // A mesh that has changed since it was registered is left out.
        meshes[1]->SetVertexBufferParams(5, each.layout);
        EXPECT_EQ(RBatchDynamicBatch::TryDynamicBatch(run, false, 0), 0);
    }
    // A layout without a combined form is reported once, however many meshes have it; a mesh given without its data
    // is passed over before its layout is looked at.
    const host::VertexAttributeDescriptor normalsAndTangents[] = {
        {Position, {}, 4}, {Normal, {}, 3}, {Tangent, {}, 4}, {TexCoord0, {}, 2}};
    const Ref<RMesh> withoutData = makeMesh(plain, 4, 6, host::IndexFormat::UInt16);
    const std::array<uint16_t, 6> someIndices{0, 1, 2, 0, 2, 3};
    RBatchDynamicBatch::AddMeshData(withoutData.Get(), normalsAndTangents, {}, someIndices);
    RBatchDynamicBatch::AddMeshData(withoutData.Get(), {}, {}, someIndices);
    // Nor is the own layout of a mesh that its owner has registered already with a layout of its choosing.
    const Ref<RMesh> ownedTangents = makeMesh(normalsAndTangents, 4, 6, host::IndexFormat::UInt16);
    const std::vector<float> plainVertices(4 * 9);
    RBatchDynamicBatch::AddMeshData(ownedTangents.Get(), plain, BytesOf(std::span(plainVertices)), someIndices);
    RBatchDynamicBatch::AddMesh(ownedTangents.Get());
    EXPECT_EQ(ui.log.Count("[RBatchDynamicBatch] GetVertexStructType BigBug!!!!  未指定对应的结构体 12,"), 1);
    EXPECT_EQ(ui.log.Count("未指定对应的结构体"), 1);

    // Meshes whose data their owner holds join a run only while the meshes themselves stay readable.
    const std::vector<float> vertices(4 * 9);
    const std::vector<uint16_t> indices{0, 1, 2, 0, 2, 3};
    std::array<Ref<RMesh>, 2> held;
    std::array<RBatchRendererData*, 2> run{};
    for (int i = 0; i < 2; ++i) {
        held[i] = makeMesh(plain, 4, 6, host::IndexFormat::UInt16);
        RBatchDynamicBatch::AddMeshData(held[i].Get(), plain, BytesOf(std::span(vertices)), indices);
        run[i] = &Add("a", PlaceOf(40 + i), 10, held[i].Get()).batchData;
    }
    StepFrames(1);
    EXPECT_EQ(RBatchDynamicBatch::TryDynamicBatch(run, false, 0), 2);
    held[1]->UploadMeshData(true, MemoryTag::Default);
    EXPECT_EQ(RBatchDynamicBatch::TryDynamicBatch(run, false, 0), 0);

    // A mesh given up while batching is off is forgotten all the same, since its owner's data goes with it.
    held[1] = makeMesh(plain, 4, 6, host::IndexFormat::UInt16);
    RBatchDynamicBatch::AddMeshData(held[1].Get(), plain, BytesOf(std::span(vertices)), indices);
    run[1] = &Add("a", PlaceOf(42), 10, held[1].Get()).batchData;
    StepFrames(1);
    ASSERT_EQ(RBatchDynamicBatch::TryDynamicBatch(run, false, 0), 2);
    RBatchCore::isUseDynamicBatch = false;
    RBatchDynamicBatch::RemoveMeshData(held[1].Get());
    RBatchCore::isUseDynamicBatch = true;
    EXPECT_EQ(RBatchDynamicBatch::TryDynamicBatch(run, false, 0), 0);

    // A registered mesh that is destroyed without being given up is left out too.
    const Ref<RMesh> destroyed = makeMesh(plain, 4, 6, host::IndexFormat::UInt16);
    RBatchDynamicBatch::AddMesh(destroyed.Get());
    run[1] = &Add("a", PlaceOf(43), 10, destroyed.Get()).batchData;
    StepFrames(1);
    ASSERT_EQ(RBatchDynamicBatch::TryDynamicBatch(run, false, 0), 2);
    destroyed->Destroy();
    EXPECT_EQ(RBatchDynamicBatch::TryDynamicBatch(run, false, 0), 0);
}

TEST_F(BatchStage, ACombinedMeshMarksEachVertexWithItsRenderersPlaceInTheRun) {
    Boot();
    const std::array<Ref<RMesh>, 2> squares{MakeSquare(), MakeSquare()};
    std::array<RBatchRendererData*, 2> run{};
    for (int i = 0; i < 2; ++i) {
        RBatchDynamicBatch::AddMesh(squares[i].Get());
        run[i] = &Add("a", PlaceOf(i), 10, squares[i].Get()).batchData;
    }
    StepFrames(1);
    ASSERT_EQ(RBatchDynamicBatch::TryDynamicBatch(run, false, 0), 2);
    const host::Mesh& combined = run[0]->dynamicBatchMesh->AcquireReadOnlyMeshData();
    EXPECT_EQ(combined.GetVertexCount(), 16) << "room for its indices, rounded up to a power of two";
    EXPECT_EQ(combined.GetSubMesh(0).indexCount, 12);
    const ByteSpan vertexBytes = combined.GetVertexData();
    std::vector<float> vertices(vertexBytes.size() / sizeof(float));
    std::memcpy(vertices.data(), vertexBytes.data(), vertexBytes.size());
    for (int vertex = 0; vertex < 8; ++vertex) EXPECT_EQ(vertices[vertex * 9 + 3], 65535 + vertex / 4) << vertex;
    const ByteSpan indexBytes = combined.GetIndexData();
    std::array<uint16_t, 12> indices{};
    std::memcpy(indices.data(), indexBytes.data(), sizeof(indices));
    EXPECT_THAT(indices, testing::ElementsAre(0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7));
}

TEST_F(BatchStage, ACombinedMeshIsKeptForRunsOfTheSizeItWasMadeForInTheFrameAfterItIsDrawn) {
    Boot();
    using enum host::VertexAttribute;
    const host::VertexAttributeDescriptor layout[] = {{Position, {}, 4}, {Color, {}, 4}, {TexCoord0, {}, 2}};
    std::vector<Ref<RMesh>> meshes;
    const auto add = [&](int indexCount, int place) {
        const Ref<RMesh>& mesh = meshes.emplace_back(MakeRef<RMesh>());
        mesh->SetVertexBufferParams(4, layout);
        mesh->SetIndexBufferParams(indexCount, host::IndexFormat::UInt16);
        mesh->SetSubMesh(0, {.indexCount = indexCount});
        RBatchDynamicBatch::AddMesh(mesh.Get());
        return &Add("a", PlaceOf(place), 10, mesh.Get()).batchData;
    };
    // Runs of 200 and of 220 indices, whose meshes both have room for 256.
    const std::array<RBatchRendererData*, 2> made{add(100, 0), add(100, 1)};
    const std::array<RBatchRendererData*, 2> other{add(100, 3), add(120, 4)};
    const std::array<RBatchRendererData*, 1> alone{add(100, 6)};
    RBatchCore::isUseDynamicBatch = false;
    StepFrames(1);
    RBatchCore::isUseDynamicBatch = true;
    const auto combine = [&](std::span<RBatchRendererData* const> run) {
        ++SRPTime::frameCount;
        EXPECT_EQ(RBatchDynamicBatch::TryDynamicBatch(run, false, 0), run.size() > 1 ? 2 : 0);
        return run.front()->dynamicBatchMesh.Get();
    };
    const RMesh* const mesh = combine(made);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(combine(made), mesh) << "kept for the same run";
    combine(alone);
    combine(alone);
    EXPECT_EQ(combine(other), mesh) << "after a frame unused, any run that fits has it";
    EXPECT_EQ(combine(made), mesh) << "the frame after, it is kept for the run it was made for";
}

// A pass walks its renderers from the first to the last of its kind in the draw order, so one of the other kind that
// the order places among them is drawn by it as well, even when none of its own kind is in the pass's layers.
TEST_F(BatchStage, ATransparentRendererAmidTheOpaqueOnesIsDrawnByTheOpaquePassToo) {
    Define("glow", R"({"shader": "Qel/Unlit", "queue": 3000, "properties": {"_Color": "#500000", "_DstBlend": 1}})");
    Boot();
    // Opaque, one before it and one after it, and in none of the layers that the opaque pass draws.
    Add("a", {20, 20}).SetRenderingLayerMask(512);
    RGUIMeshRenderer& after = Add("a", {60, 20});
    after.SetRenderingLayerMask(512);
    after.SetSortingOrder(1);
    Add("glow", {40, 20});
    EXPECT_EQ(DrawFrame().size(), 2u) << "by the opaque pass, and again by the transparent one";
    // It adds its colour each time.
    EXPECT_THAT(ReadPixel(40, 20), IsColor(Color32(160, 0, 0)));
    EXPECT_THAT(ReadPixel(20, 20), IsColor(kBlack));
}

// Queue 2900 is the last of the opaque ones: drawn once, by the opaque pass, where one at 2901 amid the same opaque
// renderers is drawn by both passes.
TEST_F(BatchStage, RenderQueue2900IsTheLastOpaqueOneAnd2901TheFirstTransparentOne) {
    Define("last", R"({"shader": "Qel/Unlit", "queue": 2900, "properties": {"_Color": "#500000", "_DstBlend": 1}})");
    Define("first", R"({"shader": "Qel/Unlit", "queue": 2901, "properties": {"_Color": "#500000", "_DstBlend": 1}})");
    Boot();
    // In none of the layers that either pass draws, they only open and close the opaque range.
    Add("a", {20, 20}).SetRenderingLayerMask(512);
    RGUIMeshRenderer& after = Add("a", {80, 20});
    after.SetRenderingLayerMask(512);
    after.SetSortingOrder(2);
    Add("last", {40, 20}).SetSortingOrder(1);
    Add("first", {60, 20}).SetSortingOrder(1);
    DrawFrame();
    EXPECT_THAT(ReadPixel(40, 20), IsColor(Color32(80, 0, 0)));
    EXPECT_THAT(ReadPixel(60, 20), IsColor(Color32(160, 0, 0)));
}

// None of the built-in shaders has a post-effect forward pass, so a renderer under a post effect falls back on the
// plain one rather than going undrawn.
TEST_F(BatchStage, APostEffectRendererWhoseShaderLacksThePostEffectPassIsDrawnWithItsForwardPass) {
    Define("red", R"({"shader": "Qel/Unlit", "properties": {"_Color": "#ff0000"}})");
    Boot();
    Add("red", {20, 20}).batchData.SetUsePostEffect(true);
    Add("red", {60, 20});
    DrawFrame();
    EXPECT_THAT(ReadPixel(20, 20), IsColor(kRed));
    EXPECT_THAT(ReadPixel(60, 20), IsColor(kRed));
}

TEST_F(BatchStage, TheLowestQualityHidesWhatIsLimitedToBetterOnes) {
    Boot();
    Add("a", {20, 20}).SetRenderingLayerMask(64);
    Add("a", {40, 20}).SetRenderingLayerMask(65);
    EXPECT_EQ(CountPixels(ui.Screenshot(), kWhite), 200);
    ASSERT_EQ(ui.Run("RBatchPipelineSettings.SetQualityLevel(3)"), "");
    EXPECT_EQ(CountPixels(ui.Screenshot(), kWhite), 100);
    EXPECT_THAT(ReadPixel(40, 20), IsColor(kWhite));
}

// A node's components hear of most changes to its activity, but the culling also catches those that they do not.
TEST_F(BatchStage, ARendererWhoseNodeStopsBeingActiveUnheardLeavesTheNextFrame) {
    Boot();
    RGUINode& switchedOff = *Add("a", {20, 20}).node;
    RGUINode& awaking = *Add("a", {40, 20}).node;
    Add("a", {60, 20});
    EXPECT_EQ(CountPixels(ui.Screenshot(), kWhite), 300);
    // Still active while it waits to be enabled.
    awaking.SetActiveState(ActiveState::Awake);
    awaking.SetFlag(RGUINodeFlag::AwakeAndWaitEnable);
    EXPECT_EQ(CountPixels(ui.Screenshot(), kWhite), 300);
    switchedOff.SetActiveState(ActiveState::Disable);
    EXPECT_EQ(CountPixels(ui.Screenshot(), kWhite), 200);
    EXPECT_THAT(ReadPixel(20, 20), testing::Not(IsColor(kWhite)));
    awaking.ClearFlag(RGUINodeFlag::AwakeAndWaitEnable);
    EXPECT_EQ(CountPixels(ui.Screenshot(), kWhite), 100);
    EXPECT_THAT(ReadPixel(60, 20), IsColor(kWhite));
}

/// "figure": a plain body at the figure's place and a body that the host skins 30 units to its right, of one material.
void DefineFigure(Ui& ui) {
    ui.Write("assets/meshes/square.mesh.json", R"({"positions": [[-0.5, -0.5, 0], [-0.5, 0.5, 0], [0.5, -0.5, 0],
        [0.5, 0.5, 0]], "normals": [[0, 0, -1], [0, 0, -1], [0, 0, -1], [0, 0, -1]], "uv0": [[0, 0], [0, 1], [1, 0],
        [1, 1]], "boneWeights": [[1, 0, 0, 0], [1, 0, 0, 0], [1, 0, 0, 0], [1, 0, 0, 0]], "boneIndices": [[0, 0, 0, 0],
        [0, 0, 0, 0], [0, 0, 0, 0], [0, 0, 0, 0]], "triangles": [0, 1, 2, 2, 1, 3],
        "bindposes": [[1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]]})");
    ui.Define("figure", R"({"name": "Figure", "layer": "Default",
        "MeshAttach": {"meshes": [{"renderer": "Plain", "mesh": "meshes/square.mesh"},
            {"renderer": "Skinned", "mesh": "meshes/square.mesh"}]},
        "MaterialAttach": {"materials": [{"renderer": "Plain", "material": "a.mat"},
            {"renderer": "Skinned", "material": "a.mat"}], "triggered": []},
        "children": [
            {"name": "Plain", "layer": "Default", "MeshFilter": {}, "MeshRenderer": {}},
            {"name": "Skinned", "layer": "Default", "Transform": {"position": [1.5, 0, 0]}, "SkinnedMeshRenderer": {"bones": ["../Bone"], "center": [0, 0, 0],
              "extent": [1, 1, 1]}},
            {"name": "Bone", "layer": "Default", "Transform": {"position": [1.5, 0, 0]}}]})");
}

// An actor may carry a body that the host skins for forward frames beside the one that batch frames draw: batch frames
// leave the skinned one to the host, whenever its node is enabled.
TEST_F(BatchStage, ASkinnedBodyIsLeftToTheHostWhenItsNodeIsEnabled) {
    DefineFigure(ui);
    Boot();
    RGUINode& figure = *ui.Instantiate("figure");
    figure.transform->SetPosition({100, 100, 0});
    figure.transform->SetLocalScale({20, 20, 20});
    const RGUIRenderer& skinned = *figure.FindChildNodeByPath("Skinned")->GetEntity()->TryGetRendererCom();
    ASSERT_TRUE(ui.Await([&] { return CountPixels(ui.Screenshot(), kWhite) >= 400; }));
    EXPECT_EQ(CountPixels(ui.Screenshot(), kWhite), 400) << "the plain body alone";
    EXPECT_LT(skinned.batchData.cullingSlotIndex, 0);

    figure.SetGoActive(false);
    EXPECT_EQ(CountPixels(ui.Screenshot(), kWhite), 0);
    figure.SetGoActive(true);
    const host::Image picture = ui.Screenshot();
    EXPECT_EQ(CountPixels(picture, kWhite), 400);
    EXPECT_THAT(picture.GetPixel(100, 100), IsColor(kWhite));
    EXPECT_LT(skinned.batchData.cullingSlotIndex, 0) << "the batch leaves the skinned body to the host";
}

// A renderer that wakes before the batch renderer starts waits for the start, frames before it notwithstanding; one
// that woke before a start without batch drawing is never admitted.
TEST_F(BatchStage, ARendererThatWokeBeforeTheStartIsAdmittedOnceItStartsWithBatchDrawing) {
    Boot();
    RBatchRenderers::OnGameStop();
    const RGUIMeshRenderer& early = Add("a", {20, 20});
    StepFrames(1);
    EXPECT_LT(early.batchData.cullingSlotIndex, 0) << "not before the start";
    RBatchRenderers::Initialize();
    EXPECT_EQ(CountPixels(ui.Screenshot(), kWhite), 100);
    EXPECT_GE(early.batchData.cullingSlotIndex, 0);

    RBatchRenderers::OnGameStop();
    const RGUIMeshRenderer& unseen = Add("a", {40, 20});
    {
        const KeptValues keep(RBatchEngine::isUseRBatchDraw);
        RBatchEngine::isUseRBatchDraw = false;
        RBatchRenderers::Initialize();
    }
    StepFrames(2);
    EXPECT_LT(unseen.batchData.cullingSlotIndex, 0);
    EXPECT_EQ(CountPixels(ui.Screenshot(), kWhite), 100);
}

// A run without the batch renderer never starts its renderers' admission, nor stops it: a renderer that woke in such a
// run and outlives it is admitted by the next run that starts with batch drawing, once that run has read its layouts.
// Instancing is started and stopped with the batch renderer only; the engine counts as started in either run.
TEST_F(BatchStage, ARendererThatWokeInARunWithoutTheBatchRendererIsAdmittedByTheNextRunWithIt) {
    Boot();
    // Drawn once, so that the shader has found its layout.
    Add("a", {200, 200});
    StepFrames(1);
    const BatchBufferType bufferType = RBatchCore::batchBufferType;
    EXPECT_TRUE(RBatchGpuInstance::isInitialize);
    RBatchEngine::OnGameStop();
    EXPECT_FALSE(RBatchEngine::isInitialized);
    EXPECT_FALSE(RBatchGpuInstance::isInitialize);
    // Every start with the batch renderer says so, as an error so that it shows in any log.
    LogCapture log;
    const std::string notice =
        Format("[RBatchEngine] 注意：当前正在使用RBatch, RBatchDraw:True, BufferType:{0},  ", EnumName(bufferType));
    RBatchEngine::Initialize(false, true, bufferType, false, PipelineGroupType{});
    EXPECT_FALSE(log.Has("[RBatchEngine]")) << "nothing of it in a run without it";
    EXPECT_TRUE(RBatchEngine::isInitialized);
    EXPECT_FALSE(RBatchGpuInstance::isInitialize) << "instancing starts only with the batch renderer";
    const RGUIMeshRenderer& survivor = Add("a", {20, 20});
    RBatchEngine::OnGameStop();
    RBatchEngine::Initialize(true, true, bufferType, false, PipelineGroupType{});
    EXPECT_EQ(log.Count(notice, LogLevel::Error), 1);
    EXPECT_TRUE(RBatchGpuInstance::isInitialize);
    // A section without layouts: the shader keeps the one that it found in the first run.
    const Bytes section = pack::ByteWriter().Int(0).Take();
    MemStream stream(section);
    RBatchShaders::ReadDataInBuffer(stream, 0, std::ssize(section));
    StepFrames(1);
    EXPECT_GE(survivor.batchData.cullingSlotIndex, 0);
}

// On the inside network every admission of a body that the host skins is reported, that of a renderer woken again for
// its pool's next user too.
TEST_F(BatchStage, EachAdmissionOfABodyThatTheHostSkinsIsReportedOnTheInsideNetwork) {
    const KeptValues keep(SystemInfos::s_isInsideNetWork);
    SystemInfos::s_isInsideNetWork = true;
    DefineFigure(ui);
    Boot();
    LogCapture log;
    RGUIRenderer& skinned = *ui.Instantiate("figure")->FindChildNodeByPath("Skinned")->GetEntity()->TryGetRendererCom();
    constexpr std::string_view kReport = "[RBatchDraws] the batch renderer cannot draw a host SkinnedMeshRenderer";
    StepFrames(1);
    EXPECT_EQ(log.Count(kReport), 1);
    RBatchRenderers::OnDestroyInNodeTree(skinned);
    RBatchRenderers::OnAwakeInNodeTree(skinned);
    StepFrames(1);
    EXPECT_EQ(log.Count(kReport), 2);
    EXPECT_FALSE(log.Has("暂不支持Rbatch")) << "nor as a kind that the batch renderer is yet to learn";
}

TEST_F(BatchStage, MirroredRenderersAndOtherBlendsKeepTheirOwnState) {
    Define("added", R"({"shader": "Qel/Unlit", "properties": {"_Color": "#000000", "_DstBlend": 1}})");
    Boot();
    camera->SetBackgroundColor(kBlue.ToColor());
    Add("a", {20, 20});
    host::Transform& mirrored = *Add("a", {40, 20}).GetTransform();
    Add("added", {60, 20});
    // Two more, each under a holder of its own under one parent, which mirrors them both while their own scales stay
    // positive.
    host::Transform& parent = *RGUIGameObjects::CreateTransformNode("Mirror", camera->GetTransform())->transform;
    for (const float x : {80.f, 100.f}) {
        host::Transform& child = *Add("a", {x, 20}).GetTransform();
        child.SetParent(RGUIGameObjects::CreateTransformNode("Holder", &parent)->transform, false);
        child.SetLocalPosition({x, 20, 0});
        child.SetLocalScale({10, 10, 10});
    }
    for (const float width : {-10.f, 10.f}) {
        mirrored.SetLocalScale({width, 10, 10});
        parent.SetLocalScale({width < 0 ? -1.f : 1.f, 1, 1});
        parent.SetPosition({width < 0 ? 200.f : 0.f, 0, 0});
        EXPECT_EQ(CountPixels(ui.Screenshot(), kWhite), 400) << width;
        EXPECT_THAT(ReadPixel(60, 20), IsColor(kBlue));
    }
}

// Each renderer of a throng draws with a clone of its own, and the batch keeps what it read of each clone's render
// state from frame to frame: a change to one clone, by whichever path, must still part it from the others' draw, and
// undoing it must bring it back.
TEST_F(BatchStage, AChangeToOneOfAlikeClonesPartsItFromTheirDrawUntilUndone) {
    Boot();
    std::vector<RMaterial*> clones;
    for (int i = 0; i < 4; ++i) {
        RGUIRenderer& renderer = Add("a", PlaceOf(i));
        clones.push_back(renderer.GetMaterial());
        renderer.EnsureUseClonedMaterial();
    }
    ASSERT_THAT(DrawFrame(), ElementsAre(4));
    using enum host::CullMode;
    // Each case reads a value and writes another, by the path that it names; the queue moves from the opaque range.
    const struct {
        const char* what;
        float (*read)(RMaterial&);
        void (*write)(RMaterial&, float);
        float step;
    } cases[] = {
        {"a blend set on the clone", [](RMaterial& clone) { return clone.GetFloat(RBatchCore::dstBlendID); },
         [](RMaterial& clone, float value) { clone.SetFloat(RBatchCore::dstBlendID, value); }, 1},
        {"depth writes set on its host material", [](RMaterial& clone) { return clone.GetFloat(RBatchCore::zwriteID); },
         [](RMaterial& clone, float value) { clone.GetHostMaterial()->SetFloat(RBatchCore::zwriteID, value); }, 1},
        {"the cull mode", [](RMaterial& clone) { return clone.GetCullMode() == Off ? 1.f : 0.f; },
         [](RMaterial& clone, float isOff) { clone.SetCullMode(isOff != 0 ? Off : Back); }, 1},
        {"the queue", [](RMaterial& clone) { return static_cast<float>(clone.GetRenderQueue()); },
         [](RMaterial& clone, float queue) { clone.SetRenderQueue(static_cast<int>(queue)); }, 1000},
    };
    for (const auto& [what, read, write, step] : cases) {
        const float before = read(*clones[2]);
        write(*clones[2], before + step);
        EXPECT_THAT(DrawFrame(), testing::Not(testing::Contains(4))) << what;
        write(*clones[2], before);
        EXPECT_THAT(DrawFrame(), ElementsAre(4)) << what << ", undone";
    }
}

TEST_F(BatchStage, AnUnloadedTextureOfClonesAndAClonesOwnTextureAreDrawnInTheNextFrame) {
    Boot();
    const Ref<RTexture2D> red = MakeTexture(kRed);
    Material("a")->SetMainTexture(red.Get());
    std::vector<RGUIRenderer*> renderers;
    for (int i = 0; i < 4; ++i) {
        RGUIRenderer& renderer = Add("a", PlaceOf(i));
        renderer.EnsureUseClonedMaterial();
        renderers.push_back(&renderer);
    }
    // The second frame finds every clone with nothing left to tell.
    StepFrames(2);
    ASSERT_THAT(PixelAt(host::Graphics::ReadPixels(), PlaceOf(2)), IsColor(kRed));
    // An unloaded texture tells no material: the clones find it gone from the slices that they share, which take the
    // shader's default in its place.
    red->Destroy();
    DrawFrame();
    const host::Image picture = host::Graphics::ReadPixels();
    for (int i = 0; i < 4; ++i) EXPECT_THAT(PixelAt(picture, PlaceOf(i)), IsColor(kWhite)) << i;
    const MaterialBatchTextures& slices = *renderers[0]->batchData.batchMaterial.materialBatchTextures;
    EXPECT_TRUE(std::ranges::all_of(slices.properties, [](const auto& slot) { return bool(slot.texture); }));
    // Its neighbours' slices are no longer its own.
    const Ref<RTexture2D> blue = MakeTexture(kBlue);
    renderers[2]->GetMaterial()->SetMainTexture(blue.Get());
    DrawFrame();
    EXPECT_THAT(PixelAt(host::Graphics::ReadPixels(), PlaceOf(2)), IsColor(kBlue));
}

// In the forms where neighbours share one range of texture-index rows, a renderer whose slices have just been brought
// up to date writes rows of its own rather than take those that the renderer before it wrote from the old slices.
TEST_P(BatchForms, AClonesNewTextureIsDrawnInTheFrameOfItsChange) {
    ui.Set("batchBufferType", GetParam());
    Boot();
    Material("a")->SetMainTexture(MakeTexture(kRed).Get());
    std::vector<RGUIRenderer*> renderers;
    for (int i = 0; i < 4; ++i) {
        RGUIRenderer& renderer = Add("a", PlaceOf(i));
        renderer.EnsureUseClonedMaterial();
        renderers.push_back(&renderer);
    }
    StepFrames(2);
    ASSERT_THAT(PixelAt(host::Graphics::ReadPixels(), PlaceOf(2)), IsColor(kRed));

    const Ref<RTexture2D> blue = MakeTexture(kBlue);
    renderers[2]->GetMaterial()->SetMainTexture(blue.Get());
    DrawFrame();
    EXPECT_THAT(PixelAt(host::Graphics::ReadPixels(), PlaceOf(2)), IsColor(kBlue));
}

// A batch material learns that its material has no texture change to tell from the count of changes, without reading
// the material, so each way that a material comes to have one must reach it, once, whatever other materials do.
TEST_F(BatchStage, ABatchMaterialHearsEachTextureChangeOfItsMaterialOnce) {
    Boot();
    RGUIRenderer& renderer = Add("a", PlaceOf(0));
    renderer.EnsureUseClonedMaterial();
    DrawFrame();
    RBatchMaterial& batch = renderer.batchData.batchMaterial;
    const Ref<RTexture2D> blue = MakeTexture(kBlue);
    const Ref<RMaterial> other = MakeRef<RMaterial>(renderer.GetMaterial());
    const struct {
        const char* what;
        std::function<void()> change;
        bool isHeard;
    } steps[] = {
        {"nothing", [] {}, false},
        {"another material's texture", [&] { other->SetMainTexture(blue.Get()); }, false},
        {"its own texture", [&] { batch.material->SetMainTexture(blue.Get()); }, true},
        {"its material made ready for another user", [&] { batch.material->ClearMaterialData(); }, true},
        {"a new material of its own", [&] { batch.SetMaterial(other.Get(), &renderer, false); }, true},
    };
    for (const auto& [what, change, isHeard] : steps) {
        change();
        EXPECT_EQ(batch.TakeTextureChange(), isHeard) << what;
        EXPECT_FALSE(batch.TakeTextureChange()) << what << ", asked again";
    }
}

// A material that the material database does not know has no shared rows to draw from: its renderer is reported and
// left to other renderers, while one beside it with a known material is drawn.
TEST_F(BatchStage, ARendererWithAMaterialThatTheDatabaseDoesNotKnowIsReportedAndNotDrawn) {
    Boot();
    Add("a", PlaceOf(0));
    RGUIRenderer& stranger = Add("a", PlaceOf(1));
    const Ref<RMaterial> unknown = MakeRef<RMaterial>(Material("a")->GetShader());
    unknown->SetName("Unknown");
    stranger.SetSharedMaterial(unknown.Get());
    EXPECT_TRUE(
        ui.log.Has(Format("[RBatchMaterial] SetMaterial, 找不到匹配的共享材质球，可能导致渲染错误!!! {0}, "
                          "material:Unknown, shader:{1}",
                          stranger.node->GetDebugName(), unknown->GetShader()->GetName())));
    EXPECT_EQ(stranger.batchData.batchMaterial.GetBatchForwardIndex(), -1);
    const host::Image picture = ui.Screenshot();
    EXPECT_EQ(CountPixels(picture, kWhite), 100);
    EXPECT_THAT(PixelAt(picture, PlaceOf(0)), IsColor(kWhite));
}

// The line warns of a material that batches cannot draw; it is written with the batch pipeline off too, so that a
// material that would fail once it is on is seen either way.
TEST_F(BatchStage, AMaterialThatTheDatabaseDoesNotKnowIsReportedAlsoWhileBatchesDoNotDraw) {
    ui.Set("isUseRBatchDraw", "false");
    ui.Show("{}");
    AddCamera("UISceneCamera");
    RGUIRenderer& stranger = Add("a", PlaceOf(0));
    const Ref<RMaterial> unknown = MakeRef<RMaterial>(Material("a")->GetShader());
    unknown->SetName("Unknown");
    stranger.SetSharedMaterial(unknown.Get());
    EXPECT_EQ(ui.log.Count(Format("[RBatchMaterial] SetMaterial, 找不到匹配的共享材质球，可能导致渲染错误!!! {0}, "
                                  "material:Unknown, shader:{1}",
                                  stranger.node->GetDebugName(), unknown->GetShader()->GetName()),
                           LogLevel::Error),
              1);
}

// The skinning players switch keywords on every mode change; the material hears only of those whose bit changes.
TEST_F(BatchStage, ASkinningKeywordReachesTheMaterialOnlyWhenItsBitChanges) {
    Define("skinned", R"({"shader": "Qel/Skinned"})");
    Boot();
    RGUIRenderer& model = Add("skinned", PlaceOf(0));
    RBatchMaterial& batch = model.batchData.batchMaterial;
    RMaterial& material = *batch.material;
    constexpr std::string_view simple = "ENABLE_SKIN_GPU_SIMPLE", oneRuntime = "ENABLE_SKIN_GPU_ONE_RUNTIME";
    batch.EnableKeyword(1);
    EXPECT_TRUE(material.IsKeywordEnabled(oneRuntime));
    EXPECT_EQ(batch.dynamicKeywordFlag, 2);
    material.DisableKeyword(oneRuntime);
    batch.EnableKeyword(1);
    EXPECT_FALSE(material.IsKeywordEnabled(oneRuntime)) << "the bit was set already";
    material.EnableKeyword(simple);
    batch.DisableKeyword(0);
    EXPECT_TRUE(material.IsKeywordEnabled(simple)) << "the bit was clear already";
    material.EnableKeyword(oneRuntime);
    batch.DisableKeyword(1);
    EXPECT_FALSE(material.IsKeywordEnabled(oneRuntime));
    EXPECT_EQ(batch.dynamicKeywordFlag, 0);
}

// A draw binds the rows of a UI batch at that batch's own offset, so a second UI batch in it would be drawn with the
// first one's rows: a UI batch shares its draw with nothing, whichever place it takes.
TEST_F(BatchStage, AUiBatchSharesItsDrawWithNoOtherRenderer) {
    Boot();
    RGUIRenderer& first = Add("a", PlaceOf(0));
    RGUIRenderer& second = Add("a", PlaceOf(1));
    DrawFrame();
    const struct {
        bool isFirstUi, isSecondUi, isOneDraw;
    } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}, {true, true, false}};
    for (const auto& [isFirstUi, isSecondUi, isOneDraw] : cases) {
        first.batchData.SetUIBatchRenderer(isFirstUi);
        second.batchData.SetUIBatchRenderer(isSecondUi);
        EXPECT_EQ(first.batchData.IsCanBatch(second.batchData, false, 0), isOneDraw) << isFirstUi << isSecondUi;
    }
}

// The UI's material copies take their source's queue, batch properties and textures, and keep their own keywords; a
// material of another shader takes nothing.
TEST_F(BatchStage, OnlyAMaterialOfTheSameShaderTakesTheBatchValuesOfAnother) {
    Boot();
    const Ref<RTexture2D> blue = MakeTexture(kBlue);
    const Ref<RMaterial> source = MakeRef<RMaterial>(Material("a"));
    source->SetName("Source");
    source->SetRenderQueue(2345);
    source->SetColor(kColorId, Color(0.25f, 0.5f, 0.75f, 1));
    source->SetMainTexture(blue.Get());
    source->EnableKeyword("FOG_LINEAR");
    const Ref<RMaterial> copy = MakeRef<RMaterial>(Material("b"));
    RBatchShaders::SyncMaterialData(*source, *copy);
    ASSERT_TRUE(source->IsKeywordEnabled("FOG_LINEAR"));
    EXPECT_FALSE(copy->IsKeywordEnabled("FOG_LINEAR"));
    EXPECT_EQ(copy->GetRenderQueue(), 2345);
    EXPECT_EQ(copy->GetColor(kColorId), Color(0.25f, 0.5f, 0.75f, 1));
    EXPECT_EQ(copy->GetMainTexture(), blue.Get());

    const Ref<RMaterial> other = MakeRef<RMaterial>(Material("sky"));
    const int queue = other->GetRenderQueue();
    RBatchShaders::SyncMaterialData(*source, *other);
    EXPECT_EQ(other->GetRenderQueue(), queue);
    EXPECT_NE(other->GetMainTexture(), blue.Get());
    const RShader &own = *source->GetShader(), &sky = *other->GetShader();
    EXPECT_TRUE(
        ui.log.Has(Format("[RBatchShaders] SyncMaterialData, BigBug!!! Shader不一致，无法同步: Source, {0}, {1}, "
                          "{2}, {3}",
                          own.GetName(), sky.GetName(), own.GetShaderId(), sky.GetShaderId())));
}

TEST_F(BatchStage, AMeshChangedWhileARendererIsDrawnBreaksTheRunThatFollows) {
    Boot();
    const Ref<RMesh> other = MakeSquare();
    RGUIRenderer& first = Add("a", PlaceOf(0));
    std::vector<RGUIRenderer*> rest;
    for (int i = 1; i <= 3; ++i) rest.push_back(&Add("a", PlaceOf(i), 10, other.Get()));
    EXPECT_THAT(DrawFrame(), testing::Contains(3)) << "the three of one mesh are drawn together";

    // Drawn first, as its mesh is the older, it gives the middle one of the three its own mesh.
    first.batchData.SetUpdateMeshAction([&] { rest[1]->batchData.SetMesh(square.Get()); });
    EXPECT_THAT(DrawFrame(), testing::Not(testing::Contains(3)));
}

TEST_F(BatchStage, SmallRenderersOfOneShaderMakeKeywordRunsOfFour) {
    RBatchCore::isUseKeywordBatch = true;
    Define("cut", R"({"shader": "Qel/Unlit", "keywords": ["_ALPHA_TEST"], "properties": {"_Color": "#ff0000"}})");
    Define("green", R"({"shader": "Qel/Unlit", "properties": {"_Color": "#00ff00"}})");
    Define("pink", R"({"shader": "Qel/Unlit", "properties": {"_Color": "#ff00ff"}})");
    Boot("{}", "MainCamera");
    // Each has a material of its own.
    std::vector<RGUIRenderer*> small;
    for (const char* material : {"a", "cut", "green", "pink", "sky"}) {
        small.push_back(&Add(material, PlaceOf(std::ssize(small))));
        small.back()->SetMaterialCanKeywordCombined(true);
    }
    RGUIRenderer& big = Add("a", {200, 150}, 100);
    big.SetMaterialCanKeywordCombined(true);
    // Their sizes on the screen are measured as the scenes would have them.
    for (RGUIRenderer* each : {small[0], small[1], small[2], small[3], small[4], &big})
        WebGLBoundsCullings::Instance().AddCullingBounds({each, each->GetBounds()});

    // The backdrop with the last of them and the first with the big one. The rows of green and pink lie side by side,
    // so they share a draw too, but none takes the one with a keyword of its own: the keyword pass is asked for it.
    EXPECT_THAT(DrawFrame(), testing::UnorderedElementsAre(2, 2, 2, 0));
    const host::Image picture = ui.Screenshot();
    const Color32 expected[] = {kWhite, kRed, kGreen, kMagenta};
    for (int i = 0; i < 4; ++i) EXPECT_THAT(PixelAt(picture, PlaceOf(i)), IsColor(expected[i])) << i;
    EXPECT_TRUE(small[0]->batchData.isKeywordCombined);
    EXPECT_FALSE(big.batchData.isKeywordCombined) << "it fills too much of the screen";

    small[1]->SetRenderingLayerMask(2);
    const auto isRun = [](std::initializer_list<RGUIRenderer*> renderers) {
        std::vector<RBatchRendererData*> run;
        for (RGUIRenderer* each : renderers) run.push_back(&each->batchData);
        int instanceCount = -1, combinedCount = -1;
        const bool isFound = RBatchKeywordBatch::TryUseKeywordBatch(run, 1, instanceCount, combinedCount);
        EXPECT_EQ(instanceCount + combinedCount, 0);
        return isFound;
    };
    const auto [a, cut, green, pink, sky] = std::tuple(small[0], small[1], small[2], small[3], small[4]);
    EXPECT_FALSE(isRun({a, green, pink})) << "three";
    EXPECT_TRUE(isRun({a, green, pink, a}));
    EXPECT_FALSE(isRun({a, cut, green, pink})) << "one outside the mask is passed over";
    EXPECT_TRUE(isRun({a, cut, green, pink, a}));
    EXPECT_FALSE(isRun({a, green, &big, pink, a})) << "a large one ends the run";
    EXPECT_FALSE(isRun({a, green, sky, pink, a})) << "so does another shader";
    RBatchCore::isUseKeywordBatch = false;
    EXPECT_FALSE(isRun({a, green, pink, a}));
}

/// Each of its materials takes 128 rows, so that a few of them fill many buffers.
std::string MakeWideShader() {
    std::string text = "@shader Test/Wide\n@property _Color color 1 1 1 1\n";
    for (int i = 1; i < 128; ++i) text += Format("@property _Unread{0} vector 0 0 0 0\n", i);
    return text + R"(#include "include/inputs.glsl"
        MATERIAL_VECTOR(_Color)
        @pass Forward
        @vertex
        void main() {
            BeginVertex();
            gl_Position = WorldToClip(ObjectToWorld(aPosition.xyz));
        }
        @fragment
        void main() { fragColor = MATERIAL(_Color); })";
}

TEST_F(BatchStage, MaterialRowsAreWrittenAgainAfterAMinuteOnceEightBuffersHoldThem) {
    ui.Write("shaders/wide.shader", MakeWideShader());
    constexpr int kPerBuffer = RBatchCore::bufferFloat4Count / 128;
    for (int i = 0; i < 8 * kPerBuffer; ++i) Define(Format("wide{0}", i), R"({"shader": "Test/Wide"})");
    Boot();
    const auto colorOfFirst = [&] { return PixelAt(ui.Screenshot(), PlaceOf(0)); };
    // A change to a shared material shows only once its rows are written again.
    const auto paintFirst = [&](Color32 color) { Material("wide0")->SetColor(kColorId, color.ToColor()); };
    for (int i = 0; i < 7 * kPerBuffer; ++i) Add(Format("wide{0}", i), PlaceOf(i));
    EXPECT_THAT(colorOfFirst(), IsColor(kWhite));
    paintFirst(kRed);
    host::Clock::Advance(61);
    EXPECT_THAT(colorOfFirst(), IsColor(kWhite)) << "seven buffers are kept";

    for (int i = 7 * kPerBuffer; i < 8 * kPerBuffer; ++i) Add(Format("wide{0}", i), PlaceOf(i));
    StepFrames(1);
    EXPECT_THAT(colorOfFirst(), IsColor(kRed)) << "eight are dropped";
    paintFirst(kGreen);
    host::Clock::Advance(58);
    EXPECT_THAT(colorOfFirst(), IsColor(kRed)) << "before a minute has passed";
    host::Clock::Advance(2);
    EXPECT_THAT(colorOfFirst(), IsColor(kGreen));
    const host::Image picture = ui.Screenshot();
    for (int i = 1; i < 8 * kPerBuffer; ++i) ASSERT_THAT(PixelAt(picture, PlaceOf(i)), IsColor(kWhite)) << i;
}

TEST_F(BatchStage, ToonEdgesOutlineRenderersWhereTheyAreSupported) {
    Define("outlined", R"({"shader": "Qel/Unlit", "properties": {"_CullMode": 0, "_EdgeColor": "#ff0000",
        "_EdgeWidth": 6}})");
    for (const bool isSupported : {false, true}) {
        if (isSupported) ui.Restart();
        RBatchCore::isSupportToonEdge = isSupported;
        isSupported ? (ui.ShowDefined("view"), AddCamera("UISceneCamera")) : Boot();
        camera->SetBackgroundColor(kBlue.ToColor());
        // It faces away, and its normals lean outward and away, so that its edge shows around it and not over it.
        const Ref<RMesh> dome =
            MakeSquare({Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), Vector2(1, 1)},
                       [](Vector2 uv) { return Normalized(Vector3(uv.x - 0.5f, uv.y - 0.5f, 0.5f)); });
        Add("outlined", {100, 120}, 40, dome.Get());
        // Drawn at the best quality, but given no edge.
        Add("outlined", {200, 120}, 40, dome.Get()).SetRenderingLayerMask(32);
        const std::size_t drawCount = DrawFrame().size();
        const host::Image picture = ui.Screenshot(isSupported ? "batch_toon_edges" : "");
        EXPECT_EQ(drawCount, isSupported ? 2u : 1u) << "both squares at once, then the first one's edge";
        EXPECT_EQ(CountPixels(picture, kWhite), 2 * 40 * 40);
        // The edge reaches about 6 × 0.58 pixels beyond each side of the first square.
        const int edgePixels = CountPixels(picture, kRed, 40);
        if (isSupported) {
            EXPECT_THAT(edgePixels, testing::AllOf(testing::Gt(4 * 40 * 2), testing::Lt(4 * 48 * 4))) << isSupported;
            EXPECT_THAT(picture.GetPixel(100, 120 + 22), IsColor(kRed, 40));
            EXPECT_THAT(picture.GetPixel(200, 120 + 22), IsColor(kBlue));
        } else {
            EXPECT_EQ(edgePixels, 0);
        }
    }
    RBatchCore::isSupportToonEdge = false;
}

}  // namespace
}  // namespace skiff::test
