#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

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

/// What a walk over many shapes tests before a shape's own test, kept in one flat record so that the walk reads
/// nothing else. It never turns away a ray that the shape's own test would hit: `Box` is a slab test in a pose's
/// local space, its bounds widened to cover the rounding of the shape's own sums; `Sphere` is the bounding sphere that
/// the capsule test begins with. `Test` sends every ray on to the shape's own test and `Miss` none. The maximum
/// distance is left to the shape's own test.
struct RayFilter {
    enum class Kind : uint8_t { Test, Miss, Box, Sphere };

    static RayFilter ForBox(const Matrix4x4& worldToLocal, Vector3 minimum, Vector3 maximum);
    /// Bounds taken from `CapsuleBound`.
    static RayFilter ForSphere(Vector3 center, float radius2);

    /// For a ray that `IsCastable`.
    bool MayHit(Vector3 rayOrigin, Vector3 rayDir) const {
        switch (kind) {
            case Kind::Test: return true;
            case Kind::Miss: return false;
            case Kind::Box: return MayHitBox(rayOrigin, rayDir);
            case Kind::Sphere: return MayMeetSphere(rayOrigin, rayDir, min, reach);
        }
        return true;
    }

    /// False only when the ray's line passes the sphere by clearly more than its radius, or leaves it behind: a cheap
    /// test that spares most missed shapes the exact one. Its margin keeps rounding on the exact test's side.
    static bool MayMeetSphere(Vector3 rayOrigin, Vector3 rayDir, Vector3 center, float radius2) {
        const float reach2 = radius2 * 1.002f + 1e-8f;
        const Vector3 toCenter = center - rayOrigin;
        const float along = Dot(toCenter, rayDir);
        if (along <= 0) return SqrMagnitude(toCenter) <= reach2;
        // Measured off the line itself rather than as a difference of squares, which loses the sphere from far away.
        const Vector3 across = toCenter - rayDir * (along / SqrMagnitude(rayDir));
        return !(SqrMagnitude(across) > reach2);
    }

    /// Box: the pose. Unused otherwise.
    Matrix4x4 worldToLocal;
    /// Box: the local bounds. Sphere: `min` is the centre.
    Vector3 min;
    Vector3 max;
    /// Box: the largest magnitude of a bound, which the rounding margin scales with. Sphere: the radius squared.
    float reach = 0;
    Kind kind = Kind::Test;

private:
    /// Relative to the magnitudes in play, far more than the few roundings of the box's own test.
    static constexpr float kSlack = 1e-4f;

    bool MayHitBox(Vector3 rayOrigin, Vector3 rayDir) const {
        const Vector3 o = worldToLocal.MultiplyPoint3x4(rayOrigin);
        const Vector3 d = worldToLocal.MultiplyVector(rayDir);
        const float slack = kSlack * (reach + std::max({std::fabs(o.x), std::fabs(o.y), std::fabs(o.z)}));
        float near = 0;
        float far = std::numeric_limits<float>::infinity();
        for (int axis = 0; axis < 3; ++axis) {
            // A direction of 0 gives infinities of the right signs; a product that is not a number is passed over,
            // which only lets a ray through.
            const float inv = 1 / d[axis];
            float t1 = (min[axis] - slack - o[axis]) * inv;
            float t2 = (max[axis] + slack - o[axis]) * inv;
            if (t1 > t2) std::swap(t1, t2);
            if (t1 > near) near = t1;
            if (t2 < far) far = t2;
        }
        return !(near > far);
    }
};

/// The centre and radius squared of a sphere around the capsule of segment p0 to p1: (a + b)² <= 2(a² + b²) bounds it
/// without a square root.
inline std::pair<Vector3, float> CapsuleBound(Vector3 p0, Vector3 p1, float radius) {
    return {(p0 + p1) * 0.5f, 2 * (SqrMagnitude(p1 - p0) * 0.25f + radius * radius)};
}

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
