/*
 * Forwards the loading layer's requests to the asset pools and the UI level of detail. A load goes
 * to one of two fronts, chosen by `WebGLPreLoad::IsRAssetType`, and `Release` makes the same
 * choice again, so an id has to come back with the type it was loaded under. The prefab LOD calls
 * answer false while `RGUIEngine::isOpen` is false.
 */
#include "assets/preload_pools.h"

#include "assets/animation_pools.h"
#include "assets/host_prefab_pools.h"
#include "assets/load_pools.h"
#include "assets/ui_lods.h"
#include "host/scene/game_object.h"
#include "loading/preload.h"
#include "object/object_engine.h"

namespace skiff {
namespace {

// A type without a case of its own is requested as an animation clip, so a new pooled type needs a
// case here.
RObjectType ObjectTypeOf(PreloadType type) {
    switch (type) {
        case PreloadType::Texture: return RObjectType::Texture;
        case PreloadType::Mesh: return RObjectType::Mesh;
        case PreloadType::SpriteAtlas: return RObjectType::SpriteAtlas;
        case PreloadType::GPUSkinAnimationClip: return RObjectType::GPUSkinAnimationClip;
        default: return RObjectType::AnimationClip;
    }
}

const host::AssetType* HostTypeOf(PreloadType type) {
    switch (type) {
        case PreloadType::GameObject: return &kPrefabType;
        case PreloadType::AnimationClip: return &kAnimationClipType;
        default: return &kPlayableAssetType;
    }
}

class PreloadPools final : public IPreloadPools {
    void LoadAsset(std::string_view bundleName, std::string_view assetName, PreloadType type, LoadPriority loadPriority,
                   Completion complete) override {
        // The cast gives null for whatever is not a game object, so a finished texture or clip
        // reports its id with a null object.
        const auto onLoaded = [complete = std::move(complete)](int id, RefCounted* asset) {
            complete(id, dynamic_cast<host::GameObject*>(asset));
        };
        if (WebGLPreLoad::IsRAssetType(type)) {
            RAssetLoadPools::LoadAsset(bundleName, assetName, ObjectTypeOf(type), onLoaded, loadPriority, false, false);
        } else {
            AssetLoadPools::LoadAsset(bundleName, assetName, HostTypeOf(type), onLoaded, loadPriority, false, false);
        }
    }

    void Release(PreloadType type, int id) override {
        WebGLPreLoad::IsRAssetType(type) ? RAssetLoadPools::Release(id) : AssetLoadPools::Release(id);
    }

    host::GameObject* DetectionPrefab(std::string_view bundleName, std::string_view assetName) override {
        return PrefabPools::Instance().DetectionPrefab(bundleName, assetName);
    }

    bool TryLoadPrefabLod(std::string_view bundleName, std::string_view assetName) override {
        // True means that the LOD was requested, not that it is in; `IsPrefabLodLoadComplete`
        // answers that.
        if (!RGUIEngine::isOpen || !UILods::IsNeedLoadPrefabLod(bundleName, assetName)) return false;
        UILods::TryLoadPrefabLod(bundleName, assetName, LoadPriority::Steal);
        return true;
    }

    bool IsPrefabLodLoadComplete(std::string_view bundleName, std::string_view assetName) override {
        // With the UI open but LODs switched off there is nothing to wait for, so this answers
        // true.
        return RGUIEngine::isOpen && (!UILods::isUse || UILods::IsPrefabLodLoadComplete(bundleName, assetName));
    }

    bool IsUILodSyncLoading() override { return RGUIEngine::isOpen && UILods::IsUILodSyncLoading(); }
};

}  // namespace

IPreloadPools& GetPreloadPools() {
    static PreloadPools pools;
    return pools;
}

}  // namespace skiff
