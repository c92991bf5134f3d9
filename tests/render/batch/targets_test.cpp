#include <set>

#include "host/gfx/property_block.h"
#include "host/gfx/render_texture.h"
#include "host/render/reflection_probe.h"
#include "host/render/volume.h"
#include "render/batch/batch_pipeline.h"
#include "render/batch/batch_render_target.h"
#include "render/batch/passes/bloom.h"
#include "render/batch/stage.h"
#include "render/components/camera_snapshot.h"
#include "render/components/reflection_probe.h"
#include "render/components/volume.h"
#include "render/objects/material_object.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/render_textures.h"
#include "support/kept_values.h"
#include "support/paths.h"

namespace skiff::test {
namespace {

const RBatchVolumeSettings::BloomSetting kGlow{true, 0.5f, 1, 0.7f, 100, Color::White()};

void SwitchBloom(CameraTag tag) {
    RBatchBloomPass::SetSetting(tag, kGlow);
    RBatchBloomPass::SetIsEnabled(tag, true);
}

/// Stands in for the scenes, which ask the main camera for more.
struct Scenes final : ISceneAttributes {
    Scenes() { RBatchPipeline::SetSceneAttributes(this); }
    ~Scenes() { RBatchPipeline::SetSceneAttributes(nullptr); }

    AttributeFlag GetAttributeFlag(const RBatchPipelineContext& context) const override {
        return context.isMainCamera ? mainCameraFlags : AttributeFlag::None;
    }

