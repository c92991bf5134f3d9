#pragma once

#include "host/math/matrix.h"
#include "render/pipeline/executers.h"

namespace skiff {

class BasePipelineContext;

/// How the cameras stood in the frame that was last rendered, for particles to face. Both render paths fill it.
/// It hears the steps of a frame as a participant does, but no frame lists it: the draw pass and the batch pipeline
/// call it at the point where their draws need it.
class ParticleCalc final : public IExecute {
public:
    struct View {
        /// Whether the frame had such a camera; if not, the rest is from an earlier one.
        bool isCameraRender = false;
        int cullingMask = 0;
        Matrix4x4 cameraRotation;
        Quaternion cameraRotQuaternion;
        Vector3 cameraPos;
        Vector3 cameraUpDir;
    };

    static ParticleCalc& Instance();

    void OnMonitorRenderBegin() { scene.isCameraRender = ui.isCameraRender = false; }
    void OnCameraRenderBegin(const BasePipelineContext& context);
    /// The frame's begin clears it, and each camera's drawing step records that camera.
    void Execute(ProcessStep processStep, PipelineContext& context) override;

    const int uiEffect1Layer;
    const int UI3DLayer;
    /// The last camera that was neither the UI camera nor a preview.
    View scene;
    View ui;

private:
    ParticleCalc();
};

}  // namespace skiff
