/*
 * Exercises the collider registry and its ray queries through the static RPhysics calls, using
 * fake colliders that hit at a chosen distance whatever the ray's direction. With the geometry
 * gone, the results show only what the scene does: its registration order, layer filter, buffer
 * growth and handling of misses. The scene is shared static state, so the fixture sets it up
 * before each test and stops it afterwards.
 */
#include "world/physics/raycast_scene.h"

#include <gmock/gmock.h>

#include "object/object_engine.h"
#include "world/physics/colliders.h"

namespace skiff {
namespace {

/// A collider on no node, which every ray hits at its own distance.
class Target final : public RGUIRCollider {
public:
    explicit Target(float distance = 1) : distance(distance) {}
    // The last argument is ignored, so a miss caused by the layer mask has to come from the scene
    // and not from this collider. A target exactly at the maximum distance still hits.
    bool Raycast(Vector3 rayOrigin, Vector3 rayDir, physics::RayHit& hit, float maxDistance, int) override {
        if (distance > maxDistance || !isHit) return false;
        hit = {rayOrigin + rayDir * distance, distance};
        return true;
    }
    void SyncTransform() override { ++syncs; }

    float distance;
    bool isHit = true;
    int syncs = 0;
};

// All bits set, so the mask lets every layer through; 0 lets none through.
constexpr int kAll = -1;
constexpr Vector3 kDown{0, -1, 0};

class Scene : public testing::Test {
protected:
    Scene() {
        RGUIEngine::isOpen = true;
        RPhysics::Initialize();
    }
    ~Scene() override { RPhysics::OnGameStop(); }

