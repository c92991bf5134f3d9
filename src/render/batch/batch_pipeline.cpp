/*
 * Turns the frame's cameras into draw commands, one camera at a time. Render first runs the
 * per-frame hooks and works out what the cameras need, then for each live camera picks a target,
 * records the passes and executes the command buffer before it moves on. One context and one
 * pointer to the scenes are kept in a file-wide state between frames. Nothing is drawn until
 * Initialize has run, and as game code called during the recording can stop the game, that state
 * is checked again along the way.
 */
#include "render/batch/batch_pipeline.h"

#include <algorithm>

#include "host/render/camera.h"
#include "object/object_engine.h"
#include "render/batch/batch_render_target.h"
#include "render/batch/bind_context.h"
#include "render/batch/buffer.h"
#include "render/batch/draw_culling.h"
#include "render/batch/global_buffers.h"
#include "render/batch/passes/batch_depth_map.h"
#include "render/batch/passes/bloom.h"
#include "render/batch/passes/draw.h"
#include "render/batch/passes/shadow_project.h"
#include "render/batch/passes/ui_blur.h"
#include "render/batch/renderers.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/property_blocks.h"
#include "render/objects/materials/shader_warmup.h"
#include "render/pipeline/bounds_cullings.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/particle_calc.h"

namespace skiff {
namespace {

struct State {
    bool isInitialized = false;
    RBatchPipelineContext pipelineContext;
    ISceneAttributes* scenes = nullptr;
};
State state;

/// What the passes need for the context's camera.
AttributeFlag CalcAttributeFlag(const RBatchPipelineContext& context) {
    const bool isScaled = context.isMainCamera && Cameras::GetMainCameraScale() != 1;
    const AttributeFlag sceneFlags = state.scenes ? state.scenes->GetAttributeFlag(context) : AttributeFlag{};
    const AttributeFlag flags = AttributeFlag::None | RBatchUIBlurPass::GetAttributeFlag(context) |
                                RBatchBloomPass::GetAttributeFlag(context) | sceneFlags;
    // A scaled main camera or an HDR one does not draw straight to its target, so either adds
    // Intermediate even when no pass has asked for it.
    return isScaled || Cameras::GetCameraIsUseHdr(context) ? flags | AttributeFlag::Intermediate : flags;
}

// Keeps one entry per camera. A null camera still gets one, None, so that an index into the flags
// is also an index into the cameras, as CalcCameraAttibuteFlag assumes. The context is left on the
// last live camera; RecordCamera sets the right one again.
void CalcMonitorAttibuteFlag(RBatchPipelineContext& context) {
    context.monitorAttributeFlags.clear();
    for (const Ref<host::Camera>& camera : context.cameras) {
        if (camera) context.SetCamera(*camera);
        context.monitorAttributeFlags.push_back(camera ? CalcAttributeFlag(context) : AttributeFlag::None);
    }
}

/// Needs add up only over cameras that draw one picture, or one with a texture of its own would lose its picture to the
/// screen's intermediate.
void CalcCameraAttibuteFlag(RBatchPipelineContext& context) {
    const CameraList rest = context.cameras.subspan(context.cameraRenderIndex);
    const RRenderTexture* target = RBatchRenderTarget::GetCameraTarget(*context.camera);
    // The search starts at the current camera, which matches its own target, so the count is at
    // least 1. With targets A, A, B the first camera counts 2 and takes on the second's needs; the
    // second counts 1 and is the last of its target. A null camera also ends the run.
    const auto drawsElsewhere = std::ranges::find_if(rest, [&](const Ref<host::Camera>& camera) {
        return !camera || RBatchRenderTarget::GetCameraTarget(*camera) != target;
    });
    const auto count = static_cast<std::size_t>(drawsElsewhere - rest.begin());
    context.SetAttributeFlags(std::span(context.monitorAttributeFlags).subspan(context.cameraRenderIndex, count));
    context.isLastCameraOfTarget = count == 1;
}

void BlitToBackBuffer(RBatchPipelineContext& context, RRenderTexture* colorRT) {
    RBatchPipelineUtility::BlitToBackBuffer(context, *RBatchCommandScope(context, "FinalBlit"), colorRT,
                                            RMaterials::finalBlitMaterial.Get());
}

void SetCameraRenderTarget(RBatchPipelineContext& context) {
    if (!HasAny(context.camerasAttributeFlag, AttributeFlag::Intermediate))
        return RBatchRenderTarget::PushCamera(context);
    // A camera may ask for the override while no texture is set. It then falls back to the
    // intermediates.
    const bool isOverridden = HasAny(context.camerasAttributeFlag, AttributeFlag::OverrideIntermediate) &&
                              RBatchRenderTarget::GetOverrideIntermediate();
    isOverridden ? RBatchRenderTarget::PushOverrideIntermediate(context)
                 : RBatchRenderTarget::PushIntermediate(context);
    // Only a camera that draws into an intermediate leaves a final blit pending. A second camera
    // of the same target sets the same action again, so their common picture is still blitted
    // once.
    RBatchRenderTarget::SetFinalBlit(BlitToBackBuffer);
}

// The order builds up the picture: the depth map comes after the opaque objects and before the
// transparent ones, and the blur comes last, when the transparent ones are in the picture too.
void DrawScene(RBatchPipelineContext& context) {
    RBatchShadowProjectPass::DrawCasterShadow(context);
    if (state.scenes) state.scenes->OnCameraRenderBegin(context);
    RBatchShadowProjectPass::DrawReceiveShadow(context);
    RBatchDrawPass::DrawOpaque(context);
    if (context.isMainCamera) {
        RBatchDrawPass::DrawOcclusionXR(context, true);
        RBatchDrawPass::DrawOcclusionXR(context, false);
    }
    RBatchDrawPass::DrawToonEdge(context);
    RDepthMapPass::Draw(context);
    RBatchDrawPass::DrawTransparent(context);
    RBatchUIBlurPass::Draw(context);
}

/// The models shown in views cast onto their own receivers, which are drawn with the rest.
void DrawUI(RBatchPipelineContext& context) {
    RBatchShadowProjectPass::DrawCasterShadow(context);
    RBatchDrawPass::DrawUI(context);
}

void DrawPasses(RBatchPipelineContext& context) {
    RBatchDrawPass::StartDraw();
    context.isUIcamera ? DrawUI(context) : DrawScene(context);
    RBatchBloomPass::Draw(context);
    RBatchUberPass::Draw(context);
}

void OnMonitorRenderBegin(RBatchPipelineContext& context, CameraList cameras) {
    context.cameras = cameras;
    Cameras::SetCameras(cameras);
    context.OnMonitorRenderBegin();
    RGUIMaterialPropertyBlocks::OnPipelineMonitorRenderBegin();
    // Needs the cameras set above, and must cover the whole list before the first camera is
    // recorded, because a camera's target also depends on the needs of those after it.
    CalcMonitorAttibuteFlag(context);
    RBatchRenderers::OnMonitorRenderBegin();
    RBatchShaderConstants::OnMonitorRender();
    RBatchBuffers::OnMonitorRender();
    RBatchBindContext::OnMonitorRender();
    RBatchGlobalBuffers::OnMonitorRender();
    if (state.scenes) state.scenes->OnMonitorRenderBegin(context);
    ParticleCalc::Instance().OnMonitorRenderBegin();
}

// The steps lean on each other: the flags need the context's camera, and the choice of target
// needs the flags.
void RecordCamera(RBatchPipelineContext& context, host::Camera& camera) {
    context.SetCamera(camera);
    CalcCameraAttibuteFlag(context);
    Cameras::SetCurrentCamera(context);
    RBatchDrawCulling::UpdateCulling(context);
    SetCameraRenderTarget(context);
    RBatchShaderConstants::OnCameraRenderBegin(context);
    RBatchGlobalBuffers::OnCameraRenderBegin(context);

    // These call the game's code, which may destroy the camera or stop the game.
    RGUIEngine::OnCameraRenderBegin(context);
    ParticleCalc::Instance().OnCameraRenderBegin(context);
    if (context.camera) WebGLBoundsCullings::Instance().OnCameraRenderBegin(context);
    // Pop could run the final blit, which reads the context's camera. Ending the frame's targets
    // instead drops the pushed entry and the pending blit without drawing.
    if (!state.isInitialized || !context.camera) return RBatchRenderTarget::OnMonitorRenderEnd();

    // While the passes are stopped, the camera still binds and clears its target, and Pop still
    // runs a pending blit.
    if (RBatchRenderPasss::isInitialize) DrawPasses(context);
    RBatchRenderTarget::Pop(context);
}

}  // namespace

void RBatchPipeline::Initialize() {
    state.isInitialized = true;
}

// Game code may call this in the middle of Render. The recorded commands are dropped, and Render's
// own checks skip the cameras that are left.
void RBatchPipeline::OnGameStop() {
    state.isInitialized = false;
    state.scenes = nullptr;
    RBatchCommandBuffers::ClearCommandBuffer();
    RBatchRenderTarget::OnGameStop();
}

void RBatchRenderPasss::Initialize() {
    isInitialize = true;
    RBatchUIBlurPass::Initialize();
    RBatchShadowProjectPass::Initialize();
}

void RBatchRenderPasss::OnGameStop() {
    isInitialize = false;
    RBatchUIBlurPass::OnGameStop();
    RBatchShadowProjectPass::OnGameStop();
    RBatchBloomPass::OnGameStop();
    RDepthMapPass::OnGameStop();
}

void RBatchPipeline::SetSceneAttributes(ISceneAttributes* scenes) {
    state.scenes = scenes;
}

void RBatchPipeline::Render(CameraList cameras) {
    if (!state.isInitialized) return;
    RBatchPipelineContext& context = state.pipelineContext;
    OnMonitorRenderBegin(context, cameras);
    for (const Ref<host::Camera>& camera : cameras) {
        context.OnCameraRenderBegin();
        // Moves on before the null check, so that a skipped camera still uses up its place in the
        // flags.
        ++context.cameraRenderIndex;
        if (!camera || !state.isInitialized) continue;
        RecordCamera(context, *camera);
        // The next camera writes over the rows that these commands read.
        RBatchCommandBuffers::ExecuteCommandBuffer();
        RBatchCommandBuffers::ClearCommandBuffer();
        RGUIEngine::OnCameraRenderEnd(camera.Get());
    }
    // The span views the caller's list, so the context must not keep it past the frame.
    context.cameras = {};
    RBatchRenderTarget::OnMonitorRenderEnd();
    ShaderWarmup::Update();
}

}  // namespace skiff
