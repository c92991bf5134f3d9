/*
 * Copies a camera's pose and culling mask into one of two shared views at its drawing step, after
 * the frame's begin has marked both as not rendered.
 */
#include "render/pipeline/particle_calc.h"

#include "host/render/camera.h"
#include "host/scene/layers.h"
#include "host/scene/transform.h"
#include "render/pipeline/pipeline_context.h"

namespace skiff {

// The layer numbers are const and looked up once, when Instance() is first called.
ParticleCalc::ParticleCalc()
    : uiEffect1Layer(host::Layers::NameToLayer("UIEffect1")), UI3DLayer(host::Layers::NameToLayer("UI3D")) {}

ParticleCalc& ParticleCalc::Instance() {
    static ParticleCalc instance;
    return instance;
}

void ParticleCalc::OnCameraRenderBegin(const BasePipelineContext& context) {
    // Leaves both views as they were, flags included.
    if (context.cameraTag == CameraTag::PreviewCamera || !context.camera) return;
    const host::Transform& pose = *context.camera->GetTransform();
    const Quaternion rotation = pose.GetRotation();
    auto& view = context.isUIcamera ? ui : scene;
    // The whole view is replaced, so its fields come from one camera; a later camera of the same
    // kind overwrites it.
    view = {.isCameraRender = true,
            .cullingMask = context.camera->GetCullingMask(),
            .cameraRotation = Matrix4x4::Rotate(rotation),
            .cameraRotQuaternion = rotation,
            .cameraPos = pose.GetPosition(),
            .cameraUpDir = rotation * Vector3::Up()};
}

void ParticleCalc::Execute(ProcessStep processStep, PipelineContext& context) {
    if (processStep == ProcessStep::MonitorRenderBegin) OnMonitorRenderBegin();
    if (processStep == ProcessStep::CamerRender) OnCameraRenderBegin(context);
}

}  // namespace skiff
