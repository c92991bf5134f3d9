/*
 * Resolves a node's named links once, then answers by index. `ReadInPool` picks the item and
 * copies the names, and `OnLinkInNodeTree` later turns the link ids into handles; between the two,
 * names can be read but the nodes are still null.
 */
#include "object/name_table.h"

#include "object/node.h"

namespace skiff {

void RGUINameTable::ReadInPool(int index) {
    item = &RGUINameTableComDataPool::GetItem(*this, index);
    // The names are taken now: a language change that later replaces a shared string must not rename an entry that
    // scripts look up by name.
    names.reserve(item->abNameStrIds.size());
    for (const int id : item->abNameStrIds) names.push_back(rguiData->GetString(id));
}

void RGUINameTable::OnLinkInNodeTree() {
    // A link that finds no node still adds an entry, which keeps the positions in step with
    // `names`.
    for (int i = 0; i < GetCount(); ++i) linkNodes.emplace_back(node->GetLinkEntityNode(item->linkIds[i]));
}

void RGUINameTable::Release() {
    item = nullptr;
    names.clear();
    linkNodes.clear();
}

std::optional<std::string_view> RGUINameTable::GetLinkNodeName(int index) const {
    if (index < 0 || index >= GetCount()) return std::nullopt;
    return names[index];
}

RGUINode* RGUINameTable::GetLinkNode(int index) const {
    RGUINode* linked = index >= 0 && index < std::ssize(linkNodes) ? linkNodes[index].Get() : nullptr;
    return linked && !linked->IsDestroy() ? linked : nullptr;
}

host::GameObject* RGUINameTable::GetLinkNodeGo(int index) const {
    const RGUINode* linked = GetLinkNode(index);
    return linked ? linked->GetGameObject() : nullptr;
}

void RGUINameTable::GetInspectorInfo(std::vector<std::string_view>& names, std::vector<RGUINode*>& nodes) const {
    // Clears the caller's list: the parameter hides the member `names`, which `GetLinkNodeName`
    // still reads below.
    names.clear();
    nodes.clear();
    for (int i = 0; i < GetCount(); ++i) {
        names.push_back(*GetLinkNodeName(i));
        nodes.push_back(GetLinkNode(i));
    }
}

}  // namespace skiff
