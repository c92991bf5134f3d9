/*
 * Builds a blurred pyramid from the bright parts of a camera's picture and adds it back in one
 * final material pass. The bloom Draw refreshes the result texture and records it in the shared
 * uberData; the uber Draw then applies that data on the way to the next intermediate or the back
 * buffer, and clears it. So for each camera bloom has to draw before uber. The pyramid levels are
 * shared by all cameras, while the main camera's result is kept apart from the others'.
 */
#include "render/batch/passes/bloom.h"

#include "host/loop/time.h"
#include "render/batch/batch_core.h"
#include "render/batch/batch_render_target.h"
#include "render/objects/material_object.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/post/bloom_pyramid.h"
#include "render/pipeline/post/uber_data.h"
#include "render/pipeline/render_textures.h"

namespace skiff {
namespace {

using Levels = std::array<Ref<RRenderTexture>, BloomPyramid::kMaxLevels>;

const int bloomParams = host::PropertyToId("_Params");
const int mainTexLowMip = host::PropertyToId("_MainTexLowMip");
const int bloomTextureID = host::PropertyToId("_Bloom_Texture");
const int mainTexID = host::PropertyToId("_MainTex");

struct CameraBloom {
    bool isEnabled = false;
    RBatchVolumeSettings::BloomSetting setting;
};

struct State {
    std::array<CameraBloom, ToUnderlying(CameraTag::Max)> cameras;
    float passTime = 0;
    // Index 0 is the largest level. An entry of bloomMipUp is first the scratch target of the
    // horizontal blur, and may later be overwritten with the sum of its level and those below. Its
    // entry 0 stays empty, because the last step writes to the result.
    Levels bloomMipUp, bloomMipDown;
    /// The main camera shows its result for several frames, so no other camera may write there.
    Ref<RRenderTexture> mainPostRT;
    Ref<RRenderTexture> postRT;
    UberData uberData;
};
State state;

CameraBloom& BloomOf(CameraTag cameraTag) {
    // The tag is the index, so Max or anything above it makes at() throw.
    return state.cameras.at(ToUnderlying(cameraTag));
}

/// It is kept from frame to frame while the size stays.
RRenderTexture* CreateRT(Ref<RRenderTexture>& texture, Vector2Int size) {
    // The next check relies on Release leaving the reference empty; otherwise the texture of the
    // old size would be kept.
    if (texture && Vector2Int{texture->GetWidth(), texture->GetHeight()} != size) RenderTextures::Release(texture);
    if (!texture) {
        texture = RenderTextures::GetTemporary(
            size.x, size.y, 0, RenderTextures::GetRenderTextureFormat(ColorRtForamt::RGB111110Float, false));
        texture->SetFilterMode(host::FilterMode::Bilinear);
    }
    return texture.Get();
}

void RenderPyramid(RBatchPipelineContext& context, RMaterial& material, Ref<RRenderTexture>& result) {
    using namespace BloomPyramid;
    const RBatchPipelineSetting& quality = context.GetSetting();
    const RBatchVolumeSettings::BloomSetting& bloom = BloomOf(context.cameraTag).setting;
    // Cameras share the material, so their own values must be set before each pyramid.
    material.SetVector(bloomParams, GetParams(bloom.scatter, bloom.clamp, bloom.threshold));
    Vector2Int size = RenderTextures::GetRenderTextureSize(quality.bloomPrefilterSize);
    // The count must not exceed kMaxLevels, as the indexing below is unchecked.
    const int levelCount = GetLevelCount(size, quality.bloomPyramidSize);
    Levels &down = state.bloomMipDown, &up = state.bloomMipUp;

    const RBatchCommandScope cmd(context, "BloomPass");
    const auto blit = [&](RRenderTexture* source, RRenderTexture* destination, Pass pass) {
        cmd->Blit(source, RBatchRenderTarget::WrapperTarget(*cmd, destination), &material, pass);
    };
    // Made before the prefilter, which writes straight into it when there is one level.
    CreateRT(result, size);
    // A pyramid of one level has nothing to add up.
    blit(RBatchRenderTarget::GetActiveColorRT(), levelCount > 1 ? CreateRT(down[0], size) : result.Get(), kPrefilter);
    // Each level is blurred from the one above, through up[i]. With three levels: down[0] to up[1]
    // to down[1], then down[1] to up[2] to down[2].
    for (int i = 1; i < levelCount; ++i) {
        size = GetNextLevelSize(size);
        blit(down[i - 1].Get(), CreateRT(up[i], size), kBlurHorizontal);
        blit(up[i].Get(), CreateRT(down[i], size), kBlurVertical);
    }
    // Goes back up, adding the smaller levels. With three levels, down[1] and down[2] give up[1],
    // then down[0] and up[1] give the result. The smallest level has no sum yet, so the first step
    // reads it from down.
    for (int i = levelCount - 2; i >= 0; --i) {
        cmd->SetGlobalTexture(mainTexLowMip, (i == levelCount - 2 ? down : up)[i + 1].Get());
        blit(down[i].Get(), (i > 0 ? up[i] : result).Get(), kUpsample);
    }
}

RMaterial* SetupRender(RBatchCommandBuffer& cmd) {
    RMaterial* material = RMaterials::uberPostMaterial.Get();
    // Without the uber material the picture is still copied, but with no effects.
    if (!material || !material->GetHostMaterial()) return RMaterials::finalBlitMaterial.Get();
    state.uberData.ApplyTo(*material->GetHostMaterial());
    if (state.uberData.bloomIsActed) cmd.SetGlobalTexture(bloomTextureID, state.uberData.bloomTexture.Get());
    return material;
}

void BlitToBackBuffer(RBatchPipelineContext& context, RRenderTexture* colorRT) {
    const RBatchCommandScope cmd(context, "UberPost");
    RBatchPipelineUtility::BlitToBackBuffer(context, *cmd, colorRT, SetupRender(*cmd));
}

void BlitToNextImtermediate(RBatchPipelineContext& context) {
    // Taken before the next intermediate is requested, so that it is the picture drawn so far and
    // not the destination.
    RRenderTexture* source = RBatchRenderTarget::GetActiveColorRT();
    RRenderTexture* destination =
        RBatchRenderTarget::NextIntermediateColorRT(context, RenderBufferAction::ColorOnlyStore());
    const RBatchCommandScope cmd(context, "UberPost");
    RMaterial* material = SetupRender(*cmd);
    // The passes after this one find the picture it read as "_MainTex".
    cmd->SetGlobalTexture(mainTexID, source);
    cmd->Blit(source, destination, material);
}

}  // namespace

void RBatchBloomPass::OnGameStop() {
    for (CameraBloom& camera : state.cameras) camera.isEnabled = false;
    for (Levels* levels : {&state.bloomMipUp, &state.bloomMipDown})
        std::ranges::for_each(*levels, RenderTextures::Release);
    RenderTextures::Release(state.mainPostRT);
    RenderTextures::Release(state.postRT);
    state.uberData.Clear();
}

void RBatchBloomPass::SetSetting(CameraTag cameraTag, const RBatchVolumeSettings::BloomSetting& bloom) {
    BloomOf(cameraTag).setting = bloom;
}

void RBatchBloomPass::SetIsEnabled(CameraTag cameraTag, bool value) {
    BloomOf(cameraTag).isEnabled = value;
}

bool RBatchBloomPass::IsCanDraw(const RBatchPipelineContext& context) {
    if (!BloomOf(context.cameraTag).isEnabled) return false;
    return !context.isUIcamera || (!Cameras::IsMainCameraEnable() && !Cameras::IsUISceneCameraEnable());
}

AttributeFlag RBatchBloomPass::GetAttributeFlag(const RBatchPipelineContext& context) {
    // Draw tests for the HDR flag requested here, so the two must stay in step.
    return IsCanDraw(context) ? AttributeFlag::Intermediate | AttributeFlag::HDR : AttributeFlag::None;
}

void RBatchBloomPass::Draw(RBatchPipelineContext& context) {
    // Switched on in the middle of a frame, it has no intermediate to read yet.
    if (!IsCanDraw(context) || !HasAny(context.curCameraAtrributeFlag, AttributeFlag::HDR)) return;
    Ref<RRenderTexture>& result = context.isMainCamera ? state.mainPostRT : state.postRT;
    // IsDue is called for the main camera alone, so the others leave passTime untouched and are
    // redrawn each time.
    const bool isDue = !context.isMainCamera || BloomPyramid::IsDue(state.passTime, host::Time::GetDeltaTime(),
                                                                    context.GetSetting().bloomFrameRate);
    // A missing result is rendered even when it is not due, since there is no earlier glow to
    // show.
    if ((isDue || !result) && RMaterials::bloomPostMaterial)
        RenderPyramid(context, *RMaterials::bloomPostMaterial, result);
    const RBatchVolumeSettings::BloomSetting& bloom = BloomOf(context.cameraTag).setting;
    // Needed even when the old glow is reused, because the uber pass clears the data. Intensity
    // and tint therefore change at once, while scatter, clamp and threshold wait for the next
    // pyramid.
    state.uberData.SetBloom(bloom.intensity, bloom.tint, result.Get());
}

UberData& RBatchUberPass::GetUberData() {
    return state.uberData;
}

bool RBatchUberPass::IsCanDraw(const RBatchPipelineContext& context) {
    return state.uberData.IsActive() && (context.IsSceneCamera() || context.isUIcamera);
}

void RBatchUberPass::Draw(RBatchPipelineContext& context) {
    // If a following camera needs an intermediate, the picture has to stay in one; otherwise it
    // goes to the back buffer.
    if (IsCanDraw(context) && HasAny(context.nextCamerasAttributeFlag, AttributeFlag::Intermediate)) {
        BlitToNextImtermediate(context);
    } else if (IsCanDraw(context)) {
        RBatchRenderTarget::SetFinalBlit(BlitToBackBuffer);
        RBatchRenderTarget::TryFinalBlit(context);
    }
    // Comes after the blits, which read the data, and runs even when nothing was drawn, so that no
    // effect carries over to the next camera.
    state.uberData.Clear();
}

}  // namespace skiff
