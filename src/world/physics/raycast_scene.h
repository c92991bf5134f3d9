#pragma once

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "host/math/geometry.h"
#include "world/physics/collider_tree.h"
#include "world/physics/shapes.h"

namespace skiff {

namespace host {
class GameObject;
class Transform;
}  // namespace host

class RGUIRCollider;
class RGUIRRigidbody;

/// One hit of a ray. `transform` is that of the hit collider's node, null in an empty record; read it at once, for
/// the node may be destroyed by the next frame.
struct RRaycastHit {
    Vector3 point;
    host::Transform* transform = nullptr;
    float distance = 0;
};

/// Base of the raycast scenes: a scene with no colliders, whose rays never hit.
class RPhysicsSceneBase {
public:
    /// The result array of `RaycastAllUnsafe`, which every scene and every call shares.
    static constexpr int kHitInfoCount = 8;
    static std::array<RRaycastHit, kHitInfoCount> hitInfos;

    virtual ~RPhysicsSceneBase() = default;
    virtual void Dispose();
    virtual void AddCollider(RGUIRCollider& /*collider*/) {}
    virtual void RemoveCollider(RGUIRCollider& /*collider*/) {}
    virtual void SyncTransform() {}
    virtual bool Raycast(Vector3 rayOrigin, Vector3 rayDir, RRaycastHit& hitInfo, float maxDistance, int layerMask);
    /// Writes every hit, in registration order, into `results` until it is full, and gives how many it wrote.
    virtual int RaycastAll(Vector3 rayOrigin, Vector3 rayDir, float maxDistance, int layerMask,
                           std::span<RRaycastHit> results);
    /// The hits in `hitInfos`; the entries past the last hit get no transform and an infinite distance, and keep
    /// their old points.
    std::span<const RRaycastHit, kHitInfoCount> RaycastAllUnsafe(Vector3 rayOrigin, Vector3 rayDir, float maxDistance,
                                                                 int layerMask);
    /// There is no dynamics: no step, no collision between colliders and no rigid body to move.
    void Update(float /*step*/) {}
    void CollisionDetection() {}
    void UpdateRigidbody() {}

    int colliderCount = 0;
    int rigidbodyCount = 0;
    bool haveListener = true;
};

/// The scene of the node tree's colliders. Slots 0 to `colliderCount` - 1 hold them in the order that rays walk, each
/// collider's `physicsIndex` is its slot, and every later slot is empty. The scene does not own the colliders: each
/// leaves it when it is disabled, before it can be released.
///
/// Beside each slot the scene keeps the collider's ray filter and its node's scene object, so that a ray reads one
/// flat array and calls a collider's own test only where the filter lets it through. The filters are worked out again
/// at a sync, at a registration and before a ray once any transform has moved or any collider changed its shape, for
/// the colliders whose pose or shape it was.
///
/// From `kLeastForTree` colliders on, a ray walks only the slots whose world bounds it may cross, as a tree of the
/// filters' bounds gives them, in slot order: the same colliders are asked in the same order as a walk over every
/// slot would ask them, less those that could not have been hit.
class RGUIRPhysicsScene final : public RPhysicsSceneBase {
public:
    static constexpr int kInitialCapacity = 40;
    static constexpr int kGrowth = 30;
    static constexpr int kLeastForTree = 12;
    /// Room for rigid bodies, which no 3D dynamics ever registers: the slots stay empty.
    static constexpr int kRigidbodyCapacity = 10;
    /// Moves that the tree takes by refitting before it is built again.
    static constexpr int kRefitsPerBuild = 16;

    RGUIRPhysicsScene()
        : colliders(kInitialCapacity, nullptr),
          rigidbodies(kRigidbodyCapacity, nullptr),
          filters(kInitialCapacity),
          bounds(kInitialCapacity) {}

    void Dispose() override;
    /// Registered already: nothing.
    void AddCollider(RGUIRCollider& collider) override;
    /// The last registered collider takes the removed one's slot.
    void RemoveCollider(RGUIRCollider& collider) override;
    void SyncTransform() override;
    /// The first collider in slot order that the ray hits, not the nearest.
    bool Raycast(Vector3 rayOrigin, Vector3 rayDir, RRaycastHit& hitInfo, float maxDistance, int layerMask) override;
    int RaycastAll(Vector3 rayOrigin, Vector3 rayDir, float maxDistance, int layerMask,
                   std::span<RRaycastHit> results) override;

