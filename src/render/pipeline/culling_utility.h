#pragma once

#include <algorithm>
#include <span>

#include "host/math/matrix.h"

namespace skiff {

/// Tests of boxes, given by centre and half size, against a view. Planes face inwards and hold their distance in w.
class CPUCullingUtility {
public:
    /// False only when the box is wholly behind one of the planes.
    static bool TestPlanesAABB(std::span<const Vector4> planes, Vector3 center, Vector3 extents) {
        return std::ranges::none_of(planes, [&](const Vector4& plane) {
            return Dot(plane.XYZ(), center) + plane.w + Dot(extents, Abs(plane.XYZ())) < 0;
        });
    }

    /// The same for a box in local space.
    static bool IsAABBVisibleFast(std::span<const Vector4> planes, const Matrix4x4& localToWorld, Vector3 center,
                                  Vector3 extents) {
        const Vector3 worldCenter = localToWorld.MultiplyPoint3x4(center);
        for (const Vector4& plane : planes) {
            const Vector3 normal = plane.XYZ();
            const float distance = Dot(normal, worldCenter) + plane.w;
            if (distance >= 0) continue;
            const auto reach = [&](int axis, float extent) {
                return std::abs(Dot(normal, localToWorld.columns[axis].XYZ() * extent));
            };
            if (distance < -(reach(0, extents.x) + reach(1, extents.y) + reach(2, extents.z))) return false;
        }
        return true;
    }

    /// Roughly the share of the view's height that the box covers. `fov` is in degrees.
    static float CalcEvaluteSize(Vector3 cameraPos, float fov, Vector3 center, Vector3 extents) {
        return std::max({extents.x, extents.y, extents.z}) /
               (Distance(cameraPos, center) * std::tan(fov * kDeg2Rad / 2));
    }

    static bool SizeTestInEvalute(float& screenSize, Vector3 cameraPos, float fov, Vector3 center, Vector3 extents,
                                  float minScreenSizePercent) {
        screenSize = CalcEvaluteSize(cameraPos, fov, center, extents);
        return screenSize > minScreenSizePercent;
    }
};

}  // namespace skiff
