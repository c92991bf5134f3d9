#pragma once

#include "render/batch/batch_context.h"

namespace skiff {

/// What the scenes on show ask of the cameras that see them, such as a copy of the depth, and where they draw. The
/// scene engine answers while it runs.
class ISceneAttributes {
public:
    virtual AttributeFlag GetAttributeFlag(const RBatchPipelineContext& context) const = 0;
    /// Once a frame, after the global buffers' monitor hook.
    virtual void OnMonitorRenderBegin(RBatchPipelineContext& /*context*/) {}
    /// For each camera that draws the scene, between the projected shadows' casters and their receivers.
    virtual void OnCameraRenderBegin(RBatchPipelineContext& /*context*/) {}

protected:
    ~ISceneAttributes() = default;
};

/// Draws whole frames in the forward renderer's place. For each camera it culls, lays out the renderers' rows, records
/// a fixed list of passes into one command buffer and executes that. It knows no features and no executers.
class RBatchPipeline {
public:
    static void Initialize();
    static void OnGameStop();
    /// Draws nothing between a stop and the next start.
    static void Render(CameraList cameras);
    /// Null while no scene engine runs; a stop takes it away. It must be taken away before it goes.
    static void SetSceneAttributes(ISceneAttributes* scenes);
};

/// The fixed list of passes that each camera records. It records nothing between its stop and its next start, which
/// come late in the batch renderer's start-up and stop, after the buffers and renderers that the passes draw from.
class RBatchRenderPasss {
public:
    static inline bool isInitialize = false;

    static void Initialize();
    static void OnGameStop();
};

}  // namespace skiff
