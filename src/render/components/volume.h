#pragma once

#include "host/render/volume.h"
#include "object/data/data_pool.h"
#include "render/batch/batch_settings.h"

namespace skiff {

struct VolumeItem {
    static constexpr std::string_view kPoolName = "RGUIVolumeComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Bool("isGlobal", isGlobal, true);
        f.Float("weight", weight, 1);
        f.Float("priority", priority);
        f.AssetPath("profile", abNameStrId, assetNameStrId, fields::AssetCheck::Exists);
    }

    bool isGlobal = true;
    float weight = 1;
    float priority = 0;
    int abNameStrId = -1;
    /// The profile, and the batch renderer's setting of the same name.
    int assetNameStrId = -1;
};
using RGUIVolumeComDataPool = ComDataPool<VolumeItem>;

/// Post-processing for the camera of its node. On the forward path it sets up a host volume, with a profile from a
/// bundle that must be loaded already.
class RGUIVolume final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::Volume;

    /// The volume of "GameRoot/UICamera"; null if it has none and is not to get one.
    static RGUIVolume* FindOnUICamera(bool isAddedIfMissing);

    void NoneReadInPool() override;
    void ReadInPool(int index) override;
    void Release() override;
    host::Component* GetComponent() const override { return volume.Get(); }

    void SetUseVolume(bool isUseVolume);
    /// Picks the batch renderer's setting, which takes effect at the next `SetUseVolume`. A name without one leaves
    /// the volume with none, and it then switches no bloom.
    void SetVolumeAssetName(std::string_view assetName);

    struct InspectorInfo {
        std::optional<RBatchVolumeSettings::VolumeSetting> settings;
    };
    /// A copy of what the inspector shows: the batch renderer's setting that the volume uses, if any.
    void GetInspectorInfo(InspectorInfo& info) const { info = {volumeSettings}; }

private:
    void BindHostVolume(const VolumeItem& item, bool isHostEnabled);

    Ref<host::Volume> volume;
    std::optional<RBatchVolumeSettings::VolumeSetting> volumeSettings;
    bool isNeedUpdateSetting = true;
};

}  // namespace skiff
