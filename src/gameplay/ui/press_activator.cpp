/*
 * Reorders a pressed element among its siblings. Start records the front and home places, press
 * and release set the flag that enter and exit test, and the moves share one method.
 */
#include "gameplay/ui/press_activator.h"

#include "host/render/copy_settings.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "object/node_tree.h"

namespace skiff::Vantrel {

void PressActivator::Start() {
    host::Transform* own = GetTransform();
    // A stored count other than 0 is kept. With none stored and five siblings, count becomes 5 and
    // the front is index 4.
    if (count == 0 && own->GetParent()) count = own->GetParent()->GetChildCount();
    real_index = own->GetSiblingIndex();
}

void PressActivator::MoveTo(int index) const {
    // An element of the node tree keeps its node's order in step with its transform's.
    if (RGUINode* node = RGUINodeTree::GetNodeInGo(GetGameObject())) {
        node->SetTransformSiblingIndex(index);
    } else {
        GetTransform()->SetSiblingIndex(index);
    }
}

void PressActivator::OnPointerDown(host::PointerEvent&) {
    is_click = true;
    MoveTo(count - 1);
}

void PressActivator::OnPointerUp(host::PointerEvent&) {
    is_click = false;
    MoveTo(real_index);
}

void PressActivator::OnPointerEnter(host::PointerEvent&) {
    if (is_click) MoveTo(count - 1);
}

void PressActivator::OnPointerExit(host::PointerEvent&) {
    if (is_click) MoveTo(real_index);
}

void PressActivator::OnDisable() {
    // The release may not arrive once disabled, so the element goes home now; a flag left set
    // would let a later enter raise it unpressed.
    if (is_click) MoveTo(real_index);
    is_click = false;
}

void PressActivator::CopyOnto(host::GameObject& copy) const {
    host::AddStoredCopy(*this, copy).SetEnabled(GetEnabled());
}

}  // namespace skiff::Vantrel
