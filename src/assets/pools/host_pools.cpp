/*
 * Serves host assets by bundle and asset name, and unloads idle ones once their life is spent and
 * memory calls for it. An item joins the scan list when it is queued; Load then brings in its
 * asset, within one call or over several, and each taking feeds its life level. TryUnload destroys
 * an idle asset, or leaves a template with its bundle while that bundle is still there. Such
 * templates move to waitDelayDestroyList when the bundle is let go, and AfterUnloadScans destroys
 * them one by one.
 */
#include "assets/pools/host_pools.h"

#include "assets/pools/pool_items.h"
#include "assets/ui_lods.h"
#include "core/scheduling/frame_time.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/asset_profile.h"
#include "host/base/log.h"
#include "host/scene/game_object.h"
#include "loading/cache/asset_bundle.h"
#include "loading/cache/base_res.h"
#include "loading/cache/bundle_cache.h"
#include "loading/cache/memory_pressure.h"

namespace skiff {
namespace {

/// By memory capacity, then for any other.
constexpr LifeLevel::Times kLifeTimes[] = {
    {30, 45, 60, 60}, {60, 120, 180, 240}, {120, 180, 240, 300}, {180, 320, 640, 1000}, {30, 60, 120, 180}};
/// An asset whose memory tag is over its warning size lives no longer than this.
constexpr float kWarmingIdleTime = 60;

// These are the costs that TryUnload reports: 1 for an item that stays, 6 for an unloaded one, 11
// if an owner was called too, and the full 21 when the owner refuses.
constexpr int kUnloadScanBudget = 21;
constexpr int kUnloadCost = 6;
constexpr int kOwnerCallCost = 5;

// The cast is unchecked. It holds because Load puts nothing but host objects into the items of
// this pool. Null stays null.
host::Object* AsObject(RefCounted* asset) {
    return static_cast<host::Object*>(asset);
}

}  // namespace

// A capacity beyond the table takes the last row: with five rows, a value of 7 gives index 4 and
// the times 30, 60, 120 and 180.
WebGLAssetPools::Setting::Setting()
    : lifeTimes(
          kLifeTimes[std::min<std::size_t>(ToUnderlying(WebGLMemory::memoryCapacity), std::size(kLifeTimes) - 1)]) {}

WebGLAssetPools::WebGLAssetPools() : AssetPoolBase("WebGLAssetPools") {}

WebGLAssetPools::~WebGLAssetPools() {
    // This has to happen here, because virtual calls made from the base destructor would no longer
    // reach the overrides of this class.
    Destroy();
}

void WebGLAssetPools::Initialize(const host::AssetType* type, const Setting& newSetting) {
    Start(newSetting, std::string(type ? type->name : "object"));
    assetType = type;
    // The copy holds assetPool as a bare pointer, so the owner must live as long as this pool may
    // call it.
    setting = newSetting;
}

void WebGLAssetPools::OnDestroyed() {
    waitDelayDestroyList.clear();
}

host::Object* WebGLAssetPools::TryGetAsset(std::string_view bundleName, std::string_view assetName) {
    return AsObject(Take(Find({bundleName, assetName})));
}

host::Object* WebGLAssetPools::TryGetOrLoadAsset(std::string_view bundleName, std::string_view assetName,
                                                 LoadPriority loadPriority, bool isRetryDownloadAgain,
                                                 MemoryTag memoryTag) {
    return AsObject(TakeOrLoad({bundleName, assetName}, loadPriority, isRetryDownloadAgain, memoryTag));
}

host::Object* WebGLAssetPools::DetectionAsset(std::string_view bundleName, std::string_view assetName) const {
    const AssetItem* item = Find({bundleName, assetName});
    return item ? AsObject(item->asset.Get()) : nullptr;
}

void WebGLAssetPools::OnQueued(AssetItem& item) {
    const std::string& bundleName = item.GetBundleName();
    const bool isResident = WebGLBundleCache::IsBundleDontDestory(bundleName);
    // Steal requests can wait in any pool, and in a template pool so can everything up to Normal.
    // Even then the load is asynchronous only if the bundle is neither resident nor native data.
    const bool isUnhurried =
        item.loadPriority == LoadPriority::Steal || (setting.isGameObject && item.loadPriority <= LoadPriority::Normal);
    item.isAsyncLoad = isUnhurried && !isResident && !item.ownABItem->isNativeData;
    item.isLoadPrefabLod = setting.isGameObject && item.loadPriority != LoadPriority::LogicSync && !isResident &&
                           UILods::IsNeedLoadPrefabLod(bundleName, item.assetName);
    // The item is listed before it has an asset; TryUnload passes over it until the load has
    // succeeded.
    waitUnloadAssetList.Add(&item, item.unloadNode);
}

void WebGLAssetPools::OnAccepted(AssetItem& item, LoadPriority loadPriority) {
    // The first request starts the packs that a template needs. A later one that counts (it fetches the bundle again,
    // or wants the template within the call) finds none left to start, which marks them done: it waits no longer.
    if (item.isLoadPrefabLod) UILods::TryLoadPrefabLod(item.GetBundleName(), item.assetName, loadPriority);
}

AssetPoolBase::LoadProgress WebGLAssetPools::Load(AssetItem& item, RGUIAssetBundle& bundle) {
    if (item.isLoadPrefabLod && UILods::isUse && !UILods::IsPrefabLodLoadComplete(item.GetBundleName(), item.assetName))
        return LoadProgress::Blocked;
    // Clearing the flag means that later calls for a pending request do not check the packs again.
    item.isLoadPrefabLod = false;

    Ref<host::AssetRequest>& request = item.assetBundleRequest;
    if (item.isAsyncLoad && !request) {
        request = bundle.LoadAssetAsync(item.assetName, assetType);
        // The bundle counts its open requests. Each increment is matched by one decrement, in the
        // last step of this method or in OnForgotten if the item goes first.
        ++item.ownABItem->asyncLoadingAssetCount;
    }
    if (item.isAsyncLoad && !request->IsDone()) return LoadProgress::Pending;

    const Ref<host::Object> asset =
        item.isAsyncLoad ? request->GetAsset() : bundle.LoadAsset(item.assetName, assetType);
    // Only an asynchronous load has a request to clear, so a synchronous one leaves the count
    // alone.
    if (std::exchange(request, nullptr)) --item.ownABItem->asyncLoadingAssetCount;
    item.asset = asset;
    item.mem = WebGLMemory::CalcAssetMemSize(asset.Get());
    return LoadProgress::Done;
}

void WebGLAssetPools::OnLoaded(AssetItem& item, RGUIAssetBundle& bundle) {
    const Ref<host::Object> asset = AsObject(item.asset.Get());
    if (setting.isGameObject) {
        // The bundle has handed out again what was waiting for its end.
        std::erase(item.ownABItem->delayDestorys, asset);
        // If the bundle was let go in the meantime, the template is in this list instead, and
        // AfterUnloadScans would destroy it while it is in use.
        std::erase(waitDelayDestroyList, asset);
        if (WebGLBaseRes* baseRes = WebGLBundleCache::GetBaseRes())
            baseRes->OnLoadGameObject(item.assetName, RefCast<host::GameObject>(asset).Get());
    }
    // A host asset is no render object: the recorder lists it with its size and no kind.
    WebGLProfiles::GetProfile<WebGLAssetProfile>().OnLoadAsset(item.GetBundleName(), item.assetName, nullptr, item.mem);
    if (setting.assetPool) setting.assetPool->OnLoadAsset(item.GetBundleName(), item.assetName, bundle, *asset);
}

void WebGLAssetPools::OnTaken(AssetItem& item) {
    WebGLProfiles::GetProfile<WebGLAssetProfile>().OnUseAsset(item.GetBundleName(), item.assetName);
    // With the default setting, five counted uses bring 50 experience and level 1, which lengthens
    // a first-row life from 30 to 45 seconds.
    item.life.TryUpLifeLvel(setting);
}

void WebGLAssetPools::OnForgotten(AssetItem& item) {
    waitUnloadAssetList.Remove(item.unloadNode);
    if (std::exchange(item.assetBundleRequest, nullptr)) --item.ownABItem->asyncLoadingAssetCount;
}

void WebGLAssetPools::OnBundleLetGo(AssetBundleItem& bundle) {
    for (Ref<host::Object>& prefab : std::exchange(bundle.delayDestorys, {}))
        waitDelayDestroyList.push_back(std::move(prefab));
}

void WebGLAssetPools::UpdateUnloadAssets() {
    waitUnloadAssetList.Scan(kUnloadScanBudget, [&](AssetItem& item) { return TryUnload(item); });
}

int WebGLAssetPools::TryUnload(AssetItem& item) {
    if (item.loadState == LoadState::LoadFail) waitUnloadAssetList.Remove(item.unloadNode);
    // A loaded asset without a positive release time stays, even if its count is zero.
    if (item.loadState != LoadState::LoadSucc || item.refCount > 0 || item.lastReleaseTime <= 0) return 1;
    IAssetPool* const owner = setting.assetPool;
    if (owner && !owner->CanUnloadAsset(item.GetBundleName(), item.assetName, AsObject(item.asset.Get())))
        return kUnloadScanBudget;

    const float idleTime = SRPTime::GetFrameTime() - item.lastReleaseTime;
    // Once its tag is over the warning size, an asset idle for 60 seconds is due, even if its
    // level grants it 1000.
    const bool isCrowdedOut = idleTime >= kWarmingIdleTime && WebGLMemory::IsMemoryTagWarming(item.memoryTag);
    // For example, 90 idle seconds of a life of 120 leave a share of 0.25, so the life is spent
    // when memory pressure claims 0.25 or more.
    if (!isCrowdedOut && !IsLifeSpent(idleTime, setting.lifeTimes[item.life.lifeLevel])) return 1;
    if (!WebGLMemory::IsNeedUnloadAsset(item.unloadPolicy)) {
        // The asset outlives its time because memory does not need the room. It keeps its level
        // but must gather experience for the next one from zero.
        item.life.lifeExp = 0;
        return 1;
    }

    if (owner) owner->OnUnloadAsset(item.GetBundleName(), item.assetName, AsObject(item.asset.Get()));
    WebGLProfiles::GetProfile<WebGLAssetProfile>().OnUnloadAsset(item.GetBundleName(), item.assetName);
    InternalUnloadAsset(item);
    // Drop comes last, since the calls before it still read the names, the bundle and the asset
    // from the item.
    Drop(item);
    return kUnloadCost + (owner ? kOwnerCallCost : 0);
}

void WebGLAssetPools::InternalUnloadAsset(AssetItem& item) {
    AssetBundleItem& bundle = *item.ownABItem;
    if (!item.asset) {
        Log::Error("[WebGLAssetPools] BigBug!!!, UpdateUnloadAsset, 资源已被其他地方释放或者加载失败？: {0} {1} {2}",
                   bundle.bundleName, waitUnloadAssetList.Count(), item.assetName);
    } else if (bundle.assetBundle && RefCast<host::GameObject>(item.asset)) {
        // A template is parked with its bundle instead of being destroyed. Loading it again takes
        // it off this list; otherwise OnBundleLetGo collects it.
        bundle.delayDestorys.emplace_back(AsObject(item.asset.Get()));
    } else {
        item.asset->Destroy();
    }
}

void WebGLAssetPools::AfterUnloadScans() {
    if (waitDelayDestroyList.empty()) return;
    // Each call destroys at most one template, so three waiting ones take three calls. Destroy
    // comes before the pop, which gives up the list's reference.
    waitDelayDestroyList.back()->Destroy();
    waitDelayDestroyList.pop_back();
}

}  // namespace skiff
