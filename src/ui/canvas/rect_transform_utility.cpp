/*
 * Answers hit tests and converts screen points to points on a rect, and mirrors a rect's layout. A
 * screen point first becomes a ray, which is then met either with the two triangles of the rect or
 * with its endless plane; without a camera, the hit test measures the distance in x and y instead.
 * The local point is worked out from the world point, so both miss in the same cases. Nothing is
 * stored between calls, but reading a rect may bring its cached values up to date, and flipping
 * writes to it.
 */
#include "ui/canvas/rect_transform_utility.h"

#include "host/render/camera.h"
#include "ui/canvas/rect_transform.h"

namespace skiff {
namespace {

/// Below this determinant a ray runs along a triangle.
constexpr float kParallelLimit = 1e-6f;
/// Where a ray starts when there is no camera.
constexpr float kScreenRayZ = -100;

// The vector comes by value, so only the copy changes, and the other axis passes through. `from`
// may belong to another vector, which is how the two anchors swap ends.
Vector2 Mirrored(Vector2 vector, int axis, float from) {
    vector[axis] = 1 - from;
    return vector;
}

}  // namespace

bool RGUIRectTransformUtility::PointInRectangle(Vector2 screenPoint, RGUIRectTransform* rect, const host::Camera* cam,
                                                Vector4 offset) {
    if (!rect) return false;
    const Vector2 min = rect->GetRect().GetMin() + Vector2(offset.x, offset.y);
    const Vector2 max = rect->GetRect().GetMax() - Vector2(offset.z, offset.w);
    // Neighbours in this order share an edge, as both tests below need: the distance test walks
    // the outline, and the two triangles share the diagonal from corner 0 to corner 2.
    Vector3 corners[] = {{min.x, min.y, 0}, {min.x, max.y, 0}, {max.x, max.y, 0}, {max.x, min.y, 0}};
    for (Vector3& corner : corners) corner = rect->GetTransform()->TransformPoint(corner);
    // A point exactly on the outline also has distance 0, so the border counts as inside.
    if (!cam) return DistanceToRectangle(corners, screenPoint) == 0;

    const Ray ray = ScreenPointToRay(cam, screenPoint);
    // The optionals are tested for having a value, so a hit at distance 0 still counts.
    return IntersectRayTriangle(ray, corners[0], corners[1], corners[2]) ||
           IntersectRayTriangle(ray, corners[0], corners[2], corners[3]);
}

// Solves for the hit as a + u * edge1 + v * edge2 at t lengths of the ray's direction. The
// determinant's sign tells which side the ray comes from, and taking its absolute value accepts
// both.
std::optional<float> RGUIRectTransformUtility::IntersectRayTriangle(const Ray& ray, Vector3 a, Vector3 b, Vector3 c) {
    const Vector3 edge1 = b - a, edge2 = c - a;
    const Vector3 q = Cross(ray.direction, edge2);
    const float determinant = Dot(edge1, q);
    if (std::abs(determinant) < kParallelLimit) return std::nullopt;

    // Scaled by the inverse rather than divided, as the physics ray test does, so that both agree on a ray along an
    // edge.
    const float inverse = 1 / determinant;
    const Vector3 s = ray.origin - a;
    const Vector3 r = Cross(s, edge1);
    const float u = inverse * Dot(s, q);
    const float v = inverse * Dot(ray.direction, r);
    const float t = inverse * Dot(edge2, r);
    // Inside means that neither weight is negative and their sum is at most 1; u = 0.7 with v =
    // 0.5 lies beyond the edge from b to c. A negative t is behind the ray's origin.
    return u >= 0 && v >= 0 && u + v <= 1 && t >= 0 ? std::optional(t) : std::nullopt;
}

// Counts the edges crossed by a line going right from the point: an odd count means inside. For a
// square from (0, 0) to (10, 10), the point (5, 5) crosses only the right edge and gives 0, while
// (13, 5) crosses none and gives 3.
float RGUIRectTransformUtility::DistanceToRectangle(std::span<const Vector3, 4> corners, Vector2 mousePos) {
    bool isInside = false;
    float distance = kInfinity;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Vector2 u = corners[i].XY(), w = corners[(i + 1) % corners.size()].XY();
        // With one strict comparison for both ends, a corner shared by two edges is not counted
        // twice on the way through. A horizontal edge is never level, which also keeps the
        // division below from dividing by zero.
        const bool isLevel = (mousePos.y < u.y) != (mousePos.y < w.y);
        if (isLevel && mousePos.x < w.x + (mousePos.y - w.y) * (u.x - w.x) / (u.y - w.y)) isInside = !isInside;
        distance = std::min(distance, DistancePointToLineSegment(Vector3(mousePos), Vector3(u), Vector3(w)));
    }
    return isInside ? 0 : distance;
}

