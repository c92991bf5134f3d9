#include "world/physics/raycast_scene.h"

#include "core/scheduling/frame_time.h"
#include "host/scene/game_object.h"
#include "object/object_engine.h"
#include "scene/nodes/scene_node_tree.h"
#include "world/physics/colliders.h"

namespace skiff {
namespace {

bool IsInMask(const RGUIRCollider& collider, int layerMask) {
    const host::GameObject* object = collider.GetGameObject();
    const int layer = object ? object->GetLayer() : 0;
    return (static_cast<uint32_t>(layerMask) >> (layer & 31)) & 1u;
}

bool CastOne(RGUIRCollider& collider, Vector3 rayOrigin, Vector3 rayDir, float maxDistance, int layerMask,
             RRaycastHit& hit) {
    if (!IsInMask(collider, layerMask)) return false;
    physics::RayHit shapeHit;
    if (!collider.Raycast(rayOrigin, rayDir, shapeHit, maxDistance, layerMask)) return false;
    hit = {shapeHit.point, collider.GetTransform(), shapeHit.distance};
    return true;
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
}

bool RGUIRPhysicsScene::IsRegistered(const RGUIRCollider& collider) const {
    const int index = collider.physicsIndex;
    return index >= 0 && index < colliderCount && colliders[index] == &collider;
}

void RGUIRPhysicsScene::AddCollider(RGUIRCollider& collider) {
    if (IsRegistered(collider)) return;
    if (colliderCount == GetCapacity()) colliders.resize(colliderCount + kGrowth, nullptr);
    colliders[colliderCount] = &collider;
    collider.physicsIndex = colliderCount++;
}

void RGUIRPhysicsScene::RemoveCollider(RGUIRCollider& collider) {
    if (!IsRegistered(collider)) return;
    const int last = colliderCount - 1;
    if (collider.physicsIndex != last) {
        colliders[collider.physicsIndex] = colliders[last];
        colliders[last]->physicsIndex = collider.physicsIndex;
    }
    colliders[last] = nullptr;
    --colliderCount;
}

void RGUIRPhysicsScene::SyncTransform() {
    for (RGUIRCollider* collider : GetColliders()) collider->SyncTransform();
}

bool RGUIRPhysicsScene::Raycast(Vector3 rayOrigin, Vector3 rayDir, RRaycastHit& hitInfo, float maxDistance,
                                int layerMask) {
    hitInfo = {};
    for (RGUIRCollider* collider : GetColliders()) {
        if (CastOne(*collider, rayOrigin, rayDir, maxDistance, layerMask, hitInfo)) return true;
    }
    hitInfo = {};
    return false;
}

int RGUIRPhysicsScene::RaycastAll(Vector3 rayOrigin, Vector3 rayDir, float maxDistance, int layerMask,
                                  std::span<RRaycastHit> results) {
    int count = 0;
    if (results.empty()) return 0;
    for (RGUIRCollider* collider : GetColliders()) {
        if (!CastOne(*collider, rayOrigin, rayDir, maxDistance, layerMask, results[count])) continue;
        if (++count == static_cast<int>(results.size())) break;
    }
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
