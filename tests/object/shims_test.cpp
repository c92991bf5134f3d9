#include "host/scene/layers.h"
#include "object/com_kinds.h"
#include "object/game_layers.h"
#include "render/objects/memory_tracker.h"
#include "render/objects/mesh.h"
#include "render/objects/render_engine.h"
#include "render/objects/shims/game_object.h"
#include "support/frames.h"
#include "support/math_matchers.h"

namespace skiff::test {
namespace {

/// With a host object or without, a shim must answer the same.
class Shims : public ::testing::TestWithParam<bool> {
protected:
    Shims() { REngineCore::isReserveHostGo = GetParam(); }

    static constexpr HostComponentType kRenderer[] = {HostComponentType::Of<host::MeshFilter>(),
                                                      HostComponentType::Of<host::MeshRenderer>()};
};

TEST_P(Shims, PosesAndBoundsFollowTheHierarchy) {
    RGameObject top("top"), middle("middle"), leaf("leaf", false, kRenderer);
    EXPECT_EQ(leaf.GetHostGameObject() != nullptr, GetParam());
    const Ref<RMesh> mesh = MakeRef<RMesh>();
    mesh->SetBounds(Bounds{{0, 0, 0}, {1, 1, 1}});
    leaf.GetOrCreateMeshFilter().SetSharedMesh(mesh.Get());
    leaf.GetTransform().SetLocalPositionAndRotation({1, 0, 0}, {});
    leaf.GetTransform().SetParent(&middle.GetTransform(), false);
    EXPECT_THAT(leaf.GetMeshRenderer()->GetBounds().center, IsNear(Vector3(1, 0, 0)));

    top.GetTransform().SetLocalPositionAndRotation({0, 0, 10}, {});
    top.GetTransform().Rotate({0, 0, 90});
    middle.GetTransform().SetParent(&top.GetTransform(), false);
    EXPECT_THAT(leaf.GetTransform().GetPosition(), IsNear(Vector3(0, 1, 10)));
    top.GetTransform().SetLocalScale({2, 2, 2});
    EXPECT_THAT(leaf.GetMeshRenderer()->GetBounds().center, IsNear(Vector3(0, 2, 10)));
    EXPECT_THAT(leaf.GetTransform().GetLossyScale(), IsNear(Vector3(2, 2, 2)));
    EXPECT_TRUE(leaf.GetTransform().GetRotation() == Quaternion::Euler(0, 0, 90));

    RGameObject other("other");
    other.GetTransform().SetLocalPositionAndRotation({5, 5, 5}, {});
    leaf.GetTransform().SetParent(&other.GetTransform(), true);
    EXPECT_THAT(leaf.GetTransform().GetPosition(), IsNear(Vector3(0, 2, 10)));
}

TEST_P(Shims, OnlyAHostObjectOfTheirOwnGoesWithThem) {
    const auto count = [] { return RMemoryTracker::GetCounter(RMemoryTracker::GroupType::GameObject); };
    const Ref<host::GameObject> foreign = host::GameObject::Create("foreign");
    Ref<host::GameObject> own;
    {
        RGameObject shim("own");
        own = shim.GetHostGameObject();
        const std::unique_ptr<RGameObject> found = RGameObject::Find("foreign");
        found->SetLayer(3);
        EXPECT_EQ(count(), 2);
        RGameObject::Destroy(found.get());
    }
    StepFrames();
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(own);
    EXPECT_TRUE(foreign && foreign->GetLayer() == 3);
    foreign->Destroy();
}

INSTANTIATE_TEST_SUITE_P(HostBacked, Shims, ::testing::Bool());

TEST(GameLayers, FollowTheNamesThatTheGameGivesAtAnyTime) {
    std::array<std::string, host::Layers::kCount> names;
    for (int layer = 0; layer < host::Layers::kCount; ++layer) {
        names[layer] = host::Layers::LayerToName(layer);
        if (names[layer] == "Clickable") host::Layers::SetName(layer, "");
    }
    EXPECT_EQ(RGameLayers::GetClickable(), -1) << "not named yet";
    EXPECT_EQ(RGameLayers::GetClickable(), -1);
    host::Layers::SetName(29, "Clickable");
    EXPECT_EQ(RGameLayers::GetClickable(), 29);
    host::Layers::SetName(29, "");
    host::Layers::SetName(30, "Clickable");
    EXPECT_EQ(RGameLayers::GetClickable(), 30) << "renamed";
    for (int layer = 0; layer < host::Layers::kCount; ++layer) host::Layers::SetName(layer, names[layer]);
}

}  // namespace
}  // namespace skiff::test
