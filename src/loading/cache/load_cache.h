#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/base/bytes.h"
#include "host/base/ref.h"
#include "loading/load_types.h"

namespace skiff {

class RGUIAssetBundle;

/// Keeps downloads in the persistent folder, under their path below the update URL, and falls back on the files that
/// are packaged with the client. Names come from servers: one that leads out of the folder is never read, written or
/// deleted.
class WebGLLoadCache {
public:
    /// `Succ` with the bytes that were to be written, whether the write went through or failed (which is logged);
    /// `ErrorFile` when they were not of the size asked for or their name leads out of the folder. `writtenPath` is the
    /// file that now holds them, empty when the write failed.
    using WriteCompletion = std::function<void(LoadResult result, Bytes bytes, const std::string& writtenPath)>;

    /// Switches the cache on, for good, and reads the list of packaged files.
    static void Initialize();
    /// Drops the waiting writes, without calling back.
    static void Clear();
    /// Does the waiting writes, within a budget.
    static void Update();
    static bool IsUseCache();

    /// Null unless a cached file of exactly this size, or a packaged one, holds a bundle.
    static Ref<RGUIAssetBundle> TryReadCache(std::string_view bundleName, std::string_view md5,
                                             std::string_view extension, bool isLua, int size);
    /// Writes now if `isSync`, and otherwise in a later `Update`.
    static void TryWriteCache(std::string_view bundleName, std::string_view md5, std::string_view extension, bool isLua,
                              int size, Bytes bytes, WriteCompletion writeComplete, bool isSync);

    /// Leaves a file that exists as it is.
    static void TryCacheTextToFile(std::string_view relativePath, std::string_view data);
    static void TryCacheNativeDataToFile(std::string_view relativePath, ByteSpan bytes);
    /// The full path, or the empty text if there is no such file.
    static std::string TryGetCacheFilePath(std::string_view relativePath);
    /// The full path that the file has if it is cached, without a look for it; the empty text for a name that leads
    /// out of the folder.
    static std::string GetCacheFilePath(std::string_view relativePath);
    /// The same in place of what `path` held, in its room.
    static void GetCacheFilePath(std::string_view relativePath, std::string& path);
    /// Looks for the file's Brotli variant if it has one; `cdnBrUrl` is given the name that was looked for.
    static bool IsExistFileInCache(std::string_view filePath, std::string* cdnBrUrl = nullptr);
    static void DeleteCacheFilePath(std::string_view relativePath);

    /// `path` as the list has it, with "AssetBundle/" in front.
    static bool IsInStreamingAssets(std::string_view path);
    /// The full path of a packaged copy, or the empty text.
    static std::string GetStreamingAssetPath(std::string_view relativePath);
    static std::string PathToLocalUrl(std::string_view localPath);
};

}  // namespace skiff
