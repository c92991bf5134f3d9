#include "world/physics/raycast_scene.h"

#include "core/scheduling/frame_time.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/object_engine.h"
#include "scene/nodes/scene_node_tree.h"
#include "world/physics/colliders.h"

namespace skiff {
namespace {

bool IsInMask(const host::GameObject* object, int layerMask) {
    const int layer = object ? object->GetLayer() : 0;
    return (static_cast<uint32_t>(layerMask) >> (layer & 31)) & 1u;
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
    for (int i = count; i < kHitInfoCount; ++i) {
        hitInfos[i].transform = nullptr;
        hitInfos[i].distance = std::numeric_limits<float>::infinity();
    }
    return hitInfos;
}

void RGUIRPhysicsScene::Dispose() {
    RPhysicsSceneBase::Dispose();
    std::fill(colliders.begin(), colliders.end(), nullptr);
    std::fill(filters.begin(), filters.end(), Filter{});
}

bool RGUIRPhysicsScene::IsRegistered(const RGUIRCollider& collider) const {
    const int index = collider.physicsIndex;
    return index >= 0 && index < colliderCount && colliders[index] == &collider;
}

void RGUIRPhysicsScene::AddCollider(RGUIRCollider& collider) {
    if (IsRegistered(collider)) return;
    if (colliderCount == GetCapacity()) {
        colliders.resize(colliderCount + kGrowth, nullptr);
        filters.resize(colliders.size());
    }
    colliders[colliderCount] = &collider;
    filters[colliderCount] = {};
    collider.physicsIndex = colliderCount++;
    areFiltersStale = true;
}

void RGUIRPhysicsScene::RemoveCollider(RGUIRCollider& collider) {
    if (!IsRegistered(collider)) return;
    const int last = colliderCount - 1;
    if (collider.physicsIndex != last) {
        colliders[collider.physicsIndex] = colliders[last];
        filters[collider.physicsIndex] = filters[last];
        colliders[last]->physicsIndex = collider.physicsIndex;
    }
    colliders[last] = nullptr;
    filters[last] = {};
    --colliderCount;
}

void RGUIRPhysicsScene::SyncTransform() {
    for (RGUIRCollider* collider : GetColliders()) collider->SyncTransform();
}

void RGUIRPhysicsScene::RefreshFilters() {
    const uint32_t moves = host::Transform::GetMoveCount();
    const uint32_t shapes = RGUIRCollider::GetShapeChangeCount();
    if (!areFiltersStale && moves == filteredMoves && shapes == filteredShapes) return;
    for (int i = 0; i < colliderCount; ++i) {
        RGUIRCollider& collider = *colliders[i];
        Filter& kept = filters[i];
        const host::Transform* transform = collider.GetTransform();
        const uint32_t worldVersion = transform ? transform->GetWorldVersion() : 0;
        if (kept.collider == &collider && kept.transform == transform && kept.worldVersion == worldVersion &&
            kept.shapeVersion == collider.GetShapeVersion())
            continue;
        kept = {collider.GetRayFilter(),   collider.GetGameObject(), &collider, transform, worldVersion,
                collider.GetShapeVersion()};
    }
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
    for (int i = 0; i < colliderCount; ++i) {
        const Filter& kept = filters[i];
        if (!isEveryLayer && !IsInMask(kept.object, layerMask)) continue;
        if (kept.filter.kind != physics::RayFilter::Kind::Test &&
            (!isCastable || !kept.filter.MayHit(rayOrigin, rayDir)))
            continue;
        RGUIRCollider& collider = *colliders[i];
        physics::RayHit shapeHit;
        if (!collider.Raycast(rayOrigin, rayDir, shapeHit, maxDistance, layerMask)) continue;
        if (!onHit(RRaycastHit{shapeHit.point, collider.GetTransform(), shapeHit.distance})) return;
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
        if (auto* meshCollider = dynamic_cast<RGUIRMeshCollider*>(&collider)) meshCollider->SetSharedMesh(mesh);
    };
    if (RGUIEngine::isOpen)
        state.physicsScene = std::make_unique<RGUIRPhysicsScene>();
    else
        state.physicsScene = std::make_unique<RPhysicsScene>();
}

void RPhysics::OnGameStop() {
    state.isInitialized = false;
    RSceneNodeTree::colliderHooks = {};
    if (state.physicsScene) state.physicsScene->Dispose();
    state.physicsScene.reset();
}

void RPhysics::Update() {
    if (state.autoSimulation) Simulate(SRPTime::GetDeltaTime());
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
    return RPhysicsScene().RaycastAllUnsafe(rayOrigin, rayDir, maxDistance, layerMask);
}

}  // namespace skiff
