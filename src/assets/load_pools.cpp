/*
 * Turns requests for assets by bundle and asset name into polled items, with one template serving
 * host assets and engine objects. A request finds or makes an item, adds a reference and queues it
 * on the wait list of its priority. Update passes poll these lists from the highest priority down,
 * move the items through their states and run callbacks after each walk. The last release discards
 * a loaded item, marks a waiting one for a later pass to drop, and keeps a failed one. Requests
 * are accepted only between Initialize and OnGameStop.
 */
#include "assets/load_pools.h"

#include "assets/host_prefab_pools.h"
#include "assets/pools/claim.h"
#include "assets/preload_pools.h"
#include "core/logs.h"
#include "core/scheduling/frame_time.h"
#include "host/base/log.h"
#include "host/base/storage.h"
#include "host/scene/game_object.h"
#include "loading/manifest.h"
#include "loading/preload.h"
#include "loading/string_pool.h"
#include "object/object_engine.h"
#include "platform/bridge.h"

namespace skiff {
namespace {

/// For how many seconds the attached assets of a template are held, so that its instance finds them loaded.
constexpr int kAttachKeepAliveTime = 1;

// Both fronts draw their ids here. It is raised before use, so the first id is 1 and 0 stays free
// to mean a refused request.
int assetItemIncId = 0;

std::string NameOf(const host::AssetType* type) {
    return std::string(type ? type->name : "object");
}

std::string NameOf(RObjectType type) {
    return EnumName(type);
}

void CallScript(int funId, int id, host::Object* asset) {
    if (WebGLBridge::C2LuaInvokeFun_Param_Int_Object) WebGLBridge::C2LuaInvokeFun_Param_Int_Object(funId, id, asset);
}

void CallScript(int funId, int id, RObject* asset) {
    if (WebGLBridge::C2LuaInvokeFun_Param_Int_RObject) WebGLBridge::C2LuaInvokeFun_Param_Int_RObject(funId, id, asset);
}

/// The state and the workings of one front. Any completion may request, release or stop the game, so items are held by
/// handle across every call out.
template <class Asset, class Type, class Pools>
class Front {
public:
    using State = typename LoadFront<Asset, Type, Pools>::State;
    using Completion = typename LoadFront<Asset, Type, Pools>::Completion;

    static constexpr bool kIsHost = std::is_same_v<Asset, host::Object>;

    /// A script's function if it has an id, and otherwise the engine's, if any.
    struct Callback {
        void operator()(int id, Asset* asset) const {
            RunGuarded([&] {
                if (IsScript()) return CallScript(funId, id, asset);
                if (complete) complete(id, asset);
            });
        }
        /// A script hears of a refusal through the hook for host objects, whichever front refused.
        void Refuse() const {
            RunGuarded([&] {
                if (IsScript()) return CallScript(funId, 0, static_cast<host::Object*>(nullptr));
                if (complete) complete(0, nullptr);
            });
        }
        bool IsScript() const { return funId >= 1; }

        Completion complete = {};
        int funId = 0;
    };

    struct Options {
        LoadPriority loadPriority;
        bool isRetryDownloadAgain;
        bool isPreloadRguiData;
        bool isPreloadAttach = false;
    };

    static Front& Get() {
        static auto* const front = new Front();
        return *front;
    }

    // Lowers the flag first, so that requests made while items are dropped are refused and
    // releases ignored. Items go before the pools that their claims were made from, and the map
    // before the pools it points to. Callbacks still waiting are destroyed uncalled.
    void Stop() {
        isInitialized = false;
        while (!assetItemIdDic.empty()) Discard(*assetItemIdDic.begin()->second);
        poolsDic.clear();
        dynamicAssetPools.clear();
    }

    void Update() {
        if (!isInitialized) return;
        ForEachPriorityDownwards([&](LoadPriority priority) { UpdateLoadAsset(priority); });
        for (const auto& pools : dynamicAssetPools) pools->Update();
    }

    Pools* GetPools(Type type) {
        if (const auto found = poolsDic.find(type); found != poolsDic.end()) return found->second;
        if constexpr (kIsHost) {
            Pools* pools = dynamicAssetPools.emplace_back(std::make_unique<Pools>()).get();
            pools->Initialize(type, {});
            return poolsDic[type] = pools;
        }
        return nullptr;
    }

