#include <gmock/gmock.h>

#include "core/logs.h"
#include "core/streams/mem_stream.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "pack/byte_writer.h"
#include "support/game/object_world.h"
#include "support/log_capture.h"
#include "support/math_matchers.h"
#include "ui/widgets/effects/block_polygon.h"
#include "world/physics/colliders.h"

namespace skiff {
namespace {

using test::IsNear;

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
