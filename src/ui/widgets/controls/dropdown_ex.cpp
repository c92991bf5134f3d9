/*
 * Ties two sets of nodes to the life of the dropdown's list. Creating a list switches them to the
 * open state and destroying it switches them back, through a flag that acts only when the state
 * changes.
 */
#include "ui/widgets/controls/dropdown_ex.h"

#include "object/node.h"

namespace skiff {

void RGUIDropdownEx::ReadInPool(int index) {
    item = &RGUIDropDownExComDataPool::GetItem(*this, index);
    TakeRecord(*item);
}

void RGUIDropdownEx::OnLinkInNodeTree() {
    RGUIDropdown::OnLinkInNodeTree();
    if (item) switchedNodes.Link(*node, item->activeGameObjectLinkIDs, item->inactiveGameObjectLinkIDs);
}

void RGUIDropdownEx::Release() {
    item = nullptr;
    switchedNodes.Clear();
    listShowStatus = false;
    RGUIDropdown::Release();
}

void RGUIDropdownEx::SetShowStatus(bool status) {
    // Asking for the state already held touches no node, so closing a dropdown that was never
    // opened leaves them alone.
    if (std::exchange(listShowStatus, status) != status) ShowGameObject(status);
}

void RGUIDropdownEx::ShowGameObject(bool value) {
    switchedNodes.Apply(value);
}

RGUINode* RGUIDropdownEx::CreateDropdownList(host::GameObject* templateObject, host::Transform* parent) {
    RGUINode* list = RGUIDropdown::CreateDropdownList(templateObject, parent);
    // When the base makes no list, the nodes count as closed.
    SetShowStatus(list != nullptr);
    return list;
}

void RGUIDropdownEx::DestroyDropdownList(RGUINode* list) {
    SetShowStatus(false);
    RGUIDropdown::DestroyDropdownList(list);
}

void RGUIDropdownEx::GetInspectorInfo(InspectorInfo& info) const {
    // The lists below are appended to, so whatever the caller's `info` already held must go first.
    info = {};
    RGUIDropdown::GetInspectorInfo(info);
    const auto objectOf = [](const Handle<RGUINode>& node) { return node ? node.Get()->GetGameObject() : nullptr; };
    for (const Handle<RGUINode>& node : switchedNodes.GetActives()) info.activeGameObjects.push_back(objectOf(node));
    for (const Handle<RGUINode>& node : switchedNodes.GetDeactives())
        info.inactiveGameObjects.push_back(objectOf(node));
}

}  // namespace skiff
