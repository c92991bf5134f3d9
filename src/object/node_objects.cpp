/*
 * Builds scene objects with their nodes, either at once or spread over frames, and sends objects
 * back for destruction. An instantiation at once borrows a job, runs it and gives it back within
 * the call. A spread one registers its job under an id and in the wait list of its priority, where
 * the steps of each frame share one budget. The caller polls with the id until the job is usable,
 * or cancels it; both withdraw the job before it returns to the pool. The shared `state` starts
 * with a budget of 0, so no spread job advances until `Initialize` has run.
 */
#include "object/node_objects.h"

#include "host/base/log.h"
#include "object/com_core.h"
#include "object/com_kinds.h"
#include "object/create/game_object_creater.h"
#include "object/create/game_object_pool.h"
#include "object/data/datas.h"
#include "object/entity.h"
#include "object/node_tree.h"
#include "object/ui_prefab_pools.h"
#include "render/components/material_attach.h"
#include "render/components/mesh_attach.h"
#include "world/actors/actor_anim_controller.h"
#include "world/actors/attach/shape_mesh_attach.h"
#include "world/animation/gpuskin/player.h"

namespace skiff {
namespace {

using Job = RGUIGameObjectCreater;

// Measured in whatever `UpdateCreate` returns as the cost of a step.
constexpr int kDefaultAsyncBudget = 50;
// Ids are counted up only for jobs that have none yet, so reaching this value means that so many
// jobs were numbered since the last stop, not that so many requests were made.
constexpr int kSuspiciousJobCount = 256;

constexpr int kTransformGroup = ComponentTypeMask(ComType::Transform);
constexpr int kRectGroup = kTransformGroup | ComponentTypeMask(ComType::RectTransform);

// `priority` is the clamped value and so names the list that the job was put in. `Withdraw` relies
// on that to find it again.
struct SpreadJob {
    Job* job;
    LoadPriority priority;
};

// Holds job pointers without owning them; the jobs belong to `createrPool`. `useCreaterDic` keeps
// a spread job until it is withdrawn, while its wait list drops it as soon as it needs no more
// steps.
struct State {
    int totalGoCount = 0;
    int incTreeLinkInfoId = 0;
    int incId = 0;
    int maxAsyncBudget = 0;
    int asyncCostInFrame = 0;
    std::unordered_map<int, SpreadJob> useCreaterDic;
    std::array<std::vector<Job*>, kLoadPriorityCount> wiatCreateLists;
} state;

Storage<Job> createrPool;

// A job is numbered when first taken and keeps that number through later uses.
Job* TakeJob() {
    Job* job = createrPool.Acquire();
    if (job->id == 0) {
        // Counting up before the assignment makes 1 the first id, which leaves 0 free as the
        // answer of `AsyncInstantiate` for a null template.
        job->id = ++state.incId;
        if (job->id >= kSuspiciousJobCount)
            Log::Error("[RGUIGameObjectCreater] creater数量太多，检查是否异常 : {0}", job->id);
    }
    return job;
}

// A spread job must be withdrawn first. Otherwise its id and its wait list would still lead to a
// job that is cleared and perhaps in another use.
void GiveBack(Job* job) {
    job->Clear();
    createrPool.Release(job);
}

bool IsBudgetLeft() {
    return state.asyncCostInFrame < state.maxAsyncBudget;
}

// Only a job that was stepped leaves its list; one the budget did not reach keeps its place, done or not.
void StepWaitList(std::vector<Job*>& list) {
    // The index moves on only past a job that stays, because an erase brings the next one to the
    // same place. With a budget of 50, a first job that costs 30 leaves an allowance of 20 for the
    // second; if that is used up, the third waits for another frame.
    for (std::size_t i = 0; i < list.size() && IsBudgetLeft();) {
        Job* job = list[i];
        state.asyncCostInFrame += job->UpdateCreate(state.maxAsyncBudget - state.asyncCostInFrame);
        // Leaving the list does not end the job: its id still finds it in `useCreaterDic`, so that
        // the result can be taken or the failure reported.
        if (job->IsInvalid() || job->IsCancUse() || job->IsCreateError()) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

int Spread(Job* job, LoadPriority loadPriority) {
    // The value indexes `wiatCreateLists`, so one outside the range of the enum is brought to the
    // nearest end first.
    const LoadPriority priority = std::clamp(loadPriority, LoadPriority::StealLow, LoadPriority::WxSync);
    std::vector<Job*>& list = state.wiatCreateLists[ToUnderlying(priority)];
    state.useCreaterDic[job->id] = {job, priority};
    list.push_back(job);
    // Steps the list from its front, so older jobs of the same priority come before the new one.
    // The cost counts against the current frame, whose tally is reset only by `Update`.
    if (priority > LoadPriority::RenderSync) StepWaitList(list);
    return job->id;
}

/// Null for an unknown id.
Job* Withdraw(int id) {
    // `extract` removes the entry but keeps its contents readable, which the next lines need for
    // the list and the job. An unknown id yields an empty handle.
    const auto entry = state.useCreaterDic.extract(id);
    if (!entry) return nullptr;
    // Does nothing for a job that is finished or failed and has left its list already.
    std::erase(state.wiatCreateLists[ToUnderlying(entry.mapped().priority)], entry.mapped().job);
    return entry.mapped().job;
}

void DestroyObject(host::GameObject* object, bool isImmediate) {
    if (!IsAlive(object)) return;
    // An object whose node is destroyed already is on its way to the pool, and not the caller's any more.
    const RGUIEntity* entity = RGUIEntity::Of(object);
    if (entity && entity->node) {
        RGUINodeTree::DestroyNodes(object);
    } else {
        RGUIGameObjects::DestroySimpleGo(object, isImmediate);
    }
}

}  // namespace

void RGUIGameObjects::Initialize() {
    isInitialized = true;
    // Replaces any budget that was set earlier, so a custom value has to be set after this.
    state.maxAsyncBudget = kDefaultAsyncBudget;
}

void RGUIGameObjects::OnGameStop() {
    isInitialized = false;
    // Drops the ids and lists before the jobs themselves are cleared, so that none of them leads
    // to a cleared job. The budget falls back to 0 as well.
    state = {};
    createrPool.ForEach([](Pooled* pooled) {
        auto* job = static_cast<Job*>(pooled);
        // The id counter has restarted, so a job that kept its old number could share it with one
        // that is numbered later.
        job->id = 0;
        GiveBack(job);
    });
}

// Lower priorities get only what the higher ones leave over. If the top list uses the whole
// budget, the lists below it are not stepped in this frame.
void RGUIGameObjects::Update() {
    state.asyncCostInFrame = 0;
    for (int priority = kLoadPriorityCount - 1; priority >= 0 && IsBudgetLeft(); --priority)
        StepWaitList(state.wiatCreateLists[priority]);
}

int RGUIGameObjects::GetMaxAsyncBudget() {
    return state.maxAsyncBudget;
}

void RGUIGameObjects::SettMaxAsyncBudget(int value) {
    // Zero would halt every spread job. The value is read again before each step, so a change
    // already counts in the current frame.
    if (value > 0) state.maxAsyncBudget = value;
}

int RGUIGameObjects::GetTotalGoCount() {
    return state.totalGoCount;
}

int RGUIGameObjects::GetIncLinkInfoId() {
    return state.incTreeLinkInfoId++;
}

// Finds the template's description, first through its identifier and then through the entity of an
// earlier instance. An identifier whose names have no loaded tree falls through to the second way.
// With no result, the callers that can do so let the host copy the object.
std::optional<NodeTreeRange> RGUIGameObjects::TryGetNodeTreeInfo(const host::GameObject& prefab) {
    if (auto* identifier =
            static_cast<RGUIPrefabIdentifier*>(prefab.GetComponentOfType(typeid(RGUIPrefabIdentifier)))) {
        if (const NodeTreeItem* tree = RGUIDatas::TryGetNodeTreeItem(identifier->abName, identifier->assetName)) {
            return NodeTreeRange{tree, GetIncLinkInfoId(), identifier};
        }
    }
    const RGUIEntity* entity = RGUIEntity::Of(&prefab);
    if (!entity || !entity->treeInfo || !entity->node) return std::nullopt;
    // Describes just the subtree of that node. For `linkId` 4 and `linkChildrenCount` 3 the range
    // starts at 4 and counts 4 nodes: the node itself and the 3 below it.
    return NodeTreeRange{entity->treeInfo, entity->treeLinkInfoId, nullptr, entity->linkId,
                         entity->node->linkChildrenCount + 1};
}

// Instantiation

host::GameObject* RGUIGameObjects::Instantiate(host::GameObject* prefab, host::Transform* parent) {
    const RGUINode* node = InstantiateNode(prefab, parent);
    return node ? node->GetGameObject() : nullptr;
}

RGUINode* RGUIGameObjects::InstantiateNode(host::GameObject* prefab, host::Transform* parent) {
    if (!IsAlive(prefab)) return nullptr;
    const std::optional<NodeTreeRange> range = TryGetNodeTreeInfo(*prefab);
    if (!range) return InstantiateNodeWithoutTreeInfo(prefab, parent);

    // This job never enters `useCreaterDic` or a wait list, so it can go straight back after the
    // call.
    Job* job = TakeJob();
    RGUINode* node = job->CreateInTreeInfoSync(*range, parent);
    GiveBack(job);
    return node;
}

RGUINode* RGUIGameObjects::InstantiateNodeWithoutTreeInfo(host::GameObject* prefab, host::Transform* parent) {
    if (!IsAlive(prefab)) return nullptr;
    Job* job = TakeJob();
    RGUINode* node = job->CreateInPrefabSync(*prefab, parent);
    GiveBack(job);
    return node;
}

int RGUIGameObjects::AsyncInstantiate(host::GameObject* prefab, host::Transform* parent, LoadPriority loadPriority) {
    if (!IsAlive(prefab)) return 0;
    Job* job = TakeJob();
    if (const std::optional<NodeTreeRange> range = TryGetNodeTreeInfo(*prefab)) {
        job->CreateInTreeInfoAsync(*range, parent);
    } else {
        job->CreateInPrefabAsync(*prefab, parent);
    }
    return Spread(job, loadPriority);
}

std::optional<int> RGUIGameObjects::TryAsyncInstantiate(std::string_view abName, std::string_view assetName,
                                                        host::Transform* parent, LoadPriority loadPriority) {
    // Works from the names alone, so no template object has to exist; only the loaded data is
    // consulted.
    const NodeTreeItem* tree = RGUIDatas::TryGetNodeTreeItem(abName, assetName);
    if (!tree) return std::nullopt;
    Job* job = TakeJob();
    job->CreateInTreeInfoAsync({tree, GetIncLinkInfoId()}, parent);
    return Spread(job, loadPriority);
}

std::optional<RGUIGameObjects::RootAndJob> RGUIGameObjects::AsyncInstantiateAndGetRootNode(host::GameObject* prefab,
                                                                                           host::Transform* parent,
                                                                                           LoadPriority loadPriority) {
    const std::optional<NodeTreeRange> range = IsAlive(prefab) ? TryGetNodeTreeInfo(*prefab) : std::nullopt;
    if (!range) return std::nullopt;
    Job* job = TakeJob();
    job->CreateInTreeInfoAsync(*range, parent);
    // Runs before the job is spread, so on failure there is no id or list entry to withdraw and
    // giving the job back is enough.
    RGUINode* root = job->CreateAllGoAndGetRootNode();
    if (root) return RootAndJob{Spread(job, loadPriority), root};
    GiveBack(job);
    return std::nullopt;
}

RGUINode* RGUIGameObjects::TryGetAsyncInstantiateGameObject(int id, bool& isError) {
    const auto entry = state.useCreaterDic.find(id);
    Job* job = entry != state.useCreaterDic.end() ? entry->second.job : nullptr;
    // Comes before the state is read, so whatever this check changes in the job shows in the same
    // call.
    if (job) job->CheckStillWanted();
    isError = !job || job->IsCreateError();
    // Null with `isError` false means not ready yet, so ask again. A failed job keeps its id and
    // stays registered.
    if (isError || !job->IsCancUse()) return nullptr;

    // Withdrawn first: the components that wake now may poll or cancel.
    Withdraw(id);
    RGUINode* node = job->GetAndUseGameObjectNode();
    GiveBack(job);
    if (!node) Log::Error("[RGUIGameObjects] BigBug!!!，异步创建结束时没有获取到rguinode");
    return node;
}

// Also serves jobs that are finished or failed, since those stay registered. An unknown id is
// ignored.
void RGUIGameObjects::TryCancelAsyncInstantiateGameObject(int id, bool isReleaseNode) {
    Job* job = Withdraw(id);
    if (!job) return;
    job->CancelAsyncCreate(isReleaseNode);
    GiveBack(job);
}

// Empty nodes

RGUINode* RGUIGameObjects::InnerCreateNode(std::string_view name, host::Transform* parent, int componentGroupId,
                                           bool isUsePool) {
    // The pool is asked by component group, so an object that comes from it needs only its new
    // name and parent.
    host::GameObject* object = isUsePool ? RGUIGameObjectPool::TryGetGoInPool(componentGroupId) : nullptr;
    if (object) {
        object->SetName(name);
        // With `false` the local position, rotation and scale are kept, rather than the place in
        // the world.
        object->GetTransform()->SetParent(parent, false);
    } else {
        object = CreateSimpleGo(name, componentGroupId, parent);
    }
    // Dereferenced unchecked, so both paths must deliver an object with an entity. Name and group
    // are written on both, since a reused entity may still hold those of its last use.
    RGUIEntity& entity = *RGUIEntity::Of(object);
    entity.goName = name;
    entity.componentGroupId = componentGroupId;
    return RGUINodeTree::CreateNodes(object);
}

RGUINode* RGUIGameObjects::CreateRguiEngineRoot(std::string_view name) {
    return InnerCreateNode(name, nullptr, kTransformGroup, false);
}

RGUINode* RGUIGameObjects::CreateTransformNode(std::string_view name, host::Transform* parent) {
    return InnerCreateNode(name, parent, kTransformGroup, true);
}

RGUINode* RGUIGameObjects::CreateRectTransformNode(std::string_view name, host::Transform* parent) {
    return InnerCreateNode(name, parent, kRectGroup, true);
}

RGUINode* RGUIGameObjects::CreateCanvasNode(std::string_view name, host::Transform* parent) {
    return InnerCreateNode(name, parent, kRectGroup | ComponentTypeMask(ComType::Canvas), true);
}

RGUINode* RGUIGameObjects::CreateCanvasRendererNode(std::string_view name, host::Transform* parent) {
    return InnerCreateNode(name, parent, kRectGroup | ComponentTypeMask(ComType::CanvasRenderer), true);
}

RGUINode* RGUIGameObjects::CreateMeshRendererNode(std::string_view name, host::Transform* parent) {
    return InnerCreateNode(
        name, parent,
        kTransformGroup | ComponentTypeMask(ComType::MeshFilter) | ComponentTypeMask(ComType::MeshRenderer), true);
}

RGUINode* RGUIGameObjects::CreateEmptyNode(std::string_view name, std::span<const ComType> kinds) {
    // The transform bit is added whatever the kinds are, so an empty list gives a node with just a
    // transform. The node starts without a parent.
    return InnerCreateNode(name, nullptr, kTransformGroup | RGUICore::CalcComponentGroupId(kinds), true);
}

void RGUIGameObjects::Destroy(host::GameObject* object) {
    DestroyObject(object, false);
}

void RGUIGameObjects::DestroyImmediate(host::GameObject* object) {
    DestroyObject(object, true);
}

// Reaches only the components on this very node, not those of its children. An object without a
// node is passed over.
void RGUIGameObjects::UpdateAttachLoadPriority(host::GameObject* object, LoadPriority attachPriority) {
    const RGUINode* node = RGUINodeTree::GetNodeInGo(object);
    if (!node) return;
    if (auto* materials = node->GetCom<RGUIMaterialAttach>()) materials->SetLoadPriority(attachPriority);
    if (auto* meshes = node->GetCom<RGUIMeshAttach>()) meshes->SetLoadPriority(attachPriority);
    if (auto* shapes = node->GetCom<RGUIShapeMeshAttach>()) shapes->SetLoadPriority(attachPriority);
    // Clips come no lower than the actors' own priority, so that an actor is not left standing in its placeholder.
    if (auto* controller = node->GetCom<RGUIActorAnimController>(); controller && !RGUICore::isUseRAnimator)
        controller->SetLoadPriority(std::max(attachPriority, LoadPriority::ActorAnimationClip));
    // Has the same lower bound as the controller, but applies whatever `isUseRAnimator` says.
    if (auto* player = node->GetCom<RGUIGPUSkinPlayer>())
        player->SetLoadPriority(std::max(attachPriority, LoadPriority::ActorAnimationClip));
}

// Plain scene objects

host::GameObject* RGUIGameObjects::CreateSimpleGo(std::string_view name, std::span<const HostComponentType> types,
                                                  host::Transform* parent) {
    // Objects that `InnerCreateNode` takes from the pool do not pass through here, so their reuse
    // leaves the count as it is.
    ++state.totalGoCount;
    host::GameObject* object = host::GameObject::Create(name, parent);
    for (const HostComponentType& type : types) type.GetOrAdd(*object);
    return object;
}

host::GameObject* RGUIGameObjects::CreateSimpleGo(std::string_view name, int componentGroupId,
                                                  host::Transform* parent) {
    // `InnerCreateNode` counts on the entity that this overload puts on the object along with the
    // group's components.
    return CreateSimpleGo(name, RGUICore::GetComponentTypes(componentGroupId, true), parent);
}

host::GameObject* RGUIGameObjects::CreateSimpleGo(std::string_view name, host::Transform* parent) {
    return CreateSimpleGo(name, kTransformGroup, parent);
}

// The object must not be null, and this should be called once for each object, since every call
// lowers the count.
void RGUIGameObjects::DestroySimpleGo(host::GameObject* object, bool isImmediate) {
    --state.totalGoCount;
    isImmediate ? object->Destroy() : object->DestroyLater();
}

}  // namespace skiff
