/*
 * Answers which features a profile allows, from a list of setting objects that `Describe` fills by
 * feature name. `IsQualityEnable` matches on that stored name and caches the result, while `Find`
 * matches on the C++ class of the setting itself. After the list or an `active` switch changes,
 * `MarkDirty` has to run before the cached answers follow.
 */
#include "render/pipeline/settings/features_profile.h"

#include <algorithm>

#include "core/type_name.h"

namespace skiff {
namespace {

// A name without a class of its own gets the plain base, which still carries the name and switch
// that `IsQualityEnable` needs.
Ref<SrpFeaturesComponent> CreateSetting(std::string_view feature) {
    if (feature == "CharacterLightFeature") return MakeRef<CharacterLightSetting>();
    if (feature == "SrpCurvedSurfaceFeature") return MakeRef<SrpCurvedSurfaceSetting>();
    if (feature == "SrpMatHeightFog") return MakeRef<SrpMatHeightFogSetting>();
    if (feature == "SrpPlantsRenderer") return MakeRef<SrpPlantsRendererSetting>();
    if (feature == "WaterToolFeature") return MakeRef<WaterToolSetting>();
    if (feature == "ToolParamsSetting") return MakeRef<SrpToolParamsSetting>();
    return MakeRef<SrpFeaturesComponent>();
}

}  // namespace

bool SrpFeaturesProfile::IsQualityEnable(std::string_view /*featureName*/, const std::type_info& typeFeature) {
    // Inserting false first means that a feature that is not listed is cached too, and the list is
    // searched once per type.
    const auto [answer, isNew] = qualityEnableDic.try_emplace(typeFeature, false);
    if (isNew) {
        const std::string name = GetTypeName(typeFeature);
        const auto found = std::ranges::find_if(
            components, [&](const auto& component) { return component && component->typeFeatureFullName == name; });
        // The first component with the name decides; a later duplicate has no say.
        answer->second = found != components.end() && (*found)->active;
    }
    return answer->second;
}

void SrpFeaturesProfile::MarkDirty() {
    isDirty = true;
    std::erase(components, nullptr);
    qualityEnableDic.clear();
}

SrpFeaturesComponent* SrpFeaturesProfile::Find(const std::type_info& type) const {
    for (const Ref<SrpFeaturesComponent>& component : components) {
        SrpFeaturesComponent* setting = component.Get();
        // The exact match is what makes the `static_cast` in `GetCom` valid.
        if (setting && typeid(*setting) == type) return setting;
    }
    return nullptr;
}

void SrpFeaturesProfile::Describe(host::FieldArchive& archive) {
    SKIFF_VISIT_FIELDS(archive, qualityLevel);
    archive.List("components", [&] {
        std::string feature;
        archive.Field("feature", feature);
        if (feature.empty()) archive.Refuse("feature", "it needs the name of a feature's class");
        SrpFeaturesComponent& setting = *components.emplace_back(CreateSetting(feature));
        setting.typeFeatureFullName = feature;
        archive.Field("active", setting.active);
        archive.Field("displayName", setting.displayName);
    });
}

}  // namespace skiff