    std::span<RGUIRCollider* const> GetColliders() const { return std::span(colliders).first(colliderCount); }
    int GetCapacity() const { return static_cast<int>(colliders.size()); }
    std::span<RGUIRRigidbody* const> GetRigidbodies() const { return rigidbodies; }

private:
    /// How a ray meets a slot's filter before its layer and its filter are tested.
    enum class Reach : uint8_t {
        /// Never asked: the filter misses every ray.
        None,
        /// Asked by every ray, as the collider's own test has no bounds.
        Every,
        /// Asked by every ray that can hit, its bounds being too loose to keep.
        Castable,
        /// Asked by the rays that the tree gives it to.
        Bounded,
    };
    struct Filter {
        physics::RayFilter filter;
        const host::GameObject* object = nullptr;
        // What the filter was worked out from.
        const RGUIRCollider* collider = nullptr;
        const host::Transform* transform = nullptr;
        uint32_t worldVersion = 0;
        uint32_t shapeVersion = 0;
        Reach reach = Reach::Every;
    };

    bool IsRegistered(const RGUIRCollider& collider) const;
    void RefreshFilters();
    /// Works out slot `slot`'s filter and bounds again unless they are those of its collider as it stands.
    void RefreshSlot(int slot);
    void RefreshTree();
    /// Calls `onHit` with each hit in slot order until it gives false.
    template <class OnHit>
    void Walk(Vector3 rayOrigin, Vector3 rayDir, float maxDistance, int layerMask, OnHit&& onHit);

    std::vector<RGUIRCollider*> colliders;
    std::vector<RGUIRRigidbody*> rigidbodies;
    std::vector<Filter> filters;
    /// The world bounds of each `Reach::Bounded` slot's filter, widened for rounding.
    std::vector<physics::AABB> bounds;
    physics::ColliderTree tree;
    /// The slots that no tree gives, in slot order.
    std::vector<int> everySlots;
    std::vector<int> castableSlots;
    std::vector<int> treeSlots;
    /// A ray's slots, kept for the next.
    std::vector<int> candidates;
    bool isTreeStale = true;
    bool areBoundsMoved = false;
    int refits = 0;
    bool areFiltersStale = true;
    uint32_t filteredMoves = 0;
    uint32_t filteredShapes = 0;
};

/// The scene of a run without the object engine.
class RPhysicsScene final : public RPhysicsSceneBase {};

/// The one raycast scene of a game run, from the object engine's start to its stop.
class RPhysics {
public:
    static void Initialize();
    static void OnGameStop();
    static void Update();
    static void Simulate(float step);
    static void SyncTransforms();

    static void AddCollider(RGUIRCollider& collider);
    static void RemoveCollider(RGUIRCollider& collider);

    /// Only the point of the hit; (0, 0, 0) on a miss.
    static bool Raycast(Vector3 rayOrigin, Vector3 rayDir, Vector3& hitPoint, float maxDistance, int layerMask);
    static bool Raycast(Vector3 rayOrigin, Vector3 rayDir, RRaycastHit& hitInfo, float maxDistance, int layerMask);
    static bool Raycast(const Ray& ray, RRaycastHit& hitInfo, float maxDistance, int layerMask);
    /// One hit at most, into `results[0]`; on a miss `results` is left as it was.
    static int RaycastNonAlloc(const Ray& ray, std::span<RRaycastHit> results, float maxDistance, int layerMask);
    /// Every hit in registration order, as many as `results` holds; see `RPhysicsSceneBase::RaycastAll`.
    static int RaycastAll(Vector3 rayOrigin, Vector3 rayDir, float maxDistance, int layerMask,
                          std::span<RRaycastHit> results);
    /// Sphere casts are not supported: an empty record and false.
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RRaycastHit& hitInfo, float maxDistance,
                           int layerMask);
    static std::span<const RRaycastHit, RPhysicsSceneBase::kHitInfoCount> RaycastAllUnsafe(Vector3 rayOrigin,
                                                                                           Vector3 rayDir,
                                                                                           float maxDistance,
                                                                                           int layerMask);

    static bool IsInitialized();
    /// Null before `Initialize` and after `OnGameStop`.
    static RPhysicsSceneBase* GetScene();
    // Lua's switches, which outlive a stop.
    static bool GetAutoSimulation();
    static void SetAutoSimulation(bool value);
    static bool GetAutoSyncTransform();
    static void SetAutoSyncTransform(bool value);
};

}  // namespace skiff
