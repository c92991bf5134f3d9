/*
 * Turns the pipeline's context into the host's draw, filter and cull settings, and records
 * fullscreen copies. A draw of renderers gathers its drawing settings first, then its filter, and
 * hands both to the host with a set of culling results. A copy to the back buffer sets the colour
 * conversion, binds the camera's target and then draws a shared quad, after which the camera's
 * matrices are put back. The override materials are static, so a setter's value holds for every
 * later reader until it is set again.
 */
#include "render/pipeline/util.h"

#include "host/base/log.h"
#include "host/gfx/graphics.h"
#include "render/objects/material_object.h"
#include "render/pipeline/pipeline_context.h"
#include "render/pipeline/render_target.h"
#include "render/pipeline/settings/settings.h"
#include "render/pipeline/shader_names.h"

namespace skiff {
namespace {

using host::PerObjectData;
using host::RenderQueueRange;
using host::SortingCriteria;

// A material that fails IsAlive yields an empty name, so the setters can log a null one without
// calling GetName on it.
std::string_view NameOf(const host::Material* material) {
    return IsAlive(material) ? std::string_view(material->GetName()) : "";
}

// Only the two common criteria are replaced, and only with the optimization switched on; any other
// criteria come back as they were given.
SortingCriteria TryGetOptimizeSortingCriteria(const PipelineContext& context, SortingCriteria criteria) {
    const auto& sort = context.optimize.sortSettting;
    if (!sort.useSortOptimize) return criteria;
    if (criteria == SortingCriteria::CommonTransparent) return sort.transparentSortingCriteria;
    return criteria == SortingCriteria::CommonOpaque ? sort.opaqueSortingCriteria : criteria;
}

// The layers add up as quality rises: Low admits none, Normal 128, Good 64 + 128 = 192, and
// Perfect 32 + 64 + 128 = 224.
RenderingLayerMask GetQualityLayers(SRPQualityLevel level) {
    using enum RenderingLayerMask;
    switch (level) {
        case SRPQualityLevel::Perfect: return DefaultLimitInPQ | DefaultLimitInGQ | DefaultLimitInNQ;
        case SRPQualityLevel::Good: return DefaultLimitInGQ | DefaultLimitInNQ;
        case SRPQualityLevel::Normal: return DefaultLimitInNQ;
        default: return {};
    }
}

}  // namespace

// Both materials are replaced on each call, so a null argument clears that override rather than
// keeping the old one.
void RenderPipelineUtil::SetOverrideMaterial(host::Material* opaqueMaterial, host::Material* transparentMaterial) {
    overrideOpaqueMaterial = opaqueMaterial;
    overrideTransparentMaterial = transparentMaterial;
    Log::Error("[RenderPipelineUtil]SetMainCameraOverrideMaterial: {0}, {1}", NameOf(opaqueMaterial),
               NameOf(transparentMaterial));
}

void RenderPipelineUtil::SetOverdrawMaterial(host::Material* material) {
    overdrawMaterial = material;
    Log::Error("[RenderPipelineUtil]SetOverdrawMaterial: {0}", NameOf(material));
}

void RenderPipelineUtil::SetOcculusionXRMaterial(RMaterial* material) {
    occulusionXRMaterial = material;
}

host::DrawingSettings RenderPipelineUtil::CreateDrawingSettings(const PipelineContext& context,
                                                                std::span<const host::ShaderTagId> shaderTagIdList,
                                                                SortingCriteria sortingCriteria) {
    // An empty tag list gives default settings that carry neither the camera nor a pass.
    // DrawRenderers does not test for this and goes on to draw with them.
    if (shaderTagIdList.empty()) {
        Log::Error("CreateDrawingSettings Error!");
        return {};
    }
    host::DrawingSettings settings(*context.camera, TryGetOptimizeSortingCriteria(context, sortingCriteria));
    for (const host::ShaderTagId tag : shaderTagIdList) settings.AddPassTag(tag);
    settings.perObjectData = PerObjectData::Lightmaps | PerObjectData::LightProbe | PerObjectData::ReflectionProbes |
                             PerObjectData::LightData;
    // Light indices are asked for only when the context counts additional lights.
    if (context.additionalLightCount > 0) settings.perObjectData |= PerObjectData::LightIndices;
    return settings;
}

// For example, the scene mask 1 + 8 = 9 becomes 9 + 128 = 137 at Normal quality. A UI camera is
// treated as Perfect whatever the setting, which gives 9 + 224 = 233. A mask without Default, such
// as ToonEdge alone, passes through unchanged.
host::FilteringSettings RenderPipelineUtil::CreateFilteringSettings(const PipelineContext& context,
                                                                    RenderQueueRange renderQueueRange, int layerMask,
                                                                    RenderingLayerMask renderingLayerMask) {
    if (HasAny(renderingLayerMask, RenderingLayerMask::Default))
        renderingLayerMask |=
            GetQualityLayers(context.isUIcamera ? SRPQualityLevel::Perfect : context.quality.qualityLevel);
    return {renderQueueRange, layerMask, static_cast<uint32_t>(renderingLayerMask)};
}

void RenderPipelineUtil::DrawRenderers(PipelineContext& context, const RendererDraw& draw,
                                       const host::CullingResults* cullingResults) {
    const bool isOpaque = draw.group == DrawGroup::Opaque;
    // Taking all queues widens the filter only: the sorting below still follows the draw's group.
    const RenderQueueRange queues = draw.isOfAllQueues ? RenderQueueRange::All()
                                    : isOpaque         ? RenderQueueRange::Opaque()
                                                       : RenderQueueRange::Transparent();
    host::DrawingSettings drawing = CreateDrawingSettings(
        context, draw.passTags, isOpaque ? SortingCriteria::CommonOpaque : SortingCriteria::CommonTransparent);
    // This must follow CreateDrawingSettings, which always fills in per-object data.
    if (!draw.hasPerObjectData) drawing.perObjectData = PerObjectData::None;
    drawing.overrideMaterial = draw.overrideMaterial;
    drawing.overrideMaterialPassIndex = draw.overridePassIndex;
    context.context->DrawRenderers(cullingResults ? *cullingResults : context.cullingResults, drawing,
                                   CreateFilteringSettings(context, queues, draw.layerMask, draw.renderingLayers));
}

void RenderPipelineUtil::GetCullingResults(const PipelineContext& context, bool isSimpleCull,
                                           host::CullingResults& results) {
    auto parameters = host::CullingParameters::FromCamera(*context.camera);
    parameters.shadowDistance = context.shadowSetting.shadowDistance;
    if (!context.shadowSetting.isSupportShadow) parameters.options &= ~host::CullingOptions::ShadowCasters;
    // Replaces the whole option set, so it has to come after the shadow caster change, and it
    // makes that change irrelevant for a simple cull.
    if (isSimpleCull) parameters.options = host::CullingOptions::None;
    results.Cull(parameters);
}

// The result is an index into the context's visibleLights, not a count among directional lights.
int RenderPipelineUtil::GetMainLightIndex(const PipelineContext& context) {
    int brightest = -1;
    // Starting at zero with a strict comparison means that a light of zero intensity is never
    // picked for brightness, and that the first of equals wins. Intensities 0.8, 1.5 and 1.5
    // without the sun give index 1.
    float greatestIntensity = 0;
    for (int i = 0; i < std::ssize(context.visibleLights); ++i) {
        const host::VisibleLight& visible = context.visibleLights[i];
        // The null test also keeps an entry without a light from matching a sun that is null.
        if (!visible.light || visible.lightType != host::LightType::Directional) continue;
        // The sun ends the search at once, however dim it is and whatever brighter light came
        // before it.
        if (visible.light == host::SceneLighting::Get().sun) return i;
        if (visible.light->intensity > greatestIntensity) {
            greatestIntensity = visible.light->intensity;
            brightest = i;
        }
    }
    return brightest;
}

void RenderPipelineUtil::BlitToBackBuffer(const PipelineContext& context, host::CommandBuffer& commandBuffer,
                                          const host::RenderTargetId& colorRT, host::Material* material) {
    // The keyword's id is looked up on the first call and kept.
    static const host::KeywordId conversion = host::PropertyToId(ShaderKeywordStrings::LinearToSRGBConversion);
    // The back buffer stores what it is given, so only linear colours need converting.
    commandBuffer.SetKeyword(conversion, host::Graphics::GetActiveColorSpace() == host::ColorSpace::Linear);
    const auto cameraTarget = host::RenderTargetId::CameraTarget();
    // The target is bound before the quad is recorded, because BlitInDrawMesh draws into whatever
    // is bound. Its depth is neither loaded nor stored, since the copy needs only colour.
    RenderTarget::WrapperTarget(commandBuffer, cameraTarget, RenderBufferAction::ColorOnlyStore(), cameraTarget,
                                RenderBufferAction::DepthNoLoadNoStore());
    BlitInDrawMesh(context, commandBuffer, colorRT, material);
}

void RenderPipelineUtil::BlitInDrawMesh(const PipelineContext& context, host::CommandBuffer& commandBuffer,
                                        const host::RenderTargetId& colorRT, host::Material* material) {
    commandBuffer.SetGlobalTexture(host::BuiltinIds::Get().mainTex, colorRT);
    // Identity matrices keep the camera's view and projection from moving the quad.
    commandBuffer.SetViewProjectionMatrices(Matrix4x4::Identity(), Matrix4x4::Identity());
    commandBuffer.SetViewport(context.camera->GetPixelRect());
    commandBuffer.DrawMesh(&GetFullscreenMesh(), Matrix4x4::Identity(), material);
    // Later draws in this command buffer would otherwise inherit the identity matrices. The
    // viewport and the global texture are not put back.
    RestoreCameraMatrices(context, commandBuffer);
}

void RenderPipelineUtil::RestoreCameraMatrices(const PipelineContext& context, host::CommandBuffer& commandBuffer) {
    commandBuffer.SetViewProjectionMatrices(context.camera->GetWorldToCameraMatrix(),
                                            context.camera->GetProjectionMatrix());
}

host::Mesh& RenderPipelineUtil::GetFullscreenMesh() {
    static Ref<host::Mesh> fullscreenMesh;
    // The quad is built on the first call and shared by all later ones; the static reference keeps
    // it alive, so callers must not release it.
    if (!fullscreenMesh) {
        fullscreenMesh = host::Graphics::MakeFullscreenQuad();
        fullscreenMesh->SetName("Fullscreen Quad");
        fullscreenMesh->UploadMeshData(true);
    }
    return *fullscreenMesh;
}

}  // namespace skiff