    int Request(AssetKeyView key, Type type, Callback callback, const Options& options) {
        // Checked before an item is made, so a refusal leaves no item and no reference behind.
        const bool isAcceptable = isInitialized && !key.IsEmpty() && IsValidPriority(options.loadPriority) &&
                                  WebGLAssetBundleManifest::IsExists(key.abName);
        AssetItem* item = isAcceptable ? TryGetOrCreateItem(key, type, options) : nullptr;
        if (!item) {
            WebGLLogs::LogError(
                WebGLLogType::Error_One,
                Format("[AssetLoadPools] LoadAsset失败, 资源不在manifest中 {0}, {1}", key.abName, key.assetName));
            callback.Refuse();
            return 0;
        }

        // Engine objects have nothing attached.
        if (kIsHost && options.isPreloadAttach) {
            // Also set on an item that a plain request made; if it is still loading, the earlier
            // callers then wait for the attached assets too.
            item->isPreloadAttach = true;
            item->claim.WantWholeTemplate();
        }
        // Counted before the callback can run, since the callback may give this very reference
        // back. The id is copied because the item may be gone by the time it is returned.
        ++item->refCount;
        const int id = item->id;
        if (item->state == State::LoadSucc) {
            callback(id, item->GetAsset());
            return id;
        }

        item->callbacks.push_back(std::move(callback));
        // No node means that the item is new or has failed. Both start from WaitLoad, so a failed
        // item loads again under its old id.
        if (!item->waitNode) {
            item->state = State::WaitLoad;
            Enqueue(*item, options.loadPriority);
            // Runs a pass over this priority's whole list, so the completion can come before the
            // id is returned, and other items may be settled too.
            if (IsServedAtOnce(options.loadPriority)) UpdateLoadAsset(options.loadPriority);
        } else if (options.loadPriority > item->loadPriority) {
            // The priority is only raised here. An item that is already loading stays on its old
            // list, but its next poll hands the new priority to the claim.
            item->loadPriority = options.loadPriority;
            if (item->state == State::WaitLoad) Enqueue(*item, options.loadPriority);
        }
        return id;
    }

    int RequestInId(int bundleNameId, int assetNameId, Type type, Callback callback, const Options& options) {
        return Request({StringPool::IdToLuaString(bundleNameId), StringPool::IdToLuaString(assetNameId)}, type,
                       std::move(callback), options);
    }

    Asset* TryGet(AssetKeyView key, Type type) {
        // Looked up again by id, because the request may have run callbacks that dropped the item.
        // A refused request gives 0, which is never an item's id.
        AssetItem* item = Find(Request(key, type, {}, {LoadPriority::LogicSync, false, false}));
        Asset* asset = item ? item->GetAsset() : nullptr;
        if (!asset)
            Log::Error("[AssetLoadPool] TryGetAsset 失败，AB包资源可能未在池中！ {0}, {1}, {2}", key.abName,
                       key.assetName, NameOf(type));
        // A new engine object has 1 reference from the request and 2 after this, so it takes two
        // releases to let it go.
        if (asset && !kIsHost) ++item->refCount;
        return asset;
    }

    void Release(int id) {
        if (id < 1 || !isInitialized) return;
        AssetItem* item = Find(id);
        if (!item) return Log::Error("[AssetLoadPools] Release, BigBug，找不到对应的AssetItem: {0}", id);
        const AssetKey& key = item->claim.GetKey();
        // An item without references can still be found by id: a failed one that was given back,
        // or a cancelled one that a pass has yet to drop.
        if (item->refCount == 0)
            return Log::Error("[AssetLoadPool] Release，引用计数小于0！ {0}, {1}, {2}", key.abName, key.assetName, -1);
        // A failed item stays, so that asking again keeps its id.
        if (--item->refCount > 0 || item->state == State::LoadFail) return;

        if (item->state == State::WaitLoad || item->state == State::Loading) {
            // The item stays on its wait list, since this may run inside its own poll; Settle
            // drops it later. Leaving the map of names now lets a new request for the same names
            // start an item of its own.
            item->state = State::LoadCancel;
            EraseIfOwn(abAssetDic, key, *item);
        } else {
            // Loaded items go at once, even while their attached assets are on the way, and
            // unanswered callbacks go with them.
            item->claim.Release();
            Discard(*item);
        }
    }

    bool ReleaseInObj(Asset* asset) {
        // The node trees give back what they hold after the stop, when their assets may be gone with their pools.
        if (!isInitialized) return false;
        // Giving back no engine object is not an error, though giving back no host asset is reported.
        if (!kIsHost && !asset) return false;
        const auto found = asset ? usingAssetDic.find(asset) : usingAssetDic.end();
        if (found == usingAssetDic.end()) {
            Log::Error("[AssetLoadPools] ReleaseInOb, assetItem未在使用中 {0}, {1}, {2}", "none", "none",
                       asset ? asset->GetName() : "");
            return false;
        }
        Release(found->second->id);
        return true;
    }

