/*
 * Keeps two pools, both keyed by bundle and asset name and both asked by polling: a call gives
 * null until the loads behind it are done, then an object that counts as one use until it is
 * released. An identifier is a light object that names the asset, while a prefab is one hidden
 * instance built asynchronously under an inactive root. Where memory is short, uses of either kind
 * also count on the data file behind them. Update scans files and instances a few at a time and
 * drops those left unused too long.
 */
#include "object/ui_prefab_pools.h"

#include "assets/ui_lods.h"
#include "core/scheduling/frame_time.h"
#include "core/system_infos.h"
#include "host/base/log.h"
#include "host/scene/game_object.h"
#include "loading/cache/base_res.h"
#include "loading/cache/bundle_cache.h"
#include "loading/cache/memory_pressure.h"
#include "object/data/datas.h"
#include "object/node_objects.h"
#include "object/object_engine.h"

namespace skiff {
namespace {

using LoadState = RGUIPrefabPools::LoadState;

constexpr float kDestroyPrefabTime = 60;
constexpr float kLowestReleaseRguiDataTime = 60;
constexpr float kLowReleaseRguiDataTime = 300;
constexpr float kNormalReleaseRguiDataTime = 600;
constexpr float kBigReleaseRguiDataTime = 900;
constexpr int kIdentifierStock = 512;

// A scan has a budget each frame, of which a visit takes 1 and a retirement more.
constexpr int kScanBudget = 10;
// With a budget of 10, two files can go in one frame (10, 4, -2), but only one instance (10, -1),
// after which the scan waits for the next frame.
constexpr int kReleaseFileCost = 6;
constexpr int kDestroyPrefabCost = 11;

// One asset in either pool. The three load states are separate steps: identifiers use the first
// two, instances the first and the last.
struct PrefabItem {
    std::string abName;
    std::string assetName;
    int rguiDataId = -1;
    /// The identifier object, or the hidden instance.
    Ref<host::GameObject> prefab;
    LoadState rguiDataLoadState = LoadState::None;
    LoadState uiLodLoadState = LoadState::None;
    LoadState prefabLoadState = LoadState::None;
    int refCount = 0;
    int asyncCreaterId = 0;
    /// None while it is in use.
    std::optional<float> lastReleaseTime;
};

struct RguiDataItem {
    int rguiDataId = 0;
    int refCount = 0;
    // Set when the last use ends and cleared by the next, so the scan passes over a file in use.
    std::optional<float> lastReleaseTime;
};

/// Items by bundle and asset name. They never move.
class PrefabItems {
public:
    PrefabItem* Find(std::string_view abName, std::string_view assetName) {
        const auto bundle = bundles.find(abName);
        if (bundle == bundles.end()) return nullptr;
        const auto item = bundle->second.find(assetName);
        return item != bundle->second.end() ? &item->second : nullptr;
    }

    // The pair of names must not be there yet: a second Add would count the same item twice, which
    // is why callers try Find first.
    PrefabItem& Add(std::string_view abName, std::string_view assetName) {
        PrefabItem& item = bundles[std::string(abName)][std::string(assetName)];
        item.abName = abName;
        item.assetName = assetName;
        ++count;
        return item;
    }

    // Ends the item's life, so the reference passed in and any pointer to the item are dead
    // afterwards. The item must be in the map.
    void Remove(const PrefabItem& item) {
        StringMap<PrefabItem>& bundle = bundles[item.abName];
        bundle.erase(bundle.find(item.assetName));
        --count;
    }

    int GetCount() const { return count; }

private:
    StringMap<StringMap<PrefabItem>> bundles;
    int count = 0;
};

/// Visits a few items each frame, going on where it stopped, and retires those that have lain unused.
template <class Item>
class IdleScan {
public:
    void Add(Item* item) { items.push_back(item); }

