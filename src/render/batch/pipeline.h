#pragma once

#include "render/pipeline/base_context.h"

namespace skiff {

/// Draws whole frames in the forward renderer's place. For each camera it culls, lays out the renderers' rows, records
/// a fixed list of passes into one command buffer and executes that. It knows no features and no executers.
class RBatchPipeline {
public:
    static void Initialize();
    static void OnGameStop();
    /// Draws nothing between a stop and the next start.
    static void Render(CameraList cameras);
};

}  // namespace skiff