    std::vector<float> Distances(std::span<const RRaycastHit> hits) {
        std::vector<float> distances;
        for (const RRaycastHit& hit : hits) distances.push_back(hit.distance);
        return distances;
    }
};

TEST_F(Scene, TheFirstRegisteredHitIsReportedAndARemovalMovesTheLastIntoItsSlot) {
    Target a(3), b(2), c(1);
    for (Target* target : {&a, &b, &c}) RPhysics::AddCollider(*target);
    // Registering a second time changes nothing: after the removal below, a is gone and two
    // colliders remain.
    RPhysics::AddCollider(a);
    RRaycastHit hit;
    ASSERT_TRUE(RPhysics::Raycast({}, kDown, hit, 100, kAll));
    // The nearest target is c at 1, but a was registered first. A single raycast stops at the
    // first collider that reports a hit, without comparing distances.
    EXPECT_EQ(hit.distance, 3);

    RPhysics::RemoveCollider(a);
    // The second removal must do nothing. By now c sits in slot 0, where a was, and would be lost
    // if a still counted as registered there.
    RPhysics::RemoveCollider(a);
    auto& scene = static_cast<RGUIRPhysicsScene&>(*RPhysics::GetScene());
    EXPECT_THAT(scene.GetColliders(), testing::ElementsAre(&c, &b));
    EXPECT_EQ(c.physicsIndex, 0);
    ASSERT_TRUE(RPhysics::Raycast({}, kDown, hit, 100, kAll));
    EXPECT_EQ(hit.distance, 1);
    EXPECT_FALSE(RPhysics::Raycast({}, kDown, hit, 100, 0));
    // A miss resets the hit, wiping the distance of 1 left by the ray before.
    EXPECT_EQ(hit.transform, nullptr);
    EXPECT_EQ(hit.distance, 0);
    // A sphere cast reports no hit here, although a ray along the same path hits.
    EXPECT_FALSE(RPhysics::SphereCast({}, 1, kDown, hit, 100, kAll));

    // One hit at most, into the first entry; a miss leaves every entry as it was.
    std::array<RRaycastHit, 2> results;
    // A marker in the second entry, to show that the call does not write past the first.
    results[1].distance = 7;
    EXPECT_EQ(RPhysics::RaycastNonAlloc(Ray{{}, kDown}, results, 100, kAll), 1);
    EXPECT_THAT(Distances(results), testing::ElementsAre(1, 7));
    results[0].distance = 5;
    EXPECT_EQ(RPhysics::RaycastNonAlloc(Ray{{}, kDown}, results, 100, 0), 0);
    EXPECT_THAT(Distances(results), testing::ElementsAre(5, 7));
    Vector3 point{9, 9, 9};
    ASSERT_TRUE(RPhysics::Raycast({}, kDown, point, 100, kAll));
    EXPECT_EQ(point, Vector3(0, -1, 0));
    EXPECT_FALSE(RPhysics::Raycast({}, kDown, point, 100, 0));
    // Unlike the array overload, the one that fills a point sets it to zero on a miss.
    EXPECT_EQ(point, Vector3());
}

TEST_F(Scene, TheArrayGrowsByThirtyFromFortyBesideTenRigidBodySlotsThatStayEmpty) {
    // Made at full size up front, because the scene keeps pointers to the colliders and a growing
    // vector would move them.
    std::vector<Target> targets(101);
    auto& scene = static_cast<RGUIRPhysicsScene&>(*RPhysics::GetScene());
    EXPECT_THAT(scene.GetRigidbodies(), testing::AllOf(testing::SizeIs(10), testing::Each(nullptr)));
    for (int i = 0; i < 101; ++i) {
        RPhysics::AddCollider(targets[i]);
        // The array grows only when a registration finds it full: the 41st takes it to 70, the
        // 71st to 100 and the 101st to 130.
        const int expected = i < 40 ? 40 : i < 70 ? 70 : i < 100 ? 100 : 130;
        EXPECT_EQ(scene.GetCapacity(), expected) << "after registration " << i + 1;
    }
    EXPECT_EQ(scene.GetCapacity(), 130);
    EXPECT_EQ(scene.colliderCount, 101);
    EXPECT_EQ(scene.rigidbodyCount, 0);
    EXPECT_THAT(scene.GetRigidbodies(), testing::AllOf(testing::SizeIs(10), testing::Each(nullptr)));
}

TEST_F(Scene, RaycastAllUnsafeGivesTheFirstEightAndBlanksTheRestKeepingTheirPoints) {
    std::vector<Target> targets(10);
    for (int i = 0; i < 10; ++i) targets[i].distance = float(i + 1);
    for (Target& target : targets) RPhysics::AddCollider(target);
    auto hits = RPhysics::RaycastAllUnsafe({}, kDown, 100, kAll);
    EXPECT_THAT(Distances(hits), testing::ElementsAre(1, 2, 3, 4, 5, 6, 7, 8));

    // Only the last three targets still hit, so they move up into entries 0 to 2, and the other
    // five entries are blanked.
    for (int i = 0; i < 7; ++i) targets[i].isHit = false;
    hits = RPhysics::RaycastAllUnsafe({}, kDown, 100, kAll);
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_THAT(Distances(hits), testing::ElementsAre(8, 9, 10, inf, inf, inf, inf, inf));
    // Entry 3 held the hit at distance 4 in the first call. Its distance is now infinite but its
    // old point remains, so a caller has to go by the distance and not by the point.
    EXPECT_EQ(hits[3].point.y, -4);
    EXPECT_EQ(hits[7].point.y, -8);

    // The caller's own buffer: as many as it holds.
    std::array<RRaycastHit, 2> two;
    EXPECT_EQ(RPhysics::RaycastAll({}, kDown, 100, kAll, two), 2);
    EXPECT_THAT(Distances(two), testing::ElementsAre(8, 9));
    // The target at 8 is within reach and the one at 9 is not, so the count falls below the
    // buffer's size.
    EXPECT_EQ(RPhysics::RaycastAll({}, kDown, 8.5f, kAll, two), 1);
}

TEST_F(Scene, SyncReachesEveryColliderAndAStopForgetsThem) {
    Target a, b;
    RPhysics::AddCollider(a);
    RPhysics::AddCollider(b);
    RPhysics::SyncTransforms();
    RPhysics::SetAutoSyncTransform(true);
    RPhysics::Update();
    RPhysics::SetAutoSyncTransform(false);
    // One sync from the explicit call and one from Update, which syncs here with automatic syncing
    // switched on.
    EXPECT_EQ(a.syncs, 2);
    EXPECT_EQ(b.syncs, 2);

    RPhysics::OnGameStop();
    EXPECT_EQ(RPhysics::GetScene(), nullptr);
    // Without a scene the query still returns entries that can be indexed, with no transform in
    // them.
    EXPECT_EQ(RPhysics::RaycastAllUnsafe({}, kDown, 100, kAll)[0].transform, nullptr);
    RPhysics::Initialize();
    RRaycastHit hit;
    EXPECT_FALSE(RPhysics::Raycast({}, kDown, hit, 100, kAll));
    // A stale slot number does not pass for a registration.
    RPhysics::AddCollider(b);
    EXPECT_EQ(RPhysics::GetScene()->colliderCount, 1);
}

}  // namespace
}  // namespace skiff
