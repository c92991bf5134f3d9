#pragma once

#include "assets/pools/typed_pools.h"
#include "world/animation/gpuskin/curve_clip.h"

namespace skiff {

/// The curve clips of GPU-skinned characters, shared by every controller that wants one. A clip that it gives carries
/// one reference; an unreferenced one goes after the pool's idle time.
class RGUIGPUSkinAnimationClipPools final : public TypedPools<RGUIGPUSkinAnimationClipPools, RAssetPools> {
public:
    /// Registers the pool with the load front, so that preloads of curve clips find it.
    void Initialize();

    /// Whether a load was queued.
    bool TryLoadClip(std::string_view bundleName, std::string_view assetName, LoadPriority loadPriority,
                     bool isRetryDownloadAgain, MemoryTag memoryTag) {
        return pools.TryLoadAsset(bundleName, assetName, loadPriority, isRetryDownloadAgain, memoryTag);
    }
    /// None for an object that is not a curve clip, whose reference goes back at once: a bundle answers a name with
    /// whatever it read under it first.
    GPUSkinAnimationClip* TryGetData(std::string_view bundleName, std::string_view assetName) {
        RObject* object = pools.TryGetAsset(bundleName, assetName);
        if (!object || object->GetObjectType() == RObjectType::GPUSkinAnimationClip)
            return static_cast<GPUSkinAnimationClip*>(object);
        pools.ReleaseAsset(bundleName, assetName);
        return nullptr;
    }
    void ReleaseClip(std::string_view bundleName, std::string_view assetName) {
        pools.ReleaseAsset(bundleName, assetName);
    }
    void TryCancleLoadClip(std::string_view bundleName, std::string_view assetName) {
        pools.TryCancleLoadAsset(bundleName, assetName);
    }
    int GetClipCount() const { return pools.GetAssetCount(); }
};

}  // namespace skiff
