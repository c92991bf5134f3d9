/*
 * Blits the intermediate depth into a single texture that all cameras share, binds it as a global,
 * then turns rendering back to the intermediates. The first Draw that needs the texture makes it,
 * and it is kept until OnGameStop gives it back. Without the flag or an intermediate depth, Draw
 * leaves everything as it was.
 */
#include "render/batch/passes/batch_depth_map.h"

#include "render/batch/batch_core.h"
#include "render/batch/batch_render_target.h"
#include "render/objects/material_object.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/render_textures.h"

namespace skiff {
namespace {

Ref<RRenderTexture> cameraDepthTexture;

void TryCreateDepthMap() {
    if (cameraDepthTexture) return;
    cameraDepthTexture = RenderTextures::GetTemporary(
        RenderTextures::GetDepthRtDescriptor(Cameras::GetCameraSize(), RenderTextures::GetDepthBit()));
    cameraDepthTexture->SetName("_CameraDepthTexture");
    // Blending neighbouring depths at an edge would give a depth that lies on no surface.
    cameraDepthTexture->SetFilterMode(host::FilterMode::Point);
}

}  // namespace

void RDepthMapPass::OnGameStop() {
    RenderTextures::Release(cameraDepthTexture);
}

void RDepthMapPass::Draw(RBatchPipelineContext& context) {
    RRenderTexture* depth = RBatchRenderTarget::GetIntermediateDepthRT();
    if (!HasAny(context.curCameraAtrributeFlag, AttributeFlag::DepthMap) || !depth) return;
    TryCreateDepthMap();
    {
        const RBatchCommandScope cmd(context, "CopyDetphMap");
        cmd->Blit(depth, cameraDepthTexture.Get(), RMaterials::copyDepthMaterial.Get());
        cmd->SetGlobalTexture(RBatchCore::cameraDepthTexID, cameraDepthTexture.Get());
    }
    // The transparent depth map reads this depth again after more drawing, so it must then be
    // stored and not just loaded.
    const bool isReadAgain = HasAny(context.curCameraAtrributeFlag, AttributeFlag::IncludeTransparentDepthMap);
    RBatchRenderTarget::RevertRenderTarget(
        context, RenderBufferAction::ColorLoadStore(),
        isReadAgain ? RenderBufferAction::DepthLoadStore() : RenderBufferAction::DepthOnlyLoad());
}

}  // namespace skiff
