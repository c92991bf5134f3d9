/*
 * A typed front for the asset pools: each call passes its bundle and asset name on, and the two
 * getters narrow the result to a texture. References are counted in the pool under those names,
 * not through the returned pointer.
 */
#pragma once

#include "assets/pools/typed_pools.h"

namespace skiff {

class RTexture;

/// Every texture that is loaded by name: those of materials, raw images, whole-texture sprites and scenes.
class TexturePools final : public TypedPools<TexturePools, RAssetPools> {
public:
    void Initialize();

    bool IsExistsTexture(std::string_view bundleName, std::string_view assetName) const {
        return pools.IsExistsAsset(bundleName, assetName);
    }
    bool IsLoadTextureFail(std::string_view bundleName, std::string_view assetName) const {
        return pools.IsLoadAssetFail(bundleName, assetName);
    }

    // A result carries one reference.
    RTexture* TryGetTexture(std::string_view bundleName, std::string_view assetName);
    RTexture* TryGetOrLoadTexture(std::string_view bundleName, std::string_view assetName, LoadPriority loadPriority,
                                  bool isRetryDownloadAgain, MemoryTag memoryTag);
    // Gives back one reference taken by TryGetTexture or TryGetOrLoadTexture, so the names must be
    // the ones the texture was asked for with.
    void ReleaseTexture(std::string_view bundleName, std::string_view assetName) {
        pools.ReleaseAsset(bundleName, assetName);
    }

    /// Takes no reference.
    bool TryLoadTexture(std::string_view bundleName, std::string_view assetName, LoadPriority loadPriority,
                        bool isRetryDownloadAgain, MemoryTag memoryTag) {
        // Only success is reported here; a caller that wants the texture itself still has to call
        // one of the getters.
        return pools.TryLoadAsset(bundleName, assetName, loadPriority, isRetryDownloadAgain, memoryTag);
    }
    void TryCancleLoadTexture(std::string_view bundleName, std::string_view assetName) {
        TryCancleLoadAsset(bundleName, assetName);
    }

    int GetTextureCount() const { return pools.GetAssetCount(); }
    int64_t GetTextureSize() const { return pools.GetAssetSize(); }
};

}  // namespace skiff
