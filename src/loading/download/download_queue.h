#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "loading/load_types.h"
#include "loading/native_data/native_data.h"

namespace skiff {

class IWebGLLoad;
class RGUIAssetBundle;

/// `WebGLLoadUtility`, the download queue, through which every bundle reaches the bundle cache. Requests for one bundle
/// are merged, wait by priority, and start as the limits on running downloads allow; failed attempts are retried.
///
/// Before `Initialize` and after `Clear` a request is dropped, and one under way is never answered.
class WebGLLoadUtility {
public:
    using LoadPriority = skiff::LoadPriority;
    using LoadResult = skiff::LoadResult;
    using LoadRequester = skiff::LoadRequester;
    using LimitCountGroup = skiff::LimitCountGroup;
    using ILoadItem = skiff::ILoadItem;

    /// The bundle is the cache's, or null. To go on using it, take a reference from the cache in the same frame.
    using Completion = std::function<void(ILoadItem* loadItem, RGUIAssetBundle* bundle, LoadResult result)>;
    using TextCompletion = std::function<void(bool isSucc, const std::string& text)>;
    using StealCompletion = std::function<void(const std::string& bundleName, bool isSucc)>;

    struct Statistics {
        /// Bytes of the items that have completed.
        int64_t totalDownloadedAssetBundleSize = 0;
        /// Bytes and number of the distinct bundles that were queued.
        int64_t downloadedAssetBundleSize = 0;
        int downloadedAsstetBundleCount = 0;
        /// Downloads started, retries and UI data files included.
        int totaDownloadCount = 0;
    };

    static void Initialize(std::string_view ipAddress);
    static void Clear();
    static void Update();
    /// Starts what waits at `WxSync` without waiting for the frame's step.
    static void FlushWxSyncReqDownload();

    /// Completes before it returns if the bundle is cached or unknown. `iLoadItem` is only handed back.
    static void DownloadAssetBundle(std::string_view bundleName, Completion complete, LoadPriority loadPriority,
                                    LoadRequester loadRequester, ILoadItem* iLoadItem = nullptr);
    /// The same without the manifest. Only a debug file may lack its digest.
    static void ReqDownloadAssetBundle(std::string_view bundleName, std::string_view md5, int size,
                                       std::string_view lzmaName, Completion complete, LoadPriority loadPriority,
                                       LoadRequester loadRequester, ILoadItem* iLoadItem, bool isNativeData,
                                       bool isDebugFile);
    /// Withdraws one requester. An item that nobody wants any more ends `Cancel` when a step finds it waiting.
    static void CancleDownload(std::string_view bundleName, LoadRequester loadRequester);
    /// Only ever raises the priority.
    static void TryChangeDownloadPriority(std::string_view bundleName, LoadPriority newLoadPriority);
    /// Fetches a bundle in the background and has the cache hold it for `cacheTime` seconds. False, after calling back,
    /// if there was nothing to fetch.
    static bool StealDownload(std::string_view bundleName, StealCompletion callback, int cacheTime);

    /// A text, outside the queue, in at most `tryCount` attempts of `timeout` seconds.
    static void RequestGet(std::string_view url, TextCompletion complete, int tryCount, int timeout);
    /// A container, outside the queue. Bytes without a valid container header count as a failure.
    static void RequestGetLzma(std::string_view url, int fileSize, NativeDataCompletion complete, int tryCount,
                               int timeout, bool isTryUseSyncLoadFromWxCache, LoadPriority loadPriority);
    /// Deletes a file, by its path below the update URL, from the disk cache or else from the host's.
    static void DelDiskCacheFile(std::string_view name);

    // For a loader with a queue of its own that shares these limits, as the UI data files do.

    /// Counts a download as running and gives its group, or none if a limit is reached.
    static std::optional<LimitCountGroup> TryTakeSlot(LoadPriority loadPriority);
    static void ReleaseSlot(LimitCountGroup group);

    static int GetDownloadingCount();
    static void SetDownloadingCount(int count);
    static int GetDownloadingCountInGroup(LimitCountGroup group);
    static int GetLimitMaxDownloadCount();
    static int GetLimitMaxDownloadByteSize();
    static int CalTimeoutBySize(int size);
    static const Statistics& GetStatistics();

    static void SetDoloadSpeedRatio(float ratio);
    static void SetMaxDownloadCount(int count);
    static void SetMaxDownloadKbSize(int kbSize);
    static void SetBusyQueueDownloadingCount(int count);
    static void SetMaxSynLoadCountOnce(int count);
    static void SetIsUseSyncLoadFromWxCache(bool isUse);
    static void SetIsOffDownloadLoginAttachLzma(bool isOff);
    static bool IsOffDownloadLoginAttachLzma();
    static void SetIsUseUIHighPriority(bool isUse);
    static bool IsUseUIHighPriority();
    /// Gives the host's asynchronous asset loads more of the frame early in the game and under a full-screen view.
    static void CalcBackgroundLoadingPriority();

    /// The interface is not owned; set null before it goes.
    static void SetWebGlLoadInterface(IWebGLLoad* webglLoad);
    /// A host without cache or report server, while none is set.
    static IWebGLLoad& GetWebGlLoadInterface();
    static void SetDelDiskCacheFileAction(std::function<void(const std::string& name)> action);
};

}  // namespace skiff
