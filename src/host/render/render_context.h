#pragma once

#include <span>

#include "host/base/event.h"
#include "host/render/camera.h"
#include "host/render/renderer_list.h"

namespace skiff::host {

class CommandBuffer;

/// What a pipeline draws a frame through. Everything runs at once, in the order it is asked for, so a command buffer
/// may be cleared as soon as it has been executed.
class RenderContext {
public:
    /// Makes the camera's target the camera target and binds it, and sets the view and projection matrices,
    /// "_WorldSpaceCameraPos", "_ScreenParams", "_ProjectionParams", "_ZBufferParams", "_OrthoParams" and
    /// "_CameraInvProjection", which a blit leaves alone.
    void SetupCameraProperties(const Camera& camera);
    void ExecuteCommandBuffer(const CommandBuffer& commands);
    void DrawRenderers(const CullingResults& culling, const DrawingSettings& drawing,
                       const FilteringSettings& filtering) {
        DrawRendererList(culling.renderers, culling, drawing, filtering);
    }
    /// Draws the scene's sky box, if it has one, wherever nothing has written depth.
    void DrawSkybox();
    /// Ends a camera's work: the temporaries that its command buffers took are given back.
    void Submit();
};

/// Draws frames. It is destroyed when its asset stops being the active one: `FreeResources` is its disposal.
class RenderPipeline : public RefCounted {
public:
    /// The cameras come lowest depth first.
    virtual void Render(RenderContext& context, std::span<const Ref<Camera>> cameras) = 0;

    // A pipeline fires these around each camera that it renders.
    static Event<Camera&>& OnBeginCamera();
    static Event<Camera&>& OnEndCamera();
};

/// The settings that a pipeline is made from.
class RenderPipelineAsset : public NamedObject {
public:
    virtual Ref<RenderPipeline> CreatePipeline() = 0;
};

/// The slot through which the frame loop renders.
class Rendering {
public:
    /// Joins the frame loop, if it has not yet. Without a pipeline, frames are black.
    static void Start();

    static RenderPipelineAsset* GetPipelineAsset();
    /// Destroys the pipeline of the previous asset at once; the next frame makes one from the new. It also starts.
    static void SetPipelineAsset(RenderPipelineAsset* asset);
    /// Null until a frame has been rendered with the asset.
    static RenderPipeline* GetCurrentPipeline();

    /// Renders and presents one frame. The loop calls it.
    static void RenderFrame();
};

}  // namespace skiff::host
