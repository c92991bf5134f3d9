#include "loading/download/native_data_load.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/resource_profiles.h"

#include "core/containers/first_inline_vector.h"
#include "core/containers/spare_records.h"
#include "core/logs.h"
#include "host/base/files.h"
#include "host/base/log.h"
#include "host/base/text.h"
#include "loading/cache/load_cache.h"
#include "loading/download/cdn_br.h"
#include "loading/download/download_handlers.h"
#include "loading/download/download_queue.h"
#include "loading/download/fetch.h"
#include "loading/download/update_url.h"
#include "loading/host_load.h"
#include "loading/login_log.h"
#include "loading/manifest.h"

namespace skiff {
namespace {

constexpr std::string_view kHostCacheMarker = "/StreamingAssets/";
constexpr int kRetriesBetweenSwitches = 5;
/// From this length up a cached copy is mapped rather than read: its pages come straight from the system's file cache,
/// with no copy, and a large buffer taken from the heap would touch fresh memory that the heap then keeps. Below it,
/// one read costs less than mapping and unmapping.
constexpr int kSmallestMappedCopy = 256 << 10;

/// A requester's completion, and what it needs alive until the completion has run or been dropped.
struct Waiter {
    NativeDataCompletion complete;
    Ref<RefCounted> holder;
};

struct LoadItem final : RefCounted {
    bool IsSizeKnown() const { return byteSize > 0; }

    /// What is asked of the CDN: `reqUrl`, or its Brotli variant, whose size `byteSize` then is.
    const std::string& UseUrl() const { return isUseCdnBr ? cdnBrUrl : reqUrl; }
    /// What the attempt under way fetches, by which its end is logged and recorded: the local copy's URL when it reads
    /// one, so that the download recorder, which leaves local files out, counts only what came over the network.
    const std::string& FetchedUrl() const { return localUrl.empty() ? UseUrl() : localUrl; }

    std::string reqUrl;
    std::string cdnBrUrl;
    bool isUseCdnBr = false;
    int byteSize = 0;
    bool isUseHandlerRaw = false;
    int tryCount = 0;
    int timeout = 0;
    bool isTryUseSyncLoadFromWxCache = false;
    FirstInlineVector<Waiter> completes;
    /// The update URL at the start of the attempt under way, for its address switch.
    std::string attemptUpdateUrl;
    /// Where the disk cache's copy would be.
    std::string cachePath;
    /// The URL of the local copy that the attempt under way reads, if it reads one.
    std::string localUrl;

