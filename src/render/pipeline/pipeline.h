#pragma once

#include <memory>

#include "host/render/render_context.h"
#include "render/pipeline/base_context.h"

namespace skiff {

class ForwardRender;
class QelRenderPipelineAsset;

/// Where the host's render call comes in. Each frame goes to the boot view, the batch pipeline or the forward renderer,
/// whichever is first able to draw it; while the engine is stopped, it is black.
class QelRenderPipeline final : public host::RenderPipeline {
public:
    explicit QelRenderPipeline(QelRenderPipelineAsset& asset);
    ~QelRenderPipeline() override;

    void Render(host::RenderContext& context, CameraList cameras) override;

private:
    void FreeResources() override;
    bool TryInitialize();
    void RenderForward(host::RenderContext& context, CameraList cameras);

    Ref<QelRenderPipelineAsset> pipelineAsset;
    /// Made by the first frame that needs it.
    std::shared_ptr<ForwardRender> forwardRender;
};

}  // namespace skiff
