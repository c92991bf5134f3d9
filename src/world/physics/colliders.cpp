/*
 * Gives box, capsule and mesh components their part in ray casting: enabling one registers it,
 * disabling removes it, and in between it offers a cheap filter and an exact test. Box and mesh
 * colliders work in the node's local space through the cached `worldToLocal` matrix, so they
 * follow a moved node by themselves. The capsule is tested in world space from stored end points,
 * which must be worked out again after a move. Changes to a shape go through `OnShapeChanged`,
 * whose version tells the holder of a filter to ask for a new one.
 */
#include "world/physics/colliders.h"

#include "host/base/log.h"
#include "host/scene/transform.h"
#include "render/objects/mesh.h"
#include "world/physics/raycast_scene.h"

namespace skiff {
namespace {

Vector3 Abs(Vector3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

/// Engine-object equality: the same object, or both none or destroyed.
bool IsSameMesh(const Ref<RMesh>& current, const RMesh* value) {
    const bool isNone = !value || value->IsDestroyed();
    // With none on either side the two match only if both are none, so clearing a collider that
    // has no mesh counts as no change.
    if (!current || isNone) return !current && isNone;
    return current->GetInstanceID() == value->GetInstanceID();
}

}  // namespace

void RGUIRCollider::OnAwakeInNodeTree() {
    collisionHooks = GetCom(ComType::RCollisionHooks);
}

void RGUIRCollider::OnEnableInNodeTree() {
    RPhysics::AddCollider(*this);
}

void RGUIRCollider::OnDisableInNodeTree() {
    RPhysics::RemoveCollider(*this);
}

// The corners must already be ordered, minimum below maximum on each axis. A node without a
// transform gives a filter that turns every ray away, in step with the `Raycast` methods that
// return false there.
physics::RayFilter RGUIRCollider::LocalFilter(Vector3 minimum, Vector3 maximum) {
    const host::Transform* transform = GetTransform();
    if (!transform) return {.kind = physics::RayFilter::Kind::Miss};
    const Matrix4x4& matrix = worldToLocal.Of(*transform);
    // A flattened pose has no inverse; the shape's own test walks the parents instead.
    if (matrix.columns[3].w != 1) return {};
    return physics::RayFilter::ForBox(matrix, minimum, maximum);
}

void RGUIRBoxCollider::NoneReadInPool() {
    center = {};
    size = Vector3::One();
    isTrigger = false;
    OnShapeChanged();
}

void RGUIRBoxCollider::ReadInPool(int index) {
    const RBoxColliderItem& item = RGUIRBoxColliderComDataPool::GetItem(*this, index);
    center = item.center;
    size = item.size;
    isTrigger = item.isTrigger;
    OnShapeChanged();
}

bool RGUIRBoxCollider::Raycast(Vector3 rayOrigin, Vector3 rayDir, physics::RayHit& hit, float maxDistance, int) {
    const host::Transform* transform = GetTransform();
    if (!transform) return false;
    return physics::RaycastBox(*transform, worldToLocal.Of(*transform), center, Abs(GetHalfExtents()), rayOrigin,
                               rayDir, maxDistance, hit);
}

physics::RayFilter RGUIRBoxCollider::GetRayFilter() {
    // A negative size would swap the corners: a size of -2 gives a half extent of -1, and the
    // magnitude 1 keeps the box from center - 1 to center + 1. `Raycast` takes the same magnitude,
    // so filter and test agree.
    const Vector3 half = Abs(GetHalfExtents());
    return LocalFilter(center - half, center + half);
}

// Puts a stand-by capsule at the world origin. A record read ends here, so the real place is known
// only once `CalcWorldSpaceExtents` runs, at enable or at a sync that finds the transform changed.
void RGUIRCapsuleCollider::ResetDerived() {
    worldRadius = 0.5f;
    cylinderWorldPoint0 = {};
    cylinderWorldPoint1 = {};
    OnShapeChanged();
}

// `NoneReadInPool` leaves `center` as it was, so it is cleared here.
void RGUIRCapsuleCollider::Release() {
    NoneReadInPool();
    center = {};
}

void RGUIRCapsuleCollider::NoneReadInPool() {
    isTrigger = false;
    direction = 1;
    radius = 0.5f;
    height = 2;
    ResetDerived();
}

void RGUIRCapsuleCollider::ReadInPool(int index) {
    const RCapsuleColliderItem& item = RGUIRCapsuleColliderComDataPool::GetItem(*this, index);
    center = item.center;
    radius = item.radius;
    height = item.height;
    direction = item.direction;
    isTrigger = item.isTrigger;
    ResetDerived();
}

void RGUIRCapsuleCollider::OnEnableInNodeTree() {
    RGUIRCollider::OnEnableInNodeTree();
    CalcWorldSpaceExtents();
}

// The flag is cleared after the extents are stored, so later syncs of a resting node cost one
// check.
void RGUIRCapsuleCollider::SyncTransform() {
    host::Transform* transform = GetTransform();
    if (!transform || !transform->GetHasChanged()) return;
    CalcWorldSpaceExtents();
    transform->SetHasChanged(false);
}

// Turns the record and the node's pose into a world radius and the two end points of the capsule's
// inner segment. Without a transform the former values stay.
void RGUIRCapsuleCollider::CalcWorldSpaceExtents() {
    const host::Transform* transform = GetTransform();
    if (!transform) return;
    const int axis = direction == 0 || direction == 2 ? direction : 1;
    const Vector3 scale = transform->GetLossyScale();
    const float heightScale = scale[axis];
    // The radius follows the larger scale of the two axes across the capsule; for axis 1 these are
    // 2 and 0.
    const float radiusScale = std::max(std::fabs(scale[(axis + 1) % 3]), std::fabs(scale[(axis + 2) % 3]));
    const float r = radius * radiusScale;
    worldRadius = std::max(r, kLeastExtent);
    const Vector3 worldAxis = axis == 0   ? transform->GetRight()
                              : axis == 1 ? transform->GetUp()
                                          : transform->GetForward();
    const Vector3 c = transform->TransformPoint(center);
    // The height includes both caps, so they are taken off first. Radius 0.5, height 2 and scale
    // (2, 3, -4) along Y give r = 2 and a full height of 6, which leaves 2 and a half length of 1.
    // Where the caps use up the height, the least extent keeps the end points apart.
    const float half = std::max(std::max(std::fabs(height * heightScale), kLeastExtent) - 2 * r, kLeastExtent) * 0.5f;
    cylinderWorldPoint0 = c + worldAxis * half;
    cylinderWorldPoint1 = c - worldAxis * half;
    // The filter is made from these world points, so here a move counts as a change of shape too.
    OnShapeChanged();
}

bool RGUIRCapsuleCollider::Raycast(Vector3 rayOrigin, Vector3 rayDir, physics::RayHit& hit, float maxDistance, int) {
    return physics::RaycastCapsule(cylinderWorldPoint0, cylinderWorldPoint1, worldRadius, rayOrigin, rayDir,
                                   maxDistance, hit);
}

physics::RayFilter RGUIRCapsuleCollider::GetRayFilter() {
    // Points that are not finite have no usable bounding sphere, so such a capsule is passed over.
    if (!physics::IsFinite(cylinderWorldPoint0) || !physics::IsFinite(cylinderWorldPoint1))
        return {.kind = physics::RayFilter::Kind::Miss};
    const auto [middle, bound2] = physics::CapsuleBound(cylinderWorldPoint0, cylinderWorldPoint1, worldRadius);
    return physics::RayFilter::ForSphere(middle, bound2);
}

void RGUIRMeshCollider::NoneReadInPool() {
    mesh = nullptr;
    bvhMesh.reset();
    OnShapeChanged();
}

// Setting the mesh already held returns early and does not read its vertices again; setting none
// in between forces a new hierarchy. The version is raised before the early returns, so a failed
// set also renews the filter. After a failure `mesh` stays set while `bvhMesh` is null, and rays
// miss.
void RGUIRMeshCollider::SetMesh(RMesh* value) {
    if (IsSameMesh(mesh, value)) return;
    OnShapeChanged();
    mesh = value;
    bvhMesh.reset();
    if (!mesh) return;
    if (!mesh->IsReadable()) {
        Log::Error("[RGUIRMeshCollider] SetMesh失败！Mesh没有开启isReadable: {0}", mesh->GetName());
        return;
    }
    auto built = std::make_unique<physics::RQuadBVHMesh>();
    const std::vector<int> indices = mesh->GetTriangles();
    const std::vector<Vector3> vertices = mesh->GetVertices();
    if (!built->Build(vertices, indices)) {
        Log::Error("[RGUIRMeshCollider] {0}: an index lies outside the mesh's vertices", mesh->GetName());
        return;
    }
    // Handed over only after a full build, so a rejected hierarchy is never cast against.
    bvhMesh = std::move(built);
}

bool RGUIRMeshCollider::Raycast(Vector3 rayOrigin, Vector3 rayDir, physics::RayHit& hit, float maxDistance, int) {
    hit = {};
    const host::Transform* transform = GetTransform();
    if (!bvhMesh || !transform) return false;
    return physics::RaycastMesh(*transform, worldToLocal.Of(*transform), *bvhMesh, rayOrigin, rayDir, maxDistance, hit);
}

physics::RayFilter RGUIRMeshCollider::GetRayFilter() {
    if (!bvhMesh || bvhMesh->GetNodes().empty()) return {.kind = physics::RayFilter::Kind::Miss};
    // Node 0 is the root, whose bounds cover the whole mesh in local space.
    const physics::AABB& bounds = bvhMesh->GetNodes()[0].bounds;
    return LocalFilter(bounds.min, bounds.max);
}

bool physics::RaycastMesh(const host::Transform& transform, const Matrix4x4& worldToLocal, const RQuadBVHMesh& bvh,
                          Vector3 rayOrigin, Vector3 rayDir, float maxDistance, RayHit& hit) {
    hit = {};
    if (!IsCastable(rayOrigin, rayDir, maxDistance)) return false;
    const LocalRay ray = ToLocalRay(transform, worldToLocal, rayOrigin, rayDir);
    RayHit local;
    // `maxDistance` is passed on unscaled, so it limits the same local distance that the hit
    // reports; only the point is taken back to world space.
    if (!bvh.Raycast(ray.origin, ray.direction, maxDistance, local)) return false;
    hit = {transform.TransformPoint(local.point), local.distance};
    return true;
}

}  // namespace skiff