    AttributeFlag mainCameraFlags = AttributeFlag::None;
};

TEST_F(BatchStage, AThrottledMainCameraKeepsItsOwnBloom) {
    Boot("{}", "MainCamera");
    Add("a", size / 2, 40);
    // It sees nothing, but blooms the main camera's picture again, in every frame.
    host::Camera& after = *host::GameObject::Create("After")->AddComponent<host::Camera>();
    after.SetTag("UISceneCamera");
    after.SetCullingMask(0);
    after.SetClearFlags(host::CameraClearFlags::Depth);
    after.SetDepth(camera->GetDepth() + 1);
    SwitchBloom(CameraTag::MainCamera);
    SwitchBloom(CameraTag::UISceneCamera);

    StepFrames(1);
    const host::Image first = ui.Screenshot("batch_bloom_two_cameras");
    EXPECT_GT(first.GetPixel(160 + 25, 120).r, 30) << "the glow beside the square";
    std::set<std::size_t> drawCounts;
    for (int frame = 0; frame < 6; ++frame) {
        drawCounts.insert(DrawFrame().size());
        EXPECT_EQ(CountDifferentPixels(host::Graphics::ReadPixels(), first), 0) << frame;
    }
    EXPECT_EQ(drawCounts.size(), 2u) << "the main camera makes its pyramid in every second frame only";
}

// The UI camera blooms only in frames that have neither a main camera nor a UI scene camera: with one of them, the glow
// belongs to the scene, and the UI over it stays sharp.
TEST_F(BatchStage, TheUiCameraBloomsOnlyInFramesWithoutASceneCamera) {
    Boot("{}", "MainCamera");
    SwitchBloom(CameraTag::UICamera);
    RBatchPipelineContext uiCamera;
    uiCamera.cameraTag = CameraTag::UICamera;
    uiCamera.isUIcamera = true;
    for (const char* tag : {"MainCamera", "UISceneCamera", "Untagged"}) {
        SCOPED_TRACE(tag);
        camera->SetTag(tag);
        StepFrames(1);
        const bool isAlone = std::string_view(tag) == "Untagged";
        EXPECT_EQ(RBatchBloomPass::IsCanDraw(uiCamera), isAlone);
        EXPECT_EQ(RBatchBloomPass::GetAttributeFlag(uiCamera),
                  isAlone ? AttributeFlag::Intermediate | AttributeFlag::HDR : AttributeFlag::None);
    }
}

// The uber step writes the values of the effects that are on, and leaves those of the others as they were.
TEST_F(BatchStage, TheUberStepSetsOnlyTheValuesOfTheEffectsThatAreOn) {
    Boot("{}", "MainCamera");
    Add("a", size / 2, 40);
    host::Material& uber = *RMaterials::uberPostMaterial->GetHostMaterial();
    const host::PropertyId bloomParams = host::PropertyToId("_Bloom_Params"),
                           lutParams = host::PropertyToId("_Lut_Params"),
                           distortionParams = host::PropertyToId("_Distortion_Params");
    const Vector4 table{1, 2, 3, 4}, wave{5, 6, 7, 8};
    uber.SetVector(lutParams, table);
    uber.SetVector(distortionParams, wave);
    SwitchBloom(CameraTag::MainCamera);
    StepFrames(1);
    EXPECT_EQ(uber.GetVector(bloomParams).x, kGlow.intensity);
    EXPECT_EQ(uber.GetVector(lutParams), table);
    EXPECT_EQ(uber.GetVector(distortionParams), wave);
}

// A game without the bloom material shows its picture unchanged where bloom is switched on, rather than failing.
TEST_F(BatchStage, WithoutItsMaterialBloomLeavesThePictureAsItIs) {
    Boot("{}", "MainCamera");
    Add("a", size / 2, 40);
    const host::Image plain = ui.Screenshot();
    const KeptValues keep(RMaterials::bloomPostMaterial);
    RMaterials::bloomPostMaterial = nullptr;
    ASSERT_TRUE(RBatchEngine::IsCanUseRBatchPipeline());
    SwitchBloom(CameraTag::MainCamera);
    for (int frame = 0; frame < 2; ++frame) EXPECT_EQ(CountDifferentPixels(ui.Screenshot(), plain), 0) << frame;
}

// A main camera drawn at another scale than 1 draws into the intermediates, which the final blit then brings to the
// screen; at 1 it draws straight there.
TEST_F(BatchStage, AScaledMainCameraDrawsThroughTheIntermediates) {
    Boot("{}", "MainCamera");
    Add("a", size / 2, 40);
    const std::size_t straight = DrawFrame().size();
    Cameras::SetMainCameraScale(0.8f);
    const std::size_t scaled = DrawFrame().size();
    const host::Image picture = host::Graphics::ReadPixels();
    Cameras::SetMainCameraScale(1);
    EXPECT_EQ(scaled, straight + 1) << "and the final blit";
    EXPECT_THAT(picture.GetPixel(160, 120), IsColor(kWhite));
    EXPECT_EQ(DrawFrame().size(), straight);
}

// A game stopped by a script while a camera draws into the intermediates leaves nothing of them to the next run: no
// picture, no texture, no pending blit, and the next camera makes the first one again at its own size.
TEST_F(BatchStage, AStopDuringACameraLeavesNoIntermediatesToTheNextRun) {
    Boot("{}", "MainCamera");
    static int blitCount = 0;
    blitCount = 0;
    const std::array cameras{camera};
    RBatchPipelineContext context;
    context.cameras = cameras;
    Cameras::SetCameras(cameras);
    const auto begin = [&](float scale) {
        Cameras::SetMainCameraScale(scale);
        context.SetCamera(*camera);
        context.cameraRenderIndex = 0;
        Cameras::SetCurrentCamera(context);
        RBatchRenderTarget::PushIntermediate(context);
        RBatchRenderTarget::SetFinalBlit([](RBatchPipelineContext&, RRenderTexture*) { ++blitCount; });
    };
    begin(0.5f);
    ASSERT_NE(RBatchRenderTarget::GetActiveColorRT(), nullptr);
    RBatchRenderTarget::OnGameStop();
    EXPECT_EQ(RBatchRenderTarget::GetActiveColorRT(), nullptr);
    EXPECT_EQ(RBatchRenderTarget::GetIntermediateColorRT(), nullptr);
    EXPECT_EQ(RBatchRenderTarget::GetIntermediateDepthRT(), nullptr);
    RBatchRenderTarget::TryFinalBlit(context);
    EXPECT_EQ(blitCount, 0);

    begin(0.8f);
    RRenderTexture* picture = RBatchRenderTarget::GetIntermediateColorRT();
    Cameras::SetMainCameraScale(1);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetName(), "IntermediateColor1");
    EXPECT_EQ(Vector2Int(picture->GetWidth(), picture->GetHeight()), Vector2Int(256, 192));
    EXPECT_EQ(RBatchRenderTarget::GetActiveColorRT(), picture);
    RBatchRenderTarget::OnGameStop();
    RBatchCommandBuffers::ClearCommandBuffer();
}

// A smaller camera after a larger one moves to the other intermediate, and takes the picture along where it does not
// clear the colour; the post effects then pass it between the two, back to the one they began from.
TEST_F(BatchStage, ACameraOfAnotherSizeCarriesThePictureIntoTheOtherIntermediate) {
    Boot();
    const Ref<host::Camera> first = camera;
    first->SetClearFlags(host::CameraClearFlags::SolidColor);
    first->SetBackgroundColor(kRed.ToColor());
    AddCamera("UISceneCamera");
    camera->SetRect({0, 0, 0.5f, 0.5f});
    camera->SetClearFlags(host::CameraClearFlags::Depth);
    const std::array cameras{first, camera};
    RBatchPipelineContext context;
    context.cameras = cameras;
    Cameras::SetCameras(cameras);
    const auto begin = [&](int index) {
        context.SetCamera(*cameras[index]);
        context.cameraRenderIndex = index;
        Cameras::SetCurrentCamera(context);
        RBatchRenderTarget::PushIntermediate(context);
    };
    const auto nameAndSize = [](const RRenderTexture* texture) {
        return texture ? Format("{0} {1}x{2}", texture->GetName(), texture->GetWidth(), texture->GetHeight())
                       : std::string("none");
    };
    begin(0);
    EXPECT_EQ(nameAndSize(RBatchRenderTarget::GetIntermediateColorRT()), "IntermediateColor1 320x240");
    RBatchRenderTarget::Pop(context);
    begin(1);
    RBatchCommandBuffers::ExecuteCommandBuffer();
    RBatchCommandBuffers::ClearCommandBuffer();
    RRenderTexture* carried = RBatchRenderTarget::GetIntermediateColorRT();
    EXPECT_EQ(nameAndSize(carried), "IntermediateColor2 160x120");
    EXPECT_EQ(nameAndSize(RBatchRenderTarget::GetIntermediateDepthRT()), "IntermediateDepth 160x120");
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(CountPixels(host::Graphics::ReadPixels(carried->GetHostRenderTexture()), kRed), 160 * 120);

    const RenderBufferAction write = RenderBufferAction::ColorOnlyStore();
    EXPECT_EQ(nameAndSize(RBatchRenderTarget::NextIntermediateColorRT(context, write)), "IntermediateColor1 160x120");
    EXPECT_EQ(nameAndSize(RBatchRenderTarget::NextIntermediateColorRT(context, write)), "IntermediateColor2 160x120");
    EXPECT_EQ(RBatchRenderTarget::GetActiveColorRT(), RBatchRenderTarget::GetIntermediateColorRT());
    RBatchRenderTarget::OnMonitorRenderEnd();
    RBatchCommandBuffers::ClearCommandBuffer();
}

TEST_F(BatchStage, ACameraWithATextureOfItsOwnDrawsOnlyThere) {
    Define("green", R"({"shader": "Qel/Unlit", "properties": {"_Color": "#00ff00"}})");
    Boot("{}", "MainCamera");
    Add("green", {100, 100}, 40);
    // The UI camera comes last, and shows what is left on the screen as blue.
    RGUICanvas::baseViewCamera->SetClearFlags(host::CameraClearFlags::SolidColor);
    RGUICanvas::baseViewCamera->SetBackgroundColor(kBlue.ToColor());
    ASSERT_EQ(ui.Run(R"(target = RenderTextures.GetTemporary(320, 240, 16)
                        OrvelEngine.Camera.main.targetTexture = target)"),
              "");
    EXPECT_EQ(ui.Eval("OrvelEngine.Camera.main.targetTexture == target"), "true");

    // Straight to the texture, then through the intermediates and bloom.
    for (const bool isBlooming : {false, true}) {
        if (isBlooming) SwitchBloom(CameraTag::MainCamera);
        EXPECT_EQ(CountPixels(ui.Screenshot(), kBlue), 320 * 240) << isBlooming;
        RRenderTexture* target = RBatchRenderTarget::GetCameraTarget(*camera);
        ASSERT_NE(target, nullptr);
        const host::Image picture = host::Graphics::ReadPixels(target->GetHostRenderTexture());
        EXPECT_THAT(picture.GetPixel(100, 100), IsColor(kGreen)) << isBlooming;
        EXPECT_EQ(picture.GetPixel(125, 100).g > 30, isBlooming) << "the glow beside the square";
        if (isBlooming) {
            EXPECT_TRUE(host::SavePng(picture, BuildPath("pictures/batch_camera_target.png")));
        }
    }
}

// A script may give a camera its texture while frames are still drawn forward, where the texture goes to the host
// camera. Once batch frames take over, the camera still draws into that texture and not over the screen.
TEST_F(BatchStage, ACameraWithAHostTextureFromForwardFramesDrawsThereInBatchFrames) {
    Define("green", R"({"shader": "Qel/Unlit", "properties": {"_Color": "#00ff00"}})");
    Boot("{}", "MainCamera");
    Add("green", {100, 100}, 40);
    RGUICanvas::baseViewCamera->SetClearFlags(host::CameraClearFlags::SolidColor);
    RGUICanvas::baseViewCamera->SetBackgroundColor(kBlue.ToColor());
    const Ref<RRenderTexture> target = RenderTextures::GetTemporary(320, 240, 16);
    camera->SetTargetTexture(target->GetHostRenderTexture());
    ASSERT_EQ(Cameras::TryGetCameraRenderTarget(camera.Get()), nullptr);

    EXPECT_EQ(CountPixels(ui.Screenshot(), kBlue), 320 * 240);
    const host::Image picture = host::Graphics::ReadPixels(target->GetHostRenderTexture());
    camera->SetTargetTexture(nullptr);
    RenderTextures::ReleaseTemporary(target.Get());
    EXPECT_THAT(picture.GetPixel(100, 100), IsColor(kGreen));
}

// A camera that draws into a texture of its own keeps drawing there when a later camera of the frame needs the
// intermediates: those hold the screen's picture, which its own is not part of.
TEST_F(BatchStage, ACameraWithATextureOfItsOwnIgnoresTheNeedsOfTheCamerasAfterIt) {
    Define("green", R"({"shader": "Qel/Unlit", "properties": {"_Color": "#00ff00"}})");
    Boot();
    const Ref<host::Camera> own = camera;
    own->SetDepth(-5);
    own->SetClearFlags(host::CameraClearFlags::SolidColor);
    Add("green", {100, 100}, 40);
    const Ref<RRenderTexture> target = RenderTextures::GetTemporary(320, 240, 16);
    Cameras::SetCameraRenderTarget(own.Get(), target.Get());
    AddCamera("MainCamera");
    Cameras::SetMainCameraScale(0.8f);
    StepFrames(1);
    const host::Image picture = host::Graphics::ReadPixels(target->GetHostRenderTexture());
    Cameras::SetMainCameraScale(1);
    EXPECT_THAT(picture.GetPixel(100, 100), IsColor(kGreen));
    RenderTextures::ReleaseTemporary(target.Get());
}

// The picture of a camera that draws through the intermediates into a texture of its own fills that texture, whatever
// its size: the camera's rectangle is measured on the screen, which is not where the picture goes.
TEST_F(BatchStage, TheFinalBlitFillsACamerasOwnTextureOfAnotherSize) {
    Define("green", R"({"shader": "Qel/Unlit", "properties": {"_Color": "#00ff00"}})");
    Boot("{}", "MainCamera");
    Add("green", size / 2, 40);
    Scenes scenes;
    scenes.mainCameraFlags = AttributeFlag::Intermediate;
    const Ref<RRenderTexture> target = RenderTextures::GetTemporary(160, 120, 16);
    Cameras::SetCameraRenderTarget(camera.Get(), target.Get());
    StepFrames(1);
    const host::Image picture = host::Graphics::ReadPixels(target->GetHostRenderTexture());
    Cameras::SetCameraRenderTarget(camera.Get(), nullptr);
    RenderTextures::ReleaseTemporary(target.Get());
    EXPECT_THAT(picture.GetPixel(80, 60), IsColor(kGreen));
    EXPECT_EQ(CountPixels(picture, kGreen), 20 * 20);
}

TEST_F(BatchStage, TheDepthMapHoldsTheOpaqueDepthWhereScenesAskForIt) {
    Boot("{}", "MainCamera");
    Add("a", {100, 120}, 40);
    Add("a", {220, 120}, 40).GetTransform()->SetPosition({220, 120, 400});
    const int depthTextureId = host::PropertyToId("_CameraDepthTexture");
    Scenes scenes;
    scenes.mainCameraFlags = AttributeFlag::Intermediate;
    const std::size_t drawCount = DrawFrame().size();
    EXPECT_EQ(host::ShaderGlobals::Get().GetTexture(depthTextureId), nullptr);

    scenes.mainCameraFlags |= AttributeFlag::DepthMap;
    EXPECT_EQ(DrawFrame().size(), drawCount + 1) << "the copy";
    EXPECT_EQ(CountPixels(host::Graphics::ReadPixels(), kWhite), 2 * 40 * 40) << "the picture is whole";
    host::Texture* depth = host::ShaderGlobals::Get().GetTexture(depthTextureId);
    ASSERT_NE(depth, nullptr);
    const auto seen = MakeRef<host::RenderTexture>(host::RenderTextureDescriptor{320, 240});
    host::Graphics::Blit(depth, seen);
    // Orthographic depth runs evenly from the near plane to the far one; the backdrop lies on the far one.
    const auto expected = [&](float z) {
        const float distance = z - camera->GetTransform()->GetPosition().z;
        return 255 * (distance - camera->GetNearClipPlane()) / (camera->GetFarClipPlane() - camera->GetNearClipPlane());
    };
    EXPECT_NEAR(ReadPixel(100, 120, seen.Get()).r, expected(0), 1.5f);
    EXPECT_NEAR(ReadPixel(220, 120, seen.Get()).r, expected(400), 1.5f);
    EXPECT_EQ(ReadPixel(20, 20, seen.Get()).r, 255);
}

/// A main camera on a node with a volume, a reflection probe and a snapshot, as a game's template has them.
class BatchRig : public BatchStage {
protected:
    void BootRig() {
        ui.DefineCameraRig(R"("Camera": {"tag": "MainCamera", "cullingMask": 1},)");
        ui.Show("{}");
        rig = ui.Instantiate("rig");
        AddCamera("MainCamera", rig->GetGameObject());
        rig->GetGameObject()->SetActive(true);
        ASSERT_EQ(ui.Run(R"(snapshot = OrvelEngine.GameObject.Find("Rig"):GetComponent(typeof(UICameraSnapshotK7)))"),
                  "");
    }

    RGUINode* rig = nullptr;
};

TEST_F(BatchRig, TheVolumeAndTheProbeUseNoHostObjects) {
    BootRig();
    Add("a", size / 2, 40);
    EXPECT_EQ(rig->GetGameObject()->GetComponent<host::Volume>(), nullptr);
    EXPECT_EQ(rig->GetGameObject()->GetComponent<host::ReflectionProbe>(), nullptr);
    EXPECT_EQ(rig->GetCom<RGUIReflectionProbe>()->GetSize(), Vector3(1, 2, 3));
    EXPECT_THAT(ui.Screenshot().GetPixel(185, 120), IsColor(kBlack));

    ASSERT_EQ(ui.Run("snapshot:SetSceneVolumeEnable(true)"), "");
    StepFrames(1);
    EXPECT_GT(ui.Screenshot("batch_volume").GetPixel(185, 120).r, 30) << "the glow beside the square";
    ASSERT_EQ(ui.Run("snapshot:SetSceneVolumeEnable(false)"), "");
    EXPECT_THAT(ui.Screenshot().GetPixel(185, 120), IsColor(kBlack));
}

TEST_F(BatchRig, TheVolumeHandsItsBloomOverOnlyAfterItsSettingChanges) {
    BootRig();
    Add("a", size / 2, 40);
    const auto glows = [&] { return ui.Screenshot().GetPixel(185, 120).r > 30; };
    // A name without a setting leaves the volume with none, so it switches no bloom.
    ASSERT_EQ(ui.Run("snapshot:SetSceneVolumeAssetName('missing.asset'); snapshot:SetSceneVolumeEnable(true)"), "");
    EXPECT_TRUE(
        ui.log.Has("[RGUIVolume] SetVolumeAssetName，找不到对应的VolumeSetting，将导致后处理失败: missing.asset"));
    EXPECT_FALSE(glows());

    ASSERT_EQ(ui.Run("snapshot:SetSceneVolumeAssetName('glow.asset'); snapshot:SetSceneVolumeEnable(true)"), "");
    EXPECT_TRUE(glows());
    // The name it has already hands nothing over again.
    RBatchBloomPass::SetSetting(CameraTag::MainCamera, {});
    ASSERT_EQ(ui.Run("snapshot:SetSceneVolumeAssetName('glow.asset'); snapshot:SetSceneVolumeEnable(true)"), "");
    EXPECT_FALSE(glows());
}

// Only the camera of its own node takes its bloom: elsewhere it switches itself and nothing more.
TEST_F(BatchRig, AVolumeOnANodeWithoutACameraOnlySwitchesItself) {
    BootRig();
    RGUIMeshRenderer& square = Add("a", size / 2, 40);
    RGUIVolume& volume = *square.node->GetOrAddCom<RGUIVolume>();
    volume.SetVolumeAssetName("glow.asset");
    volume.SetUseVolume(true);
    EXPECT_TRUE(volume.isEnabled);
    EXPECT_THAT(ui.Screenshot().GetPixel(185, 120), IsColor(kBlack)) << "no camera blooms";
    volume.SetUseVolume(false);
    EXPECT_FALSE(volume.isEnabled);
}

TEST_F(BatchRig, AVolumeSetUpAgainHasNoSettingUntilItIsNamedAgain) {
    BootRig();
    RGUIVolume& volume = *rig->GetCom<RGUIVolume>();
    RGUIVolume::InspectorInfo info;
    volume.SetVolumeAssetName("glow.asset");
    volume.GetInspectorInfo(info);
    ASSERT_TRUE(info.settings.has_value());
    volume.NoneReadInPool();
    volume.GetInspectorInfo(info);
    EXPECT_FALSE(info.settings.has_value());
}

TEST_F(BatchRig, ASnapshotBlursOneFrameAndThenClosesTheCamera) {
    BootRig();
    Add("a", size / 2, 40);
    ASSERT_EQ(ui.Run("closed = 0; snapshot:SetCloseMainCameraFunc(function() closed = closed + 1 end)"), "");
    RRenderTexture* texture = rig->GetCom<RGUIUICameraSnapshotK7>()->TakeSnapshot(0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetWidth(), 160);
    StepFrames();
    EXPECT_EQ(ui.Eval("closed"), "0");
    StepFrames(3);
    EXPECT_EQ(ui.Eval("closed"), "1");
    const host::Image blurred = host::Graphics::ReadPixels(texture->GetHostRenderTexture());
    EXPECT_TRUE(host::SavePng(blurred, BuildPath("pictures/batch_snapshot.png")));
    EXPECT_GT(blurred.GetPixel(80, 60).r, 200) << "the square's middle";
    EXPECT_THAT(blurred.GetPixel(90, 60).r, testing::AllOf(testing::Gt(40), testing::Lt(220))) << "its edge";
    EXPECT_LT(blurred.GetPixel(20, 20).r, 10);
    EXPECT_EQ(CountPixels(ui.Screenshot(), kWhite), 40 * 40) << "the screen stays sharp";
}

}  // namespace
}  // namespace skiff::test
