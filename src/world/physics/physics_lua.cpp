#include "host/lua/binding.h"
#include "host/scene/transform.h"
#include "world/physics/raycast_scene.h"

namespace skiff {
namespace {

using Hits = std::vector<RRaycastHit>;

/// Copies of the shared result array, so that a script may keep them.
Hits Copy(std::span<const RRaycastHit, RPhysicsSceneBase::kHitInfoCount> hits) {
    return Hits(hits.begin(), hits.end());
}

}  // namespace

void BindPhysics(lua::State& state) {
    lua::Class<RRaycastHit>(state, "RRaycastHit")
        .ReadOnlyField<&RRaycastHit::point>("point")
        .ReadOnlyField<&RRaycastHit::transform>("transform")
        .ReadOnlyField<&RRaycastHit::distance>("distance");
    lua::Library(state, "RPhysics")
        .Function("RaycastAllUnsafe",
                  [](const Ray& ray, float maxDistance, int layerMask) {
                      return Copy(RPhysics::RaycastAllUnsafe(ray.origin, ray.direction, maxDistance, layerMask));
                  })
        .Function("RaycastAllUnsafe",
                  [](Vector3 rayOrigin, Vector3 rayDir, float maxDistance, int layerMask) {
                      return Copy(RPhysics::RaycastAllUnsafe(rayOrigin, rayDir, maxDistance, layerMask));
                  })
        .Function<&RPhysics::SyncTransforms>("SyncTransforms")
        .StaticProperty<&RPhysics::GetAutoSimulation, &RPhysics::SetAutoSimulation>("autoSimulation")
        .StaticProperty<&RPhysics::GetAutoSyncTransform, &RPhysics::SetAutoSyncTransform>("autoSyncTransform");

    // The host has no physics of its own: these are only names.
    lua::NameOnlyClass(state, "OrvelEngine.Collider");
    lua::NameOnlyClass(state, "OrvelEngine.Physics");
}

}  // namespace skiff
