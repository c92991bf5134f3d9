/*
 * Turns requests for assets, named by bundle and asset name, into bundle downloads, loads and
 * reference counts. An item waits in a load list while its bundle waits in a download list, both
 * kept by priority; Update works through them, and a request that is served at once works through
 * its own lists within the call. A bundle maps names to its items and each item points back to it,
 * so items are forgotten before their bundle. A bundle is let go when its recorded assets are
 * loaded, when it is empty or when memory is short, while loaded assets stay until the kind of
 * pool drops them.
 */
#include "assets/pools/pool_base.h"

#include "assets/pools/pool_items.h"
#include "core/logs.h"
#include "core/scheduling/frame_time.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/resource_profiles.h"
#include "host/base/log.h"
#include "host/base/storage.h"
#include "loading/cache/asset_bundle.h"
#include "loading/cache/base_res.h"
#include "loading/cache/bundle_cache.h"
#include "loading/cache/memory_pressure.h"
#include "loading/download/download_queue.h"
#include "loading/manifest.h"

namespace skiff {
namespace {

constexpr float kRetryDelay = 1;
constexpr float kUrgentRetryDelay = 0.1f;
// The scan pays 1 for a look and kBundleReleaseCost for a release, so one pass looks at up to 21
// bundles or releases up to four: 21 falls to 15, 9 and 3, and the fourth release overruns to -3
// and ends it.
constexpr int kBundleScanBudget = 21;
constexpr int kBundleReleaseCost = 6;

/// Shared by all pools and never freed, since tickets and downloads may outlive a pool.
template <class Item>
Storage<Item>& GetStorage() {
    static auto* const storage = new Storage<Item>();
    return *storage;
}

}  // namespace

// Leaves the frame budget shared by the pools alone; ClearInEveryFrame zeroes its running count.
void AssetPoolBase::DestroyGlobalPoolData() {
    isUseBudgetLimit = true;
    totalPoolWaitDownloadCount = totalPoolWaitLoadCount = totalAssetMemPolicyCount = totalPoolLoadAssetTimes = 0;
    totalPoolLoadAssetSize = 0;
}

AssetPoolBase::AssetPoolBase(std::string_view className) : className(className) {}

AssetPoolBase::~AssetPoolBase() = default;

void AssetPoolBase::Start(const CommonSetting& setting, std::string name) {
    // A second start first forgets the records of the run before and ends its token, so listeners
    // left from that run find nothing to do.
    Destroy();
    common = setting;
    typeName = std::move(name);
    running.Begin();
    // The token must be taken after running.Begin, or it would not belong to this run.
    WebGLBaseRes::SetAssetPolicyChangeAction([this, alive = running.GetToken()](std::string_view abName,
                                                                                std::string_view assetName,
                                                                                AssetUnloadPolicy policy) {
        AssetItem* item = alive ? Find({abName, assetName}) : nullptr;
        if (!item) return;
        if (item->loadState == LoadState::LoadSucc) {
            // Only loaded items are in the total, so only they adjust it. Normal to another policy
            // gives 1 - 0 = 1, the way back gives 0 - 1 = -1, and a change between two special
            // policies gives 0.
            totalAssetMemPolicyCount +=
                (policy != AssetUnloadPolicy::Normal) - (item->unloadPolicy != AssetUnloadPolicy::Normal);
        }
        item->unloadPolicy = policy;
    });
}

void AssetPoolBase::Destroy() {
    running.End();
    // The shared totals have a reset of their own, which may have come already.
    const std::pair totals(totalPoolWaitDownloadCount, totalPoolWaitLoadCount);
    // Forgetting an item erases it from its bundle's map, and forgetting the bundle erases it from
    // abDic, so both loops take the first entry anew instead of keeping an iterator.
    while (!abDic.empty()) {
        AssetBundleItem& bundle = *abDic.begin()->second;
        while (!bundle.assets.empty()) Forget(*bundle.assets.begin()->second);
        Forget(bundle);
    }
    // Each forgotten waiter has lowered these totals by one. If they were already reset to 0 and
    // three loads were waiting, the load total would otherwise end at -3.
    std::tie(totalPoolWaitDownloadCount, totalPoolWaitLoadCount) = totals;
    assetCount = curTotalLoadCount = 0;
    assetSize = 0;
    OnDestroyed();
}

// Unloading comes first, then all downloads, then all loads, so a bundle found in the cache can
// serve loads in the same pass. Retries come last and only queue, so their downloads normally
// start with the next pass.
void AssetPoolBase::Update() {
    if (!running) return;
    UpdateUnloadAssets();
    UpdateUnloadABs();
    AfterUnloadScans();
    curTotalLoadCount = 0;
    // With no bundles there is nothing to retry either, because forgetting a bundle also takes it
    // off downloadFailList.
    if (abDic.empty()) return;
    ForEachPriorityDownwards([&](LoadPriority priority) { UpdateDownload(priority); });
    ForEachPriorityDownwards([&](LoadPriority priority) { UpdateLoadAsset(priority); });
    UpdateRetryReqDownload();
}

// Requests

AssetPoolBase::AssetItem* AssetPoolBase::Find(AssetKeyView key) const {
    const auto bundle = abDic.find(key.abName);
    if (bundle == abDic.end()) return nullptr;
    const auto item = bundle->second->assets.find(key.assetName);
    return item != bundle->second->assets.end() ? item->second : nullptr;
}

// The priority counts only for a new record. A known bundle keeps its own until Raise lifts it.
AssetPoolBase::AssetBundleItem& AssetPoolBase::FindOrAddBundle(std::string_view bundleName, LoadPriority loadPriority) {
    if (const auto found = abDic.find(bundleName); found != abDic.end()) return *found->second;
    AssetBundleItem& bundle = *GetStorage<AssetBundleItem>().Acquire();
    bundle.bundleName = bundleName;
    bundle.loadPriority = loadPriority;
    bundle.reqFrame = SRPTime::frameCount;
    bundle.abAssetCount = WebGLAssetBundleManifest::GetABAssetCount(bundleName);
    bundle.isNativeData = WebGLAssetBundleManifest::IsNativeData(bundleName);
    abDic.emplace(bundleName, &bundle);
    return bundle;
}

// The key must not be in the pool yet. Poll and TryLoadAsset look it up first, so a ticket that is
// still empty in Request means that there is no such item.
AssetPoolBase::AssetItem& AssetPoolBase::AddItem(AssetKeyView key, LoadPriority loadPriority, MemoryTag memoryTag) {
    AssetItem& item = *GetStorage<AssetItem>().Acquire();
    item.ownABItem = &FindOrAddBundle(key.abName, loadPriority);
    item.assetName = key.assetName;
    item.memoryTag = memoryTag;
    if (const WebGLBaseRes* baseRes = WebGLBundleCache::GetBaseRes())
        item.unloadPolicy = baseRes->GetAssetUnloadPolicy(key.abName, key.assetName);
    item.ownABItem->assets.emplace(key.assetName, &item);
    return item;
}

// Makes sure that the item exists, queues its load and, where needed, its bundle's download, then
// raises priorities. It takes no reference; Poll does that afterwards through Take.
bool AssetPoolBase::Request(Ticket& ticket, AssetKeyView key, LoadPriority loadPriority, bool isRetryDownloadAgain,
                            MemoryTag memoryTag) {
    if (!running || key.IsEmpty() || !IsValidPriority(loadPriority)) return false;
    if (!ticket) ticket = &AddItem(key, loadPriority, memoryTag);
    AssetItem& item = *ticket;
    AssetBundleItem& bundle = *item.ownABItem;
    if (item.asset) return false;
    // Fetching its bundle again would not make it readable.
    if (item.loadState == LoadState::LoadFail) return IsServedAtOnce(loadPriority);

    // An asset that somebody else destroyed is loaded afresh.
    if (item.loadState == LoadState::LoadSucc) {
        // The old size and policy must be subtracted before a new load overwrites them. The item
        // left its wait list when it finished, so the code below queues it as new.
        Count(item, -1);
        OnForgotten(item);
    }
    // The node stays until FinishLoad, also while the load runs, so polling again neither queues
    // twice nor restarts the recorder's frame count.
    const bool isNew = !item.waitNode;
    if (isNew) {
        item.loadState = LoadState::WaitLoad;
        // Without an end time the bundle cannot count as stale in UpdateUnloadABs while this
        // request waits.
        bundle.lastLoadAssetEndTime.reset();
        item.reqFrame = SRPTime::frameCount;
        QueueLoad(item, loadPriority);
        OnQueued(item);
        WebGLProfiles::GetProfile<WebGLLoadProfile>().OnLoadStart(bundle.bundleName, item.assetName, loadPriority,
                                                                  item.isAsyncLoad);
    }

    // A bundle that is waiting, loading or in hand needs no second download. One that was let go
    // has no assetBundle any more and must be fetched again, though UpdateDownload may find it in
    // the cache.
    const bool needsDownload = bundle.loadState == LoadState::None ||
                               bundle.loadState == LoadState::LoadSuccButUnloadFlase ||
                               (bundle.loadState == LoadState::LoadFail && isRetryDownloadAgain);
    // A bundle fetched again keeps the priority that it has earned, and waits in the request's list.
    if (needsDownload) QueueDownload(bundle, loadPriority);
    Raise(item, loadPriority);

    const bool isAccepted = isNew || needsDownload || IsServedAtOnce(loadPriority);
    if (isAccepted) OnAccepted(item, loadPriority);
    if (!IsServedAtOnce(loadPriority)) return isAccepted;
    // Only the lists of this priority are served, which is why the download was queued under the
    // request's priority and not the bundle's. With the bundle in the cache, the load can finish
    // here and Poll can return the asset straight away.
    UpdateDownload(loadPriority);
    UpdateLoadAsset(loadPriority);
    return true;
}

// Raises bundle and item separately, since one bundle may serve items of several priorities. A
// waiting bundle changes lists, while one already downloading is raised through the loader.
void AssetPoolBase::Raise(AssetItem& item, LoadPriority loadPriority) {
    AssetBundleItem& bundle = *item.ownABItem;
    if (loadPriority > bundle.loadPriority && (bundle.waitNode || bundle.loadState == LoadState::Loading)) {
        bundle.loadPriority = loadPriority;
        bundle.waitNode ? QueueDownload(bundle)
                        : WebGLLoadUtility::TryChangeDownloadPriority(bundle.bundleName, loadPriority);
    }
    if (loadPriority <= item.loadPriority) return;
    if (IsServedAtOnce(loadPriority)) item.isAsyncLoad = false;
    // A load that has begun stays in its list, and only one not yet started moves to the end of
    // the new one.
    if (item.loadState != LoadState::WaitLoad) return;
    QueueLoad(item, loadPriority);
    WebGLProfiles::GetProfile<WebGLLoadProfile>().ChangeLoadPriority(bundle.bundleName, item.assetName, loadPriority);
}

// Leaves the count alone when it returns null. Each asset returned must be matched by one
// ReleaseAsset.
RefCounted* AssetPoolBase::Take(AssetItem* item) {
    if (!item || !item->asset) return nullptr;
    ++item->refCount;
    // In use, whatever the count says.
    item->lastReleaseTime = 0;
    OnTaken(*item);
    return item->asset.Get();
}

RefCounted* AssetPoolBase::Poll(Ticket& ticket, AssetKeyView key, LoadPriority loadPriority, bool isRetryDownloadAgain,
                                MemoryTag memoryTag) {
    // A live ticket saves the lookup. Every poll that returns the asset adds a reference, so a
    // caller that goes on polling after success has to release that many times.
    if (!ticket) ticket = Find(key);
    Request(ticket, key, loadPriority, isRetryDownloadAgain, memoryTag);
    return Take(ticket.Get());
}

RefCounted* AssetPoolBase::TakeOrLoad(AssetKeyView key, LoadPriority loadPriority, bool isRetryDownloadAgain,
                                      MemoryTag memoryTag) {
    Ticket ticket;
    return Poll(ticket, key, loadPriority, isRetryDownloadAgain, memoryTag);
}

bool AssetPoolBase::TryLoadAsset(std::string_view bundleName, std::string_view assetName, LoadPriority loadPriority,
                                 bool isRetryDownloadAgain, MemoryTag memoryTag) {
    Ticket ticket = Find({bundleName, assetName});
    return Request(ticket, {bundleName, assetName}, loadPriority, isRetryDownloadAgain, memoryTag);
}

bool AssetPoolBase::IsExistsAsset(std::string_view bundleName, std::string_view assetName) const {
    const AssetItem* item = Find({bundleName, assetName});
    return item && item->asset;
}

// An asset in hand is no failure, even if its bundle was let go and a later download of it failed.
// A bundle that is waiting for its timed retry is in LoadFail too, so it counts as failed until it
// is queued again.
bool AssetPoolBase::HasFailed(const Ticket& ticket) {
    return ticket && !ticket->asset &&
           (ticket->loadState == LoadState::LoadFail || ticket->ownABItem->loadState == LoadState::LoadFail);
}

bool AssetPoolBase::IsLoadAssetFail(std::string_view bundleName, std::string_view assetName) const {
    return HasFailed(Find({bundleName, assetName}));
}

int AssetPoolBase::GetRefCount(std::string_view bundleName, std::string_view assetName) const {
    const AssetItem* item = Find({bundleName, assetName});
    return item ? item->refCount : 0;
}

void AssetPoolBase::ReleaseAsset(std::string_view bundleName, std::string_view assetName) {
    AssetItem* item = Find({bundleName, assetName});
    // An asset destroyed from outside and requested again may still have holders. With refCount 2
    // both releases are counted, down to 0, though the item is not loaded, and OnIdle is then not
    // called.
    if (!item || (item->loadState != LoadState::LoadSucc && item->refCount <= 0)) return;
    item->lastReleaseTime = SRPTime::GetFrameTime();
    if (--item->refCount < 0) return Log::Error("[{0}] BigBug!!! {1} {2}，引用小于0", className, bundleName, assetName);
    if (item->refCount == 0 && item->loadState == LoadState::LoadSucc) OnIdle(*item);
}

void AssetPoolBase::TryChangeLoadPriority(std::string_view bundleName, std::string_view assetName,
                                          LoadPriority newLoadPriority) {
    AssetItem* item = Find({bundleName, assetName});
    if (item && IsValidPriority(newLoadPriority)) Raise(*item, newLoadPriority);
}

void AssetPoolBase::TryCancleLoadAsset(std::string_view bundleName, std::string_view assetName) {
    AssetItem* item = Find({bundleName, assetName});
    // Only a load still in its list, not asynchronous and without holders can be withdrawn.
    if (!item || !item->waitNode || item->isAsyncLoad || item->refCount > 0) return;
    AssetBundleItem& bundle = *item->ownABItem;
    Forget(*item);
    // Other items still need the bundle, so its download goes on.
    if (!bundle.assets.empty()) return;
    if (bundle.loadState == LoadState::Loading)
        WebGLLoadUtility::CancleDownload(bundle.bundleName, common.loadRequester);
    // These two states hold no reference in the bundle cache, so the record can go at once. A
    // bundle that has arrived is left to UpdateUnloadABs, which gives its reference back through
    // LetGo first.
    if (bundle.loadState == LoadState::Loading || bundle.loadState == LoadState::WaitLoad) Forget(bundle);
}

void AssetPoolBase::Forget(AssetItem& item) {
    AssetBundleItem& bundle = *item.ownABItem;
    // The nodes lie outside PoolAssetFields and are not cleared by the reset below, so the item
    // must leave the lists here and in OnForgotten before its record is reused.
    LeaveLoadList(item);
    OnForgotten(item);
    bundle.assets.erase(item.assetName);
    // The scan retires a bundle once it is empty, even one that it had stopped watching.
    if (bundle.assets.empty()) waitUnloadABList.Add(&bundle, bundle.scanNode);
    // Comes after the erase, which needs the name, and after OnForgotten, which may need the other
    // fields.
    static_cast<PoolAssetFields&>(item) = {};
    GetStorage<AssetItem>().Release(&item);
}

// The bundle must have no items left, since they point to it. It gives back no reference in the
// bundle cache; where one is to be returned, LetGo has to run first.
void AssetPoolBase::Forget(AssetBundleItem& bundle) {
    LeaveDownloadList(bundle);
    waitUnloadABList.Remove(bundle.scanNode);
    // The list holds plain pointers, so an entry left behind would later retry a record that may
    // have been reused for another bundle.
    std::erase(downloadFailList, &bundle);
    abDic.erase(bundle.bundleName);
    static_cast<PoolBundleFields&>(bundle) = {};
    GetStorage<AssetBundleItem>().Release(&bundle);
}

// Downloads

void AssetPoolBase::QueueDownload(AssetBundleItem& bundle) {
    QueueDownload(bundle, bundle.loadPriority);
}

void AssetPoolBase::QueueDownload(AssetBundleItem& bundle, LoadPriority listPriority) {
    // Leaving first keeps the bundle in at most one list, and moving a waiting one changes the
    // total by -1 + 1 = 0.
    LeaveDownloadList(bundle);
    // Whatever queues a failed bundle takes the place of its timed retry.
    if (bundle.loadState == LoadState::LoadFail) std::erase(downloadFailList, &bundle);
    bundle.loadState = LoadState::WaitLoad;
    bundle.waitNode = waitDownloadList[listPriority].AddLast(&bundle);
    ++totalPoolWaitDownloadCount;
    // Puts a failed bundle back under the scan, which had stopped watching it; one still listed
    // keeps its place.
    waitUnloadABList.Add(&bundle, bundle.scanNode);
}

void AssetPoolBase::LeaveDownloadList(AssetBundleItem& bundle) {
    // The node has to be tested before Unlink, which sets it to null.
    if (bundle.waitNode) --totalPoolWaitDownloadCount;
    Unlink(bundle.waitNode);
}

void AssetPoolBase::UpdateDownload(LoadPriority loadPriority) {
    // No budget applies here, so the whole list is emptied in one call. Each bundle leaves the
    // list before it is handled, and the first entry is read anew because handling it may load
    // assets and change the lists.
    while (const auto* first = waitDownloadList[loadPriority].First()) {
        AssetBundleItem& bundle = *first->Value;
        LeaveDownloadList(bundle);
        RGUIAssetBundle* cached = WebGLBundleCache::PeekAssetBundle(bundle.bundleName);
        cached ? OnDownloadAssetBundleSucc(bundle, *cached) : InternalDownload(bundle);
    }
}

void AssetPoolBase::InternalDownload(AssetBundleItem& bundle) {
    // Set before the download is asked for, so that a result delivered within the call would not
    // be overwritten.
    bundle.loadState = LoadState::Loading;
    DebugLog("[RAssetPools] InternalDownload Start: {0}, {1}", bundle);
    // A cancel and a stop both kill the handle.
    auto onDownloaded = [this, item = Handle<AssetBundleItem>(&bundle)](ILoadItem*, RGUIAssetBundle* assetBundle,
                                                                        LoadResult result) {
        if (!item) return;
        if (assetBundle) {
            DebugLog("[RAssetPools] UpdateDownload Complete {0}, {1}", *item);
            return OnDownloadAssetBundleSucc(*item, *assetBundle);
        }
        // Only BadError gets a timed retry. After another result the bundle stays failed until a
        // request with isRetryDownloadAgain queues it.
        item->loadState = LoadState::LoadFail;
        if (result == LoadResult::BadError) OnDownloadAssetBundleFail(*item);
    };
    WebGLLoadUtility::DownloadAssetBundle(bundle.bundleName, std::move(onDownloaded), bundle.loadPriority,
                                          common.loadRequester);
}

// Reached from the cache as well as from a finished download.
void AssetPoolBase::OnDownloadAssetBundleSucc(AssetBundleItem& bundle, RGUIAssetBundle& assetBundle) {
    bundle.assetBundle = &assetBundle;
    bundle.loadState = LoadState::LoadSucc;
    bundle.reqSuccFrame = SRPTime::frameCount;
    // One reference is held for as long as assetBundle is set, and LetGo gives it back.
    WebGLBundleCache::IncAssetBundleRef(bundle.bundleName);
    if (IsServedAtOnce(bundle.loadPriority)) UpdateLoadAsset(bundle.loadPriority);
}

void AssetPoolBase::OnDownloadAssetBundleFail(AssetBundleItem& bundle) {
    // With a limit of 3, the first three failures set the count to 1, 2 and 3 and plan a retry,
    // and the fourth gives up. The count lasts as long as the record, so a later retry on request
    // that fails is not followed by timed ones.
    if (bundle.downloadRetryCount >= common.maxDownloadRetryCount) {
        return Log::Error("[{0}] UpdateDownloading 下载失败 {1} {2}", className, bundle.bundleName,
                          bundle.downloadRetryCount);
    }
    ++bundle.downloadRetryCount;
    // A failure at time 100 is retried from 101 on below High, and from 100.1 on otherwise.
    bundle.downloadNextRetryTime =
        SRPTime::GetFrameTime() + (bundle.loadPriority < LoadPriority::High ? kRetryDelay : kUrgentRetryDelay);
    downloadFailList.push_back(&bundle);
}

void AssetPoolBase::UpdateRetryReqDownload() {
    // Runs backwards because QueueDownload erases the entry from this list. Erasing index 1 of 3
    // moves the last entry to index 1, which has already been visited.
    for (std::size_t index = downloadFailList.size(); index-- > 0;) {
        AssetBundleItem& bundle = *downloadFailList[index];
        if (SRPTime::GetFrameTime() >= bundle.downloadNextRetryTime) QueueDownload(bundle);
    }
}

// Loads

void AssetPoolBase::QueueLoad(AssetItem& item, LoadPriority loadPriority) {
    // The item joins the end of the list, so loads of equal priority are started in the order in
    // which they were queued.
    LeaveLoadList(item);
    item.loadPriority = loadPriority;
    item.waitNode = waitLoadLists[loadPriority].AddLast(&item);
    ++totalPoolWaitLoadCount;
}

void AssetPoolBase::LeaveLoadList(AssetItem& item) {
    if (item.waitNode) --totalPoolWaitLoadCount;
    Unlink(item.waitNode);
}

void AssetPoolBase::UpdateLoadAsset(LoadPriority loadPriority) {
    RLinkedList<AssetItem*>& list = waitLoadLists[loadPriority];
    if (!list.LoopBegin()) return;
    const bool isLimited = isUseBudgetLimit && IsBudgeted(loadPriority);
    // The allowance is local, so each call starts with a full one, while the counts for the pool
    // and for all pools carry over between lists.
    int leftInGroup = common.maxLoadCountInFrames[GetLimitCountGroup(loadPriority, common)];

    while (const auto* node = list.LoopNext()) {
        // With 3 left in the group, three loads start and the fourth item ends the walk. The loop
        // leaves with break and not return, so that LoopEnd is reached.
        if (isLimited && (leftInGroup <= 0 || curTotalLoadCount >= common.maxTotalLoadCountInFrame ||
                          curTotalPoolsLoadCountInFrame >= maxTotalPoolsLoadCountInFrame))
            break;
        AssetItem& item = *node->Value;
        // The item keeps its place, and items of bundles that have arrived may overtake it.
        if (!item.ownABItem->assetBundle) continue;
        // A load is charged once, when it starts; later passes over a pending one cost nothing.
        // Unlimited priorities are charged too and so use up budget that the limited ones share.
        if (item.loadState == LoadState::WaitLoad) {
            item.loadState = LoadState::Loading;
            --leftInGroup;
            ++curTotalLoadCount;
            ++curTotalPoolsLoadCountInFrame;
        }
        const LoadProgress progress = Load(item, *item.ownABItem->assetBundle);
        if (progress == LoadProgress::Blocked) break;
        if (progress == LoadProgress::Done) FinishLoad(item);
    }
    list.LoopEnd();
}

void AssetPoolBase::FinishLoad(AssetItem& item) {
    AssetBundleItem& bundle = *item.ownABItem;
    LeaveLoadList(item);
    // Set for failures too. An asset that nobody takes counts its idle time from here.
    bundle.lastLoadAssetEndTime = item.lastReleaseTime = SRPTime::GetFrameTime();
    item.loadState = item.asset ? LoadState::LoadSucc : LoadState::LoadFail;
    // The failed item stays in the map, so later requests stop at its state. It is not counted:
    // with two recorded assets and one failed, the bundle stops at 1 of 2 and goes only when stale
    // or empty.
    if (!item.asset) {
        return WebGLLogs::LogError(WebGLLogType::Error_One, Format("[{0}] UpdateLoadAsset 加载失败 {1}, {2}, {3}, {4}",
                                                                   className, bundle.bundleName, item.assetName,
                                                                   bundle.assetBundle->GetBundleName(), typeName));
    }

    // Relies on the size that Load has set.
    Count(item, 1);
    ++totalLoadAssetTimes;
    ++totalPoolLoadAssetTimes;
    totalLoadAssetSize += item.mem;
    totalPoolLoadAssetSize += item.mem;
    // Frames spent waiting for the bundle, then for the load; a bundle asked for again may have come before the asset
    // was asked for.
    const int waitDownloadFrame =
        item.reqFrame >= bundle.reqFrame ? std::max(0, bundle.reqSuccFrame - item.reqFrame) : 0;
    // An asset requested in frame 100 whose bundle came in 112 and which is ready in 115 reports
    // 12 frames of waiting and 115 - 12 - 100 = 3 of loading. Had the bundle come in 90, the wait
    // would be 0 and the load 15.
    WebGLProfiles::GetProfile<WebGLLoadProfile>().OnLoadComplete(
        bundle.bundleName, item.assetName, waitDownloadFrame, SRPTime::frameCount - waitDownloadFrame - item.reqFrame);
    // Has to come before LetGo below, which clears assetBundle.
    OnLoaded(item, *bundle.assetBundle);

    if (bundle.loadedAssetCount > bundle.abAssetCount) {
        Log::Error("[{0}] BigBug!!!, UpdateLoadAsset 加载的Asset数量超出记录的大小 {1}, {2}, {3}, {4}", className,
                   bundle.bundleName, item.assetName, bundle.loadedAssetCount, bundle.abAssetCount);
    }
    if (bundle.loadedAssetCount >= bundle.abAssetCount) LetGo(bundle);
}

// Adding and removing must see the same size and policy, or the totals drift. The policy listener
// corrects the total when a policy changes in between.
void AssetPoolBase::Count(AssetItem& item, int sign) {
    item.ownABItem->loadedAssetCount += sign;
    assetCount += sign;
    assetSize += sign * item.mem;
    if (item.unloadPolicy != AssetUnloadPolicy::Normal) totalAssetMemPolicyCount += sign;
}

// Letting go

void AssetPoolBase::Drop(AssetItem& item) {
    // The size, the policy and the bundle are read here, before Forget clears the record.
    Count(item, -1);
    Forget(item);
}

// The record stays in abDic with its loaded items, and its state makes the next new request fetch
// the bundle again. It also accepts a bundle that never arrived: the exchange then yields null and
// no reference is given back.
void AssetPoolBase::LetGo(AssetBundleItem& bundle) {
    waitUnloadABList.Remove(bundle.scanNode);
    bundle.loadState = LoadState::LoadSuccButUnloadFlase;
    bundle.lastLoadAssetEndTime.reset();
    if (std::exchange(bundle.assetBundle, nullptr)) WebGLBundleCache::DecAssetBundleRef(bundle.bundleName);
    OnBundleLetGo(bundle);
}

void AssetPoolBase::UpdateUnloadABs() {
    // A visit may remove its own bundle, because Scan moves its cursor on before it calls the
    // visitor.
    waitUnloadABList.Scan(kBundleScanBudget, [&](AssetBundleItem& bundle) {
        if (bundle.loadState == LoadState::LoadFail) {
            waitUnloadABList.Remove(bundle.scanNode);
            return 1;
        }
        if (bundle.assets.empty()) {
            // LetGo must come first, since Forget clears the name and the pointer that it needs to
            // return the reference.
            LetGo(bundle);
            Forget(bundle);
            return kBundleReleaseCost;
        }
        // With the default of 60 seconds, a bundle whose last load ended at 100 is stale from 160
        // on, and only while capacity is low.
        const bool isStale = WebGLMemory::IsLowCapacity() && bundle.lastLoadAssetEndTime &&
                             SRPTime::GetFrameTime() - *bundle.lastLoadAssetEndTime >=
                                 static_cast<float>(common.autoUnloadFalseInOverTime);
        // A bundle whose every asset is loaded is no longer needed, also one that arrived for a request since
        // withdrawn.
        const bool isComplete = bundle.abAssetCount >= 1 && bundle.loadedAssetCount >= bundle.abAssetCount;
        // Loads still running asynchronously need the bundle. The test for at least one recorded
        // asset keeps a bundle recorded with 0 assets from passing as complete with 0 loaded.
        if (bundle.loadState != LoadState::LoadSucc || bundle.asyncLoadingAssetCount > 0 || !(isStale || isComplete))
            return 1;
        LetGo(bundle);
        return kBundleReleaseCost;
    });
}

void AssetPoolBase::DebugLog(std::string_view pattern, const AssetBundleItem& bundle) const {
    // The pattern gets the bundle's name as {0} and its priority as {1}, and is formatted only
    // when logging is on.
    if (common.isLog)
        Log::Error("【{0}】{1} ", SRPTime::frameCount, Format(pattern, bundle.bundleName, bundle.loadPriority));
}

}  // namespace skiff
