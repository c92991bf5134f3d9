/*
 * Checks the 3D colliders and the scene that finds hits among them, then the readers that fill
 * component pools from binary sections. The ray tests take the colliders themselves as the
 * reference: AskEach asks the registered slots in order, and RPhysics must give the same hits in
 * the same order, whatever was moved, switched or given a mesh in between. Capsules answer from
 * their last sync, so a move counts for them only after one. The record tests lay out bytes by
 * hand, read them into a pool and look at the fields and the log, where a tag reports once until
 * WebGLLogs::OnGameStop.
 */
#include <gmock/gmock.h>

#include <random>

#include "core/logs.h"
#include "core/streams/mem_stream.h"
#include "host/base/format.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "pack/byte_writer.h"
#include "support/game/object_world.h"
#include "support/log_capture.h"
#include "support/math_matchers.h"
#include "ui/widgets/effects/block_polygon.h"
#include "world/physics/2d/colliders2d.h"
#include "world/physics/2d/rigidbody2d.h"
#include "world/physics/colliders.h"
#include "world/physics/raycast_scene.h"

namespace skiff {
namespace {

using test::IsNear;

// Given as a ray's greatest distance, it means no limit.
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(Colliders, ABoxRecordHalvesItsSizeAndAScaledCapsuleHasItsWorldExtentsOnceSynced) {
    test::ObjectWorld world;
    RGUINode* root = world.Build(R"({"children": [
        {"name": "Box", "RBoxCollider": {"size": [2, 4, 6]}},
        {"name": "Upright", "RCapsuleCollider": {"direction": 1}},
        {"name": "Unknown", "RCapsuleCollider": {"direction": 7}}]})",
                                 world.GetLayer("SceneObjLayer"));
    EXPECT_THAT(root->FindChildNodeByPath("Box")->GetCom<RGUIRBoxCollider>()->GetHalfExtents(),
                IsNear(Vector3(1, 2, 3)));
    // Radius 0.5 and height 2: scale 2 across the axis makes the radius 1, scale 3 along it a segment of 6 - 2.
    for (const char* name : {"Upright", "Unknown"}) {
        auto* capsule = root->FindChildNodeByPath(name)->GetCom<RGUIRCapsuleCollider>();
        host::Transform& transform = *capsule->GetTransform();
        // The scales across the y axis are 2 and 1, and the larger sets the radius: 0.5 * 2 = 1.
        // The unknown direction 7 is taken as y too, so both capsules share the expected values.
        transform.SetLocalScale({2, 3, 1});
        const Vector3 centre = transform.GetPosition();
        capsule->SyncTransform();
        EXPECT_FLOAT_EQ(capsule->worldRadius, 1) << name;
        // The points are the centres of the end spheres, not the tips, which lie one radius
        // further out at 3 above and below.
        EXPECT_THAT(capsule->cylinderWorldPoint0, IsNear(centre + Vector3(0, 2, 0))) << name;
        EXPECT_THAT(capsule->cylinderWorldPoint1, IsNear(centre - Vector3(0, 2, 0))) << name;
        EXPECT_FALSE(transform.GetHasChanged()) << "the sync takes the transform's change";
    }
}

// A capsule no taller than its diameter is a sphere of its radius. Its world extents are those of its last sync, so
// it is hit where it stood until the scene syncs, and only then where it went. Being a trigger changes none of this.
TEST(Colliders, ACapsuleIsHitWhereItStoodAtItsLastSyncAndAShortOneIsASphereTriggerOrNot) {
    test::ObjectWorld world;
    RGUINode* root = world.Build(R"({"children": [
        {"name": "Ball",
         "RCapsuleCollider": {"radius": 0.5, "height": 1, "direction": 1, "isTrigger": true}}]})",
                                 world.GetLayer("SceneObjLayer"));
    auto* capsule = root->FindChildNodeByPath("Ball")->GetCom<RGUIRCapsuleCollider>();
    ASSERT_TRUE(capsule->isTrigger);
    // Height 1 is twice the radius, so nothing is left between the end spheres. The two points are
    // kept kLeastExtent apart rather than falling together, which would leave the capsule without
    // an axis.
    EXPECT_FLOAT_EQ(Distance(capsule->cylinderWorldPoint0, capsule->cylinderWorldPoint1),
                    RGUIRCapsuleCollider::kLeastExtent);
    const Vector3 start = capsule->GetTransform()->GetPosition();
    // Down onto its top, and across it 0.3 above its centre, where a sphere of 0.5 is 0.4 deep; neither reaches 8.
    const auto distances = [&](Vector3 centre) {
        // -1 marks a miss, as no hit has a negative distance. The first ray should give 5 - 0.5 =
        // 4.5, the second 5 - sqrt(0.25 - 0.09) = 4.6.
        std::array<float, 2> found{-1, -1};
        const std::pair<Vector3, Vector3> rays[] = {{centre + Vector3(0, 5, 0), {0, -1, 0}},
                                                    {centre + Vector3(-5, 0.3f, 0), {1, 0, 0}}};
        for (std::size_t i = 0; i < found.size(); ++i) {
            RRaycastHit hit;
            if (RPhysics::Raycast(rays[i].first, rays[i].second, hit, 8, -1)) found[i] = hit.distance;
        }
        return found;
    };
    EXPECT_THAT(distances(start), testing::Pointwise(testing::FloatNear(1e-4f), {4.5f, 4.6f}));

    // Ten units is out of reach of the sideways ray, which starts 5 before the place it is aimed
    // at and ends 3 past it. A hit can therefore come from one of the two places but not from
    // both.
    const Vector3 moved = start + Vector3(10, 0, 0);
    capsule->GetTransform()->SetPosition(moved);
    EXPECT_THAT(distances(start), testing::Pointwise(testing::FloatNear(1e-4f), {4.5f, 4.6f}))
        << "still where it stood";
    EXPECT_THAT(distances(moved), testing::ElementsAre(-1, -1));
    // The sync renews the world extents, so the old place empties and the new one fills at the
    // same moment.
    RPhysics::SyncTransforms();
    EXPECT_THAT(distances(start), testing::ElementsAre(-1, -1));
    EXPECT_THAT(distances(moved), testing::Pointwise(testing::FloatNear(1e-4f), {4.5f, 4.6f}));
}

