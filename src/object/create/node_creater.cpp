#include "object/create/node_creater.h"

#include "host/base/log.h"
#include "object/batcher.h"
#include "object/create/game_object_pool.h"
#include "object/data/data.h"
#include "object/entity.h"
#include "object/node_tree.h"

namespace skiff {

void RGUINodeCreater::Create(std::span<const Ref<host::GameObject>> rangeObjects, const NodeTreeItem& tree,
                             host::Transform* parent, int firstLinkId) {
    Clear();
    objects = rangeObjects;
    treeInfo = &tree;
    rootParent = parent;
    startIndex = firstLinkId;
    batcher = RGUINodeTreeBatcher::Take();
    createState = CreateState::Creating;
}

void RGUINodeCreater::Clear() {
    if (batcher) RGUINodeTreeBatcher::GiveBack(std::exchange(batcher, nullptr));
    objects = {};
    cacheTempNodes.clear();
    treeInfo = nullptr;
    rootParent = nullptr;
    startIndex = 0;
    createState = CreateState::None;
}

int RGUINodeCreater::GetParentIndex(int index) const {
    return treeInfo->nodes[startIndex + index].parent - startIndex;
}

int RGUINodeCreater::UpdateCreate(int budget) {
    int cost = 0;
    for (; cost < budget && createState == CreateState::Creating; ++cost) {
        CreateNextNode();
        if (cacheTempNodes.size() == objects.size()) createState = CreateState::CreateEndButNotUse;
    }
    return cost;
}

void RGUINodeCreater::CreateNextNode() {
    const int index = static_cast<int>(cacheTempNodes.size());
    const bool isRoot = index == 0;
    RGUINode* parentNode = isRoot ? RGUINodeTree::GetNodeInGo(rootParent ? rootParent->GetGameObject() : nullptr)
                                  : cacheTempNodes[GetParentIndex(index)];
    if (!parentNode) parentNode = RGUINode::rootNode;

    RGUINode* node = RGUINodeTree::CreateNode(objects[index]->GetTransform(), parentNode, *batcher, true);
    cacheTempNodes.push_back(node);
    node->entity->createFlag &= ~NodeCreateFlag::NodeAsyncCreating;
    if (HasAny(node->entity->createFlag, NodeCreateFlag::Disable) ||
        (!isRoot && !parentNode->HasFlag(RGUINodeFlag::Awake))) {
        node->ClearFlag(RGUINodeFlag::Awake);
    }
    node->transform->SetParent(isRoot ? rootParent : parentNode->transform, false);
}

bool RGUINodeCreater::IsRootDestroyed() const {
    return !cacheTempNodes.empty() && cacheTempNodes[0]->isDestroyDeferred;
}

RGUINode* RGUINodeCreater::GetAndUseRootNode() {
    if (!IsCanUse()) return nullptr;
    RGUINode* root = cacheTempNodes[0];
    OnCreateComplete();
    createState = CreateState::CreateEndAndUse;
    return root;
}

void RGUINodeCreater::OnCreateComplete() {
    // Backwards, so that each count is whole before it is added, and the root switches all on in one cascade.
    for (int index = static_cast<int>(cacheTempNodes.size()) - 1; index >= 0; --index) {
        RGUINode& node = *cacheTempNodes[index];
        // Only a node with a place in the link table adds to its parent's span, as in a build made at once.
        if (index > 0 && node.entity->linkId >= 0)
            cacheTempNodes[GetParentIndex(index)]->linkChildrenCount += node.linkChildrenCount + 1;
        if (!HasAny(node.entity->createFlag, NodeCreateFlag::Disable)) node.SetGoActive(true);
    }
    RGUINodeTreeBatcher* batch = std::exchange(batcher, nullptr);
    batch->InitInfo(*cacheTempNodes[0]->entity);
    batch->AwakeNodes();
    RGUINodeTreeBatcher::GiveBack(batch);
}

bool RGUINodeCreater::TryCancelAsyncCreate(bool isReleaseNode) {
    if (createState != CreateState::Creating && createState != CreateState::CreateEndButNotUse) return false;

    // Without their batch the nodes are no longer spared by a destroy batch, not even by one that has just passed them.
    for (RGUINode* node : cacheTempNodes) {
        node->awakeBathcher = nullptr;
        if (node->isDestroyDeferred && node->destoryBatcher) node->destoryBatcher->AddDestroyNode(node);
    }
    if (isReleaseNode || IsRootDestroyed()) ReleaseCreatedNodes();
    for (const Ref<host::GameObject>& object : objects.subspan(cacheTempNodes.size())) DiscardObject(object.Get());
    Clear();
    return true;
}

void RGUINodeCreater::ReleaseCreatedNodes() {
    for (size_t index = cacheTempNodes.size(); index-- > 0;) {
        RGUINode& node = *cacheTempNodes[index];
        host::GameObject* object = objects[index].Get();
        // A node that no longer stands for its object, or is being destroyed with it, is not ours to pool.
        if (!object || node.entity != RGUIEntity::Of(object) || node.HasFlag(RGUINodeFlag::WaitDestroyGo)) continue;
        // Pooling a node twice, or one in use, would hand it out to two owners.
        if (node.HasFlag(RGUINodeFlag::WaitRelease)) {
            Log::Error("[RGUINodeCreater] TryCancelAsyncCreate, BigBug!!!, node已经在等待释放，不能回池!! {0}, {1}",
                       node.GetName(), object->GetName());
            continue;
        }
        if (node.activeState != ActiveState::None) {
            Log::Error("[RGUINodeCreater] TryCancelAsyncCreate, BigBug!!!, node已经被使用，不能回池!! {0}, {1}",
                       node.GetName(), object->GetName());
            continue;
        }
        node.Unlink();
        node.SetFlag(RGUINodeFlag::WaitRelease);
        // Whoever was given the root early may have hung nodes of their own here.
        while (node.firstChild) RGUINodeTree::Rehome(*node.firstChild);
        node.OnRemoveLuaReference();
        RGUINodeTree::ReleaseNode(node);
    }
}

void RGUINodeCreater::DiscardObject(host::GameObject* object) {
    RGUIEntity* entity = RGUIEntity::Of(object);
    if (!entity) return;
    RGUIGameObjectPool::AddGoBackPoolGo(object, entity->componentGroupId, true, 1);
    entity->Release();
}

}  // namespace skiff
