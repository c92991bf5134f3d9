/*
 * Queues bundle downloads by priority and starts them as limits allow. Requests for the same name
 * share one `LoadItem`, which waits in the list of its priority until `Update` reaches it.
 * `TryStart` then cancels it, serves it from a cache, or takes a slot and hands it to
 * `StartAttempt`. The attempt ends in `OnDownloadComplete`, which answers the requesters, or in
 * `AddToWaitList` for another turn. `run` holds the counters and the items by name until `Clear`,
 * while `settings` outlives it. Requests made before `Initialize` are dropped.
 */
#include "loading/download/download_queue.h"

#include "core/containers/name_set.h"
#include "core/containers/spare_records.h"
#include "core/game_engine_state.h"
#include "core/logs.h"
#include "core/scheduling/frame_time.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/resource_profiles.h"
#include "host/base/log.h"
#include "host/base/numeric.h"
#include "host/base/text.h"
#include "loading/cache/bundle_cache.h"
#include "loading/cache/load_cache.h"
#include "loading/download/download_handlers.h"
#include "loading/download/download_item.h"
#include "loading/download/native_data_load.h"
#include "loading/host_load.h"
#include "loading/manifest.h"
#include "loading/preload.h"
#include "object/data/datas.h"

namespace skiff {
namespace {

using download::LoadItem;

constexpr int kGroupCount = static_cast<int>(LimitCountGroup::Max);
// Indexed by `LimitCountGroup` and checked together with the total limit. The caps add up to 31,
// well above the default total of 10, so the groups still compete for the total.
constexpr int kMaxDownloadingCountInGroup[kGroupCount] = {1, 4, 6, 8, 12};
constexpr int kLeastTimeout = 15;
constexpr int kSlowestBytesPerSecond = 70000;
/// A role below `kUnlimitedRoleLevel` never runs more downloads than this, whatever scripts ask for.
constexpr int kNewRoleDownloadLimit = 10;
constexpr int kUnlimitedRoleLevel = 10;
constexpr int kFallbackByteLimit = 100 * 1024;
/// Below this role level, loading goes before the frame rate.
constexpr int kEagerLoadingRoleLevel = 4;

/// Records of answered downloads kept for the room of their strings and map entries. A crossing of a scene asks for
/// a few bundles a frame, which end within a frame or two.
constexpr std::size_t kMostSpareRecords = 16;

using LoadingDic = std::unordered_map<std::string_view, Ref<LoadItem>, StringHash, std::equal_to<>>;

/// What survives a restart.
struct Settings {
    // Not owned. While it is null, `GetWebGlLoadInterface` falls back to a plain `IWebGLLoad`.
    IWebGLLoad* iWebglLoad = nullptr;
    int maxDownloadingCount = 10;
    int maxDownloadingByteSize = 10 * 1024 * 1024;
    int busyQueueDownloadingCount = 10;
    int maxSyncLoadingCountOnce = 10;
    bool isUseSyncLoadFromWxCache = true;
} settings;

/// What `Clear` resets.
struct Run {
    bool isInitialized = false;
    std::string ipAddress;
    // Scales both the count limit and the byte limit.
    float downloadSpeedRatio = 1;
    bool isUseUIHighPriority = false;
    bool isOffDownloadLoginAttachLzma = false;
    std::function<void(const std::string&)> delDiskCacheFileAction;

