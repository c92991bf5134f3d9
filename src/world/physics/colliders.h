#pragma once

#include "object/data/data_pool.h"
#include "render/objects/mesh.h"
#include "world/physics/quad_bvh.h"

namespace skiff {

/// Base of the 3D colliders: while enabled in the node tree it is registered with the raycast scene, which calls its
/// `Raycast` and `SyncTransform`. Nothing in 3D detects contacts; `isTrigger` does not change what a ray hits.
class RGUIRCollider : public RGUICom {
public:
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;

    /// A world ray against the collider's shape; the layer mask is handed over and not used.
    virtual bool Raycast(Vector3 rayOrigin, Vector3 rayDir, physics::RayHit& hit, float maxDistance, int layerMask) = 0;
    virtual void SyncTransform() {}
    /// What the raycast scene tests before `Raycast`, worked out again whenever the node's world pose or
    /// `GetShapeVersion` changed. This base sends every ray on to `Raycast`.
    virtual physics::RayFilter GetRayFilter() { return {}; }
    /// Differs from its last value whenever what `GetRayFilter` gives may have changed other than by a move.
    uint32_t GetShapeVersion() const { return shapeVersion; }
    /// Differs from its last value whenever any collider's shape version changed.
    static uint32_t GetShapeChangeCount() { return shapeChanges; }

    /// The node's collision-hook component, found at awake. 3D colliders raise no events through it.
    Handle<RGUICom> collisionHooks;
    /// The slot in the raycast scene, written by the scene only; stale once the collider left it.
    int physicsIndex = 0;

protected:
    /// Every change to what a ray hits, other than a move of the node, goes through here.
    void OnShapeChanged() {
        ++shapeVersion;
        ++shapeChanges;
    }
    /// A filter in the local space of the node, or none when the node has no pose that inverts.
    physics::RayFilter LocalFilter(Vector3 minimum, Vector3 maximum);

    physics::WorldToLocal worldToLocal;

private:
    static inline uint32_t shapeChanges = 0;
    uint32_t shapeVersion = 0;
};

struct RBoxColliderItem {
    static constexpr std::string_view kPoolName = "RGUIRBoxColliderComDataPool";
    static constexpr std::string_view kLogTag = "RGUIBoxColliderComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Floats("center", center);
        f.Floats("size", size, {1, 1, 1});
        f.Bool("isTrigger", isTrigger);
    }

    Vector3 center;
    Vector3 size = Vector3::One();
    bool isTrigger = false;
};
using RGUIRBoxColliderComDataPool = ComDataPool<RBoxColliderItem>;

/// A box in the node's local space. Its sizes are taken by magnitude, so a mirrored node keeps its box.
class RGUIRBoxCollider final : public RGUIRCollider {
public:
    static constexpr ComType kComType = ComType::RBoxCollider;

    void Release() override { NoneReadInPool(); }
    void NoneReadInPool() override;
    void ReadInPool(int index) override;
    bool Raycast(Vector3 rayOrigin, Vector3 rayDir, physics::RayHit& hit, float maxDistance, int layerMask) override;
    physics::RayFilter GetRayFilter() override;

    Vector3 GetHalfExtents() const { return size * 0.5f; }

    // Written by the record only.
    Vector3 center;
    Vector3 size = Vector3::One();
    bool isTrigger = false;
};

struct RCapsuleColliderItem {
    static constexpr std::string_view kPoolName = "RGUIRCapsuleColliderComDataPool";
    static constexpr std::string_view kLogTag = "RGUICapsuleColliderComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Floats("center", center);
        f.Float("radius", radius, 0.5f);
        f.Float("height", height, 2);
        f.Byte("direction", direction, 1);
        f.Bool("isTrigger", isTrigger);
    }

    Vector3 center;
    float radius = 0.5f;
    float height = 2;
    uint8_t direction = 1;
    bool isTrigger = false;
};
using RGUIRCapsuleColliderComDataPool = ComDataPool<RCapsuleColliderItem>;

