#include "render/batch/core.h"
#include "render/batch/dynamic_batch.h"
#include "render/batch/passes/shadow_project.h"
#include "render/batch/stage.h"

namespace skiff::test {
namespace {

using testing::ElementsAre;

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
    const std::vector<Ground> grounds(80, ground);
    for (const Ground& each : grounds) RBatchShadowProjectPass::AddSceneReceiveNode(each);

    EXPECT_EQ(DrawFrame().size(), 1 + 78 + 1u);
    EXPECT_THAT(ReadPixel(270, 180), IsColor(kBlack));
    EXPECT_THAT(ReadPixel(290, 180), IsColor(kGreen));
    SavePicture("batch_shadow");
    RBatchShadowProjectPass::OnGameStop();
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

TEST_F(BatchStage, TheLowestQualityHidesWhatIsLimitedToBetterOnes) {
    Boot();
    Add("a", {20, 20}).SetRenderingLayerMask(64);
    Add("a", {40, 20}).SetRenderingLayerMask(65);
    EXPECT_EQ(CountPixels(ui.Screenshot(), kWhite), 200);
    ASSERT_EQ(ui.Run("RBatchPipelineSettings.SetQualityLevel(3)"), "");
    EXPECT_EQ(CountPixels(ui.Screenshot(), kWhite), 100);
    EXPECT_THAT(ReadPixel(40, 20), IsColor(kWhite));
}

TEST_F(BatchStage, MirroredRenderersAndOtherBlendsKeepTheirOwnState) {
    Define("added", R"({"shader": "Qel/Unlit", "properties": {"_Color": "#000000", "_DstBlend": 1}})");
    Boot();
    camera->SetBackgroundColor(kBlue.ToColor());
    Add("a", {20, 20});
    host::Transform& mirrored = *Add("a", {40, 20}).GetTransform();
    Add("added", {60, 20});
    for (const float width : {-10.f, 10.f}) {
        mirrored.SetLocalScale({width, 10, 10});
        EXPECT_EQ(CountPixels(ui.Screenshot(), kWhite), 200) << width;
        EXPECT_THAT(ReadPixel(60, 20), IsColor(kBlue));
    }
}

}  // namespace
}  // namespace skiff::test