    void Step(float idleTime, int retireCost, void (*retire)(Item&)) {
        for (int budget = kScanBudget; budget > 0 && next < items.size();) {
            Item& item = *items[next];
            if (item.lastReleaseTime && SRPTime::GetFrameTime() - *item.lastReleaseTime >= idleTime) {
                // Taken off the list before the call to retire, which destroys the item. The next
                // one moves into its place, so the position stays.
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(next));
                retire(item);
                budget -= retireCost;
            } else {
                ++next;
                --budget;
            }
        }
        // Starts over at the front in the next call instead of wrapping within this one, so a
        // short list is walked at most once a frame.
        if (next >= items.size()) next = 0;
    }

private:
    std::vector<Item*> items;
    std::size_t next = 0;
};

struct State {
    Ref<host::Transform> prefabRoot;
    /// What every identifier object is a copy of: "None", standing for no template.
    Ref<host::GameObject> templetePrefabIdentiferGo;
    std::vector<Ref<host::GameObject>> prefabIdentifierPool;
    PrefabItems prefabIdentifierDic;
    PrefabItems prefabDic;
    IdleScan<PrefabItem> waitDestroyPrefabList;

    /// Files are counted, and dropped when unused, only where memory is short.
    bool isUseReleaseRguiData = false;
    float releaseRguiDataTime = 5;
    std::unordered_map<int, RguiDataItem> rguiDataDic;
    IdleScan<RguiDataItem> waitReleaseRguiDataList;
} state;

void IncRguiDataRefCount(int rguiDataId) {
    if (!state.isUseReleaseRguiData) return;
    const auto [entry, isNew] = state.rguiDataDic.try_emplace(rguiDataId);
    RguiDataItem& file = entry->second;
    // The scan keeps a pointer to the entry, which stays valid because unordered_map does not move
    // its elements, even when it grows.
    if (isNew) state.waitReleaseRguiDataList.Add(&file);
    file = {rguiDataId, file.refCount + 1, std::nullopt};
}

void DecRguiDataRefCount(int rguiDataId) {
    const auto entry = state.rguiDataDic.find(rguiDataId);
    // Where files are not counted there is no entry, and the release does nothing.
    if (entry == state.rguiDataDic.end()) return;
    RguiDataItem& file = entry->second;
    if (--file.refCount == 0) file.lastReleaseTime = SRPTime::GetFrameTime();
    if (file.refCount < 0)
        Log::Error("[RGUIPrefabPool] DecRguiDataRefCount, BigBug!!!, 引用计数小于0, {0}, {1}", rguiDataId,
                   file.refCount);
}

void RetireFile(RguiDataItem& file) {
    const int rguiDataId = file.rguiDataId;
    RGUIDatas::ReleaseRGUIData(rguiDataId);
    state.rguiDataDic.erase(rguiDataId);
}

// Polls the data file and settles rguiDataLoadState. A file that has arrived gives LoadSucc only
// if it holds a node tree for the asset, otherwise LoadFail. After a failure to get the file, it
// is asked for again only with isRetry.
void TryLoadRGuiData(PrefabItem& item, LoadPriority loadPriority, bool isRetry) {
    LoadState& loadState = item.rguiDataLoadState;
    const RGUIData* data = RGUIDatas::GetRGUIDataInAbName(item.abName);
    // A file can be dropped while an item that holds no use of it still waits for something else.
    if (loadState == LoadState::LoadSucc && !data && item.prefabLoadState == LoadState::None)
        loadState = LoadState::None;
    if (loadState == LoadState::LoadSucc) return;

    if (!data && (loadState != LoadState::LoadFail || isRetry)) {
        // Asking is harmless while the file is on its way, and fetches it again if it was dropped before this poll.
        // A bundle that the index does not hold is asked for once, which reports it; it is then only waited for.
        const bool isFirstAsk = loadState != LoadState::Loading;
        if (isFirstAsk || (RGUIDatas::IsExistsAb(item.abName) && !RGUIDatas::IsLoadAssetFail(item.abName)))
            RGUIDatas::LoadRGUIDataInAbName(item.abName, loadPriority);
        data = RGUIDatas::GetRGUIDataInAbName(item.abName);
        loadState = RGUIDatas::IsLoadAssetFail(item.abName) ? LoadState::LoadFail : LoadState::Loading;
    }
    if (!data) return;
    item.rguiDataId = data->rguiDataId;
    loadState = data->TryGetNodeTreeItem(item.abName, item.assetName) ? LoadState::LoadSucc : LoadState::LoadFail;
}

void TryLoadUILod(PrefabItem& item, LoadPriority loadPriority) {
    LoadState& loadState = item.uiLodLoadState;
    if (loadState == LoadState::None) {
        const bool isNeeded =
            loadPriority != LoadPriority::LogicSync && UILods::IsNeedLoadPrefabLod(item.abName, item.assetName);
        loadState = isNeeded ? LoadState::Loading : LoadState::LoadSucc;
        if (isNeeded) UILods::TryLoadPrefabLod(item.abName, item.assetName, LoadPriority::WxSync);
    }
    // A script may switch the stand-ins off while they load; the template then comes without them.
    if (loadState == LoadState::Loading &&
        (!UILods::isUse || UILods::IsPrefabLodLoadComplete(item.abName, item.assetName)))
        loadState = LoadState::LoadSucc;
}

/// A copy of the template, made as the template was, so that the front counts it like any object that it makes.
host::GameObject* CreateIdentifierObject() {
    host::GameObject* object = RGUIGameObjects::CreateSimpleGo("None", state.prefabRoot.Get());
    object->AddComponent<RGUIPrefabIdentifier>();
    return object;
}

PrefabItem& AddIdentifierItem(std::string_view abName, std::string_view assetName) {
    PrefabItem& item = state.prefabIdentifierDic.Add(abName, assetName);
    // Takes the latest stocked object and goes on past entries that have become null; a new object
    // is made only when the stock gives none.
    for (; !item.prefab && !state.prefabIdentifierPool.empty(); state.prefabIdentifierPool.pop_back()) {
        item.prefab = state.prefabIdentifierPool.back();
    }
    if (!item.prefab) item.prefab = CreateIdentifierObject();

    item.prefab->SetName(assetName);
    RGUIPrefabIdentifier& identifier = *item.prefab->GetComponent<RGUIPrefabIdentifier>();
    identifier.abName = abName;
    identifier.assetName = assetName;
    identifier.isTransformInitialized = false;
    return item;
}

/// Ends an instantiation that was started, whatever became of it.
void EndInstantiation(PrefabItem& item, LoadState result) {
    if (result != LoadState::LoadSucc) RGUIGameObjects::TryCancelAsyncInstantiateGameObject(item.asyncCreaterId, true);
    item.asyncCreaterId = 0;
    item.prefabLoadState = result;
    // Gives back the file use taken when the build began, on every outcome, so this must run once
    // for each build started.
    DecRguiDataRefCount(item.rguiDataId);
}

void TryAsyncCreatePrefab(PrefabItem& item, LoadPriority loadPriority, bool isRetry) {
    if (item.prefabLoadState == LoadState::None || (item.prefabLoadState == LoadState::LoadFail && isRetry)) {
        const std::optional<int> id =
            RGUIGameObjects::TryAsyncInstantiate(item.abName, item.assetName, state.prefabRoot.Get(), loadPriority);
        item.prefabLoadState = id ? LoadState::Loading : LoadState::LoadFail;
        if (!id) return;
        item.asyncCreaterId = *id;
        // Stamped already at the start, so that a build nobody asks for again is retired by the
        // scan after kDestroyPrefabTime.
        item.lastReleaseTime = SRPTime::GetFrameTime();
        IncRguiDataRefCount(item.rguiDataId);
    }
    if (item.prefabLoadState != LoadState::Loading) return;

    bool isError = false;
    if (const RGUINode* node = RGUIGameObjects::TryGetAsyncInstantiateGameObject(item.asyncCreaterId, isError)) {
        item.prefab = node->GetGameObject();
        // The file's count may touch 0 here, but TryGetOrLoadPrefab adds the caller's use in the
        // same call, before a scan can run.
        EndInstantiation(item, LoadState::LoadSucc);
    } else if (isError) {
        EndInstantiation(item, LoadState::LoadFail);
    }
}

void RetirePrefab(PrefabItem& item) {
    // An unfinished build must be called off first, as it still holds a use of the file and would
    // otherwise go on for an item that is gone.
    if (item.prefabLoadState == LoadState::Loading) EndInstantiation(item, LoadState::None);
    const Ref<host::GameObject> instance = item.prefab;
    state.prefabDic.Remove(item);
    RGUIGameObjects::Destroy(instance.Get());
}

/// Gives whether that was the last use.
bool DropUse(PrefabItem& item, std::string_view caller) {
    DecRguiDataRefCount(item.rguiDataId);
    if (--item.refCount < 0) {
        Log::Error("[RGUIPrefabPool] {0}, BigBug!!!, 引用计数小于0, {1}, {2}, {3}", caller, item.abName, item.assetName,
                   item.refCount);
    }
    // A count below 0 is logged and not taken for the last use, so callers neither pool nor stamp
    // the item again.
    return item.refCount == 0;
}

host::GameObject* AddUse(PrefabItem& item) {
    ++item.refCount;
    item.lastReleaseTime = std::nullopt;
    IncRguiDataRefCount(item.rguiDataId);
    return item.prefab.Get();
}

}  // namespace

