/*
 * Loads a raw image's texture by bundle and asset name and holds it in the texture pools while it
 * is needed. Names come from the data record or from `LoadTexture`, and the poller then calls
 * `UpdateLoadTexture` until it reports true. Once a raw image is known, `UpdateImage` shows the
 * texture and keeps a reference; before that, `UpdatePreload` only brings it into the pools.
 * `loadState` says what must be given back, and the release uses the current names, so it has to
 * happen before they change.
 */
#include "ui/widgets/images/raw_image_attach.h"

#include "assets/raw_image_datas.h"
#include "assets/sprites/texture_pools.h"
#include "assets/ui_lods.h"
#include "loading/string_pool.h"
#include "object/com_block.h"
#include "render/objects/material_object.h"
#include "render/objects/texture_object.h"
#include "ui/canvas/rect_transform.h"
#include "ui/widgets/images/raw_image.h"
#include "ui/widgets/screen/adapters.h"

namespace skiff {
namespace {

AttachPoller<RGUIRawImageAttach> poller;

LoadPriority PriorityOf(const RawImageAttachItem& settings) {
    return settings.isSyncLoad ? LoadPriority::UIRenderSync : LoadPriority::UIRawImage;
}

}  // namespace

void RGUIRawImageAttach::ReadInPool(int index) {
    settings = RGUIRawImageAttachComDataPool::GetItem(*this, index);
    bundleName = rguiData->GetString(settings.abNameStrId);
    assetName = rguiData->GetString(settings.assetNameStrId);
}

void RGUIRawImageAttach::OnEnableInNodeTree() {
    if (!rawImage) rawImage = node->comBlock->TryGetRawImageCom();
    isActive = true;
    poller.Add(*this);
    // Without names there is nothing to show yet, but a script may still supply them through
    // `LoadTexture`.
    if (!rawImage || !HasNames()) return;
    HideWhileMissing();
    // A texture left from before is reported at once. The poll still has to fetch the pool's
    // reference again, since disabling gave it back.
    if (!rawImage->GetTexture()) return;
    MarkFullScreen();
    ReportRendering();
}

void RGUIRawImageAttach::OnDisableInNodeTree() {
    isActive = false;
    // With a callback waiting, polling goes on while the node is disabled, so that the callback
    // still gets its answer.
    if (!loadComplete) poller.Remove(*this);
    TryReleaseTexture();
}

void RGUIRawImageAttach::OnDestroyInNodeTree() {
    SetRenderingCallback({}, {});
    AbandonLoad();
    poller.Remove(*this);
}

void RGUIRawImageAttach::Release() {
    // One that never woke had no destroy hook, but a script may have had it load.
    OnDestroyInNodeTree();
    settings = {};
    bundleName.clear();
    assetName.clear();
    rawImage = nullptr;
    isDynamicLoad = isActive = false;
    pollTicket = {};
}

void RGUIRawImageAttach::LoadTexture(std::string_view bundle, std::string_view asset, Callback complete) {
    const bool isRenamed = bundle != bundleName || asset != assetName;
    // The same names without a callback need no new load; the call then only marks the load as
    // dynamic.
    if (complete || isRenamed) {
        if (isRenamed) {
            // Whatever is held or awaited was counted under the old names.
            AbandonLoad();
        } else {
            // A load under way for a callback goes on, for the new one.
            TryReleaseTexture();
            // A finished preload would count as done at the next poll, and never call back.
            if (loadState == LoadState::LoadedAndDonotRelease) loadState = LoadState::None;
        }
        if (complete || isActive) poller.Add(*this);
    }
    // Assigned only now, because the release above looks up the texture by the old names.
    bundleName = bundle;
    assetName = asset;
    loadComplete = std::move(complete);
    isDynamicLoad = true;
    if (rawImage && HasNames()) HideWhileMissing();
}

void RGUIRawImageAttach::LoadTextureInId(int bundleNameId, int assetNameId, Callback complete) {
    LoadTexture(StringPool::IdToLuaString(bundleNameId), StringPool::IdToLuaString(assetNameId), std::move(complete));
}

void RGUIRawImageAttach::SetRenderingCallback(RenderingCallback callback, std::string_view key) {
    renderingCallback = std::move(callback);
    callbackKey = key;
}

bool RGUIRawImageAttach::UpdateLoadTexture(bool isRetryDownloadAgain) {
    // An inactive attach loads only on behalf of a waiting callback.
    if (!isActive && !loadComplete) return false;
    if (!HasNames()) return true;
    return rawImage ? UpdateImage(isRetryDownloadAgain) : UpdatePreload(isRetryDownloadAgain);
}

bool RGUIRawImageAttach::UpdateImage(bool isRetryDownloadAgain) {
    // The reference is already held, and fetching again would take a second one that nobody
    // returns.
    if (loadState == LoadState::LoadedAndNeedRelease) return true;
    loadState = LoadState::Loading;
    RTexture* texture = TexturePools::Instance().TryGetTexture(bundleName, assetName);
    if (!texture) {
        if (RTexture* standIn = UILods::TryGetLodTexture(assetName)) {
            rawImage->SetTexture(standIn);
            HideWhileMissing();
        }
        // The real texture is left to a later poll.
        if (UILods::IsUILodSyncLoading()) return false;
        texture = TexturePools::Instance().TryGetOrLoadTexture(bundleName, assetName, PriorityOf(settings),
                                                               isRetryDownloadAgain, MemoryTag::UIRawImage);
        if (!texture) return false;
    }
    // Set before `Finish`, whose callbacks may call `LoadTexture` again and depend on the state
    // being right.
    loadState = LoadState::LoadedAndNeedRelease;
    Show(texture);
    // A load asked for by a script also enables the image; one from the record leaves the enabled
    // flag as it was.
    if (isDynamicLoad) rawImage->SetIsEnabled(true);
    RMaterial* material = rawImage->GetMaterial();
    // The default material is left alone because other graphics draw with it too.
    if (material && material != RGUICore::defaultRGUIMaterial.Get()) material->SetMainTexture(texture);
    UILods::OnCollectLoadTexture(*this, bundleName, assetName, texture);
    MarkFullScreen();
    Finish(true);
    return true;
}

bool RGUIRawImageAttach::UpdatePreload(bool isRetryDownloadAgain) {
    if (loadState == LoadState::LoadedAndDonotRelease) return true;
    loadState = LoadState::Loading;
    TexturePools& textures = TexturePools::Instance();
    if (!textures.IsExistsTexture(bundleName, assetName)) {
        textures.TryLoadTexture(bundleName, assetName, PriorityOf(settings), isRetryDownloadAgain,
                                MemoryTag::UIRawImage);
        if (!textures.IsExistsTexture(bundleName, assetName)) return false;
    }
    // No reference is kept in this state. When the node is enabled later, `UpdateImage` does not
    // take it for done and fetches the texture properly.
    loadState = LoadState::LoadedAndDonotRelease;

    // A raw image that has never been enabled borrows the texture for the callback, which may want to measure it.
    rawImage = GetCom<RGUIRawImage>();
    RTexture* lent = rawImage && loadComplete ? textures.TryGetTexture(bundleName, assetName) : nullptr;
    if (lent) {
        Show(lent);
        // Returned at once, because `TryReleaseTexture` does nothing for a preload.
        textures.ReleaseTexture(bundleName, assetName);
    }
    Finish(lent != nullptr);
    return true;
}

void RGUIRawImageAttach::Show(RTexture* texture) {
    rawImage->SetTexture(texture);
    HideWhileMissing();
    TryAdaptResolution();
}

void RGUIRawImageAttach::TryAdaptResolution() {
    if (settings.isResolutionImageAdapter && node->rectTransform)
        RGUIResolutionImageAdapter::ScaleToCover(*rawImage, node->rectTransform->GetParentSize(),
                                                 settings.isLimitScale);
}

void RGUIRawImageAttach::HideWhileMissing() {
    // Uses the attach's own reason for switching rendering off, so the enabled flag that scripts
    // set is not touched.
    rawImage->SetIsForceRenderingOff(!rawImage->GetTexture(), ForceRenderingOffType::Attach);
}

void RGUIRawImageAttach::MarkFullScreen() {
    if (RGUICanvasRenderer* renderer = rawImage->GetCanvasRenderer())
        renderer->SetIsFullScreenRender(RawImageDatas::IsFullScreenRawImage(bundleName));
}

void RGUIRawImageAttach::Finish(bool isShown) {
    // Taken out before anything runs, so that a callback can start another load with a callback of
    // its own without having it wiped here.
    const Callback complete = std::exchange(loadComplete, {});
    if (isShown) ReportRendering();
    if (complete) RunGuarded(complete);
}

void RGUIRawImageAttach::ReportRendering() const {
    // Copied, since the callback may replace itself.
    if (renderingCallback) RunGuarded([callback = renderingCallback, key = callbackKey] { callback(key); });
}

void RGUIRawImageAttach::TryReleaseTexture() {
    // A load that a callback waits for is not cancelled, so disabling the node lets it finish.
    if (loadState == LoadState::Loading && !loadComplete) {
        loadState = LoadState::None;
        TexturePools::Instance().TryCancleLoadTexture(bundleName, assetName);
    } else if (loadState == LoadState::LoadedAndNeedRelease) {
        loadState = LoadState::None;
        TexturePools::Instance().ReleaseTexture(bundleName, assetName);
    }
}

void RGUIRawImageAttach::AbandonLoad() {
    // Cleared first, or `TryReleaseTexture` would spare the load that is under way.
    loadComplete = {};
    TryReleaseTexture();
    // Also resets a finished preload, which `TryReleaseTexture` leaves as it is.
    loadState = LoadState::None;
}

void RGUIRawImageAttachs::Update() {
    poller.Poll([](RGUIRawImageAttach& attach) { return attach.UpdateLoadTexture(false); });
}

void RGUIRawImageAttachs::OnGameStop() {
    poller.Clear();
}

}  // namespace skiff
