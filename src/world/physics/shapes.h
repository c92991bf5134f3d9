#pragma once

#include <limits>

#include "host/math/matrix.h"
#include "host/math/vector.h"
#include "host/scene/transform.h"

// The ray tests behind the raycast scene: stateless functions over values, in single precision.
//
// A ray is an origin, a direction and a maximum distance. A ray whose direction is zero or not finite, or whose origin
// or maximum distance is not a number, misses every shape; no test gives back a point or distance that is not finite.
namespace skiff::physics {

inline bool IsFinite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// Whether a ray can hit anything at all. An infinite maximum distance is fine.
inline bool IsCastable(Vector3 origin, Vector3 direction, float maxDistance) {
    return IsFinite(origin) && IsFinite(direction) && SqrMagnitude(direction) > 0 && !std::isnan(maxDistance);
}

/// An axis-aligned box; the empty one holds nothing and grows to the first point that it takes.
struct AABB {
    static constexpr AABB CreateEmpty() {
        return {{kInfinity, kInfinity, kInfinity}, {-kInfinity, -kInfinity, -kInfinity}};
    }
    void Encapsulate(Vector3 p) {
        min = {std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z)};
        max = {std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z)};
    }
    /// 0, 1 or 2; ties go to the lower axis.
    int LongestAxis() const;
    /// The slab test: whether the ray meets the box between 0 and `maxDistance`.
    bool Intersect(Vector3 rayOrigin, Vector3 rayDir, float maxDistance) const;

    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    Vector3 min;
    Vector3 max;
};

/// A world ray seen from a transform's local space. `direction` has unit length, or is zero when the transform
/// flattens it, so distances along it are in the shape's local units.
struct LocalRay {
    Vector3 origin;
    Vector3 direction;
};
/// `worldToLocal` is the transform's, as `WorldToLocal` keeps it; one that is not invertible (all zero) makes the ray
/// walk the transform's parents instead, which drops a flattened axis rather than missing.
LocalRay ToLocalRay(const host::Transform& transform, const Matrix4x4& worldToLocal, Vector3 rayOrigin, Vector3 rayDir);

/// A transform's world-to-local matrix, inverted again only when the transform's world pose has changed, so that a
/// still shape costs one matrix product a ray.
class WorldToLocal {
public:
    const Matrix4x4& Of(const host::Transform& of) {
        const uint32_t version = of.GetWorldVersion();
        if (transform != &of || worldVersion != version) {
            transform = &of;
            worldVersion = version;
            matrix = of.GetWorldToLocalMatrix();
        }
        return matrix;
    }

private:
    const host::Transform* transform = nullptr;
    uint32_t worldVersion = 0;
    Matrix4x4 matrix;
};

struct RayHit {
    Vector3 point;
    float distance = 0;
};

/// Woo's test of a ray against the box from `minimum` to `maximum`, faces included. 0 on a miss, else the axis of the
/// plane that was hit plus one; a ray that starts inside hits at its origin with t 0.
int IntersectBox(Vector3 minimum, Vector3 maximum, Vector3 origin, Vector3 dir, Vector3& coord, float& t);
/// A world ray against a box in a transform's local space; the distance and `maxDist` are local.
bool RaycastBox(const host::Transform& transform, const Matrix4x4& worldToLocal, Vector3 center, Vector3 halfExtents,
                Vector3 rayOrigin, Vector3 rayDir, float maxDist, RayHit& hit);

/// Two-sided ray against triangle ABC. On a hit, t is in lengths of `rd`.
bool RayTriangle(Vector3 ro, Vector3 rd, Vector3 a, Vector3 b, Vector3 c, float& t, Vector3& hitPoint);

/// The sphere quadratic, with the radius squared. Its roots are in lengths of `rayDir`, tmin <= tmax.
bool IntersectRaySphere(Vector3 rayOrigin, Vector3 rayDir, Vector3 sphereCenter, float radius2, float& tmin,
                        float& tmax);
/// Squared distance from a point to the segment from p0 to p0 + dir.
float DistancePointSegmentSquared(Vector3 p0, Vector3 dir, Vector3 point);
/// The capsule quadratic, for a ray that starts outside.
bool IntersectRayCapsuleInternal(Vector3 rayOrigin, Vector3 rayDir, Vector3 p0, Vector3 p1, float radius, float& t);
/// With the origin-inside test, and a step towards the capsule first that keeps the quadratic well conditioned.
bool IntersectRayCapsule(Vector3 origin, Vector3 dir, Vector3 p0, Vector3 p1, float radius, float& t);
/// A world ray against a world capsule around the segment p0 to p1; t counts in lengths of `rayDir`.
bool RaycastCapsule(Vector3 p0, Vector3 p1, float worldRadius, Vector3 rayOrigin, Vector3 rayDir, float maxDist,
                    RayHit& hit);

}  // namespace skiff::physics