void RGUIPrefabPools::Initialize() {
    RGUINode* root = RGUIGameObjects::CreateRguiEngineRoot("RguiPrefabPool");
    root->MarkLogicRootTransform();
    // Inactive, so that the instances and identifiers kept below it stay hidden.
    root->SetGoActive(false);
    root->GetGameObject()->MakePersistent();
    state.prefabRoot = root->transform;

    // Devices with memory to spare count no files unless a start before did, and stock identifiers instead.
    const MemoryCapacity capacity = WebGLMemory::memoryCapacity;
    const bool isTightest = capacity == MemoryCapacity::Lowest || SystemInfos::s_isInsideNetWork;
    const bool isShort = isTightest || capacity == MemoryCapacity::Low;
    if (isShort) state.isUseReleaseRguiData = true;
    // From 60 for the tightest class over 300 and 600 up to 900; the last two matter only when an
    // earlier start has switched the counting on.
    state.releaseRguiDataTime = isTightest                           ? kLowestReleaseRguiDataTime
                                : capacity == MemoryCapacity::Low    ? kLowReleaseRguiDataTime
                                : capacity == MemoryCapacity::Normal ? kNormalReleaseRguiDataTime
                                                                     : kBigReleaseRguiDataTime;
    state.templetePrefabIdentiferGo = CreateIdentifierObject();
    if (isShort) return;
    for (int i = 0; i < kIdentifierStock; ++i) state.prefabIdentifierPool.emplace_back(CreateIdentifierObject());
}