    /// Keyed by the item's own name, which lives as long as the entry that holds the item.
    LoadingDic loadingDic;
    SpareNodes<LoadingDic, kMostSpareRecords> spareLoadingNodes;
    RetiredRecords<LoadItem, kMostSpareRecords> answeredItems;
    // Names enter when they are first queued, not when their download ends.
    NameSet downloadedAbNameSet;
    // Slots taken and not yet given back, over all groups.
    int downloadingCount = 0;
    // Sum of the sizes of the started items. A slot taken directly through `TryTakeSlot` adds
    // nothing here.
    int64_t downloadingByteSize = 0;
    // Slots held now in each group. Nothing resets them per frame.
    std::array<int, kGroupCount> curDownloadingCountInFrames{};
    // Bundles loaded from the host's cache since `UpdateDownloads` last began. Failed tries are
    // not counted.
    int syncLoadCountOnce = 0;
    WebGLLoadUtility::Statistics statistics;
} run;

/// Apart from `run`, since a callback may clear the queue while a list is being walked.
std::array<RLinkedList<Ref<LoadItem>>, kLoadPriorityCount> waitLoadPriorityQueues;

RLinkedList<Ref<LoadItem>>& WaitListOf(LoadPriority priority) {
    return waitLoadPriorityQueues[static_cast<int>(priority)];
}

LoadPriority ClampPriority(LoadPriority priority) {
    return std::clamp(priority, LoadPriority::StealLow, LoadPriority::WxSync);
}

// The tests go from low to high, so each needs only an upper bound. The answer depends on the
// full-screen flag and may change while a download runs, which is why the group is stored with the
// item when it takes its slot.
LimitCountGroup GroupOf(LoadPriority priority) {
    if (priority <= LoadPriority::Steal) return LimitCountGroup::Steal;
    if (priority <= LoadPriority::Low) return LimitCountGroup::Low;
    // The scene and its actors cannot be seen behind a full-screen view.
    if (priority <= LoadPriority::SceneActorHigh && gameEngineState.isInFullScreenView) return LimitCountGroup::Low;
    if (priority <= LoadPriority::ActorAnimationClip) return LimitCountGroup::Middle;
    return priority <= LoadPriority::High ? LimitCountGroup::High : LimitCountGroup::Sync;
}

// The pointer is borrowed from the map and is good only as long as something still holds the item.
LoadItem* FindItem(std::string_view bundleName) {
    const auto found = run.loadingDic.find(bundleName);
    return found == run.loadingDic.end() ? nullptr : found->second.Get();
}

// `loadPriority` must still be the one the item was queued under, since it selects the list.
// Clearing `waitNode` marks the item as no longer waiting.
void RemoveFromWaitList(LoadItem& item) {
    WaitListOf(item.loadPriority).Remove(std::exchange(item.waitNode, nullptr));
}

// Takes the item out of the map before any callback runs, so a callback that asks for the same
// bundle again gets a new item and does not join the finished one.
void Answer(LoadItem& item, const Ref<RGUIAssetBundle>& bundle, LoadResult loadResult) {
    if (Ref<LoadItem> erased = run.spareLoadingNodes.Erase(run.loadingDic, item.bundleName); erased == &item)
        run.answeredItems.Retire(std::move(erased));
    // Moved to a local list because callbacks may queue new requests, and the retired record may
    // be reused for one of them.
    const auto requests = std::exchange(item.completeItems, {});
    for (std::size_t i = 0; i < requests.size(); ++i) {
        // An earlier callback may have stopped the game.
        if (!run.isInitialized) return;
        const LoadItem::CallbackItem& request = requests[i];
        if (request.callback) RunGuarded([&] { request.callback(request.loadItem, bundle.Get(), loadResult); });
    }
}

// A bundle means a hit, `isWorthWaiting` leaves the item in its list, and neither means it has to
// be downloaded.
struct CacheProbe {
    Ref<RGUIAssetBundle> bundle = nullptr;
    /// The host has the file, but this step has loaded its share from there.
    bool isWorthWaiting = false;
};

CacheProbe ProbeDiskCache(LoadItem& item) {
    // The first call of a wait reads the disk, and later ones return at once. `AddToWaitList`
    // clears the mark, so a requeued item is looked up again.
    if (std::exchange(item.isDiskCacheMiss, true)) return {};
    return {WebGLLoadCache::TryReadCache(item.bundleName, item.md5, item.GetExtension(), false, item.size)};
}

CacheProbe ProbeHostCache(const LoadItem& item) {
    if (!download::IsHostCacheSyncLoadAllowed(item)) return {};
    IWebGLLoad& host = WebGLLoadUtility::GetWebGlLoadInterface();
    // Once the share is used up, only the file's existence is asked. With a share of 10, an
    // eleventh item whose file is there waits for the next step, and one without a file goes on to
    // download now.
    if (run.syncLoadCountOnce >= settings.maxSyncLoadingCountOnce)
        return {.isWorthWaiting = host.IsExistABInWxCache(item.bundleName, item.md5)};
    Ref<RGUIAssetBundle> bundle = RGUIAssetBundle::Wrap(
        host.TryLoadABInWxCache(item.bundleName, item.md5, item.GetExtension(), false, item.size));
    if (bundle) ++run.syncLoadCountOnce;
    return {std::move(bundle)};
}

// Expects a waiting item. It either leaves the wait list here or stays untouched for a later step.
void TryStart(const Ref<LoadItem>& item) {
    // `CancleDownload` only clears flags, so this is where an item that nobody wants any more is
    // ended.
    if (item->loadRequesterFlag == LoadRequester{}) {
        RemoveFromWaitList(*item);
        return Answer(*item, nullptr, LoadResult::Cancel);
    }
    if (!item->isNativeData && !item->IsContainerMember()) {
        const CacheProbe probe = WebGLLoadCache::IsUseCache() ? ProbeDiskCache(*item) : ProbeHostCache(*item);
        if (probe.isWorthWaiting) return;
        // A cache hit takes no slot and adds no bytes, so it works even when the download limits
        // are reached.
        if (probe.bundle) {
            RemoveFromWaitList(*item);
            return download::OnDownloadComplete(*item, probe.bundle, LoadResult::Succ);
        }
    }

    // Tested before adding, so that a file larger than the limit still gets its turn.
    if (run.downloadingByteSize >= WebGLLoadUtility::GetLimitMaxDownloadByteSize()) return;
    // Success already counts the slot, so nothing after this check may turn the item away without
    // `ReleaseSlot`.
    const std::optional<LimitCountGroup> group = WebGLLoadUtility::TryTakeSlot(item->loadPriority);
    if (!group) return;
    item->limitCountGroup = *group;
    run.downloadingByteSize += item->size;
    // Has to come before the attempt, which may put the item back. `AddToWaitList` overwrites
    // `waitNode`, and the old node would stay in the list.
    RemoveFromWaitList(*item);
    download::StartAttempt(item);
}

/// Visits every item, since one behind a refused item may still be served from a cache.
void UpdateDownloadInPriority(LoadPriority priority) {
    RLinkedList<Ref<LoadItem>>& list = WaitListOf(priority);
    if (!list.LoopBegin()) return;
    // What callbacks add meanwhile waits for the next step, or they could keep this one going for ever.
    for (int left = list.Count(); left > 0; --left) {
        // Callbacks may shorten the list below the count taken at the start, and then the walk
        // ends early.
        const auto* node = list.LoopNext();
        if (!node) break;
        // The copied reference keeps the item alive after its node has been removed.
        TryStart(Ref<LoadItem>(node->Value));
    }
    list.LoopEnd();
}

// One step of the queue, from the highest priority down. The data downloads of `RGUIDatas` go
// before the bundles at each level.
void UpdateDownloads() {
    if (IPreloadPools* pools = WebGLPreLoad::GetPools(); pools && pools->IsUILodSyncLoading()) return;
    run.syncLoadCountOnce = 0;
    // Summed in 64 bits, since both parts can be set from outside. The defaults give 10 + 10 = 20.
    // It is tested between levels only, and within a level `TryStart` applies the limits to each
    // item.
    const int64_t limit = int64_t{WebGLLoadUtility::GetLimitMaxDownloadCount()} + settings.maxSyncLoadingCountOnce;
    for (int level = kLoadPriorityCount - 1;
         level >= 0 && int64_t{run.syncLoadCountOnce} + run.downloadingCount < limit; --level) {
        const auto priority = static_cast<LoadPriority>(level);
        RGUIDatas::UpdateDownloadInPriority(priority);
        UpdateDownloadInPriority(priority);
    }
}

}  // namespace

const std::string& download::GetIpAddress() {
    return run.ipAddress;
}
const std::function<void(const std::string&)>& download::GetDelDiskCacheFileAction() {
    return run.delDiskCacheFileAction;
}

// A render-sync request qualifies only behind a busy queue. With `busyQueueDownloadingCount` at 5,
// at least six downloads must be running.
bool download::IsHostCacheSyncLoadAllowed(const LoadItem& item) {
    const bool isViewKeptWaiting = item.loadPriority == LoadPriority::UIRenderSync &&
                                   gameEngineState.isInFullScreenView &&
                                   settings.busyQueueDownloadingCount < run.downloadingCount;
    return settings.isUseSyncLoadFromWxCache && (item.loadPriority == LoadPriority::WxSync || isViewKeptWaiting);
}

// Uses the group and size stored in the item, so neither may change between its start and this
// call.
void download::ReleaseSlot(const LoadItem& item) {
    WebGLLoadUtility::ReleaseSlot(item.limitCountGroup);
    run.downloadingByteSize -= item.size;
}

// The item must not be in a list already. It joins at the end, so a retried item goes behind those
// waiting at the same priority.
void download::AddToWaitList(LoadItem& item) {
    item.isDiskCacheMiss = false;
    item.waitNode = WaitListOf(item.loadPriority).AddLast(&item);
}

void download::OnDownloadComplete(LoadItem& item, Ref<RGUIAssetBundle> bundle, LoadResult loadResult) {
    // Ignores an answer for an item that is no longer registered, such as one that arrives after
    // `Clear` or after a newer item took the name.
    if (FindItem(item.bundleName) != &item) return;
    run.statistics.totalDownloadedAssetBundleSize += item.size;
    if (!item.profiledUrl.empty()) {
        // The recorder keys its rows by the URL it was given at the start.
        WebGLProfiles::GetProfile<WebGLDownloadProfile>().OnDownloadComplete(std::exchange(item.profiledUrl, {}),
                                                                             item.size, false);
    }
    // A download-only request is queued even for a cached bundle, and a container may have brought this one meanwhile.
    Answer(item,
           bundle ? WebGLBundleCache::KeepAssetBundle(item.bundleName, bundle, item.size)
                  : WebGLBundleCache::PeekAssetBundle(item.bundleName),
           loadResult);
}

// Background loading starts at high priority and stays there until `CalcBackgroundLoadingPriority`
// is called.
void WebGLLoadUtility::Initialize(std::string_view ipAddress) {
    run.isInitialized = true;
    run.ipAddress = ipAddress;
    WebGLDownloadHandlers::Initialize();
    WebGLNativeDataLoad::Initialize();
    host::AssetRequest::SetPriority(host::BackgroundPriority::High);
}

// Drops waiting requests without calling their callbacks. The attempts stop before the counters
// are reset, since a slot given back afterwards would take its group's count below zero.
void WebGLLoadUtility::Clear() {
    // The launch query is a direct request, and is under way before the queue exists.
    download::StopAttempts();
    if (!run.isInitialized) return;
    // Also turns `isInitialized` off, which makes an `Answer` in progress stop after the current
    // callback.
    run = {};
    WebGLNativeDataLoad::Clear();
    WebGLDownloadHandlers::Clear();
    for (auto& list : waitLoadPriorityQueues) list.Clear();
}

// A callback inside `UpdateDownloads` may call `Clear`. The buffer pools are then empty, and their
// update finds nothing to do.
void WebGLLoadUtility::Update() {
    if (!run.isInitialized) return;
    UpdateDownloads();
    WebGLDownloadHandlers::Update();
}

// Walks this one list at once, without waiting for `Update`. `syncLoadCountOnce` is not reset, so
// these loads use what is left of the current share.
void WebGLLoadUtility::FlushWxSyncReqDownload() {
    UpdateDownloadInPriority(LoadPriority::WxSync);
}

void WebGLLoadUtility::DownloadAssetBundle(std::string_view bundleName, Completion complete, LoadPriority loadPriority,
                                           LoadRequester loadRequester, ILoadItem* iLoadItem) {
    if (!run.isInitialized) return;
    if (const auto info = WebGLAssetBundleManifest::TryGetInfo(bundleName))
        ReqDownloadAssetBundle(bundleName, info->md5, info->size, info->lzmaName, std::move(complete), loadPriority,
                               loadRequester, iLoadItem, info->isNativeData, false);
    else if (complete)
        complete(iLoadItem, nullptr, LoadResult::NotExists);
}

// `complete` may run before this returns, when the bundle is cached or cannot be named. If the
// name is already queued or running, the request joins that item, whose digest, size and container
// stay as first given.
void WebGLLoadUtility::ReqDownloadAssetBundle(std::string_view bundleName, std::string_view md5, int size,
                                              std::string_view lzmaName, Completion complete, LoadPriority loadPriority,
                                              LoadRequester loadRequester, ILoadItem* iLoadItem, bool isNativeData,
                                              bool isDebugFile) {
    if (!run.isInitialized) return;
    if (!isDebugFile && (bundleName.empty() || md5.empty())) {
        WebGLLogs::LogError(
            WebGLLogType::Error_One,
            Format("[WebGLLoadUtility] DownloadAssetBundle失败，加载的bundle不在manifest中 bundleName={0}, md5={1}",
                   bundleName, md5));
        if (complete) complete(iLoadItem, nullptr, LoadResult::NotExists);
        return;
    }
    if (RGUIAssetBundle* cached = WebGLBundleCache::PeekAssetBundle(bundleName);
        cached && loadPriority != LoadPriority::StealLow) {
        if (complete) complete(iLoadItem, cached, LoadResult::Succ);
        return;
    }

    Ref<LoadItem> item = FindItem(bundleName);
    if (item) {
        TryChangeDownloadPriority(bundleName, loadPriority);
    } else {
        // May reuse the record of an answered item, so the fields of the new request are all
        // written below.
        item = run.answeredItems.Make();
        item->bundleName = bundleName;
        item->lzmaName = lzmaName;
        item->md5 = md5;
        item->size = size;
        item->timeout = CalTimeoutBySize(size);
        item->isNativeData = isNativeData;
        item->loadPriority = ClampPriority(loadPriority);
        item->queuedFrame = SRPTime::frameCount;
        // The map's key is a view of `item->bundleName`, so the name has to be set before this and
        // must not change while the item is registered.
        run.spareLoadingNodes.Add(run.loadingDic, item->bundleName, item);
        download::AddToWaitList(*item);
        // Counts a name only the first time it is queued, so downloading it again does not add to
        // these two figures.
        if (run.downloadedAbNameSet.Insert(bundleName)) {
            run.statistics.downloadedAssetBundleSize += size;
            ++run.statistics.downloadedAsstetBundleCount;
        }
    }
    // Has to happen before the next step, because `TryStart` cancels an item without requester
    // flags.
    item->loadRequesterFlag |= loadRequester;
    item->completeItems.push_back({std::move(complete), iLoadItem});
}

// Takes effect when `TryStart` next sees the item with no flags left, and then all its requests
// are answered with `Cancel`. If another requester remains, the download goes on and every
// callback still runs. A running attempt is not stopped.
void WebGLLoadUtility::CancleDownload(std::string_view bundleName, LoadRequester loadRequester) {
    if (LoadItem* item = FindItem(bundleName)) item->loadRequesterFlag &= ~loadRequester;
}

// Only ever raises the priority. A running item keeps its slot and group, and the new priority
// counts if it has to wait again.
void WebGLLoadUtility::TryChangeDownloadPriority(std::string_view bundleName, LoadPriority newLoadPriority) {
    LoadItem* item = FindItem(bundleName);
    newLoadPriority = ClampPriority(newLoadPriority);
    if (!item || newLoadPriority <= item->loadPriority) return;
    // Read first, because `RemoveFromWaitList` clears `waitNode`. The removal in turn needs the
    // old priority to find the list.
    const bool isWaiting = item->waitNode != nullptr;
    RemoveFromWaitList(*item);
    item->loadPriority = newLoadPriority;
    if (isWaiting) download::AddToWaitList(*item);
}

// Returns true if the bundle was handed to `DownloadAssetBundle`. Otherwise the callback has
// already run: with false for an unknown bundle or a member of a container, with true for a name
// that was queued before.
bool WebGLLoadUtility::StealDownload(std::string_view bundleName, StealCompletion callback, int cacheTime) {
    // An owned copy, since the callback below may run long after the caller's view has gone.
    const std::string name(bundleName);
    const auto info = WebGLAssetBundleManifest::TryGetInfo(name);
    const bool isStandAlone = info && info->lzmaName.empty();
    if (!isStandAlone || run.downloadedAbNameSet.Contains(name)) {
        if (callback) callback(name, isStandAlone);
        return false;
    }
    auto onDownloaded = [name, callback = std::move(callback), cacheTime](ILoadItem*, RGUIAssetBundle*,
                                                                          LoadResult result) {
        if (result == LoadResult::Succ)
            WebGLBundleCache::MarkWaitUseInStealDownload(name, static_cast<float>(cacheTime));
        if (callback) callback(name, result == LoadResult::Succ);
    };
    DownloadAssetBundle(name, std::move(onDownloaded), LoadPriority::Steal, LoadRequester::Steal);
    return true;
}

// Does nothing if the loader's own cache is off and no action has been set.
void WebGLLoadUtility::DelDiskCacheFile(std::string_view name) {
    if (WebGLLoadCache::IsUseCache())
        WebGLLoadCache::DeleteCacheFilePath(name);
    else if (run.delDiskCacheFileAction)
        run.delDiskCacheFileAction(std::string(name));
}

// Both the total and the group must have room, and a refusal changes nothing. The caller has to
// give the returned group back through `ReleaseSlot`, not work it out again.
std::optional<LimitCountGroup> WebGLLoadUtility::TryTakeSlot(LoadPriority loadPriority) {
    const LimitCountGroup group = GroupOf(loadPriority);
    const int index = static_cast<int>(group);
    if (run.downloadingCount >= GetLimitMaxDownloadCount() ||
        run.curDownloadingCountInFrames[index] >= kMaxDownloadingCountInGroup[index])
        return std::nullopt;
    ++run.curDownloadingCountInFrames[index];
    ++run.downloadingCount;
    ++run.statistics.totaDownloadCount;
    return group;
}

void WebGLLoadUtility::ReleaseSlot(LimitCountGroup group) {
    // `at` throws for `LimitCountGroup::Max`, the value an item has before it first takes a slot.
    --run.curDownloadingCountInFrames.at(static_cast<int>(group));
    run.downloadingCount = WrapSub(run.downloadingCount, 1);
}

int WebGLLoadUtility::GetDownloadingCount() {
    return run.downloadingCount;
}
// Overwrites the total only. The counts of the groups stay as they are.
void WebGLLoadUtility::SetDownloadingCount(int count) {
    run.downloadingCount = count;
}
int WebGLLoadUtility::GetDownloadingCountInGroup(LimitCountGroup group) {
    return run.curDownloadingCountInFrames.at(static_cast<int>(group));
}

// A base of 10 and a ratio of 1.5 give 15, which a role of level 9 sees cut to 10 and one of level
// 10 gets in full. A ratio of 0 still allows one download.
int WebGLLoadUtility::GetLimitMaxDownloadCount() {
    const int count = std::max(ToInt32(static_cast<float>(settings.maxDownloadingCount) * run.downloadSpeedRatio), 1);
    return gameEngineState.roleLevel >= kUnlimitedRoleLevel ? count : std::min(count, kNewRoleDownloadLimit);
}

// The default 10 MiB at a ratio of 0.5 give 5242880 bytes. At a ratio of 0 the fallback of 102400
// applies, since `TryStart` would refuse every item at a limit of 0.
int WebGLLoadUtility::GetLimitMaxDownloadByteSize() {
    const int size = ToInt32(static_cast<float>(settings.maxDownloadingByteSize) * run.downloadSpeedRatio);
    return size < 1 ? kFallbackByteLimit : size;
}

// In seconds. 7000000 bytes give 100, while 500000 give 7 and are raised to 15.
int WebGLLoadUtility::CalTimeoutBySize(int size) {
    return std::max(kLeastTimeout, size / kSlowestBytesPerSecond);
}
const WebGLLoadUtility::Statistics& WebGLLoadUtility::GetStatistics() {
    return run.statistics;
}

// Held in `run`, so `Clear` puts it back to 1, unlike the two limits it scales. Running downloads
// are not stopped when the limits shrink.
void WebGLLoadUtility::SetDoloadSpeedRatio(float ratio) {
    run.downloadSpeedRatio = ratio;
}
void WebGLLoadUtility::SetMaxDownloadCount(int count) {
    settings.maxDownloadingCount = count;
}
void WebGLLoadUtility::SetMaxDownloadKbSize(int kbSize) {
    // Stored in bytes, so 2048 becomes 2097152.
    settings.maxDownloadingByteSize = WrapMul(kbSize, 1024);
}
void WebGLLoadUtility::SetBusyQueueDownloadingCount(int count) {
    settings.busyQueueDownloadingCount = count;
}
void WebGLLoadUtility::SetMaxSynLoadCountOnce(int count) {
    settings.maxSyncLoadingCountOnce = count;
}
void WebGLLoadUtility::SetIsUseSyncLoadFromWxCache(bool isUse) {
    settings.isUseSyncLoadFromWxCache = isUse;
}
void WebGLLoadUtility::SetIsOffDownloadLoginAttachLzma(bool isOff) {
    run.isOffDownloadLoginAttachLzma = isOff;
}
bool WebGLLoadUtility::IsOffDownloadLoginAttachLzma() {
    return run.isOffDownloadLoginAttachLzma;
}
void WebGLLoadUtility::SetIsUseUIHighPriority(bool isUse) {
    run.isUseUIHighPriority = isUse;
}
bool WebGLLoadUtility::IsUseUIHighPriority() {
    return run.isUseUIHighPriority;
}

// Works from the role level and view of this moment, so it has to be called again after either
// changes.
void WebGLLoadUtility::CalcBackgroundLoadingPriority() {
    using Priority = host::BackgroundPriority;
    if (gameEngineState.roleLevel < kEagerLoadingRoleLevel)
        host::AssetRequest::SetPriority(Priority::High);
    else
        host::AssetRequest::SetPriority(gameEngineState.isInFullScreenView ? Priority::Normal : Priority::Low);
}

// The object must outlive its use here, and `Clear` does not let go of it. Null brings back the
// plain host.
void WebGLLoadUtility::SetWebGlLoadInterface(IWebGLLoad* webglLoad) {
    settings.iWebglLoad = webglLoad;
}

IWebGLLoad& WebGLLoadUtility::GetWebGlLoadInterface() {
    static IWebGLLoad plainHost;
    return settings.iWebglLoad ? *settings.iWebglLoad : plainHost;
}

// Kept in `run`, so it has to be set again after `Clear`.
void WebGLLoadUtility::SetDelDiskCacheFileAction(std::function<void(const std::string& name)> action) {
    run.delDiskCacheFileAction = std::move(action);
}

}  // namespace skiff
