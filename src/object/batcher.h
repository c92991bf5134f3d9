#pragma once

#include <vector>

#include "object/node.h"

namespace skiff {

/// The nodes that come to life together, or are destroyed together.
///
/// An awake batch runs four sweeps (read, link, awake, enable), each over all of its nodes before the next begins, and
/// resolves link ids meanwhile. Links that lead out of a node's own subtree are remembered for the instance, so that a
/// later clone of that subtree can resolve them too.
class RGUINodeTreeBatcher final : public Pooled {
public:
    static RGUINodeTreeBatcher* Take();
    static void GiveBack(RGUINodeTreeBatcher* batch);
    static void OnGameStop();

    void InitInfo(int linkInfoId, int firstLinkId, bool useNodeCache);
    /// The same from the first node's entity. Only UI instances use the cache.
    void InitInfo(const RGUIEntity& rootEntity);

    void AddAwakeNode(RGUINode* node);
    void AwakeNodes();
    RGUINode* GetLinkEntityNode(int linkId, bool needCache);

    /// A parent must be added before its children.
    void AddDestroyNode(RGUINode* node);
    void DestroyNodes();

private:
    static constexpr int kUsualLinkCount = 1024;

    void Clear();
    void GrowLinkTable(const RGUINode& node);
    RGUINode* FindInCache(int linkId) const;
    /// Whether the entry at `index` still stands.
    bool Holds(int index) const;
    bool CanDestroy(const RGUINode& node) const;

    int id = 0;
    std::vector<RGUINode*> waitNodes;
    /// By link id; only as long as this use needs.
    std::vector<RGUINode*> linkNodes;
    int linkCapacity = kUsualLinkCount;
    int awakeNodeCount = 0;
    bool isOpenNodeCache = false;
    int rootLinkId = 0;
    int treeLinkInfoId = 0;
};

}  // namespace skiff