// A record's size may be negative on an axis (a box mirrored where it was authored). The box is the same box: a ray
// parallel to the mirrored axis hits it as a slanted one does, and the scene's walk agrees with the collider.
TEST(Colliders, ABoxOfNegativeSizeIsTheSameBoxForRaysAlongAndAcrossItsMirroredAxis) {
    test::ObjectWorld world;
    RGUINode* root = world.Build(R"({"children": [
        {"name": "Mirrored", "RBoxCollider": {"size": [-2, 2, 2]}}]})",
                                 world.GetLayer("SceneObjLayer"));
    auto* box = root->FindChildNodeByPath("Mirrored")->GetCom<RGUIRBoxCollider>();
    const Vector3 centre = box->GetTransform()->GetPosition();
    // Half of -2 taken as it stands would put the near face beyond the far one, and a ray parallel
    // to that axis would count as outside the box wherever it ran. The rays cover that case as
    // well as those along and across the axis.
    const struct {
        Vector3 origin, direction;
        float distance;
    } rays[] = {
        {centre + Vector3(0, 5, 0), {0, -1, 0}, 4},  // parallel to the mirrored axis
        {centre + Vector3(0.5f, 0, 5), {0, 0, -1}, 4},
        {centre + Vector3(5, 0, 0), {-1, 0, 0}, 4},                                  // along it
        {centre + Vector3(3, 0.5f, 0.5f), {-1, -0.25f, 0}, 2 * std::sqrt(1.0625f)},  // across it, slanted
    };
    for (const auto& ray : rays) {
        physics::RayHit hit;
        ASSERT_TRUE(box->Raycast(ray.origin, ray.direction, hit, kInf, -1)) << ray.origin.x << ", " << ray.origin.z;
        // The slanted ray is not of unit length. It meets the face x = 1 after 2 of its own
        // lengths of sqrt(1 + 0.0625), at y = 0.5 - 2 * 0.25 = 0, so the distance is in world
        // units and not in multiples of the direction.
        EXPECT_FLOAT_EQ(hit.distance, ray.distance);
        RRaycastHit first;
        // The same ray through the scene, whose choice of candidates must not lose the mirrored
        // box.
        ASSERT_TRUE(RPhysics::Raycast(ray.origin, ray.direction, first, kInf, -1));
        EXPECT_EQ(first.transform, box->GetTransform());
    }
}

/// Every registered collider asked in slot order, as a walk that keeps nothing would ask them, until `most` hits.
std::vector<RRaycastHit> AskEach(Vector3 origin, Vector3 dir, int layerMask, float maxDistance = kInf,
                                 std::size_t most = SIZE_MAX) {
    std::vector<RRaycastHit> hits;
    // The concrete scene type is needed for its list of slots. The order of that list is the order
    // in which the hits are expected.
    for (RGUIRCollider* collider : static_cast<RGUIRPhysicsScene&>(*RPhysics::GetScene()).GetColliders()) {
        // Stops where a full buffer would stop the scene's walk, so the two stay comparable when
        // there are more hits than room.
        if (hits.size() == most) break;
        const int layer = collider->GetGameObject()->GetLayer();
        physics::RayHit hit;
        // As an unsigned number -1 is all ones and lets each layer through, while ~(1 << 5) has
        // bit 5 clear and shuts out layer 5. A layer must lie in 0 to 31 for the shift to be
        // defined.
        if (((static_cast<uint32_t>(layerMask) >> layer) & 1u) &&
            collider->Raycast(origin, dir, hit, maxDistance, layerMask))
            hits.push_back({hit.point, collider->GetTransform(), hit.distance});
    }
    return hits;
}

