/*
 * Turns stored settings into values that a frame can use: ordered cascade splits, counts and texel
 * sizes, and yes or no answers for effects and features. The shadow queries read the enums
 * directly, but the splits are in order only once `Update` has run. Feature switches are stored as
 * a list and looked up in a map built from it.
 */
#include "render/pipeline/settings/settings.h"

#include "render/pipeline/base_context.h"

namespace skiff {
namespace {

constexpr float kLeastSplit = 0.01f;
constexpr float kMostSplit = 50;
constexpr float kLeastSplitGap = 0.1f;

}  // namespace

void PipelineShadowSetting::Update() {
    if (shadowCascades == ShadowCascadesOption::FourCascades) {
        // Measured against the second split as it stands, before that one is adjusted. Splits of
        // 12, 10 and 23.35 give a first split of 9.9.
        csSplit1 = Clamp(csSplit1, kLeastSplit, csSplit2 - kLeastSplitGap);
        csSplit2 = Clamp(csSplit2, csSplit1 + kLeastSplitGap, csSplit3 - kLeastSplitGap);
        csSplit3 = Clamp(csSplit3, csSplit2 + kLeastSplitGap, kMostSplit);
        return;
    }
    // A single cascade has no split to place, so the value is fixed.
    csSplit1 = shadowCascades == ShadowCascadesOption::TwoCascades ? Clamp(csSplit1, kLeastSplit, kMostSplit) : 1;
    csSplit2 = csSplit3 = 0;
}

int PipelineShadowSetting::GetCascadesCount() const {
    return shadowCascades == ShadowCascadesOption::FourCascades  ? 4
           : shadowCascades == ShadowCascadesOption::TwoCascades ? 2
                                                                 : 1;
}

int PipelineShadowSetting::GetShadowmapResoulution() const {
    return shadowmapResolution == ShadowmapResolution::Resolution1024 ? 1024 : 2048;
}

bool PipelinePostProcessingSetting::IsOpenPostProcessing(const BasePipelineContext& context) const {
    // The complement of no flags has all bits set, so one enabled effect is enough.
    return IsOpenPostComponent(context, ~PostProcessingFlag{});
}

bool PipelinePostProcessingSetting::IsOpenPostComponent(const BasePipelineContext& context,
                                                        PostProcessingFlag flag) const {
    return HasAny(context.isUIcamera ? uiPostProcessing : scenePostProcessing, flag);
}

void FeaturesSettings::AddFeatureSetting(std::string_view featureName, BaseFeatureSetting featureSetting) {
    // The argument wins over the name inside the setting, which keeps key and value in step.
    featureSetting.featureName = featureName;
    featureSettingDic[std::string(featureName)] = std::move(featureSetting);
}

bool FeaturesSettings::IsQualityEnable(std::string_view featureName) const {
    const auto found = featureSettingDic.find(featureName);
    // An unknown name counts as switched off.
    return found != featureSettingDic.end() && found->second.enable;
}

void FeaturesSettings::Describe(host::FieldArchive& archive) {
    std::vector<BaseFeatureSetting> featureSettings;
    SKIFF_VISIT_FIELDS(archive, qualityLevel, featureSettings);
    // Of two entries with one name, the later replaces the earlier.
    for (const BaseFeatureSetting& setting : featureSettings) AddFeatureSetting(setting.featureName, setting);
}

}  // namespace skiff
