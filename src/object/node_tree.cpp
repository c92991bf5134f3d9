#include "object/node_tree.h"

#include "core/scheduling/frame_time.h"
#include "core/system_infos.h"
#include "host/base/log.h"
#include "host/base/storage.h"
#include "loading/cache/memory_pressure.h"
#include "object/batcher.h"
#include "object/create/game_object_pool.h"
#include "object/depth_queues.h"
#include "object/entity.h"
#include "object/object_engine.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_renderer.h"
#include "ui/canvas/grey.h"
#include "ui/canvas/rect_transform.h"

namespace skiff {
namespace {

using Flag = RGUINodeFlag;

/// Nodes released each frame, by memory capacity: the less there is, the sooner it should come back.
constexpr int kReleaseBudgets[] = {60, 30, 15, 8};
/// For a desktop whose frames are long anyway.
constexpr int kLongFrameReleaseBudget = 1000;

struct State {
    bool isInitialized = false;
    int nodeIncId = 0;
    int totalNodeCount = 0;
    int poolNodeCount = 0;
    int waitReleaseNodeCount = 0;
    /// Above 0 while a destroy request moves its object out of the way, which the nodes must not follow.
    int isInDstroyNodeIntoPoolStateCount = 0;
    ReusedQueue<RGUINodeTreeBatcher*> waitDestoryBatchers;
    ByDepth<ReusedQueue<RGUINode*>> waitReleaseQueue;

