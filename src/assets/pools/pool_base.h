#pragma once

#include <memory>
#include <vector>

#include "assets/pools/budget.h"
#include "assets/pools/scan_list.h"
#include "host/base/handle.h"
#include "host/base/liveness.h"
#include "host/base/ref.h"
#include "host/base/text.h"
#include "loading/asset_key.h"
#include "render/objects/memory_tracker.h"

namespace skiff {

class RGUIAssetBundle;

/// What the pools of host assets and of engine objects have in common. A request becomes a download, a load within the
/// frame's budgets, and a count of references; how an asset is read and when it goes is up to the kind of pool.
///
/// Requests are polled: ask each frame until the asset comes or `IsLoadAssetFail` says that it will not. A request with
/// an empty name or an unknown priority does nothing.
class AssetPoolBase {
public:
    /// `LoadSuccButUnloadFlase`: a bundle that the pool has let go of, while the assets loaded from it stay.
    SKIFF_MEMBER_ENUM(LoadState, int, None, WaitLoad, Loading, LoadFail, LoadSucc, LoadSuccButUnloadFlase);
    using LimitCountGroup = skiff::LimitCountGroup;

    struct AssetItem;
    /// Remembers which item a request is about, so that polling it looks up no names. It starts empty.
    using Ticket = Handle<AssetItem>;

    struct CommonSetting : LimitCountGroupTables {
        /// Loads that one wait list may start in a pass.
        GroupCounts maxLoadCountInFrames{1, 3, 5, 7, 20};
        int maxTotalLoadCountInFrame = 10;
        int maxDownloadRetryCount = 3;
        /// Where memory is short, a bundle is let go this many seconds after the last load from it.
        int autoUnloadFalseInOverTime = 60;
        LoadRequester loadRequester = LoadRequester::Unknown;
        bool isLog = false;
    };

    // One budget and one set of totals span all pools of both kinds.
    static inline bool isUseBudgetLimit = true;
    static inline int maxTotalPoolsLoadCountInFrame = 20;
    static inline int curTotalPoolsLoadCountInFrame = 0;
    static inline int totalPoolWaitDownloadCount = 0;
    static inline int totalPoolWaitLoadCount = 0;
    /// Loaded assets whose unload policy is not `Normal`.
    static inline int totalAssetMemPolicyCount = 0;
    static inline int totalPoolLoadAssetTimes = 0;
    static inline int64_t totalPoolLoadAssetSize = 0;

    /// Begins a load pass.
    static void ClearInEveryFrame() { curTotalPoolsLoadCountInFrame = 0; }
    static void DestroyGlobalPoolData();

    AssetPoolBase(const AssetPoolBase&) = delete;
    virtual ~AssetPoolBase();

    /// Forgets everything and destroys nothing: the bundle cache's stop and the host reclaim what was loaded.
    void Destroy();
    void Update();

    /// Takes no reference. True if the request started something, or was served within the call.
    /// `isRetryDownloadAgain` revives a download that has failed, never an asset that could not be read.
    bool TryLoadAsset(std::string_view bundleName, std::string_view assetName, LoadPriority loadPriority,
                      bool isRetryDownloadAgain, MemoryTag memoryTag);
    bool IsExistsAsset(std::string_view bundleName, std::string_view assetName) const;
    bool IsLoadAssetFail(std::string_view bundleName, std::string_view assetName) const;
    void ReleaseAsset(std::string_view bundleName, std::string_view assetName);
    /// Only ever raises the priority.
    void TryChangeLoadPriority(std::string_view bundleName, std::string_view assetName, LoadPriority newLoadPriority);
    /// Withdraws the load for everyone; whoever still wants it starts it again with the next poll.
    void TryCancleLoadAsset(std::string_view bundleName, std::string_view assetName);

    /// The asset with one more reference, or else a request for it.
    RefCounted* Poll(Ticket& ticket, AssetKeyView key, LoadPriority loadPriority, bool isRetryDownloadAgain,
                     MemoryTag memoryTag);
    static bool HasFailed(const Ticket& ticket);

    int GetAssetCount() const { return assetCount; }
    int64_t GetAssetSize() const { return assetSize; }
    int GetRefCount(std::string_view bundleName, std::string_view assetName) const;

