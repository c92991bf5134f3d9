#pragma once

#include "render/batch/batch_context.h"

namespace skiff {

/// Copies the depth of the opaque renderers into the global "_CameraDepthTexture", for a camera that asks for that and
/// draws into the intermediates.
class RDepthMapPass {
public:
    static void OnGameStop();
    static void Draw(RBatchPipelineContext& context);
};

}  // namespace skiff
