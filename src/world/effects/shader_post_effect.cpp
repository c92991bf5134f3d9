/*
 * Turns a shader effect on or off for a single renderer and feeds the shader its type, parameter,
 * clip rectangle and noise texture. Enabling raises the flag in the renderer's batch data, writes
 * the type and then binds the texture, which is loaded on first need and shared by all renderers.
 * Where a value goes can depend on whether batch drawing is on at the time of the call, so the
 * texture binding and the switching off each have two paths.
 */
#include "world/effects/shader_post_effect.h"

#include "assets/sprites/texture_pools.h"
#include "host/gfx/property_id.h"
#include "object/com_core.h"
#include "render/batch/draw_buffers.h"
#include "render/components/renderer.h"
#include "render/objects/materials/property_blocks.h"
#include "render/objects/texture_object.h"

namespace skiff {
namespace {

/// Loaded on first need and then kept for the run. A restart destroys it, and it is asked for again.
Ref<RTexture2D> dissolveTexture;

RTexture2D* GetNoiseTexture() {
    // The handle may outlive the texture it names, so it is checked for life on every call and
    // dropped before a new load.
    if (IsAlive(dissolveTexture.Get())) return dissolveTexture.Get();
    dissolveTexture = nullptr;
    RTexture* texture = TexturePools::Instance().TryGetOrLoadTexture(
        RGUIShaderPostEffect::kNoiseBundleName, RGUIShaderPostEffect::kNoiseAssetName, LoadPriority::WxSync,
        /*isRetryDownloadAgain=*/false, MemoryTag::Default);
    // Nothing is cached on failure, so the next call tries the load again.
    if (!texture) return nullptr;
    if (auto* texture2D = dynamic_cast<RTexture2D*>(texture)) {
        dissolveTexture = texture2D;
        return texture2D;
    }
    // The reference that came with an asset of the wrong kind is given back, or every frame would add one.
    TexturePools::Instance().ReleaseTexture(RGUIShaderPostEffect::kNoiseBundleName,
                                            RGUIShaderPostEffect::kNoiseAssetName);
    return nullptr;
}

}  // namespace

const RGUIShaderPostEffect::ShaderIDs& RGUIShaderPostEffect::GetIDs() {
    // A function-local static looks the ids up once, at the first call, rather than during program
    // start-up.
    static const ShaderIDs ids{
        .postEffectTypeID = host::PropertyToId("_PostEffectType"),
        .postEffectParamID = host::PropertyToId("_PostEffectParam"),
        .postEffectTexID = host::PropertyToId("_PostEffectTex"),
        .clipRectID = host::PropertyToId("_ClipRect"),
    };
    return ids;
}

void RGUIShaderPostEffect::SetPostEffectType(RGUIRenderer* renderer, PostEffectType postEffectType) {
    if (!renderer) return;
    if (postEffectType != PostEffectType::None) return EnablePostEffect(renderer, postEffectType);
    renderer->batchData.SetUsePostEffect(false);
    // Clears the renderer's property block instead of just the type, unlike DisablePostEffect,
    // which leaves the parameter and clip rectangle in place.
    RGUIMaterialPropertyBlocks::ClearPropertyBlock(renderer);
}

void RGUIShaderPostEffect::EnablePostEffect(RGUIRenderer* renderer, PostEffectType postEffectType) {
    if (!renderer) return;
    renderer->batchData.SetUsePostEffect(true);
    RGUIMaterialPropertyBlocks::SetPropertyBlockInt(renderer, GetIDs().postEffectTypeID,
                                                    static_cast<int>(postEffectType));
    UpdateUsePostEffectTextureTexture(renderer);
}

void RGUIShaderPostEffect::DisablePostEffect(RGUIRenderer* renderer) {
    // The flag makes repeated calls cheap: a renderer without an active effect gets no property
    // writes.
    if (!renderer || !renderer->batchData.isUsePostEffect) return;
    renderer->batchData.SetUsePostEffect(false);
    if (RGUICore::IsBatchDrawing()) {
        RBatchDrawBuffers::RemovePropertyBlock(*renderer, GetIDs().postEffectTypeID);
    } else {
        // Here the type is overwritten with 0 and the property stays in the block, while batch
        // drawing removes the entry itself.
        RGUIMaterialPropertyBlocks::SetPropertyBlockInt(renderer, GetIDs().postEffectTypeID, 0);
    }
}

void RGUIShaderPostEffect::SetClipRect(RGUIRenderer* renderer, const Vector4& clipRect) {
    // Leaves the effect flag alone, so a clip rectangle can be set without switching an effect on.
    RGUIMaterialPropertyBlocks::SetPropertyBlockVector(renderer, GetIDs().clipRectID, clipRect);
}

void RGUIShaderPostEffect::SetPostEffectParam(RGUIRenderer* renderer, const Vector4& postEffectParam) {
    RGUIMaterialPropertyBlocks::SetPropertyBlockVector(renderer, GetIDs().postEffectParamID, postEffectParam);
}

void RGUIShaderPostEffect::UpdateUsePostEffectTextureTexture(RGUIRenderer* renderer) {
    if (!renderer) return;
    RTexture2D* texture = GetNoiseTexture();
    if (RGUICore::IsBatchDrawing()) {
        // While batch drawing, the texture belongs to the renderer's batch material, not to a
        // property block. A failed load passes null here, and a later call binds the texture once
        // it is there.
        renderer->batchData.batchMaterial.SetTexture(GetIDs().postEffectTexID, texture);
    } else {
        RGUIMaterialPropertyBlocks::SetPropertyBlockTexture(renderer, GetIDs().postEffectTexID, texture);
    }
}

}  // namespace skiff
