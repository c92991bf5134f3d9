#include <random>

#include "core/logs.h"
#include "core/scheduling/frame_time.h"
#include "core/streams/memory_stream_utility.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/resource_profiles.h"
#include "host/base/log.h"
#include "host/base/text.h"
#include "host/bundle/bundle_download_handler.h"
#include "loading/cache/bundle_cache.h"
#include "loading/cache/js_gc.h"
#include "loading/cache/load_cache.h"
#include "loading/download/download_item.h"
#include "loading/download/fetch.h"
#include "loading/download/native_data_load.h"
#include "loading/download/update_url.h"
#include "loading/login_log.h"
#include "loading/native_data/lzma_bundles.h"

namespace skiff::download {
namespace {

using host::HttpRequest;

constexpr int kMaxRetryCount = 15;
constexpr int kFailuresBeforeSwitch = kMaxRetryCount / 2;
constexpr int kNativeDataRetries = 1;
constexpr int kNoTimeout = 0;
constexpr int kMaxDebugNonce = 9999999;

struct State {
    /// The members that wait for each container under way.
    StringMap<std::vector<Ref<LoadItem>>> loadingLzmaDic;
    /// Whether a bundle fetched from the web gives up after its time-out. Kept across restarts.
    bool isOpenSetTimeout = true;
} state;

/// The name of the item's file, below `folder` when one is given, in place of what `name` held. Built on every
/// attempt, so joined by hand into one buffer rather than formatted.
void WriteFileName(const LoadItem& item, const std::string* folder, std::string& name) {
    const std::string_view stem = item.IsContainerMember() ? item.lzmaName : item.bundleName;
    const std::string_view extension = item.GetExtension();
    name.clear();
    name.reserve((folder ? folder->size() + 1 : 0) + stem.size() + 1 + item.md5.size() + extension.size());
    if (folder) name.append(*folder).append("/");
    name.append(stem).append("_").append(item.md5).append(extension);
}

std::string FileNameOf(const LoadItem& item) {
    std::string name;
    WriteFileName(item, nullptr, name);
    return name;
}

/// After a bad file, a host that cannot be told to drop its copy is given a URL that it has not seen.
std::string WebUrlOf(const LoadItem& item) {
    if (!item.skipDiskCache || GetDelDiskCacheFileAction()) return item.GetUrl();
    const std::string url = Format("{0}?v={1}", item.GetUrl(), SRPTime::GetFrameTime());
    Log::Error("[WebGLLoadUtility] InternalDownloadAssetBundleInWeb 下载异常，跳过缓存开启强制重新下载 {0}", url);
    return url;
}

bool HasWrongSize(const LoadItem& item, const HttpRequest& request) {
    return item.size > 0 && request.GetDownloadedBytes() != item.size;
}

bool HasArrived(const LoadItem& item, const HttpRequest& request) {
    return request.IsSuccess() && request.GetDownloadedBytes() > 0 && !HasWrongSize(item, request);
}

void OnDownloadFail(LoadItem& item, std::string_view useUrl) {
    AddToWaitList(item);
    if (++item.retryCount == kFailuresBeforeSwitch) WebGLUpdateUrl::SwitchUpdateUrl(useUrl, false);
}

void EndAttempt(LoadItem& item, std::string_view url, Ref<RGUIAssetBundle> bundle, LoadResult loadResult) {
    WebGLJSGC::OnDownloadComplete(loadResult == LoadResult::Succ, item.size);
    if (bundle || loadResult == LoadResult::ErrorFile || item.retryCount >= kMaxRetryCount)
        return OnDownloadComplete(item, std::move(bundle), loadResult);

    // A whole file that the engine refused must not come from a cache again.
    const bool isRefusedWhole = loadResult == LoadResult::ExceptionFile;
    if (isRefusedWhole) item.skipDiskCache = true;
    OnDownloadFail(item, url);
    if (!isRefusedWhole) return;
    if (const auto& deleteFromHostCache = GetDelDiskCacheFileAction()) {
        Log::Error("[WebGLLoadUtility] InternalDownloadAssetBundleInWeb 下载异常，调用宿主的删除缓存文件 {0}",
                   FileNameOf(item));
        deleteFromHostCache(FileNameOf(item));
    }
}

/// Here every outcome without a bundle is retried. A download-only item so finds its own file on the next attempt.
/// The bundle is read from the file just written where there is one, as a cached bundle is, and the downloaded bytes
/// go.
void EndFileSystemAttempt(LoadItem& item, std::string_view url, LoadResult loadResult, Bytes bytes,
                          const std::string& writtenPath) {
    Ref<RGUIAssetBundle> bundle;
    if (loadResult == LoadResult::Succ && item.loadPriority != LoadPriority::StealLow) {
        bundle = RGUIAssetBundle::Wrap(host::AssetBundle::LoadFromBytesOrCopy(std::move(bytes), writtenPath));
        if (!bundle) loadResult = LoadResult::ExceptionFile;
    }
    if (bundle || item.retryCount >= kMaxRetryCount)
        OnDownloadComplete(item, std::move(bundle), loadResult);
    else
        OnDownloadFail(item, url);
}

Routine DownloadInFileSystem(Ref<LoadItem> item, std::string url) {
    const Ref<host::BufferDownloadHandler> handler = MakeRef<host::BufferDownloadHandler>();
    const Ref<HttpRequest> request = HttpRequest::Get(url, handler);
    co_await Fetch(request, item->timeout);
    ReleaseSlot(*item);

    if (!HasArrived(*item, *request)) {
        Log::Error(
            "[WebGLLoadUtility] CoroutineDownloadInFileSystem 下载失败, 可能网络不好， {0} {1} {2}, 尝试次数：{3}, "
            "错误code:{4}, clientIP:{5}",
            url, item->size, request->GetDownloadedBytes(), item->retryCount, request->GetResult(), GetIpAddress());
        co_return EndFileSystemAttempt(*item, url, LoadResult::BadError, {}, {});
    }
    const auto onWritten = [item, url](LoadResult result, Bytes bytes, const std::string& writtenPath) {
        EndFileSystemAttempt(*item, url, result, std::move(bytes), writtenPath);
    };
    WebGLLoadCache::TryWriteCache(item->bundleName, item->md5, item->GetExtension(), false, item->size,
                                  handler->TakeData(), onWritten, item->loadPriority >= LoadPriority::High);
}

LoadResult ReportWebFailure(LoadItem& item, const HttpRequest& request, bool wasBundleBuilt) {
    const int64_t received = request.GetDownloadedBytes();
    const int64_t receivedBefore = std::exchange(item.lastDownloadedBytes, received);
    const auto report = [&](LoadResult result, std::string_view pattern, const auto& detail) {
        WebGLLogs::LogError(WebGLLogType::Error_One,
                            Format(pattern, request.GetUrl(), item.size, received, request.GetResult(), detail));
        return result;
    };
    // The same good bundle of the wrong size twice: the manifest is wrong, not the network.
    if (HasWrongSize(item, request) && wasBundleBuilt && received == receivedBefore)
        return report(LoadResult::ErrorFile,
                      "[WebGLLoadUtility] CoroutineDownloadInWeb 下载失败, 可能出Bug，文件大小对不上， {0} {1} {2}, "
                      "错误code:{3}, clientIP: {4}",
                      GetIpAddress());
    if (HasWrongSize(item, request) || request.IsSuccess())
        return report(LoadResult::BadError,
                      "[WebGLLoadUtility] CoroutineDownloadInWeb 下载失败, 可能网络不好， {0} {1} {2}, 错误code:{3}  "
                      "超时时间:{4}",
                      item.timeout);
    return report(LoadResult::ExceptionFile,
                  "[WebGLLoadUtility] CoroutineDownloadInWeb 下载失败, 大小一致但引擎无法加载该AB，下次将跳过缓存， "
                  "{0} {1} {2}, 错误code:{3}, clientIP: {4}",
                  GetIpAddress());
}

Routine DownloadInWeb(Ref<LoadItem> item, std::string url) {
    const Ref<host::BundleDownloadHandler> handler = MakeRef<host::BundleDownloadHandler>();
    const Ref<HttpRequest> request = HttpRequest::Get(url, handler);
    co_await Fetch(request, state.isOpenSetTimeout ? item->timeout : kNoTimeout);
    WebGLLoginLog::LogDownloadComplete(item->bundleName, item->size);
    ReleaseSlot(*item);

    if (HasArrived(*item, *request))
        EndAttempt(*item, url, RGUIAssetBundle::Wrap(handler->GetBundle()), LoadResult::Succ);
    else
        EndAttempt(*item, url, nullptr, ReportWebFailure(*item, *request, static_cast<bool>(handler->GetBundle())));
}

/// Only brings the file into the host's own download cache. A host bundle is still fetched as a bundle, so that a file
/// the engine cannot take counts as failed.
Routine DownloadOnly(Ref<LoadItem> item, std::string url) {
    const Ref<HttpRequest> request =
        HttpRequest::Get(url, item->isNativeData ? nullptr : MakeRef<host::BundleDownloadHandler>());
    const int timeout = !item->isNativeData && state.isOpenSetTimeout ? item->timeout : kNoTimeout;
    co_await Fetch(request, timeout);
    ReleaseSlot(*item);
    // Someone who joined meanwhile at a higher priority wants the bundle itself.
    if (item->loadPriority != LoadPriority::StealLow) co_return AddToWaitList(*item);
    OnDownloadComplete(*item, nullptr, request->IsSuccess() ? LoadResult::Succ : LoadResult::ErrorFile);
}

/// Under the item's `attemptUrl`.
void DownloadNativeData(const Ref<LoadItem>& item, bool isTryHostCache) {
    // The loader tells the recorder of each end under the same URL; a second report would count the download twice.
    item->profiledUrl.clear();
    // The load holds the item for as long as it may answer, so the answer fits in the function's own storage.
    const auto onLoaded = [item = item.Get()](bool, WebGLNativeData data) {
        ReleaseSlot(*item);
        const Ref<RGUIAssetBundle> bundle = RGUIAssetBundle::Wrap(item->bundleName, std::move(data));
        EndAttempt(*item, item->attemptUrl, bundle, bundle ? LoadResult::Succ : LoadResult::BadError);
    };
    WebGLNativeDataLoad::RequestGetNativeData(item->attemptUrl, item->bundleName, item->size, AllocatorType::Persistent,
                                              onLoaded, kNativeDataRetries, item->timeout, isTryHostCache,
                                              item->loadPriority, item);
}

void OnContainerLoaded(const LoadItem& starter, const std::string& url, bool isSucc, WebGLNativeData data) {
    ReleaseSlot(starter);
    if (isSucc)
        WebGLLzmaBundles::ReadLzmaAndLoadAB(starter.lzmaName, starter.md5, std::move(data), FileNameOf(starter));
    else if (WebGLLoadCache::IsUseCache())
        Log::Error(
            "[WebGLLoadUtility] InternalDownloadLzmaBundleInFileSystem 下载失败, 可能网络不好， {0} {1} {2} "
            "timeout:{3}",
            url, starter.size, data.GetByteSize(), starter.timeout);
    else
        Log::Error("[WebGLLoadUtility] InternalDownloadLzmaBundleInWeb 下载失败, 可能网络不好， {0} {1} {2}", url,
                   starter.size, data.GetByteSize());

    const auto waiting = state.loadingLzmaDic.extract(starter.lzmaName);
    for (const Ref<LoadItem>& member : waiting.mapped()) {
        const LoadResult afterReading =
            WebGLBundleCache::IsExistsBundle(member->bundleName) ? LoadResult::Succ : LoadResult::ExceptionFile;
        OnDownloadComplete(*member, nullptr, isSucc ? afterReading : LoadResult::BadError);
    }
}

void DownloadContainerMember(const Ref<LoadItem>& item) {
    if (WebGLBundleCache::IsExistsBundle(item->bundleName)) {
        ReleaseSlot(*item);
        return OnDownloadComplete(*item, nullptr, LoadResult::Succ);
    }
    std::vector<Ref<LoadItem>>& waiting = state.loadingLzmaDic[item->lzmaName];
    waiting.push_back(item);
    if (waiting.size() > 1) return ReleaseSlot(*item);

    const std::string url = item->GetUrl();
    const auto onLoaded = [item, url](bool isSucc, WebGLNativeData data) {
        OnContainerLoaded(*item, url, isSucc, std::move(data));
    };
    WebGLLoadUtility::RequestGetLzma(url, item->size, onLoaded, item->retryCount, item->timeout, true,
                                     LoadPriority::Normal);
}

/// Where the disk cache keeps the text of a URL: the URL less the update URL and the slash after it, its query
/// included, or the whole URL when it is not under that update URL.
std::string GetTextCacheName(std::string_view url, const std::string& updateUrl) {
    std::string name(url);
    if (updateUrl.empty()) return name;
    const std::string prefix = updateUrl + "/";
    if (const std::size_t at = name.find(prefix); at != std::string::npos) name.erase(at, prefix.size());
    return name;
}

Routine GetText(std::string url, WebGLLoadUtility::TextCompletion complete, int tryCount, int timeout) {
    // The update URL may change while the request runs; the text goes under the one that it was asked from.
    const std::string cacheName = GetTextCacheName(url, WebGLUpdateUrl::GetUpdateUrl());
    Ref<HttpRequest> request;
    do {
        request = HttpRequest::Get(url);
        co_await Fetch(request, timeout);
    } while (!request->IsSuccess() && tryCount-- > 1);

    const std::string text = request->GetText();
    if (request->IsSuccess()) WebGLLoadCache::TryCacheTextToFile(cacheName, text);
    complete(request->IsSuccess(), text);
}

}  // namespace

std::string LoadItem::GetUrl() const {
    std::string url;
    WriteUrl(url);
    return url;
}

void LoadItem::WriteUrl(std::string& url) const {
    if (!md5.empty()) return WriteFileName(*this, &WebGLUpdateUrl::GetUpdateUrl(), url);
    std::random_device random;
    url = Format("{0}/{1}{2}?v={3}", WebGLUpdateUrl::GetUpdateUrl(), bundleName, GetExtension(),
                 std::uniform_int_distribution(1, kMaxDebugNonce)(random));
    Log::Error("[WebGLLoadUtility] 注意!!!！ 未使用md5，如果不是在技术调试请重视: {0}", url);
}

void LoadItem::TakeRoomOf(LoadItem& retired) {
    for (auto [mine, theirs] : {std::pair(&bundleName, &retired.bundleName), std::pair(&lzmaName, &retired.lzmaName),
                                std::pair(&md5, &retired.md5), std::pair(&attemptUrl, &retired.attemptUrl),
                                std::pair(&profiledUrl, &retired.profiledUrl)}) {
        theirs->clear();
        mine->swap(*theirs);
    }
}

/// The recorder keys its rows by URL; its completion is reported under the same one.
void ReportStart(LoadItem& item, const std::string& url) {
    auto& recorder = WebGLProfiles::GetProfile<WebGLDownloadProfile>();
    if (!recorder.IsOpen()) return;
    item.profiledUrl = url;
    recorder.OnDownloadStart(url, SRPTime::frameCount - item.queuedFrame, item.loadPriority);
}

void StartAttempt(const Ref<LoadItem>& item) {
    if (item->IsContainerMember()) return DownloadContainerMember(item);
    if (WebGLLoadCache::IsUseCache()) {
        item->WriteUrl(item->attemptUrl);
        ReportStart(*item, item->attemptUrl);
        if (!item->isNativeData) {
            Routines::Start(&state, DownloadInFileSystem(item, item->attemptUrl));
            return;
        }
        return DownloadNativeData(item, false);
    }

    const std::string url = WebUrlOf(*item);
    if (item->isNativeData) item->attemptUrl = url;
    WebGLLoginLog::LogReqDownload(item->bundleName, item->size);
    ReportStart(*item, url);
    if (item->loadPriority == LoadPriority::StealLow)
        Routines::Start(&state, DownloadOnly(item, url));
    else if (item->isNativeData)
        DownloadNativeData(item, IsHostCacheSyncLoadAllowed(*item));
    else
        Routines::Start(&state, DownloadInWeb(item, url));
}

void StopAttempts() {
    Routines::StopAll(&state);
    state.loadingLzmaDic.clear();
}

}  // namespace skiff::download