    int totalLoadAssetTimes = 0;
    int64_t totalLoadAssetSize = 0;

protected:
    struct AssetBundleItem;

    /// `Blocked` holds back the rest of the item's wait list too.
    enum class LoadProgress { Done, Pending, Blocked };

    /// `className` tags the pool's messages.
    explicit AssetPoolBase(std::string_view className);

    void Start(const CommonSetting& setting, std::string typeName);
    AssetItem* Find(AssetKeyView key) const;
    /// The asset with one more reference, or null.
    RefCounted* Take(AssetItem* item);
    RefCounted* TakeOrLoad(AssetKeyView key, LoadPriority loadPriority, bool isRetryDownloadAgain, MemoryTag memoryTag);
    /// Forgets a loaded item, once the kind of pool has dealt with its asset.
    void Drop(AssetItem& item);

    /// The item has just joined a wait list.
    virtual void OnQueued(AssetItem&) {}
    /// A request has started something for the item, or wants it within the call.
    virtual void OnAccepted(AssetItem&, LoadPriority) {}
    /// Sets the item's `asset` and `mem` when it is done; no asset means failure.
    virtual LoadProgress Load(AssetItem& item, RGUIAssetBundle& bundle) = 0;
    virtual void OnLoaded(AssetItem& item, RGUIAssetBundle& bundle) = 0;
    virtual void OnTaken(AssetItem& item) = 0;
    /// The last reference has been given back.
    virtual void OnIdle(AssetItem&) {}
    /// The item must leave the lists of the kind of pool.
    virtual void OnForgotten(AssetItem& item) = 0;
    virtual void OnBundleLetGo(AssetBundleItem&) {}
    virtual void UpdateUnloadAssets() = 0;
    virtual void AfterUnloadScans() {}
    virtual void OnDestroyed() {}

private:
    AssetBundleItem& FindOrAddBundle(std::string_view bundleName, LoadPriority loadPriority);
    AssetItem& AddItem(AssetKeyView key, LoadPriority loadPriority, MemoryTag memoryTag);
    bool Request(Ticket& ticket, AssetKeyView key, LoadPriority loadPriority, bool isRetryDownloadAgain,
                 MemoryTag memoryTag);
    void Raise(AssetItem& item, LoadPriority loadPriority);
    void Forget(AssetItem& item);
    void Forget(AssetBundleItem& bundle);

    void QueueDownload(AssetBundleItem& bundle);
    /// Downloads go at the bundle's priority whichever list it waits in.
    void QueueDownload(AssetBundleItem& bundle, LoadPriority listPriority);
    void LeaveDownloadList(AssetBundleItem& bundle);
    void UpdateDownload(LoadPriority loadPriority);
    void InternalDownload(AssetBundleItem& bundle);
    void OnDownloadAssetBundleSucc(AssetBundleItem& bundle, RGUIAssetBundle& assetBundle);
    void OnDownloadAssetBundleFail(AssetBundleItem& bundle);
    void UpdateRetryReqDownload();

    void QueueLoad(AssetItem& item, LoadPriority loadPriority);
    void LeaveLoadList(AssetItem& item);
    void UpdateLoadAsset(LoadPriority loadPriority);
    void FinishLoad(AssetItem& item);
    void Count(AssetItem& item, int sign);

    void UpdateUnloadABs();
    void LetGo(AssetBundleItem& bundle);
    void DebugLog(std::string_view pattern, const AssetBundleItem& bundle) const;

    std::string_view className;
    std::string typeName;
    CommonSetting common;
    /// Between a start and a stop. The listener of unload policies, which cannot be removed, holds its token.
    Liveness running;

    StringMap<AssetBundleItem*> abDic;
    ByPriority<RLinkedList<AssetBundleItem*>> waitDownloadList;
    ByPriority<RLinkedList<AssetItem*>> waitLoadLists;
    std::vector<AssetBundleItem*> downloadFailList;
    ScanList<AssetBundleItem> waitUnloadABList;

    int assetCount = 0;
    int64_t assetSize = 0;
    int curTotalLoadCount = 0;
};

}  // namespace skiff
