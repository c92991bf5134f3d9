/*
 * Makes a panel's row of buttons by copying a template and placing the copies behind the parent
 * button. Begin() must come first to set template and position, Add() follows once per button, and
 * End() hides the template and marks the row as created. Forget() undoes this, so that a new row
 * can be built.
 */
#include "devtools/profiling/panels/panel_buttons.h"

#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "object/node_objects.h"
#include "object/node_tree.h"
#include "object/view_contracts.h"
#include "ui/widgets/controls/button.h"

namespace skiff {

void PanelButtons::Begin(host::GameObject* newTemplate, IButton* parentButton) {
    buttonTemplate = newTemplate;
    parentIndex = parentButton && parentButton->GetTransform() ? parentButton->GetTransform()->GetSiblingIndex() : 0;
    if (buttonTemplate) buttonTemplate->SetActive(true);
}

// Returns null if there is no template or the copy has no button, and then records nothing.
IButton* PanelButtons::Add(std::string_view label, std::function<void()> onClick) {
    if (!buttonTemplate) return nullptr;
    // The copy keeps the template's host components as they are: its record gives no defaults to reset them to.
    RGUINodeTree::donotResetOrvelComponent = true;
    RGUINode* copy = RGUIGameObjects::InstantiateNode(buttonTemplate, buttonTemplate->GetTransform()->GetParent());
    RGUINodeTree::donotResetOrvelComponent = false;
    RGUIButton* button = copy ? copy->GetCom<RGUIButton>() : nullptr;
    if (!button) return nullptr;
    // Recorded before it is placed, so the size counts this copy: with the parent at 4 the copies
    // go to 5, 6 and so on.
    viewList.emplace_back(copy->GetGameObject());
    copy->SetTransformSiblingIndex(parentIndex + static_cast<int>(viewList.size()));
    button->SetButtonText(label);
    button->AddClickListener(std::move(onClick));
    return button;
}

void PanelButtons::End() {
    if (buttonTemplate) buttonTemplate->SetActive(false);
    isCreated = true;
}

void PanelButtons::SetActive(bool isActive) const {
    for (const Ref<host::GameObject>& object : viewList) {
        if (object) object->SetActive(isActive);
    }
}

void PanelButtons::Forget() {
    SetActive(false);
    // The handlers hold their recorder; the window's buttons outlive it.
    for (const Ref<host::GameObject>& object : viewList) {
        RGUINode* node = object ? RGUINodeTree::GetNodeInGo(object.Get()) : nullptr;
        if (RGUIButton* button = node ? node->GetCom<RGUIButton>() : nullptr) button->AddClickListener({});
    }
    viewList.clear();
    isCreated = false;
}

// Accepts null because Add() may have returned it.
void SetLabel(IButton* button, std::string_view label) {
    if (button) button->SetButtonText(label);
}

}  // namespace skiff
