#pragma once

#include "render/batch/batch_types.h"

namespace skiff {

class BasePipelineContext;

/// `RBatchEngine` starts and stops the batch renderer, and holds the switches that the rest of the runtime asks for.
/// Apart from the scene's and the sky's, they keep their values from a stop until the next start.
class RBatchEngine {
public:
    /// From the start of `Initialize` to `OnGameStop`.
    static inline bool isInitialized = false;
    static inline bool isOpen = false;
    /// Renderers are drawn by the batch pipeline, and by nothing else.
    static inline bool isUseRBatchDraw = false;
    /// A sky draw covers the screen, so the main camera does not clear it.
    static inline bool isUseRBachSkybox = false;
    /// The sky that the batch pipeline draws for the main camera; while there is none, the camera clears as its flags
    /// say.
    static inline const void* shownBatchSky = nullptr;
    /// Passes may draw with lower levels of detail.
    static inline bool isUseMeshLod = false;
    static inline bool sceneForceRendereringOff = false;

    /// Without `isUseRBatch`, the other arguments count for nothing.
    static void Initialize(bool isUseRBatch, bool isDrawWanted, BatchBufferType bufferType, bool isMeshLodWanted,
                           PipelineGroupType pipelineGroupType);
    static void OnGameStop();

    static bool IsOpen() { return isOpen; }
    static bool IsUseRBatchDraw() { return isUseRBatchDraw; }
    static bool IsUseRBatchSkybox() { return isUseRBachSkybox; }
    static bool IsUseMeshLod() { return isUseMeshLod; }
    static void SetIsEnableRBatchMeshLod(bool enable) { isUseMeshLod = enable; }
    static bool IsSceneForceRenderingOff() { return sceneForceRendereringOff; }
    static void SetSceneForceRenderingOff(bool value) { sceneForceRendereringOff = value; }
    /// Scripts still call it.
    static void ForceOffRBatchEngine() {}

    /// False until the shader layouts and the built-in materials have been downloaded.
    static bool IsCanUseRBatchPipeline();

    // The forward renderer calls these, which keep the global buffer current while it draws in the batch pipeline's
    // place.
    static void OnMonitorRender();
    static void OnCameraRender(BasePipelineContext& context);
};

}  // namespace skiff
