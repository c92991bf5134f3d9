#pragma once

#include <span>
#include <vector>

#include "object/node.h"

namespace skiff {

struct NodeTreeItem;

/// Gives the scene objects of an instance their nodes, a few at a time. The nodes wait in state `None`, out of sight of
/// every walk, until the finished instance is taken; then they all wake together.
class RGUINodeCreater {
public:
    SKIFF_MEMBER_ENUM(CreateState, int32_t, None, Creating, CreateEndButNotUse, CreateEndAndUse);

    /// `rangeObjects` are those of the subtree that starts at link id `firstLinkId`. The caller keeps them, the tree
    /// and the parent alive.
    void Create(std::span<const Ref<host::GameObject>> rangeObjects, const NodeTreeItem& tree, host::Transform* parent,
                int firstLinkId);
    /// Gives the number of nodes made.
    int UpdateCreate(int budget);
    bool IsCanUse() const { return createState == CreateState::CreateEndButNotUse; }
    /// Whether somebody destroyed the instance before it was finished.
    bool IsRootDestroyed() const;
    /// Wakes the instance. Null unless all its nodes are made.
    RGUINode* GetAndUseRootNode();
    /// Without `isReleaseNode`, the nodes made so far stay, to be destroyed with whatever they hang under.
    /// False if there is nothing to cancel.
    bool TryCancelAsyncCreate(bool isReleaseNode);
    void Clear();

    /// Gives up an object of an instance that has no node yet.
    static void DiscardObject(host::GameObject* object);

private:
    void CreateNextNode();
    void OnCreateComplete();
    void ReleaseCreatedNodes();
    /// The position of a node's parent among the objects.
    int GetParentIndex(int index) const;

    std::span<const Ref<host::GameObject>> objects;
    std::vector<RGUINode*> cacheTempNodes;
    const NodeTreeItem* treeInfo = nullptr;
    host::Transform* rootParent = nullptr;
    int startIndex = 0;
    RGUINodeTreeBatcher* batcher = nullptr;
    CreateState createState = CreateState::None;
};

}  // namespace skiff