void RGUIPrefabPools::OnGameStop() {
    if (state.prefabRoot) state.prefabRoot->GetGameObject()->Destroy();
    // How files are released is the device's, and stays so until the next start chooses again.
    const bool isUseReleaseRguiData = state.isUseReleaseRguiData;
    const float releaseRguiDataTime = state.releaseRguiDataTime;
    state = {};
    state.isUseReleaseRguiData = isUseReleaseRguiData;
    state.releaseRguiDataTime = releaseRguiDataTime;
}

void RGUIPrefabPools::Update() {
    state.waitReleaseRguiDataList.Step(state.releaseRguiDataTime, kReleaseFileCost, RetireFile);
    state.waitDestroyPrefabList.Step(kDestroyPrefabTime, kDestroyPrefabCost, RetirePrefab);
}

host::GameObject* RGUIPrefabPools::TryGetPrefabIdentifier(std::string_view abName, std::string_view assetName,
                                                          LoadPriority loadPriority, bool isRetryDownloadAgain) {
    if (!state.prefabRoot || abName.empty() || assetName.empty()) return nullptr;
    PrefabItem* item = state.prefabIdentifierDic.Find(abName, assetName);
    if (!item) item = &AddIdentifierItem(abName, assetName);

    // Both loads are polled in every call, so they can run side by side. Each non-null result is
    // one use and needs one ReleasePrefabIdentifier.
    TryLoadRGuiData(*item, loadPriority, isRetryDownloadAgain);
    TryLoadUILod(*item, loadPriority);
    const bool isReady = item->rguiDataLoadState == LoadState::LoadSucc && item->uiLodLoadState == LoadState::LoadSucc;
    return isReady ? AddUse(*item) : nullptr;
}

