/*
 * Chooses a path anew for each frame, so one pipeline object can go from booting to batch or
 * forward drawing. TryInitialize builds the forward renderer, RenderForward drives it through its
 * begin, camera and end steps, and FreeResources drops it; a forward frame after that would build
 * another.
 */
#include "render/pipeline/pipeline.h"

#include "core/engine_behaviour.h"
#include "devtools/profiling/profiles.h"
#include "host/base/log.h"
#include "host/gfx/graphics.h"
#include "host/loop/loop.h"
#include "render/batch/batch_engine.h"
#include "render/batch/batch_pipeline.h"
#include "render/objects/gl/boot_draw.h"
#include "render/objects/materials/property_blocks.h"
#include "render/pipeline/forward/forward_render.h"
#include "render/pipeline/pipeline_asset.h"

namespace skiff {

QelRenderPipeline::QelRenderPipeline(QelRenderPipelineAsset& asset) : pipelineAsset(&asset) {}

QelRenderPipeline::~QelRenderPipeline() = default;

void QelRenderPipeline::Render(host::RenderContext& context, CameraList cameras) {
    if (REngineBootDraw::IsBooting()) return REngineBootDraw::Render();
    if (RBatchEngine::IsCanUseRBatchPipeline()) return RBatchPipeline::Render(cameras);
    if (!TryInitialize()) return DIZEredor::ClearColor();
    RenderForward(context, cameras);
}

bool QelRenderPipeline::TryInitialize() {
    // Asked before the renderer is looked at, so a stopped engine gets no forward frame even when
    // a renderer exists.
    if (!DIZEredor::IsEngineRunning()) return false;
    if (forwardRender) return true;
    Log::Info("[QelRenderPipeline] Initialize");
    forwardRender = std::make_shared<ForwardRender>(*pipelineAsset);
    // These two host settings are applied once per renderer; a later change to the quality group
    // is not carried over here.
    host::Graphics::SetMasterTextureLimit(ToUnderlying(pipelineAsset->quality.masterTextureLimit));
    host::Application::SetVSyncCount(0);
    return true;
}

void QelRenderPipeline::RenderForward(host::RenderContext& context, CameraList cameras) {
    // A callback may dispose of the pipeline in the middle of the frame.
    const std::shared_ptr<ForwardRender> renderer = forwardRender;
    WebGLProfiles::OnPipelineMonitorRenderBegin();
    RGUIMaterialPropertyBlocks::OnPipelineMonitorRenderBegin();
    renderer->MonitorRenderBegin(context, cameras);
    for (const Ref<host::Camera>& camera : cameras) {
        // It may also destroy a camera, at any of these steps.
        WebGLProfiles::OnCameraRenderBegin(camera.Get());
        if (camera) OnBeginCamera().Invoke(*camera);
        // On false this camera gets no drawing, submit or end callback, and the loop goes on with
        // the next.
        if (!renderer->CameraRenderBegin(camera)) continue;
        if (camera) renderer->CameraRender(*camera);
        context.Submit();
        renderer->CameraRenderEnd(*camera);
        if (camera) OnEndCamera().Invoke(*camera);
    }
    renderer->MonitorRenderEnd();
    WebGLProfiles::OnPipelineMonitorRenderEnd();
}

void QelRenderPipeline::FreeResources() {
    if (!forwardRender) return;
    Log::Info("[QelRenderPipeline] Dispose");
    // The member is emptied before Dispose runs, so a nested call returns at the test above. A
    // frame in progress holds its own reference, which keeps the renderer object alive until
    // RenderForward returns.
    std::exchange(forwardRender, nullptr)->Dispose();
}

}  // namespace skiff
