/*
 * Wakes or destroys a group of nodes in passes over `waitNodes`, and resolves link ids to nodes
 * meanwhile. The order of use is `Take`, `InitInfo`, adding nodes, `AwakeNodes` or `DestroyNodes`,
 * and `GiveBack`. An entry counts only while its node still points back to the batch, so a node
 * can be withdrawn by changing that pointer, without touching the list. Link caches and spare
 * batches live in one file-wide `state`; a cache outlasts the batch that filled it, until
 * `DestroyNodes` or `OnGameStop` drops it.
 */
#include "object/batcher.h"

#include "assets/instance_pools.h"
#include "host/base/log.h"
#include "host/base/storage.h"
#include "object/entity.h"
#include "object/node_tree.h"
#include "render/pipeline/object_names.h"

namespace skiff {
namespace {

using Flag = RGUINodeFlag;

constexpr int kLinkTableStep = 100;
constexpr int kSuspiciousBatchCount = 256;

/// The nodes of one instance that are linked to from outside their referrer's subtree.
class LinkCache {
public:
    RGUINode* Find(int linkId) const {
        const auto entry = std::ranges::lower_bound(entries, linkId, {}, &Entry::linkId);
        return entry != entries.end() && entry->linkId == linkId ? entry->node.Get() : nullptr;
    }

    // Keeps `entries` sorted for the binary search; the first node stored under an id stays.
    void Add(int linkId, RGUINode* node) {
        const auto entry = std::ranges::lower_bound(entries, linkId, {}, &Entry::linkId);
        if (entry == entries.end() || entry->linkId != linkId) entries.insert(entry, {linkId, node});
    }

    void Clear() { entries.clear(); }

private:
    struct Entry {
        int linkId;
        Handle<RGUINode> node;
    };

