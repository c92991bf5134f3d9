/*
 * Projects shadows in two steps that share one texture and one view. At the early event the
 * casters are rendered from the projector into the shadow texture, which is published as a global;
 * at the later event the receivers are drawn with the projector's material, which is given the
 * matrix of that same view. Both steps use the same culling results, and in the UI the feature
 * makes its own.
 */
#include "render/pipeline/features/shadow_project_feature.h"

#include "object/engine_layers.h"
#include "render/batch/batch_engine.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/pipeline_context.h"
#include "render/pipeline/render_target.h"
#include "render/pipeline/render_textures.h"
#include "render/pipeline/shader_names.h"

namespace skiff {
namespace {

constexpr std::string_view kTextureName = "_ProjectionShadowTexture";
const host::PropertyId textureId = host::PropertyToId(kTextureName);

}  // namespace

ZQShadowProject::ZQShadowProject() : castShadowLayerMask(ShiftLeft(1, RGameLayers::GetUI3D())) {}

void ZQShadowProject::SetProjector(host::Projector* value, host::Material* casterMaterial, RtDimensionSize size) {
    Projection::SetProjector(value);
    overrideMaterial = casterMaterial;
    rtDimensionSize = size;
}

void ZQShadowProject::Dispose() {
    host::ShaderGlobals& globals = host::ShaderGlobals::Get();
    // The global is cleared only while it still holds this texture, because the other projector
    // may have put its own there since.
    if (shadowRt && globals.GetTexture(textureId) == shadowRt->GetHostTexture()) globals.SetTexture(textureId, nullptr);
    RenderTextures::Release(shadowRt);
}

void ZQShadowProject::Execute(PassEvent passEvent, PipelineContext& context) {
    if (!projector) return;
    // This is a reference, bound before the UI culls below, so it sees what Cull then fills in.
    // Those results stay in the member for the receivers' event.
    const host::CullingResults& culled = isInUI ? cullingResults : context.cullingResults;
    if (passEvent == PassEvent::BeforeEarlyDrawPass) {
        if (isInUI) {
            host::CullingParameters parameters = GetCullingParameters(context);
            // The caster layer is added back even if the projector ignores it: with a caster mask
            // of 32 and ignoreLayers of 32, the inverse drops that bit and the OR restores it.
            parameters.cullingMask = castShadowLayerMask | ~projector->ignoreLayers;
            cullingResults.Cull(parameters);
        }
        RenderCasterShadow(context, culled);
    } else if (passEvent == (isInUI ? PassEvent::BeforeRenderingTransparents : PassEvent::AfterRenderingOpaques)) {
        // DrawPass raises AfterRenderingOpaques only for cameras that aren't the UI's, hence the
        // other event there.
        RenderInCullingResults(context, culled);
    }
}

Matrix4x4 ZQShadowProject::GetViewMatrix() const {
    return Matrix4x4::View(projector->GetTransform()->GetPosition(), projector->GetTransform()->GetRotation());
}

void ZQShadowProject::RenderCasterShadow(PipelineContext& context, const host::CullingResults& culled) {
    if (!shadowRt) {
        shadowRt = RenderTextures::GetTemporary(rtDimensionSize, 0, host::RenderTextureFormat::R8);
        shadowRt->SetName(kTextureName);
    }
    // The scene's projector and the UI's share the name.
    host::ShaderGlobals::Get().SetTexture(textureId, shadowRt->GetHostTexture());

    RendererDraw casters{.group = isInUI ? DrawGroup::Transparent : DrawGroup::Opaque,
                         .passTags = ShaderTagIds::kColorPasses,
                         .renderingLayers = isInUI ? kSceneRenderingLayers : RenderingLayerMask::ShadowCaster,
                         .layerMask = isInUI ? castShadowLayerMask : -1,
                         .hasPerObjectData = false,
                         .overrideMaterial = overrideMaterial.Get(),
                         .isOfAllQueues = !isInUI};
    // Batched drawing has a pass of its own for this, so the caster material from SetProjector
    // goes unused while it is on.
    if (RBatchEngine::isUseRBatchDraw) {
        casters.passTags = {&ShaderTagIds::ShadowProjection, 1};
        casters.overrideMaterial = nullptr;
    }

    RenderTarget& renderTarget = *RenderTarget::Instance();
    CommandScope {
        context
        } -> SetViewProjectionMatrices(GetViewMatrix(), projector->GetProjectionMatrix());
    renderTarget.PushColorRt(context, ToTargetId(shadowRt), RenderBufferAction::ColorOnlyStoreClearColor(),
                             RenderBufferAction::DepthMemoryless());
    RenderPipelineUtil::DrawRenderers(context, casters, &culled);
    renderTarget.Pop(context);
    // Without this, later draws would still be seen from the projector.
    RenderPipelineUtil::RestoreCameraMatrices(context, *CommandScope(context));
}

void ZQShadowProject::RenderInCullingResults(PipelineContext& context, const host::CullingResults& culled) {
    host::Material* material = projector->material.Get();
    if (!material) return;
    // The rightmost matrix is applied first, so the view comes before the projection. The matrix
    // is set even when isDraw is false, which skips only the draw.
    material->SetMatrix(GetProjectionMatrixId(),
                        CameraUtility::GetGpuPMatrix(projector->GetProjectionMatrix(), true) * GetViewMatrix());
    if (!isDraw) return;
    RenderPipelineUtil::DrawRenderers(context,
                                      {.group = GetDrawGroup(),
                                       .passTags = ShaderTagIds::kColorPasses,
                                       .renderingLayers = RenderingLayerMask::ShadowReceive,
                                       .hasPerObjectData = false,
                                       .overrideMaterial = material},
                                      &culled);
}

}  // namespace skiff