/// A flat 4 × 4 sheet of 18 triangles, two units wide.
Ref<RMesh> MakeSheet() {
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    for (int z = 0; z < 4; ++z) {
        // Maps 0 to 3 onto -1 to 1: 3 * 2 / 3 - 1 = 1. Dividing by 3.0f matters, since an integer
        // division would move the middle vertices.
        for (int x = 0; x < 4; ++x) vertices.push_back({x * 2 / 3.0f - 1, 0, z * 2 / 3.0f - 1});
    }
    for (int z = 0; z < 3; ++z) {
        for (int x = 0; x < 3; ++x) {
            // The cell's corner of least x and z; the next row begins 4 further on. For x = 2 and
            // z = 1 it is 6, which gives the triangles 6, 10, 7 and 7, 10, 11, both wound the same
            // way. Nine cells make 18 triangles.
            const int a = z * 4 + x;
            indices.insert(indices.end(), {a, a + 4, a + 1, a + 1, a + 4, a + 5});
        }
    }
    auto mesh = MakeRef<RMesh>();
    mesh->SetVertices(vertices);
    mesh->SetTriangles(indices);
    return mesh;
}

TEST(Colliders, AMeshColliderBuildsOncePerMeshAndAMeshItCannotReadIsLoggedAndLeavesItWithoutAHierarchy) {
    test::LogCapture log;
    RGUIRMeshCollider collider;
    const Ref<RMesh> sheet = MakeSheet();
    collider.SetSharedMesh(sheet.Get());
    // Kept to compare by address: the same pointer after the second SetSharedMesh means that the
    // hierarchy was not built again.
    const physics::RQuadBVHMesh* built = collider.GetBvhMesh();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->GetTriangles().size(), 18u);
    collider.SetSharedMesh(sheet.Get());
    EXPECT_EQ(collider.GetBvhMesh(), built) << "the same mesh again builds nothing";

    const Ref<RMesh> sealed = MakeSheet();
    sealed->SetName("Quay");
    // Uploading with true gives up the mesh's readable data, so the collider cannot get at its
    // triangles.
    sealed->UploadMeshData(true, MemoryTag::Default);
    collider.SetSharedMesh(sealed.Get());
    EXPECT_TRUE(log.Has("[RGUIRMeshCollider] SetMesh失败！Mesh没有开启isReadable: Quay"));
    // The mesh is remembered although it gives no hierarchy, and the one built from the sheet is
    // dropped. Keeping that would go on giving hits on a mesh that is no longer set.
    EXPECT_EQ(collider.GetSharedMesh(), sealed.Get());
    EXPECT_EQ(collider.GetBvhMesh(), nullptr);

    // A mesh keeps its triangles when its vertices are cut back under them: it gives no hierarchy, which would read
    // past them, and says why.
    const Ref<RMesh> cut = MakeSheet();
    cut->SetName("Cut");
    // A copy, so that the span handed to SetVertices does not point into the storage which that
    // call changes.
    const std::vector<Vector3> vertices = cut->GetVertices();
    ASSERT_TRUE(cut->SetVertices(std::span(vertices).first(3)));
    // All 18 * 3 indices remain, and they name vertices up to 15 when just 3 are left.
    ASSERT_EQ(cut->GetTriangles().size(), 54u);
    collider.SetSharedMesh(cut.Get());
    EXPECT_EQ(collider.GetBvhMesh(), nullptr);
    EXPECT_TRUE(log.Has("[RGUIRMeshCollider] Cut: an index lies outside the mesh's vertices"));
}