    // Failed items still count; cancelled ones do not, as Release took them out of this map.
    int GetAssetCount() const { return static_cast<int>(abAssetDic.size()); }

    bool isInitialized = false;
    std::unordered_map<Type, Pools*> poolsDic;

private:
    struct AssetItem;

    // Kept apart from `Pooled` so that Discard can reset an item with one assignment without
    // touching that base.
    struct Fields {
        int id = 0;
        AssetClaim claim;
        State state = State::None;
        LoadPriority loadPriority = LoadPriority::Steal;
        int refCount = 0;
        bool isRetryDownloadAgain = false;
        bool isPreloadAttach = false;
        std::vector<Callback> callbacks;
        /// Its key in `usingAssetDic`, which outlasts a destroyed asset.
        Ref<Asset> deliveredAsset;
        // Set while the item is on a wait list; Request takes null as the sign that it must be
        // queued.
        RLinkedListNode<AssetItem*>* waitNode = nullptr;
    };

    struct AssetItem final : Pooled, Fields {
        Asset* GetAsset() const { return static_cast<Asset*>(this->claim.GetAsset()); }
    };

    /// The callbacks that one outcome answers. Requests made meanwhile get an outcome of their own.
    struct Delivery {
        Handle<AssetItem> item;
        Ref<Asset> asset;
        std::vector<Callback> callbacks;
    };

    // Two items can compete for one key: a cancelled item and its successor share their names, and
    // two items may have got the same asset. Each may remove only its own entry.
    template <class Map, class Key>
    static void EraseIfOwn(Map& map, const Key& key, const AssetItem& item) {
        if (const auto found = map.find(key); found != map.end() && found->second == &item) map.erase(found);
    }

    AssetItem* Find(int id) const {
        const auto found = assetItemIdDic.find(id);
        return found != assetItemIdDic.end() ? found->second : nullptr;
    }

    // With RGUIEngine open, a template gets a claim without a pool; otherwise the pools of the
    // type serve it. An engine type without pools gives no claim, and the request is refused.
    std::optional<AssetClaim> MakeClaim(AssetKeyView key, Type type, const Options& options) {
        if constexpr (kIsHost) {
            if (RGUIEngine::isOpen && type == &kPrefabType) return AssetClaim(key, options.isPreloadRguiData);
        }
        Pools* pools = GetPools(type);
        return pools ? std::optional(AssetClaim(key, *pools)) : std::nullopt;
    }

    AssetItem* TryGetOrCreateItem(AssetKeyView key, Type type, const Options& options) {
        if (const auto found = abAssetDic.find(key); found != abAssetDic.end()) return found->second;
        std::optional<AssetClaim> claim = MakeClaim(key, type, options);
        if (!claim) return nullptr;
        AssetItem* item = assetItemPool.Acquire();
        item->id = ++assetItemIncId;
        item->claim = std::move(*claim);
        item->isRetryDownloadAgain = options.isRetryDownloadAgain;
        assetItemIdDic.emplace(item->id, item);
        abAssetDic.emplace(item->claim.GetKey(), item);
        return item;
    }

    void Enqueue(AssetItem& item, LoadPriority loadPriority) {
        Unlink(item.waitNode);
        item.loadPriority = loadPriority;
        item.waitNode = waitLists[loadPriority].AddLast(&item);
    }

    // Takes the item out of its list and the maps before resetting its fields, because they hold
    // the keys to those entries. The reset also drops the claim and unanswered callbacks.
    // `claim.Release` is not called here, so Release and Settle call it first.
    void Discard(AssetItem& item) {
        Unlink(item.waitNode);
        EraseIfOwn(abAssetDic, item.claim.GetKey(), item);
        // The address is needed even if the asset was destroyed, or the entry would stay and point
        // to a recycled item.
        EraseIfOwn(usingAssetDic, item.deliveredAsset.GetEvenIfDestroyed(), item);
        assetItemIdDic.erase(item.id);
        static_cast<Fields&>(item) = {};
        assetItemPool.Release(&item);
    }

