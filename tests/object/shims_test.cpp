/*
 * Checks that the engine's own game objects, transforms and renderers answer alike whether or not
 * a host object stands behind them. Each Shims test runs once per mode, and the mode is a static
 * switch read when objects are built. Many tests read a value, change something it depends on and
 * read it again, since matrices, bounds and layer lookups may be kept between reads and must then
 * go stale. The layer test stands apart and works on the host's table of layer names.
 */
#include "host/scene/layers.h"
#include "object/com_kinds.h"
#include "object/engine_layers.h"
#include "render/objects/material_object.h"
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
    // The fixture is constructed before the test body runs, so the shims built in the body find
    // the mode already set.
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
    // The leaf's own pose has not changed since the last read. A quarter turn about z carries its
    // (1, 0, 0) to (0, 1, 0), and the top adds z = 10.
    EXPECT_THAT(leaf.GetMeshRenderer()->GetBounds().center, IsNear(Vector3(0, 1, 10)))
        << "a new parent above makes the bounds below stale too";
    EXPECT_THAT(leaf.GetTransform().GetPosition(), IsNear(Vector3(0, 1, 10)));
    top.GetTransform().SetLocalScale({2, 2, 2});
    EXPECT_THAT(leaf.GetMeshRenderer()->GetBounds().center, IsNear(Vector3(0, 2, 10)));
    EXPECT_THAT(leaf.GetTransform().GetLossyScale(), IsNear(Vector3(2, 2, 2)));
    EXPECT_TRUE(leaf.GetTransform().GetRotation() == Quaternion::Euler(0, 0, 90));

    RGameObject other("other");
    other.GetTransform().SetLocalPositionAndRotation({5, 5, 5}, {});
    // Passing true keeps the world place, so the other object's (5, 5, 5) must not shift the leaf.
    leaf.GetTransform().SetParent(&other.GetTransform(), true);
    EXPECT_THAT(leaf.GetTransform().GetPosition(), IsNear(Vector3(0, 2, 10)));
}

TEST_P(Shims, APoseSetAtOnceMovesTheMatricesAndTheirInverse) {
    RGameObject root("root"), leaf("leaf");
    leaf.GetTransform().SetParent(&root.GetTransform(), false);
    // Compares the product with the identity column by column, allowing 1e-4 for rounding.
    const auto isInverse = [&] {
        const Matrix4x4 product =
            leaf.GetTransform().GetWorldToLocalMatrix() * leaf.GetTransform().GetLocalToWorldMatrix();
        for (int column = 0; column < 4; ++column) {
            if (Distance(product.GetColumn(column), Matrix4x4::Identity().GetColumn(column)) > 1e-4f) return false;
        }
        return true;
    };
    // Each step reads the matrices, so that the next must make them stale: under a root at the origin, then under a
    // moved one, whose matrix the leaf's takes in.
    const struct {
        Vector3 position;
        Vector3 angles;
        Vector3 scale;
        Vector3 rootPosition;
    } steps[] = {
        {{1, 2, 3}, {0, 90, 0}, {2, 2, 2}, {0, 0, 0}},     {{1, 2, 3}, {0, 90, 0}, {2, -1, 4}, {0, 0, 0}},
        {{-4, 0, 1}, {30, 60, 90}, {2, -1, 4}, {0, 0, 0}}, {{-4, 0, 1}, {30, 60, 90}, {2, -1, 4}, {0, 5, 0}},
        {{-4, 0, 1}, {10, 0, 0}, {0.5f, 3, 1}, {0, 5, 0}},
    };
    // Successive steps change different parts: the second differs from the first in scale alone,
    // and the fourth from the third in the root's position alone, so there the leaf's matrices
    // must go stale without a new pose of its own. The negative y scale covers mirroring.
    for (const auto& step : steps) {
        root.GetTransform().SetLocalPositionAndRotation(step.rootPosition, {});
        leaf.GetTransform().SetLocalPose(step.position, Quaternion::Euler(step.angles), step.scale);
        const Vector3 expected = step.rootPosition + step.position;
        EXPECT_THAT(leaf.GetTransform().GetPosition(), IsNear(expected));
        // Where the local point (1, 1, 1) lands: scaled, then turned, then moved. In the first
        // step (2, 2, 2) turns into (2, 2, -2), and adding (1, 2, 3) gives (3, 4, 1). The root is
        // neither turned nor scaled, so its position is simply added.
        const Vector3 corner = expected + Quaternion::Euler(step.angles) * (step.scale * Vector3::One());
        EXPECT_THAT(leaf.GetTransform().GetLocalToWorldMatrix().MultiplyPoint3x4(Vector3::One()), IsNear(corner));
        EXPECT_THAT(leaf.GetTransform().GetWorldToLocalMatrix().MultiplyPoint3x4(corner), IsNear(Vector3::One()));
        EXPECT_TRUE(isInverse()) << "at " << step.position << ", scale " << step.scale;
    }
}

