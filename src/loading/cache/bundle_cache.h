#pragma once

#include <memory>
#include <string_view>

#include "host/base/ref.h"

namespace skiff {

class RGUIAssetBundle;
class WebGLBaseRes;

/// Every loaded bundle, by name, with a count of its users. The cache holds a new bundle itself for a moment, so that a
/// user can take it over; after that it is unloaded with its last reference, unless it is resident. Never downloads.
class WebGLBundleCache {
public:
    struct Statistics {
        int64_t totalAssetBundleMemSize = 0;
        int totalAssetBundleCount = 0;
        int64_t totalNativeDataBudleMemSize = 0;
        int totalNativeDataBudleCount = 0;
        /// Bytes of bundles whose unloading is put off: always 0, since a bundle goes as its last user lets it go.
        int totalDelayUnloadAbMemSize = 0;
        /// Bytes of the resident bundles.
        int64_t totalABSizeInMemPolicy = 0;
    };

    static void Initialize();
    /// Unloads everything, with the objects loaded from it, except the shader bundle.
    static void OnGameStop();
    static void Update();

    static void CacheAssetBundle(std::string_view bundleName, Ref<RGUIAssetBundle> assetBundle, int size);
    /// Caches the bundle unless one is cached under its name already, without calling that a fault, and gives the one
    /// cached under the name, or null; in one lookup. Takes no reference.
    static RGUIAssetBundle* KeepAssetBundle(std::string_view bundleName, const Ref<RGUIAssetBundle>& assetBundle,
                                            int size);
    /// Takes no reference.
    static RGUIAssetBundle* PeekAssetBundle(std::string_view bundleName);
    static bool IsExistsBundle(std::string_view bundleName);

    static void IncAssetBundleRef(std::string_view bundleName);
    static void DecAssetBundleRef(std::string_view bundleName);
    /// Makes the cache's own hold, if it still lasts, end `time` seconds from now.
    static void ChangeAssetBundleAutoReleaseTime(std::string_view bundleName, float time);
    /// The same, but the first user shortens the hold again.
    static void MarkWaitUseInStealDownload(std::string_view bundleName, float time);

    /// Null until the resident-resource setting has been read, and after a stop.
    static WebGLBaseRes* GetBaseRes();
    static void SetBaseRes(std::unique_ptr<WebGLBaseRes> baseRes);
    /// Makes resident those of the bundles cached so far that the setting names.
    static void OnBaseResInitialize();
    static bool IsBundleDontDestory(std::string_view bundleName);

    /// Each buffer form of the batch renderer has a shader bundle of its own.
    static std::string_view GetShaderAbName();
    /// The batch renderer tells its form, by number, when it starts.
    static void SetBatchBufferType(int batchBufferType);
    /// Drops the shader bundle that was kept across a restart.
    static void TryUnloadLastShaderAB();

    static const Statistics& GetStatistics();
};

}  // namespace skiff
