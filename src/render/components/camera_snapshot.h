#pragma once

#include <functional>
#include <memory>

#include "object/data/data_pool.h"
#include "render/pipeline/features/blur.h"

namespace skiff {

class RGUIRawImage;
class RGUIVolume;

struct UICameraSnapshotK7Item {
    static constexpr std::string_view kPoolName = "RGUIUICameraSnapshotK7ComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Float("gaussianMaxRadius", gaussianMaxRadius, 1.5f);
        f.Int("iteration", iteration, 1);
        f.Enum("size", rtSise, RtDimensionSize::Percent30);
    }

    float gaussianMaxRadius = 1.5f;
    int iteration = 1;
    RtDimensionSize rtSise = RtDimensionSize::Percent30;
};
using RGUIUICameraSnapshotK7ComDataPool = ComDataPool<UICameraSnapshotK7Item>;

/// Blurs one frame of its node's camera into a texture, so that a full-screen view can show that and have the camera
/// switched off. It also switches the bloom of this camera and of the UI camera.
class RGUIUICameraSnapshotK7 final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::UICameraSnapshotK7;

    void ReadInPool(int index) override { item = RGUIUICameraSnapshotK7ComDataPool::GetItem(*this, index); }
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnPreWillRenderCanvases() override;
    void Release() override;

    /// Gives the texture that the next frame will fill, which lasts until the next snapshot or the component's end;
    /// null before the component has woken. `overrideSize`, if above 0, is its size in percent of the screen.
    RRenderTexture* TakeSnapshot(int overrideSize);
    /// The same, shown in `blurRT` unless that is null.
    void SnapShot(RGUIRawImage* blurRT, int overrideSize);
    /// Called when a snapshot of the main camera or the UI scene camera has been made.
    void SetCloseMainCameraFunc(std::function<void()> action) { tryCloseMainCamera = std::move(action); }

    void SetSceneVolumeEnable(bool value);
    void SetSceneVolumeAssetName(std::string_view assetName);
    /// The UI camera gets its volume when this first switches it on.
    void SetUIVolumeEnable(bool value);

    using InspectorInfo = UICameraSnapshotK7Item;
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = item; }

private:
    void EnableBlurK7(RtDimensionSize size);
    void TryRemoveBlurK7();

    UICameraSnapshotK7Item item;
    Ref<host::Camera> camera;
    std::unique_ptr<BlurNewK7> blur;
    Ref<RRenderTexture> blurTexture;
    bool enableBlur = false;
    /// The frames that have begun since the blur went on.
    int nextStopRender = 0;
    std::function<void()> tryCloseMainCamera;
    Handle<RGUIVolume> uiBloom;
    Handle<RGUIVolume> sceneVolume;
};

}  // namespace skiff
