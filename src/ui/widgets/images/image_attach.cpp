/*
 * Loads an atlas sprite for the image on a component's node, one step per poll. Enabling, or a
 * request by name, puts the component in a shared poller, whose steps go to UpdateImage when an
 * image is known and to UpdatePreload otherwise. Loads are counted, cancelled and released under
 * the loaded name, which may be an alias, so a load has to be abandoned before that name changes.
 * The load state records what is owed back to the atlas pools.
 */
#include "ui/widgets/images/image_attach.h"

#include "assets/ui_lods.h"
#include "core/system_infos.h"
#include "host/base/numeric.h"
#include "loading/alias_atlas.h"
#include "loading/string_pool.h"
#include "object/com_block.h"
#include "ui/widgets/images/image_graphic.h"

namespace skiff {
namespace {

AttachPoller<RGUIImageAttach> poller;

RGUISpriteAtlasPools& Atlases() {
    return RGUISpriteAtlasPools::Instance();
}

bool IsWhite(Color color) {
    return Approximately(color.r, 1) && Approximately(color.g, 1) && Approximately(color.b, 1) &&
           Approximately(color.a, 1);
}

}  // namespace

void RGUIImageAttach::ReadInPool(int index) {
    const ImageAttachItem& item = RGUIImageAttachComDataPool::GetItem(*this, index);
    original.bundleName = rguiData->GetString(item.abNameStrId);
    original.assetName = rguiData->GetString(item.assetNameStrId);
    alias.reset();
    useAliasAtlasType = item.useAliasAtlasType;
}

void RGUIImageAttach::OnEnableInNodeTree() {
    if (!image) {
        image = node->comBlock->TryGetImageCom();
        // A load that is under way was counted under its present name.
        if (loadState == LoadState::None) MapAliasOfNameInUse();
    }
    if (image) {
        if (GetLoadedName().IsComplete()) {
            HideWhileMissing();
        } else if (IsWhite(image->GetColor()) && !image->IsUsingVaildSprite()) {
            // A coloured image that names no sprite is meant as a plain rectangle. One that names none has nothing of
            // its own to show, so a sprite a script gave it later does not lift what hid it.
            image->SetIsForceRenderingOff(true, ForceRenderingOffType::Attach);
        }
    }
    isActive = true;
    RGUIImageAttachs::AddImageAttach(*this);
    RegisterForAliasReload();
}

void RGUIImageAttach::OnDisableInNodeTree() {
    isActive = false;
    // A waiting callback keeps the component in the poll, and TryReleaseSprite then leaves a
    // running load alone.
    if (!loadComplete) RGUIImageAttachs::RemoveImageAttach(*this);
    TryReleaseSprite();
}

void RGUIImageAttach::OnDestroyInNodeTree() {
    AbandonLoad();
    RGUIImageAttachs::RemoveImageAttach(*this);
    Atlases().TryRemoveXinshou0AliasAtlasImageAttach(this);
}

void RGUIImageAttach::Release() {
    // One that never woke had no destroy hook, but a script may have had it load.
    image = nullptr;
    // The names are cleared only after this, as cancelling and releasing go by them. With image
    // already null, the release does not touch the image.
    OnDestroyInNodeTree();
    original.bundleName.clear();
    original.assetName.clear();
    alias.reset();
    useAliasAtlasType = AliasAtlasType::None;
    isDynamicLoad = isActive = isUseNativeSize = isHadSetImageEnableState = false;
    pollTicket = {};
}

RGUIImageAttach::SpriteName RGUIImageAttach::TryUseAliasAtlasName(const SpriteName& asked) const {
    const auto aliasName = WebGLAliasAtlas::TryGetAliasName(asked.bundleName, asked.assetName, useAliasAtlasType);
    return aliasName ? SpriteName{std::string(aliasName->abName), std::string(aliasName->assetName)} : asked;
}

void RGUIImageAttach::MapAliasOfNameInUse() {
    // An alias atlas once taken is kept: only its reload chooses again from the names first given.
    const SpriteName& inUse = GetLoadedName();
    const auto aliasName = WebGLAliasAtlas::TryGetAliasName(inUse.bundleName, inUse.assetName, useAliasAtlasType);
    if (!aliasName) return;
    SpriteName next{std::string(aliasName->abName), std::string(aliasName->assetName)};
    original = SpriteName(inUse);
    SetLoadedName(std::move(next));
}

// Keeps alias null whenever the loaded name equals the original, so original has to be set before
// this is called.
void RGUIImageAttach::SetLoadedName(SpriteName loaded) {
    if (loaded == original) {
        alias.reset();
    } else if (alias) {
        *alias = std::move(loaded);
    } else {
        alias = std::make_unique<SpriteName>(std::move(loaded));
    }
}

void RGUIImageAttach::RegisterForAliasReload() {
    Atlases().TryAddXinshou0AliasAtlasImageAttach(this, GetLoadedName().bundleName);
}

// Only a component that loads from an alias atlas reacts. The callback is set aside because
// AbandonLoad drops it. Joining the poll comes before the immediate step, so that an unfinished
// load is carried on there.
void RGUIImageAttach::ReloadAliasAtlas() {
    if (!SystemInfos::s_isAssetBundle || !alias) return;
    Callback waiting = std::exchange(loadComplete, {});
    AbandonLoad();
    loadComplete = std::move(waiting);
    SetLoadedName(TryUseAliasAtlasName(original));
    RGUIImageAttachs::AddImageAttach(*this);
    UpdateLoadSprite(false);
}

// Without a callback, a request for the name already in use keeps the sprite or load as it is.
// With one, the load starts over, so that the callback follows a finished load. On a disabled
// component without a callback, nothing loads until it is enabled.
void RGUIImageAttach::LoadSprite(std::string_view bundleName, std::string_view assetName, Callback complete) {
    SpriteName asked{std::string(bundleName), std::string(assetName)};
    SpriteName next = TryUseAliasAtlasName(asked);
    const bool isRenamed = next != GetLoadedName();
    const bool startsNow = complete || (isActive && isRenamed);
    // Whatever is held or awaited was counted under the old name.
    if (complete || isRenamed) AbandonLoad();
    original = std::move(asked);
    SetLoadedName(std::move(next));
    loadComplete = std::move(complete);
    isDynamicLoad = true;
    if (startsNow) {
        RGUIImageAttachs::AddImageAttach(*this);
        RegisterForAliasReload();
    }
    if (image && GetLoadedName().IsComplete()) HideWhileMissing();
}

void RGUIImageAttach::LoadSpriteInId(int bundleNameId, int assetNameId, Callback complete) {
    isUseNativeSize = false;
    LoadSprite(StringPool::IdToLuaString(bundleNameId), StringPool::IdToLuaString(assetNameId), std::move(complete));
}

void RGUIImageAttach::LoadNativeSizeSpriteInId(int bundleNameId, int assetNameId, Callback complete) {
    LoadSpriteInId(bundleNameId, assetNameId, std::move(complete));
    // Set afterwards because LoadSpriteInId clears it. That is in time, as LoadSprite only queues
    // the load and the sprite is shown in a later step.
    isUseNativeSize = true;
}

void RGUIImageAttach::SetImageEnabled(bool enabled) {
    if (image) image->SetIsEnabled(enabled);
    isHadSetImageEnableState = true;
}

bool RGUIImageAttach::UpdateLoadSprite(bool isRetryDownloadAgain) {
    if (!isActive && !loadComplete) return false;
    if (!GetLoadedName().IsComplete()) return true;
    return image ? UpdateImage(isRetryDownloadAgain) : UpdatePreload(isRetryDownloadAgain);
}

bool RGUIImageAttach::UpdateImage(bool isRetryDownloadAgain) {
    if (loadState == LoadState::LoadedAndNeedRelease) return true;
    RGUISprite* sprite = Atlases().TryGetSprite(GetLoadedName().bundleName, GetLoadedName().assetName);
    if (!sprite) {
        if (RGUISprite* standIn = UILods::TryGetLodSprite(original.bundleName, original.assetName)) {
            image->SetSprite(standIn);
            image->SetIsForceRenderingOff(false, ForceRenderingOffType::Attach);
        }
        if (UILods::IsUILodSyncLoading()) return false;
        sprite = Atlases().TryGetOrLoadSprite(GetLoadedName().bundleName, GetLoadedName().assetName, useAliasAtlasType,
                                              LoadPriority::UISprite, isRetryDownloadAgain);
        BeginWaiting();
        if (!sprite) return false;
    }
    // Set before the callback runs: if that calls LoadSprite, AbandonLoad must find this sprite
    // marked for release.
    loadState = LoadState::LoadedAndNeedRelease;
    Show(sprite);
    // Only a load asked for through LoadSprite enables the image, and only until SetImageEnabled
    // has been called.
    if (isDynamicLoad && !isHadSetImageEnableState) image->SetIsEnabled(true);
    CallBack();
    return true;
}

bool RGUIImageAttach::UpdatePreload(bool isRetryDownloadAgain) {
    if (loadState == LoadState::LoadedAndDonotRelease) return true;
    if (!Atlases().IsExistsSprite(GetLoadedName().bundleName, GetLoadedName().assetName)) {
        Atlases().TryLoadSprite(GetLoadedName().bundleName, GetLoadedName().assetName, useAliasAtlasType,
                                LoadPriority::UISprite, isRetryDownloadAgain);
        BeginWaiting();
        if (!Atlases().IsExistsSprite(GetLoadedName().bundleName, GetLoadedName().assetName)) return false;
    }
    // This state owes no release, so TryReleaseSprite passes over it.
    loadState = LoadState::LoadedAndDonotRelease;

    // An image that has never been enabled borrows the sprite for the callback, which may want to measure it.
    image = GetCom<RGUIImage>();
    RGUISprite* lent =
        image && loadComplete ? Atlases().TryGetSprite(GetLoadedName().bundleName, GetLoadedName().assetName) : nullptr;
    if (lent) {
        Show(lent);
        // Given back before the callback, which may call LoadSprite and change the names.
        Atlases().ReleaseSprite(GetLoadedName().bundleName, GetLoadedName().assetName);
    }
    CallBack();
    // Tested again, as the callback may have led to Release, which sets image to null.
    if (lent && image) image->ClearSprite();
    return true;
}

// Counts a request once however often it is polled: a load that takes 30 polls may enter here 30
// times, but only the first finds a state other than Loading.
void RGUIImageAttach::BeginWaiting() {
    if (std::exchange(loadState, LoadState::Loading) != LoadState::Loading)
        Atlases().IncReqLoadCount(GetLoadedName().bundleName);
}

void RGUIImageAttach::Show(RGUISprite* sprite) {
    image->SetIsForceRenderingOff(false, ForceRenderingOffType::Attach);
    image->SetSprite(sprite);
    if (isUseNativeSize) image->SetNativeSize();
}

void RGUIImageAttach::HideWhileMissing() {
    image->SetIsForceRenderingOff(!image->IsUsingVaildSprite(), ForceRenderingOffType::Attach);
}

// The member is emptied before the call, so a callback runs once and a new one stored during that
// call is kept.
void RGUIImageAttach::CallBack() {
    // It may start the next load.
    if (const Callback complete = std::exchange(loadComplete, {})) RunGuarded(complete);
}

void RGUIImageAttach::TryReleaseSprite() {
    if (loadState == LoadState::Loading && !loadComplete) {
        loadState = LoadState::None;
        Atlases().TryCancleLoadAsset(GetLoadedName().bundleName, GetLoadedName().assetName);
    } else if (loadState == LoadState::LoadedAndNeedRelease) {
        loadState = LoadState::None;
        // The image lets go first, so that it does not go on drawing a sprite that has been given
        // back.
        if (image) image->ClearSprite();
        Atlases().ReleaseSprite(GetLoadedName().bundleName, GetLoadedName().assetName);
    }
}

// Dropping the callback first lets TryReleaseSprite cancel a running load. The final reset covers
// LoadedAndDonotRelease, which that method leaves as it is.
void RGUIImageAttach::AbandonLoad() {
    loadComplete = {};
    TryReleaseSprite();
    loadState = LoadState::None;
}

void RGUIImageAttachs::AddImageAttach(RGUIImageAttach& attach) {
    poller.Add(attach);
}

void RGUIImageAttachs::RemoveImageAttach(RGUIImageAttach& attach) {
    poller.Remove(attach);
}

// An attachment newly listed during the poll gets its first step in the next one, as the poll
// fixes its count up front.
void RGUIImageAttachs::Update() {
    poller.Poll([](RGUIImageAttach& attach) { return attach.UpdateLoadSprite(false); });
}

void RGUIImageAttachs::OnGameStop() {
    poller.Clear();
}

}  // namespace skiff