// The scene answers from what it keeps of each collider; whatever moves or changes in between, its answer must be
// the colliders' own, hit for hit, down to rays aimed exactly at the boxes' corners and edges.
TEST(Colliders, TheScenesWalkGivesTheCollidersOwnHitsAsNodesMoveAndShapesChange) {
    test::ObjectWorld world;
    RGUINode* root = world.Build(R"({"children": [
        {"name": "Turned", "Transform": {"eulerAngles": [30, 45, 10], "scale": [2, 0.5, 1]},
         "RBoxCollider": {"center": [0.5, 0, 0], "size": [1, 2, 3]}},
        {"name": "Mirrored", "Transform": {"position": [4, 1, 0], "scale": [-1, 2, 1]},
         "RBoxCollider": {"size": [2, 2, 2]}},
        {"name": "Parent", "Transform": {"position": [-4, 0, 2]}, "children": [
            {"name": "Child", "Transform": {"position": [0, 1, 0], "eulerAngles": [0, 0, 60]}, "RBoxCollider": {}}]},
        {"name": "Capsule", "Transform": {"position": [0, 3, -3], "eulerAngles": [90, 0, 0]},
         "RCapsuleCollider": {"radius": 0.7, "height": 3, "direction": 2}},
        {"name": "Sheet", "Transform": {"position": [0, -2, 0], "eulerAngles": [0, 20, 0], "scale": [4, 1, 4]},
         "RMeshCollider": {}}]})",
                                 world.GetLayer("SceneObjLayer"));
    const auto node = [&](const char* path) { return root->FindChildNodeByPath(path); };
    // The targets of the corner and edge rays in check; the capsule and the sheet have to make do
    // with the random ones.
    const std::vector<RGUIRBoxCollider*> boxes = {node("Turned")->GetCom<RGUIRBoxCollider>(),
                                                  node("Mirrored")->GetCom<RGUIRBoxCollider>(),
                                                  node("Parent/Child")->GetCom<RGUIRBoxCollider>()};
    const Ref<RMesh> sheet = MakeSheet();
    // A fixed seed, so that a failure can be run again with the same rays.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> within(-8, 8), length(0.25f, 3);
    int hitCount = 0;
    // Compares the scene with AskEach over 600 random rays and 27 more for each enabled box. It
    // runs after each change below, and the changes add up, so an entry left stale by one step can
    // still show in a later one.
    const auto check = [&](const char* step, int layerMask = -1) {
        std::vector<std::pair<Vector3, Vector3>> rays;
        for (int i = 0; i < 600; ++i) {
            const Vector3 origin{within(random), within(random), within(random)};
            const Vector3 direction{within(random), within(random), within(random)};
            // Lengths run from 0.25 to 3, so a walk that took the direction for a unit vector
            // would disagree with the colliders.
            rays.emplace_back(origin, Normalized(direction) * length(random));
        }
        for (RGUIRBoxCollider* box : boxes) {
            // A disabled box holds no slot, its index then not being below the count, and it gets
            // no rays of its own.
            if (box->physicsIndex >= RPhysics::GetScene()->colliderCount) continue;
            const Vector3 half = box->GetHalfExtents();
            for (int corner = 0; corner < 27; ++corner) {
                // Reads the counter in base 3, one digit an axis, shifted to -1, 0 or 1: 0 is the
                // corner (-1, -1, -1), 5 the middle of the edge (1, 0, -1), 13 the centre and 26
                // the corner (1, 1, 1).
                const Vector3 local{float(corner % 3 - 1), float(corner / 3 % 3 - 1), float(corner / 9 - 1)};
                const Vector3 aim = box->GetTransform()->TransformPoint(box->center + half * local);
                const Vector3 origin{within(random), within(random), within(random)};
                // Left at its full length, so the aim point lies at 1 along the ray; normalising
                // would add rounding and could shift the ray off the corner.
                rays.emplace_back(origin, aim - origin);
            }
        }
        // Sixteen is more than the five colliders here, so the buffer cannot cut short what
        // expected holds in full.
        std::array<RRaycastHit, 16> walked;
        for (const auto& [origin, direction] : rays) {
            const std::vector<RRaycastHit> expected = AskEach(origin, direction, layerMask);
            const int count = RPhysics::RaycastAll(origin, direction, kInf, layerMask, walked);
            ASSERT_EQ(count, static_cast<int>(expected.size())) << step;
            for (int i = 0; i < count; ++i) {
                ASSERT_EQ(walked[i].transform, expected[i].transform) << step;
                // Exact equality, with no tolerance: the scene may choose which colliders are
                // asked, but the hit has to come out of the same arithmetic.
                ASSERT_EQ(walked[i].distance, expected[i].distance) << step;
                ASSERT_TRUE(walked[i].point.Equals(expected[i].point)) << step;
            }
            RRaycastHit first;
            ASSERT_EQ(RPhysics::Raycast(origin, direction, first, kInf, layerMask), count > 0) << step;
            if (count > 0) {
                // A single raycast gives the first hit in slot order, which need not be the
                // nearest one.
                ASSERT_EQ(first.transform, expected[0].transform) << step;
            }
            hitCount += count;
        }
    };
    check("as built, the sheet without a mesh");
    node("Sheet")->GetCom<RGUIRMeshCollider>()->SetSharedMesh(sheet.Get());
    check("the sheet given its mesh");
    // Moving the parent leaves the child's own local values untouched, so the scene has to notice
    // a change that came from above.
    node("Parent")->transform->SetLocalPosition({-3, 2, 1});
    node("Turned")->transform->SetLocalEulerAngles({-20, 10, 70});
    check("a parent moved and a box turned");
    // Until the sync the capsule answers from its old extents, and the scene must do the same
    // instead of following the node.
    node("Capsule")->transform->SetLocalPosition({2, -1, 3});
    check("the capsule moved without a sync");
    RPhysics::SyncTransforms();
    check("the capsule synced");
    node("Mirrored")->GetGameObject()->SetLayer(5);
    check("a box on a layer left out", ~(1 << 5));
    // A collider without a mesh gives no hits, and the disabled box gives up its slot. That may
    // change the order of the others, so AskEach reads the slots afresh for each ray.
    node("Sheet")->GetCom<RGUIRMeshCollider>()->SetSharedMesh(nullptr);
    node("Turned")->GetGameObject()->SetActive(false);
    check("the mesh taken away and the first box disabled");
    // Two walks that find nothing agree as well, so the hits are counted to show that the
    // comparison had something to compare.
    EXPECT_GT(hitCount, 1000);
}

