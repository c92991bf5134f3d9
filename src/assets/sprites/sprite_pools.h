#pragma once

#include "assets/pools/typed_pools.h"
#include "assets/sprites/sprite.h"

namespace skiff {

class RGUISpriteAtlas;

/// Where components get sprites. One polls until it has its sprite, and then releases that exactly once; if it stops
/// waiting before, it cancels.
class IRGUISpritePools {
public:
    /// A result carries one reference.
    virtual RGUISprite* TryGetOrLoadSprite(std::string_view bundleName, std::string_view spriteName,
                                           AliasAtlasType aliasAtlasType, LoadPriority loadPriority,
                                           bool isRetryDownloadAgain) = 0;
    virtual void ReleaseSprite(std::string_view bundleName, std::string_view spriteName) = 0;
    virtual void TryCancleLoadAsset(std::string_view bundleName, std::string_view assetName) = 0;

protected:
    ~IRGUISpritePools() = default;
};

/// A component that may be showing a sprite of the tutorial's alias atlas.
class IRGUIImageAttach {
public:
    /// The role has outgrown that atlas: give the sprite back and fetch it from where it is now.
    virtual void ReloadAliasAtlas() = 0;

protected:
    ~IRGUIImageAttach() = default;
};

/// Sprites that are entries of an atlas. A bundle holds one atlas, and one reference on that stands for all its
/// sprites.
class RGUISpriteAtlasPools final : public Singleton<RGUISpriteAtlasPools>,
                                   public IRGUISpritePools,
                                   private RAssetPools::IRAssetPool {
public:
    static constexpr std::string_view imageAtlasName = "images_atlas.spriteatlas";

    void Initialize();
    void OnGameStop();
    void Update() { pools.Update(); }

    bool IsExistsSprite(std::string_view bundleName, std::string_view spriteName) const;
    /// Also true for an atlas that is idle.
    bool IsExistsAtlas(std::string_view bundleName) const;

    /// A result carries one reference.
    RGUISprite* TryGetSprite(std::string_view bundleName, std::string_view spriteName);
    /// True if the sprite can be had now. The first request for a bundle decides its priority.
    bool TryLoadSprite(std::string_view bundleName, std::string_view spriteName, AliasAtlasType aliasAtlasType,
                       LoadPriority loadPriority, bool isRetryDownloadAgain);
    RGUISprite* TryGetOrLoadSprite(std::string_view bundleName, std::string_view spriteName,
                                   AliasAtlasType aliasAtlasType, LoadPriority loadPriority,
                                   bool isRetryDownloadAgain) override;
    void ReleaseSprite(std::string_view bundleName, std::string_view spriteName) override;

    /// Call once after a component's first poll. The load is withdrawn when all who did so have cancelled.
    void IncReqLoadCount(std::string_view bundleName);
    void TryCancleLoadAsset(std::string_view bundleName, std::string_view assetName) override;

    /// The component must be removed before its release.
    void TryAddXinshou0AliasAtlasImageAttach(IRGUIImageAttach* imageAttach, std::string_view bunleName);
    void TryRemoveXinshou0AliasAtlasImageAttach(IRGUIImageAttach* imageAttach);

    RAssetPools pools;

private:
    enum class LoadState { None, Loading, Loaded };
    enum class Xinshuo0AliasImageAttachReloadState { None, WaitReload, Reload };

    struct SpriteAtlasItem {
        /// Null unless the item holds its reference on the atlas.
        RGUISprite* FindSprite(std::string_view spriteName) const;

        /// It stays set while the atlas is idle.
        Ref<RGUISpriteAtlas> atlas;
        AssetPoolBase::Ticket ticket;
        LoadState loadState = LoadState::None;
        MemoryTag memoryTag = MemoryTag::Default;
        LoadPriority loadPriority = LoadPriority::UISprite;
        int refCount = 0;
        int reqLoadCount = 0;
    };

    void OnLoadAsset(std::string_view, std::string_view, RGUIAssetBundle&, RObject&) override {}
    void OnUnloadAsset(std::string_view bundleName, std::string_view assetName, RObject* asset) override;

    SpriteAtlasItem* Find(std::string_view bundleName);
    SpriteAtlasItem& FindOrAdd(std::string_view bundleName, LoadPriority loadPriority);
    bool Load(SpriteAtlasItem& item, std::string_view bundleName, std::string_view spriteName,
              AliasAtlasType aliasAtlasType, bool isRetryDownloadAgain);
    void TryReloadXinshou0Images();

    StringMap<SpriteAtlasItem> spriteAtlasDic;
    RLinkedList<IRGUIImageAttach*> aliasXinshou0AtlasImageAttachs;
    Xinshuo0AliasImageAttachReloadState xinshuo0AliasAtalsReloadState{};
    bool isNeedCheckAliasAtlasWarm = true;
};

/// Sprites that are a whole texture of `TexturePools`, one for all who ask. A cubemap never gives one.
class RGUISpritePools final : public Singleton<RGUISpritePools>, public IRGUISpritePools {
public:
    void Initialize() { OnGameStop(); }
    void OnGameStop();

    /// A result carries one reference.
    RGUISprite* TryGetSprite(std::string_view bundleName, std::string_view assetName);
    /// True if this call made the sprite.
    bool TryLoadSprite(std::string_view bundleName, std::string_view assetName, LoadPriority loadPriority,
                       bool isRetryDownloadAgain);
    RGUISprite* TryGetOrLoadSprite(std::string_view bundleName, std::string_view assetName,
                                   AliasAtlasType aliasAtlasType, LoadPriority loadPriority,
                                   bool isRetryDownloadAgain) override;
    void ReleaseSprite(std::string_view bundleName, std::string_view assetName) override;
    void TryCancleLoadAsset(std::string_view bundleName, std::string_view assetName) override;

private:
    struct RSpriteItem {
        RGUISprite* sprite = nullptr;
        int refCount = 0;
    };

    AssetMap<RSpriteItem> abDic;
};

}  // namespace skiff
