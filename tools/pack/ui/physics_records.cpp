/*
 * Lists the physics kinds that can be packed, most of them paired with the generic field writer
 * for their item type, so the item's field list decides the record's layout.
 */
#include "pack/ui/kinds.h"
#include "pack/ui/record_fields.h"
#include "ui/widgets/effects/block_polygon.h"
#include "world/physics/2d/colliders2d.h"
#include "world/physics/2d/rigidbody2d.h"
#include "world/physics/colliders.h"

namespace skiff::pack {
namespace {

// The rows without a writer are kinds that have no record. They must stay listed, or `FindUiKind`
// would return null and they would count as kinds that cannot be packed.
constexpr UiKind kKinds[] = {
    {ComType::RRigidbody, WriteFields<RRigidbodyItem>},
    {ComType::RBoxCollider, WriteFields<RBoxColliderItem>},
    {ComType::RMeshCollider},
    {ComType::RCapsuleCollider, WriteFields<RCapsuleColliderItem>},
    {ComType::RRigidbody2D, WriteFields<RRigidbody2DItem>},
    {ComType::RPolygonCollider2D, WriteFields<RPolygonCollider2DItem>},
    {ComType::RBoxCollider2D, WriteFields<RBoxCollider2DItem>},
    {ComType::RCapsuleCollider2D, WriteFields<RCapsuleCollider2DItem>},
    {ComType::RCircleCollider2D, WriteFields<RCircleCollider2DItem>},
    {ComType::RCollisionHooks},
    {ComType::UIBlockRPolygon, WriteFields<BlockRPolygonItem>},
};

}  // namespace

std::span<const UiKind> PhysicsKinds() {
    return kKinds;
}

}  // namespace skiff::pack
