/*
 * Limits a graphic's pointer hits to a polygon: the points come from the pool record, go to a 2D
 * collider at awake, and the collider then answers each hit test.
 */
#include "ui/widgets/effects/block_polygon.h"

#include "object/node.h"
#include "ui/canvas/rect_transform_utility.h"
#include "world/physics/2d/colliders2d.h"

namespace skiff {

void RGUIBlockRPolygon::Release() {
    points = nullptr;
    polygon = nullptr;
    RGUIGraphic::Release();
}

void RGUIBlockRPolygon::ReadInPool(int index) {
    RGUIGraphic::ReadInPool(index);
    points = &RGUIBlockRPolygonComDataPool::GetItem(*this, index).points;
    // Set after the base has read its record, so it overrides whatever value the base left there.
    raycastTarget = true;
}

void RGUIBlockRPolygon::OnAwakeInNodeTree() {
    RGUIGraphic::OnAwakeInNodeTree();
    auto* collider = GetOrAddCom<RGUIRPolygonCollider2D>();
    polygon = collider;
    if (!collider) return;
    collider->SetPoints(GetPoints());
    // The collider built its fixtures when it was added, before it had these points.
    collider->CreateOrUpdateFixtures();
}

bool RGUIBlockRPolygon::IsRaycastLocationValid(Vector2 screenPoint, host::Camera* eventCamera) {
    // The handle is looked up on each test, so a collider that has gone means no hit.
    const auto* collider = static_cast<const RGUIRPolygonCollider2D*>(polygon.Get());
    if (!collider) return false;
    // Without a camera the screen point serves as the world point unchanged.
    Vector2 worldPoint = screenPoint;
    if (eventCamera) {
        const std::optional<Vector3> onPlane =
            RGUIRectTransformUtility::ScreenPointToWorldPointInRectangle(node->rectTransform, screenPoint, eventCamera);
        if (!onPlane) return false;
        worldPoint = onPlane->XY();
    }
    return collider->OverlapPoint(worldPoint);
}

}  // namespace skiff
