/*
 * Copies a camera record, or a default item when the node has none, onto the host camera of the
 * node's game object, adding that camera if it is missing. Both ways of reading meet in Apply, and
 * both ways out pass through DropRenderTarget.
 */
#include "render/components/camera.h"

#include "host/scene/game_object.h"
#include "object/node_tree.h"
#include "render/pipeline/cameras.h"

namespace skiff {

void RGUICamera::NoneReadInPool() {
    camera = GetGameObject()->GetOrAddComponent<host::Camera>();
    // With the flag set, an existing host camera keeps its settings; otherwise the default item
    // overwrites them.
    if (!RGUINodeTree::donotResetOrvelComponent) Apply({}, "Untagged", true);
}

void RGUICamera::ReadInPool(int index) {
    const CameraItem& item = RGUICameraComDataPool::GetItem(*this, index);
    camera = GetGameObject()->GetOrAddComponent<host::Camera>();
    Apply(item, rguiData->GetString(item.tagStrId), isEnabled);
}

void RGUICamera::Apply(const CameraItem& item, std::string_view tag, bool isHostEnabled) {
    camera->SetEnabled(isHostEnabled);
    camera->SetTag(tag);
    camera->SetClearFlags(item.clearFlags);
    camera->SetBackgroundColor(item.backgroundColor);
    camera->SetCullingMask(item.cullingMask);
    camera->SetFieldOfView(item.fieldOfView);
    camera->SetNearClipPlane(item.nearClipPlane);
    camera->SetFarClipPlane(item.farClipPlane);
    camera->SetDepth(item.depth);
}

void RGUICamera::Release() {
    // Needs the pointer, so it comes before the reference is cleared.
    DropRenderTarget();
    camera = nullptr;
}

void RGUICamera::DropRenderTarget() {
    Cameras::SetCameraRenderTarget(camera.Get(), nullptr);
    if (camera) camera->SetTargetTexture(nullptr);
}

}  // namespace skiff