// A million rays against random scenes, some too small for the scene's tree and most large enough: boxes, capsules
// and meshes turned, scaled, mirrored and flattened, on four layers, some disabled, some moved with and without a
// sync. Whatever the scene keeps to find its candidates, its hits are those of a walk over every slot.
TEST(Colliders, ASceneOfAnySizeGivesTheHitsOfAWalkOverEverySlot) {
    test::ObjectWorld world;
    const Ref<RMesh> sheet = MakeSheet();
    // One generator feeds the scenes, the rays and the changes, so one more or one fewer draw
    // anywhere alters all that comes after it.
    std::mt19937 random(67);
    const auto uniform = [&](float from, float to) { return std::uniform_real_distribution<float>(from, to)(random); };
    const auto chance = [&](float share) { return uniform(0, 1) < share; };
    // 20 scenes times 4 phases times 12,500 rays make the million. A call of check added or taken
    // away changes that total.
    constexpr int kScenes = 20;
    constexpr int kRaysPerPhase = 12'500;
    constexpr float kSpan = 20;
    int hitCount = 0;
    for (int scene = 0; scene < kScenes; ++scene) {
        // The first three scenes hold 1, 6 and 11 colliders, the others 12 to 160.
        const int count = scene < 3 ? 1 + scene * 5 : std::uniform_int_distribution<int>(12, 160)(random);
        std::string children;
        for (int i = 0; i < count; ++i) {
            Vector3 scale{uniform(0.3f, 3), uniform(0.3f, 3), uniform(0.3f, 3)};
            // About one in ten is mirrored on x, and about three in a hundred are flattened to
            // nothing on y, where the transform has no inverse to take a ray into local space.
            if (chance(0.1f)) scale.x = -scale.x;
            if (chance(0.03f)) scale.y = 0;
            const int kind = std::uniform_int_distribution<int>(0, 2)(random);
            const std::string shape =
                kind == 0   ? Format(R"("RBoxCollider": {{"center": [{0}, 0, 0], "size": [{1}, {2}, {3}]}})",
                                     uniform(-1, 1), uniform(0.2f, 3), uniform(0.2f, 3), uniform(0.2f, 3))
                : kind == 1 ? Format(R"("RCapsuleCollider": {{"radius": {0}, "height": {1}, "direction": {2}}})",
                                     uniform(0.1f, 1), uniform(0.5f, 4), i % 3)
                            : std::string(R"("RMeshCollider": {})");
            children +=
                Format(R"({0}{{"name": "C{1}", "Transform": {{"position": [{2}, {3}, {4}],
                "eulerAngles": [{5}, {6}, {7}], "scale": [{8}, {9}, {10}]}}, {11}}})",
                       i == 0 ? "" : ",", i, uniform(-kSpan, kSpan), uniform(-kSpan, kSpan), uniform(-kSpan, kSpan),
                       uniform(0, 360), uniform(0, 360), uniform(0, 360), scale.x, scale.y, scale.z, shape);
        }
        RGUINode* root = world.Build(Format(R"({{"children": [{0}]}})", children), world.GetLayer("SceneObjLayer"));
        std::vector<RGUINode*> nodes;
        for (int i = 0; i < count; ++i) {
            RGUINode* node = root->FindChildNodeByPath(Format("C{0}", i));
            nodes.push_back(node);
            node->GetGameObject()->SetLayer(std::uniform_int_distribution<int>(0, 3)(random));
            // About a fifth of the mesh colliders stay without a mesh: they take up slots but have
            // nothing to hit.
            if (auto* mesh = node->GetCom<RGUIRMeshCollider>(); mesh && chance(0.8f)) mesh->SetSharedMesh(sheet.Get());
        }
        // Flips the chosen nodes rather than switching them off, so a later call brings some back
        // while others go, and slots are both given up and taken again.
        const auto toggle = [&](float share) {
            for (RGUINode* node : nodes) {
                if (chance(share)) node->GetGameObject()->SetActive(!node->GetGameObject()->GetActiveSelf());
            }
        };
        toggle(0.15f);
        // The capsules take their world extents from their nodes here, before the first
        // comparison.
        RPhysics::SyncTransforms();

        // AskEach is given this buffer's size as its limit, so a ray with more hits than room is
        // cut off at the same place in both walks.
        std::array<RRaycastHit, RPhysicsSceneBase::kHitInfoCount> walked;
        const auto check = [&](const char* step) {
            for (int ray = 0; ray < kRaysPerPhase; ++ray) {
                const Vector3 origin{uniform(-kSpan - 5, kSpan + 5), uniform(-kSpan - 5, kSpan + 5),
                                     uniform(-kSpan - 5, kSpan + 5)};
                Vector3 direction{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
                // Aimed at a node, so that many rays hit and some graze.
                if (chance(0.2f)) direction = nodes[random() % nodes.size()]->transform->GetPosition() - origin;
                direction = direction * uniform(0.2f, 3);
                // About three rays in ten get a limit between 0 and 60, which may end before a
                // collider that lies on the line.
                const float maxDistance = chance(0.7f) ? kInf : uniform(0, 3 * kSpan);
                // Random bits let each of the layers 0 to 3 through about half the time; the
                // remaining rays ask all layers.
                const int layerMask = chance(0.7f) ? -1 : static_cast<int>(random());
                const std::vector<RRaycastHit> expected =
                    AskEach(origin, direction, layerMask, maxDistance, walked.size());
                const int hits = RPhysics::RaycastAll(origin, direction, maxDistance, layerMask, walked);
                ASSERT_EQ(hits, static_cast<int>(expected.size())) << step << " in scene " << scene;
                for (int i = 0; i < hits; ++i) {
                    ASSERT_EQ(walked[i].transform, expected[i].transform) << step << " in scene " << scene;
                    ASSERT_EQ(walked[i].distance, expected[i].distance) << step;
                    ASSERT_TRUE(walked[i].point.Equals(expected[i].point)) << step;
                }
                RRaycastHit first;
                ASSERT_EQ(RPhysics::Raycast(origin, direction, first, maxDistance, layerMask), hits > 0) << step;
                if (hits > 0) {
                    ASSERT_EQ(first.transform, expected[0].transform) << step;
                }
                hitCount += hits;
            }
        };
        check("as built");
        // About three nodes in ten move by up to 3 on each axis. The capsules among them go on
        // answering from where they were until the sync that follows.
        for (RGUINode* node : nodes) {
            if (chance(0.3f))
                node->transform->SetLocalPosition(node->transform->GetLocalPosition() +
                                                  Vector3(uniform(-3, 3), uniform(-3, 3), uniform(-3, 3)));
        }
        check("moved without a sync");
        RPhysics::SyncTransforms();
        check("moved and synced");
        toggle(0.2f);
        check("some switched on and off");
        // The world lives on through all the scenes, so this one is switched off before the next
        // is built. Otherwise its colliders would still be hit, and the small scenes would not be
        // small.
        root->GetGameObject()->SetActive(false);
    }
    // More than one hit for every ten rays on average, so the agreement does not rest on empty
    // lists alone.
    EXPECT_GT(hitCount, 100'000);
}

