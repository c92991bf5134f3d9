#pragma once

#include <array>
#include <optional>
#include <span>

#include "host/math/matrix.h"

namespace skiff {

/// An axis-aligned box. `extents` is half its size.
struct Bounds {
    static constexpr Bounds FromCenterSize(Vector3 center, Vector3 size) { return {center, size * 0.5f}; }
    static constexpr Bounds FromMinMax(Vector3 min, Vector3 max) {
        return {min + (max - min) * 0.5f, (max - min) * 0.5f};
    }

    constexpr Vector3 GetMin() const { return center - extents; }
    constexpr Vector3 GetMax() const { return center + extents; }
    constexpr Vector3 GetSize() const { return extents * 2; }

    void Encapsulate(Vector3 point);
    void Encapsulate(const Bounds& other);
    bool Contains(Vector3 point) const;
    bool Intersects(const Bounds& other) const;
    /// 0 for a point inside.
    float SqrDistance(Vector3 point) const;
    /// The box around this one's eight corners once they are transformed.
    Bounds Transformed(const Matrix4x4& matrix) const;
    bool operator==(const Bounds&) const = default;

    Vector3 center;
    Vector3 extents;
};

/// `direction` has length 1.
struct Ray {
    constexpr Vector3 GetPoint(float distance) const { return origin + direction * distance; }

    Vector3 origin;
    Vector3 direction = Vector3::Forward();
};

/// The points p with Dot(normal, p) + distance = 0.
struct Plane {
    static Plane FromNormalAndPoint(Vector3 normal, Vector3 point);

    /// Positive on the side that the normal points to.
    constexpr float GetDistanceToPoint(Vector3 point) const { return Dot(normal, point) + distance; }
    /// How far along the ray the plane lies, if it lies ahead.
    std::optional<float> Raycast(const Ray& ray) const;

    Vector3 normal = Vector3::Up();
    float distance = 0;
};

/// Left, right, bottom, top, near and far, facing inwards.
using Frustum = std::array<Plane, 6>;

Frustum CalculateFrustum(const Matrix4x4& viewProjection);
/// False only when the box is wholly behind one of the planes.
bool TestPlanesBounds(std::span<const Plane> planes, const Bounds& bounds);

}  // namespace skiff
