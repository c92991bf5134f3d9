/*
 * Reads the rendering settings, and starts and stops the features they list. A forward frame calls
 * GetSetting, which hands the context its values for the frame and restarts the features when
 * something is dirty. What was started is kept in lastRenderFeautes, apart from the editable
 * renderFeatures, so that Stop also reaches a feature already taken off the list.
 */
#include "render/pipeline/pipeline_asset.h"

#include <algorithm>

#include "render/pipeline/pipeline.h"
#include "render/pipeline/pipeline_context.h"

namespace skiff {

const host::AssetType QelRenderPipelineAsset::kAssetType{"pipeline", host::ReadFields<QelRenderPipelineAsset>};

void QelRenderPipelineAsset::Describe(host::FieldArchive& archive) {
    SKIFF_VISIT_FIELDS(archive, builtinResources, userResources, srpFeaturesSetting, featuresSetting, terrainSetting,
                       clusterSetting, cullingSetting, modulesSetting, lodSetting, optimizeSetting, gpuDrivenFlag,
                       depthmap, shadow, postProcessing, quality, analyzeSetting);
    archive.List("renderFeatures", [&] { renderFeatures.push_back(BaseScriptableRender::Create(archive)); });
    SKIFF_VISIT_FIELDS(archive, resetFrameTime);
}

Ref<host::RenderPipeline> QelRenderPipelineAsset::CreatePipeline() {
    // The flag makes the next GetSetting start the features afresh for the new pipeline.
    MarkDirty();
    return MakeRef<QelRenderPipeline>(*this);
}

void QelRenderPipelineAsset::MarkDirty() {
    isDirty = true;
    terrainSetting.MarkDirty();
    clusterSetting.MarkDirty();
    lodSetting.MarkDirty();
    modulesSetting.MarkDirty();
}

void QelRenderPipelineAsset::GetSetting(PipelineContext& context) {
    context.srpFeaturesSettings = srpFeaturesSetting ? &*srpFeaturesSetting : nullptr;
    context.depthMapOption = depthmap;
    context.gpuDrivenFlag = gpuDrivenFlag;
    // Must come before the flag is cleared, since it reads it.
    TryAddConfigureFeatures();
    isDirty = false;
    shadow.Update();
}

void QelRenderPipelineAsset::TryAddConfigureFeatures() {
    // Polls the features that were started. One newly added to renderFeatures does not cause a
    // restart by itself, hence MarkDirty.
    if (!isDirty && std::ranges::none_of(lastRenderFeautes, [](const auto& feature) { return feature->isDirty; }))
        return;
    StopFeatures();
    for (const Ref<BaseScriptableRender>& feature : renderFeatures) {
        // Empty entries stay out of lastRenderFeautes, whose elements are called without a test.
        if (!feature) continue;
        feature->Startup();
        lastRenderFeautes.push_back(feature);
    }
}

void QelRenderPipelineAsset::StopFeatures() {
    for (const Ref<BaseScriptableRender>& feature : lastRenderFeautes) feature->Stop();
    lastRenderFeautes.clear();
}

void QelRenderPipelineAsset::FreeResources() {
    StopFeatures();
    renderFeatures.clear();
}

const BasePipelineResources::LayerNames& QelRenderPipelineAsset::GetRenderingLayerMaskNames() const {
    builtinResources.GetRenderingLayerMaskNames(layerMaskNames);
    if (userResources) userResources->GetRenderingLayerMaskNames(layerMaskNames);
    return layerMaskNames;
}

}  // namespace skiff
