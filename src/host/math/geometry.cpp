/*
 * Tests boxes, planes and view frustums against each other. Boxes are kept as centre and half
 * size, so most tests compare a distance between centres with a reach along an axis or a normal.
 * `CalculateFrustum` yields the inward planes that `TestPlanesBounds` takes.
 */
#include "host/math/geometry.h"

namespace skiff {

void Bounds::Encapsulate(Vector3 point) {
    *this = FromMinMax(Min(GetMin(), point), Max(GetMax(), point));
}

void Bounds::Encapsulate(const Bounds& other) {
    *this = FromMinMax(Min(GetMin(), other.GetMin()), Max(GetMax(), other.GetMax()));
}

bool Bounds::Contains(Vector3 point) const {
    // The point becomes a box of zero extents, so a point on the surface counts as inside.
    return Intersects({point, {}});
}

bool Bounds::Intersects(const Bounds& other) const {
    const Vector3 gap = Abs(other.center - center) - extents - other.extents;
    return gap.x <= 0 && gap.y <= 0 && gap.z <= 0;
}

float Bounds::SqrDistance(Vector3 point) const {
    // An axis on which the point lies within the box would be negative here; raising it to 0 keeps
    // it out of the sum.
    return SqrMagnitude(Max(Abs(point - center) - extents, Vector3::Zero()));
}

Bounds Bounds::Transformed(const Matrix4x4& matrix) const {
    // Absolute values make opposite corners count alike. Extents (1, 2, 3) turned 90 degrees about
    // z become (2, 1, 3).
    const auto reach = [&](int column, float extent) {
        const Vector4 axis = matrix.columns[column] * extent;
        return Vector3(std::abs(axis.x), std::abs(axis.y), std::abs(axis.z));
    };
    return {matrix.MultiplyPoint3x4(center), reach(0, extents.x) + reach(1, extents.y) + reach(2, extents.z)};
}

Plane Plane::FromNormalAndPoint(Vector3 normal, Vector3 point) {
    normal = Normalized(normal);
    return {normal, -Dot(normal, point)};
}

std::optional<float> Plane::Raycast(const Ray& ray) const {
    const float approach = Dot(ray.direction, normal);
    if (Approximately(approach, 0)) return std::nullopt;
    const float along = -GetDistanceToPoint(ray.origin) / approach;
    // A ray that starts on the plane gives 0 and so counts as a miss.
    return along > 0 ? std::optional(along) : std::nullopt;
}

Frustum CalculateFrustum(const Matrix4x4& viewProjection) {
    Frustum frustum;
    for (int i = 0; i < std::ssize(frustum); ++i) {
        // Clip space keeps -w <= x <= w, and likewise y and z. So i = 3 takes row 3 minus row 1,
        // the top plane.
        const Vector4 plane = viewProjection.GetRow(3) + viewProjection.GetRow(i / 2) * (i % 2 == 0 ? 1.0f : -1.0f);
        const float length = Magnitude(plane.XYZ());
        frustum[i] = {plane.XYZ() / length, plane.w / length};
    }
    return frustum;
}

bool TestPlanesBounds(std::span<const Plane> planes, const Bounds& bounds) {
    for (const Plane& plane : planes) {
        const Vector3 reach = plane.normal * bounds.extents;
        const float radius = std::abs(reach.x) + std::abs(reach.y) + std::abs(reach.z);
        // The radius is how far the box reaches along the normal. A box beyond a corner of the
        // frustum may pass every plane and still be outside.
        if (plane.GetDistanceToPoint(bounds.center) + radius < 0) return false;
    }
    return true;
}

}  // namespace skiff
