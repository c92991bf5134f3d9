/*
 * Sets the global shader values that depend on neither lights nor passes. Time and ambient colours
 * are written once when the frame begins, and the pose, screen size and culling values again for
 * each camera. Values go through the host's shader globals, and the time and ambient colour are
 * also copied to the batch buffers, so both copies have to be set from the same numbers.
 */
#include "render/pipeline/forward/shader_constants.h"

#include "host/gfx/graphics.h"
#include "host/loop/time.h"
#include "host/scene/transform.h"
#include "render/batch/global_buffers.h"
#include "render/pipeline/pipeline_context.h"
#include "ui/canvas/render_manager.h"

namespace skiff {
namespace {

using host::PropertyId;
using host::PropertyToId;

struct Ids {
    PropertyId time = PropertyToId("_Time");
    PropertyId time2 = PropertyToId("_Time2");
    PropertyId glossyEnvironmentColor = PropertyToId("_GlossyEnvironmentColor");
    PropertyId subtractiveShadowColor = PropertyToId("_SubtractiveShadowColor");
    PropertyId worldSpaceCameraPos = PropertyToId("_WorldSpaceCameraPos");
    PropertyId screenParams = PropertyToId("_ScreenParams");
    PropertyId cameraRotation = PropertyToId("_CameraRotation");
    // Named for the shaders that read it; the pipeline gives it no value of its own.
    PropertyId cameraForward = PropertyToId("_CameraForward");
    PropertyId isUseMipmapLODLevel0 = PropertyToId("_IsUseMipmapLODLevel0");
    PropertyId sceneCullingParam = PropertyToId("_SceneCullingParam");
    PropertyId canvasInvScale = PropertyToId("_CanvasInvScale");
};
const Ids ids;

bool IsLinear() {
    return host::Graphics::GetActiveColorSpace() == host::ColorSpace::Linear;
}

void OnMonitorRender() {
    host::ShaderGlobals& globals = host::ShaderGlobals::Get();
    const Vector4 time = ShaderConstants::GetTimeVector(host::Time::GetTime());
    const Color ambient = ShaderConstants::GetGlossyEnvironmentColor();
    const Color shadow = host::SceneLighting::Get().subtractiveShadowColor;
    globals.SetVector(ids.time, time);
    globals.SetVector(ids.time2, time);
    globals.SetColor(ids.glossyEnvironmentColor, ambient);
    // The shadow colour is converted here for linear rendering, whereas the ambient colour already
    // arrives in the active colour space.
    globals.SetColor(ids.subtractiveShadowColor, IsLinear() ? shadow.Linear() : shadow);
    // The shared rows take the clock of this frame's shaders, on which GPU-skinned states also start without batching.
    RBatchGlobalBuffers::SetGlossyEnvironmentColor(ambient.ToVector4());
    RBatchGlobalBuffers::SetTime(time);
    RBatchGlobalBuffers::SetTime2(time);
}

void OnCameraRender(const PipelineContext& context) {
    RBatchShaderConstants::OnCameraRenderBegin(context);
    host::ShaderGlobals& globals = host::ShaderGlobals::Get();
    const host::Transform& pose = *context.camera->GetTransform();
    const Vector2 size = context.camera->GetPixelRect().GetSize();
    // Holds the size in pixels, then one plus its inverse: 1000 x 500 gives (1000, 500, 1.001,
    // 1.002).
    const Vector4 screenParams{size.x, size.y, 1 + 1 / size.x, 1 + 1 / size.y};
    // Built from the rotation alone, so the camera's position and scale do not enter the matrix.
    const Matrix4x4 rotation = Matrix4x4::Rotate(pose.GetRotation());
    globals.SetVector(ids.worldSpaceCameraPos, Vector4(pose.GetPosition()));
    globals.SetVector(ids.screenParams, screenParams);
    globals.SetMatrix(ids.cameraRotation, rotation);
    // Every camera other than the main one gets 1 here.
    globals.SetInt(ids.isUseMipmapLODLevel0, context.isMainCamera ? 0 : 1);
    globals.SetVector(ids.sceneCullingParam, RBatchShaderConstants::GetSceneCullingParam());
    // Only a UI camera updates this; after other cameras the last value stays in place.
    if (context.isUIcamera) globals.SetInt(ids.canvasInvScale, RGUIRenderManager::GetCanvasInvScale());
}

}  // namespace

// Takes the first vector of the ambient probe as a linear colour and scales it by the reflection
// intensity. The alpha of 1 is scaled too: (0.2, 0.4, 0.6) at intensity 0.5 gives (0.1, 0.2, 0.3,
// 0.5) in linear rendering. Otherwise the result is converted to gamma, so callers must not
// convert it again.
Color ShaderConstants::GetGlossyEnvironmentColor() {
    const host::SceneLighting& lighting = host::SceneLighting::Get();
    const Color linear(Vector4(lighting.ambientProbe[0].XYZ(), 1) * lighting.reflectionIntensity);
    return IsLinear() ? linear : linear.Gamma();
}

void ShaderConstants::Execute(ProcessStep processStep, PipelineContext& context) {
    // The frame's values are set before any camera's, in a step of their own, so all cameras of a
    // frame share one time.
    if (processStep == ProcessStep::MonitorRenderBegin) OnMonitorRender();
    if (processStep == ProcessStep::CamerRender) OnCameraRender(context);
}

}  // namespace skiff
