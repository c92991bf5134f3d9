#pragma once

#include <optional>
#include <span>

#include "host/math/geometry.h"
#include "host/math/rect.h"

namespace skiff {

namespace host {
class Camera;
}

class RGUICanvas;
class RGUIRectTransform;

/// Geometry between the screen and rect transforms. Without a camera, the world's x-y plane is the screen.
class RGUIRectTransformUtility {
public:
    /// `offset` shrinks the rect from the left, bottom, right and top, in its own units. False for a null rect.
    static bool RectangleContainsScreenPoint(RGUIRectTransform* rect, Vector2 screenPoint,
                                             const host::Camera* cam = nullptr, Vector4 offset = {}) {
        return PointInRectangle(screenPoint, rect, cam, offset);
    }
    static bool PointInRectangle(Vector2 point, RGUIRectTransform* rectTransform, const host::Camera* cam,
                                 Vector4 offset);
    // Where the point's ray meets the rect's plane, inside the rect or not. None if it misses, or for a null rect.
    static std::optional<Vector3> ScreenPointToWorldPointInRectangle(const RGUIRectTransform* rect, Vector2 screenPoint,
                                                                     const host::Camera* cam);
    static std::optional<Vector2> ScreenPointToLocalPointInRectangle(const RGUIRectTransform* rect, Vector2 screenPoint,
                                                                     const host::Camera* cam);
    static Ray ScreenPointToRay(const host::Camera* cam, Vector2 screenPos);

    /// Mirrors the pivot and, unless `keepPositioning`, anchors and position. Throws std::out_of_range for a bad axis.
    static void FlipLayoutOnAxis(RGUIRectTransform* rect, int axis, bool keepPositioning, bool recursive);

    /// How far along the ray it meets the triangle, from either side.
    static std::optional<float> IntersectRayTriangle(const Ray& ray, Vector3 a, Vector3 b, Vector3 c);
    /// In x and y; 0 inside.
    static float DistanceToRectangle(std::span<const Vector3, 4> corners, Vector2 mousePos);
    static float DistancePointToLineSegment(Vector3 point, Vector3 a, Vector3 b);

    // No canvas is pixel-perfect, so there is nothing to snap to: both answer zero.
    static Rect PixelAdjustRect(const RGUIRectTransform* /*rect*/, const RGUICanvas* /*canvas*/) { return {}; }
    static Vector2 PixelAdjustPoint(Vector2 /*point*/, const RGUIRectTransform* /*rect*/,
                                    const RGUICanvas* /*canvas*/) {
        return {};
    }
};

}  // namespace skiff
