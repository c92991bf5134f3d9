#include <gmock/gmock.h>

#include <random>

#include "core/logs.h"
#include "core/streams/mem_stream.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "pack/byte_writer.h"
#include "support/game/object_world.h"
#include "support/log_capture.h"
#include "support/math_matchers.h"
#include "ui/widgets/effects/block_polygon.h"
#include "world/physics/colliders.h"
#include "world/physics/raycast_scene.h"

namespace skiff {
namespace {

using test::IsNear;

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
        transform.SetLocalScale({2, 3, 1});
        const Vector3 centre = transform.GetPosition();
        capsule->SyncTransform();
        EXPECT_FLOAT_EQ(capsule->worldRadius, 1) << name;
        EXPECT_THAT(capsule->cylinderWorldPoint0, IsNear(centre + Vector3(0, 2, 0))) << name;
        EXPECT_THAT(capsule->cylinderWorldPoint1, IsNear(centre - Vector3(0, 2, 0))) << name;
        EXPECT_FALSE(transform.GetHasChanged()) << "the sync takes the transform's change";
    }
}

/// Every registered collider asked in slot order, as a walk that keeps nothing would ask them.
std::vector<RRaycastHit> AskEach(Vector3 origin, Vector3 dir, int layerMask) {
    std::vector<RRaycastHit> hits;
    for (RGUIRCollider* collider : static_cast<RGUIRPhysicsScene&>(*RPhysics::GetScene()).GetColliders()) {
        const int layer = collider->GetGameObject()->GetLayer();
        physics::RayHit hit;
        if (((static_cast<uint32_t>(layerMask) >> layer) & 1u) && collider->Raycast(origin, dir, hit, kInf, layerMask))
            hits.push_back({hit.point, collider->GetTransform(), hit.distance});
    }
    return hits;
}

/// A flat 4 × 4 sheet of 18 triangles, two units wide.
Ref<RMesh> MakeSheet() {
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    for (int z = 0; z < 4; ++z) {
        for (int x = 0; x < 4; ++x) vertices.push_back({x * 2 / 3.0f - 1, 0, z * 2 / 3.0f - 1});
    }
    for (int z = 0; z < 3; ++z) {
        for (int x = 0; x < 3; ++x) {
            const int a = z * 4 + x;
            indices.insert(indices.end(), {a, a + 4, a + 1, a + 1, a + 4, a + 5});
        }
    }
    auto mesh = MakeRef<RMesh>();
    mesh->SetVertices(vertices);
    mesh->SetTriangles(indices);
    return mesh;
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
    const std::vector<RGUIRBoxCollider*> boxes = {node("Turned")->GetCom<RGUIRBoxCollider>(),
                                                  node("Mirrored")->GetCom<RGUIRBoxCollider>(),
                                                  node("Parent/Child")->GetCom<RGUIRBoxCollider>()};
    const Ref<RMesh> sheet = MakeSheet();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> within(-8, 8), length(0.25f, 3);
    int hitCount = 0;
    const auto check = [&](const char* step, int layerMask = -1) {
        std::vector<std::pair<Vector3, Vector3>> rays;
        for (int i = 0; i < 600; ++i) {
            const Vector3 origin{within(random), within(random), within(random)};
            const Vector3 direction{within(random), within(random), within(random)};
            rays.emplace_back(origin, Normalized(direction) * length(random));
        }
        for (RGUIRBoxCollider* box : boxes) {
            if (box->physicsIndex >= RPhysics::GetScene()->colliderCount) continue;
            const Vector3 half = box->GetHalfExtents();
            for (int corner = 0; corner < 27; ++corner) {
                const Vector3 local{float(corner % 3 - 1), float(corner / 3 % 3 - 1), float(corner / 9 - 1)};
                const Vector3 aim = box->GetTransform()->TransformPoint(box->center + half * local);
                const Vector3 origin{within(random), within(random), within(random)};
                rays.emplace_back(origin, aim - origin);
            }
        }
        std::array<RRaycastHit, 16> walked;
        for (const auto& [origin, direction] : rays) {
            const std::vector<RRaycastHit> expected = AskEach(origin, direction, layerMask);
            const int count = RPhysics::RaycastAll(origin, direction, kInf, layerMask, walked);
            ASSERT_EQ(count, static_cast<int>(expected.size())) << step;
            for (int i = 0; i < count; ++i) {
                ASSERT_EQ(walked[i].transform, expected[i].transform) << step;
                ASSERT_EQ(walked[i].distance, expected[i].distance) << step;
                ASSERT_TRUE(walked[i].point.Equals(expected[i].point)) << step;
            }
            RRaycastHit first;
            ASSERT_EQ(RPhysics::Raycast(origin, direction, first, kInf, layerMask), count > 0) << step;
            if (count > 0) {
                ASSERT_EQ(first.transform, expected[0].transform) << step;
            }
            hitCount += count;
        }
    };
    check("as built, the sheet without a mesh");
    node("Sheet")->GetCom<RGUIRMeshCollider>()->SetSharedMesh(sheet.Get());
    check("the sheet given its mesh");
    node("Parent")->transform->SetLocalPosition({-3, 2, 1});
    node("Turned")->transform->SetLocalEulerAngles({-20, 10, 70});
    check("a parent moved and a box turned");
    node("Capsule")->transform->SetLocalPosition({2, -1, 3});
    check("the capsule moved without a sync");
    RPhysics::SyncTransforms();
    check("the capsule synced");
    node("Mirrored")->GetGameObject()->SetLayer(5);
    check("a box on a layer left out", ~(1 << 5));
    node("Sheet")->GetCom<RGUIRMeshCollider>()->SetSharedMesh(nullptr);
    node("Turned")->GetGameObject()->SetActive(false);
    check("the mesh taken away and the first box disabled");
    EXPECT_GT(hitCount, 1000);
}

// The packer writes two floats a point; a record of seven gives three points and leaves a float over.
TEST(BlockerRecords, AnOddCountOfFloatsGivesWholePointsAndTheSectionsLastRecordIsReported) {
    pack::ByteWriter records;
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
        EXPECT_EQ(odd[i].x, 2 * i + 1);
        EXPECT_EQ(odd[i].y, 2 * i + 2);
    }
    EXPECT_EQ(log.Count("[RGUIBlockRPolygonComDataPool] ReadBuffer"), 1);
}

}  // namespace
}  // namespace skiff
