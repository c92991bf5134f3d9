#include "object/create/game_object_pool.h"

#include "assets/instance_pools.h"
#include "core/logs.h"
#include "core/scheduling/frame_time.h"
#include "core/system_infos.h"
#include "host/base/log.h"
#include "host/base/prefetch.h"
#include "host/lua/reference.h"
#include "loading/cache/memory_pressure.h"
#include "object/com_core.h"
#include "object/depth_queues.h"
#include "object/engine_layers.h"
#include "object/entity.h"
#include "object/node_objects.h"
#include "object/node_tree.h"
#include "object/object_engine.h"

namespace skiff {
namespace {

/// What the start orders to be made ahead, before the device's memory may cancel it.
constexpr int kPreCreateOrder = 18'000;

struct Limits {
    /// Trimming takes objects that were pooled no longer ago than this many seconds.
    int releaseTime;
    /// Above this many pooled objects trimming runs.
    int releaseThreadCount;
    /// Above this many a returned object is destroyed.
    int maxGoPoolThreadCount;
    /// Above this many waiting objects a returned leaf is destroyed without waiting.
    int waitBackPoolThreadCount;
    int preCreateCount;
    int returnBudget;
    int trimBudget;
};

/// By memory capacity.
constexpr Limits kLimits[] = {
    {15, 3'000, 6'000, 2'000, 0, 40, 60},
    {30, 10'000, 20'000, 8'000, 0, 20, 30},
    {60, 20'000, 30'000, 16'000, kPreCreateOrder, 12, 10},
    {60, 30'000, 40'000, 25'000, kPreCreateOrder, 5, 10},
};
/// What holds before the first start and after a stop, until the device's figures are known. Nothing is made, taken
/// in or trimmed meanwhile.
constexpr Limits kUnstartedLimits = {60, 10'000, 30'000, 10'000, 0, 0, 0};
constexpr int kLongFrameReturnBudget = 300;
constexpr int kPreCreatePerFrame = 500;
constexpr int kTrimCost = 3;
constexpr int kPlainGroup = ComponentTypeMask(ComType::Transform);

struct GoItem {
    Ref<host::GameObject> go;
    float lastReleaseTime = 0;
};

struct WaitBackPoolGoItem {
    Ref<host::GameObject> gameObject;
    int componentGroupId = 0;
    bool isDestroyObj = false;
};

struct Group {
    int key = 0;
    std::vector<GoItem> stack;

    // For debug grouping.
    Ref<host::Transform> root;
    int defaultCount = 0;
    int newCount = 0;
    int usingCount = 0;
};

struct State {
    Ref<host::Transform> root;
    Limits limits = kUnstartedLimits;
    /// A handful, so they are searched. A deque, because making a group's root may add another group.
    std::deque<Group> groups;
    std::size_t curReleasePoolIndex = 0;
    int inPoolGoCount = 0;
    int waitCreateCount = 0;
    int waitBackPoolGoCount = 0;
    ByDepth<ReusedQueue<WaitBackPoolGoItem>> waitBackPoolQueues;
    std::unordered_set<Ref<host::GameObject>> debugWaitBackGoSet;
    std::unordered_set<Ref<host::GameObject>> debugInPoolGoSet;
} state;

Group& GetGroup(int componentGroupId) {
    const int key = RGUICore::CalcComponentGroupIdExcludeUI(componentGroupId);
    for (Group& group : state.groups) {
        if (group.key == key) return group;
    }
    state.groups.emplace_back().key = key;
    return state.groups.back();
}

void ShowCounts(const Group& group) {
    if (!group.root) return;
    group.root->SetName(Format("Group({0})__{1}/{2}/{3}/{4}", group.key, group.defaultCount, group.stack.size(),
                               group.usingCount, group.newCount));
}

void Push(Group& group, host::GameObject* object) {
    group.stack.push_back({object, SRPTime::GetFrameTime()});
    ++state.inPoolGoCount;
    ShowCounts(group);
}

/// Pooled objects wait long enough to leave the cache, and a burst of instantiation takes them one after another. So
/// each take starts fetching what the next takes will read first, a step further along for each: the object after the
/// next two, the component list of the one after next, the components of the next. Inlined, or the compiler would drop
/// it as a call without effects.
[[gnu::always_inline]] inline void FetchAhead(const std::vector<GoItem>& stack) {
    const std::size_t count = stack.size();
    if (count >= 3) Prefetch(stack[count - 3].go.GetEvenIfDestroyed());
    if (const host::GameObject* next = count >= 2 ? stack[count - 2].go.GetEvenIfDestroyed() : nullptr)
        PrefetchBytes(next->GetComponents().data(), next->GetComponents().size_bytes());
    if (const host::GameObject* next = count >= 1 ? stack[count - 1].go.GetEvenIfDestroyed() : nullptr) {
        for (const Ref<host::Component>& component : next->GetComponents()) Prefetch(component.GetEvenIfDestroyed());
    }
}

Ref<host::GameObject> Pop(Group& group) {
    Ref<host::GameObject> object = std::move(group.stack.back().go);
    group.stack.pop_back();
    FetchAhead(group.stack);
    --state.inPoolGoCount;
    if (!state.debugInPoolGoSet.empty()) state.debugInPoolGoSet.erase(object);
    // A script can come by the object after its node was destroyed, and must not follow it into its next use.
    if (object) {
        lua::Forget(object.Get());
        for (const Ref<host::Component>& component : object->GetComponents()) lua::Forget(component.Get());
    }
    return object;
}

int GetChildCount(const host::GameObject& object) {
    return object.GetTransform()->GetChildCount();
}

void CheckHasNoNode(const host::GameObject& object, std::string_view where) {
    if (!RGUIEngine::isDebug || !RGUINodeTree::GetNodeInGo(&object)) return;
    Log::Error("[RGUIGameObjectPool]{0}, BigBug!!!, NodeTree的goNodeDic中还有go: {1}, {2}", where, object.GetName(),
               GetChildCount(object));
}

void CheckTakenObject(const host::GameObject& object, int key) {
    CheckHasNoNode(object, "TryGetGoInPool");
    if (GetChildCount(object) > 0) {
        Log::Error("[RGUIGameObjectPool]TryGetGoInPool, BigBug!!!, 子节点数量不为0 ： {0}, {1}", object.GetName(),
                   GetChildCount(object));
    }
    if (GameObjects::IsGoUsing(&object)) {
        Log::Error("[RGUIGameObjectPool]TryGetGoInPool, BigBug!!!, GameObjects还在使用该go: {0}", object.GetName());
    }
    if (const int actual = RGUICore::CalcComponentGroupId(object); actual != key) {
        Log::Error(
            "[RGUIGameObjectPool]TryGetGoInPool, BigBug!!!, componentGroupId不一致, 可能未正确使用AddComonent: {0}, "
            "{1}, {2}",
            object.GetName(), key, actual);
    }
}

/// Objects made ahead wait without their entity, which the first take adds: of the 18,000 on a large device most are
/// never taken, and the entity is the larger part of what each would carry. A take gives the object the components
/// that it would have had, in the same order, while it is still under the inactive pool root.
void PreCreate() {
    for (int made = 0; made < kPreCreatePerFrame && state.waitCreateCount > 0; ++made, --state.waitCreateCount) {
        Push(GetGroup(kPlainGroup),
             RGUIGameObjects::CreateSimpleGo("r", std::span<const HostComponentType>(),
                                             RGUIGameObjectPool::GetOrCreateGroupRoot(kPlainGroup)));
    }
}

void PutInPool(host::GameObject& object, int componentGroupId) {
    if (RGUIEngine::isDebug && !state.debugInPoolGoSet.insert(&object).second) {
        Log::Error("[RGUIGameObjectPool] UpdateGoBackPool, BigBug!!! 重复添加go进池： {0}", object.GetName());
    }
    CheckHasNoNode(object, "UpdateGoBackPool");
    object.GetTransform()->SetParent(RGUIGameObjectPool::GetOrCreateGroupRoot(componentGroupId), false);
    object.SetActive(true);
    object.SetLayer(RGameLayers::GetDefault());

    Group& group = GetGroup(componentGroupId);
    --group.usingCount;
    Push(group, &object);
}

/// Works off the objects of one depth, and gives what is left of the budget.
int TakeInDepth(int depth, int budget) {
    while (budget > 0 && !state.waitBackPoolQueues[depth].IsEmpty()) {
        WaitBackPoolGoItem item = state.waitBackPoolQueues[depth].Pop();
        host::GameObject* object = item.gameObject.Get();
        if (object && GetChildCount(*object) > 0) {
            if (SystemInfos::s_isInsideNetWork) {
                WebGLLogs::LogError(
                    WebGLLogType::Error_One,
                    Format("[RGUIGameObjectPool] BatchGoBackPool, 在回收过程中仍然存在子节点，请检查!!: {0}, {1}",
                           object->GetName(), GetChildCount(*object)));
            }
            state.waitBackPoolQueues[depth].Push(std::move(item));
            break;
        }

        --state.waitBackPoolGoCount;
        if (!state.debugWaitBackGoSet.empty()) state.debugWaitBackGoSet.erase(item.gameObject);
        if (!object) {
            WebGLLogs::LogError(WebGLLogType::Error_One,
                                "[RGUIGameObjectPool] BatchGoBackPool, 在回收过程中被非法释放");
        } else if (item.isDestroyObj || state.inPoolGoCount > state.limits.maxGoPoolThreadCount) {
            RGUIGameObjects::DestroySimpleGo(object, false);
        } else {
            PutInPool(*object, item.componentGroupId);
            --budget;
        }
    }
    return budget;
}

void UpdateGoBackPool() {
    if (state.waitBackPoolGoCount == 0) return;
    const bool isLongFrame = !SystemInfos::s_IsMobileDevice && SRPTime::GetIsExceptionDeltaTime();
    int budget = isLongFrame ? kLongFrameReturnBudget : state.limits.returnBudget;
    for (int depth = state.waitBackPoolQueues.GetMaxDepth(); depth >= 0; --depth) budget = TakeInDepth(depth, budget);
}

void Trim() {
    if (state.inPoolGoCount <= state.limits.releaseThreadCount) return;
    for (int budget = state.limits.trimBudget; budget >= 0;) {
        Group& group = state.groups[state.curReleasePoolIndex];
        state.curReleasePoolIndex = (state.curReleasePoolIndex + 1) % state.groups.size();
        if (group.stack.empty() || group.stack.back().lastReleaseTime + static_cast<float>(state.limits.releaseTime) <
                                       SRPTime::GetFrameTime()) {
            --budget;
            continue;
        }
        if (const Ref<host::GameObject> object = Pop(group)) RGUIGameObjects::DestroySimpleGo(object.Get(), true);
        ShowCounts(group);
        budget -= kTrimCost;
    }
}

}  // namespace

void RGUIGameObjectPool::Initialize() {
    RGUINode* root = RGUIGameObjects::CreateRguiEngineRoot("RguiGoPool");
    root->SetGoActive(false);
    root->GetGameObject()->MakePersistent();
    state.root = root->transform;
    state.limits = kLimits[ToUnderlying(WebGLMemory::memoryCapacity)];
    Group& plain = GetGroup(kPlainGroup);
    plain.defaultCount = kPreCreateOrder;
    state.waitCreateCount = state.limits.preCreateCount;
    // Room for what is made ahead, so that the stack does not grow through every power of two on the way.
    plain.stack.reserve(state.limits.preCreateCount);
}

void RGUIGameObjectPool::OnGameStop() {
    if (state.root) state.root->GetGameObject()->Destroy();
    state = {};
}

void RGUIGameObjectPool::Update() {
    if (!state.root) return;
    PreCreate();
    UpdateGoBackPool();
    Trim();
}

void RGUIGameObjectPool::OnCreateGameRootNodes() {
    for (const char* path :
         {"GameRoot/UILayer", "GameRoot/SceneObjLayer", "GameRoot/EffectLayer", "GameRoot/LoaderLayer"}) {
        if (RGUINode* layer = RGUINodeTree::GetNodeInGo(host::GameObject::Find(path))) layer->MarkLogicRootTransform();
    }
}

host::GameObject* RGUIGameObjectPool::TryGetGoInPool(int componentGroupId) {
    Group& group = GetGroup(componentGroupId);
    host::GameObject* object = nullptr;
    // A pooled object that a script or an unloaded scene destroyed is passed over: handed out, it would give the
    // caller a dead object in place of a new one.
    while (!object && !group.stack.empty()) object = Pop(group).Get();
    if (object && !RGUIEntity::Of(object)) object->AddComponent<RGUIEntity>();

    ++group.usingCount;
    if (!object) ++group.newCount;
    ShowCounts(group);
    if (object && RGUIEngine::isDebug) CheckTakenObject(*object, group.key);
    return object;
}

void RGUIGameObjectPool::AddGoBackPoolNode(RGUINode* node) {
    host::GameObject* object = node->GetGameObject();
    // Without its entity an object could not serve another node.
    if (!object || node->GetEntity()->IsDestroyed()) return;

    const int groupId = node->GetEntity()->componentGroupId;
    if (groupId == 0 && node->activeState != ActiveState::None) {
        Log::Error("[RGUIGameObjectPool] AddGoBackPoolNode BigBug!!! componentGroupId为0， {0}, {1}", object->GetName(),
                   node->activeState);
    }
    CheckHasNoNode(*object, "AddGoBackPoolNode");
    if (groupId < 1) {
        Log::Error("[RGUIGameObjectPool]AddGoBackPoolNode, BigBug!!!, AddGoBackPoolNode, componentGroupId为0: {0}, {1}",
                   object->GetName(), GetChildCount(*object));
    }
    AddGoBackPoolGo(object, groupId, groupId < 1, node->depth);
}

void RGUIGameObjectPool::AddGoBackPoolGo(host::GameObject* object, int componentGroupId, bool isDestroyObj, int depth) {
    if (state.waitBackPoolGoCount > state.limits.waitBackPoolThreadCount && IsAlive(object) &&
        GetChildCount(*object) == 0) {
        return RGUIGameObjects::DestroySimpleGo(object, false);
    }
    state.waitBackPoolQueues[depth].Push({object, componentGroupId, isDestroyObj});
    ++state.waitBackPoolGoCount;
    if (RGUIEngine::isDebug) state.debugWaitBackGoSet.insert(object);
}

host::Transform* RGUIGameObjectPool::GetRootTransform() {
    return state.root.Get();
}

host::Transform* RGUIGameObjectPool::GetOrCreateGroupRoot(int componentGroupId) {
    if (!isUseDebugGroup) return GetRootTransform();
    Group& group = GetGroup(componentGroupId);
    if (!group.root) {
        RGUINode* root = RGUIGameObjects::CreateTransformNode("ComGroup", GetRootTransform());
        root->SetGoActive(false);
        group.root = root->transform;
    }
    return group.root.Get();
}

int RGUIGameObjectPool::GetInPoolGoCount() {
    return state.inPoolGoCount;
}

int RGUIGameObjectPool::GetWaitBackPoolGoCount() {
    return state.waitBackPoolGoCount;
}

bool RGUIGameObjectPool::IsDebugInPool(host::GameObject* object) {
    return state.debugInPoolGoSet.contains(object);
}

bool RGUIGameObjectPool::IsDebugInWaitBackPool(host::GameObject* object) {
    return state.debugWaitBackGoSet.contains(object);
}

}  // namespace skiff
