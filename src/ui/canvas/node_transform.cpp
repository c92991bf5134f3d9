/*
 * Writes the local pose of a node's host transform, either the identity pose or the values that a
 * pooled record points to.
 */
#include "ui/canvas/node_transform.h"

#include "host/scene/transform.h"
#include "object/node_tree.h"

namespace skiff {

void RGUITransform::NoneReadInPool() {
    // Keeps the transform's present pose; ReadInPool does not look at this flag.
    if (RGUINodeTree::donotResetOrvelComponent) return;
    node->transform->SetLocalPositionAndRotation(Vector3::Zero(), Quaternion::Identity());
    node->transform->SetLocalScale(Vector3::One());
}

void RGUITransform::ReadInPool(int index) {
    const TransformItem& item = RGUITransformDataPool::GetItem(*this, index);
    // The record holds only indices into rguiData's shared float pools.
    node->transform->SetLocalPositionAndRotation(rguiData->float3Pool[item.positionId],
                                                 Quaternion(rguiData->float4Pool[item.rotationId]));
    node->transform->SetLocalScale(rguiData->float3Pool[item.scaleId]);
}

host::Component* RGUITransform::GetComponent() const {
    return GetTransform();
}

}  // namespace skiff
