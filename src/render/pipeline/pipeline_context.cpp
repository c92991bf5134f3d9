/*
 * Gives the forward renderer one place to read the asset, the current camera's lights and the
 * quality choices from. AssemblySetting refreshes the settings as a frame begins,
 * OnCameraRenderBegin clears the lights for the next camera, and OnPipelineDispose destroys the
 * cached materials. The quality getters look up the selected level at each call, so a change of
 * level shows at the next question.
 */
#include "render/pipeline/pipeline_context.h"

#include "render/batch/batch_settings.h"
#include "render/batch/command_buffer.h"
#include "render/pipeline/buffer_action.h"
#include "render/pipeline/pipeline_asset.h"

namespace skiff {

// The groups are references into the asset, so an edit to one is seen without a copy. The features
// profile, depth map option and GPU flag are set by GetSetting instead.
PipelineContext::PipelineContext(QelRenderPipelineAsset& asset)
    : setting(&asset),
      resources(asset.builtinResources),
      quality(asset.quality),
      optimize(asset.optimizeSetting),
      postProcessing(asset.postProcessing),
      shadowSetting(asset.shadow),
      cullingSetting(asset.cullingSetting),
      featuresSetting(asset.featuresSetting),
      terrainSetting(asset.terrainSetting),
      clusterSetting(asset.clusterSetting),
      modulesSetting(asset.modulesSetting),
      lodSetting(asset.lodSetting),
      analyzeSetting(asset.analyzeSetting),
      renderFeatures(asset.renderFeatures) {}

void PipelineContext::OnCameraRenderBegin() {
    BasePipelineContext::OnCameraRenderBegin();
    // Cleared so that this camera cannot go on with the lights of the one before.
    visibleLights = {};
    mainLightIndex = -1;
    additionalLightCount = 0;
}

void PipelineContext::AssemblySetting() {
    setting->GetSetting(*this);
    RenderBufferAction::isEnableOptimize = optimize.useRenderBuffAction;
}

void PipelineContext::OnPipelineDispose() {
    // Destroyed explicitly before the references go, so a pointer handed out earlier must not be
    // used after this.
    for (const auto& [shader, material] : sharedMaterials) material->Destroy();
    sharedMaterials.clear();
    camera = nullptr;
}

host::Material* PipelineContext::TryGetSharedMaterial(const Ref<host::Shader>& shader) {
    if (!shader) return nullptr;
    // For a new shader the lookup inserts an empty entry, and the reference lets the next line
    // fill it in place.
    Ref<host::Material>& material = sharedMaterials[shader];
    if (!material) material = MakeRef<host::Material>(shader.Get());
    return material.Get();
}

void PipelineContext::ExecuteCommandBuffer(RBatchCommandBuffer& cmd) {
    // The render context is null between frames, so a buffer with a host side may be passed here
    // only during one.
    if (cmd.GetHostCmd()) context->ExecuteCommandBuffer(*cmd.GetHostCmd());
}

bool PipelineContext::GetIsUseHdr() const {
    const RBatchPipelineSetting* selected = RBatchPipelineSettings::GetUseSetting();
    // With isHDR false in the selected level and true in the asset, the answer is false.
    return selected ? selected->isHDR : quality.isHDR;
}

SRPQualityLevel PipelineContext::GetUseQualityLevel() const {
    return RBatchPipelineSettings::GetUseSetting() ? RBatchPipelineSettings::GetQualityLevel() : quality.qualityLevel;
}

RtDimensionSize PipelineContext::GetUseMainCameraResolution() const {
    const RBatchPipelineSetting* selected = RBatchPipelineSettings::GetUseSetting();
    return selected ? selected->mainCameraResolution : quality.mainCameraResolution;
}

RtDimensionSize PipelineContext::GetUseUICameraResolution() const {
    const RBatchPipelineSetting* selected = RBatchPipelineSettings::GetUseSetting();
    return selected ? selected->uiCameraResolution : quality.uiCameraResolution;
}

ColorRtForamt PipelineContext::GetUseHdrColorFormat() const {
    const RBatchPipelineSetting* selected = RBatchPipelineSettings::GetUseSetting();
    return selected ? selected->hdrColorFormat : quality.hdrColorFormat;
}

ColorRtForamt PipelineContext::GetUseColorFormat() const {
    const RBatchPipelineSetting* selected = RBatchPipelineSettings::GetUseSetting();
    return selected ? selected->colorFormat : quality.colorFormat;
}

}  // namespace skiff
