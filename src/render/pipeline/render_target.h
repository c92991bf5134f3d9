#pragma once

#include <array>
#include <optional>
#include <vector>

#include "render/objects/texture_object.h"
#include "render/pipeline/buffer_action.h"
#include "render/pipeline/executers.h"

namespace skiff {

namespace host {
class CommandBuffer;
}

/// Whoever puts the finished picture on the camera's target.
class IBlit {
public:
    virtual void BlitToBackBuffer(PipelineContext& pipelineContext, const host::RenderTargetId& colorRT) = 0;

protected:
    ~IBlit() = default;
};

/// The host's name for a render texture; no target for an empty or destroyed one.
inline host::RenderTargetId ToTargetId(const Ref<RRenderTexture>& rt) {
    return rt ? rt->GetHostTexture() : nullptr;
}

/// Where the forward renderer draws: a stack of bound targets, with the camera's at the bottom. A camera draws straight
/// into its own target, or into one of two intermediate colour textures that share a depth texture and go back to the
/// pool when the frame ends. Within a camera, every push needs its pop.
class RenderTarget final : public IExecute {
public:
    using Id = host::RenderTargetId;
    using Action = RenderBufferAction;

    RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;
    ~RenderTarget();

    /// The forward renderer's; null while there is none.
    static RenderTarget* Instance();

    // One of these three begins a camera.
    void PushCamera(PipelineContext& context);
    void PushIntermediate(PipelineContext& context);
    void PushOverrideIntermediate(PipelineContext& context);
    /// Binds a pass's own target, with whatever depth buffer that has.
    void PushColorRt(PipelineContext& context, const Id& colorRt, const Action& colorAction,
                     const Action& depthAction = Action::DepthLoadStore());
    /// Binds the target below again. Popping the last camera's picture performs the final blit.
    void Pop(PipelineContext& context);
    /// Binds the top of the stack again, after a blit has bound something else.
    void RevertRenderTarget(PipelineContext& context, const Action& colorAction = Action::ColorLoadStore(),
                            const Action& depthAction = Action::DepthLoadStore());
    /// Moves the camera over to the other intermediate colour texture, and gives that.
    Ref<RRenderTexture> NextIntermediateColorRT(PipelineContext& context, const Action& colorAction);

    // Empty while the frame has no intermediate.
    Ref<RRenderTexture> GetIntermediateColorRT() const;
    const Ref<RRenderTexture>& GetIntermediateDepthRT() const { return intermediateDepthRt; }
    /// Whether a camera has begun, and is drawing into its picture.
    bool HasPicture() const { return !stateStack.empty() && stateStack.back().isPicture; }
    /// The camera's picture so far.
    const Id& GetActiveColorRT() const { return activeColorRT; }

    const Ref<RRenderTexture>& GetOverrideIntermediate() const { return overrideintermediateColorRT; }
    /// Stands in for the intermediate of cameras that ask for `OverrideIntermediate`. The caller keeps owning it.
    void SetOverrideIntermediate(RRenderTexture* rt) { overrideintermediateColorRT = rt; }

    void SetFinalBlit(IBlit* blit) { finalBlit = blit; }
    /// Performs the pending final blit now, if there is a picture to copy.
    void TryFinalBlit(PipelineContext& context);

    void Execute(ProcessStep processStep, PipelineContext& context) override;

    // These record a binding with its clear, and give the colour target back, so that a blit can name it in passing.
    static Id WrapperTarget(host::CommandBuffer& commandBuffer, const Id& colorRT, const Action& colorAction);
    static Id WrapperTarget(host::CommandBuffer& commandBuffer, const Id& colorRT, const Action& colorAction,
                            const Id& depthRT, const Action& depthAction);

private:
    struct RenderTargetState {
        Id colorRT;
        /// No target stands for the colour target's own depth.
        Id depthRT;
        /// It holds a camera's picture, and not a pass's.
        bool isPicture;
    };

    void PushPicture(PipelineContext& context, const Id& colorRT, const Id& depthRT);
    void Push(PipelineContext& context, const RenderTargetState& state, Action colorAction, Action depthAction);
    void SetRenderTarget(PipelineContext& context, const RenderTargetState& state, Action colorAction,
                         Action depthAction);
    void TryCreateIntermediateColorRT(PipelineContext& context, Vector2Int size);
    void TryCreateNextIntermediateColorRT(PipelineContext& context, Vector2Int size, bool isBlitColor);
    void TryCreateNextIntermediatDepthRT(PipelineContext& context, Vector2Int size, bool isBlitDepth);
    void EndFrame();

    std::vector<RenderTargetState> stateStack;
    IBlit* finalBlit = nullptr;
    Id activeColorRT;
    /// -1 while the frame has no intermediate.
    int intermediateRTIndex = -1;
    std::array<Ref<RRenderTexture>, 2> intermediateColorRTs;
    Ref<RRenderTexture> intermediateDepthRt;
    Vector2Int curRtSize;
    Ref<RRenderTexture> overrideintermediateColorRT;
};

}  // namespace skiff
