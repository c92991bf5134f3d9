#pragma once

#include "host/math/matrix.h"

namespace skiff {

class BasePipelineContext;

/// How the cameras stood in the frame that was last rendered, for particles to face. Both render paths fill it.
class ParticleCalc {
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

    const int uiEffect1Layer;
    const int UI3DLayer;
    /// The last camera that was neither the UI camera nor a preview.
    View scene;
    View ui;

private:
    ParticleCalc();
};

}  // namespace skiff