    // Polls and settles each item, and runs callbacks only after the walk has ended. An attach
    // item takes at least two passes: in one it gets its template and stays listed, and in a later
    // one Settle finds its attached assets loaded and delivers it.
    void UpdateLoadAsset(LoadPriority loadPriority) {
        RLinkedList<AssetItem*>& list = waitLists[loadPriority];
        if (!list.LoopBegin()) return;
        std::vector<Handle<AssetItem>> batchPreloadAttachList;
        std::vector<Delivery> batchLoadCallbackList;
        while (const auto* node = list.LoopNext()) {
            const Handle<AssetItem> item = node->Value;
            // The poll may have stopped the game, which empties the handle, or released the item,
            // which leaves it in LoadCancel. In neither case may it be marked as loaded.
            if (Poll(*item) && item && item->state == State::Loading) {
                item->state = item->isPreloadAttach ? State::LoadSuccAndPreLoadingAttachAsset : State::LoadSucc;
                if (item->isPreloadAttach) batchPreloadAttachList.push_back(item);
            }
            if (item) Settle(*item, batchLoadCallbackList);
        }
        list.LoopEnd();

        for (const Handle<AssetItem>& item : batchPreloadAttachList) TryPreloadAttachAsset(item);
        for (Delivery& delivery : batchLoadCallbackList) LoadCallback(delivery);
    }

    /// True if the item has just got its asset. Building a template wakes components, which may do anything.
    static bool Poll(AssetItem& item) {
        // A failure is noticed one poll late: one pass starts the load, and a later one asks
        // HasFailed. The next test then keeps the failed item from being polled again.
        if (item.state == State::Loading && item.claim.HasFailed()) item.state = State::LoadFail;
        if (item.state != State::WaitLoad && item.state != State::Loading) return false;
        // Set before the claim is polled; set afterwards, it would overwrite a LoadCancel left by
        // a release during the poll.
        item.state = State::Loading;
        return item.claim.Poll(item.loadPriority, item.isRetryDownloadAgain);
    }

    /// Takes an item that waits for nothing more off its list.
    void Settle(AssetItem& item, std::vector<Delivery>& deliveries) {
        const AssetKey& key = item.claim.GetKey();
        switch (item.state) {
            case State::LoadCancel:
                // The second half of a release that came while the item was waiting. Its building
                // is cancelled before the claim is released, and its callbacks are never answered.
                item.claim.CancelBuilding();
                item.claim.Release();
                return Discard(item);
            case State::LoadFail:
                WebGLLogs::LogError(
                    WebGLLogType::Error_One,
                    Format("[AssetLoadPool] UpdateLoadAsset, 加载资源失败： {0}, {1}", key.abName, key.assetName));
                break;
            case State::LoadSucc:
            case State::LoadSuccAndPreLoadedAttachAsset:
                item.state = State::LoadSucc;
                item.deliveredAsset = item.GetAsset();
                // If two items got the same asset, the first keeps the entry, and ReleaseInObj
                // takes references from that one.
                usingAssetDic.try_emplace(item.GetAsset(), &item);
                break;
            default: return;
        }
        Unlink(item.waitNode);
        deliveries.push_back({&item, item.GetAsset(), std::exchange(item.callbacks, {})});
    }

    // The completion only moves the state on; the callbacks wait for a later Settle. It holds a
    // handle and checks the state, as the item may have been released by the time it comes.
    static void TryPreloadAttachAsset(const Handle<AssetItem>& item) {
        if (!item) return;
        const auto onPreloaded = [item] {
            if (item && item->state == State::LoadSuccAndPreLoadingAttachAsset)
                item->state = State::LoadSuccAndPreLoadedAttachAsset;
        };
        WebGLPreLoad::LoadAttachAsset(dynamic_cast<host::GameObject*>(item->claim.GetAsset()), onPreloaded,
                                      item->loadPriority, kAttachKeepAliveTime);
    }

    // Goes through the callbacks twice, scripts first, each time in order of request. If engine
    // callback A was asked for before script B, B still runs first; should B give back the last
    // reference or stop the game, A is not called.
    static void LoadCallback(const Delivery& delivery) {
        for (const bool isScriptsTurn : {true, false}) {
            for (const Callback& callback : delivery.callbacks) {
                if (!delivery.item || delivery.item->refCount == 0) return;
                if (callback.IsScript() == isScriptsTurn) callback(delivery.item->id, delivery.asset.Get());
            }
        }
    }

