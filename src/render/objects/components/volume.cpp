/*
 * Sets up a host volume from a pool record: the settings are bound first, then the profile is
 * taken from its bundle if that is already loaded. After that, `SetUseVolume` only switches the
 * component, and `SetVolumeAssetName` only notes a name without touching the host volume.
 */
#include "render/objects/components/volume.h"

#include "host/scene/game_object.h"
#include "loading/asset_bundle.h"
#include "loading/bundle_cache.h"
#include "object/node_tree.h"
#include "render/pipeline/post/volume_components.h"

namespace skiff {

// The reads must follow the order of the fields in the record. Weight and priority have the same
// type, as do the two string ids, so swapping either pair would compile and give wrong values.
void VolumeItem::Read(RecordReader& in) {
    isGlobal = in.ReadBool();
    weight = in.ReadFloat();
    priority = in.ReadFloat();
    abNameStrId = in.ReadStringId();
    assetNameStrId = in.ReadStringId();
}

RGUIVolume* RGUIVolume::FindOnUICamera(bool isAddedIfMissing) {
    RGUINode* cameraNode = RGUINodeTree::GetNodeInGo(host::GameObject::Find("GameRoot/UICamera"));
    if (!cameraNode) return nullptr;
    return isAddedIfMissing ? cameraNode->GetOrAddCom<RGUIVolume>() : cameraNode->GetCom<RGUIVolume>();
}

void RGUIVolume::ReadInPool(int index) {
    const VolumeItem& item = RGUIVolumeComDataPool::GetItem(*this, index);
    const std::string_view assetName = rguiData->GetString(item.assetNameStrId);
    BindHostVolume(item, isEnabled);
    if (RGUIAssetBundle* bundle = WebGLBundleCache::PeekAssetBundle(rguiData->GetString(item.abNameStrId)))
        volume->sharedProfile = bundle->LoadAsset<PostProfile>(assetName);
}

void RGUIVolume::BindHostVolume(const VolumeItem& item, bool isHostEnabled) {
    volume = GetGameObject()->GetOrAddComponent<host::Volume>();
    volume->SetEnabled(isHostEnabled);
    // Cleared before `ReadInPool` looks for the bundle, so a component that is used again shows no
    // earlier profile when the bundle is not loaded.
    volume->sharedProfile = nullptr;
    volume->isGlobal = item.isGlobal;
    volume->weight = item.weight;
    volume->priority = item.priority;
}

void RGUIVolume::Release() {
    volume = nullptr;
    settingName.clear();
    isNeedUpdateSetting = true;
}

void RGUIVolume::SetUseVolume(bool isUseVolume) {
    SetIsEnabled(isUseVolume, true);
}

void RGUIVolume::SetVolumeAssetName(std::string_view assetName) {
    if (settingName == assetName) return;
    settingName = assetName;
    isNeedUpdateSetting = true;
}

}  // namespace skiff