    // These last from run to run.
    RGUINode root;
    Storage<RGUINode> nodePool;
};

State state;

RGUINode* GetParentNodeOf(const host::Transform& transform) {
    const host::Transform* parent = transform.GetParent();
    RGUINode* node = parent ? RGUINodeTree::GetNodeInGo(parent->GetGameObject()) : nullptr;
    return node ? node : RGUINode::rootNode;
}

RGUINode* TakeNode() {
    state.poolNodeCount > 0 ? --state.poolNodeCount : ++state.totalNodeCount;
    RGUINode* node = state.nodePool.Acquire();
    node->nodeId = ++state.nodeIncId;
    return node;
}

/// An object keeps the node that it has; debug mode reports one that is asked to take a second.
bool HasNodeAlready(const host::GameObject& object) {
    const RGUIEntity* entity = RGUIEntity::Of(&object);
    if (!entity || !entity->node) return false;
    if (RGUIEngine::isDebug) {
        Log::Error("[RGUINodeTree] CreateNode BigBug!!!，Go可能非法复用导致重复创建对应的Node节点: {0}",
                   object.GetName());
    }
    return true;
}

/// Gives each child of the transform a node, and counts those that belong to a template.
void CreateChildNodes(RGUINode& node, RGUINodeTreeBatcher& batch) {
    for (host::Transform* child = node.transform->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (HasNodeAlready(*child->GetGameObject())) continue;
        const RGUINode* childNode = RGUINodeTree::CreateNode(child, &node, batch, false);
        if (childNode->GetEntity()->linkId >= 0) node.linkChildrenCount += childNode->linkChildrenCount + 1;
    }
}

/// Children before their parents.
void CollectSubtree(RGUINode& node, std::vector<RGUINode*>& nodes) {
    for (RGUINode* child = node.firstChild; child; child = child->nextBrother) {
        CollectSubtree(*child, nodes);
        nodes.push_back(child);
    }
}

/// The list is made first, because the callbacks may move nodes about.
void SimulateStep(ActiveState from, ActiveState to, void (RGUIComBlock::*step)()) {
    std::vector<RGUINode*> nodes;
    CollectSubtree(state.root, nodes);
    for (RGUINode* node : nodes) {
        if (node->activeState != from) continue;
        node->SetActiveState(to);
        (node->comBlock->*step)();
    }
}

void ReportBadParent(const RGUINode& node) {
    const host::Transform* hostParent = node.transform->GetParent();
    host::GameObject* object = hostParent ? hostParent->GetGameObject() : nullptr;
    if (RGUIEngine::isDebug && RGUIGameObjectPool::IsDebugInPool(object)) {
        Log::Error("[RGUINodeTree] OnEntityTransformParentChanged BigBug!!, 父节点已在池中: {0}, {1}", node.GetName(),
                   object->GetName());
    }
    if (RGUIEngine::isDebug && RGUIGameObjectPool::IsDebugInWaitBackPool(object)) {
        Log::Error("[RGUINodeTree] OnEntityTransformParentChanged BigBug!!, 父节点正在回池{0}, {1}, {2}",
                   node.GetName(), object->GetName(), node.GetDebugName());
    }

    const RGUIEntity* entity = RGUIEntity::Of(object);
    const RGUINode* parent = entity ? entity->node : nullptr;
    if (!parent) return;
    if (parent->IsDestroy()) {
        Log::Error(
            "[RGUINodeTree] OnEntityTransformParentChanged, BigBug!!!! 将go挂载到了一个已被释放的物体上: {0}, {1}, "
            "{2}, {3}, {4}",
            node.GetName(), node.flag, parent->GetName(), parent->flag, parent->activeState);
    }
    if (parent->HasFlag(Flag::WaitRelease)) {
        Log::Error(
            "[RGUINodeTree] OnEntityTransformParentChanged, BigBug!!!! 将go挂载到了一个已待清理的Node上: {0}, {1}, "
            "{2}, {3}, {4}",
            node.GetName(), node.flag, parent->GetName(), parent->flag, parent->activeState);
    }
}

}  // namespace

void RGUINodeTree::Initialize() {
    state.isInitialized = true;
    state.nodePool.Renew();
    state.root.Clear();
    RGUINode::rootNode = &state.root;
}

void RGUINodeTree::OnGameStop() {
    if (!state.isInitialized) return;
    UpdateDestroyNodes();
    SimulateStep(ActiveState::Enable, ActiveState::Disable, &RGUIComBlock::OnDisableInNodeTree);
    // What those callbacks asked to destroy has left the tree, and would be missed.
    UpdateDestroyNodes();
    SimulateStep(ActiveState::Disable, ActiveState::Destroy, &RGUIComBlock::OnDestroyInNodeTree);
    state.isInitialized = false;

    // An object that survives the restart must not lead to a node of the next run.
    state.nodePool.ForEach([](Pooled* pooled) {
        if (RGUIEntity* entity = static_cast<RGUINode*>(pooled)->entity) {
            entity->node = nullptr;
            entity->comBlock = nullptr;
        }
    });
    state.nodeIncId = state.totalNodeCount = state.poolNodeCount = state.waitReleaseNodeCount = 0;
    state.waitDestoryBatchers = {};
    state.waitReleaseQueue.Clear();
    ResetUIPass();
}

int RGUINodeTree::GetTotalNodeCount() {
    return state.totalNodeCount;
}

int RGUINodeTree::GetWaitReleaseNodeCount() {
    return state.waitReleaseNodeCount;
}

int RGUINodeTree::GetPoolNodeCount() {
    return state.poolNodeCount;
}

// Creation

RGUINode* RGUINodeTree::GetNodeInGo(const host::GameObject* object) {
    const RGUIEntity* entity = RGUIEntity::Of(object);
    return entity && entity->node && !entity->node->HasFlag(Flag::WaitRelease) ? entity->node : nullptr;
}

RGUINode* RGUINodeTree::CreateNodes(host::GameObject* object) {
    if (!state.isInitialized || !IsAlive(object)) return nullptr;
    if (HasNodeAlready(*object)) return GetNodeInGo(object);

    host::Transform* transform = object->GetTransform();
    RGUINodeTreeBatcher* batch = RGUINodeTreeBatcher::Take();
    RGUINode* node = CreateNode(transform, GetParentNodeOf(*transform), *batch, false);
    node->FollowHostOrder();
    batch->InitInfo(*node->entity);
    batch->AwakeNodes();
    RGUINodeTreeBatcher::GiveBack(batch);
    return node;
}

RGUINode* RGUINodeTree::CreateNode(host::Transform* transform, RGUINode* parent, RGUINodeTreeBatcher& batch,
                                   bool isInNodeCreater) {
    host::GameObject& object = *transform->GetGameObject();
    RGUIEntity* entity = RGUIEntity::Of(&object);
    if (!entity) entity = object.AddComponent<RGUIEntity>();

    RGUINode* node = TakeNode();
    node->depth = parent->depth + 1;
    parent->AddChildNode(node);
    node->Attach(object, *entity);
    entity->Initialize(node);
    batch.AddAwakeNode(node);

    const bool isUI = entity->componentGroupId & ComponentTypeMask(ComType::RectTransform);
    if (isUI)
        node->canvasNode = entity->componentGroupId & ComponentTypeMask(ComType::Canvas) ? node : parent->canvasNode;
    node->logicRootNode = parent->logicRootNode;
    if (HasAny(entity->createFlag, NodeCreateFlag::LogicRootTransfom)) node->MarkLogicRootTransform();
    node->SetFlag(isUI ? Flag::Awake : Flag::Awake | Flag::IgnoreDirty);

    if (!isInNodeCreater) {
        FollowParentsFate(*node, *parent);
        entity->CalcComponentId();
        CreateChildNodes(*node, batch);
    }
    return node;
}

// Destruction

bool RGUINodeTree::DestroyNodes(host::GameObject* object) {
    const RGUIEntity* entity = RGUIEntity::Of(object);
    if (!entity || !entity->node) return false;
    if (entity->node->IsDestroy()) {
        Log::Error("[RGUINodeTree] DestroyNodes BigBug!!!, 该obj已被删除: {0}, {1}", object->GetName(),
                   entity->node->GetDebugName());
        return false;
    }
    RequestDestroy(*entity->node);
    return true;
}

void RGUINodeTree::RequestDestroy(RGUINode& node) {
    // Marked before anything can call back, so that a second request, or a move, finds the node spoken for. A second
    // request leaves the chains alone, but puts away again what a script may have taken back out meanwhile.
    const bool isRequested = node.HasFlag(Flag::WaitDestroyGoRoot);
    node.SetFlag(Flag::WaitDestroyGoRoot | Flag::ForceActiveOff);
    if (!isRequested) node.parent->RemoveChildNodeInDestroy(&node);
    node.SetGoActive(false);
    if (!state.isInitialized) return;

    if (!node.parent->HasFlag(Flag::LogicRootTransfom)) {
        ++state.isInDstroyNodeIntoPoolStateCount;
        node.transform->SetParent(RGUIGameObjectPool::GetRootTransform(), false);
        --state.isInDstroyNodeIntoPoolStateCount;
    }
    if (isRequested || node.HasFlag(Flag::WaitDestroyGo)) return;

    RGUINodeTreeBatcher* batch = RGUINodeTreeBatcher::Take();
    batch->InitInfo(node.entity->treeLinkInfoId, 0, false);
    batch->AddDestroyNode(&node);
    GetDestroyNodes(node, *batch);
    state.waitDestoryBatchers.Push(batch);
}

void RGUINodeTree::GetDestroyNodes(RGUINode& target, RGUINodeTreeBatcher& batch) {
    for (RGUINode* child = target.firstChild; child; child = child->nextBrother) {
        if (child->IsDie()) continue;
        batch.AddDestroyNode(child);
        GetDestroyNodes(*child, batch);
    }
}

void RGUINodeTree::OnEntityRemoved(RGUINode* node) {
    if (!CanHear(node) || node->HasFlag(Flag::WaitDestroyGo)) return;
    // The host takes the children first, but one batch for the whole subtree is what is wanted.
    while (node->isInChain && node->parent->entity && node->parent->heldObject->IsBeingDestroyed()) node = node->parent;
    RequestDestroy(*node);
}

void RGUINodeTree::UpdateDestroyNodes() {
    for (int count = state.waitDestoryBatchers.GetCount(); count > 0 && !state.waitDestoryBatchers.IsEmpty(); --count) {
        RGUINodeTreeBatcher* batch = state.waitDestoryBatchers.Pop();
        batch->DestroyNodes();
        RGUINodeTreeBatcher::GiveBack(batch);
    }
}

void RGUINodeTree::OnDestroyNodeGo(RGUINode& node) {
    if (node.logicRootNode == &node) ForgetParkedNodes(node);
    ++state.waitReleaseNodeCount;
    node.SetFlag(Flag::WaitRelease);
    state.waitReleaseQueue[node.depth].Push(&node);
    if (node.HasFlag(Flag::LayoutGroupChild)) MarkParentLayoutDirty(&node);
    node.parent = nullptr;
}

void RGUINodeTree::Rehome(RGUINode& node) {
    node.Unlink();
    if (GetParentNodeOf(*node.transform) == RGUINode::rootNode) {
        node.transform->SetParent(RGUIGameObjectPool::GetRootTransform(), false);
    }
    if (node.isInChain) return;
    OnEntityTransformParentChanged(&node);
    node.FollowHostOrder();
}

void RGUINodeTree::Update() {
    UpdateReleaseNodes();
}

void RGUINodeTree::UpdateReleaseNodes() {
    if (state.waitReleaseNodeCount == 0) return;
    const bool isLongFrame = !SystemInfos::s_IsMobileDevice && SRPTime::GetIsExceptionDeltaTime();
    int budget = isLongFrame ? kLongFrameReleaseBudget : kReleaseBudgets[ToUnderlying(WebGLMemory::memoryCapacity)];

    // Deepest first: an object can enter the pool only after its children have left it.
    for (int depth = state.waitReleaseQueue.GetMaxDepth(); depth >= 0; --depth) {
        for (; budget > 0 && !state.waitReleaseQueue[depth].IsEmpty(); --budget) {
            --state.waitReleaseNodeCount;
            ReleaseNode(*state.waitReleaseQueue[depth].Pop());
        }
    }
}

void RGUINodeTree::ReleaseNode(RGUINode& node) {
    node.SetFlag(Flag::WaitRelease);
    RGUIGameObjectPool::AddGoBackPoolNode(&node);
    node.entity->Release();
    node.Clear();
    state.nodePool.Release(&node);
    ++state.poolNodeCount;
}

// Notifications

bool RGUINodeTree::CanHear(const RGUINode* node) {
    return node && state.isInitialized && !node->IsDestroy();
}

void RGUINodeTree::OnEntityEnable(RGUINode* node) {
    if (!CanHear(node)) return;
    if (node->activeState == ActiveState::UnAwake) {
        node->SetActiveState(ActiveState::Awake);
        node->SetFlag(Flag::Awake);
        node->comBlock->OnAwakeInNodeTree();
        // A component may have switched the object off again, which a node that is not yet active does not hear.
        if (node->activeState == ActiveState::Awake && !node->entity->IsActiveAndEnabled()) {
            node->SetActiveState(ActiveState::Disable);
            return;
        }
    }
    if (node->activeState != ActiveState::Awake && node->activeState != ActiveState::Disable) return;
    node->SetActiveState(ActiveState::Enable);
    node->SetFlag(Flag::ActiveStateChange);
    node->comBlock->OnEnableInNodeTree();
    SetDirty(node);
}

void RGUINodeTree::OnEntityDisable(RGUINode* node) {
    if (!CanHear(node) || !node->IsActive()) return;
    SetDirty(node);
    const ActiveState before = node->activeState;
    node->SetActiveState(ActiveState::Disable);
    node->SetFlag(Flag::ActiveStateChange);
    if (before == ActiveState::Enable) node->comBlock->OnDisableInNodeTree();
}

void RGUINodeTree::OnRectTransformDimensionsChange(RGUINode* node) {
    if (!CanHear(node)) return;
    node->SetFlag(Flag::RectTransformDimensionsChange);
    SetDirty(node);
}

void RGUINodeTree::OnCanvasHierarchyChanged(RGUINode* node) {
    if (!CanHear(node)) return;
    node->SetFlag(Flag::CanvasNodeChange);
    SetDirty(node);
}

void RGUINodeTree::OnTransformChildrenChanged(RGUINode* node) {
    if (CanHear(node) && node->rectTransform) RGUICanvasRenderer::OnTransformChildrenChanged(node);
}

void RGUINodeTree::OnEntityTransformParentChanged(RGUINode* node) {
    if (!CanHear(node) || state.isInDstroyNodeIntoPoolStateCount > 0) return;
    // A node whose own destruction was asked for goes wherever it is moved.
    if (node->HasFlag(Flag::WaitDestroyGoRoot)) return;
    // So does one that is carried along by a parent which the running batch has destroyed already.
    if (node->parent->IsDestroy() && node->isInChain && node->parent->transform == node->transform->GetParent()) return;

    RGUINode* newParent = GetParentNodeOf(*node->transform);
    if (newParent == RGUINode::rootNode) ReportBadParent(*node);
    node->SetFlag(Flag::ParentTransformPathChange);
    if (newParent != node->parent || !node->isInChain) {
        if (node->HasFlag(Flag::LayoutGroupChild)) OnLayoutChange(node->parent);
        node->ChangeParentNode(newParent);
        node->SetFlag(Flag::ParentNodeChange);
    } else {
        // Between two host parents without nodes the node stays under the root, but its parent did change.
        if (node->transform->GetParent() != node->parent->transform) node->SetFlag(Flag::ParentNodeChange);
        node->UpdateNodeInParentPathChange();
    }
    FollowParentsFate(*node, *newParent);

    node->ClearFlag(Flag::LayoutGroupChild);
    RGUIGrey::TryResume(node);
    if (node->canvasRenderer) node->canvasRenderer->OnParentChanged();
    if (node->rectTransform) node->rectTransform->OnParentChanged();
    if (RGUICanvas* canvas = node->GetSelfCanvas()) canvas->OnParentChanged();
    SetDirty(node);
}

// A node that moves within the doomed part of the tree joins afresh too, so that it always comes after its parent.
void RGUINodeTree::FollowParentsFate(RGUINode& node, RGUINode& newParent) {
    node.destoryBatcher = nullptr;
    node.ClearFlag(Flag::WaitDestroyGo);
    if (newParent.HasFlag(Flag::WaitDestroyGo)) newParent.destoryBatcher->AddDestroyNode(&node);
}

RGUINodeTree::NodeCounts RGUINodeTree::GetNodeCounts() {
    return {state.totalNodeCount, state.poolNodeCount, state.waitReleaseNodeCount};
}

}  // namespace skiff
