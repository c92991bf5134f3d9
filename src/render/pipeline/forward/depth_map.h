#pragma once

#include "render/pipeline/render_target.h"

namespace skiff {

/// Gives shaders the depth of the opaque scene as "_CameraDepthTexture", until the camera has been rendered: by drawing
/// it beforehand, or by copying the intermediate depth once the sky is in.
class DepthMap final : public IExecute {
public:
    explicit DepthMap(RenderTarget& renderTarget) : renderTarget(renderTarget) {}

    AttributeFlag GetAttributeFlag(const PipelineContext& context) const;
    void CalcDepthDrawMode(const PipelineContext& context);
    void Execute(ProcessStep processStep, PipelineContext& context) override;
    void CopyDepthMap(PipelineContext& context);

private:
    enum class DrawMode { None, PreDraw, DelayBlit };

    void DrawPrePass(PipelineContext& context);
    void CopyByCompute(PipelineContext& context);
    void CopyByBlit(PipelineContext& context);
    void ReleaseGpuDepthMap();

    RenderTarget& renderTarget;
    DrawMode drawMode = DrawMode::DelayBlit;
    /// The compute kernel's copy, which lasts from frame to frame and is not offered to shaders.
    Ref<host::RenderTexture> gpuDepthMap;
};

}  // namespace skiff
