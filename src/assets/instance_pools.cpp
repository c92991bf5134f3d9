/*
 * Turns requests for template instances into live objects and takes those back for reuse. A
 * request is an item that goes from the wait list of its priority to a create queue, and for some
 * UI nodes on to a list of spread creations. Update drives these steps, and InternalCreate runs
 * them at once for priorities that cannot wait. Release marks an unfinished request as cancelled,
 * for the pass that holds it to free, and parks or destroys a finished instance. A later request
 * takes over a parked instance, and the parked item is discarded. Everything is kept in one
 * Manager.
 */
#include "assets/instance_pools.h"

#include "assets/host_prefab_pools.h"
#include "assets/pools/claim.h"
#include "core/logs.h"
#include "core/scheduling/frame_time.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/resource_profiles.h"
#include "host/base/log.h"
#include "host/base/storage.h"
#include "loading/cache/memory_pressure.h"
#include "loading/manifest.h"
#include "loading/preload.h"
#include "loading/string_pool.h"
#include "object/data/datas.h"
#include "object/entity.h"
#include "object/node_objects.h"
#include "object/object_engine.h"
#include "platform/bridge.h"
#include "ui/canvas/grey.h"
#include "ui/canvas/rect_transform.h"

// Completions, clean-ups and waking components may all request, release or stop the game, so an item is held by handle
// across every call out.
namespace skiff {
namespace {

using State = GameObjects::State;
using host::GameObject;

// Two limits work together for budgeted priorities: the total, which Update resets, and the count
// of the priority's group, which starts afresh with each call of the pass. Creation stops at
// whichever is reached first.
constexpr int kMaxTotalCreateCount = 10;
constexpr int kMaxTotalAsyncCreateCount = 10;
constexpr GroupCounts kMaxCreateCountInFrames{1, 1, 2, 4, 10};
constexpr GroupCounts kMaxAsyncCreateCountInFrames{1, 3, 5, 8, 15};
/// By memory capacity.
constexpr LifeLevel::Times kLifeTimes[] = {
    {10, 15, 20, 30}, {45, 45, 45, 45}, {60, 120, 120, 120}, {60, 120, 180, 180}};
constexpr int kAttachKeepAliveTime = 10;

// Each scan has a budget for the pass, of which a visit takes 1 and real work more.
constexpr int kCleanupBudget = 10;
constexpr int kDelayBackPoolBudget = 11;
constexpr int kDestroyBudget = 20;
constexpr int kSmallJobCost = 6;
// One expiry takes 11 of the destroy scan's 20, so two come to 22, more than a whole budget.
constexpr int kExpiryCost = 11;

constexpr std::string_view kPoolRootName = "WebGLGoPool";

struct GoItem;
using ItemList = RLinkedList<GoItem*>;
using Batch = std::vector<Handle<GoItem>>;

/// Where an instance is to hang. The object of a destroyed node lives on in a pool, so the node is watched as well.
class Parent {
public:
    Parent(host::Transform* parent = nullptr) : transform(parent), isWanted(parent != nullptr) {
        const RGUIEntity* entity = parent ? RGUIEntity::Of(parent->GetGameObject()) : nullptr;
        if (entity && entity->node) node = entity->node;
    }

    // isWanted tells a parent that was never given from one that has died. Parent(nullptr) is not
    // gone, and its Get gives null for top level. A destroyed parent also gives null but is gone,
    // which stops a spread creation from starting under it.
    bool IsGone() const { return isWanted && (!transform || (node && (!*node || (*node)->IsDie()))); }
    host::Transform* Get() const { return IsGone() ? nullptr : transform.Get(); }

private:
    Ref<host::Transform> transform;
    std::optional<Handle<RGUINode>> node;
    bool isWanted;
};

// The part that passes from a parked item to the request that reuses it, by one sliced assignment
// in TryGetGoInPool. A field added here travels with the object; one added to GoFields stays with
// the request.
struct Instance {
    Ref<GameObject> go;
    Handle<RGUINode> rguiNode;
    int rguiNodeId = 0;
    LifeLevel life;
};

// Kept apart from GoItem so that Discard can reset a request with one assignment and still leave
// destroyNode alone.
struct GoFields : Instance {
    int id = 0;
    AssetClaim claim;
    State state = State::None;
    LoadPriority loadPriority = LoadPriority::Normal;
    bool useGoPool = false;
    bool isPreloadAttach = false;
    Parent parent;
    GameObjects::Completion complete;
    int completeFunId = 0;
    GameObjects::Cleanup cleanup;
    GameObjects::IRequester* iRequester = nullptr;
    int rguiAsyncCreaterId = 0;
    // Whether goCount includes this item. The flag moves along with a reused instance, so
    // discarding the parked item does not lower the count.
    bool isCountedAsInstance = false;

    /// In a wait list, a create queue, the list of spread creations or its template's parked list: never in two.
    ItemList::Node* listNode = nullptr;
    // Set for a special item that is parked but still has to wait for its child nodes to go,
    // before it may join its template's parked list.
    ItemList::Node* delayBackNode = nullptr;
    /// Set while it is in the parked list.
    const GameObject* parkedUnder = nullptr;
    // The frame time at which it entered the parked list; its life in the pool is counted from
    // there.
    float intoPoolTime = 0;
};

/// One request, and later its instance.
struct GoItem final : Pooled, GoFields {
    /// The item object's place in the destroy scan, which outlasts its use: the scan drops it once it finds the object
    /// free, and an object used again meanwhile keeps it.
    ItemList::Node* destroyNode = nullptr;

    GameObject* GetPrefab() const { return static_cast<GameObject*>(claim.GetAsset()); }
    const std::string& GetAssetName() const { return claim.GetKey().assetName; }
    /// A host template's instances are plain objects, with the object engine open or not.
    bool IsNode() const { return claim.IsNodeTemplate(); }
};

struct Manager {
    bool isInitialized = false;
    Storage<GoItem> goItemPool;
    int goItemIncId = 0;
    std::unordered_map<int, GoItem*> goItemIdDic;
    // Filled by HandOut and emptied as the instance parks, so it knows just the instances in use.
    // goItemIdDic, by contrast, holds an item from AddItem to Discard, parked or not.
    std::unordered_map<const GameObject*, GoItem*> usingGoItemDic;
    std::unordered_map<int, GoItem*> nodeIdGoItemDic;

