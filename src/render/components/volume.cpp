/*
 * Gives a camera node its post-processing in one of two ways, chosen by `IsBatchDrawing`. When
 * batch drawing, the volume only holds a copy of a named setting, and `SetUseVolume` passes its
 * bloom part to the bloom pass under the camera's tag. Otherwise a host volume is bound and filled
 * from the pool record.
 */
#include "render/components/volume.h"

#include "host/base/log.h"
#include "host/scene/game_object.h"
#include "loading/cache/asset_bundle.h"
#include "loading/cache/bundle_cache.h"
#include "object/com_core.h"
#include "object/node_tree.h"
#include "render/batch/passes/bloom.h"
#include "render/components/camera.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/post/volume_components.h"

namespace skiff {

RGUIVolume* RGUIVolume::FindOnUICamera(bool isAddedIfMissing) {
    RGUINode* cameraNode = RGUINodeTree::GetNodeInGo(host::GameObject::Find("GameRoot/UICamera"));
    if (!cameraNode) return nullptr;
    return isAddedIfMissing ? cameraNode->GetOrAddCom<RGUIVolume>() : cameraNode->GetCom<RGUIVolume>();
}

void RGUIVolume::NoneReadInPool() {
    volumeSettings.reset();
    if (RGUICore::IsBatchDrawing()) return;
    // An empty item stands for the defaults: global, weight 1, priority 0. The component may have
    // been on the game object before, so its profile is cleared as well.
    BindHostVolume({}, true);
    volume->sharedProfile = nullptr;
}

void RGUIVolume::ReadInPool(int index) {
    const VolumeItem& item = RGUIVolumeComDataPool::GetItem(*this, index);
    const std::string_view assetName = rguiData->GetString(item.assetNameStrId);
    if (RGUICore::IsBatchDrawing()) {
        volumeSettings.reset();
        if (const auto* setting = RBatchVolumeSettings::TryGetVolumeSetting(assetName)) volumeSettings = *setting;
        if (!volumeSettings)
            Log::Error("[RGUIVolume] ReadInPool，找不到对应的VolumeSetting，将导致后处理失败: {0}", assetName);
        // No host volume is bound on this path, so `volume` stays null and `GetComponent` returns
        // null.
        return;
    }
    BindHostVolume(item, isEnabled);
    // The bundle is not loaded for it: without it the volume keeps the profile it was last given.
    if (RGUIAssetBundle* bundle = WebGLBundleCache::PeekAssetBundle(rguiData->GetString(item.abNameStrId)))
        volume->sharedProfile = bundle->LoadAsset<PostProfile>(assetName);
}

void RGUIVolume::BindHostVolume(const VolumeItem& item, bool isHostEnabled) {
    volume = GetGameObject()->GetOrAddComponent<host::Volume>();
    volume->SetEnabled(isHostEnabled);
    volume->isGlobal = item.isGlobal;
    volume->weight = item.weight;
    volume->priority = item.priority;
}

void RGUIVolume::Release() {
    volume = nullptr;
    volumeSettings.reset();
    isNeedUpdateSetting = true;
}

void RGUIVolume::SetUseVolume(bool isUseVolume) {
    SetIsEnabled(isUseVolume, true);
    const RGUICamera* camera = GetCom<RGUICamera>();
    if (!RGUICore::IsBatchDrawing() || !camera || !volumeSettings) return;
    const CameraTag tag = Cameras::GetCameraTag(camera->GetCamera());
    // The flag is cleared only once a camera and a setting are there, so an earlier call that
    // returned above loses nothing. Switching on, off and on again sends the setting once and the
    // enabled state three times.
    if (std::exchange(isNeedUpdateSetting, false)) RBatchBloomPass::SetSetting(tag, volumeSettings->bloom);
    RBatchBloomPass::SetIsEnabled(tag, isUseVolume);
}

void RGUIVolume::SetVolumeAssetName(std::string_view assetName) {
    // The same name keeps the flag as it is, so the setting is not sent again. After a failed
    // lookup there is no setting to compare with, and the same name is looked up anew.
    if (volumeSettings && volumeSettings->name == assetName) return;
    isNeedUpdateSetting = true;
    volumeSettings.reset();
    if (const auto* setting = RBatchVolumeSettings::TryGetVolumeSetting(assetName)) {
        volumeSettings = *setting;
        return;
    }
    Log::Error("[RGUIVolume] SetVolumeAssetName，找不到对应的VolumeSetting，将导致后处理失败: {0}", assetName);
}

}  // namespace skiff
