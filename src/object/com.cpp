/*
 * Gives components their common life in a node tree: reading their data, being switched on and
 * off, and being reset for the next use. `SetIsEnabled` tells the component at once if its node is
 * active, and marks the node dirty so that the tree can follow. The getters pass through to `node`
 * and give null or false while there is none.
 */
#include "object/com.h"

#include "host/scene/game_object.h"
#include "object/data/data.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "object/runners.h"
#include "platform/bridge.h"

namespace skiff {

void RGUICom::OnReadInPool(RGUIData* data, int index) {
    rguiData = data;
    index < 0 ? NoneReadInPool() : ReadInPool(index);
}

void RGUICom::OnReleaseInPool() {
    // Runs first, while `node` and `rguiData` are still set.
    Release();
    RGUIRunners::RemoveFromAll(this);
    comType = ComType::Max;
    rguiData = nullptr;
    node = nullptr;
    // Counts the return to enabled as a change, just as `SetIsEnabled` would.
    if (!isEnabled) ++enabledChanges;
    isEnabled = true;
}

void RGUICom::OnRemoveLuaRefrence() {
    if (!WebGLBridge::RemoveLuaObject) return;
    // `dynamic_cast` to a `void` pointer gives the address of the whole object, whichever base the
    // pointer has.
    WebGLBridge::RemoveLuaObject(dynamic_cast<const void*>(this));
    if (const host::Component* wrapped = GetComponent())
        WebGLBridge::RemoveLuaObject(dynamic_cast<const void*>(wrapped));
}

void RGUICom::SetIsEnabled(bool value, bool triggerEnable) {
    if (isEnabled == value) return;
    isEnabled = value;
    ++enabledChanges;
    // Of the host components that can be wrapped only the volume is a script; the others keep a switch of their own.
    if (auto* script = comType == ComType::Volume ? dynamic_cast<host::Behaviour*>(GetComponent()) : nullptr)
        script->SetEnabled(value);
    if (!IsNodeActive()) return;

    // Without `triggerEnable` only the callbacks are skipped; the node is still marked as changed.
    if (triggerEnable) isEnabled ? OnEnableInNodeTree() : OnDisableInNodeTree();
    node->SetFlag(RGUINodeFlag::ActiveStateChange);
    RGUINodeTree::SetDirty(node);
}

bool RGUICom::IsNodeActive() const {
    return node && node->IsActive();
}

host::GameObject* RGUICom::GetGameObject() const {
    return node ? node->GetGameObject() : nullptr;
}

host::Transform* RGUICom::GetTransform() const {
    return node ? node->transform : nullptr;
}

RGUICom* RGUICom::GetCom(ComType kind) const {
    return node ? node->GetCom(kind) : nullptr;
}

RGUICom* RGUICom::GetOrAddCom(ComType kind) const {
    return node ? node->GetOrAddCom(kind) : nullptr;
}

}  // namespace skiff