    ByPriority<ItemList> waitLoadLists;
    ByPriority<ItemList> wiatCreateQueues;
    ItemList waitAsyncCreateList;
    int curTotalCreateCount = 0;
    int curTotalAsyncCreateCount = 0;

    Ref<GameObject> goPoolRoot;
    /// Where host templates' instances park while the pool's root is a node, whose end would not take them with it.
    Ref<GameObject> hostPoolRoot;
    /// The parked instances of each template, oldest first.
    std::unordered_map<const GameObject*, ItemList> goPool;
    LifeLevel::Times lifeTimes{30, 60, 120, 300};
    Batch delayDestroyList;
    RLinkedList<Handle<GoItem>> waitCleanupList;
    ScanList<GoItem> delayBackPoolList;
    ScanList<GoItem> waitDestroyList;

    GameObjects::Statistics statistics;
};

// Allocated once and not deleted, so no destructor takes the pools down at exit while other static
// objects may still call in.
Manager& manager = *new Manager();

template <class Map>
GoItem* Find(const Map& map, typename Map::key_type key) {
    const auto found = map.find(key);
    return found != map.end() ? found->second : nullptr;
}

// An entry may belong to another item by now, so it goes only if it still points to this one.
// Items without an object or a node ask with a null or zero key, under which HandOut stores
// nothing.
template <class Map>
void EraseIfOwn(Map& map, typename Map::key_type key, const GoItem& item) {
    if (Find(map, key) == &item) map.erase(key);
}

// Items

GoItem& AddItem(AssetClaim claim, bool useGoPool, LoadPriority loadPriority, host::Transform* parent) {
    GoItem& item = *manager.goItemPool.Acquire();
    // The first id is 1, which leaves 0 free to mean a refused or failed request.
    item.id = ++manager.goItemIncId;
    item.claim = std::move(claim);
    item.useGoPool = useGoPool;
    item.loadPriority = loadPriority;
    item.parent = parent;
    manager.goItemIdDic.emplace(item.id, &item);
    manager.waitDestroyList.Add(&item, item.destroyNode);
    return item;
}

/// While the object engine is open, the bundles of its UI data files hold its templates; any other bundle's templates
/// are host templates, whose objects carry host components by name.
AssetClaim ClaimTemplate(AssetKeyView key, bool isPreloadAttach) {
    if (RGUIDatas::IsExistsAb(key.abName)) return AssetClaim(key, isPreloadAttach);
    return AssetClaim(key, PrefabPools::Instance().pools);
}

// Forgets an item and gives its storage back. The object itself is not touched: the caller has
// dealt with it, or does so afterwards.
void Discard(GoItem& item) {
    Unlink(item.listNode);
    // Unlink must come first, so that the count no longer includes this item. The key is
    // parkedUnder and not GetPrefab(), because OnReleaseGoItem has released the claim by now.
    if (item.parkedUnder && manager.goPool.at(item.parkedUnder).Count() == 0) manager.goPool.erase(item.parkedUnder);
    manager.delayBackPoolList.Remove(item.delayBackNode);
    // The entry must be found even when the object has been destroyed and the reference would read
    // as null.
    EraseIfOwn(manager.usingGoItemDic, item.go.GetEvenIfDestroyed(), item);
    EraseIfOwn(manager.nodeIdGoItemDic, item.rguiNodeId, item);
    manager.goItemIdDic.erase(item.id);
    manager.statistics.goCount -= item.isCountedAsInstance;
    manager.statistics.goCountInPool -= item.state == State::LoadSuccAndCreatedButInPool;
    // This also sets the state back to None, by which the destroy scan recognizes a free item.
    static_cast<GoFields&>(item) = {};
    manager.goItemPool.Release(&item);
}

// The requester is read before Discard clears the field and is disposed of last. Dispose calls out
// and may make new requests, and by then the item is already free for them.
void OnReleaseGoItem(GoItem& item) {
    GameObjects::IRequester* requester = item.iRequester;
    item.claim.Release();
    Discard(item);
    if (requester) requester->Dispose();
}

void CheckNode(const GoItem& item) {
    const RGUIEntity* entity = RGUIEntity::Of(item.go.Get());
    const std::string& name = item.GetAssetName();
    if (entity && HasAny(entity->createFlag, NodeCreateFlag::NodeAsyncCreating)) {
        Log::Error("[GameObejcts] IsValidGo, BigBug!!!! 该Entity正在异步创建中，未正确取消异步创建：{0}", name);
    }
    if (!entity || !entity->node)
        return Log::Error("[GameObejcts] IsValidGo, BigBug!!!! 找不到对应的Nod节点：{0}, {1}", name, item.rguiNodeId);
    if (entity->node->IsDestroy()) Log::Error("[GameObejcts] IsValidGo, BigBug!!!! Go已被删除 {0}", name);
    if (entity->node->nodeId != item.rguiNodeId) {
        Log::Error("[GameObejcts] IsValidGo, BigBug!!!! nodeId对不上 {0}, {1}, {2}, {3}", name, entity->node->nodeId,
                   name, item.rguiNodeId);
    }
}

/// False from the moment that somebody else asks for the instance's destruction.
bool IsValidGo(const GoItem& item) {
    // A node id of 0 marks a plain object, for which the reference alone decides. Otherwise the
    // node must also exist and not be dying. The debug check writes to the log but does not change
    // the answer.
    if (!item.go) return false;
    if (item.IsNode() && RGUIEngine::isDebug) CheckNode(item);
    return item.rguiNodeId == 0 || (item.rguiNode && !item.rguiNode->IsDie());
}

void DestroyObject(GameObject& object) {
    RGUIEngine::isOpen ? RGUIGameObjects::Destroy(&object) : object.DestroyLater();
}

// The object and the kind of template are copied out first, since releasing the item clears both.
// If the instance is no longer valid, the item is still released but nothing is destroyed.
void InternalDestoryGo(GoItem& item) {
    const Ref<GameObject> go = IsValidGo(item) ? item.go : nullptr;
    // A host template's instance was never counted among the object engine's objects.
    const bool isNode = item.IsNode();
    // Undoes the forced hiding that parking under a logic root applies.
    if (go && item.rguiNode) item.rguiNode->SetForceActiveOff(false);
    OnReleaseGoItem(item);
    if (go) isNode ? DestroyObject(*go) : go->DestroyLater();
}

/// Takes the item's callback, so that it is called once.
GameObjects::Completion TakeCompletion(GoItem& item) {
    // A positive Lua function id takes precedence over the C++ callback. Without either the result
    // is empty, and Deliver then calls nothing.
    GameObjects::Completion complete = std::exchange(item.complete, nullptr);
    const int funId = std::exchange(item.completeFunId, 0);
    if (funId <= 0) return complete;
    return [funId](int id, GameObject* go) {
        // The bridge's pointer is tested when the callback runs, not when it is taken.
        if (WebGLBridge::C2LuaInvokeFun_Param_Int_Go) WebGLBridge::C2LuaInvokeFun_Param_Int_Go(funId, id, go);
    };
}

void Deliver(const Batch& batch) {
    // Called after the passes have finished with their lists, because callbacks may request and
    // release. If A's callback releases B of the same batch, B's handle is empty or its completion
    // has been cleared, so B is not reported. A failed item is reported with id 0 and is released
    // before its callback runs.
    for (const Handle<GoItem>& item : batch) {
        if (!item) continue;
        const GameObjects::Completion complete = TakeCompletion(*item);
        const int id = item->state == State::LoadFail ? 0 : item->id;
        const Ref<GameObject> go = item->go;
        if (id == 0) OnReleaseGoItem(*item);
        if (complete) RunGuarded([&] { complete(id, go.Get()); });
    }
}

// Parking

bool IsSpecial(const GoItem& item) {
    // These two templates may exceed maxCountInPool, and they pass through delayBackPoolList
    // before they can be reused.
    return item.IsNode() && (item.GetAssetName() == GameObjects::moveableobjPrefabName ||
                             item.GetAssetName() == GameObjects::followUiPrefabName);
}

bool HasRoomInPool(const GoItem& item) {
    const auto parked = manager.goPool.find(item.GetPrefab());
    // The maximum is compared before the new one is added: with maxCountInPool already parked, the
    // next is destroyed instead. A template without a list has room.
    return parked == manager.goPool.end() || parked->second.Count() < GameObjects::maxCountInPool || IsSpecial(item);
}

void EnterParkedList(GoItem& item) {
    // The key is remembered so that Discard can find the list after the claim is gone. For a
    // special item the life in the pool starts here, not at its release.
    item.parkedUnder = item.GetPrefab();
    item.listNode = manager.goPool[item.parkedUnder].AddLast(&item);
    item.intoPoolTime = SRPTime::GetFrameTime();
}

GameObject& GetPoolRoot(const GoItem& item) {
    if (item.IsNode() || !RGUIEntity::Of(manager.goPoolRoot.Get())) return *manager.goPoolRoot;
    // Made on first need: when a host template's instance parks while the common root is a node's
    // object. Being inactive, it hides what hangs under it.
    if (!manager.hostPoolRoot) {
        manager.hostPoolRoot = GameObject::Create(kPoolRootName);
        manager.hostPoolRoot->SetActive(false);
        manager.hostPoolRoot->MakePersistent();
    }
    return *manager.hostPoolRoot;
}

void TryBackGoPoolRooTransform(const GoItem& item) {
    RGUINode* node = item.rguiNode.Get();
    // Under a logic root it is cheaper to stay: the next user will probably want it there again.
    if (node && node->parent && node->parent->HasFlag(RGUINodeFlag::LogicRootTransfom)) {
        // Here the instance stays under its user's parent, so it has to be hidden by itself.
        // Resume lifts both settings. In the other branch the inactive pool root does the hiding.
        node->SetForceActiveOff(true);
        item.go->SetActive(false);
    } else {
        item.go->GetTransform()->SetParent(GetPoolRoot(item).GetTransform(), false);
    }
}

void InternalDestoryOrBackPool(GoItem& item) {
    // A second release of a parked item does nothing.
    if (item.state == State::LoadSuccAndCreatedButInPool) return;
    // Parking needs the global switch, the request's own wish, a template to file it under, a pool
    // root, a valid instance and room. If one is lacking, the instance is destroyed.
    const bool isParkable = GameObjects::isUseGoPool && item.useGoPool && item.GetPrefab() && manager.goPoolRoot &&
                            IsValidGo(item) && HasRoomInPool(item);
    if (!isParkable) return InternalDestoryGo(item);

    // The state changes before the object is moved, because moving it may call out, and a release
    // from there must find the item parked already.
    item.state = State::LoadSuccAndCreatedButInPool;
    ++manager.statistics.goCountInPool;
    manager.usingGoItemDic.erase(item.go.Get());
    const Handle<GoItem> handle = &item;
    TryBackGoPoolRooTransform(item);
    // The move may have ended in the item's discard, so nothing of it is read before this test.
    if (!handle) return;
    // The clean-up is queued for UpdateCleanup. Until it has run, FindParked does not give this
    // instance out.
    if (item.cleanup) manager.waitCleanupList.AddLast(handle);
    IsSpecial(item) ? manager.delayBackPoolList.Add(&item, item.delayBackNode) : EnterParkedList(item);
}

GoItem* FindParked(const GoItem& request) {
    if (!GameObjects::isUseGoPool || !request.useGoPool) return nullptr;
    const auto list = manager.goPool.find(request.GetPrefab());
    if (list == manager.goPool.end()) return nullptr;
    // Walks from the oldest and stops at the first one whose requester agrees to the exchange. If
    // that one still waits for its clean-up the answer is null, and the request gets a new
    // instance.
    for (GoItem* parked : list->second) {
        if (!parked->iRequester || parked->iRequester->IsCanGetInObjPool(request.iRequester))
            return parked->cleanup ? nullptr : parked;
    }
    return nullptr;
}

void UpdateAttachLoadPriority(const GoItem& item) {
    // A Sync request that did not preload its attached assets has them loaded as RenderSync; any
    // other priority is passed on as it is. Plain objects have nothing to update here.
    const bool isLowered = item.loadPriority == LoadPriority::Sync && !item.isPreloadAttach;
    if (item.IsNode())
        RGUIGameObjects::UpdateAttachLoadPriority(item.go.Get(),
                                                  isLowered ? LoadPriority::RenderSync : item.loadPriority);
}

/// Its arguments are copies, since the components that it enables may release the item.
void Resume(const Instance instance, const Ref<host::Transform> parent, const Ref<host::Transform> pose) {
    if (instance.rguiNode) instance.rguiNode->SetForceActiveOff(false);
    instance.go->SetActive(true);
    host::Transform& transform = *instance.go->GetTransform();
    RGUIGrey::OnStartResumeInGoPool();
    transform.SetParent(parent.Get(), false);
    RGUIGrey::OnStopResumeInGoPool();
    // Position, rotation and scale come from the template, so that nothing of the last user's
    // placement remains. A node's position and rotation are set through its rect transform when it
    // has one.
    if (instance.rguiNode && instance.rguiNode->rectTransform) {
        instance.rguiNode->rectTransform->SetLocalPositionAndRotation(pose->GetLocalPosition(),
                                                                      pose->GetLocalRotation());
    } else {
        transform.SetLocalPositionAndRotation(pose->GetLocalPosition(), pose->GetLocalRotation());
    }
    transform.SetLocalScale(pose->GetLocalScale());
}

// Gives the request a parked instance of its template, if one is acceptable. A parked object that
// somebody has destroyed meanwhile is logged, its item is released and the answer is false, so the
// caller makes a new one.
bool TryGetGoInPool(GoItem& item) {
    GoItem* parked = FindParked(item);
    if (!parked) return false;
    const bool isValid = IsValidGo(*parked);
    if (isValid) {
        // The level goes along with the instance and picks its next stay in the pool: with the
        // times {10, 15, 20, 30}, a rise from level 0 to 1 means 15 instead of 10.
        parked->life.TryUpLifeLvel();
        static_cast<Instance&>(item) = *parked;
        item.isCountedAsInstance = std::exchange(parked->isCountedAsInstance, false);
    } else {
        const AssetKey& key = parked->claim.GetKey();
        WebGLLogs::LogError(WebGLLogType::Error_One,
                            Format("[GameObjects] TryGetGoInPool，GameObject已被业务层非法释放, {0}, {1}, {2}",
                                   key.abName, key.assetName, item.GetPrefab()->GetName()));
    }
    // The parked request's requester lasts until the new one has heard of it, once the instance is in place; it is
    // told only of an instance that it really got.
    GameObjects::IRequester* const oldRequester = std::exchange(parked->iRequester, nullptr);
    OnReleaseGoItem(*parked);
    if (isValid) {
        // Resume enables components, and these may release the request, so the item is not touched
        // again without asking the handle.
        const Handle<GoItem> handle = &item;
        UpdateAttachLoadPriority(item);
        Resume(item, item.parent.Get(), item.GetPrefab()->GetTransform());
        if (handle && item.iRequester) item.iRequester->OnGetInPool(oldRequester);
    }
    if (oldRequester) oldRequester->Dispose();
    // True says that an instance was found, not that the item still exists; HandOut tests that.
    return isValid;
}

// Creation

void Adopt(GoItem& item, GameObject* go, RGUINode* node) {
    item.go = go;
    item.rguiNode = node;
    // An id of 0 stands for a plain object throughout; HandOut then skips the node index.
    item.rguiNodeId = node ? node->nodeId : 0;
    item.isCountedAsInstance = true;
    ++manager.statistics.goCount;
    // The requester hears of its instance before the profiler counts it.
    if (item.iRequester) item.iRequester->OnCreate(go);
    const AssetKey& key = item.claim.GetKey();
    WebGLProfiles::GetProfile<WebGLGoProfile>().OnCreateGameObject(key.abName, key.assetName, go, item.loadPriority);
    // The reference is read again because the requester has just been called and may have
    // destroyed the object.
    if (item.go && !item.parent.Get()) go->MakePersistent();
}

// Template and kind are read up front, since making the object can wake components that release
// the item. If that happens, the new object is not adopted.
void InstantiateNow(const Handle<GoItem>& item) {
    GameObject* prefab = item->GetPrefab();
    const bool isNode = item->IsNode();
    RGUINode* node = isNode ? RGUIGameObjects::InstantiateNode(prefab, item->parent.Get()) : nullptr;
    GameObject* go = node ? node->GetGameObject() : nullptr;
    if (!isNode && prefab) go = prefab->Clone(item->parent.Get());
    if (item) Adopt(*item, go, node);
}

/// Makes the item's instance a live one. False if the item was released while that was being made.
bool HandOut(const Handle<GoItem>& item) {
    if (!item) return false;
    // A component that wakes during creation may call Release, which turns LoadSuccAndCreating
    // into LoadSuccButCancelCreate. The item is then first made a regular live instance, so that
    // it can be parked or destroyed in the usual way, and false keeps it out of the callback
    // batch.
    const bool isCancelled = std::exchange(item->state, State::LoadSuccAndCreated) == State::LoadSuccButCancelCreate;
    Unlink(item->listNode);
    item->parent = {};
    if (item->rguiNodeId != 0) manager.nodeIdGoItemDic[item->rguiNodeId] = item.Get();
    if (item->go) manager.usingGoItemDic[item->go.Get()] = item.Get();
    if (isCancelled) InternalDestoryOrBackPool(*item);
    return !isCancelled;
}

bool IsLimited(LoadPriority priority) {
    return GameObjects::isUseBudgetLimit && IsBudgeted(priority);
}

void UpdateCreateGo(LoadPriority priority) {
    ItemList& queue = manager.wiatCreateQueues[priority];
    Batch batchCreateCallbackList;
    // The queue is read from its head each time, as creating may add to it or take from it. With 2
    // left in the group and a total of 9, one more is made; the total of 10 then stops the next.
    for (int leftInGroup = kMaxCreateCountInFrames[GetLimitCountGroup(priority)]; queue.First();) {
        if (IsLimited(priority) && (leftInGroup <= 0 || manager.curTotalCreateCount >= kMaxTotalCreateCount)) break;
        const Handle<GoItem> item = queue.First()->Value;
        Unlink(item->listNode);
        --manager.statistics.waitCreatCount;
        // Cancelled requests are freed before the counters move, so they use up no budget.
        if (item->state == State::LoadSuccButCancelCreate) {
            OnReleaseGoItem(*item);
            continue;
        }

        ++manager.curTotalCreateCount;
        --leftInGroup;
        if (!TryGetGoInPool(*item)) {
            // The item keeps the state LoadSuccAndCreating in its new list, which tells
            // StepAsyncCreate that no job has been started. It has already been counted against
            // this pass.
            if (item->IsNode() && IsBudgeted(priority) && RGUIGameObjects::isUseAsyncCreate) {
                item->listNode = manager.waitAsyncCreateList.AddLast(item.Get());
                continue;
            }
            InstantiateNow(item);
            if (item) UpdateAttachLoadPriority(*item);
        }
        if (HandOut(item)) batchCreateCallbackList.push_back(item);
    }
    Deliver(batchCreateCallbackList);
}

enum class AsyncProgress { Pending, Done, Failed };

AsyncProgress StepAsyncCreate(const Handle<GoItem>& item) {
    // True on the first visit alone. The parked list is asked once more, since an instance may
    // have come back while the item was waiting.
    if (item->state == State::LoadSuccAndCreating) {
        if (TryGetGoInPool(*item)) return AsyncProgress::Done;
        // A creation under a destroyed parent fails, so do not start one.
        if (item->parent.IsGone()) return AsyncProgress::Failed;
        item->state = State::LoadSuccAndAsyncCreating;
        item->rguiAsyncCreaterId =
            RGUIGameObjects::AsyncInstantiate(item->GetPrefab(), item->parent.Get(), item->loadPriority);
    }

    // The job's id is free again before the instance wakes, so a release from there must not cancel it.
    const int createrId = std::exchange(item->rguiAsyncCreaterId, 0);
    bool isError = false;
    RGUINode* node = RGUIGameObjects::TryGetAsyncInstantiateGameObject(createrId, isError);
    // The item was released while its instance was made. Pending makes the caller go on without
    // touching it.
    if (!item) return AsyncProgress::Pending;
    if (!node) {
        // No node yet, so the job's id goes back to where Release can find and cancel it.
        item->rguiAsyncCreaterId = createrId;
        return isError ? AsyncProgress::Failed : AsyncProgress::Pending;
    }
    Adopt(*item, node->GetGameObject(), node);
    UpdateAttachLoadPriority(*item);
    return AsyncProgress::Done;
}

void UpdateAsyncCreateGo() {
    ItemList& list = manager.waitAsyncCreateList;
    if (!list.LoopBegin()) return;
    GroupCounts leftInGroups = kMaxAsyncCreateCountInFrames;
    Batch batchCreateCallbackList;
    while (const ItemList::Node* node = list.LoopNext()) {
        const Handle<GoItem> item = node->Value;
        int& leftInGroup = leftInGroups[GetLimitCountGroup(item->loadPriority)];
        // The first item over its limit ends the walk, and those behind it wait for the next pass
        // whatever their group.
        if (IsLimited(item->loadPriority) &&
            (leftInGroup <= 0 || manager.curTotalAsyncCreateCount >= kMaxTotalAsyncCreateCount))
            break;
        if (item->state == State::LoadSuccButCancelCreate) {
            OnReleaseGoItem(*item);
            continue;
        }

        const AsyncProgress progress = StepAsyncCreate(item);
        // A job still running costs no budget; finished ones are counted.
        if (progress == AsyncProgress::Pending) continue;
        if (progress == AsyncProgress::Failed) {
            // Release drops the completion and sets LoadSuccButCancelCreate. The item stays in the
            // list until a later walk meets that state above and frees it.
            GameObjects::Release(item->id);
            break;
        }
        ++manager.curTotalAsyncCreateCount;
        --leftInGroup;
        if (HandOut(item)) batchCreateCallbackList.push_back(item);
    }
    list.LoopEnd();
    Deliver(batchCreateCallbackList);
}

// Loading

/// True if the item has just got its template. Only its first poll revives a download that has failed.
bool PollTemplate(GoItem& item) {
    if (item.state == State::Loading && item.claim.HasFailed()) item.state = State::LoadFail;
    if (item.state != State::WaitLoad && item.state != State::Loading) return false;
    return item.claim.Poll(item.loadPriority, std::exchange(item.state, State::Loading) == State::WaitLoad);
}

/// Takes an item that waits for nothing more off its wait list.
void Settle(GoItem& item, Batch& failed) {
    // These two states still wait. Of the others, a cancelled item is freed here, a failed one
    // stays alive until Deliver has reported it, and a loaded one moves to the create queue of the
    // same priority.
    if (item.state == State::Loading || item.state == State::LoadSuccAndPreLoadingAttachAsset) return;
    Unlink(item.listNode);
    --manager.statistics.waitLoadCount;
    if (item.state == State::LoadCancel) return OnReleaseGoItem(item);
    if (item.state == State::LoadFail) {
        WebGLLogs::LogError(WebGLLogType::Error_One, Format("[GameObjects]UpdateLoad, 加载失败, {0}, {1}",
                                                            item.claim.GetKey().abName, item.GetAssetName()));
        return failed.push_back(&item);
    }
    item.state = State::LoadSuccAndCreating;
    item.listNode = manager.wiatCreateQueues[item.loadPriority].AddLast(&item);
    ++manager.statistics.waitCreatCount;
}

void TryPreloadAttachAsset(const Handle<GoItem>& item) {
    if (!item) return;
    // The preload may end long after this call. The handle covers an item that is gone, and the
    // state test keeps a request cancelled meanwhile from being revived.
    const auto onPreloaded = [item] {
        if (item && item->state == State::LoadSuccAndPreLoadingAttachAsset)
            item->state = State::LoadSuccAndPreLoadedAttachAsset;
    };
    WebGLPreLoad::LoadAttachAsset(item->GetPrefab(), onPreloaded, item->loadPriority, kAttachKeepAliveTime);
}

void UpdateLoad(LoadPriority priority) {
    ItemList& list = manager.waitLoadLists[priority];
    if (!list.LoopBegin()) return;
    Batch batchPreloadAttachList;
    Batch batchCreateFaildCallbackList;
    while (const ItemList::Node* node = list.LoopNext()) {
        const Handle<GoItem> item = node->Value;
        // Polling can call out, so the item and its state are tested again before the template
        // counts as loaded.
        if (PollTemplate(*item) && item && item->state == State::Loading) {
            item->state = item->isPreloadAttach ? State::LoadSuccAndPreLoadingAttachAsset : State::LoadSucc;
            if (item->isPreloadAttach) batchPreloadAttachList.push_back(item);
        }
        if (item) Settle(*item, batchCreateFaildCallbackList);
    }
    list.LoopEnd();
    // Started after the walk, as a preload may call back at once. Settle has already passed these
    // items over, so even then they move on in a later pass.
    for (const Handle<GoItem>& item : batchPreloadAttachList) TryPreloadAttachAsset(item);
    Deliver(batchCreateFaildCallbackList);
}

// Scans

/// Runs at most one clean-up.
void UpdateCleanup() {
    // Entries whose item or clean-up is gone use up budget too, which bounds a pass over a stale
    // list.
    for (int budget = kCleanupBudget; budget > 0 && manager.waitCleanupList.First(); --budget) {
        const Handle<GoItem> item = manager.waitCleanupList.First()->Value;
        manager.waitCleanupList.RemoveFirst();
        if (!item || !item->cleanup) continue;
        // Taken out before it runs, which makes the parked instance available again. If the object
        // is no longer valid, the clean-up is dropped uncalled.
        const GameObjects::Cleanup cleanup = std::exchange(item->cleanup, nullptr);
        if (!IsValidGo(*item)) continue;
        RunGuarded([&] { cleanup(item->go.Get()); });
        return;
    }
}

void UpdateDelayDestroy() {
    // Releases made meanwhile join the end, and a stop empties the list.
    for (std::size_t index = 0; index < manager.delayDestroyList.size(); ++index) {
        // An item listed twice does no harm: on the second visit it is already parked, or its
        // handle is empty.
        if (GoItem* item = manager.delayDestroyList[index].Get()) InternalDestoryOrBackPool(*item);
    }
    manager.delayDestroyList.clear();
}

int TryFinishParking(GoItem& item) {
    if (!IsValidGo(item)) {
        InternalDestoryGo(item);
        return kSmallJobCost;
    }
    // A special instance can be reused once its holder has no child nodes left. For the follow-UI
    // template the holder is the node's first child, otherwise the node itself. Until then a visit
    // costs 1 and the item stays in this scan.
    const RGUINode* holder =
        item.GetAssetName() == GameObjects::followUiPrefabName ? item.rguiNode->firstChild : item.rguiNode.Get();
    if (!holder || holder->IsExistsChildNode()) return 1;
    manager.delayBackPoolList.Remove(item.delayBackNode);
    EnterParkedList(item);
    return kSmallJobCost;
}

bool HasExpired(const GoItem& item) {
    const float now = SRPTime::GetFrameTime();
    const auto lifeTime = static_cast<float>(manager.lifeTimes[item.life.lifeLevel]);
    if (item.IsNode()) return now - item.intoPoolTime >= lifeTime;
    // A host template's instance goes early under memory pressure: once the share of its life still left is what the
    // pressure claims. A life of no time at all is over at once.
    if (lifeTime <= 0) return true;
    // Parked at 100 with a life of 60, at 130 it has (100 + 60 - 130) / 60 = 0.5 of its life left
    // and goes if the pressure claims 0.5 or more. With no pressure it goes at 160, when the share
    // reaches 0.
    return (item.intoPoolTime + lifeTime - now) / lifeTime <= WebGLMemory::GetCurKillLessHpPercent();
}

int TryDestroy(GoItem& item) {
    if (item.state == State::None) {
        manager.waitDestroyList.Remove(item.destroyNode);
        return 1;
    }
    // An instance in use whose object was destroyed by somebody else. Nobody may ever release it,
    // so the scan does.
    const bool isLost = item.state == State::LoadSuccAndCreated && !IsValidGo(item);
    if (!isLost && !(item.parkedUnder && HasExpired(item))) return 1;
    // Has to precede the release, after which the same item object may already serve another
    // request with this node.
    manager.waitDestroyList.Remove(item.destroyNode);
    InternalDestoryGo(item);
    return isLost ? kSmallJobCost : kExpiryCost;
}

}  // namespace

void GameObjects::Initialize() {
    manager.isInitialized = true;
    if (RGUIEngine::isOpen) {
        RGUINode* root = RGUIGameObjects::CreateRguiEngineRoot(kPoolRootName);
        root->MarkLogicRootTransform();
        manager.goPoolRoot = root->GetGameObject();
    } else {
        manager.goPoolRoot = GameObject::Create(kPoolRootName);
    }
    manager.goPoolRoot->SetActive(false);
    manager.goPoolRoot->MakePersistent();
    const auto capacity = static_cast<std::size_t>(WebGLMemory::memoryCapacity);
    // A capacity of 1 selects {45, 45, 45, 45}. A value outside the table keeps the present times;
    // a negative one becomes a huge unsigned number and so falls outside as well.
    if (capacity < std::size(kLifeTimes)) manager.lifeTimes = kLifeTimes[capacity];
}

void GameObjects::OnGameStop() {
    // Cleared first, so that calls made during the stop cannot create anything.
    manager.isInitialized = false;
    while (!manager.goItemIdDic.empty()) Discard(*manager.goItemIdDic.begin()->second);
    while (GoItem* item = manager.waitDestroyList.Front()) manager.waitDestroyList.Remove(item->destroyNode);
    manager.delayDestroyList.clear();
    manager.waitCleanupList.Clear();
    // Numbering begins at 1 again, so an id must not be kept across a stop: it could name a new
    // request.
    manager.goItemIncId = manager.curTotalCreateCount = manager.curTotalAsyncCreateCount = 0;
    manager.statistics = {};
    // Parked objects that hang under a root go with it. The member is null before the destruction
    // starts, so nothing can park there any more.
    if (const Ref<GameObject> root = std::exchange(manager.goPoolRoot, nullptr)) DestroyObject(*root);
    if (const Ref<GameObject> root = std::exchange(manager.hostPoolRoot, nullptr)) root->DestroyLater();
}

void GameObjects::Update() {
    if (!manager.isInitialized) return;
    // Clean-ups, delayed releases and parking come before creation, so that requests of the same
    // pass can reuse what has just come back.
    UpdateCleanup();
    UpdateDelayDestroy();
    manager.delayBackPoolList.Scan(kDelayBackPoolBudget, TryFinishParking);
    manager.waitDestroyList.Scan(kDestroyBudget, TryDestroy);

    manager.curTotalCreateCount = manager.curTotalAsyncCreateCount = 0;
    if (manager.statistics.waitLoadCount > 0) ForEachPriorityDownwards(UpdateLoad);
    if (manager.statistics.waitCreatCount > 0) {
        ForEachPriorityDownwards([](LoadPriority priority) {
            // Priorities without a budget are served even after the total has been reached.
            if (!IsBudgeted(priority) || manager.curTotalCreateCount < kMaxTotalCreateCount) UpdateCreateGo(priority);
        });
    }
    UpdateAsyncCreateGo();
}

int GameObjects::InternalCreate(std::string_view bundleName, std::string_view assetName, bool useGoPool,
                                Completion complete, int completeFunId, LoadPriority loadPriority,
                                host::Transform* parent, bool isPreloadAttach, IRequester* iRequester) {
    if (!manager.isInitialized) return 0;
    const AssetKeyView key{bundleName, assetName};
    // A refused request returns 0, and its completion is not called.
    if (key.IsEmpty() || !IsValidPriority(loadPriority) || !WebGLAssetBundleManifest::IsExists(bundleName)) {
        WebGLLogs::LogError(WebGLLogType::Error_One,
                            Format("[GameObjects] Create失败, 资源不在manifest中 {0}, {1}", bundleName, assetName));
        return 0;
    }

    GoItem& item = AddItem(ClaimTemplate(key, isPreloadAttach), useGoPool, loadPriority, parent);
    item.complete = std::move(complete);
    item.completeFunId = completeFunId;
    item.isPreloadAttach = isPreloadAttach;
    item.iRequester = iRequester;
    item.state = State::WaitLoad;
    item.listNode = manager.waitLoadLists[loadPriority].AddLast(&item);
    ++manager.statistics.waitLoadCount;

    // Copied because the steps below may finish the request, run its completion and release the
    // item before this returns. A completion can therefore run before the caller knows the id.
    const int id = item.id;
    if (IsServedAtOnce(loadPriority)) {
        // These passes serve the waiting items of that priority, not just the new one.
        UpdateLoad(loadPriority);
        UpdateCreateGo(loadPriority);
        UpdateAsyncCreateGo();
    }
    return id;
}

int GameObjects::Create(std::string_view bundleName, std::string_view assetName, bool useGoPool, Completion complete,
                        LoadPriority loadPriority, host::Transform* parent) {
    return InternalCreate(bundleName, assetName, useGoPool, std::move(complete), 0, loadPriority, parent, false,
                          nullptr);
}

int GameObjects::CreateInId(int bundleNameId, int assetNameId, bool useGoPool, Completion complete,
                            LoadPriority loadPriority, host::Transform* parent) {
    return Create(StringPool::IdToLuaString(bundleNameId), StringPool::IdToLuaString(assetNameId), useGoPool,
                  std::move(complete), loadPriority, parent);
}

int GameObjects::CreateAndAttachInId(int bundleNameId, int assetNameId, bool useGoPool, Completion complete,
                                     LoadPriority loadPriority, host::Transform* parent) {
    return InternalCreate(StringPool::IdToLuaString(bundleNameId), StringPool::IdToLuaString(assetNameId), useGoPool,
                          std::move(complete), 0, loadPriority, parent, true, nullptr);
}

// Passes an empty completion and the id of a Lua function, which TakeCompletion wraps into a
// callback on delivery.
int GameObjects::LuaCreateInId(int bundleNameId, int assetNameId, bool useGoPool, int completeFunId,
                               LoadPriority loadPriority, host::Transform* parent) {
    return InternalCreate(StringPool::IdToLuaString(bundleNameId), StringPool::IdToLuaString(assetNameId), useGoPool,
                          {}, completeFunId, loadPriority, parent, false, nullptr);
}

int GameObjects::LuaCreateAndAttachInId(int bundleNameId, int assetNameId, bool useGoPool, int completeLuaFunId,
                                        LoadPriority loadPriority, host::Transform* parent) {
    return InternalCreate(StringPool::IdToLuaString(bundleNameId), StringPool::IdToLuaString(assetNameId), useGoPool,
                          {}, completeLuaFunId, loadPriority, parent, true, nullptr);
}

GameObject* GameObjects::TryGetOrCreate(std::string_view bundleName, std::string_view assetName, bool useGoPool,
                                        host::Transform* parent) {
    if (!manager.isInitialized) return nullptr;
    AssetClaim claim = ClaimTemplate({bundleName, assetName}, false);
    // Null means that the template is not there yet; no item has been made and nothing is left to
    // release.
    if (!claim.Poll(LoadPriority::LogicSync, RGUIEngine::isOpen)) return nullptr;

    const Handle<GoItem> item = &AddItem(std::move(claim), useGoPool, LoadPriority::LogicSync, parent);
    item->state = State::LoadSuccAndCreating;
    if (!TryGetGoInPool(*item)) InstantiateNow(item);
    // The caller gets no id here, so it gives the instance back through ReleaseInObj.
    return HandOut(item) ? item->go.Get() : nullptr;
}

GameObject* GameObjects::TryGetOrCreateInId(int bundleNameId, int assetNameId, bool useGoPool,
                                            host::Transform* parent) {
    return TryGetOrCreate(StringPool::IdToLuaString(bundleNameId), StringPool::IdToLuaString(assetNameId), useGoPool,
                          parent);
}

void GameObjects::Release(int goItemId, Cleanup cleanup, bool isDelayDestroy) {
    GoItem* item = Find(manager.goItemIdDic, goItemId);
    if (!item) return;
    if (item->id != goItemId) {
        const AssetKey& key = item->claim.GetKey();
        return Log::Error("[GameObjects] Release, BigBug, 释放的id不一致: {0}, {1}, {2}, {3}", key.abName,
                          key.assetName, goItemId, item->id);
    }
    // After a release the completion is not called, whatever stage the request has reached.
    item->complete = nullptr;
    item->completeFunId = 0;
    switch (item->state) {
        // Before creation an item is just marked, since a walk may be standing on it; the pass
        // that owns its list frees it. A clean-up given at this stage is dropped, as there is no
        // instance to clean.
        case State::WaitLoad:
        case State::Loading:
        case State::LoadSuccAndPreLoadingAttachAsset:
        case State::LoadSuccAndPreLoadedAttachAsset: item->state = State::LoadCancel; break;
        case State::LoadSuccAndCreating:
        case State::LoadSuccAndAsyncCreating:
            item->state = State::LoadSuccButCancelCreate;
            if (const int createrId = std::exchange(item->rguiAsyncCreaterId, 0))
                RGUIGameObjects::TryCancelAsyncInstantiateGameObject(createrId, true);
            break;
        case State::LoadSuccAndCreated:
            item->cleanup = std::move(cleanup);
            isDelayDestroy ? manager.delayDestroyList.push_back(item) : InternalDestoryOrBackPool(*item);
            break;
        // Cancelled, failed and parked items have nothing more to release.
        default: break;
    }
}

bool GameObjects::ReleaseInObj(host::Object* obj, Cleanup cleanup) {
    auto* go = dynamic_cast<GameObject*>(obj);
    if (!IsAlive(go)) return false;
    // Once the game has stopped no item tracks the object, so it is destroyed directly.
    if (!manager.isInitialized) DestroyObject(*go);
    const GoItem* item = Find(manager.usingGoItemDic, go);
    if (item) Release(item->id, std::move(cleanup));
    // False for an object that is not in use through this pool, which includes one that is already
    // parked.
    return item != nullptr;
}

void GameObjects::SetlifeTimes(int time0, int time1, int time2, int time3) {
    // Instances already parked are affected too, since HasExpired reads the times at each visit.
    manager.lifeTimes = {time0, time1, time2, time3};
}

bool GameObjects::IsLoadComplete(int gameId) {
    const GoItem* item = Find(manager.goItemIdDic, gameId);
    // False again once the instance is parked, as its state has changed by then.
    return item && item->state == State::LoadSuccAndCreated;
}

bool GameObjects::IsGoUsing(const GameObject* gameObject) {
    return manager.usingGoItemDic.contains(gameObject);
}

std::optional<AssetKeyView> GameObjects::TryGetGoAbAssetName(const GameObject* gameObject) {
    const GoItem* item = Find(manager.usingGoItemDic, gameObject);
    // The view refers to the item's own key, so it is good until the item is released.
    return item ? std::optional<AssetKeyView>(item->claim.GetKey()) : std::nullopt;
}

const GameObjects::Statistics& GameObjects::GetStatistics() {
    return manager.statistics;
}

void GameObjects::OnDestroyRGUIGo(const GameObject* gameObject, int nodeId) {
    manager.usingGoItemDic.erase(gameObject);
    // The cleared reference makes IsValidGo false. The destroy scan then frees an instance in use
    // as lost, and a parked one is refused on reuse or goes when it expires.
    if (const auto entry = manager.nodeIdGoItemDic.extract(nodeId)) entry.mapped()->go = nullptr;
}

void GameObjects::GetInspectorInfo(InspectorInfo& info) {
    for (int priority = 0; priority < kLoadPriorityCount; ++priority) {
        std::vector<WaitLoadItem>& items = info.waitLoadLists[priority];
        // The caller's lists are emptied first, so one info object can be filled again and again.
        items.clear();
        // Read along the links, so that a walk of the manager's own in progress is left as it is.
        const ItemList& list = manager.waitLoadLists[static_cast<LoadPriority>(priority)];
        for (const ItemList::Node* node = list.First(); node; node = node->Next) {
            const GoItem& item = *node->Value;
            items.push_back({item.id, item.claim.GetKey().abName, item.claim.GetKey().assetName});
        }
    }
}

}  // namespace skiff
