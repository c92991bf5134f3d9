/*
 * Stores or clears the pair of actions that the enable and disable handlers test for null before
 * they call them.
 */
#include "gameplay/ui/cell_node_list.h"

namespace skiff::Vantrel {

void BaseCellNodeList::RegisterEnableCallback(Action enableCllback, Action disableCallback, std::string_view) {
    onEnableCallback = std::move(enableCllback);
    onDisableCallback = std::move(disableCallback);
}

void BaseCellNodeList::UnRegisterEnableCallback() {
    onEnableCallback = nullptr;
    onDisableCallback = nullptr;
}

}  // namespace skiff::Vantrel