/// `count` records read from `section` by a new pool, told that the section is `size` bytes long (its real length when
/// -1).
template <class Pool>
std::unique_ptr<Pool> ReadRecords(const Bytes& section, int count, int size = -1) {
    auto pool = std::make_unique<Pool>();
    MemStream stream(section);
    pool->ReadBuffer(*MakeRef<RGUIData>(), count, stream, 0, size < 0 ? static_cast<int>(section.size()) : size);
    return pool;
}

// Records as another tool would lay them out: each its byte length, then its fields, with bytes that this reader
// does not know skipped by the length.
TEST(ColliderRecords, HandLaidRecordsReadFieldByFieldAndASectionThatEndsElsewhereIsReported) {
    // Forgets earlier reports. A tag reports once, so one made by a test that ran before would
    // otherwise silence the one expected here.
    WebGLLogs::OnGameStop();
    test::LogCapture log;
    // Take leaves a writer empty, so record lays out the fields of one record after another while
    // box gathers them, each behind its length.
    pack::ByteWriter box, record;
    // A true byte is 1 only; two bytes past the fields belong to a later version.
    box.Blob(record.Float(1).Float(2).Float(3).Float(2).Float(4).Float(6).Byte(2).Byte(0xAA).Byte(0xBB).Take());
    box.Blob(record.Float(0).Float(0).Float(0).Float(1).Float(1).Float(1).Byte(1).Take());
    const Bytes boxes = box.Take();
    const auto boxPool = ReadRecords<RGUIRBoxColliderComDataPool>(boxes, 2);
    // No report: the two unknown bytes of the first record are stepped over by its length, and the
    // last record ends exactly where the section does.
    EXPECT_EQ(log.Count("ReadBuffer"), 0);
    ASSERT_EQ(boxPool->GetCount(), 2);
    EXPECT_EQ(boxPool->GetItem(0).center, Vector3(1, 2, 3));
    EXPECT_EQ(boxPool->GetItem(0).size, Vector3(2, 4, 6));
    EXPECT_FALSE(boxPool->GetItem(0).isTrigger);
    EXPECT_TRUE(boxPool->GetItem(1).isTrigger);

    pack::ByteWriter capsule;
    // Centre, radius and height as floats, then a byte for the direction and one for the trigger.
    // Neighbouring values differ, so two fields read in the wrong order would show.
    capsule.Blob(record.Float(0.5f).Float(-1).Float(2).Float(0.25f).Float(3).Byte(2).Byte(1).Take());
    const auto capsules = ReadRecords<RGUIRCapsuleColliderComDataPool>(capsule.Take(), 1);
    const RCapsuleColliderItem& upright = capsules->GetItem(0);
    EXPECT_EQ(upright.center, Vector3(0.5f, -1, 2));
    EXPECT_EQ(upright.radius, 0.25f);
    EXPECT_EQ(upright.height, 3);
    EXPECT_EQ(upright.direction, 2);
    EXPECT_TRUE(upright.isTrigger);

    // The body's flags are kept as the bytes that were written, 2 and 7 included.
    pack::ByteWriter rigidbody;
    rigidbody.Blob(record.Float(2).Float(0.5f).Float(0.1f).Byte(2).Byte(7).Byte(2).Byte(3).Byte(4).Take());
    const auto bodies = ReadRecords<RGUIRRigidbodyComDataPool>(rigidbody.Take(), 1);
    const RRigidbodyItem& body = bodies->GetItem(0);
    EXPECT_EQ(std::tuple(body.mass, body.drag, body.angularDrag), std::tuple(2.0f, 0.5f, 0.1f));
    // Unlike the trigger bytes these are not turned into true or false: 7 in isKinematic comes
    // back as 7.
    EXPECT_EQ(
        std::tuple(body.useGravity, body.isKinematic, body.interpolate, body.collisionDetection, body.constraints),
        std::tuple(2, 7, 2, 3, 4));
    EXPECT_EQ(log.Count("ReadBuffer"), 0);

    // Told of four bytes more than the records take: the records stay, and the report names where the next record
    // would start, the size and the count.
    const int size = static_cast<int>(boxes.size()) + 4;
    // Reading ends at boxes.size() while the size told is 4 further on. The size is compared at
    // the end, and nothing already read is thrown away.
    EXPECT_EQ(ReadRecords<RGUIRBoxColliderComDataPool>(boxes, 2, size)->GetCount(), 2);
    EXPECT_EQ(log.Count(Format("[RGUIRBoxColliderComDataPool] ReadBuffer，反序列化失败! {0}, {1}, 个数：2",
                               boxes.size(), size)),
              1);
}

