#include "loading/cache/load_cache.h"

#include <algorithm>
#include <cerrno>
#include <deque>

#include "core/logs.h"
#include "core/system_infos.h"
#include "host/base/files.h"
#include "host/base/log.h"
#include "host/base/text.h"
#include "host/prefs/folders.h"
#include "loading/cache/asset_bundle.h"
#include "loading/cache/encrypt.h"
#include "loading/download/cdn_br.h"

namespace skiff {
namespace {

constexpr int kMaxWritingCount = 10;
constexpr int kMaxWritingSize = 3 * 1024 * 1024;

struct WriteCacheItem {
    std::string relativePath;
    Bytes bytes;
    WebGLLoadCache::WriteCompletion writeComplete;
};

struct State {
    bool isUseCache = false;
    std::string streamingAssetsDir;
    StringSet streamingAssetsSet;
    std::deque<WriteCacheItem> waitCacheQueue;
} state;

/// In place of what `path` held; empty, which names no file, if the path would lead out of the folder.
void WriteInside(const std::string& folder, std::string_view relativePath, std::string& path) {
    path.clear();
    if (folder.empty()) return;
    // Joined by hand, in one buffer: every cached read comes here.
    path.reserve(folder.size() + 1 + relativePath.size());
    path.append(folder).append("/").append(relativePath);
    if (!host::IsInsideFolder(folder, path)) path.clear();
}

std::string Inside(const std::string& folder, std::string_view relativePath) {
    std::string path;
    WriteInside(folder, relativePath, path);
    return path;
}

/// The persistent folder once the cache is in use, read at each use: a game started again in the process may have been
/// given another one, and what is written before its cache is switched on again belongs there.
const std::string& CacheRoot() {
    static const std::string none;
    return state.isUseCache ? host::Folders::GetPersistent() : none;
}

std::string CachePath(std::string_view relativePath) {
    return Inside(CacheRoot(), relativePath);
}

std::string BundleFileName(std::string_view bundleName, std::string_view md5, std::string_view extension, bool isLua) {
    return Format("{0}{1}_{2}{3}", isLua ? "LuaAssetBundle/" : "", bundleName, md5, extension);
}

bool WriteBytes(std::string_view relativePath, ByteSpan bytes) {
    const std::string path = CachePath(relativePath);
    if (!path.empty() && host::WriteFile(path, bytes)) return true;
    const char* reason = path.empty() ? "the path leaves the data folder" : std::strerror(errno);
    // A full disk fails every write, so all of them share one line.
    WebGLLogs::LogError(WebGLLogType::Error_One, Format("[WebGLLoadCache] 写入缓存失败 {0}: {1}", relativePath, reason),
                        "WebGLLoadCache.Write");
    return false;
}

void WriteCache(WriteCacheItem item) {
    if (const std::string existing = WebGLLoadCache::TryGetCacheFilePath(item.relativePath);
        !existing.empty() && !SystemInfos::s_isInsideNetWork)
        Log::Error("[WebGLLoadCache] WriteCache BigBugg!!! Write File Repeat {0}", existing);
    // The bytes are whole whether or not the disk takes them: a read-only or full data folder costs the next start a
    // download, not this one its bundle, and the failure is logged once for all files. A name that leads out of the
    // folder is refused, though.
    const bool isWritten = WriteBytes(item.relativePath, item.bytes);
    const bool isRefused = !isWritten && CachePath(item.relativePath).empty();
    item.writeComplete(isRefused ? LoadResult::ErrorFile : LoadResult::Succ, std::move(item.bytes),
                       isWritten ? CachePath(item.relativePath) : std::string());
}

void ReadPackagedList() {
    const std::string path = Inside(state.streamingAssetsDir, EncryptMgr::GetAliasResPath("file_list.txt"));
    const std::string list =
        EncryptMgr::IsEncryptAsset() ? EncryptMgr::ReadEncryptFile(path) : host::ReadTextFile(path).value_or("");
    for (const std::string_view line : Split(list, '\n'))
        if (!line.empty()) state.streamingAssetsSet.emplace(line);
}

}  // namespace

void WebGLLoadCache::Initialize() {
    state.isUseCache = true;
    state.streamingAssetsDir = host::Folders::GetPackaged();
    ReadPackagedList();
}

void WebGLLoadCache::Clear() {
    state.waitCacheQueue.clear();
    state.streamingAssetsSet.clear();
}

void WebGLLoadCache::Update() {
    // The frame's share is counted from the queue as the frame finds it: a write that a completion queues meanwhile
    // waits for the next frame.
    const int64_t count = std::min<int64_t>(std::ssize(state.waitCacheQueue), kMaxWritingCount);
    int64_t writtenSize = 0;
    for (int64_t written = 0; written < count && writtenSize < kMaxWritingSize && !state.waitCacheQueue.empty();
         ++written) {
        WriteCacheItem item = std::move(state.waitCacheQueue.front());
        state.waitCacheQueue.pop_front();
        writtenSize += std::ssize(item.bytes);
        WriteCache(std::move(item));
    }
}

bool WebGLLoadCache::IsUseCache() {
    return state.isUseCache;
}

Ref<RGUIAssetBundle> WebGLLoadCache::TryReadCache(std::string_view bundleName, std::string_view md5,
                                                  std::string_view extension, bool isLua, int size) {
    const std::string relativePath = BundleFileName(bundleName, md5, extension, isLua);
    std::string path = CachePath(relativePath);
    if (const std::optional<int64_t> cachedSize = host::GetFileSize(path); !cachedSize)
        path = GetStreamingAssetPath(relativePath);
    else if (*cachedSize != size)
        return nullptr;
    return path.empty() ? nullptr : RGUIAssetBundle::Wrap(host::AssetBundle::LoadFromFile(path));
}

void WebGLLoadCache::TryWriteCache(std::string_view bundleName, std::string_view md5, std::string_view extension,
                                   bool isLua, int size, Bytes bytes, WriteCompletion writeComplete, bool isSync) {
    if (std::ssize(bytes) != size) {
        Log::Error("[WebGLLoadCache] TryWriteCache 失败, 大小不一致, {0} {1} {2} {3}", bundleName, md5, bytes.size(),
                   size);
        return writeComplete(LoadResult::ErrorFile, std::move(bytes), {});
    }
    WriteCacheItem item{BundleFileName(bundleName, md5, extension, isLua), std::move(bytes), std::move(writeComplete)};
    if (isSync)
        WriteCache(std::move(item));
    else
        state.waitCacheQueue.push_back(std::move(item));
}

void WebGLLoadCache::TryCacheTextToFile(std::string_view relativePath, std::string_view data) {
    const std::string path = CachePath(relativePath);
    if (path.empty() || host::FileExists(path)) return;
    if (!host::WriteTextFile(path, data))
        Log::Error("数据写入本地失败,path:{0}   error:{1}", path, std::strerror(errno));
}

void WebGLLoadCache::TryCacheNativeDataToFile(std::string_view relativePath, ByteSpan bytes) {
    if (state.isUseCache) WriteBytes(relativePath, bytes);
}

std::string WebGLLoadCache::TryGetCacheFilePath(std::string_view relativePath) {
    std::string path = CachePath(relativePath);
    return host::FileExists(path) ? path : "";
}

std::string WebGLLoadCache::GetCacheFilePath(std::string_view relativePath) {
    return CachePath(relativePath);
}

void WebGLLoadCache::GetCacheFilePath(std::string_view relativePath, std::string& path) {
    WriteInside(CacheRoot(), relativePath, path);
}

bool WebGLLoadCache::IsExistFileInCache(std::string_view filePath, std::string* cdnBrUrl) {
    const auto variant = WebGLCdnBr::TryGetCdnBrUrl(filePath);
    const std::string_view name = variant ? variant->url : filePath;
    if (cdnBrUrl) *cdnBrUrl = name;
    return !TryGetCacheFilePath(name).empty();
}

void WebGLLoadCache::DeleteCacheFilePath(std::string_view relativePath) {
    const std::string path = TryGetCacheFilePath(relativePath);
    if (!path.empty() && !host::RemoveFile(path))
        Log::Error("删除文件失败！{0} Message: {1}", path, std::strerror(errno));
}

bool WebGLLoadCache::IsInStreamingAssets(std::string_view path) {
    return state.streamingAssetsSet.contains(path);
}

std::string WebGLLoadCache::GetStreamingAssetPath(std::string_view relativePath) {
    if (state.streamingAssetsSet.empty()) return "";
    const std::string listed = std::string("AssetBundle/").append(relativePath);
    if (!IsInStreamingAssets(listed)) return "";
    const std::string path = Inside(state.streamingAssetsDir, EncryptMgr::GetAliasResPath(listed));
    return EncryptMgr::IsEncryptAsset() ? EncryptMgr::DecryptAgentAssets(path) : path;
}

std::string WebGLLoadCache::PathToLocalUrl(std::string_view localPath) {
    return std::string(localPath.find("file://") == std::string_view::npos ? "jar:file://" : "").append(localPath);
}

}  // namespace skiff
