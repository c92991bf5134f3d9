#pragma once

#include "assets/pools/pool_base.h"
#include "host/bundle/asset_bundle.h"

// The records of the pools, for their source files only.
namespace skiff {

struct PoolBundleFields {
    std::string bundleName;
    /// Set while the pool holds a reference on it in the bundle cache.
    Ref<RGUIAssetBundle> assetBundle;
    AssetPoolBase::LoadState loadState = AssetPoolBase::LoadState::None;
    LoadPriority loadPriority = LoadPriority::Steal;
    StringMap<AssetPoolBase::AssetItem*> assets;

    int downloadRetryCount = 0;
    float downloadNextRetryTime = 0;

    bool isNativeData = false;
    int abAssetCount = 0;
    int loadedAssetCount = 0;
    int asyncLoadingAssetCount = 0;
    /// None from a new request until a load ends.
    std::optional<float> lastLoadAssetEndTime;
    /// Frame numbers of the first request and of the bundle's last arrival, for the load recorder.
    int reqFrame = 0;
    int reqSuccFrame = 0;
    /// Unloaded templates, which are not destroyed while the bundle could hand them out again.
    std::vector<Ref<host::Object>> delayDestorys;
};

struct AssetPoolBase::AssetBundleItem final : Pooled, PoolBundleFields {
    RLinkedListNode<AssetBundleItem*>* waitNode = nullptr;
    RLinkedListNode<AssetBundleItem*>* scanNode = nullptr;
};

struct PoolAssetFields {
    std::string assetName;
    /// Tests false if somebody has destroyed it behind the pool's back.
    Ref<RefCounted> asset;
    AssetPoolBase::LoadState loadState = AssetPoolBase::LoadState::None;
    LoadPriority loadPriority = LoadPriority::Steal;
    MemoryTag memoryTag = MemoryTag::Default;
    AssetUnloadPolicy unloadPolicy = AssetUnloadPolicy::Normal;
    int refCount = 0;
    /// Of the last release, or of the load; 0 while taken.
    float lastReleaseTime = 0;
    int mem = 0;
    /// Frame number of the request, for the load recorder.
    int reqFrame = 0;

    // For host assets only.
    LifeLevel life;
    Ref<host::AssetRequest> assetBundleRequest;
    bool isAsyncLoad = false;
    bool isLoadPrefabLod = false;
};

struct AssetPoolBase::AssetItem final : Pooled, PoolAssetFields {
    const std::string& GetBundleName() const { return ownABItem->bundleName; }

    AssetBundleItem* ownABItem = nullptr;
    RLinkedListNode<AssetItem*>* waitNode = nullptr;
    RLinkedListNode<AssetItem*>* unloadNode = nullptr;
};

}  // namespace skiff
