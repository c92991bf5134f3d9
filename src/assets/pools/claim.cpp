/*
 * Wins one reference by polling, either from an asset pool through a ticket or from the UI
 * template pools by name. Poll notes the win in isHeld, and Release gives the reference back by
 * the route that won it.
 */
#include "assets/pools/claim.h"

#include "host/scene/game_object.h"
#include "object/data/datas.h"
#include "object/ui_prefab_pools.h"

namespace skiff {

bool AssetClaim::IsFileOnItsWay() const {
    if (rguiDataId < 0) return false;
    const RGUIDatas::LoadState loadState = RGUIDatas::GetLoadState(rguiDataId);
    return loadState == RGUIDatas::LoadState::WaitLoad || loadState == RGUIDatas::LoadState::Loading;
}

bool AssetClaim::Poll(LoadPriority loadPriority, bool isRetryDownloadAgain) {
    if (pools) {
        asset = pools->Poll(ticket, key, loadPriority, isRetryDownloadAgain, MemoryTag::Default);
    } else if (loadPriority != polledPriority || !IsFileOnItsWay()) {
        const auto get =
            isWholeTemplate ? RGUIPrefabPools::TryGetOrLoadPrefab : RGUIPrefabPools::TryGetPrefabIdentifier;
        asset = get(key.abName, key.assetName, loadPriority, isRetryDownloadAgain);
        polledPriority = loadPriority;
        // The id is looked up after a miss and then kept. While it is negative, IsFileOnItsWay is
        // false and each poll asks the pools.
        if (!asset && rguiDataId < 0) rguiDataId = RGUIDatas::GetRGUIDataId(key.abName);
    }
    return isHeld = static_cast<bool>(asset);
}

bool AssetClaim::HasFailed() const {
    if (pools) return AssetPoolBase::HasFailed(ticket);
    return !IsFileOnItsWay() && RGUIPrefabPools::IsLoadAssetFail(key.abName, key.assetName, isWholeTemplate);
}

void AssetClaim::WantWholeTemplate() {
    // Release chooses its function by this flag, so it must not change while a reference is held.
    if (!isHeld) isWholeTemplate = true;
}

void AssetClaim::CancelBuilding() const {
    if (!pools && isWholeTemplate) RGUIPrefabPools::TryCancelLoadPrefab(key.abName, key.assetName);
}

void AssetClaim::Release() {
    // The flag decides and not the pointer, which turns null if the asset is destroyed while its
    // reference is still owed. A second call does nothing.
    if (!std::exchange(isHeld, false)) return;
    asset = nullptr;
    if (pools) return pools->ReleaseAsset(key.abName, key.assetName);
    (isWholeTemplate ? RGUIPrefabPools::ReleasePrefab : RGUIPrefabPools::ReleasePrefabIdentifier)(key.abName,
                                                                                                  key.assetName);
}

}  // namespace skiff