float RGUIRectTransformUtility::DistancePointToLineSegment(Vector3 point, Vector3 a, Vector3 b) {
    const Vector3 along = b - a;
    const float sqrLength = SqrMagnitude(along);
    // Both ends coincide, and the division below would be by zero.
    if (sqrLength == 0) return Distance(point, a);
    // Beyond an end the distance is to the end itself, not to a + (b - a), which rounds away from b.
    const float k = Dot(point - a, along) / sqrLength;
    if (k < 0) return Distance(point, a);
    if (k > 1) return Distance(point, b);
    return Distance(point, a + along * k);
}

Ray RGUIRectTransformUtility::ScreenPointToRay(const host::Camera* cam, Vector2 screenPos) {
    return cam ? cam->ScreenPointToRay(Vector3(screenPos)) : Ray{Vector3(screenPos, kScreenRayZ), Vector3::Forward()};
}

std::optional<Vector3> RGUIRectTransformUtility::ScreenPointToWorldPointInRectangle(const RGUIRectTransform* rect,
                                                                                    Vector2 screenPoint,
                                                                                    const host::Camera* cam) {
    if (!rect) return std::nullopt;
    const Ray ray = ScreenPointToRay(cam, screenPoint);
    // The plane goes through the rect's position and faces against its forward direction.
    const std::optional<float> distance =
        Plane::FromNormalAndPoint(-rect->GetTransform()->GetForward(), rect->GetPosition()).Raycast(ray);
    return distance ? std::optional(ray.GetPoint(*distance)) : std::nullopt;
}

std::optional<Vector2> RGUIRectTransformUtility::ScreenPointToLocalPointInRectangle(const RGUIRectTransform* rect,
                                                                                    Vector2 screenPoint,
                                                                                    const host::Camera* cam) {
    const std::optional<Vector3> world = ScreenPointToWorldPointInRectangle(rect, screenPoint, cam);
    // A null rect has already given no world point, so it is not dereferenced here.
    return world ? std::optional(rect->GetTransform()->InverseTransformPoint(*world).XY()) : std::nullopt;
}

// The axis is checked before any change, so a bad one leaves the whole tree as it was. A null rect
// returns before that check.
void RGUIRectTransformUtility::FlipLayoutOnAxis(RGUIRectTransform* rect, int axis, bool keepPositioning,
                                                bool recursive) {
    if (!rect) return;
    if (axis != 0 && axis != 1) throw std::out_of_range("Invalid Vector2 index!");
    // Children are flipped with their positions even when `keepPositioning` spares this rect. A
    // child without a rect transform ends the descent on its branch.
    for (RGUINode* child = recursive ? rect->node->firstChild : nullptr; child; child = child->nextBrother) {
        FlipLayoutOnAxis(child->rectTransform, axis, false, true);
    }
    rect->SetPivot(Mirrored(rect->GetPivot(), axis, rect->GetPivot()[axis]));
    if (keepPositioning) return;

    Vector2 position = rect->GetAnchoredPosition();
    position[axis] = -position[axis];
    rect->SetAnchoredPosition(position);
    // Both anchors are read before either is written, because each new one comes from the other's
    // old value: 0.1 and 0.3 become 0.7 and 0.9, still in order.
    const Vector2 min = rect->GetAnchorMin(), max = rect->GetAnchorMax();
    rect->SetAnchorMin(Mirrored(min, axis, max[axis]));
    rect->SetAnchorMax(Mirrored(max, axis, min[axis]));
}

}  // namespace skiff
