#pragma once

#include "render/pipeline/forward/draw_pass.h"
#include "render/pipeline/forward/forward_light.h"
#include "render/pipeline/forward/main_shadowmap.h"
#include "render/pipeline/forward/shader_constants.h"
#include "render/pipeline/pipeline_context.h"
#include "render/pipeline/post/post_processing.h"

namespace skiff {

/// Draws a frame camera by camera, by sending each step to a fixed list of participants.
class ForwardRender {
public:
    explicit ForwardRender(QelRenderPipelineAsset& asset);

    void MonitorRenderBegin(host::RenderContext& context, CameraList cameras);
    /// Call it for every camera of the frame, in order. False, and the camera is passed over, if it has been destroyed.
    bool CameraRenderBegin(const Ref<host::Camera>& camera);
    void CameraRender(host::Camera& camera);
    void CameraRenderEnd(host::Camera& camera);
    void MonitorRenderEnd();
    void Dispose();

private:
    void Execute(ProcessStep processStep);
    AttributeFlag GetAttributeFlag(host::Camera& camera);
    /// The flags of the current camera and of those that go on with its picture.
    std::span<const AttributeFlag> GetFlagsOfPicture() const;

    PipelineContext pipelineContext;
    ShaderConstants shaderConstants;
    RenderTarget renderTarget;
    ForwardLight forwardLight;
    MainShadowmap mainShadowmap{renderTarget};
    EarlyDrawPass earlyDrawPass{renderTarget};
    DepthMap depthMap{renderTarget};
    DrawPass drawPass{renderTarget, depthMap};
    PostProcessing postProcessing{renderTarget};
    const std::vector<IExecute*> executeList;
};

}  // namespace skiff