TEST(ColliderRecords, HandLaid2DRecordsReadFieldByFieldAndASectionThatEndsElsewhereIsReported) {
    WebGLLogs::OnGameStop();
    test::LogCapture log;
    pack::ByteWriter section, record;
    // Density, linear drag, angular drag and gravity scale, then a byte for the body type and one
    // for simulated. The section writer serves each kind below in turn, as Take empties it.
    section.Blob(record.Float(2).Float(0.5f).Float(0.25f).Float(3).Byte(1).Byte(2).Take());
    const auto bodies = ReadRecords<RGUIRRigidbody2DComDataPool>(section.Take(), 1);
    const RRigidbody2DItem& body = bodies->GetItem(0);
    EXPECT_EQ(std::tuple(body.density, body.linearDrag, body.angularDrag, body.gravityScale),
              std::tuple(2.0f, 0.5f, 0.25f, 3.0f));
    EXPECT_EQ(body.bodeType, 1);
    EXPECT_FALSE(body.simulated) << "true only when 1";

    section.Blob(record.Float(1).Float(2).Float(30).Float(40).Byte(1).Take());
    const auto boxes = ReadRecords<RGUIRBoxCollider2DComDataPool>(section.Take(), 1);
    EXPECT_EQ(boxes->GetItem(0).offset, Vector2(1, 2));
    EXPECT_EQ(boxes->GetItem(0).size, Vector2(30, 40));
    EXPECT_TRUE(boxes->GetItem(0).isTrigger);

    // The direction byte comes before the trigger byte; with 1 and 0 a swap would show in both
    // fields.
    section.Blob(record.Float(-1).Float(0).Float(10).Float(20).Byte(1).Byte(0).Take());
    const auto capsules = ReadRecords<RGUIRCapsuleCollider2DComDataPool>(section.Take(), 1);
    const RCapsuleCollider2DItem& capsule = capsules->GetItem(0);
    EXPECT_EQ(capsule.offset, Vector2(-1, 0));
    EXPECT_EQ(capsule.size, Vector2(10, 20));
    EXPECT_EQ(capsule.direction, 1);
    EXPECT_FALSE(capsule.isTrigger);

    section.Blob(record.Float(3).Float(4).Float(7).Byte(1).Take());
    const auto circles = ReadRecords<RGUIRCircleCollider2DComDataPool>(section.Take(), 1);
    EXPECT_EQ(circles->GetItem(0).offset, Vector2(3, 4));
    EXPECT_EQ(circles->GetItem(0).radius, 7);
    EXPECT_TRUE(circles->GetItem(0).isTrigger);

    // The trigger byte first, then the offset, a byte count and the points.
    section.Blob(
        record.Byte(1).Float(5).Float(5).Byte(3).Float(0).Float(0).Float(10).Float(0).Float(0).Float(10).Take());
    // A count of 0 ends the record after its 10 bytes of trigger, offset and count, and gives a
    // polygon without points.
    section.Blob(record.Byte(0).Float(0).Float(0).Byte(0).Take());
    const Bytes polygons = section.Take();
    const auto polygonPool = ReadRecords<RGUIRPolygonCollider2DComDataPool>(polygons, 2);
    const RPolygonCollider2DItem& triangle = polygonPool->GetItem(0);
    EXPECT_TRUE(triangle.isTrigger);
    EXPECT_EQ(triangle.offset, Vector2(5, 5));
    EXPECT_THAT(triangle.points, testing::ElementsAre(Vector2(0, 0), Vector2(10, 0), Vector2(0, 10)));
    EXPECT_TRUE(polygonPool->GetItem(1).points.empty());
    EXPECT_EQ(log.Count("ReadBuffer"), 0);

    // One byte too few this time: both records are still read in full, past the size that was
    // told, and the difference is reported afterwards.
    const int size = static_cast<int>(polygons.size()) - 1;
    EXPECT_EQ(ReadRecords<RGUIRPolygonCollider2DComDataPool>(polygons, 2, size)->GetCount(), 2);
    EXPECT_EQ(log.Count(Format("[RGUIRPolygonCollider2DComDataPool] ReadBuffer，反序列化失败! {0}, {1}, 个数：2",
                               polygons.size(), size)),
              1);
}

