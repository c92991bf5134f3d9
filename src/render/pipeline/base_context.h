#pragma once

#include <span>
#include <vector>

#include "host/base/ref.h"
#include "render/pipeline/types.h"

namespace skiff {

namespace host {
class Camera;
}
class RBatchCommandBuffer;

/// The cameras of a frame, lowest depth first. The span lasts as long as the host's render call.
using CameraList = std::span<const Ref<host::Camera>>;

/// What both render paths tell their participants about the camera that is being rendered.
class BasePipelineContext {
public:
    virtual ~BasePipelineContext() = default;

    void OnMonitorRenderBegin() { cameraRenderIndex = -1; }
    virtual void OnCameraRenderBegin();
    /// Sets `camera`, its tag and the four role flags.
    void SetCamera(host::Camera& value);
    /// Sets the three flags of the current camera from those of it and the cameras after it, in that order.
    void SetAttributeFlags(std::span<const AttributeFlag> fromCurrentCamera);

    virtual void ExecuteCommandBuffer(RBatchCommandBuffer& /*cmd*/) {}

    virtual bool GetIsUseHdr() const { return false; }
    virtual SRPQualityLevel GetUseQualityLevel() const { return SRPQualityLevel::Perfect; }
    virtual RtDimensionSize GetUseMainCameraResolution() const { return RtDimensionSize::Full; }
    virtual RtDimensionSize GetUseUICameraResolution() const { return RtDimensionSize::Full; }
    virtual ColorRtForamt GetUseHdrColorFormat() const { return ColorRtForamt::DefaultHDR; }
    virtual ColorRtForamt GetUseColorFormat() const { return ColorRtForamt::Default; }

    CameraList cameras;
    Ref<host::Camera> camera;
    /// -1 before the frame's first camera.
    int cameraRenderIndex = -1;
    CameraTag cameraTag = CameraTag::Untagged;
    bool isMainCamera = false;
    bool isEditModeCamera = false;
    bool isUIcamera = false;
    bool isUISceneCamera = false;
    CameraCalcedFlag calcedFlag = CameraCalcedFlag::None;

    /// What each camera of the frame needs.
    std::vector<AttributeFlag> monitorAttributeFlags;
    AttributeFlag curCameraAtrributeFlag{};
    /// Of this camera and all later ones.
    AttributeFlag camerasAttributeFlag{};
    /// Of the later ones alone.
    AttributeFlag nextCamerasAttributeFlag{};
};

}  // namespace skiff
