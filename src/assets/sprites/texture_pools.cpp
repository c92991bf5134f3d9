/*
 * Sets up the pool for textures and narrows what it hands out to RTexture, leaving lookup and
 * loading to the asset pools underneath.
 */
#include "assets/sprites/texture_pools.h"

#include "assets/load_pools.h"
#include "render/objects/texture_object.h"

namespace skiff {

void TexturePools::Initialize() {
    RAssetPools::Setting setting(RAssetPools::UnloadMemType::Graphic);
    setting.loadRequester = LoadRequester::TexturePool;
    pools.Initialize(RObjectType::Texture, setting);
    // The load pools are given this same pool object, so it has to be initialized first.
    RAssetLoadPools::AddBuiltinAssetPool(RObjectType::Texture, pools);
}

RTexture* TexturePools::TryGetTexture(std::string_view bundleName, std::string_view assetName) {
    // The cast gives null for an asset of another type as well as for none.
    return dynamic_cast<RTexture*>(pools.TryGetAsset(bundleName, assetName));
}

RTexture* TexturePools::TryGetOrLoadTexture(std::string_view bundleName, std::string_view assetName,
                                            LoadPriority loadPriority, bool isRetryDownloadAgain, MemoryTag memoryTag) {
    return dynamic_cast<RTexture*>(
        pools.TryGetOrLoadAsset(bundleName, assetName, loadPriority, isRetryDownloadAgain, memoryTag));
}

}  // namespace skiff
