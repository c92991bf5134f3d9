// The part of RGUICanvas that fits a root canvas to the screen or to its camera.

#include "host/render/camera.h"
#include "object/node_tree.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_manager.h"
#include "ui/canvas/rect_transform.h"
#include "ui/canvas/render_manager.h"
#include "ui/canvas/ui_math.h"

namespace skiff {
namespace {

// The size is divided by the scale factor, so a factor of zero or less is raised to this.
constexpr float kLeastScaleFactor = 0.0001f;
/// An overlay canvas that is nearer than this to its place is left there.
constexpr float kPlaceTolerance = 0.0001f;

// Sets the world depth of a canvas under a parent to zero and keeps its x and y. One without a
// parent is left alone.
void FlattenOntoScreen(RGUIRectTransform& rect) {
    const Vector3 position = rect.GetPosition();
    if (rect.GetTransform()->GetParent() && std::abs(position.z) >= kPlaceTolerance)
        rect.SetPosition(Vector3(position.XY()), true);
}

}  // namespace

void RGUICanvas::SetScaleFactor(float value) {
    RGUICanvas& root = *GetRootCanvas();
    value = std::max(value, kLeastScaleFactor);
    // A NaN passes through `std::max`, so it is turned away here, before the exchange can store
    // it.
    if (!std::isfinite(value) || std::exchange(root.canvasScaleFactor, value) == value) return;
    root.UpdateCanvasRectTransform(true);
    RGUINodeTree::OnRectTransformDimensionsChange(root.node);
}

host::Camera* RGUICanvas::GetCamera() const {
    return GetRootCanvas()->canvasCamera.Get();
}

void RGUICanvas::SetCamera(host::Camera* camera) {
    RGUICanvas& root = *GetRootCanvas();
    // The exchange stands first so that the camera is stored in every render mode; the canvas is
    // laid out again only when its mode uses one.
    if (std::exchange(root.canvasCamera, camera) == camera || root.m_RenderMode != RenderMode::ScreenSpaceCamera)
        return;
    root.UpdateCanvasRectTransform(true);
    RGUINodeTree::OnRectTransformDimensionsChange(root.node);
    // A camera changes the render mode, which canvases are sorted by.
    RGUICanvasManager::SortList();
}

void RGUICanvas::UpdateCanvasRectTransform(bool alignWithCamera) {
    if (RGUIRectTransform* rect = node ? node->rectTransform : nullptr) {
        if (IsRootCanvas() && m_RenderMode != RenderMode::WorldSpace) {
            DriveRectTransform(*rect, alignWithCamera);
        } else {
            // A layout that drives it marks it again when it next lays it out.
            rect->RemoveDrivenProperty(DrivenProperties::All);
        }
    }
    // The flag matters only to a root canvas; a nested one gives up its driven properties and
    // passes the call on.
    for (RGUICanvas* nested : nestedCanvases) nested->UpdateCanvasRectTransform(true);
}

Vector2 RGUICanvas::GetFrustumPlaneSizeAt(float distance) const {
    const host::Camera* camera = GetCamera();
    return camera ? RGUIRenderManager::GetFrustumPlaneSizeAt(*camera, distance) : Vector2();
}

// World units that a screen pixel covers at the plane distance: a view 10 units high on a screen
// 1000 pixels high gives 0.01. An overlay canvas, or a screen without height, gives 1.
float RGUICanvas::GetUnitsPerPixel() const {
    const float screenHeight = GetRenderingDisplaySize().y;
    if (GetRenderMode() == RenderMode::ScreenSpaceOverlay || screenHeight == 0) return 1;
    return GetFrustumPlaneSizeAt(RGUIRenderManager::kPlaneDistance).y / screenHeight;
}

// Take a camera other than the base view's that sees 20 by 10 units on a screen of 2000 by 1000
// pixels: a pixel is 0.01 units. A scale factor of 2 makes the size delta 1000 by 500 and the
// scale 0.02, which spans 20 by 10 units again.
void RGUICanvas::DriveRectTransform(RGUIRectTransform& rect, bool alignWithCamera) {
    rect.AddDrivenProperty(DrivenProperties::All);
    if (m_RenderMode == RenderMode::ScreenSpaceOverlay) FlattenOntoScreen(rect);
    rect.SetAnchorMin({}, true);
    rect.SetAnchorMax({}, true);
    rect.SetPivot({0.5f, 0.5f});

    const bool isOverlay = GetRenderMode() == RenderMode::ScreenSpaceOverlay;
    const bool isBaseView = !isOverlay && canvasCamera == baseViewCamera;
    const Vector2 screen = GetRenderingDisplaySize();
    Vector2 size = screen;
    if (!isOverlay && !isBaseView && screen.y != 0) {
        const float unitsPerPixel = GetUnitsPerPixel();
        const Vector2 view = GetFrustumPlaneSizeAt(RGUIRenderManager::kPlaneDistance);
        // Without a view height the canvas gets no size, which avoids a division by zero.
        size = unitsPerPixel == 0 ? Vector2() : view / unitsPerPixel;
    }
    // Near enough by the vector tolerance is left as it is, however small the size.
    if (const Vector2 sizeDelta = size / canvasScaleFactor; rect.GetSizeDelta() != sizeDelta)
        rect.SetSizeDelta(sizeDelta, true);
    const Vector3 scale =
        Vector3::One() * (isBaseView ? RGUIRenderManager::GetCanvasScale() : GetUnitsPerPixel() * canvasScaleFactor);
    if (node->transform->GetLocalScale() != scale) node->transform->SetLocalScale(scale);

    if (!isOverlay) {
        if (alignWithCamera) AlignCanvasRectTransformWithCamera(rect);
    } else if (!RGUIMathEx::Approximately(rect.GetAnchoredPosition(), screen / 2, kPlaceTolerance)) {
        // With the anchors at zero and the pivot in the middle, half the screen centres it: 960,
        // 540 on 1920 by 1080.
        rect.SetAnchoredPosition(screen / 2, true);
    }
}

void RGUICanvas::AlignCanvasRectTransformWithCamera(RGUIRectTransform& rect) {
    const host::Transform& eye = *canvasCamera->GetTransform();
    // A camera under the canvas moves along with it, so each alignment would shift its own target.
    if (eye.IsChildOf(node->transform)) return;
    const Quaternion rotation = eye.GetRotation();
    const Vector3 target =
        eye.GetPosition() + RotateVectorByQuat(rotation, Vector3(0, 0, RGUIRenderManager::kPlaneDistance));
    if (!RGUIMathEx::Approximately(rect.GetPosition(), target)) rect.SetPosition(target, true);
    if (node->transform->GetRotation() != rotation) node->transform->SetRotation(rotation);
}

}  // namespace skiff
