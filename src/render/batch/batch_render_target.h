#pragma once

#include "render/batch/batch_context.h"
#include "render/batch/command_buffer.h"

namespace skiff {

/// Where the batch pipeline draws. A camera draws straight to its target, or into one of two intermediate textures
/// between which post effects pass the picture until a final blit puts it on the target. A pass may push a texture of
/// its own on top. The intermediates are temporaries that last for one frame.
class RBatchRenderTarget {
public:
    using FinalBlit = void (*)(RBatchPipelineContext& context, RRenderTexture* colorRT);

    static void OnGameStop();
    static void OnMonitorRenderEnd();

    /// Null is the back buffer.
    static RRenderTexture* GetCameraTarget(host::Camera& camera);

    // One of these three begins a camera, and clears as the camera asks.
    static void PushCamera(RBatchPipelineContext& context);
    static void PushIntermediate(RBatchPipelineContext& context);
    static void PushOverrideIntermediate(RBatchPipelineContext& context);
    static void PushColorRt(RBatchPipelineContext& context, RRenderTexture* colorRT,
                            const RenderBufferAction& colorAction, const RenderBufferAction& depthAction);
    /// Binds the target below again. At the end of a target's last camera, it runs the final blit if that is pending.
    static void Pop(RBatchPipelineContext& context);
    /// Binds the top target again, as is needed after a blit.
    static void RevertRenderTarget(RBatchPipelineContext& context,
                                   const RenderBufferAction& colorAction = RenderBufferAction::ColorLoadStore(),
                                   const RenderBufferAction& depthAction = RenderBufferAction::DepthLoadStore());
    /// Moves the camera's drawing to the other intermediate.
    static RRenderTexture* NextIntermediateColorRT(RBatchPipelineContext& context,
                                                   const RenderBufferAction& colorAction);

    /// The texture that holds the camera's picture; null while it draws to the back buffer.
    static RRenderTexture* GetActiveColorRT();
    // Null until a camera of the frame has needed them.
    static RRenderTexture* GetIntermediateColorRT();
    static RRenderTexture* GetIntermediateDepthRT();

    /// A texture that takes the intermediates' place for the cameras that ask for it.
    static RRenderTexture* GetOverrideIntermediate();
    static void SetOverrideIntermediate(RRenderTexture* texture);

    static void SetFinalBlit(FinalBlit action);
    /// It runs once, and only if there is an intermediate picture.
    static void TryFinalBlit(RBatchPipelineContext& context);

    /// Binds the texture and gives it back, so that a blit can do both as it names its destination.
    static RRenderTexture* WrapperTarget(RBatchCommandBuffer& cmd, RRenderTexture* colorRT,
                                         const RenderBufferAction& colorAction = RenderBufferAction::ColorOnlyStore());
    /// The same, with a depth texture of its own in place of the colour texture's.
    static RRenderTexture* WrapperTarget(RBatchCommandBuffer& cmd, RRenderTexture* colorRT,
                                         const RenderBufferAction& colorAction, RRenderTexture* depthRT,
                                         const RenderBufferAction& depthAction);
};

class RBatchPipelineUtility {
public:
    /// It covers clip space.
    static RMesh& GetFullscreenMesh();
    /// Draws a picture onto the camera's target.
    static void BlitToBackBuffer(RBatchPipelineContext& context, RBatchCommandBuffer& cmd, RRenderTexture* colorRT,
                                 const RMaterial* material);
    /// Draws a picture, as the global "_MainTex", over the camera's part of the bound target.
    static void BlitInDrawMesh(RBatchPipelineContext& context, RBatchCommandBuffer& cmd, RRenderTexture* colorRT,
                               const RMaterial& material);
    /// Tells the shaders of a last blit whether the display needs its colours encoded.
    static void SetDisplayConversion(RBatchCommandBuffer& cmd);
};

}  // namespace skiff
