#pragma once

#include "object/data/data_pool.h"

namespace skiff {

struct NameTableItem {
    static constexpr std::string_view kPoolName = "RGUINameTableComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.NamedLinks("entries", abNameStrIds, linkIds);
    }

    std::vector<int> abNameStrIds;
    std::vector<int16_t> linkIds;
};
using RGUINameTableComDataPool = ComDataPool<NameTableItem>;

/// Named links to nodes of the same instance, so that a script gets its handles without searching.
class RGUINameTable final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::NameTable;

    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void Release() override;

    int GetCount() const { return item ? static_cast<int>(item->linkIds.size()) : 0; }
    // The name a link was given, whether or not it resolved; none for an index out of range.
    std::optional<std::string_view> GetLinkNodeName(int index) const;
    // Null for an index out of range, a link that did not resolve, and a node that has been destroyed since.
    RGUINode* GetLinkNode(int index) const;
    host::GameObject* GetLinkNodeGo(int index) const;
    /// Every entry's name and node, in order, for the inspector.
    void GetInspectorInfo(std::vector<std::string_view>& names, std::vector<RGUINode*>& nodes) const;

private:
    const NameTableItem* item = nullptr;
    std::vector<std::string> names;
    std::vector<Handle<RGUINode>> linkNodes;
};

}  // namespace skiff