TEST_P(Shims, ATurnIsAboutTheObjectsOwnAxes) {
    RGameObject shim("turned");
    shim.GetTransform().Rotate({0, 90, 0});
    shim.GetTransform().Rotate({90, 0, 0});
    // Turned to face +x, it then pitches about its own x, which is now the world's -z: it faces down and its top
    // faces +x. About the world's x it would still face +x.
    EXPECT_THAT(shim.GetTransform().GetRotation() * Vector3::Forward(), IsNear(Vector3(0, -1, 0)));
    // The later turn applies first to a local direction: the pitch takes up to +z, and the yaw
    // then takes +z to +x.
    EXPECT_THAT(shim.GetTransform().GetLocalToWorldMatrix().MultiplyVector(Vector3::Up()), IsNear(Vector3(1, 0, 0)));
}

TEST_P(Shims, OnlyAHostObjectOfTheirOwnGoesWithThem) {
    const auto count = [] { return RMemoryTracker::GetCounter(RMemoryTracker::GroupType::GameObject); };
    const Ref<host::GameObject> foreign = host::GameObject::Create("foreign");
    Ref<host::GameObject> own;
    {
        RGameObject shim("own");
        own = shim.GetHostGameObject();
        // Finding makes a second shim over a host object that it did not create. It is counted
        // like the first, hence 2, but the host object must outlive it.
        const std::unique_ptr<RGameObject> found = RGameObject::Find("foreign");
        found->SetLayer(3);
        EXPECT_EQ(count(), 2);
        RGameObject::Destroy(found.get());
    }
    StepFrames();
    EXPECT_EQ(count(), 0);
    // Without a host this reference was null from the start; with one, it must have been emptied
    // by the shim's end.
    EXPECT_FALSE(own);
    EXPECT_TRUE(foreign && foreign->GetLayer() == 3);
    // No shim owns this object, so the test has to remove it itself.
    foreign->Destroy();
}

TEST_P(Shims, ATagThatDiffersInAnyByteIsTaken) {
    RGameObject shim("tagged");
    // Trying each length from 0 to 20 with a change at each position leaves no place for a
    // difference to hide, even if the text is compared several bytes at a time and the rest
    // separately.
    for (std::size_t size = 0; size <= 20; ++size) {
        const std::string tag(size, 'a');
        shim.SetTag(tag);
        ASSERT_EQ(shim.GetTag(), tag);
        // The same text again, from other storage, and then each byte changed in turn.
        shim.SetTag(std::string(tag));
        EXPECT_EQ(shim.GetTag(), tag);
        for (std::size_t at = 0; at < size; ++at) {
            std::string other = tag;
            other[at] = 'b';
            shim.SetTag(other);
            EXPECT_EQ(shim.GetTag(), other) << "size " << size << ", byte " << at;
            // Going back to the first text tests the change in the other direction and gives the
            // next position the same start.
            shim.SetTag(tag);
            EXPECT_EQ(shim.GetTag(), tag);
        }
        // A text that is merely the beginning of another is not the same, including the empty one.
        EXPECT_FALSE(RGameObject::IsSameText(tag, tag + "a"));
    }
}

