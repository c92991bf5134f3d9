#pragma once

#include <typeindex>
#include <unordered_map>

#include "host/bundle/field_archive.h"
#include "render/pipeline/types.h"

namespace skiff {

/// The setting of one type of feature.
class SrpFeaturesComponent : public RefCounted {
public:
    /// The class of the feature, without namespaces.
    std::string typeFeatureFullName;
    bool active = true;
    std::string displayName;
    bool isDirty = true;
};

class CharacterLightSetting final : public SrpFeaturesComponent {};
/// The settings of a tool feature that draws nothing; kept so that stored profiles that name it still load.
class SrpToolParamsSetting final : public SrpFeaturesComponent {};
class SrpCurvedSurfaceSetting final : public SrpFeaturesComponent {};
class SrpMatHeightFogSetting final : public SrpFeaturesComponent {};
class SrpPlantsRendererSetting final : public SrpFeaturesComponent {};
class WaterToolSetting final : public SrpFeaturesComponent {};

/// The features that may run at a quality level. One that it does not list may not.
class SrpFeaturesProfile {
public:
    /// The answer for a type is remembered until `MarkDirty`. The name only says who asks: a type answers the same
    /// under every name.
    bool IsQualityEnable(std::string_view featureName, const std::type_info& typeFeature);
    /// Call it after a change.
    void MarkDirty();

    // These go by the exact class of the setting.
    bool Has(const std::type_info& type) const { return Find(type) != nullptr; }
    template <class T>
    T* GetCom() const {
        return static_cast<T*>(Find(typeid(T)));
    }

    void Describe(host::FieldArchive& archive);

    SRPQualityLevel qualityLevel = SRPQualityLevel::Perfect;
    std::vector<Ref<SrpFeaturesComponent>> components;
    bool isDirty = true;

private:
    SrpFeaturesComponent* Find(const std::type_info& type) const;

    std::unordered_map<std::type_index, bool> qualityEnableDic;
};

}  // namespace skiff
