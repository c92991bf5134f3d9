#pragma once

#include "assets/pools/typed_pools.h"
#include "host/bundle/asset_type.h"

namespace skiff {
namespace host {
class GameObject;
}

/// A tree of plain scene objects in a host bundle. While the object engine is open, requests for this type are for the
/// templates of its UI data files instead.
extern const host::AssetType kPrefabType;

/// `PrefabPools`: the templates of a game that runs without the object engine.
class PrefabPools final : public TypedPools<PrefabPools, WebGLAssetPools>, private WebGLAssetPools::IAssetPool {
public:
    void Initialize();

    host::GameObject* TryGetOrLoadPrefab(std::string_view bundleName, std::string_view assetName,
                                         LoadPriority loadPriority, bool isRetryDownloadAgain);
    /// Takes no reference.
    host::GameObject* DetectionPrefab(std::string_view bundleName, std::string_view assetName) const;
    bool IsLoadPrefabFail(std::string_view bundleName, std::string_view assetName) const {
        return pools.IsLoadAssetFail(bundleName, assetName);
    }
    void ReleasePrefab(std::string_view bundleName, std::string_view assetName) {
        pools.ReleaseAsset(bundleName, assetName);
    }

private:
    // Having an owner at all makes the pool unload more slowly.
    void OnLoadAsset(std::string_view, std::string_view, RGUIAssetBundle&, host::Object&) override {}
    bool CanUnloadAsset(std::string_view, std::string_view, host::Object*) override { return true; }
    void OnUnloadAsset(std::string_view, std::string_view, host::Object*) override {}
};

}  // namespace skiff
