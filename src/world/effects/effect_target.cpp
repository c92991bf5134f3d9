/*
 * Stores with a transform the node found on its game object, if there is one, and hands the
 * transform out only while that node still resolves and is valid.
 */
#include "world/effects/effect_target.h"

#include "host/scene/transform.h"
#include "object/node.h"
#include "object/node_tree.h"

namespace skiff {

void RGUIEffectTarget::Set(host::Transform* value) {
    transform = value;
    node = value ? RGUINodeTree::GetNodeInGo(value->GetGameObject()) : nullptr;
    isNodeTransform = node != nullptr;
}

host::Transform* RGUIEffectTarget::Get() const {
    if (!transform) return nullptr;
    if (!isNodeTransform) return transform.Get();
    const RGUINode* current = node.Get();
    return current && !current->IsInValid() ? transform.Get() : nullptr;
}

}  // namespace skiff
