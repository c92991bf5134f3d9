/*
 * Fills in a context's camera, its role and its attribute flags. `OnCameraRenderBegin` drops the
 * previous camera and what was calculated for it, and `SetCamera` then derives the role from the
 * tag.
 */
#include "render/pipeline/base_context.h"

#include "host/render/camera.h"
#include "render/pipeline/cameras.h"

namespace skiff {

void BasePipelineContext::OnCameraRenderBegin() {
    camera = nullptr;
    calcedFlag = CameraCalcedFlag::None;
}

void BasePipelineContext::SetCamera(host::Camera& value) {
    camera = &value;
    cameraTag = Cameras::GetCameraTag(&value);
    isMainCamera = cameraTag == CameraTag::MainCamera;
    isEditModeCamera = cameraTag == CameraTag::SceneCamera;
    isUIcamera = cameraTag == CameraTag::UICamera;
    isUISceneCamera = cameraTag == CameraTag::UISceneCamera;
}

void BasePipelineContext::SetAttributeFlags(std::span<const AttributeFlag> fromCurrentCamera) {
    // The span must not be empty. Flags 1, 2, 4 give 1 here, 6 for the later cameras and 7
    // together.
    curCameraAtrributeFlag = fromCurrentCamera.front();
    nextCamerasAttributeFlag = {};
    for (const AttributeFlag flags : fromCurrentCamera.subspan(1)) nextCamerasAttributeFlag |= flags;
    camerasAttributeFlag = curCameraAtrributeFlag | nextCamerasAttributeFlag;
}

}  // namespace skiff
