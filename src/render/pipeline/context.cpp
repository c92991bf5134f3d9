/*
 * Ties a context to its pipeline asset: it takes the asset's settings, resets light data for each
 * camera and answers the base class's quality questions from `quality`. It also owns one shared
 * material per shader until `OnPipelineDispose`.
 */
#include "render/pipeline/context.h"

#include "render/pipeline/buffer_action.h"
#include "render/pipeline/pipeline_asset.h"

namespace skiff {

PipelineContext::PipelineContext(QelRenderPipelineAsset& asset)
    : setting(&asset),
      resources(asset.builtinResources),
      quality(asset.quality),
      optimize(asset.optimizeSetting),
      postProcessing(asset.postProcessing),
      shadowSetting(asset.shadow),
      cullingSetting(asset.cullingSetting) {}

void PipelineContext::OnCameraRenderBegin() {
    BasePipelineContext::OnCameraRenderBegin();
    visibleLights = {};
    // -1 stands for no main light, as 0 is a valid index.
    mainLightIndex = -1;
    additionalLightCount = 0;
}

void PipelineContext::AssemblySetting() {
    setting->GetSetting(*this);
    // This switch is static, so it applies to every `RenderBufferAction`, not just those of this
    // context.
    RenderBufferAction::isEnableOptimize = optimize.useRenderBuffAction;
}

void PipelineContext::OnPipelineDispose() {
    // Materials are destroyed explicitly, before the map lets go of its references.
    for (const auto& [shader, material] : sharedMaterials) material->Destroy();
    sharedMaterials.clear();
    camera = nullptr;
}

host::Material* PipelineContext::TryGetSharedMaterial(const Ref<host::Shader>& shader) {
    if (!shader) return nullptr;
    // A new shader gets an empty entry here, filled below. Callers share the material, so a change
    // by one is seen by all.
    Ref<host::Material>& material = sharedMaterials[shader];
    if (!material) material = MakeRef<host::Material>(shader.Get());
    return material.Get();
}

bool PipelineContext::GetIsUseHdr() const {
    return quality.isHDR;
}

SRPQualityLevel PipelineContext::GetUseQualityLevel() const {
    return quality.qualityLevel;
}

RtDimensionSize PipelineContext::GetUseMainCameraResolution() const {
    return quality.mainCameraResolution;
}

RtDimensionSize PipelineContext::GetUseUICameraResolution() const {
    return quality.uiCameraResolution;
}

ColorRtForamt PipelineContext::GetUseHdrColorFormat() const {
    return quality.hdrColorFormat;
}

ColorRtForamt PipelineContext::GetUseColorFormat() const {
    return quality.colorFormat;
}

}  // namespace skiff
