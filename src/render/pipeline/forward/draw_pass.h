#pragma once

#include "render/pipeline/forward/depth_map.h"

namespace skiff {

/// Binds what a camera draws into, once the earliest features have had their turn.
class EarlyDrawPass final : public IExecute {
public:
    explicit EarlyDrawPass(RenderTarget& renderTarget) : renderTarget(renderTarget) {}

    void Execute(ProcessStep processStep, PipelineContext& context) override;
    /// After every participant has drawn.
    void OnCameraRenderExecuteComplete(PipelineContext& context) { renderTarget.Pop(context); }

private:
    RenderTarget& renderTarget;
};

/// Draws what the camera sees, with the features of the four pass events in between.
class DrawPass final : public IExecute, public IBlit {
public:
    DrawPass(RenderTarget& renderTarget, DepthMap& depthMap) : renderTarget(renderTarget), depthMap(depthMap) {}

    void Execute(ProcessStep processStep, PipelineContext& context) override;
    AttributeFlag GetAttributeFlag(const PipelineContext& context) const;
    void BlitToBackBuffer(PipelineContext& context, const host::RenderTargetId& colorRT) override;

private:
    RenderTarget& renderTarget;
    DepthMap& depthMap;
};

}  // namespace skiff
