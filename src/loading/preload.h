#pragma once

#include <functional>
#include <string_view>

#include "loading/attachments.h"
#include "loading/load_types.h"

namespace skiff {

/// The asset pools, as work done ahead of need sees them.
class IPreloadPools {
public:
    /// `id` is the pools' item, or 0 if there is none to release. `prefab` is the asset, if that is a template.
    using Completion = std::function<void(int id, host::GameObject* prefab)>;

    /// Completes once, whether or not the load succeeds; perhaps before it returns.
    virtual void LoadAsset(std::string_view bundleName, std::string_view assetName, PreloadType type,
                           LoadPriority loadPriority, Completion complete) = 0;
    virtual void Release(PreloadType type, int id) = 0;
    /// The template, if it is loaded.
    virtual host::GameObject* DetectionPrefab(std::string_view bundleName, std::string_view assetName) = 0;

    /// Starts loading the UI level-of-detail data of a template, in the background. False if it needs none.
    virtual bool TryLoadPrefabLod(std::string_view bundleName, std::string_view assetName) = 0;
    virtual bool IsPrefabLodLoadComplete(std::string_view bundleName, std::string_view assetName) = 0;
    /// While this holds, the download queue starts nothing.
    virtual bool IsUILodSyncLoading() = 0;

protected:
    ~IPreloadPools() = default;
};

/// Loads assets ahead of need and holds them for a while, so that the pools and caches are warm when the game asks.
/// A load that fails counts as done. After a stop, completions do not come.
class WebGLPreLoad {
public:
    static void Initialize();
    static void OnGameStop();
    /// Releases what has been held for its time.
    static void Update();

    /// Not owned. While there are none, every preload completes at once and holds nothing.
    static void SetPools(IPreloadPools* pools);
    static IPreloadPools* GetPools();

    /// `keepAliveTime` is in seconds from the asset's arrival. `loadComplete` may be empty.
    static void LoadAsset(std::string_view bundleName, std::string_view assetName, PreloadType type,
                          std::function<void()> loadComplete, LoadPriority loadPriority, int keepAliveTime,
                          bool isIncludeAttachAssets);
    /// Only the attachments of a template that is loaded already.
    static void LoadAttachAsset(host::GameObject* prefab, std::function<void()> loadComplete, LoadPriority loadPriority,
                                int keepAliveTime);

    /// Whether the type is one of the engine's render objects, rather than one of the host's assets.
    static bool IsRAssetType(PreloadType type) { return type < PreloadType::GameObject; }
};

}  // namespace skiff
