/*
 * Intersects rays with boxes, triangles, spheres and capsules, and builds the filters that rule
 * rays out beforehand. `RaycastBox` carries the ray into the node's local space, tests an
 * axis-aligned box there and takes the hit point back to the world. `RaycastCapsule` stays in
 * world space: a bounding sphere first, then a cylinder around the axis, then the end spheres
 * where the cylinder is met beyond its ends. Both set the hit to the ray's origin at distance 0
 * before testing, so this is what a miss leaves.
 */
#include "world/physics/shapes.h"

#include <algorithm>

#include "host/scene/transform.h"

namespace skiff::physics {
namespace {

/// A direction component below this is taken as parallel to the slab.
constexpr float kSlabParallel = 1e-8f;
/// A triangle seen this edge-on is missed.
constexpr float kTriangleEdgeOn = 1e-7f;
/// How far along the world ray a second point is taken to find the local direction.
constexpr float kLocalRayReach = 1000000;
/// A capsule this close to its origin needs no step towards it.
constexpr float kApproachMargin = 10;

}  // namespace

RayFilter RayFilter::ForBox(const Matrix4x4& worldToLocal, Vector3 minimum, Vector3 maximum) {
    RayFilter filter;
    filter.kind = Kind::Box;
    filter.worldToLocal = worldToLocal;
    filter.min = minimum;
    filter.max = maximum;
    // `reach` ends no smaller than the largest coordinate of either corner, signs aside: at least
    // 4 for corners (-4, -1, -1) and (2, 1, 1).
    for (int axis = 0; axis < 3; ++axis)
        filter.reach = std::max({filter.reach, std::fabs(minimum[axis]), std::fabs(maximum[axis])});
    return filter;
}

// The fields change meaning with the kind: here `min` is the centre and `reach` the squared
// radius, not a length.
RayFilter RayFilter::ForSphere(Vector3 center, float radius2) {
    RayFilter filter;
    filter.kind = Kind::Sphere;
    filter.min = center;
    filter.reach = radius2;
    return filter;
}

// Ties go to the lower axis: extents (2, 2, 1) give 0 and (1, 2, 2) give 1.
int AABB::LongestAxis() const {
    const Vector3 e = max - min;
    if (e.x >= e.y && e.x >= e.z) return 0;
    if (e.y >= e.z && e.y >= e.x) return 1;
    return 2;
}

// Narrows the range of t in which the ray is inside all slabs so far, and misses once it is empty.
// For a box from 0 to 1, origin (-1, 0.5, 0.5) and direction (2, 0, 0), the range is 0.5 to 1, in
// lengths of `rayDir`.
bool AABB::Intersect(Vector3 rayOrigin, Vector3 rayDir, float maxDistance) const {
    float tmin = -std::numeric_limits<float>::max();
    float tmax = std::numeric_limits<float>::max();
    for (int axis = 0; axis < 3; ++axis) {
        const float d = rayDir[axis];
        const float o = rayOrigin[axis];
        if (std::fabs(d) < kSlabParallel) {
            if (o < min[axis] || o > max[axis]) return false;
            continue;
        }
        const float inv = 1 / d;
        const float t1 = (min[axis] - o) * inv;
        const float t2 = (max[axis] - o) * inv;
        tmax = std::min(tmax, std::max(t1, t2));
        tmin = std::max(tmin, std::min(t1, t2));
        if (tmax < tmin) return false;
    }
    // An origin inside the box has a negative `tmin` and still hits; a box wholly behind has a
    // negative `tmax` and does not.
    return tmin <= maxDistance && tmax >= 0;
}

LocalRay ToLocalRay(const host::Transform& transform, const Matrix4x4& worldToLocal, Vector3 rayOrigin,
                    Vector3 rayDir) {
    LocalRay ray;
    // A pose that flattens an axis has no inverse: the walk then drops that axis, so a flat box is still hit across
    // its face. Either way the direction is judged as the span to a far point along the ray, so that a short
    // direction, or one that a large scale shrinks, keeps its heading.
    Vector3 direction;
    float reach = kLocalRayReach;
    if (worldToLocal.columns[3].w == 1) {
        ray.origin = worldToLocal.MultiplyPoint3x4(rayOrigin);
        direction = worldToLocal.MultiplyVector(rayDir);
    } else {
        ray.origin = transform.InverseTransformPoint(rayOrigin);
        direction = transform.InverseTransformPoint(rayOrigin + rayDir * kLocalRayReach) - ray.origin;
        reach = 1;
    }
    const float length = Magnitude(direction);
    // `reach` puts both branches on one scale: a local direction of length 0.001 counts as 1000
    // either way. A ray that fails keeps its initial direction, which `RaycastBox` tests for zero.
    if (length * reach > kLeastDirectionLength && std::isfinite(length) && IsFinite(ray.origin))
        ray.direction = direction / length;
    return ray;
}

// Gives 0 for a miss, otherwise 1 plus the axis of the face that was entered. An origin inside or
// on the surface also gives 1, with t = 0, so 1 alone does not mean the x face.
int IntersectBox(Vector3 minimum, Vector3 maximum, Vector3 origin, Vector3 dir, Vector3& coord, float& t) {
    coord = {};
    t = 0;
    bool inside = true;
    bool middle[3];
    Vector3 candidate;
    for (int i = 0; i < 3; ++i) {
        middle[i] = false;
        if (origin[i] < minimum[i]) {
            candidate[i] = minimum[i];
            inside = false;
        } else if (origin[i] > maximum[i]) {
            candidate[i] = maximum[i];
            inside = false;
        } else {
            middle[i] = true;
        }
        coord[i] = candidate[i];
    }
    if (inside) {
        coord = origin;
        return 1;
    }
    float maxT[3];
    // Of the planes facing the origin, the one reached last is where the ray can enter. For a box
    // of ±1, origin (-3, 0.5, 0) and direction (1, 0, 0), the values are 2, -1, -1, so x is
    // entered at t = 2. The -1 marks axes that offer no plane.
    for (int i = 0; i < 3; ++i) maxT[i] = !middle[i] && dir[i] != 0 ? (candidate[i] - origin[i]) / dir[i] : -1.0f;
    int whichPlane = 0;
    if (maxT[2] > std::max(maxT[0], maxT[1]))
        whichPlane = 2;
    else if (maxT[1] > maxT[0])
        whichPlane = 1;
    if (maxT[whichPlane] < 0) return 0;
    for (int j = 0; j < 3; ++j) {
        // This coordinate already holds the plane's own value, free of rounding.
        if (j == whichPlane) continue;
        coord[j] = origin[j] + maxT[whichPlane] * dir[j];
        if (coord[j] < minimum[j] || coord[j] > maximum[j]) return 0;
    }
    t = maxT[whichPlane];
    return whichPlane + 1;
}

bool RaycastBox(const host::Transform& transform, const Matrix4x4& worldToLocal, Vector3 center, Vector3 halfExtents,
                Vector3 rayOrigin, Vector3 rayDir, float maxDist, RayHit& hit) {
    hit = {rayOrigin, 0};
    if (!IsCastable(rayOrigin, rayDir, maxDist)) return false;
    const LocalRay ray = ToLocalRay(transform, worldToLocal, rayOrigin, rayDir);
    if (SqrMagnitude(ray.direction) == 0) return false;
    Vector3 coord;
    float t = 0;
    if (!IntersectBox(center - halfExtents, center + halfExtents, ray.origin, ray.direction, coord, t)) return false;
    if (maxDist < t) return false;
    hit.distance = t;
    // From inside, the point stays the exact ray origin instead of making a round trip through
    // local space.
    if (t != 0) hit.point = transform.TransformPoint(coord);
    return true;
}

// Solves for the weights u and v of b and c and for t together; either side of the triangle can be
// hit. With a = (0, 0, 0), b = (1, 0, 0), c = (0, 1, 0), a ray from (0.25, 0.25, 1) along (0, 0,
// -1) gives u = v = 0.25 and t = 1.
bool RayTriangle(Vector3 ro, Vector3 rd, Vector3 a, Vector3 b, Vector3 c, float& t, Vector3& hitPoint) {
    t = 0;
    hitPoint = {};
    const Vector3 e1 = b - a;
    const Vector3 e2 = c - a;
    const Vector3 p = Cross(rd, e2);
    const float det = Dot(e1, p);
    // Written as a negated range so that a det that is not a number is missed too.
    if (!(det <= -kTriangleEdgeOn || det >= kTriangleEdgeOn)) return false;
    const float inv = 1 / det;
    const Vector3 s = ro - a;
    const float u = inv * Dot(s, p);
    if (!(u >= 0 && u <= 1)) return false;
    const Vector3 q = Cross(s, e1);
    const float v = inv * Dot(rd, q);
    if (!(v >= 0 && u + v <= 1)) return false;
    t = inv * Dot(e2, q);
    if (!(t >= 0)) return false;
    hitPoint = ro + rd * t;
    return true;
}

// Treats the ray as an endless line, so a sphere behind the origin gives true with negative
// values, and callers judge the sign. From (-5, 0, 0) along (1, 0, 0), a unit sphere at the centre
// gives 4 and 6.
bool IntersectRaySphere(Vector3 rayOrigin, Vector3 rayDir, Vector3 sphereCenter, float radius2, float& tmin,
                        float& tmax) {
    tmin = tmax = 0;
    const Vector3 oc = rayOrigin - sphereCenter;
    const float b = 2 * Dot(rayDir, oc);
    const float a = SqrMagnitude(rayDir);
    // A zero direction would divide by zero, and meet every sphere at a point that is not a number.
    if (!(a > 0)) return false;
    const float disc = b * b - 4 * a * (SqrMagnitude(oc) - radius2);
    if (!(disc >= 0)) return false;
    const float root = std::sqrt(disc);
    tmin = (-b - root) / (2 * a);
    tmax = (root - b) / (2 * a);
    if (tmax < tmin) std::swap(tmin, tmax);
    return std::isfinite(tmin) && std::isfinite(tmax);
}

float DistancePointSegmentSquared(Vector3 p0, Vector3 dir, Vector3 point) {
    const Vector3 w = point - p0;
    const float e = Dot(w, dir);
    // Also catches a segment of no length, where `e` is 0, before the division below.
    if (e <= 0) return SqrMagnitude(w);
    const float f = SqrMagnitude(dir);
    if (e >= f) return SqrMagnitude(w - dir);
    return SqrMagnitude(w - dir * (e / f));
}

bool IntersectRayCapsuleInternal(Vector3 rayOrigin, Vector3 rayDir, Vector3 p0, Vector3 p1, float radius, float& t) {
    t = 0;
    const float radius2 = radius * radius;
    const Vector3 ba = p1 - p0;
    const float baLength2 = SqrMagnitude(ba);
    const float inv = baLength2 == 0 ? 0 : 1 / baLength2;
    const float h = Dot(rayDir, ba) * inv;
    const Vector3 rp = rayDir - ba * h;
    const float a = SqrMagnitude(rp);
    float tmin = 0;
    float tmax = 0;
    // The ray runs along the axis and never crosses the cylinder's side, so the nearer entry into
    // the two end spheres is the hit.
    if (a == 0) {
        float t1 = 0;
        if (!IntersectRaySphere(rayOrigin, rayDir, p0, radius2, tmin, tmax)) return false;
        if (!IntersectRaySphere(rayOrigin, rayDir, p1, radius2, t1, tmax)) return false;
        t = std::min(tmin, t1);
        return true;
    }
    const Vector3 ao = rayOrigin - p0;
    const float g = Dot(ao, ba) * inv;
    const Vector3 op = ao - ba * g;
    const float b = 2 * Dot(rp, op);
    const float disc = b * b - 4 * a * (SqrMagnitude(op) - radius2);
    // Missing the endless cylinder rules out the end spheres too, as they have its radius and lie
    // within it.
    if (!(disc >= 0)) return false;
    const float root = std::sqrt(disc);
    const float tc = std::min((-b - root) / (2 * a), (root - b) / (2 * a));
    // The hit's place along the segment, 0 at `p0` and 1 at `p1`. For a segment from (0, 0, 0) to
    // (0, 4, 0), a ray along x at height 2 gives 0.5 and keeps the side; at 4.5 it gives 1.125 and
    // turns to the sphere at `p1`.
    const float axis = g + h * tc;
    if (axis < 0 || axis > 1) {
        if (!IntersectRaySphere(rayOrigin, rayDir, axis < 0 ? p0 : p1, radius2, tmin, tmax)) return false;
        t = tmin;
        return true;
    }
    t = tc;
    return std::isfinite(t);
}

bool IntersectRayCapsule(Vector3 origin, Vector3 dir, Vector3 p0, Vector3 p1, float radius, float& t) {
    t = 0;
    const float dist = std::sqrt(DistancePointSegmentSquared(p0, p1 - p0, origin)) - radius;
    if (dist <= 0) return true;
    // The step is taken in world units, so that a long direction never carries the origin past the capsule.
    const float step = dist > kApproachMargin ? (dist - kApproachMargin) / Magnitude(dir) : 0;
    float rest = 0;
    // Starting near the capsule keeps the squares in the quadratic small, where a far origin would
    // cost precision. At distance 110 with a direction of length 2, the step is 50, and the rest
    // is added to it.
    if (!IntersectRayCapsuleInternal(origin + dir * step, dir, p0, p1, radius, rest)) return false;
    t = step + rest;
    return true;
}

bool RaycastCapsule(Vector3 p0, Vector3 p1, float worldRadius, Vector3 rayOrigin, Vector3 rayDir, float maxDist,
                    RayHit& hit) {
    hit = {rayOrigin, 0};
    if (!IsCastable(rayOrigin, rayDir, maxDist) || !IsFinite(p0) || !IsFinite(p1)) return false;
    const auto [center, bound2] = CapsuleBound(p0, p1, worldRadius);
    if (!RayFilter::MayMeetSphere(rayOrigin, rayDir, center, bound2)) return false;
    float t = 0;
    if (!IntersectRayCapsule(rayOrigin, rayDir, p0, p1, worldRadius, t)) return false;
    if (!(t >= 0 && t <= maxDist)) return false;
    const Vector3 point = rayOrigin + rayDir * t;
    if (!IsFinite(point)) return false;
    hit = {point, t};
    return true;
}

}  // namespace skiff::physics
