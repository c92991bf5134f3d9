#include "object/execute_event.h"

#include "host/input/event_system.h"
#include "object/com_block.h"
#include "object/node_tree.h"

namespace skiff {

void RGUIExcuteEvent::GetEventList(host::GameObject& object, host::UiEventKind kind,
                                   std::vector<host::UiHandler*>& results) {
    if (const RGUINode* node = RGUINodeTree::GetNodeInGo(&object); node && node->IsActive()) {
        for (RGUICom* com : node->comBlock->GetComs()) {
            auto* handler = com->isEnabled ? dynamic_cast<host::UiHandler*>(com) : nullptr;
            if (handler && handler->Handles(kind)) results.push_back(handler);
        }
    }
    // The app's own host behaviours on the object hear events too, after the node's components.
    host::EventSystem::GetBehaviourHandlers(object, kind, results);
}

}  // namespace skiff
