/*
 * Takes a blurred picture of a camera by switching a blur on, letting a frame render into a
 * texture and switching it off again. TakeSnapshot prepares the texture and starts the blur, and
 * OnPreWillRenderCanvases counts the frames, ends the blur and calls the script's callback. The
 * blur runs either as a batch pass or as a pipeline feature, depending on whether batch drawing is
 * on, and enableBlur tells for both whether it is running.
 */
#include "render/components/camera_snapshot.h"

#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "object/com_core.h"
#include "object/runners.h"
#include "render/batch/batch_render_target.h"
#include "render/batch/passes/ui_blur.h"
#include "render/components/volume.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/render_target.h"
#include "render/pipeline/render_textures.h"
#include "ui/widgets/images/raw_image.h"

namespace skiff {

void RGUIUICameraSnapshotK7::OnAwakeInNodeTree() {
    camera = GetGameObject()->GetComponent<host::Camera>();
    blur = std::make_unique<BlurNewK7>(GetGameObject()->GetTag());
    blur->SetValueAll(item.gaussianMaxRadius, item.iteration);
    if (RGUICore::IsBatchDrawing()) RBatchUIBlurPass::SetValueAll(item.gaussianMaxRadius, item.iteration);
    sceneVolume = GetCom<RGUIVolume>();
}

void RGUIUICameraSnapshotK7::OnEnableInNodeTree() {
    RGUIRunners::AddPreRenderCanvasesUpdate(this);
}

void RGUIUICameraSnapshotK7::OnDisableInNodeTree() {
    RGUIRunners::RemovePreRenderCanvasesUpdate(this);
    TryRemoveBlurK7();
}

void RGUIUICameraSnapshotK7::OnDestroyInNodeTree() {
    // Must come before the blur is destroyed, because TryRemoveBlurK7 uses it while enableBlur is
    // set.
    OnDisableInNodeTree();
    RenderTextures::Release(blurTexture);
    blur.reset();
}

void RGUIUICameraSnapshotK7::Release() {
    // May run a second time after the node tree's own call. By then enableBlur is false, so the
    // blur that is gone is not touched.
    OnDestroyInNodeTree();
    item = {};
    nextStopRender = 0;
    camera = nullptr;
    tryCloseMainCamera = {};
    uiBloom = sceneVolume = nullptr;
}

void RGUIUICameraSnapshotK7::SnapShot(RGUIRawImage* blurRT, int overrideSize) {
    RRenderTexture* snapshot = TakeSnapshot(overrideSize);
    if (blurRT) blurRT->SetTexture(snapshot);
}

RRenderTexture* RGUIUICameraSnapshotK7::TakeSnapshot(int overrideSize) {
    // The blur exists from waking to destruction, and EnableBlurK7 relies on it.
    if (!blur) return nullptr;
    const bool isOverridden = overrideSize > 0;
    const RtDimensionSize size = isOverridden ? static_cast<RtDimensionSize>(overrideSize) : item.rtSise;
    // An override gets a new texture even if the size is the same. Without one, the old texture is
    // reused until its size no longer fits, as after a change of screen size. An overrideSize of
    // 50 gives 50 percent, while 0 or less falls back to the item's size.
    if (isOverridden || !blurTexture ||
        Vector2Int{blurTexture->GetWidth(), blurTexture->GetHeight()} != RenderTextures::GetRenderTextureSize(size)) {
        RenderTextures::Release(blurTexture);
        blurTexture =
            RenderTextures::GetTemporary(size, ToUnderlying(DepthBit::Depth16),
                                         RenderTextures::GetRenderTextureFormat(ColorRtForamt::Default, false));
    }
    EnableBlurK7(enableBlur ? size : item.rtSise);
    // Subscribes here as well, since a snapshot may be asked for while the component is disabled,
    // and the blur would then not be ended.
    RGUIRunners::AddPreRenderCanvasesUpdate(this);
    return blurTexture.Get();
}

void RGUIUICameraSnapshotK7::EnableBlurK7(RtDimensionSize size) {
    // Even if the blur is on already, the texture may be a new one, and needs its frame.
    nextStopRender = 0;
    if (RGUICore::IsBatchDrawing()) {
        enableBlur = true;
        RBatchUIBlurPass::SetOverrideDestRt(blurTexture.Get(), size);
        return RBatchUIBlurPass::SetIsEnabled(true);
    }
    blur->SetOverrideDestRt(ToTargetId(blurTexture), size);
    // The target above is renewed in any case, but a feature that is already running must not be
    // added twice.
    if (std::exchange(enableBlur, true)) return;
    const bool isUIScene = Cameras::GetCameraTag(camera.Get()) == CameraTag::UISceneCamera;
    Features::Instance().AddFeature(blur.get(), isUIScene ? CameraTagFlag::UISceneCamera : CameraTagFlag::MainCamera,
                                    PassEvent::AfterRenderingTransparents, false, nullptr, true);
}

void RGUIUICameraSnapshotK7::TryRemoveBlurK7() {
    // Makes repeated calls harmless: the overrides and the feature are cleared once for each time
    // the blur was switched on.
    if (!std::exchange(enableBlur, false)) return;
    if (RenderTarget* renderTarget = RenderTarget::Instance()) renderTarget->SetOverrideIntermediate(nullptr);
    RBatchRenderTarget::SetOverrideIntermediate(nullptr);
    RBatchUIBlurPass::SetIsEnabled(false);
    RBatchUIBlurPass::SetIsUseOverrideIntermediate(false);
    blur->SetIsUseOverrideIntermediate(false);
    Features::Instance().RemoveFeature(blur.get());
}

// A snapshot sets the count to 0. The next call makes it 1 and leaves the blur on, and the one
// after makes it 2 and ends it. Another snapshot in between starts the count again, and without a
// camera it does not advance.
void RGUIUICameraSnapshotK7::OnPreWillRenderCanvases() {
    // A frame has been rendered between the first of these steps and the second.
    const bool isDone = enableBlur && camera && ++nextStopRender > 1;
    if (isDone) {
        TryRemoveBlurK7();
        nextStopRender = 0;
    }
    // Ends the subscription that a snapshot made for a disabled component; an enabled one stays
    // subscribed.
    if (!enableBlur && !IsActiveAndEnabled()) RGUIRunners::RemovePreRenderCanvasesUpdate(this);
    if (!isDone) return;

    const CameraTag tag = Cameras::GetCameraTag(camera.Get());
    // The callback may replace itself.
    const std::function<void()> close = tryCloseMainCamera;
    if (close && (tag == CameraTag::MainCamera || tag == CameraTag::UISceneCamera)) close();
}

void RGUIUICameraSnapshotK7::SetSceneVolumeEnable(bool value) {
    if (sceneVolume) sceneVolume->SetUseVolume(value);
}

void RGUIUICameraSnapshotK7::SetSceneVolumeAssetName(std::string_view assetName) {
    if (sceneVolume) sceneVolume->SetVolumeAssetName(assetName);
}

void RGUIUICameraSnapshotK7::SetUIVolumeEnable(bool value) {
    // The volume is looked up when first switched on, and again next time if none was found.
    // Switching off before that does nothing.
    if (value && !uiBloom) {
        uiBloom = RGUIVolume::FindOnUICamera(true);
        if (uiBloom) uiBloom->SetVolumeAssetName("uivolume.asset");
    }
    if (uiBloom) uiBloom->SetUseVolume(value);
}

}  // namespace skiff
