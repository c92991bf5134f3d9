/*
 * Draws a camera's scene in a fixed order, with the features' events between the stages.
 * EarlyDrawPass first lets features render into targets of their own, then binds the camera's
 * target or an intermediate one; DrawPass draws into whatever that left bound, so it has to run
 * afterwards. DrawPass also asks for the intermediate when the resolution is reduced, and makes
 * the final copy to the back buffer.
 */
#include "render/pipeline/forward/draw_pass.h"

#include "render/pipeline/features.h"
#include "render/pipeline/particle_calc.h"
#include "render/pipeline/pipeline_context.h"
#include "render/pipeline/settings/pipeline_resources.h"
#include "render/pipeline/settings/settings.h"
#include "render/pipeline/shader_names.h"
#include "render/pipeline/util.h"

namespace skiff {
namespace {

using Util = RenderPipelineUtil;
using PassTags = std::span<const host::ShaderTagId>;

// The edge pass shares a list with the colour passes, so UI edges are drawn in the same call as
// the fills, not in a sweep afterwards as DrawEdges does.
const host::ShaderTagId kUIEdgePasses[] = {ShaderTagIds::Forward, ShaderTagIds::SRPDefaultUnlit,
                                           ShaderTagIds::ToonEdge};
const PassTags kEdgePasses(&ShaderTagIds::ToonEdge, 1);
const PassTags kXRayPasses(&ShaderTagIds::XRay, 1);

void DrawLit(PipelineContext& context, DrawGroup group, const Ref<host::Material>& overrideMaterial) {
    Util::DrawRenderers(context, {.group = group,
                                  .passTags = ShaderTagIds::kColorPasses,
                                  .layerMask = context.camera->GetCullingMask(),
                                  .overrideMaterial = overrideMaterial.Get()});
}

void DrawPlain(PipelineContext& context, DrawGroup group, PassTags passes, RenderingLayerMask layers) {
    Util::DrawRenderers(context, {.group = group,
                                  .passTags = passes,
                                  .renderingLayers = layers,
                                  .layerMask = context.camera->GetCullingMask(),
                                  .hasPerObjectData = false});
}

void DrawEdges(PipelineContext& context, DrawGroup group) {
    // Turning edges off wins over forcing them. Forcing picks renderers by the Default layer
    // instead of the ToonEdge one.
    if (Util::isForceAllToonEdgeDisable) return;
    DrawPlain(context, group, kEdgePasses,
              Util::isForceAllToonEdge ? RenderingLayerMask::Default : RenderingLayerMask::ToonEdge);
}

void DrawSky(PipelineContext& context) {
    ISkybox* overrideSkybox = Features::Instance().GetOVerrideSkybox();
    const bool clearsWithSky = context.camera->GetClearFlags() == host::CameraClearFlags::Skybox;
    // The main camera gets the override sky even if it doesn't clear with a sky; other cameras
    // need the clear flag. While an override exists, the host's sky isn't drawn at all.
    if (overrideSkybox && (clearsWithSky || context.isMainCamera)) overrideSkybox->Draw(context);
    if (!overrideSkybox && clearsWithSky) context.context->DrawSkybox();
}

void DrawOpaques(PipelineContext& context) {
    DrawLit(context, DrawGroup::Opaque, Util::overrideOpaqueMaterial);
    DrawEdges(context, DrawGroup::Opaque);
    // What shows through walls is drawn after them and before itself, so that only walls are in front of it.
    DrawPlain(context, DrawGroup::Opaque, kXRayPasses, RenderingLayerMask::OcclusionXR);
    // Transparent renderers get their see-through pass here too, though their own colours wait for
    // DrawTransparents.
    DrawPlain(context, DrawGroup::Transparent, kXRayPasses, RenderingLayerMask::OcclusionXR);
    DrawPlain(context, DrawGroup::Opaque, ShaderTagIds::kColorPasses, RenderingLayerMask::OcclusionXR);
    DrawSky(context);
}

void DrawTransparents(PipelineContext& context) {
    DrawPlain(context, DrawGroup::Transparent, ShaderTagIds::kColorPasses, RenderingLayerMask::OcclusionXR);
    // This holds for a main camera without an override even if nobody asks for overdraw: a null
    // overdrawMaterial then leaves renderers their own materials.
    const bool showsOverdraw = context.isMainCamera && !Util::overrideTransparentMaterial;
    DrawLit(context, DrawGroup::Transparent,
            showsOverdraw ? Util::overdrawMaterial : Util::overrideTransparentMaterial);
    DrawEdges(context, DrawGroup::Transparent);
}

void DrawUI(PipelineContext& context) {
    DrawPlain(context, DrawGroup::Transparent,
              Util::isForceAllToonUIEdgeDisable ? PassTags(ShaderTagIds::kColorPasses) : kUIEdgePasses,
              RenderingLayerMask::Default);
}

}  // namespace

void EarlyDrawPass::Execute(ProcessStep processStep, PipelineContext& context) {
    if (processStep != ProcessStep::CamerRender) return;
    // This runs before the camera's target is bound, as these features may push and pop their own,
    // like the casters of ZQShadowProject.
    Features::Instance().Execute(PassEvent::BeforeEarlyDrawPass, context);
    if (!HasAny(context.camerasAttributeFlag, AttributeFlag::Intermediate)) {
        renderTarget.PushCamera(context);
    } else if (HasAny(context.camerasAttributeFlag, AttributeFlag::OverrideIntermediate) &&
               renderTarget.GetOverrideIntermediate()) {
        // The override is used only if it was both asked for and supplied; failing that, the
        // ordinary intermediate takes its place.
        renderTarget.PushOverrideIntermediate(context);
    } else {
        renderTarget.PushIntermediate(context);
    }
}

void DrawPass::Execute(ProcessStep processStep, PipelineContext& context) {
    if (processStep == ProcessStep::MonitorRenderBegin) ParticleCalc::Instance().OnMonitorRenderBegin();
    if (processStep != ProcessStep::CamerRender) return;

    Features& features = Features::Instance();
    renderTarget.SetFinalBlit(this);
    if (!context.isUIcamera) {
        features.Execute(PassEvent::BeforeRenderingOpaques, context);
        DrawOpaques(context);
        // The copy comes after the opaque draws, whose depth it takes, and before the
        // AfterRenderingOpaques features, which can then sample it.
        depthMap.CopyDepthMap(context);
        features.Execute(PassEvent::AfterRenderingOpaques, context);
    }
    ParticleCalc::Instance().OnCameraRenderBegin(context);
    features.Execute(PassEvent::BeforeRenderingTransparents, context);
    context.isUIcamera ? DrawUI(context) : DrawTransparents(context);
    features.Execute(PassEvent::AfterRenderingTransparents, context);
}

AttributeFlag DrawPass::GetAttributeFlag(const PipelineContext& context) const {
    const PipelineQualitySetting& quality = context.quality;
    // Drawing at less than full size needs a target to scale up from. A full main resolution still
    // counts as reduced if the transparents are set lower.
    const bool isMainReduced = quality.mainCameraResolution != RtDimensionSize::Full ||
                               quality.mainCameraTransparentResolution < quality.mainCameraResolution;
    const bool isReduced = (context.isMainCamera && isMainReduced) ||
                           (context.isUIcamera && quality.uiCameraResolution != RtDimensionSize::Full);
    return isReduced ? AttributeFlag::Intermediate : AttributeFlag{};
}

// Execute hands this object to SetFinalBlit for this copy, so it has to live until the camera's
// blit is done.
void DrawPass::BlitToBackBuffer(PipelineContext& context, const host::RenderTargetId& colorRT) {
    Util::BlitToBackBuffer(context, *CommandScope(context, "FinalBlit"), colorRT,
                           context.TryGetSharedMaterial(context.resources.builtinShaders.finalBlit));
}

}  // namespace skiff
