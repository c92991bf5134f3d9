/*
 * Finds which registered nodes lie under a pointer and adds them, topmost first, to the hit list
 * of the host's event system. A raycaster joins that system when it is enabled or initialized;
 * `Raycast` then passes the pointer and a sorting order to `RaycastNodes`, and `GetEventCamera`
 * decides whether the pointer is followed through a camera or taken in screen coordinates. The
 * nodes go through `HitTest`, which rejects by activity, rect and distance before it walks up the
 * parents. Both kinds of raycaster share this path and differ in where camera and sorting order
 * come from.
 */
#include "ui/canvas/raycaster.h"

#include "host/input/event_system.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "object/com_block.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_group.h"
#include "ui/canvas/graphic.h"
#include "ui/canvas/rect_transform.h"
#include "ui/canvas/rect_transform_utility.h"

namespace skiff {
namespace {

/// One pointer, as one raycaster sees it.
struct Pointer {
    Vector2 screenPoint;
    // Null for an overlay canvas, or when no camera is found; screen coordinates then stand for
    // world coordinates.
    host::Camera* camera;
    /// Meaningless without a camera.
    Ray ray;
};

// Both ways give a share of the view: without a camera, (960, 270) on a display of 1920 by 1080
// becomes (0.5, 0.25). The borders 0 and 1 count as inside.
bool IsInViewport(Vector2 screenPoint, const host::Camera* camera) {
    const Vector2 point = camera ? camera->ScreenToViewportPoint(Vector3(screenPoint)).XY()
                                 : screenPoint / RGUICanvas::GetRenderingDisplaySize();
    return point.x >= 0 && point.x <= 1 && point.y >= 0 && point.y <= 1;
}

/// The edges count as inside.
bool IsOverRect(RGUIRectTransform& rect, const Pointer& pointer) {
    const auto& [right, up, forward, origin] = rect.GetTransform()->GetLocalToWorldMatrix().columns;
    // With right along x and up along y, the rect is an upright box in world space, and comparing
    // four numbers is enough. A rotated rect takes the general test, as does a ray with no z
    // direction, which would divide by zero below.
    const bool isUpright = right.y == 0 && right.z == 0 && up.x == 0 && up.z == 0;
    if (!isUpright || pointer.ray.direction.z == 0) {
        return RGUIRectTransformUtility::RectangleContainsScreenPoint(&rect, pointer.screenPoint, pointer.camera);
    }

    // Nearly every node comes this way, and nearly every one misses.
    const Vector2 point = pointer.ray.GetPoint((origin.z - pointer.ray.origin.z) / pointer.ray.direction.z).XY();
    const Rect local = rect.GetRect();
    const Vector2 scale(right.x, up.y);
    // A negative scale swaps the corners, hence the sorting that follows. Origin (100, 50), a
    // local rect from (-50, -20) to (50, 20) and scale (2, -1) give a = (0, 70) and b = (200, 30),
    // so the box runs from (0, 30) to (200, 70).
    const Vector2 a = origin.XY() + local.GetMin() * scale, b = origin.XY() + local.GetMax() * scale;
    const Vector2 min = Min(a, b), max = Max(a, b);
    return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y;
}

/// The groups count nearest first, those of inactive nodes not at all; the walk ends where node queries end.
bool CheckCanvasGroupClickable(const RGUINode& node) {
    for (const RGUICom* com = node.GetComInParentNodes(ComType::CanvasGroup, true, false); com;
         com = com->node->GetComInParentNodes(ComType::CanvasGroup, false, false)) {
        const auto* group = static_cast<const RGUICanvasGroup*>(com);
        // The first group that does not block, or that ignores its parents, settles the matter
        // with its own value. A blocking group that heeds its parents passes the question up.
        if (group->ignoreParentGroups || !group->blocksRaycasts) return group->blocksRaycasts;
    }
    return true;
}

/// What a stencil mask hides takes no hits. The mask counts as its rect, whatever its shape.
bool IsInsideStencilMasks(const RGUINode& node, const Pointer& pointer) {
    const RGUIGraphic* graphic = RGUIGraphic::Of(&node);
    if (!graphic || !graphic->HasMaskMaterial()) return true;
    // The walk stops short of the canvas's own node. A mask that is switched off, or has no rect
    // transform, hides nothing here.
    for (const RGUINode* above = node.parent; above && above != node.canvasNode; above = above->parent) {
        const RGUICom* mask = above->GetCom(ComType::Mask);
        if (mask && mask->isEnabled && above->rectTransform && !IsOverRect(*above->rectTransform, pointer))
            return false;
    }
    return true;
}

/// How far along the ray the node's plane lies. None if it shows its back, or is not in front of the camera.
std::optional<float> GetDistance(const host::Transform& transform, const Pointer& pointer) {
    const Vector3 forward = transform.GetForward();
    if (!pointer.camera) return forward.z > 0 ? std::optional(0.0f) : std::nullopt;

    const host::Transform& eye = *pointer.camera->GetTransform();
    const Vector3 fromNearPlane =
        transform.GetPosition() - eye.GetPosition() - eye.GetForward() * pointer.camera->GetNearClipPlane();
    if (Dot(fromNearPlane, forward) < 0) return std::nullopt;
    const float distance =
        Dot(forward, transform.GetPosition() - pointer.ray.origin) / Dot(forward, pointer.ray.direction);
    // A ray parallel to the plane divides by zero: the result is infinite or not a number, and
    // fails one of these comparisons.
    return distance >= 0 && distance < kFloatMax ? std::optional(distance) : std::nullopt;
}

std::optional<float> HitTest(RGUINode& node, const Pointer& pointer) {
    if (!node.IsActive() || !node.canvasRenderer || node.canvasRenderer->GetCull()) return std::nullopt;
    if (!node.rectTransform || !IsOverRect(*node.rectTransform, pointer)) return std::nullopt;
    const std::optional<float> distance = GetDistance(*node.transform, pointer);
    // The distance must be tested first, since the next tests read it to find the point that was
    // hit.
    const bool isHit = distance && !node.IsOutOfRectClip() &&
                       node.RaycastInParentMask(pointer.ray.GetPoint(*distance).XY(), pointer.camera) &&
                       node.comBlock->IsRaycastLocationValid(pointer.screenPoint, pointer.camera) &&
                       CheckCanvasGroupClickable(node) && IsInsideStencilMasks(node, pointer);
    return isHit ? distance : std::nullopt;
}

}  // namespace

void RGUINodeRaycaster::RaycastNodes(Vector2 screenPoint, int sortingOrder, std::vector<host::RaycastHit>& hits) const {
    host::Camera* camera = raycastNodeSet.empty() ? nullptr : GetEventCamera().Get();
    if (raycastNodeSet.empty() || !IsInViewport(screenPoint, camera)) return;
    const Pointer pointer{screenPoint, camera,
                          camera ? camera->ScreenPointToRay(Vector3(screenPoint)) : Ray{Vector3(screenPoint)}};

    // Hits already in the list keep their places. With two of them there, `first` is 2, and both
    // the sorting and the numbering begin at that position.
    const std::ptrdiff_t first = std::ssize(hits);
    for (const auto& [node, nothing] : raycastNodeSet) {
        const std::optional<float> distance = HitTest(*node, pointer);
        if (!distance) continue;
        host::RaycastHit hit;
        hit.gameObject = node->GetGameObject();
        hit.raycaster = this;
        hit.distance = *distance;
        hit.depth = node->canvasRenderer->GetAbsoluteDepth();
        hit.sortingOrder = sortingOrder;
        hit.worldPosition = pointer.ray.GetPoint(*distance);
        hit.worldNormal = -node->transform->GetForward();
        hit.screenPosition = screenPoint;
        // Among equal depths, as in an override canvas, the later one is drawn on top.
        hits.insert(std::ranges::lower_bound(hits.begin() + first, hits.end(), hit.depth, std::greater(),
                                             &host::RaycastHit::depth),
                    std::move(hit));
    }
    // Numbered last, because an insertion shifts the hits behind it.
    for (int index = static_cast<int>(first); index < std::ssize(hits); ++index) hits[index].index = index;
}

void RGUIGraphicRaycaster::OnEnableInNodeTree() {
    host::EventSystem::AddRaycaster(*this);
}

void RGUIGraphicRaycaster::OnDisableInNodeTree() {
    host::EventSystem::RemoveRaycaster(*this);
}

void RGUIGraphicRaycaster::Raycast(const host::PointerEvent& event, std::vector<host::RaycastHit>& hits) {
    if (const RGUICanvas* canvas = node->GetCanvas()) RaycastNodes(event.position, canvas->GetSortingOrder(), hits);
}

int RGUIGraphicRaycaster::GetSortOrderPriority() const {
    const RGUICanvas* canvas = node->GetCanvas();
    return canvas && canvas->GetRenderMode() == RenderMode::ScreenSpaceOverlay ? canvas->GetSortingOrder() : kIntMin;
}

Ref<host::Camera> RGUIGraphicRaycaster::GetEventCamera() const {
    const RGUICanvas* canvas = node->GetCanvas();
    // Without a camera, `RaycastNodes` starts the ray at the screen point itself.
    if (!canvas || canvas->GetRenderMode() == RenderMode::ScreenSpaceOverlay) return nullptr;
    return canvas->GetCamera() ? canvas->GetCamera() : host::Camera::GetMain();
}

void RGUIUnrealGraphicRaycaster::Initialize(int canvasOrder) {
    sortingOrder = canvasOrder;
    host::EventSystem::AddRaycaster(*this);
}

void RGUIUnrealGraphicRaycaster::Release() {
    host::EventSystem::RemoveRaycaster(*this);
    raycastNodeSet.clear();
}

Ref<host::Camera> RGUIUnrealGraphicRaycaster::GetEventCamera() const {
    return RGUICanvas::baseViewCamera;
}

}  // namespace skiff