/// A capsule whose world extents are worked out at enable and at a scene sync after its transform moved: between
/// syncs a moved capsule is tested at its old place. A `direction` other than 0 (X), 1 (Y) or 2 (Z) counts as Y.
class RGUIRCapsuleCollider final : public RGUIRCollider {
public:
    static constexpr ComType kComType = ComType::RCapsuleCollider;
    static constexpr float kLeastExtent = 0.00001f;

    void Release() override;
    void NoneReadInPool() override;
    void ReadInPool(int index) override;
    void OnEnableInNodeTree() override;
    void SyncTransform() override;
    bool Raycast(Vector3 rayOrigin, Vector3 rayDir, physics::RayHit& hit, float maxDistance, int layerMask) override;
    physics::RayFilter GetRayFilter() override;
    void CalcWorldSpaceExtents();

    // Written by the record and the extents' sums only.
    Vector3 center;
    float radius = 0.5f;
    float height = 2;
    int direction = 1;
    bool isTrigger = false;
    float worldRadius = 0.5f;
    Vector3 cylinderWorldPoint0;
    Vector3 cylinderWorldPoint1;

private:
    void ResetDerived();
};

/// A triangle mesh, tested through a hierarchy built when the mesh is set. It has no record: the mesh comes at run
/// time, from the mesh attach or the scene's renderers. Setting none, or a mesh that cannot be read, drops the
/// hierarchy, so that rays stop hitting the old mesh.
class RGUIRMeshCollider final : public RGUIRCollider {
public:
    static constexpr ComType kComType = ComType::RMeshCollider;

    void Release() override { NoneReadInPool(); }
    void NoneReadInPool() override;
    bool Raycast(Vector3 rayOrigin, Vector3 rayDir, physics::RayHit& hit, float maxDistance, int layerMask) override;
    physics::RayFilter GetRayFilter() override;

    RMesh* GetSharedMesh() const { return mesh.Get(); }
    void SetSharedMesh(RMesh* value) { SetMesh(value); }
    void SetMesh(RMesh* value);
    /// Null until a readable mesh was set.
    const physics::RQuadBVHMesh* GetBvhMesh() const { return bvhMesh.get(); }

private:
    Ref<RMesh> mesh;
    std::unique_ptr<physics::RQuadBVHMesh> bvhMesh;
};

struct RRigidbodyItem {
    static constexpr std::string_view kPoolName = "RGUIRRigidbodyComDataPool";
    static constexpr std::string_view kLogTag = "RGUIRigidbodyComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Float("mass", mass, 1);
        f.Float("drag", drag);
        f.Float("angularDrag", angularDrag, 0.05f);
        // Kept as the bytes that were written: nothing here reads them as flags.
        f.Byte("useGravity", useGravity, 1, 1);
        f.Byte("isKinematic", isKinematic, 0, 1);
        f.Byte("interpolate", interpolate);
        f.Byte("collisionDetection", collisionDetection);
        f.Byte("constraints", constraints);
    }

    float mass = 0;
    float drag = 0;
    float angularDrag = 0;
    uint8_t useGravity = 0;
    uint8_t isKinematic = 0;
    uint8_t interpolate = 0;
    uint8_t collisionDetection = 0;
    uint8_t constraints = 0;
};
using RGUIRRigidbodyComDataPool = ComDataPool<RRigidbodyItem>;

/// Carries rigid-body data on a node; there are no 3D dynamics, so it does nothing.
class RGUIRRigidbody final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::RRigidbody;
};

namespace physics {
/// A world ray against a mesh's hierarchy in a transform's local space; the distance is local.
bool RaycastMesh(const host::Transform& transform, const Matrix4x4& worldToLocal, const RQuadBVHMesh& bvh,
                 Vector3 rayOrigin, Vector3 rayDir, float maxDistance, RayHit& hit);
}  // namespace physics

}  // namespace skiff
