#pragma once

#include "assets/pools/typed_pools.h"
#include "assets/skeleton/skeleton_data_asset.h"

namespace skiff {

/// The skeleton data assets of the UI, shared by bundle and asset name. An asset that it gives carries one
/// reference; an unreferenced one goes after the pool's idle time, and with it the textures that it still holds.
class SkeletonDataAssetPools final : public TypedPools<SkeletonDataAssetPools, RAssetPools> {
public:
    /// Registers the pool with the load front, so that requests of scripts share it.
    void Initialize();

    /// Queues the asset without taking a reference.
    bool TryLoadSkeleton(std::string_view bundleName, std::string_view assetName, LoadPriority loadPriority,
                         bool isRetryDownloadAgain) {
        return pools.TryLoadAsset(bundleName, assetName, loadPriority, isRetryDownloadAgain, MemoryTag::Default);
    }
    /// Null while it is not loaded.
    RGUISkeletonDataAsset* TryGetSkeleton(std::string_view bundleName, std::string_view assetName) {
        return static_cast<RGUISkeletonDataAsset*>(pools.TryGetAsset(bundleName, assetName));
    }
    void ReleaseSkeleton(std::string_view bundleName, std::string_view assetName) {
        pools.ReleaseAsset(bundleName, assetName);
    }
    void TryCancleLoadSkeleton(std::string_view bundleName, std::string_view assetName) {
        pools.TryCancleLoadAsset(bundleName, assetName);
    }
    int GetSkeletonCount() const { return pools.GetAssetCount(); }
};

}  // namespace skiff