    std::vector<Entry> entries;
};

using LinkCaches = std::unordered_map<int, LinkCache>;

struct State {
    int incId = 0;
    Storage<RGUINodeTreeBatcher> batcherPool;
    LinkCaches treeLinkNodeDict;
    // Map entries taken out of `treeLinkNodeDict`, kept with their cleared caches so that the
    // vectors' memory is used again.
    std::vector<LinkCaches::node_type> nodeDictPool;
};

State state;

LinkCache& GetOrAddCache(int treeLinkInfoId) {
    if (!state.nodeDictPool.empty() && !state.treeLinkNodeDict.contains(treeLinkInfoId)) {
        // A key may be changed only while its entry is outside a map. The `contains` check matters
        // too, since inserting under an existing key would fail and lose the spare.
        state.nodeDictPool.back().key() = treeLinkInfoId;
        state.treeLinkNodeDict.insert(std::move(state.nodeDictPool.back()));
        state.nodeDictPool.pop_back();
    }
    return state.treeLinkNodeDict[treeLinkInfoId];
}

void DropCache(int treeLinkInfoId) {
    LinkCaches::node_type entry = state.treeLinkNodeDict.extract(treeLinkInfoId);
    if (!entry) return;
    entry.mapped().Clear();
    state.nodeDictPool.push_back(std::move(entry));
}

void Awaken(RGUINode& node) {
    if (!node.HasFlag(Flag::Awake)) {
        node.SetActiveState(ActiveState::UnAwake);
        return;
    }
    node.SetActiveState(ActiveState::Awake);
    node.comBlock->OnAwakeInNodeTree();
    if (node.GetEntity()->IsActiveAndEnabled()) node.SetFlag(Flag::AwakeAndWaitEnable);
}

void Enable(RGUINode& node) {
    // Asked again, because a callback since the awake sweep may have switched the node off.
    if (!node.GetEntity()->IsActiveAndEnabled()) {
        node.SetActiveState(ActiveState::Disable);
        return;
    }
    if (node.HasFlag(Flag::WaitDestroyGo)) {
        Log::Error("[RGUINodeTree] AwakeNodes BigBug!! 当前节点正在等待Destroy: {0}", node.GetName());
    }
    node.SetActiveState(ActiveState::Enable);
    node.comBlock->OnEnableInNodeTree();
}

}  // namespace

// A batch is numbered when it is made. Those pooled in an earlier run keep their numbers, so that the count starts
// again with the batches that this run has to make.
RGUINodeTreeBatcher* RGUINodeTreeBatcher::Take() {
    RGUINodeTreeBatcher* batch = state.batcherPool.Acquire();
    if (batch->id == 0) {
        batch->id = ++state.incId;
        if (batch->id >= kSuspiciousBatchCount)
            Log::Error("[RGUINodeTreeBatcher] batcher数量太多，检查是否异常 : {0}", batch->id);
    }
    return batch;
}

void RGUINodeTreeBatcher::GiveBack(RGUINodeTreeBatcher* batch) {
    batch->Clear();
    state.batcherPool.Release(batch);
}

void RGUINodeTreeBatcher::OnGameStop() {
    state.incId = 0;
    state.treeLinkNodeDict.clear();
    state.batcherPool.ForEach([](Pooled* pooled) { GiveBack(static_cast<RGUINodeTreeBatcher*>(pooled)); });
}

// Keeps `id` and `linkCapacity`, so a pooled batch is not numbered again and reports a large tree
// only when it outgrows the earlier one.
void RGUINodeTreeBatcher::Clear() {
    waitNodes.clear();
    linkNodes.clear();
    awakeNodeCount = 0;
    InitInfo(0, 0, false);
}

void RGUINodeTreeBatcher::InitInfo(int linkInfoId, int firstLinkId, bool useNodeCache) {
    treeLinkInfoId = linkInfoId;
    rootLinkId = firstLinkId;
    isOpenNodeCache = useNodeCache;
}

void RGUINodeTreeBatcher::InitInfo(const RGUIEntity& rootEntity) {
    InitInfo(rootEntity.treeLinkInfoId, rootEntity.linkId,
             rootEntity.componentGroupId & ComponentTypeMask(ComType::RectTransform));
}

// Awakening

void RGUINodeTreeBatcher::AddAwakeNode(RGUINode* node) {
    node->awakeBathcher = this;
    waitNodes.push_back(node);
    const int linkId = node->entity->linkId;
    // Such a node is awakened with the rest but cannot be found by link id, and does not count
    // towards the range in `GetLinkEntityNode`.
    if (linkId < 0) return;

    ++awakeNodeCount;
    if (linkId >= linkCapacity) GrowLinkTable(*node);
    // Gaps are null: id 5 in a table of 3 makes it 6 long, with 3 and 4 empty until their nodes
    // come.
    if (linkId >= std::ssize(linkNodes)) linkNodes.resize(linkId + 1);
    linkNodes[linkId] = node;
}

void RGUINodeTreeBatcher::GrowLinkTable(const RGUINode& node) {
    const int linkId = node.entity->linkId;
    // Only the threshold for the next report, as the vector grows by itself. Id 1024 sets it to
    // 1124, so ids up to 1123 then pass silently.
    linkCapacity = linkId + kLinkTableStep;
    if (!linkNodes.empty() && linkNodes[0]) {
        Log::Error("[RGUINodeTreeBatcher]扩容！！！预设节点超过1024, {0}/{1}, 根节点：{2}", linkCapacity, linkId,
                   linkNodes[0]->GetName());
    } else {
        Log::Error("[RGUINodeTreeBatcher]扩容！！！预设节点超过1024, {0}/{1}, 节点：{2}", linkCapacity, linkId,
                   node.GetName());
    }
}

void RGUINodeTreeBatcher::AwakeNodes() {
    // Callbacks may change any node's state, so each sweep takes only those that are still where it expects them.
    const auto sweep = [this](auto visit) {
        // By index, with the size read anew each time, so the loop stays valid if a callback adds
        // to `waitNodes`.
        for (std::size_t i = 0; i < waitNodes.size(); ++i) {
            if (waitNodes[i]->awakeBathcher == this) visit(*waitNodes[i]);
        }
    };
    sweep([](RGUINode& node) {
        node.entity->OnReadComBlockData();
        RGUINodeTree::SetDirty(&node);
    });
    sweep([](RGUINode& node) {
        if (node.activeState == ActiveState::None) node.comBlock->OnLinkInNodeTree();
    });
    sweep([](RGUINode& node) {
        if (node.activeState == ActiveState::None) Awaken(node);
    });
    sweep([](RGUINode& node) {
        node.ClearFlag(Flag::AwakeAndWaitEnable);
        if (node.activeState == ActiveState::Awake) Enable(node);
        // Switched on by a callback while it could not yet hear of it.
        if (node.activeState == ActiveState::UnAwake && node.entity->IsActiveAndEnabled())
            RGUINodeTree::OnEntityEnable(&node);
    });
    sweep([](RGUINode& node) { node.awakeBathcher = nullptr; });
}

RGUINode* RGUINodeTreeBatcher::GetLinkEntityNode(int linkId, bool needCache) {
    if (linkId < 0) return nullptr;
    // A batch's own ids are taken to run without gaps from `rootLinkId`: with a root of 40 and 10
    // nodes, 40 to 49 are looked up in the table, 12 or 50 in the cache.
    if (isOpenNodeCache && (linkId < rootLinkId || linkId >= rootLinkId + awakeNodeCount)) return FindInCache(linkId);

    RGUINode* node = linkId < std::ssize(linkNodes) ? linkNodes[linkId] : nullptr;
    // Only a batch that starts at link id 0 fills the cache; one that starts further down just
    // reads it.
    if (isOpenNodeCache && needCache && rootLinkId == 0) GetOrAddCache(treeLinkInfoId).Add(linkId, node);
    return node;
}

RGUINode* RGUINodeTreeBatcher::FindInCache(int linkId) const {
    const auto cache = state.treeLinkNodeDict.find(treeLinkInfoId);
    if (cache != state.treeLinkNodeDict.end()) return cache->second.Find(linkId);
    // Reached only when the instance has no cache at all; an id missing from an existing cache
    // gives null without a report. The batch must hold a node by now, since the first is named.
    Log::Error("[RGUINodeTreeBatcher] GetLinkEntityNode失败！{0}, {1}, {2}, {3}", waitNodes.front()->GetName(), linkId,
               rootLinkId, awakeNodeCount);
    return nullptr;
}

// Destruction

void RGUINodeTreeBatcher::AddDestroyNode(RGUINode* node) {
    if (node->IsDestroy()) {
        return Log::Error("[RGUINodeTreeBatcher] AddDestroyNode BigBug!!! Go已经被释放 {0}, {1}, {2}", node->GetName(),
                          node->activeState, node->nodeId);
    }
    // A node that has only just become inactive is about to hear of it.
    if (node->activeState == ActiveState::Enable && node->entity->IsActiveAndEnabled()) {
        Log::Error("[RGUINodeTreeBatcher] AddDestroyNode BigBug!!! 当前是Enable状态! {0}, {1}, {2}", node->GetName(),
                   node->activeState, node->nodeId);
    }
    node->destoryBatcher = this;
    // Together with the batcher this names the one valid entry. A node added at 2 and again at 7
    // fails `Holds(2)`, so it is destroyed once, at its later place.
    node->destroyIndex = static_cast<int>(waitNodes.size());
    node->SetFlag(Flag::WaitDestroyGo);
    waitNodes.push_back(node);
}

bool RGUINodeTreeBatcher::Holds(int index) const {
    return waitNodes[index]->destoryBatcher == this && waitNodes[index]->destroyIndex == index;
}

bool RGUINodeTreeBatcher::CanDestroy(const RGUINode& node) const {
    // A node that is still being made belongs to its job, which will find out and fail.
    if (node.activeState == ActiveState::None && node.awakeBathcher) return false;
    if (node.activeState == ActiveState::Enable) {
        Log::Error("[RGUINodeTreeBatcher] DestroyNodes BigBug!!! 当前是Enable状态! {0}, {1}, {2}, {3}, {4}",
                   node.GetName(), node.activeState, node.nodeId, node.entity->IsActiveAndEnabled(),
                   waitNodes.front()->GetName());
        return false;
    }
    // Parents come first in the list, so a destroyed one is already marked when its child is
    // asked. A node without the root flag must have a parent.
    if (node.HasFlag(Flag::WaitDestroyGoRoot) || node.parent->IsDestroy()) return true;
    Log::Error(
        "[RGUINodeTreeBatcher] DestroyNodes BigBug!!! 父节点不处于Destroy状态, 可能救活或加到另一个bather, "
        "但该节点并未跟随到 {0}, {1}, {2}, {3}",
        node.nodeId, node.GetName(), node.activeState, node.nodeId);
    return false;
}

void RGUINodeTreeBatcher::DestroyNodes() {
    // Comes first, so that the callbacks below cannot resolve links through the old cache.
    DropCache(treeLinkInfoId);

    for (int i = 0; i < std::ssize(waitNodes); ++i) {
        if (!Holds(i)) continue;
        RGUINode& node = *waitNodes[i];
        node.isDestroyDeferred = !CanDestroy(node);
        if (node.isDestroyDeferred) continue;

        // From here on nothing that its components do can rescue the node or switch it on.
        node.SetFlag(Flag::WaitDestroyGoRoot | Flag::ForceActiveOff);
        node.Unlink();
        node.SetGoActive(false);

        // Relies on the order of `ActiveState`: components that never heard of an awakening are
        // not told of the end.
        if (node.activeState >= ActiveState::Awake) node.comBlock->OnDestroyInNodeTree();
        node.SetActiveState(ActiveState::Destroy);
        node.OnRemoveLuaReference();
        GameObjects::OnDestroyRGUIGo(node.heldObject.GetEvenIfDestroyed(), node.nodeId);
        RGUINodeTree::OnDestroyNodeGo(node);
        if (const host::GameObject* object = node.GetGameObject()) ObjectNames::Instance().RemoveObject(*object);
    }

    // Collected first and rehomed after the loop, so that the batch's nodes have lost their
    // destroy marks before `Rehome` runs.
    std::vector<RGUINode*> stranded;
    for (int i = 0; i < std::ssize(waitNodes); ++i) {
        if (!Holds(i)) continue;
        RGUINode& node = *waitNodes[i];
        node.destoryBatcher = nullptr;
        node.ClearFlag(Flag::WaitDestroyGo | Flag::WaitDestroyGoRoot);
        // Survivors only: those cut from the chain or left under a destroyed parent need a new
        // place; the others stay where they are.
        if (!node.IsDestroy() && (!node.isInChain || node.parent->IsDestroy())) stranded.push_back(&node);
    }
    for (RGUINode* node : stranded) RGUINodeTree::Rehome(*node);
}

}  // namespace skiff