TEST_P(Shims, ARenderersBoundsFollowItsFilterAndAClearedOneIsNewAgain) {
    RGameObject shim("shim", false, kRenderer);
    RMeshRenderer& renderer = shim.GetOrCreateMeshRenderer();
    host::GameObject* object = shim.GetHostGameObject();
    const Ref<RMesh> small = MakeRef<RMesh>(), large = MakeRef<RMesh>();
    small->SetBounds(Bounds{{0, 0, 0}, {1, 1, 1}});
    large->SetBounds(Bounds{{0, 1, 0}, {3, 3, 3}});
    const Ref<RMaterial> material = MakeRef<RMaterial>(static_cast<RShader*>(nullptr));
    shim.GetTransform().SetLocalPositionAndRotation({5, 0, 0}, {});

    // Bounds once read are kept until the filter's next mesh, which makes them stale.
    renderer.GetMeshFilter().SetSharedMesh(small.Get());
    EXPECT_THAT(renderer.GetBounds().extents, IsNear(Vector3(1, 1, 1)));
    // The small mesh's bounds have just been read and may be kept. The new centre is the shim's
    // (5, 0, 0) plus the mesh's (0, 1, 0).
    renderer.GetMeshFilter().SetSharedMesh(large.Get());
    EXPECT_THAT(renderer.GetBounds().center, IsNear(Vector3(5, 1, 0)));
    EXPECT_THAT(renderer.GetBounds().extents, IsNear(Vector3(3, 3, 3)));

    renderer.SetEnabled(false);
    renderer.SetSharedMaterial(material.Get());
    renderer.SetRecordSettings(2, {0.5f, 0.5f, 0, 0.5f}, host::ReflectionProbeUsage::Simple, 1u << 15);
    EXPECT_FALSE(renderer.GetEnabled());
    EXPECT_EQ(renderer.GetSharedMaterial(), material.Get());
    EXPECT_EQ(renderer.GetLightmapIndex(), 2);
    EXPECT_EQ(renderer.GetLightmapScaleOffset(), Vector4(0.5f, 0.5f, 0, 0.5f));
    EXPECT_EQ(renderer.GetRenderingLayerMask(), 1u << 15);
    // Null when the shim has no host, in which case the shim's own answers are all there is to
    // check.
    if (object) {
        EXPECT_EQ(object->GetComponent<host::MeshRenderer>()->lightmapIndex, 2);
        EXPECT_NE(object->GetComponent<host::MeshRenderer>()->GetSharedMaterial(), nullptr);
        EXPECT_NE(object->GetComponent<host::MeshFilter>()->GetSharedMesh(), nullptr);
    }

    // Cleared for a pool, the renderer is on with neither material nor mesh, and so is the host's.
    renderer.Clear();
    EXPECT_TRUE(renderer.GetEnabled());
    EXPECT_EQ(renderer.GetSharedMaterial(), nullptr);
    EXPECT_EQ(renderer.GetMeshFilter().GetSharedMesh(), nullptr);
    // Without a mesh the bounds shrink to a point at the shim's position; the large mesh's centre,
    // (5, 1, 0), must not linger.
    EXPECT_THAT(renderer.GetBounds().center, IsNear(Vector3(5, 0, 0)));
    EXPECT_THAT(renderer.GetBounds().extents, IsNear(Vector3()));
    if (object) {
        EXPECT_TRUE(object->GetComponent<host::MeshRenderer>()->GetEnabled());
        EXPECT_EQ(object->GetComponent<host::MeshRenderer>()->GetSharedMaterial(), nullptr);
        EXPECT_EQ(object->GetComponent<host::MeshFilter>()->GetSharedMesh(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(HostBacked, Shims, ::testing::Bool());

TEST(GameLayers, FollowTheNamesThatTheGameGivesAtAnyTime) {
    std::array<std::string, host::Layers::kCount> names;
    for (int layer = 0; layer < host::Layers::kCount; ++layer) {
        // The name is saved before it may be blanked on the next line, so that the end of the test
        // can restore it.
        names[layer] = host::Layers::LayerToName(layer);
        if (names[layer] == "Clickable") host::Layers::SetName(layer, "");
    }
    EXPECT_EQ(RGameLayers::GetClickable(), -1) << "not named yet";
    // Asked again, since a failed lookup must give the same answer twice and yet not hide the name
    // set next.
    EXPECT_EQ(RGameLayers::GetClickable(), -1);
    host::Layers::SetName(29, "Clickable");
    EXPECT_EQ(RGameLayers::GetClickable(), 29);
    // Layer 29 was found a moment ago, so an answer kept from then would now be wrong.
    host::Layers::SetName(29, "");
    host::Layers::SetName(30, "Clickable");
    EXPECT_EQ(RGameLayers::GetClickable(), 30) << "renamed";
    // The names are shared by the whole process, so they are put back for other tests.
    for (int layer = 0; layer < host::Layers::kCount; ++layer) host::Layers::SetName(layer, names[layer]);
}

}  // namespace
}  // namespace skiff::test
