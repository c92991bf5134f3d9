#pragma once

#include "render/batch/batch_context.h"

namespace skiff {

struct UberData;

/// Makes the glow of a camera's picture, for the uber pass to add. Each camera role has a switch and a setting, which
/// last until the game stops. The UI camera blooms only in frames without a scene camera.
class RBatchBloomPass {
public:
    static void OnGameStop();
    static void SetSetting(CameraTag cameraTag, const RBatchVolumeSettings::BloomSetting& bloom);
    static void SetIsEnabled(CameraTag cameraTag, bool value);

    static bool IsCanDraw(const RBatchPipelineContext& context);
    static AttributeFlag GetAttributeFlag(const RBatchPipelineContext& context);
    /// The main camera's glow is made anew only at the setting's rate.
    static void Draw(RBatchPipelineContext& context);
};

/// Applies what the camera's post effects have left, on the way to its target or to the next camera.
class RBatchUberPass {
public:
    static UberData& GetUberData();
    static bool IsCanDraw(const RBatchPipelineContext& context);
    static void Draw(RBatchPipelineContext& context);
};

}  // namespace skiff
