/*
 * Shares sprites between components by counting references, with one pool for atlas entries and
 * one for whole textures. Callers poll TryGetOrLoadSprite, which returns null until the asset has
 * loaded and adds a reference once it succeeds. Each pool holds a single reference on the
 * underlying asset however many sprites are in use, and returns it when its own count falls to
 * zero. The atlas pool also keeps a list of components that must fetch their sprites again once
 * the role has passed a certain level.
 */
#include "assets/sprites/sprite_pools.h"

#include "assets/load_pools.h"
#include "assets/sprites/sprite_atlas.h"
#include "assets/sprites/texture_pools.h"
#include "core/game_engine_state.h"
#include "host/base/log.h"
#include "loading/alias_atlas.h"
#include "render/objects/texture_object.h"

namespace skiff {
namespace {

/// The main UI cannot be shown without these.
constexpr std::string_view kUrgentAtlases[] = {
    WebGLAliasAtlas::aliasAtlasAbName_Xinshou0, WebGLAliasAtlas::aliasAtlasAbName_MainUI,
    WebGLAliasAtlas::atlasABName_MainUI, WebGLAliasAtlas::aliasAtlasAbName_MainUITask};
/// The frames and backgrounds of views go before their icons.
constexpr std::string_view kViewAtlasPrefixes[] = {"uis/view/", "uis/imagesv6/", "uis/icons/aliasatlas/"};

// Only the default UISprite request is adjusted; any other priority is kept as asked. The exact
// names are tested first, so they win over a matching prefix. For example, a bundle under
// "uis/view/" that is not in the urgent list gets UIRenderSync.
LoadPriority ChoosePriority(std::string_view bundleName, LoadPriority requested) {
    if (requested != LoadPriority::UISprite) return requested;
    if (std::ranges::count(kUrgentAtlases, bundleName) > 0) return LoadPriority::WxSync;
    const auto isPrefix = [&](std::string_view prefix) { return bundleName.starts_with(prefix); };
    return std::ranges::any_of(kViewAtlasPrefixes, isPrefix) ? LoadPriority::UIRenderSync : requested;
}

}  // namespace

void RGUISpriteAtlasPools::Initialize() {
    RAssetPools::Setting setting(RAssetPools::UnloadMemType::Graphic);
    setting.loadRequester = LoadRequester::RGUISpriteAtlasPool;
    // Makes the pool report unloads to OnUnloadAsset, which drops the matching entry.
    setting.assetPool = this;
    UseTightBudget(setting);
    pools.Initialize(RObjectType::SpriteAtlas, setting);
    RAssetLoadPools::AddBuiltinAssetPool(RObjectType::SpriteAtlas, pools);
    WebGLAliasAtlas::SetIsAtlasLoadedAction([this](std::string_view abName) { return IsExistsAtlas(abName); });
}

void RGUISpriteAtlasPools::OnGameStop() {
    // The pool goes first, so that any unload it reports on the way still finds its entry in
    // spriteAtlasDic.
    pools.Destroy();
    spriteAtlasDic.clear();
    aliasXinshou0AtlasImageAttachs.Clear();
    xinshuo0AliasAtalsReloadState = Xinshuo0AliasImageAttachReloadState::None;
    isNeedCheckAliasAtlasWarm = true;
}

RGUISprite* RGUISpriteAtlasPools::SpriteAtlasItem::FindSprite(std::string_view spriteName) const {
    // After the last release the atlas pointer stays set but the state is None. Testing the state
    // sends the next caller through Load, which takes the reference on the atlas again before a
    // sprite is handed out.
    return loadState == LoadState::Loaded && atlas ? atlas->GetSprite(spriteName) : nullptr;
}

RGUISpriteAtlasPools::SpriteAtlasItem* RGUISpriteAtlasPools::Find(std::string_view bundleName) {
    const auto found = spriteAtlasDic.find(bundleName);
    return found != spriteAtlasDic.end() ? &found->second : nullptr;
}

RGUISpriteAtlasPools::SpriteAtlasItem& RGUISpriteAtlasPools::FindOrAdd(std::string_view bundleName,
                                                                       LoadPriority loadPriority) {
    if (SpriteAtlasItem* item = Find(bundleName)) return *item;
    SpriteAtlasItem& item = spriteAtlasDic[std::string(bundleName)];
    item.loadPriority = ChoosePriority(bundleName, loadPriority);
    // Uses the adjusted priority, so only atlases that stayed at UISprite are tagged as icons.
    item.memoryTag = item.loadPriority == LoadPriority::UISprite ? MemoryTag::UIIconSpriteAtlas : MemoryTag::Default;
    return item;
}

bool RGUISpriteAtlasPools::IsExistsSprite(std::string_view bundleName, std::string_view spriteName) const {
    const auto found = spriteAtlasDic.find(bundleName);
    return found != spriteAtlasDic.end() && found->second.FindSprite(spriteName);
}

bool RGUISpriteAtlasPools::IsExistsAtlas(std::string_view bundleName) const {
    const auto found = spriteAtlasDic.find(bundleName);
    return found != spriteAtlasDic.end() && found->second.atlas;
}

RGUISprite* RGUISpriteAtlasPools::TryGetSprite(std::string_view bundleName, std::string_view spriteName) {
    SpriteAtlasItem* item = Find(bundleName);
    RGUISprite* sprite = item ? item->FindSprite(spriteName) : nullptr;
    // Only a hit is counted, so a caller that got null has nothing to release.
    if (sprite) ++item->refCount;
    return sprite;
}

bool RGUISpriteAtlasPools::TryLoadSprite(std::string_view bundleName, std::string_view spriteName,
                                         AliasAtlasType aliasAtlasType, LoadPriority loadPriority,
                                         bool isRetryDownloadAgain) {
    // Leaves refCount alone: to hold the sprite, the caller still has to get it through
    // TryGetSprite.
    return Load(FindOrAdd(bundleName, loadPriority), bundleName, spriteName, aliasAtlasType, isRetryDownloadAgain);
}

RGUISprite* RGUISpriteAtlasPools::TryGetOrLoadSprite(std::string_view bundleName, std::string_view spriteName,
                                                     AliasAtlasType aliasAtlasType, LoadPriority loadPriority,
                                                     bool isRetryDownloadAgain) {
    SpriteAtlasItem& item = FindOrAdd(bundleName, loadPriority);
    if (RGUISprite* sprite = item.FindSprite(spriteName)) {
        ++item.refCount;
        return sprite;
    }
    // The sprite is looked up anew, because Load may run ReloadAliasAtlas on other components, and
    // these can release sprites and change the state of an entry.
    return Load(item, bundleName, spriteName, aliasAtlasType, isRetryDownloadAgain)
               ? TryGetSprite(bundleName, spriteName)
               : nullptr;
}

// Called again on each poll until the atlas is there. The ticket in the item carries the request
// from one poll to the next.
bool RGUISpriteAtlasPools::Load(SpriteAtlasItem& item, std::string_view bundleName, std::string_view spriteName,
                                AliasAtlasType aliasAtlasType, bool isRetryDownloadAgain) {
    if (item.loadState != LoadState::Loaded) {
        item.loadState = LoadState::Loading;
        RefCounted* atlas = pools.Poll(item.ticket, {bundleName, imageAtlasName}, item.loadPriority,
                                       isRetryDownloadAgain, item.memoryTag);
        if (!atlas) return false;
        item.atlas = static_cast<RGUISpriteAtlas*>(atlas);
        // From here on the item holds one reference on the atlas, which ReleaseSprite returns when
        // it sets the state back to None.
        item.loadState = LoadState::Loaded;
    }
    // A name that the atlas lacks gives false even though the atlas has loaded.
    if (!item.FindSprite(spriteName)) return false;
    // The tutorial's images reload first: their own loads skip the gathering check, this one still makes it.
    TryReloadXinshou0Images();
    if (isNeedCheckAliasAtlasWarm) WebGLAliasAtlas::TryCheckAliasAtlasWarm(bundleName, spriteName, aliasAtlasType);
    return true;
}

// The count covers all sprites of the bundle together. With three held, the first two releases
// only lower it to 1, and the third brings it to 0 and returns the atlas to the pool. The entry
// itself stays, with its atlas pointer, until OnUnloadAsset.
void RGUISpriteAtlasPools::ReleaseSprite(std::string_view bundleName, std::string_view spriteName) {
    SpriteAtlasItem* item = Find(bundleName);
    if (!item) return;
    if (--item->refCount < 0)
        Log::Error("[RGUISpriteAtlasPools] ReleaseSprite!!! {0} {1}，引用小于0", bundleName, spriteName);
    if (item->refCount != 0) return;
    // The exchange ensures that the one reference is returned only if it is held, and only once.
    if (std::exchange(item->loadState, LoadState::None) == LoadState::Loaded)
        pools.ReleaseAsset(bundleName, imageAtlasName);
}

void RGUISpriteAtlasPools::IncReqLoadCount(std::string_view bundleName) {
    if (SpriteAtlasItem* item = Find(bundleName)) ++item->reqLoadCount;
}

void RGUISpriteAtlasPools::TryCancleLoadAsset(std::string_view bundleName, std::string_view assetName) {
    SpriteAtlasItem* item = Find(bundleName);
    if (!item) return;
    if (--item->reqLoadCount < 0) {
        Log::Error("[RGUISpriteAtlasPools] TryCancleLoadAsset BigBug, 引用计数小于0, {0}, {1}, {2}", bundleName,
                   assetName, item->reqLoadCount);
    }
    // Others may still be waiting for the same atlas. With two waiting, the first cancel leaves 1
    // and the load goes on; the second reaches 0 and withdraws it, unless it has finished by then.
    if (item->reqLoadCount == 0 && item->loadState == LoadState::Loading)
        pools.TryCancleLoadAsset(bundleName, imageAtlasName);
}

void RGUISpriteAtlasPools::OnUnloadAsset(std::string_view bundleName, std::string_view assetName, RObject*) {
    const auto found = spriteAtlasDic.find(bundleName);
    if (found == spriteAtlasDic.end()) return;
    if (found->second.refCount != 0) {
        Log::Error("[RGUISpriteAtlasPools] OnUnloadAsset BigBug!!! {0} {1} {2}，引于不为0", bundleName, assetName,
                   found->second.refCount);
    }
    // Erasing drops the item's own Ref on the atlas. An entry without an atlas is kept, along with
    // its ticket and counts.
    if (found->second.atlas) spriteAtlasDic.erase(found);
}

// Registers only components that use this one bundle, and none after the reload has taken place.
// The first one moves the state to WaitReload, which arms TryReloadXinshou0Images.
void RGUISpriteAtlasPools::TryAddXinshou0AliasAtlasImageAttach(IRGUIImageAttach* imageAttach,
                                                               std::string_view bunleName) {
    if (xinshuo0AliasAtalsReloadState == Xinshuo0AliasImageAttachReloadState::Reload ||
        bunleName != WebGLAliasAtlas::aliasAtlasAbName_Xinshou0)
        return;
    xinshuo0AliasAtalsReloadState = Xinshuo0AliasImageAttachReloadState::WaitReload;
    // Listed once at most, so that a component is not asked to reload twice.
    if (!aliasXinshou0AtlasImageAttachs.ContainsValue(imageAttach)) aliasXinshou0AtlasImageAttachs.AddLast(imageAttach);
}

void RGUISpriteAtlasPools::TryRemoveXinshou0AliasAtlasImageAttach(IRGUIImageAttach* imageAttach) {
    aliasXinshou0AtlasImageAttachs.RemoveValue(imageAttach);
}

// Runs at most once until OnGameStop resets the state, and only as part of a successful Load. A
// role exactly at the maximum level does not trigger it yet; it takes one level more.
void RGUISpriteAtlasPools::TryReloadXinshou0Images() {
    if (xinshuo0AliasAtalsReloadState != Xinshuo0AliasImageAttachReloadState::WaitReload ||
        gameEngineState.roleLevel <= WebGLAliasAtlas::aliasAtlasName_Xinshou0_MaxLevel)
        return;
    // Set before the callbacks, since they may load sprites and so come back here. The nested call
    // then returns at once, and TryAddXinshou0AliasAtlasImageAttach adds nothing to the list while
    // it is being emptied.
    xinshuo0AliasAtalsReloadState = Xinshuo0AliasImageAttachReloadState::Reload;
    isNeedCheckAliasAtlasWarm = false;
    while (const auto* first = aliasXinshou0AtlasImageAttachs.First()) {
        // The component is read and its node removed before the callback, which may change the
        // list itself. Starting from First() each time keeps no pointer into the list across that
        // call.
        IRGUIImageAttach* imageAttach = first->Value;
        aliasXinshou0AtlasImageAttachs.RemoveFirst();
        imageAttach->ReloadAliasAtlas();
    }
    isNeedCheckAliasAtlasWarm = true;
}

// Whole textures

void RGUISpritePools::OnGameStop() {
    // Every sprite goes back to the shared pool, whatever its count.
    for (const auto& [key, item] : std::exchange(abDic, {})) RGUISpriteAtlass::ReleaseSprite(item.sprite);
}

RGUISprite* RGUISpritePools::TryGetSprite(std::string_view bundleName, std::string_view assetName) {
    const auto found = abDic.find(AssetKeyView{bundleName, assetName});
    if (found == abDic.end()) return nullptr;
    ++found->second.refCount;
    return found->second.sprite;
}

bool RGUISpritePools::TryLoadSprite(std::string_view bundleName, std::string_view assetName, LoadPriority loadPriority,
                                    bool isRetryDownloadAgain) {
    // An existing entry means that the sprite is already made, and TryGetSprite will find it.
    if (abDic.contains(AssetKeyView{bundleName, assetName})) return false;
    RTexture* texture = TexturePools::Instance().TryGetOrLoadTexture(bundleName, assetName, loadPriority,
                                                                     isRetryDownloadAgain, MemoryTag::Default);
    auto* texture2D = dynamic_cast<RTexture2D*>(texture);
    if (!texture2D) {
        // A texture of another kind cannot become a sprite, but it came with a reference, which
        // must go back.
        if (texture) TexturePools::Instance().ReleaseTexture(bundleName, assetName);
        return false;
    }
    RGUISprite* sprite = RGUISpriteAtlass::CreateSprite();
    sprite->AsSingleSprite(*texture2D);
    // The entry starts at a count of 0 and keeps the texture reference taken above. The
    // TryGetSprite that follows in TryGetOrLoadSprite makes it 1.
    abDic.emplace(AssetKey(bundleName, assetName), RSpriteItem{sprite});
    return true;
}

RGUISprite* RGUISpritePools::TryGetOrLoadSprite(std::string_view bundleName, std::string_view assetName, AliasAtlasType,
                                                LoadPriority loadPriority, bool isRetryDownloadAgain) {
    if (RGUISprite* sprite = TryGetSprite(bundleName, assetName)) return sprite;
    return TryLoadSprite(bundleName, assetName, loadPriority, isRetryDownloadAgain)
               ? TryGetSprite(bundleName, assetName)
               : nullptr;
}

void RGUISpritePools::ReleaseSprite(std::string_view bundleName, std::string_view assetName) {
    const auto found = abDic.find(AssetKeyView{bundleName, assetName});
    if (found == abDic.end()) return;
    RSpriteItem& item = found->second;
    if (--item.refCount < 0) Log::Error("[RGUISpritePools] ReleaseSprite!!! {0} {1}，引用小于0", bundleName, assetName);
    if (item.refCount != 0) return;
    // The entry holds one texture reference for all its users, so it is returned only with the
    // last of them. The item refers into abDic and must not be used after the erase.
    TexturePools::Instance().ReleaseTexture(bundleName, assetName);
    RGUISpriteAtlass::ReleaseSprite(item.sprite);
    abDic.erase(found);
}

void RGUISpritePools::TryCancleLoadAsset(std::string_view bundleName, std::string_view assetName) {
    // No count of waiting components is kept here, unlike in the atlas pool; the request is passed
    // straight on.
    TexturePools::Instance().TryCancleLoadTexture(bundleName, assetName);
}

}  // namespace skiff