    Storage<AssetItem> assetItemPool;
    ByPriority<RLinkedList<AssetItem*>> waitLists;
    std::unordered_map<int, AssetItem*> assetItemIdDic;
    AssetMap<AssetItem*> abAssetDic;
    std::unordered_map<const Asset*, AssetItem*> usingAssetDic;
    std::vector<std::unique_ptr<Pools>> dynamicAssetPools;
};

}  // namespace

template <class A, class T, class P>
void LoadFront<A, T, P>::Initialize() {
    Front<A, T, P>::Get().isInitialized = true;
    WebGLPreLoad::SetPools(&GetPreloadPools());
}

template <class A, class T, class P>
void LoadFront<A, T, P>::OnGameStop() {
    Front<A, T, P>::Get().Stop();
    // Reset by the host front alone. Ids given out before the stop come up again after it, so none
    // may be kept across it.
    if (Front<A, T, P>::kIsHost) assetItemIncId = 0;
}

template <class A, class T, class P>
void LoadFront<A, T, P>::Update() {
    Front<A, T, P>::Get().Update();
}

template <class A, class T, class P>
void LoadFront<A, T, P>::AddBuiltinAssetPool(T poolType, P& pools) {
    Front<A, T, P>::Get().poolsDic[poolType] = &pools;
}

template <class A, class T, class P>
P* LoadFront<A, T, P>::GetAssetPoolsInType(T type) {
    return Front<A, T, P>::Get().GetPools(type);
}

template <class A, class T, class P>
int LoadFront<A, T, P>::LoadAsset(std::string_view bundleName, std::string_view assetName, T type, Completion complete,
                                  LoadPriority priority, bool isRetry, bool isPreloadRguiData) {
    return Front<A, T, P>::Get().Request({bundleName, assetName}, type, {std::move(complete)},
                                         {priority, isRetry, isPreloadRguiData});
}

template <class A, class T, class P>
int LoadFront<A, T, P>::LoadAssetInId(int bundleNameId, int assetNameId, T type, Completion complete,
                                      LoadPriority priority, bool isRetry, bool isPreloadRguiData) {
    return Front<A, T, P>::Get().RequestInId(bundleNameId, assetNameId, type, {std::move(complete)},
                                             {priority, isRetry, isPreloadRguiData});
}

template <class A, class T, class P>
int LoadFront<A, T, P>::LoadAssetAttachInId(int bundleNameId, int assetNameId, T type, Completion complete,
                                            LoadPriority priority, bool isRetry, bool isPreloadRguiData) {
    return Front<A, T, P>::Get().RequestInId(bundleNameId, assetNameId, type, {std::move(complete)},
                                             {priority, isRetry, isPreloadRguiData, true});
}

template <class A, class T, class P>
int LoadFront<A, T, P>::LuaLoadAssetInId(int bundleNameId, int assetNameId, T type, int funId, LoadPriority priority,
                                         bool isRetry, bool isPreloadRguiData) {
    // With a `funId` below 1 nobody is called, but an accepted request still adds a reference that
    // must be given back.
    return Front<A, T, P>::Get().RequestInId(bundleNameId, assetNameId, type, {.funId = funId},
                                             {priority, isRetry, isPreloadRguiData});
}

template <class A, class T, class P>
int LoadFront<A, T, P>::LuaLoadAssetAttachInId(int bundleNameId, int assetNameId, T type, int funId,
                                               LoadPriority priority, bool isRetry, bool isPreloadRguiData) {
    return Front<A, T, P>::Get().RequestInId(bundleNameId, assetNameId, type, {.funId = funId},
                                             {priority, isRetry, isPreloadRguiData, true});
}

template <class A, class T, class P>
A* LoadFront<A, T, P>::TryGetAsset(std::string_view bundleName, std::string_view assetName, T type) {
    return Front<A, T, P>::Get().TryGet({bundleName, assetName}, type);
}

template <class A, class T, class P>
A* LoadFront<A, T, P>::TryGetAssetInId(int bundleNameId, int assetNameId, T type) {
    // Copied, since the ring of names may wrap during the callbacks that a request sets off.
    return Front<A, T, P>::Get().TryGet(
        AssetKey(StringPool::IdToLuaString(bundleNameId), StringPool::IdToLuaString(assetNameId)), type);
}

template <class A, class T, class P>
void LoadFront<A, T, P>::Release(int assetItemId) {
    Front<A, T, P>::Get().Release(assetItemId);
}

template <class A, class T, class P>
bool LoadFront<A, T, P>::ReleaseInObj(A* asset) {
    return Front<A, T, P>::Get().ReleaseInObj(asset);
}

template <class A, class T, class P>
int LoadFront<A, T, P>::GetAssetCount() {
    return Front<A, T, P>::Get().GetAssetCount();
}

// The members are defined in this source file, so these two instantiations are what other code can
// link against.
template class LoadFront<host::Object, const host::AssetType*, WebGLAssetPools>;
template class LoadFront<RObject, RObjectType, RAssetPools>;

}  // namespace skiff