namespace skiff {

void WebGLLoadUtility::RequestGet(std::string_view url, TextCompletion complete, int tryCount, int timeout) {
    Routines::Start(&download::state, download::GetText(std::string(url), std::move(complete), tryCount, timeout));
}

void WebGLLoadUtility::RequestGetLzma(std::string_view url, int fileSize, NativeDataCompletion complete, int tryCount,
                                      int timeout, bool isTryUseSyncLoadFromWxCache, LoadPriority loadPriority) {
    WebGLLoginLog::LogReqDownload(url, 0);
    auto onLoaded = [url = std::string(url), complete = std::move(complete)](bool isSucc, WebGLNativeData data) {
        if (!MemoryStreamUtility::CheckVaildLzmaBytes(data.GetNativeArray())) {
            const std::string relativePath = WebGLUpdateUrl::GetRelativePath(url);
            Log::Error("[WebGLLoadUtility] RequestGetLzma 下载异常，调用宿主的删除缓存文件 {0}, {1}", url,
                       relativePath);
            DelDiskCacheFile(relativePath);
            isSucc = false;
        }
        WebGLLoginLog::LogDownloadComplete(url, data.GetByteSize());
        complete(isSucc, std::move(data));
    };
    WebGLNativeDataLoad::RequestGetNativeData(url, "lzma", fileSize, AllocatorType::Persistent, std::move(onLoaded),
                                              tryCount, timeout, isTryUseSyncLoadFromWxCache, loadPriority);
}

}  // namespace skiff
