#pragma once

#include "assets/pools/typed_pools.h"
#include "assets/sprites/texture_pools.h"
#include "host/bundle/asset_type.h"
#include "host/scene/component.h"

// The pools of what animates a model or a view. An asset that they give carries one reference.
namespace skiff {

// The host's animation assets, as the pools and preloads name them.
extern const host::AssetType& kAnimationClipType;
extern const host::AssetType& kAvatarType;
extern const host::AssetType& kPlayableAssetType;
extern const host::AssetType& kAnimatorControllerType;

class AnimationClipPools final : public TypedPools<AnimationClipPools, WebGLAssetPools> {
public:
    void Initialize();

    host::Object* TryGetClip(std::string_view bundleName, std::string_view assetName) {
        return pools.TryGetAsset(bundleName, assetName);
    }
    void TryLoadClip(std::string_view bundleName, std::string_view assetName, LoadPriority loadPriority,
                     bool isRetryDownloadAgain) {
        pools.TryLoadAsset(bundleName, assetName, loadPriority, isRetryDownloadAgain, MemoryTag::Default);
    }
    host::Object* TryGetOrLoadClip(std::string_view bundleName, std::string_view assetName, LoadPriority loadPriority,
                                   bool isRetryDownloadAgain) {
        return pools.TryGetOrLoadAsset(bundleName, assetName, loadPriority, isRetryDownloadAgain, MemoryTag::Default);
    }
    void ReleaseClip(std::string_view bundleName, std::string_view assetName) {
        pools.ReleaseAsset(bundleName, assetName);
    }
    int GetClipCount() const { return pools.GetAssetCount(); }
};

/// The clips of the engine's own UI animation.
class RGUIAnimationClipPools final : public TypedPools<RGUIAnimationClipPools, RAssetPools> {
public:
    void Initialize();

    // None for an object that is not a UI clip: a bundle answers a name with whatever it read under it first.
    RObject* TryGetClip(std::string_view bundleName, std::string_view assetName) {
        return AsClip(pools.TryGetAsset(bundleName, assetName));
    }
    RObject* TryGetOrLoadClip(std::string_view bundleName, std::string_view assetName, LoadPriority loadPriority,
                              bool isRetryDownloadAgain) {
        return AsClip(
            pools.TryGetOrLoadAsset(bundleName, assetName, loadPriority, isRetryDownloadAgain, MemoryTag::Default));
    }
    void ReleaseClip(std::string_view bundleName, std::string_view assetName) {
        pools.ReleaseAsset(bundleName, assetName);
    }
    int GetClipCount() const { return pools.GetAssetCount(); }

private:
    static RObject* AsClip(RObject* object) {
        return object && object->GetObjectType() == RObjectType::AnimationClip ? object : nullptr;
    }
};

class AvatarPools final : public TypedPools<AvatarPools, WebGLAssetPools> {
public:
    void Initialize();

    host::Object* TryGetOrLoadAvatar(std::string_view bundleName, std::string_view assetName, LoadPriority loadPriority,
                                     bool isRetryDownloadAgain, MemoryTag memoryTag) {
        return pools.TryGetOrLoadAsset(bundleName, assetName, loadPriority, isRetryDownloadAgain, memoryTag);
    }
    void ReleaseAvatar(std::string_view bundleName, std::string_view assetName) {
        pools.ReleaseAsset(bundleName, assetName);
    }
};

/// Its pool is never started, so releases and cancels find nothing.
class AttachPointPools final : public TypedPools<AttachPointPools, WebGLAssetPools> {
public:
    void ReleaseData(std::string_view bundleName, std::string_view assetName) {
        pools.ReleaseAsset(bundleName, assetName);
    }
};

/// Baked bone textures. They live in the texture pool, under a memory tag of their own.
class GPUSkinAnimPools final : public Singleton<GPUSkinAnimPools> {
public:
    void TryLoadClip(std::string_view bundleName, std::string_view assetName, LoadPriority loadPriority,
                     bool isRetryDownloadAgain) {
        pools.TryLoadTexture(bundleName, assetName, loadPriority, isRetryDownloadAgain, MemoryTag::GpuSkinTexture);
    }
    RTexture* TryGetData(std::string_view bundleName, std::string_view assetName) {
        return pools.TryGetTexture(bundleName, assetName);
    }
    void ReleaseTexture(std::string_view bundleName, std::string_view assetName) {
        pools.ReleaseTexture(bundleName, assetName);
    }
    void TryCancleLoadAsset(std::string_view bundleName, std::string_view assetName) {
        pools.TryCancleLoadTexture(bundleName, assetName);
    }
    void TryChangeLoadPriority(std::string_view bundleName, std::string_view assetName, LoadPriority loadPriority) {
        pools.TryChangeLoadPriority(bundleName, assetName, loadPriority);
    }

    TexturePools& pools = TexturePools::Instance();
};

/// Marks a model; it does nothing itself.
class AnimatorBoneOptimizer final : public host::Component {};

}  // namespace skiff
