#pragma once

#include <functional>
#include <string_view>

#include "loading/load_types.h"

namespace skiff {
namespace host {
class Object;
struct AssetType;
}  // namespace host

class RAssetPools;
class RObject;
class WebGLAssetPools;
enum class RObjectType : int;

/// A front of the pools: it polls them on behalf of those who would rather be called back.
///
/// Every request is one reference on the item of its two names, to be given back once, by id or by object. Its
/// completion comes once: with the item's id and the asset, with the id and null if the load failed, or with 0 and null
/// if the request was refused. It may come before the request returns, and does not come once the item's last reference
/// has been given back. An item keeps the type and the flags of the request that made it.
template <class Asset, class Type, class Pools>
class LoadFront {
public:
    SKIFF_MEMBER_ENUM(State, int, None, WaitLoad, Loading, LoadFail, LoadCancel, LoadSucc,
                      LoadSuccAndPreLoadingAttachAsset, LoadSuccAndPreLoadedAttachAsset);
    using Completion = std::function<void(int id, Asset* asset)>;

    static void Initialize();
    static void OnGameStop();
    static void Update();

    /// The pool is not owned, and serves the type until the game stops.
    static void AddBuiltinAssetPool(Type poolType, Pools& pools);
    /// A host type that nobody registered gets a pool now; for such a type of engine object the result is null.
    static Pools* GetAssetPoolsInType(Type type);

    /// For a template, `isPreloadRguiData` asks for a hidden instance rather than for its identifier.
    static int LoadAsset(std::string_view bundleName, std::string_view assetName, Type type, Completion complete,
                         LoadPriority loadPriority, bool isRetryDownloadAgain, bool isPreloadRguiData);

    // These take the names as ids from `StringPool::LuaStringToId`. The attach forms also wait for the assets that are
    // attached to a template.
    static int LoadAssetInId(int bundleNameId, int assetNameId, Type type, Completion complete,
                             LoadPriority loadPriority, bool isRetryDownloadAgain, bool isPreloadRguiData);
    static int LoadAssetAttachInId(int bundleNameId, int assetNameId, Type type, Completion complete,
                                   LoadPriority loadPriority, bool isRetryDownloadAgain, bool isPreloadRguiData);
    static int LuaLoadAssetInId(int bundleNameId, int assetNameId, Type type, int completeLuaFunId,
                                LoadPriority loadPriority, bool isRetryDownloadAgain, bool isPreloadRguiData);
    static int LuaLoadAssetAttachInId(int bundleNameId, int assetNameId, Type type, int completeLuaFunId,
                                      LoadPriority loadPriority, bool isRetryDownloadAgain, bool isPreloadRguiData);

    /// The asset if it can be had at once: a host asset with one reference, an engine object with two. Otherwise the
    /// request stays, with its reference.
    static Asset* TryGetAsset(std::string_view bundleName, std::string_view assetName, Type type);
    static Asset* TryGetAssetInId(int bundleNameId, int assetNameId, Type type);

    /// Ids below 1 are ignored.
    static void Release(int assetItemId);
    static bool ReleaseInObj(Asset* asset);

    /// The items that can be found by name.
    static int GetAssetCount();
};

/// Host assets and templates. A null type stands for any; `kPrefabType` (assets/host_prefab_pools.h) for templates.
using AssetLoadPools = LoadFront<host::Object, const host::AssetType*, WebGLAssetPools>;
/// Engine objects. Its ids come from the same counter, which the stop of `AssetLoadPools` resets.
using RAssetLoadPools = LoadFront<RObject, RObjectType, RAssetPools>;

}  // namespace skiff