    /// Takes over the room of a completed item's strings, which nothing else holds any more.
    void TakeRoomOf(LoadItem& retired) {
        for (auto [mine, theirs] :
             {std::pair(&reqUrl, &retired.reqUrl), std::pair(&cdnBrUrl, &retired.cdnBrUrl),
              std::pair(&attemptUpdateUrl, &retired.attemptUpdateUrl), std::pair(&cachePath, &retired.cachePath),
              std::pair(&localUrl, &retired.localUrl)}) {
            theirs->clear();
            mine->swap(*theirs);
        }
    }
};

/// Completed loads kept for the room of their strings and map entries: a crossing of a scene reads a few bundles a
/// frame from the disk cache.
constexpr std::size_t kMostSpareRecords = 16;

using LoadDic = std::unordered_map<std::string_view, Ref<LoadItem>, StringHash, std::equal_to<>>;

struct State {
    bool isInitialized = false;
    /// Keyed by the item's own URL, which lives as long as the entry that holds the item.
    LoadDic loadDic;
    SpareNodes<LoadDic, kMostSpareRecords> spareLoadNodes;
    /// Completed items, whose completions have been let go of.
    RetiredRecords<LoadItem, kMostSpareRecords> completedItems;
} state;

std::optional<WebGLNativeData> LoadFromHostCache(const LoadItem& item) {
    const std::size_t marker = item.UseUrl().find(kHostCacheMarker);
    if (marker == std::string::npos || marker != item.UseUrl().rfind(kHostCacheMarker)) return std::nullopt;
    const std::string path = item.UseUrl().substr(marker + kHostCacheMarker.size());
    IWebGLLoad& host = WebGLLoadUtility::GetWebGlLoadInterface();
    if (path.empty() || !host.IsExistFileInWxCache(path)) return std::nullopt;

    const int length = item.IsSizeKnown() ? item.byteSize : host.GetWxFileSize(path);
    if (length < 1) return std::nullopt;
    NativeArray<uint8_t> bytes = AllocateBytes(length, NativeMems::MemTag::NativeData);
    if (host.TryLoadBytesInWxCache(path, bytes) != length) return std::nullopt;
    return WebGLNativeData(std::move(bytes));
}

/// The name by which local copies of the URL go, if the disk cache is in use.
std::optional<std::string_view> GetLocalCopyName(const LoadItem& item) {
    return WebGLLoadCache::IsUseCache() ? std::optional(GetDataCacheName(item.UseUrl())) : std::nullopt;
}

Ref<host::HttpRequest> MakeRequest(const LoadItem& item) {
    Ref<host::HttpRequest> request = host::HttpRequest::Get(
        item.FetchedUrl(), WebGLDownloadHandlers::GetOrCreateHandler(item.byteSize, item.isUseHandlerRaw));
    if (!item.localUrl.empty()) request->AllowLocalFiles();
    return request;
}

WebGLNativeData LogDelivery(const LoadItem& item, WebGLNativeData data) {
    WebGLLoginLog::LogDownloadComplete(item.FetchedUrl(), data.GetByteSize());
    return data;
}

WebGLNativeData Deliver(const LoadItem& item, host::DownloadHandler& handler, bool isLocal) {
    WebGLNativeData data = WebGLDownloadHandlers::TakeData(handler);
    // What was read from the disk, the cache's own copy or a packaged one, is not written to the cache.
    if (!isLocal) WebGLLoadCache::TryCacheNativeDataToFile(GetDataCacheName(item.UseUrl()), data.GetNativeArray());
    return LogDelivery(item, std::move(data));
}

/// The disk cache's copy, if it is there with at least a byte and exactly the expected length when that is known.
/// Its length comes from the open file, which is read once, straight into the handler's buffer.
std::optional<WebGLNativeData> ReadCachedCopy(LoadItem& item, std::string_view name) {
    std::string& path = item.cachePath;
    WebGLLoadCache::GetCacheFilePath(name, path);
    if (path.empty()) return std::nullopt;
    item.localUrl = WebGLLoadCache::PathToLocalUrl(path);
    const auto miss = [&item] {
        item.localUrl.clear();
        return std::nullopt;
    };
    // Cache files are replaced by a rename and removed by unlinking, so a mapped copy never shrinks under its reader.
    if (item.IsSizeKnown() && item.byteSize >= kSmallestMappedCopy) {
        std::unique_ptr<host::MappedFile> file = host::MappedFile::Open(path);
        if (!file || std::ssize(file->GetBytes()) != item.byteSize) return miss();
        WebGLNativeData data;
        data.SetWWW(std::move(file));
        return LogDelivery(item, std::move(data));
    }
    // The handler is taken only for a file that is there to be read. Of a known size, the file's own length is not
    // asked for: reading it tells whether it is that long.
    Ref<host::DownloadHandler> handler;
    const auto prepare = [&](int64_t length) {
        if (item.IsSizeKnown() ? length != item.byteSize : length < 1) return std::span<uint8_t>();
        handler = WebGLDownloadHandlers::GetOrCreateHandler(item.byteSize, item.isUseHandlerRaw);
        return handler->ReceiveInPlace(length);
    };
    if (!host::ReadFileInPlace(path, prepare, item.IsSizeKnown() ? item.byteSize : -1) || !handler) return miss();
    return Deliver(item, *handler, true);
}

void DeleteCachedCopy(const LoadItem& item) {
    const std::string relativePath = WebGLUpdateUrl::GetRelativePath(item.UseUrl());
    Log::Error("[WebGLNativeDatLoad]删除缓存：{0}", relativePath);
    WebGLLoadUtility::DelDiskCacheFile(relativePath);
}

std::optional<WebGLNativeData> TakeAnswer(const LoadItem& item, const host::HttpRequest& request, bool isLocal) {
    if (!request.IsSuccess()) return std::nullopt;
    if (item.IsSizeKnown() && request.GetDownloadedBytes() != item.byteSize) {
        Log::Error(
            "[WebGLNativeDatLoad]CoroutineRequestGetWWWNativeData，下载成功，但大小不一致， 重新下载:{0}, {1}, {2}",
            request.GetUrl(), item.byteSize, request.GetDownloadedBytes());
        DeleteCachedCopy(item);
        return std::nullopt;
    }
    return Deliver(item, *request.GetDownloadHandler(), isLocal);
}

bool Decode(const LoadItem& item, WebGLNativeData& data) {
    if (!item.isUseCdnBr || WebGLCdnBr::DecompressNativeData(item.reqUrl, data)) return true;
    DeleteCachedCopy(item);
    return false;
}

/// `isFromHostCache`: the bytes came from the host's own file cache, without a request.
void Complete(LoadItem& item, bool isSucc, WebGLNativeData data, bool isFromHostCache = false) {
    // The recorder hears of every end, a failure too. A load of unknown size ends with the size that it brought.
    WebGLProfiles::GetProfile<WebGLDownloadProfile>().OnDownloadComplete(
        item.FetchedUrl(), item.IsSizeKnown() ? item.byteSize : data.GetByteSize(), isFromHostCache);
    Ref<LoadItem> erased = state.spareLoadNodes.Erase(state.loadDic, item.reqUrl);
    for (std::size_t i = 0; i < item.completes.size(); ++i) {
        // An earlier completion may have stopped the game.
        if (!state.isInitialized) return;
        const NativeDataCompletion& complete = item.completes[i].complete;
        const bool needsCopy = i + 1 < item.completes.size() && data.IsVaild();
        RunGuarded(
            [&] { complete(isSucc, needsCopy ? WebGLNativeData::Copy(data.GetNativeArray()) : std::move(data)); });
    }
    if (erased != &item) return;
    // What the completions held goes now, as it would with the item.
    item.completes = {};
    state.completedItems.Retire(std::move(erased));
}

Routine Load(Ref<LoadItem> item) {
    // A copy that failed once would fail again, so only the first attempt looks for one.
    for (bool isFirstAttempt = true;; isFirstAttempt = false) {
        item->attemptUpdateUrl = WebGLUpdateUrl::GetUpdateUrl();
        item->localUrl.clear();
        std::optional<WebGLNativeData> data;
        if (isFirstAttempt && item->isTryUseSyncLoadFromWxCache) data = LoadFromHostCache(*item);
        const bool isFromHostCache = data.has_value();
        // A packaged copy is fetched as a local file; a cached one is read here, and answers in the next frame, as a
        // request for it would.
        if (const auto name = !data && isFirstAttempt ? GetLocalCopyName(*item) : std::nullopt) {
            if (const std::string packaged = WebGLLoadCache::GetStreamingAssetPath(*name); !packaged.empty())
                item->localUrl = WebGLLoadCache::PathToLocalUrl(packaged);
            else if ((data = ReadCachedCopy(*item, *name)))
                co_await Wait::NextFrame();
        }
        if (!data) {
            const Ref<host::HttpRequest> request = MakeRequest(*item);
            co_await Fetch(request, item->timeout);
            data = TakeAnswer(*item, *request, !item->localUrl.empty());
        }
        if (data && Decode(*item, *data)) co_return Complete(*item, true, std::move(*data), isFromHostCache);

        if (item->tryCount <= 0) break;
        if (--item->tryCount % kRetriesBetweenSwitches == 0 && item->IsSizeKnown())
            WebGLUpdateUrl::SwitchUpdateUrl(item->attemptUpdateUrl, false);
    }
    WebGLLogs::LogError(WebGLLogType::Error_One, Format("[WebGLNativeDatLoad]OnLoadFail，下载NativeData失败:{0}, {1}",
                                                        item->FetchedUrl(), item->byteSize));
    Complete(*item, false, {});
}

}  // namespace

void WebGLNativeDataLoad::Initialize() {
    state.isInitialized = true;
}

void WebGLNativeDataLoad::Clear() {
    state.isInitialized = false;
    Routines::StopAll(&state);
    state.loadDic.clear();
    state.completedItems.Clear();
}

void WebGLNativeDataLoad::RequestGetNativeData(std::string_view url, std::string_view abName, int byteSize,
                                               AllocatorType allocatorType, NativeDataCompletion complete, int tryCount,
                                               int timeout, bool isTryUseSyncLoadFromWxCache, LoadPriority loadPriority,
                                               Ref<RefCounted> holder) {
    if (!state.isInitialized) return;
    if (const auto running = state.loadDic.find(url); running != state.loadDic.end()) {
        // A join starts no transfer, but is logged and recorded as a request of its own, for what is being fetched.
        const LoadItem& load = *running->second;
        running->second->completes.push_back({std::move(complete), std::move(holder)});
        WebGLLoginLog::LogReqDownload(load.FetchedUrl(), load.byteSize);
        WebGLProfiles::GetProfile<WebGLDownloadProfile>().OnDownloadStart(load.FetchedUrl(), 0, loadPriority);
        return;
    }

    auto variant = WebGLCdnBr::TryGetCdnBrUrl(url);
    const Ref<LoadItem> item = state.completedItems.Make();
    item->reqUrl = url;
    if (variant) item->cdnBrUrl = std::move(variant->url);
    item->isUseCdnBr = variant.has_value();
    item->byteSize = variant ? variant->size : byteSize;
    // A pooled buffer is larger than the file, so it is lent only for bytes that are soon given back.
    item->isUseHandlerRaw =
        loadPriority > LoadPriority::Steal && item->IsSizeKnown() &&
        (allocatorType == AllocatorType::Temp || WebGLAssetBundleManifest::GetABAssetCount(abName) == 1);
    item->tryCount = tryCount;
    item->timeout = timeout;
    item->isTryUseSyncLoadFromWxCache = isTryUseSyncLoadFromWxCache;
    item->completes.push_back({std::move(complete), std::move(holder)});

    state.spareLoadNodes.Add(state.loadDic, item->reqUrl, item);
    WebGLLoginLog::LogReqDownload(item->UseUrl(), item->byteSize);
    WebGLProfiles::GetProfile<WebGLDownloadProfile>().OnDownloadStart(item->UseUrl(), 0, loadPriority);
    Routines::Start(&state, Load(item));
}

}  // namespace skiff