// A damaged section is reported once for each pool's tag: a report already made under that tag keeps it quiet.
TEST(ColliderRecords, EachPoolReportsUnderItsOwnTag) {
    // With no records and a size of 4, reading ends at 0, so each pool has a mismatch to report
    // and needs no valid record for it.
    const Bytes empty;
    const std::pair<std::function<void()>, std::string_view> pools[] = {
        {[&] { ReadRecords<RGUIRBoxColliderComDataPool>(empty, 0, 4); }, "RGUIBoxColliderComDataPool"},
        {[&] { ReadRecords<RGUIRCapsuleColliderComDataPool>(empty, 0, 4); }, "RGUICapsuleColliderComDataPool"},
        {[&] { ReadRecords<RGUIRRigidbodyComDataPool>(empty, 0, 4); }, "RGUIRigidbodyComDataPool"},
        {[&] { ReadRecords<RGUIRRigidbody2DComDataPool>(empty, 0, 4); }, "RGUIRigidbody2DComDataPool"},
        {[&] { ReadRecords<RGUIRBoxCollider2DComDataPool>(empty, 0, 4); }, "RGUIBoxCollider2DComDataPool"},
        {[&] { ReadRecords<RGUIRCapsuleCollider2DComDataPool>(empty, 0, 4); }, "RGUICapsuleCollider2DComDataPool"},
        {[&] { ReadRecords<RGUIRCircleCollider2DComDataPool>(empty, 0, 4); }, "RGUICircleCollider2DComDataPool"},
        {[&] { ReadRecords<RGUIRPolygonCollider2DComDataPool>(empty, 0, 4); }, "RGUIPolygonCollider2DComDataPool"},
        // The blocker's tag lacks the R of its class name.
        {[&] { ReadRecords<RGUIBlockRPolygonComDataPool>(empty, 0, 4); }, "RGUIBlockPolygonComDataPool"},
    };
    for (const auto& [read, tag] : pools) {
        // Starts each pool with no reports remembered, so the first read has to speak and the
        // second, under the same tag, has to stay quiet.
        WebGLLogs::OnGameStop();
        test::LogCapture log;
        read();
        EXPECT_EQ(log.Count("ReadBuffer"), 1) << tag;
        read();
        WebGLLogs::OnGameStop();
        // Made after the memory is cleared again, and without the word that is counted. If the
        // pool reports under this very tag, the next read is quiet and the count stays 1; under
        // another tag it would speak and make 2.
        WebGLLogs::LogError(WebGLLogType::Error_One, "an earlier report", tag);
        read();
        EXPECT_EQ(log.Count("ReadBuffer"), 1) << tag;
    }
}

// The packer writes two floats a point; a record of seven gives three points and leaves a float over.
TEST(BlockerRecords, AnOddCountOfFloatsGivesWholePointsAndTheSectionsLastRecordIsReported) {
    pack::ByteWriter records;
    // The length covers the 2 bytes of the count and 4 for each float: 2 + 8 * 4 = 34 here, and 30
    // for the odd record.
    records.Int(2 + 8 * 4).Short(8);
    for (const float value : {0, 0, 10, 0, 10, 10, 0, 10}) records.Float(value);
    records.Int(2 + 7 * 4).Short(7);
    for (int i = 1; i <= 7; ++i) records.Float(static_cast<float>(i));
    const Bytes bytes = records.Take();
    const Ref<RGUIData> file = MakeRef<RGUIData>();
    RGUIBlockRPolygonComDataPool pool;
    WebGLLogs::OnGameStop();
    test::LogCapture log;
    MemStream stream(bytes);
    pool.ReadBuffer(*file, 2, stream, 0, static_cast<int>(bytes.size()));
    ASSERT_EQ(pool.GetCount(), 2);
    EXPECT_EQ(pool.GetItem(0).points.size(), 4u);
    const std::vector<Vector2>& odd = pool.GetItem(1).points;
    ASSERT_EQ(odd.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The points are (1, 2), (3, 4) and (5, 6); the 7 has no partner and is left out.
        EXPECT_EQ(odd[i].x, 2 * i + 1);
        EXPECT_EQ(odd[i].y, 2 * i + 2);
    }
    // No record follows the odd one, so nothing skips its last float: reading stops 4 bytes before
    // the end of the section, and that is reported. Were it first, its length would carry the
    // reader over the float to the next record.
    EXPECT_EQ(log.Count("[RGUIBlockRPolygonComDataPool] ReadBuffer"), 1);
}

// A count below one point's worth, negative ones included, is a polygon of no points; the record's length skips what
// it held and the records after it still read.
TEST(BlockerRecords, ACountBelowTwoFloatsIsAnEmptyPolygon) {
    pack::ByteWriter records;
    // Each length is 6, for the count and one float that is not taken as a point whatever the
    // count says. -32768 is the least a 16-bit count can hold; used unchecked as a size it would
    // ask for an enormous list.
    for (const int16_t count : {1, 0, -1, -4, -32768}) records.Int(2 + 4).Short(count).Float(5);
    records.Int(2 + 2 * 4).Short(2).Float(3).Float(4);
    const Bytes bytes = records.Take();
    const Ref<RGUIData> file = MakeRef<RGUIData>();
    RGUIBlockRPolygonComDataPool pool;
    WebGLLogs::OnGameStop();
    test::LogCapture log;
    MemStream stream(bytes);
    pool.ReadBuffer(*file, 6, stream, 0, static_cast<int>(bytes.size()));
    ASSERT_EQ(pool.GetCount(), 6);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(pool.GetItem(i).points.empty()) << i;
    // The sixth record reads whole, which it could not if one of the five before it had left the
    // reader at the wrong place. Its two floats give the single point (3, 4).
    ASSERT_EQ(pool.GetItem(5).points.size(), 1u);
    EXPECT_EQ(pool.GetItem(5).points[0], Vector2(3, 4));
}

}  // namespace
}  // namespace skiff
