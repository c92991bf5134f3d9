/*
 * Answers rays against registered colliders, behind static entry points that forward to one scene
 * held in file-local state. A ray runs through `Walk`, which first brings the slots' filters up to
 * date, then picks slots, from a tree in larger scenes, and hands a collider the ray only once its
 * layer and filter let it through. `RefreshSlot` flags what has changed, and `RefreshTree` reads
 * those flags to choose between a refit, a rebuild and nothing. `Initialize` has to run before
 * colliders register, since `AddCollider` without a scene records nothing.
 */
#include "world/physics/raycast_scene.h"

#include <algorithm>

#include "core/scheduling/frame_time.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/object_engine.h"
#include "scene/nodes/scene_node_tree.h"
#include "world/physics/colliders.h"

namespace skiff {
namespace {

// A null object counts as layer 0. The mask is shifted as unsigned and `& 31` keeps the shift
// within its 32 bits: layer 5 passes mask 0x20 and fails mask 0x10.
bool IsInMask(const host::GameObject* object, int layerMask) {
    const int layer = object ? object->GetLayer() : 0;
    return (static_cast<uint32_t>(layerMask) >> (layer & 31)) & 1u;
}

/// What a slot's bounds add for the rounding of the shape tests and of their own sums, as a share of their magnitude;
/// far more than either.
constexpr float kBoundSlack = 1e-3f;

/// A shape whose pose squeezes space by more than this, as the volume of its axes against that of their longest, is
/// left out of the tree, since rounding in such a pose is not bounded by the shares above.
constexpr float kLeastShapeVolume = 1e-3f;

bool IsFinite(const physics::AABB& box) {
    return physics::IsFinite(box.min) && physics::IsFinite(box.max);
}

/// The world bounds of what a filter lets through, widened for rounding; false when it has none worth keeping.
bool BoundsOf(const physics::RayFilter& filter, const host::Transform* transform, physics::AABB& box) {
    Vector3 centre, half;
    if (filter.kind == physics::RayFilter::Kind::Sphere) {
        // A sphere filter keeps its centre, already in world space, in `min` and its squared
        // radius in `reach`, hence the root. A squared radius of 4 gives about 2.002, and one of 0
        // still gives 0.0001.
        centre = filter.min;
        const float radius = std::sqrt(filter.reach * 1.002f + 1e-8f);
        half = {radius, radius, radius};
    } else {
        if (!transform) return false;
        const Matrix4x4& toWorld = transform->GetLocalToWorldMatrix();
        const Vector3 axes[3] = {toWorld.columns[0].XYZ(), toWorld.columns[1].XYZ(), toWorld.columns[2].XYZ()};
        const float longest = std::max({Magnitude(axes[0]), Magnitude(axes[1]), Magnitude(axes[2])});
        const float volume = std::fabs(Dot(axes[0], Cross(axes[1], axes[2])));
        // Cubing the longest axis makes the test independent of overall size: axes of 10, 10 and
        // 0.005 at right angles have a volume of 0.5 against a limit of 1, and are refused. The
        // negated form also refuses a volume that is not a number.
        if (!(volume >= kLeastShapeVolume * longest * longest * longest)) return false;
        const Vector3 localHalf = (filter.max - filter.min) * 0.5f;
        centre = toWorld.MultiplyPoint3x4((filter.min + filter.max) * 0.5f);
        // The absolute values add up each local axis's share of a world axis, so the box encloses
        // the rotated one. A quarter turn about z takes half extents (1, 2, 3) to (2, 1, 3).
        for (int row = 0; row < 3; ++row) {
            half[row] = std::fabs(toWorld(row, 0)) * localHalf.x + std::fabs(toWorld(row, 1)) * localHalf.y +
                        std::fabs(toWorld(row, 2)) * localHalf.z;
        }
    }
    const float magnitude =
        std::max({std::fabs(centre.x), std::fabs(centre.y), std::fabs(centre.z)}) + std::max({half.x, half.y, half.z});
    // The share follows the distance from the world origin as well as the size, as rounding does:
    // a half extent of 1 centred 100 away is widened by about 0.1.
    const float slack = kBoundSlack * magnitude + 1e-6f;
    half = half + Vector3(slack, slack, slack);
    box = {centre - half, centre + half};
    // Bounds that overflowed are refused here, which makes the slot `Castable`: rays still ask it,
    // but the tree never holds it.
    return IsFinite(box);
}

struct State {
    bool isInitialized = false;
    std::unique_ptr<RPhysicsSceneBase> physicsScene;
    bool autoSimulation = false;
    bool autoSyncTransform = false;
};
State state;

}  // namespace

std::array<RRaycastHit, RPhysicsSceneBase::kHitInfoCount> RPhysicsSceneBase::hitInfos;

void RPhysicsSceneBase::Dispose() {
    haveListener = true;
    colliderCount = 0;
    rigidbodyCount = 0;
}

bool RPhysicsSceneBase::Raycast(Vector3, Vector3, RRaycastHit& hitInfo, float, int) {
    hitInfo = {};
    return false;
}

int RPhysicsSceneBase::RaycastAll(Vector3, Vector3, float, int, std::span<RRaycastHit>) {
    return 0;
}

std::span<const RRaycastHit, RPhysicsSceneBase::kHitInfoCount> RPhysicsSceneBase::RaycastAllUnsafe(Vector3 rayOrigin,
                                                                                                   Vector3 rayDir,
                                                                                                   float maxDistance,
                                                                                                   int layerMask) {
    const int count = RaycastAll(rayOrigin, rayDir, maxDistance, layerMask, hitInfos);
    // Clears what an earlier call left in the shared array. After three hits, entries 3 to 7 lose
    // their transforms, so a reader can stop at the first null one.
    for (int i = count; i < kHitInfoCount; ++i) {
        hitInfos[i].transform = nullptr;
        hitInfos[i].distance = std::numeric_limits<float>::infinity();
    }
    return hitInfos;
}

void RGUIRPhysicsScene::Dispose() {
    RPhysicsSceneBase::Dispose();
    // The colliders keep their old `physicsIndex`. That does no harm, as `IsRegistered` checks the
    // index against the count, now 0, and against the slot's content.
    std::fill(colliders.begin(), colliders.end(), nullptr);
    std::fill(rigidbodies.begin(), rigidbodies.end(), nullptr);
    std::fill(filters.begin(), filters.end(), Filter{});
    tree.Clear();
    isTreeStale = true;
}

// The index alone proves nothing, since removal does not reset it. With A, B and C in slots 0 to
// 2, removing A moves C to slot 0; A still carries 0, but the slot no longer points to A.
bool RGUIRPhysicsScene::IsRegistered(const RGUIRCollider& collider) const {
    const int index = collider.physicsIndex;
    return index >= 0 && index < colliderCount && colliders[index] == &collider;
}

void RGUIRPhysicsScene::AddCollider(RGUIRCollider& collider) {
    if (IsRegistered(collider)) return;
    // The three arrays share one slot numbering and have to grow together: 40 slots become 70,
    // then 100.
    if (colliderCount == GetCapacity()) {
        colliders.resize(colliderCount + kGrowth, nullptr);
        filters.resize(colliders.size());
        bounds.resize(colliders.size());
    }
    colliders[colliderCount] = &collider;
    // An empty record has no collider, so `RefreshSlot` cannot mistake it for a current one and is
    // bound to work the filter out.
    filters[colliderCount] = {};
    collider.physicsIndex = colliderCount++;
    RefreshSlot(collider.physicsIndex);
    // Set even if `RefreshSlot` saw no change of reach: a new slot that is `Every`, like the empty
    // record, is still absent from the slot lists.
    isTreeStale = true;
}

void RGUIRPhysicsScene::RemoveCollider(RGUIRCollider& collider) {
    if (!IsRegistered(collider)) return;
    const int last = colliderCount - 1;
    if (collider.physicsIndex != last) {
        // Collider, filter and bounds have to move together. `RefreshSlot` will find the moved
        // filter current and return early, so bounds left behind would stay those of the removed
        // collider.
        colliders[collider.physicsIndex] = colliders[last];
        filters[collider.physicsIndex] = filters[last];
        bounds[collider.physicsIndex] = bounds[last];
        colliders[last]->physicsIndex = collider.physicsIndex;
    }
    colliders[last] = nullptr;
    filters[last] = {};
    --colliderCount;
    // The tree and the slot lists name slots by number, and a number may now be past the end or
    // belong to another collider.
    isTreeStale = true;
}

void RGUIRPhysicsScene::SyncTransform() {
    // The colliders go first, so that whatever this changes in their poses or shapes reaches the
    // filters, and from there the tree.
    for (RGUIRCollider* collider : GetColliders()) collider->SyncTransform();
    RefreshFilters();
    RefreshTree();
}

void RGUIRPhysicsScene::RefreshSlot(int slot) {
    RGUIRCollider& collider = *colliders[slot];
    Filter& kept = filters[slot];
    const host::Transform* transform = collider.GetTransform();
    const uint32_t worldVersion = transform ? transform->GetWorldVersion() : 0;
    if (kept.collider == &collider && kept.transform == transform && kept.worldVersion == worldVersion &&
        kept.shapeVersion == collider.GetShapeVersion())
        return;
    // Read before the assignment below, which resets `reach` to its default, `Every`.
    const Reach was = kept.reach;
    kept = {collider.GetRayFilter(),   collider.GetGameObject(), &collider, transform, worldVersion,
            collider.GetShapeVersion()};
    switch (kept.filter.kind) {
        case physics::RayFilter::Kind::Test: kept.reach = Reach::Every; break;
        case physics::RayFilter::Kind::Miss: kept.reach = Reach::None; break;
        default: {
            physics::AABB box;
            // A filter without usable bounds falls back to `Castable`, which costs extra tests but
            // loses no hit.
            kept.reach = BoundsOf(kept.filter, transform, box) ? Reach::Bounded : Reach::Castable;
            if (kept.reach == Reach::Bounded) {
                areBoundsMoved = true;
                bounds[slot] = box;
            }
        }
    }
    // A slot that stays `Bounded` only needs its new bounds taken up. One that changes its reach
    // belongs in another list, which a refit cannot do.
    if (kept.reach != was) isTreeStale = true;
}

void RGUIRPhysicsScene::RefreshTree() {
    // Returns with both flags still set, so the tree is built from current data once the twelfth
    // collider arrives.
    if (colliderCount < kLeastForTree) return;
    // After a build, up to 16 moves are taken by refits and the next one builds again. A stale
    // tree never gets a refit, since its slot numbers may be wrong.
    if (!isTreeStale && areBoundsMoved && refits < kRefitsPerBuild) {
        tree.Refit(bounds);
        ++refits;
    } else if (isTreeStale || areBoundsMoved) {
        everySlots.clear();
        castableSlots.clear();
        treeSlots.clear();
        for (int i = 0; i < colliderCount; ++i) {
            switch (filters[i].reach) {
                case Reach::None: break;
                case Reach::Every: everySlots.push_back(i); break;
                case Reach::Castable: castableSlots.push_back(i); break;
                case Reach::Bounded: treeSlots.push_back(i); break;
            }
        }
        tree.Build(bounds, treeSlots);
        refits = 0;
    }
    isTreeStale = false;
    areBoundsMoved = false;
}

void RGUIRPhysicsScene::RefreshFilters() {
    // Both counts are read before the loop, so a change made while it runs differs from the
    // recorded counts and is caught by the next call.
    const uint32_t moves = host::Transform::GetMoveCount();
    const uint32_t shapes = RGUIRCollider::GetShapeChangeCount();
    if (!areFiltersStale && moves == filteredMoves && shapes == filteredShapes) return;
    // The counts cover every transform and collider, so one move anywhere brings all slots here;
    // those that did not change leave `RefreshSlot` after a few comparisons.
    for (int i = 0; i < colliderCount; ++i) RefreshSlot(i);
    areFiltersStale = false;
    filteredMoves = moves;
    filteredShapes = shapes;
}

template <class OnHit>
void RGUIRPhysicsScene::Walk(Vector3 rayOrigin, Vector3 rayDir, float maxDistance, int layerMask, OnHit&& onHit) {
    RefreshFilters();
    // The colliders' own tests miss such a ray: only those that the scene does not know are asked.
    const bool isCastable = physics::IsCastable(rayOrigin, rayDir, maxDistance);
    const bool isEveryLayer = layerMask == -1;
    // Whether the walk goes on.
    const auto ask = [&](int slot) {
        const Filter& kept = filters[slot];
        if (!isEveryLayer && !IsInMask(kept.object, layerMask)) return true;
        // A `Test` filter knows nothing about the shape, so such a collider is asked even when the
        // ray is not castable.
        if (kept.filter.kind != physics::RayFilter::Kind::Test &&
            (!isCastable || !kept.filter.MayHit(rayOrigin, rayDir)))
            return true;
        RGUIRCollider& collider = *colliders[slot];
        physics::RayHit shapeHit;
        if (!collider.Raycast(rayOrigin, rayDir, shapeHit, maxDistance, layerMask)) return true;
        return onHit(RRaycastHit{shapeHit.point, collider.GetTransform(), shapeHit.distance});
    };
    if (colliderCount < kLeastForTree) {
        for (int i = 0; i < colliderCount; ++i) {
            if (!ask(i)) return;
        }
        return;
    }
    RefreshTree();
    candidates.clear();
    if (isCastable) {
        tree.Query(rayOrigin, rayDir, candidates);
        candidates.insert(candidates.end(), castableSlots.begin(), castableSlots.end());
    }
    candidates.insert(candidates.end(), everySlots.begin(), everySlots.end());
    // Restores slot order across the three sources, on which the first hit of `Raycast` depends.
    // If the tree gives 9 and 2 and `everySlots` holds 5, the walk asks 2, 5, 9.
    std::sort(candidates.begin(), candidates.end());
    for (const int slot : candidates) {
        if (!ask(slot)) return;
    }
}

bool RGUIRPhysicsScene::Raycast(Vector3 rayOrigin, Vector3 rayDir, RRaycastHit& hitInfo, float maxDistance,
                                int layerMask) {
    hitInfo = {};
    bool isHit = false;
    Walk(rayOrigin, rayDir, maxDistance, layerMask, [&](const RRaycastHit& hit) {
        hitInfo = hit;
        isHit = true;
        return false;
    });
    return isHit;
}

int RGUIRPhysicsScene::RaycastAll(Vector3 rayOrigin, Vector3 rayDir, float maxDistance, int layerMask,
                                  std::span<RRaycastHit> results) {
    int count = 0;
    // The callback writes before it compares the count, so an empty span would be overrun by the
    // first hit. With room for two, the second hit makes the count 2 and ends the walk.
    if (results.empty()) return 0;
    Walk(rayOrigin, rayDir, maxDistance, layerMask, [&](const RRaycastHit& hit) {
        results[count++] = hit;
        return count < static_cast<int>(results.size());
    });
    return count;
}

bool RPhysics::IsInitialized() {
    return state.isInitialized;
}

RPhysicsSceneBase* RPhysics::GetScene() {
    return state.physicsScene.get();
}

bool RPhysics::GetAutoSimulation() {
    return state.autoSimulation;
}

void RPhysics::SetAutoSimulation(bool value) {
    state.autoSimulation = value;
}

bool RPhysics::GetAutoSyncTransform() {
    return state.autoSyncTransform;
}

void RPhysics::SetAutoSyncTransform(bool value) {
    state.autoSyncTransform = value;
}

void RPhysics::Initialize() {
    if (state.isInitialized) return;
    state.isInitialized = true;
    // A scene renderer whose record asks for a collider carries one of these, given the renderer's mesh.
    RSceneNodeTree::colliderHooks.setSharedMesh = [](RGUICom& collider, RMesh* mesh) {
        // A collider of another type ignores the mesh.
        if (auto* meshCollider = dynamic_cast<RGUIRMeshCollider*>(&collider)) meshCollider->SetSharedMesh(mesh);
    };
    // The kind of scene is chosen once here and stays until `OnGameStop`, whatever happens to
    // `isOpen` meanwhile.
    if (RGUIEngine::isOpen)
        state.physicsScene = std::make_unique<RGUIRPhysicsScene>();
    else
        state.physicsScene = std::make_unique<RPhysicsScene>();
}

void RPhysics::OnGameStop() {
    // Lets a later `Initialize` build a new scene. Colliders that leave after this point find no
    // scene, and `RemoveCollider` does nothing for them.
    state.isInitialized = false;
    RSceneNodeTree::colliderHooks = {};
    if (state.physicsScene) state.physicsScene->Dispose();
    state.physicsScene.reset();
}

void RPhysics::Update() {
    if (state.autoSimulation) Simulate(SRPTime::GetDeltaTime());
    // With this switch off, `Walk` still refreshes the filters before a ray; what is left out is
    // the colliders' own `SyncTransform`.
    if (state.autoSyncTransform) SyncTransforms();
}

void RPhysics::Simulate(float step) {
    if (state.physicsScene) state.physicsScene->Update(step);
}

void RPhysics::SyncTransforms() {
    if (state.physicsScene) state.physicsScene->SyncTransform();
}

void RPhysics::AddCollider(RGUIRCollider& collider) {
    if (state.physicsScene) state.physicsScene->AddCollider(collider);
}

void RPhysics::RemoveCollider(RGUIRCollider& collider) {
    if (state.physicsScene) state.physicsScene->RemoveCollider(collider);
}

bool RPhysics::Raycast(Vector3 rayOrigin, Vector3 rayDir, Vector3& hitPoint, float maxDistance, int layerMask) {
    RRaycastHit hit;
    const bool isHit = Raycast(rayOrigin, rayDir, hit, maxDistance, layerMask);
    hitPoint = hit.point;
    return isHit;
}

bool RPhysics::Raycast(Vector3 rayOrigin, Vector3 rayDir, RRaycastHit& hitInfo, float maxDistance, int layerMask) {
    if (!state.physicsScene) {
        hitInfo = {};
        return false;
    }
    return state.physicsScene->Raycast(rayOrigin, rayDir, hitInfo, maxDistance, layerMask);
}

bool RPhysics::Raycast(const Ray& ray, RRaycastHit& hitInfo, float maxDistance, int layerMask) {
    return Raycast(ray.origin, ray.direction, hitInfo, maxDistance, layerMask);
}

int RPhysics::RaycastNonAlloc(const Ray& ray, std::span<RRaycastHit> results, float maxDistance, int layerMask) {
    // The hit goes through a local record because `Raycast` empties its output on a miss, which
    // would wipe `results[0]`.
    RRaycastHit hit;
    if (results.empty() || !Raycast(ray, hit, maxDistance, layerMask)) return 0;
    results[0] = hit;
    return 1;
}

int RPhysics::RaycastAll(Vector3 rayOrigin, Vector3 rayDir, float maxDistance, int layerMask,
                         std::span<RRaycastHit> results) {
    return state.physicsScene ? state.physicsScene->RaycastAll(rayOrigin, rayDir, maxDistance, layerMask, results) : 0;
}

bool RPhysics::SphereCast(Vector3, float, Vector3, RRaycastHit& hitInfo, float, int) {
    hitInfo = {};
    return false;
}

std::span<const RRaycastHit, RPhysicsSceneBase::kHitInfoCount> RPhysics::RaycastAllUnsafe(Vector3 rayOrigin,
                                                                                          Vector3 rayDir,
                                                                                          float maxDistance,
                                                                                          int layerMask) {
    if (state.physicsScene) return state.physicsScene->RaycastAllUnsafe(rayOrigin, rayDir, maxDistance, layerMask);
    // The span points to the static `hitInfos`, so it outlives this temporary scene, whose only
    // work is to clear the eight entries.
    return RPhysicsScene().RaycastAllUnsafe(rayOrigin, rayDir, maxDistance, layerMask);
}

}  // namespace skiff
