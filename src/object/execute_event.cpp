#include "object/execute_event.h"

#include "object/com_block.h"
#include "object/node_tree.h"

namespace skiff {

void RGUIExcuteEvent::GetEventList(host::GameObject& object, host::UiEventKind kind,
                                   std::vector<host::UiHandler*>& results) {
    const RGUINode* node = RGUINodeTree::GetNodeInGo(&object);
    if (!node || !node->IsActive()) return;
    for (RGUICom* com : node->comBlock->GetComs()) {
        auto* handler = com->isEnabled ? dynamic_cast<host::UiHandler*>(com) : nullptr;
        if (handler && handler->Handles(kind)) results.push_back(handler);
    }
}

}  // namespace skiff
