/*
 * Implements the render features that a pipeline asset lists: a material pass over the camera's
 * picture, a second draw of culled renderers, and ambient occlusion. Create reads a feature from
 * an archive, Startup registers it, and Execute then runs at the chosen pass event. The first two
 * kinds turn their names into ids and pass indices lazily, when Execute finds isDirty set. Work
 * that binds another target ends by giving the camera's back, through RevertRenderTarget after
 * blits or Pop after a push.
 */
#include "render/pipeline/features/scriptable.h"

#include "render/pipeline/pipeline_context.h"
#include "render/pipeline/render_target.h"
#include "render/pipeline/render_textures.h"
#include "render/pipeline/settings/pipeline_resources.h"
#include "render/pipeline/util.h"

namespace skiff {
namespace {

using host::PropertyToId;

struct OcclusionIds {
    host::PropertyId params = PropertyToId("_SSAOParams");
    RenderTargetHandle first{"_SSAO_OcclusionTexture1"};
    RenderTargetHandle second{"_SSAO_OcclusionTexture2"};
    host::PropertyId texture = PropertyToId("_ScreenSpaceOcclusionTexture");
    host::PropertyId color = PropertyToId("_ScreenSpaceOcclusionColor");
    host::KeywordId keyword = PropertyToId("_SCREEN_SPACE_OCCLUSION");
};
const OcclusionIds occlusion;

// The values are pass indices of the occlusion material, 0 to 3, so their order has to match the
// order of passes in its shader.
enum OcclusionPass { kEstimate, kBlurHorizontal, kBlurVertical, kFinish };

// The result views passName itself unless that is empty, so it must not outlive the string.
std::string_view OrForward(const std::string& passName) {
    return passName.empty() ? ShaderPassName::Forward : passName;
}

}  // namespace

// The type is read first because it decides which class is built; then come the shared fields, and
// Describe adds those of the kind. The feature isn't registered until Startup.
Ref<BaseScriptableRender> BaseScriptableRender::Create(host::FieldArchive& archive) {
    std::string type;
    archive.Field("type", type);
    Ref<BaseScriptableRender> feature;
    if (type == "ScriptableRenderFeature") feature = MakeRef<ScriptableRenderFeature>();
    if (type == "ScriptableRenderObjects") feature = MakeRef<ScriptableRenderObjects>();
    if (type == "SSAO") feature = MakeRef<SSAO>();
    if (!feature) archive.Refuse("type", "it must be ScriptableRenderFeature, ScriptableRenderObjects or SSAO");
    archive.Fields("cameraTagFlag, passEvent, isExecuteInEditMode, attributeFlag", feature->cameraTagFlag,
                   feature->passEvent, feature->isExecuteInEditMode, feature->attributeFlag);
    feature->Describe(archive);
    return feature;
}

void BaseScriptableRender::Startup() {
    // Taking the old registration away first lets Startup be called again: the feature moves to
    // its present camera tag and pass event instead of being listed under the old ones as well.
    Stop();
    Features::Instance().AddFeature(this, cameraTagFlag, passEvent, isExecuteInEditMode);
}

void ScriptableRenderFeature::Describe(host::FieldArchive& archive) {
    SKIFF_VISIT_FIELDS(archive, renderType, material, passName, cmdName, renderTextureName, rtDimensionSize,
                       colorRtForamt);
}

void ScriptableRenderFeature::Execute(PassEvent, PipelineContext& context) {
    // Returning before isDirty is touched leaves the lookup pending until there is a material to
    // search.
    if (!material) return;
    if (std::exchange(isDirty, false)) {
        rtHandle = RenderTargetHandle(renderTextureName);
        passIndex = material->FindPass(passName);
    }

    RenderTarget& renderTarget = *RenderTarget::Instance();
    const host::RenderTargetId source = renderTarget.GetActiveColorRT();
    CommandScope commands(context, cmdName);
    if (renderType == RenderType::GenerateRT) {
        commands->GetTemporaryRT(rtHandle.id, RenderTextures::GetColorRtDescriptor(context, rtDimensionSize, false),
                                 host::FilterMode::Bilinear);
        commands->Blit(source, rtHandle.Identifier(), material.Get(), passIndex);
    } else if (renderTarget.HasPicture()) {
        // ProcessIRT reads one intermediate and writes the next, because a pass can't sample the
        // target that it writes. Without a picture, neither branch records a blit.
        commands->Blit(source,
                       ToTargetId(renderTarget.NextIntermediateColorRT(context, RenderBufferAction::ColorOnlyStore())),
                       material.Get(), passIndex);
    }
    commands.Execute();
    // A blit leaves its destination bound without the depth that later draws test against.
    renderTarget.RevertRenderTarget(context);
}

void ScriptableRenderObjects::Describe(host::FieldArchive& archive) {
    SKIFF_VISIT_FIELDS(archive, layer, renderingLayerMask, isDrawkybox, overrideOpaqueMaterial, overrideOpaquePassName,
                       overrideTransparentMaterial, overrideTransparentPassName, cmdName, isOffPerObjectData,
                       isRenderToRT, renderTextureName, rtDimensionSize, colorRtForamt);
}

// Both names go into one list, which the opaque and the transparent draw share. With an empty
// opaque name and a transparent name X, the list is Forward and X, and both groups are picked by
// both tags. If the two come to the same name, it is listed once.
void ScriptableRenderObjects::Refresh() {
    const std::string_view opaquePass = OrForward(overrideOpaquePassName);
    const std::string_view transparentPass = OrForward(overrideTransparentPassName);
    shaderTagIdList = {PropertyToId(opaquePass)};
    if (transparentPass != opaquePass) shaderTagIdList.push_back(PropertyToId(transparentPass));
    rtHandle = RenderTargetHandle(renderTextureName);
    // Without a name, no pass is found, and the override material draws all of its passes.
    if (overrideOpaqueMaterial) opaquePassIndex = overrideOpaqueMaterial->FindPass(overrideOpaquePassName);
    if (overrideTransparentMaterial)
        transparentPassIndex = overrideTransparentMaterial->FindPass(overrideTransparentPassName);
}

void ScriptableRenderObjects::Execute(PassEvent, PipelineContext& context) {
    if (std::exchange(isDirty, false)) Refresh();
    RenderTarget& renderTarget = *RenderTarget::Instance();
    if (isRenderToRT) {
        const Vector2Int size = RenderTextures::GetRenderTextureSize(rtDimensionSize);
        // This scope ends with the statement, which gets the allocation out before PushColorRt
        // binds the temporary. The temporary has a depth buffer of its own, so renderers are
        // tested against one another and not against the camera's scene.
        CommandScope(context, "Reflection")
            ->GetTemporaryRT(rtHandle.id,
                             {size.x, size.y, RenderTextures::GetRenderTextureFormat(colorRtForamt, false),
                              ToUnderlying(DepthBit::Depth16)},
                             host::FilterMode::Bilinear);
        renderTarget.PushColorRt(context, rtHandle.Identifier(), RenderBufferAction::ColorOnlyStoreClearAll());
    }
    DrawOpaque(context);
    if (isDrawkybox) DrawSkybox(context);
    DrawTransparent(context);
    if (isRenderToRT) renderTarget.Pop(context);
}

void ScriptableRenderObjects::DrawOpaque(PipelineContext& context) {
    RenderPipelineUtil::DrawRenderers(context, {DrawGroup::Opaque, shaderTagIdList, renderingLayerMask, layer,
                                                !isOffPerObjectData, overrideOpaqueMaterial.Get(), opaquePassIndex});
}

void ScriptableRenderObjects::DrawTransparent(PipelineContext& context) {
    RenderPipelineUtil::DrawRenderers(
        context, {DrawGroup::Transparent, shaderTagIdList, renderingLayerMask, layer, !isOffPerObjectData,
                  overrideTransparentMaterial.Get(), transparentPassIndex});
}

void ScriptableRenderObjects::DrawSkybox(PipelineContext& context) {
    // An override skybox is drawn whatever the camera's clear flags are; the host's own only when
    // the camera clears with it.
    if (ISkybox* overrideSkybox = Features::Instance().GetOVerrideSkybox()) {
        overrideSkybox->Draw(context);
    } else if (context.camera->GetClearFlags() == host::CameraClearFlags::Skybox) {
        context.context->DrawSkybox();
    }
}

void SSAO::Describe(host::FieldArchive& archive) {
    SKIFF_VISIT_FIELDS(archive, useSSAO, intensity, samleRadius, sampleCount, rtSize, color);
}

void SSAO::Execute(PassEvent, PipelineContext& context) {
    host::Material* material = useSSAO ? context.resources.featureMaterials.ssao.Get() : nullptr;
    CommandScope commands(context, "SSAO");
    // The keyword outlasts this camera, so it is turned off by command, or later shaders would go
    // on sampling occlusion that wasn't made for them.
    if (!material) return commands->SetKeyword(occlusion.keyword, false);
    // The size goes over as a fraction: an enum value of 50 becomes 0.5.
    material->SetVector(occlusion.params,
                        {intensity, samleRadius, static_cast<float>(rtSize) / 100, static_cast<float>(sampleCount)});

    RenderTarget& renderTarget = *RenderTarget::Instance();
    const host::RenderTextureDescriptor descriptor = RenderTextures::GetColorRtDescriptor(context, rtSize, false);
    const host::RenderTargetId first = occlusion.first.Identifier(), second = occlusion.second.Identifier();
    commands->GetTemporaryRT(occlusion.first.id, descriptor, host::FilterMode::Bilinear);
    // The two textures take turns, since a blit can't read its own target: estimate into first,
    // horizontal blur into second, vertical blur back into first, finish into second, which is the
    // one that gets published.
    commands->Blit(renderTarget.GetActiveColorRT(), first, material, kEstimate);
    commands->GetTemporaryRT(occlusion.second.id, descriptor, host::FilterMode::Bilinear);
    commands->Blit(first, second, material, kBlurHorizontal);
    commands->Blit(second, first, material, kBlurVertical);
    commands->Blit(first, second, material, kFinish);
    commands->SetGlobalTexture(occlusion.texture, second);
    commands->SetGlobalColor(occlusion.color, color);
    // Only the passes that follow read the occlusion; its own passes run without the keyword.
    commands->SetKeyword(occlusion.keyword, true);
    commands.Execute();
    renderTarget.RevertRenderTarget(context);
}

void SSAO::Execute(ProcessStep processStep, PipelineContext& context) {
    // The texture goes back to the pool with the camera's other temporaries, and its next user means something else.
    if (processStep == ProcessStep::CamerRenderEnd)
        CommandScope(context, "SSAO")->SetGlobalTexture(occlusion.texture, {});
}

}  // namespace skiff
