/*
 * Drives a frame by passing one shared context through a fixed list of participants, step by step.
 * The start of the frame stores the cameras and asks the passes what each camera needs; every
 * camera then goes through begin, render and end, and the frame's end drops what was borrowed. The
 * calls have to follow that order, because the camera index, the flags and the culling results of
 * one call are read by the next.
 */
#include "render/pipeline/forward/forward_render.h"

#include "object/object_engine.h"
#include "render/batch/batch_engine.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/features.h"
#include "render/pipeline/forward/hiz.h"
#include "render/pipeline/util.h"

namespace skiff {

// The list order is the order of work within each step. The light setup precedes the shadow map,
// which reads the main light's index, and the early draw pass precedes the passes that draw.
ForwardRender::ForwardRender(QelRenderPipelineAsset& asset)
    : pipelineContext(asset),
      executeList{&Executers::Instance(), &Features::Instance(), &shaderConstants, &renderTarget, &Cullings::Instance(),
                  &forwardLight,          &mainShadowmap,        &earlyDrawPass,   &depthMap,     &drawPass,
                  &postProcessing} {}

void ForwardRender::Execute(ProcessStep processStep) {
    for (IExecute* participant : executeList) participant->Execute(processStep, pipelineContext);
}

void ForwardRender::MonitorRenderBegin(host::RenderContext& context, CameraList cameras) {
    Cameras::SetCameras(cameras);
    pipelineContext.OnMonitorRenderBegin();
    pipelineContext.AssemblySetting();
    pipelineContext.context = &context;
    pipelineContext.cameras = cameras;
    RBatchEngine::OnMonitorRender();
    Execute(ProcessStep::MonitorRenderBegin);

    pipelineContext.monitorAttributeFlags.clear();
    // A destroyed camera still gets an entry, with no flags, so that this list and the camera list
    // share one index.
    for (const Ref<host::Camera>& camera : cameras)
        pipelineContext.monitorAttributeFlags.push_back(camera ? GetAttributeFlag(*camera) : AttributeFlag{});
}

AttributeFlag ForwardRender::GetAttributeFlag(host::Camera& camera) {
    PipelineContext& context = pipelineContext;
    // This moves the context to the camera being asked about, so CameraRenderBegin has to set the
    // camera again before drawing.
    context.SetCamera(camera);
    const AttributeFlag flags = postProcessing.GetAttributeFlag(context) | depthMap.GetAttributeFlag(context) |
                                mainShadowmap.GetAttributeFlag(context) | drawPass.GetAttributeFlag(context) |
                                Features::Instance().GetAttributeFlag(context) |
                                Cullings::Instance().GetAttributeFlag(context);
    // A depth map in either form needs an intermediate target, and so does a main camera that is
    // scaled or forced to use one.
    const bool needsIntermediate =
        HasAny(flags, AttributeFlag::DepthMap | AttributeFlag::IncludeTransparentDepthMap) ||
        (context.isMainCamera && (Cameras::GetMainCameraScale() != 1 || context.quality.forceMainCameraIntermediate));
    return needsIntermediate ? flags | AttributeFlag::Intermediate : flags;
}

bool ForwardRender::CameraRenderBegin(const Ref<host::Camera>& camera) {
    pipelineContext.OnCameraRenderBegin();
    // Counted before the check for a destroyed camera, to stay in step with the flags.
    ++pipelineContext.cameraRenderIndex;
    if (!camera) return false;
    pipelineContext.SetCamera(*camera);
    Cameras::SetCurrentCamera(pipelineContext);
    RGUIEngine::OnCameraRenderBegin(pipelineContext);
    Execute(ProcessStep::CameraRenderBegin);
    return true;
}

std::span<const AttributeFlag> ForwardRender::GetFlagsOfPicture() const {
    const CameraList cameras = pipelineContext.cameras.subspan(pipelineContext.cameraRenderIndex);
    // The run ends at the first camera that is destroyed or has another target. For targets A, A,
    // B the first camera gets two flags and the second gets one, which makes it the last of its
    // target.
    const auto drawsElsewhere = std::ranges::find_if(cameras, [&](const Ref<host::Camera>& camera) {
        return !camera || camera->GetTargetTexture() != cameras.front()->GetTargetTexture();
    });
    return std::span(pipelineContext.monitorAttributeFlags)
        .subspan(pipelineContext.cameraRenderIndex, drawsElsewhere - cameras.begin());
}

void ForwardRender::CameraRender(host::Camera& camera) {
    pipelineContext.context->SetupCameraProperties(camera);
    // Culling comes before the participants run, because the light setup takes its lights from
    // these results.
    RenderPipelineUtil::GetCullingResults(pipelineContext, false, pipelineContext.cullingResults);
    const std::span<const AttributeFlag> flags = GetFlagsOfPicture();
    pipelineContext.SetAttributeFlags(flags);
    pipelineContext.isLastCameraOfTarget = flags.size() == 1;
    depthMap.CalcDepthDrawMode(pipelineContext);
    RBatchEngine::OnCameraRender(pipelineContext);
    Execute(ProcessStep::CamerRender);
    earlyDrawPass.OnCameraRenderExecuteComplete(pipelineContext);
}

void ForwardRender::CameraRenderEnd(host::Camera& camera) {
    RGUIEngine::OnCameraRenderEnd(&camera);
    Execute(ProcessStep::CamerRenderEnd);
}

void ForwardRender::MonitorRenderEnd() {
    Execute(ProcessStep::MonitorRenderEnd);
    // Cleared only after the participants' last step, which may still use them; the context
    // pointer refers to the caller's object and must not outlive the frame.
    pipelineContext.visibleLights = {};
    pipelineContext.cullingResults.Clear();
    pipelineContext.cameras = {};
    pipelineContext.context = nullptr;
}

void ForwardRender::Dispose() {
    Execute(ProcessStep::PipelineDispose);
    pipelineContext.OnPipelineDispose();
}

}  // namespace skiff
