/*
 * Tests the ray tests for single shapes: boxes posed by a transform, capsules, triangles and
 * axis-aligned bounds. Each case pins a convention that callers depend on, such as the unit a
 * distance is counted in, what a ray from inside reports and which degenerate rays miss. The units
 * differ: a box measures in its own local space whatever the direction's length, while a capsule
 * counts in lengths of the direction it is given.
 */
#include "world/physics/shapes.h"

#include <gmock/gmock.h>

#include "host/scene/game_object.h"
#include "support/math_matchers.h"

namespace skiff::physics {
namespace {

using test::IsNear;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class Box : public testing::Test {
protected:
    Box() : object(host::GameObject::Create("box")) {}
    ~Box() override { object->Destroy(); }

    bool Cast(Vector3 origin, Vector3 dir, float maxDist = kInf) {
        // The inverse pose is kept in the fixture, so a second cast in the same test meets
        // whatever the first one stored. The box is centred on the object and reaches 1 to each
        // side.
        const host::Transform& transform = *object->GetTransform();
        return RaycastBox(transform, worldToLocal.Of(transform), {}, {1, 1, 1}, origin, dir, maxDist, hit);
    }

    Ref<host::GameObject> object;
    WorldToLocal worldToLocal;
    RayHit hit;
};

TEST_F(Box, ScaleHalvesTheReportedDistanceAndTheReachIsInLocalUnits) {
    object->GetTransform()->SetLocalScale({2, 2, 2});
    ASSERT_TRUE(Cast({0, 10, 0}, {0, -1, 0}));
    // The world face lies at y 2, 8 world units away, which is 4 local ones.
    EXPECT_FLOAT_EQ(hit.distance, 4);
    EXPECT_THAT(hit.point, IsNear(Vector3(0, 2, 0)));
    EXPECT_TRUE(Cast({0, 10, 0}, {0, -1, 0}, 4));
    // The reach is compared in local units too: 4 just touches the face, while 3.9 falls short
    // even though the face is 8 world units away.
    EXPECT_FALSE(Cast({0, 10, 0}, {0, -1, 0}, 3.9f));
}

TEST_F(Box, ARayFromInsideHitsAtItsOriginAndOneAlongAnEdgeHits) {
    ASSERT_TRUE(Cast({0.5f, 0.2f, 0}, {1, 0, 0}));
    EXPECT_EQ(hit.distance, 0);
    EXPECT_THAT(hit.point, IsNear(Vector3(0.5f, 0.2f, 0)));
    // Along the edge where the top face meets the front one.
    ASSERT_TRUE(Cast({-5, 1, -1}, {1, 0, 0}));
    EXPECT_FLOAT_EQ(hit.distance, 4);
}

// The box keeps its inverse pose between rays, and must see a parent move and a scale that flattens it.
TEST_F(Box, AKeptPoseFollowsAMovedParentAndAFlattenedBoxIsHitOnlyAlongItsFace) {
    const Ref<host::GameObject> parent = host::GameObject::Create("parent");
    object->GetTransform()->SetParent(parent->GetTransform(), false);
    ASSERT_TRUE(Cast({0, 10, 0}, {0, -1, 0}));
    EXPECT_FLOAT_EQ(hit.distance, 9);
    // Only the parent moves, and the box's own local position stays the same. The top face rises
    // from y 1 to y 4, so the distance drops from 9 to 6; a stale inverse would still give 9.
    parent->GetTransform()->SetLocalPosition({0, 3, 0});
    ASSERT_TRUE(Cast({0, 10, 0}, {0, -1, 0}));
    EXPECT_FLOAT_EQ(hit.distance, 6);
    EXPECT_THAT(hit.point, IsNear(Vector3(0, 4, 0)));
    EXPECT_FALSE(Cast({0, 10, 0}, {0, -1, 0}, 5.9f));

    // A zero scale has no inverse. The box becomes a flat sheet at y = 3, which the ray from above
    // misses and a ray running within that plane hits at x = -1.
    parent->GetTransform()->SetLocalScale({1, 0, 1});
    EXPECT_FALSE(Cast({0, 10, 0}, {0, -1, 0}));
    ASSERT_TRUE(Cast({-5, 3, 0}, {1, 0, 0}));
    EXPECT_FLOAT_EQ(hit.distance, 4);
    parent->Destroy();
}

// Only a ray's heading counts, however short its direction is in world or in local units.
TEST_F(Box, AShortDirectionOrAHugeScaleStillGivesTheRayItsHeading) {
    ASSERT_TRUE(Cast({0, 10, 0}, {0, -1e-6f, 0}));
    // Still 9 and not 9 million: the direction's length does not scale the distance.
    EXPECT_FLOAT_EQ(hit.distance, 9);
    EXPECT_THAT(hit.point, IsNear(Vector3(0, 1, 0)));
    object->GetTransform()->SetLocalScale({1e6f, 1e6f, 1e6f});
    ASSERT_TRUE(Cast({0, 3e6f, 0}, {0, -1, 0}));
    // In local units the ray starts at 3 and the face lies at 1. The direction shrinks to a length
    // of about 1e-6 there, which must not be taken for zero.
    EXPECT_FLOAT_EQ(hit.distance, 2);
}

TEST_F(Box, RaysThatCannotBeCastMissEvenFromInside) {
    // The second row starts inside the box, where a castable ray would hit at distance 0, so the
    // direction has to be checked before that shortcut. The last row needs a check of its own,
    // since a comparison with NaN is false and would not reject a hit as too far.
    for (const auto& [origin, dir, maxDist] : std::initializer_list<std::tuple<Vector3, Vector3, float>>{
             {{0, 5, 0}, {0, 0, 0}, kInf},
             {{0, 0, 0}, {0, 0, 0}, kInf},
             {{0, 5, 0}, {0, kNaN, 0}, kInf},
             {{0, 5, 0}, {0, -kInf, 0}, kInf},
             {{kNaN, 5, 0}, {0, -1, 0}, kInf},
             {{0, 5, 0}, {0, -1, 0}, kNaN},
         }) {
        EXPECT_FALSE(Cast(origin, dir, maxDist));
    }
}

TEST(Capsule, ARayFromInsideHitsAtItsOrigin) {
    RayHit hit;
    ASSERT_TRUE(RaycastCapsule({0, 1, 0}, {0, -1, 0}, 0.5f, {0.2f, 0.5f, 0}, {1, 0, 0}, kInf, hit));
    EXPECT_EQ(hit.distance, 0);
    EXPECT_THAT(hit.point, IsNear(Vector3(0.2f, 0.5f, 0)));
}

TEST(Capsule, AFarCapsuleIsHitWhereTheStepLessTestHitsIt) {
    const Vector3 p0{100, 1, 3}, p1{100, -1, 3};
    const Vector3 origin{0, 0.3f, 0};
    const Vector3 dir = Normalized(Vector3(100, 0, 3));
    // Worked out directly as a reference. The axis is about 100.045 away in the ray's plane, so
    // the surface is met near 99.545, and the stepped and direct results must agree to 1e-4.
    float direct = 0;
    ASSERT_TRUE(IntersectRayCapsuleInternal(origin, dir, p0, p1, 0.5f, direct));
    RayHit hit;
    ASSERT_TRUE(RaycastCapsule(p0, p1, 0.5f, origin, dir, kInf, hit));
    EXPECT_NEAR(hit.distance, direct, 1e-4f);
    EXPECT_GT(hit.distance, 99);
}

TEST(Capsule, ALongDirectionCountsTInItsLengthsAndStillMeetsTheCapsule) {
    RayHit hit;
    ASSERT_TRUE(RaycastCapsule({100, 1, 0}, {100, -1, 0}, 0.5f, {0, 0, 0}, {50, 0, 0}, kInf, hit));
    // The surface is at x = 99.5 and the direction is 50 long, so the distance comes out as 1.99.
    // The point is still in world units.
    EXPECT_NEAR(hit.distance, 99.5f / 50, 1e-5f);
    EXPECT_THAT(hit.point, IsNear(Vector3(99.5f, 0, 0)));
}

TEST(Capsule, AZeroDirectionMissesInsteadOfHittingAtNaN) {
    RayHit hit;
    EXPECT_FALSE(RaycastCapsule({0, 1, 0}, {0, -1, 0}, 0.5f, {5, 0, 0}, {0, 0, 0}, kInf, hit));
    // A zero direction makes the leading term of the sphere's quadratic zero, and dividing by it
    // would give no usable root.
    float tmin = 1, tmax = 1;
    EXPECT_FALSE(IntersectRaySphere({5, 0, 0}, {0, 0, 0}, {}, 1, tmin, tmax));
    EXPECT_EQ(hit.distance, 0);
}

TEST(Capsule, AParallelRayHitsTheNearEndSphereOrMissesBoth) {
    RayHit hit;
    // The end spheres both lie on the axis, so a parallel ray that meets one meets the other.
    ASSERT_TRUE(RaycastCapsule({0, 0, 0}, {0, 0, 5}, 1, {0.5f, 0, -10}, {0, 0, 1}, kInf, hit));
    // The ray runs 0.5 beside the axis of a capsule of radius 1, so it enters the near sphere
    // sqrt(1 - 0.25) = 0.866 before its centre, about 9.134 from the start.
    EXPECT_NEAR(hit.distance, 10 - std::sqrt(0.75f), 1e-4f);
    // Off to the side of one end sphere, past the other's radius: the quadratic has no roots.
    EXPECT_FALSE(RaycastCapsule({0, 0, 0}, {0, 0, 5}, 1, {1.5f, 0, -10}, {0, 0, 1}, kInf, hit));
}

TEST(Triangle, BackFacesHitAndEdgeOnRaysMiss) {
    const Vector3 a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
    float t = 0;
    Vector3 point;
    ASSERT_TRUE(RayTriangle({0.2f, 0.2f, -1}, {0, 0, 1}, a, b, c, t, point));
    EXPECT_FLOAT_EQ(t, 1);
    ASSERT_TRUE(RayTriangle({0.2f, 0.2f, 1}, {0, 0, -1}, a, b, c, t, point));
    EXPECT_FLOAT_EQ(t, 1);
    // This ray lies in the triangle's own plane, so there is no single crossing point, and it
    // misses although it passes over the triangle.
    EXPECT_FALSE(RayTriangle({-1, 0.2f, 0}, {1, 0, 0}, a, b, c, t, point));
    EXPECT_FALSE(RayTriangle({0.2f, 0.2f, 1}, {0, 0, 0}, a, b, c, t, point));
    // The plane is behind the start, where t would be -1.
    EXPECT_FALSE(RayTriangle({0.2f, 0.2f, 1}, {0, 0, 1}, a, b, c, t, point));
    // The last hit left the point at (0.2, 0.2, 0), so zero here shows that a miss clears it.
    EXPECT_THAT(point, IsNear(Vector3()));
}

TEST(Slab, AnEmptyBoxTakesOnlyRaysWithNoFlatComponent) {
    // An empty box has its minimum at infinity and its maximum at minus infinity. Along a sloping
    // ray, the two ends of such a slab, once put in order, cover the whole line; a flat component
    // is decided by position instead, and no position lies inside.
    const AABB empty = AABB::CreateEmpty();
    EXPECT_TRUE(empty.Intersect({}, {1, 1, 1}, kInf));
    EXPECT_FALSE(empty.Intersect({}, {1, 0, 1}, kInf));
    AABB box = AABB::CreateEmpty();
    box.Encapsulate({1, 1, 1});
    box.Encapsulate({2, 3, 2});
    // The box now spans 1, 2 and 1 along x, y and z, so the longest axis is y, index 1.
    EXPECT_EQ(box.LongestAxis(), 1);
    EXPECT_TRUE(box.Intersect({0, 2, 1.5f}, {1, 0, 0}, 1));
    // The near face is at x = 1, so a reach of 1 touches it and 0.9 does not. The ray after this
    // one points away from the box, which no reach makes up for.
    EXPECT_FALSE(box.Intersect({0, 2, 1.5f}, {1, 0, 0}, 0.9f));
    EXPECT_FALSE(box.Intersect({0, 2, 1.5f}, {-1, 0, 0}, kInf));
}

}  // namespace
}  // namespace skiff::physics
