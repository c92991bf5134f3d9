/*
 * Builds an instance of a template in resumable steps driven by `createState`. A tree job takes or
 * makes one scene object per node record, hands the list to `nodeCreater` once it is complete, and
 * becomes usable when that has finished; the synchronous call runs the same steps with a huge
 * budget. A prefab job has its copy at once and skips these steps. Each stage tests the state
 * first, so a failed job falls through all of them. A finished instance is handed out once, and
 * cancelling discards what was not handed out.
 */
#include "object/create/game_object_creater.h"

#include "host/base/log.h"
#include "object/com_core.h"
#include "object/com_kinds.h"
#include "object/create/game_object_pool.h"
#include "object/engine_layers.h"
#include "object/entity.h"
#include "object/node_objects.h"
#include "object/node_tree.h"
#include "object/ui_prefab_pools.h"
#include "scene/scene_engine.h"

namespace skiff {
namespace {

// Serves as the budget of a synchronous job and as the ceiling for every other, so the sums in
// `UpdateCreate` fit an int.
constexpr int kUnlimitedBudget = 10'000'000;

// The first flag that matches in table order wins. Without a match the layer stays as it is; the
// pool resets it to the default on return, so a reused object does not keep the layer of its last
// node.
void ApplyLayer(host::GameObject& object, NodeCreateFlag flags) {
    static constexpr std::pair<NodeCreateFlag, int (*)()> kLayers[] = {
        {NodeCreateFlag::UILayer, RGameLayers::GetUI},
        {NodeCreateFlag::Layer_Walkable, RGameLayers::GetWalkable},
        {NodeCreateFlag::Layer_Water, RGameLayers::GetWater},
        {NodeCreateFlag::Layer_Clickable, RGameLayers::GetClickable},
        {NodeCreateFlag::Layer_UIScene, RGameLayers::GetUIScene},
        {NodeCreateFlag::Layer_UIEffect1, RGameLayers::GetUIEffect1},
    };
    for (const auto& [flag, getLayer] : kLayers) {
        if (HasAny(flags, flag)) return object.SetLayer(getLayer());
    }
}

// With both flags set the factor is 2, because that one is tested first.
int GetCreateSpeed(NodeCreateFlag rootFlags) {
    if (HasAny(rootFlags, NodeCreateFlag::CreateSpeedX2)) return 2;
    return HasAny(rootFlags, NodeCreateFlag::CreateSpeedX3) ? 3 : 1;
}

}  // namespace

// Only drops references and destroys nothing, so objects not handed out must be discarded before.
// `id` is left alone because it outlives the run.
void RGUIGameObjectCreater::Clear() {
    nodeCreater.Clear();
    objects.clear();
    rguiData = nullptr;
    treeInfo = nullptr;
    identifier = nullptr;
    parent = nullptr;
    parentNode = nullptr;
    rootNode = nullptr;
    parentNodeId = treeLinkInfoId = startIndex = nodeCount = 0;
    createState = CreateState::None;
    createSpeed = 1;
}

RGUINode* RGUIGameObjectCreater::CreateInTreeInfoSync(const NodeTreeRange& range, host::Transform* parentTransform) {
    CreateInTreeInfoAsync(range, parentTransform);
    // Should the job fail, the next call logs it and returns null.
    UpdateCreate(kUnlimitedBudget);
    return GetAndUseGameObjectNode();
}

void RGUIGameObjectCreater::CreateInTreeInfoAsync(const NodeTreeRange& range, host::Transform* parentTransform) {
    Clear();
    treeInfo = range.treeInfo;
    rguiData = treeInfo->data;
    identifier = range.identifier;
    treeLinkInfoId = range.treeLinkInfoId;
    startIndex = range.startIndex;
    parent = parentTransform;
    parentNode = parentTransform ? RGUINodeTree::GetNodeInGo(parentTransform->GetGameObject()) : nullptr;
    // Kept beside the raw pointer so that `CheckStillWanted` can tell whether the pointer still
    // stands for the same node.
    parentNodeId = parentNode ? parentNode->nodeId : 0;

    const int treeSize = treeInfo->GetNodeCount();
    const int wanted = range.count > 0 ? range.count : treeSize;
    const bool isStartValid = startIndex >= 0 && startIndex < treeSize;
    // In a tree of 10 whose node 4 has a subtree of 3, a count of 3 passes quietly, a count of 5
    // is cut to 3 with an error logged, and a start of 12 fails the job.
    nodeCount = isStartValid ? std::min(wanted, treeInfo->GetSubtreeSize(startIndex)) : 0;
    if (nodeCount != wanted || !isStartValid) {
        Log::Error("[RGUIGameObjectAyncCreater] CreateInTreeInfo BigBug!!! 节点数量异常，{0}, {1}, {2}, {3}, {4}",
                   treeInfo->assetName, startIndex, range.count, wanted, treeSize);
    }
    // Read from the root of the tree even when the job builds a subtree. The test matters, as an
    // empty tree has no node 0.
    if (isStartValid) createSpeed = GetCreateSpeed(treeInfo->nodes[0].createFlags);
    createState = isStartValid ? CreateState::CreatingGo : CreateState::CreateError;
}

RGUINode* RGUIGameObjectCreater::CreateInPrefabSync(const host::GameObject& prefab, host::Transform* parentTransform) {
    Clear();
    rootNode = RGUINodeTree::CreateNodes(prefab.Clone(parentTransform));
    return rootNode.Get();
}

void RGUIGameObjectCreater::CreateInPrefabAsync(const host::GameObject& prefab, host::Transform* parentTransform) {
    CreateInPrefabSync(prefab, parentTransform);
    // Only the handing out is put off. The parent is not stored, so just the loss of the copy
    // itself can fail this job.
    createState = CreateState::CreateNodeEndButNotUse;
}

void RGUIGameObjectCreater::CheckStillWanted() {
    if (IsInvalid() || createState == CreateState::CreateNodeEndAndUse) return;
    // Without a parent node, the job tells a parent that was destroyed from one that was never
    // given: only the first still has a pointer behind the reference.
    const bool isParentGone = parentNode ? parentNode->IsDestroy() || !parentNode->IsNodeValid(parentNodeId)
                                         : parent.GetEvenIfDestroyed() && !parent;
    const bool isResultGone = treeInfo ? nodeCreater.IsRootDestroyed() || (!objects.empty() && !objects[0])
                                       : !rootNode || rootNode->IsDestroy();
    if (isParentGone || isResultGone) createState = CreateState::CreateError;
}

int RGUIGameObjectCreater::UpdateCreate(int budget) {
    CheckStillWanted();
    // At speed 3, with a step budget of 50 and a maximum of 100, the job may spend 50 + 2 * 100 =
    // 250. The sum is 64-bit so that it cannot overflow before the cap.
    const int64_t withSpeed = budget + static_cast<int64_t>(RGUIGameObjects::GetMaxAsyncBudget()) * (createSpeed - 1);
    const int jobBudget = static_cast<int>(std::min<int64_t>(withSpeed, kUnlimitedBudget));

    int cost = CreateObjects(jobBudget);
    StartNodes();
    if (createState == CreateState::CreatingNode) {
        // What the objects left of the budget goes to nodes in the same step.
        cost += nodeCreater.UpdateCreate(jobBudget - cost);
        if (nodeCreater.IsCanUse()) createState = CreateState::CreateNodeEndButNotUse;
    }
    return cost;
}

int RGUIGameObjectCreater::CreateObjects(int budget) {
    int cost = 0;
    while (createState == CreateState::CreatingGo && cost < budget) {
        // The records of a subtree lie in a row, so the number of objects made is also the place
        // to resume: from start 4, with 2 made, the next is 6.
        const int linkId = startIndex + static_cast<int>(objects.size());
        const NodeTreeItem::Node& record = treeInfo->nodes[linkId];
        const int groupId = rguiData->comBlockPool[record.comblockId].componentGroupId;

        host::GameObject* object = RGUIGameObjectPool::TryGetGoInPool(groupId);
        if (!object) {
            ++cost;
            // Until the scene engine has its empty scene, a load of a host scene could take a new object away
            // meanwhile, so it waits under the pool's root; from then on no such load comes.
            host::Transform* parent =
                RSceneEngine::IsEmptySceneCreated() ? nullptr : RGUIGameObjectPool::GetRootTransform();
            object = RGUIGameObjects::CreateSimpleGo({}, RGUICore::GetComponentTypes(groupId, true), parent);
        }
        // The pool keeps its objects active under an inactive root, so this one must be switched
        // off before it gets another parent.
        object->SetActive(false);
        ApplyLayer(*object, record.createFlags);

        RGUIEntity& entity = *RGUIEntity::Of(object);
        entity.SetSource(*treeInfo, linkId);
        entity.treeLinkInfoId = treeLinkInfoId;
        entity.createFlag |= NodeCreateFlag::NodeAsyncCreating;
        object->SetName(entity.goName);

        objects.emplace_back(object);
        if (std::ssize(objects) == nodeCount) createState = CreateState::CreateGoSucc;
    }
    return cost;
}

// Does nothing unless the last object was just made, so callers need no test, and a job's nodes
// are started once.
void RGUIGameObjectCreater::StartNodes() {
    if (createState != CreateState::CreateGoSucc) return;
    createState = CreateState::CreatingNode;
    nodeCreater.Create(objects, *treeInfo, parent.Get(), startIndex);
}

RGUINode* RGUIGameObjectCreater::CreateAllGoAndGetRootNode() {
    CreateObjects(kUnlimitedBudget);
    StartNodes();
    // One unit pays for one node, the root's. The state stays `CreatingNode` even if that was the
    // only one; a later `UpdateCreate` finds the job finished.
    if (createState == CreateState::CreatingNode) nodeCreater.UpdateCreate(1);
    return objects.empty() ? nullptr : RGUINodeTree::GetNodeInGo(objects[0].Get());
}

RGUINode* RGUIGameObjectCreater::GetAndUseGameObjectNode() {
    if (!IsCancUse()) {
        Log::Error("[RGUIGameObjectCreater] GetAndUseGameObject BigBug!!!，获取Go失败");
        return nullptr;
    }
    // From here on `CheckStillWanted` ignores the job, `CancelAsyncCreate` leaves the instance
    // alone, and a second call here fails.
    createState = CreateState::CreateNodeEndAndUse;
    // A prefab job has its root already, so `nodeCreater`, which took no part, is not asked.
    if (!rootNode) rootNode = nodeCreater.GetAndUseRootNode();
    if (rootNode) CopyRootPoseToIdentifier(*rootNode);
    return rootNode.Get();
}

// From the first instance on, the identifier has the pose of the root that it stands for.
void RGUIGameObjectCreater::CopyRootPoseToIdentifier(const RGUINode& root) {
    // It may have gone back to its stack, and stand for another template by now.
    if (!identifier || identifier->assetName != treeInfo->assetName || identifier->abName != treeInfo->abName) return;
    // Sets the mark and reads the old value in one go, so later instances leave the pose
    // untouched.
    if (std::exchange(identifier->isTransformInitialized, true)) return;
    host::Transform& pose = *identifier->GetTransform();
    pose.SetLocalPositionAndRotation(root.transform->GetLocalPosition(), root.transform->GetLocalRotation());
    pose.SetLocalScale(root.transform->GetLocalScale());
}

void RGUIGameObjectCreater::CancelAsyncCreate(bool isReleaseNode) {
    // If `nodeCreater` reports that it did not cancel, the objects are discarded here, such as the
    // 3 made so far of 8. This comes before `Clear`, which empties the list.
    if (createState != CreateState::CreateNodeEndAndUse && !nodeCreater.TryCancelAsyncCreate(isReleaseNode)) {
        for (const Ref<host::GameObject>& object : objects) RGUINodeCreater::DiscardObject(object.Get());
    }
    Clear();
}

}  // namespace skiff