void RGUIPrefabPools::ReleasePrefabIdentifier(std::string_view abName, std::string_view assetName) {
    PrefabItem* item = state.prefabIdentifierDic.Find(abName, assetName);
    if (!item || !item->prefab || !DropUse(*item, "ReleasePrefabIdentifier")) return;
    // Pushed before Remove, which destroys the item. With the item gone, the next request for this
    // asset begins its loads from None.
    state.prefabIdentifierPool.push_back(item->prefab);
    state.prefabIdentifierDic.Remove(*item);
}

host::GameObject* RGUIPrefabPools::TryGetOrLoadPrefab(std::string_view abName, std::string_view assetName,
                                                      LoadPriority loadPriority, bool isRetryDownloadAgain) {
    if (!state.prefabRoot) return nullptr;
    PrefabItem* item = state.prefabDic.Find(abName, assetName);
    if (!item) {
        item = &state.prefabDic.Add(abName, assetName);
        state.waitDestroyPrefabList.Add(item);
    }

    TryLoadRGuiData(*item, loadPriority, isRetryDownloadAgain);
    // Unlike the identifier's loads, these go in order: the build counts a use by the file's id,
    // which is known only once the data is there.
    if (item->rguiDataLoadState != LoadState::LoadSucc) return nullptr;
    TryAsyncCreatePrefab(*item, loadPriority, isRetryDownloadAgain);
    if (item->prefabLoadState != LoadState::LoadSucc) return nullptr;

    host::GameObject* prefab = AddUse(*item);
    if (WebGLBaseRes* baseRes = WebGLBundleCache::GetBaseRes()) baseRes->OnLoadGameObject(assetName, prefab);
    return prefab;
}

void RGUIPrefabPools::TryCancelLoadPrefab(std::string_view abName, std::string_view assetName) {
    PrefabItem* item = state.prefabDic.Find(abName, assetName);
    // Only the build is called off. The item stays, its state None lets the next request start
    // anew, and the scan retires it if none comes.
    if (item && item->prefabLoadState == LoadState::Loading) EndInstantiation(*item, LoadState::None);
}

void RGUIPrefabPools::ReleasePrefab(std::string_view abName, std::string_view assetName) {
    // A build under way was never handed out, so it is called off and no use is dropped. After
    // this, LoadSucc means that there is an instance to release.
    TryCancelLoadPrefab(abName, assetName);
    PrefabItem* item = state.prefabDic.Find(abName, assetName);
    if (item && item->prefabLoadState == LoadState::LoadSucc && DropUse(*item, "ReleasePrefab")) {
        // The instance is kept: a request before kDestroyPrefabTime is over gets the same one
        // without a new build.
        item->lastReleaseTime = SRPTime::GetFrameTime();
    }
}

bool RGUIPrefabPools::IsLoadAssetFail(std::string_view abName, std::string_view assetName, bool isPrefab) {
    const PrefabItem* item = (isPrefab ? state.prefabDic : state.prefabIdentifierDic).Find(abName, assetName);
    if (!item) return false;
    // An instance fails with its build, an identifier with its stand-in textures.
    const LoadState secondStep = isPrefab ? item->prefabLoadState : item->uiLodLoadState;
    return item->rguiDataLoadState == LoadState::LoadFail || secondStep == LoadState::LoadFail;
}

int RGUIPrefabPools::GetTotalPrefabIdentifierCount() {
    // Counts items still waiting for their loads too, but not the stock.
    return state.prefabIdentifierDic.GetCount();
}

int RGUIPrefabPools::GetTotalPrefabCount() {
    // Includes idle instances until the scan retires them.
    return state.prefabDic.GetCount();
}

}  // namespace skiff
