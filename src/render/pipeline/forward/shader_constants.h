#pragma once

#include "host/math/color.h"
#include "render/pipeline/executers.h"

namespace skiff {

/// Sets the globals that any shader may read: the time, the ambient light and the camera.
class ShaderConstants final : public IExecute {
public:
    // The batch pipeline gives its shaders the same values.
    static Vector4 GetTimeVector(float time) { return {time * 0.05f, time, time * 2, time * 3}; }
    static Color GetGlossyEnvironmentColor();

    void Execute(ProcessStep processStep, PipelineContext& context) override;
};

}  // namespace skiff
