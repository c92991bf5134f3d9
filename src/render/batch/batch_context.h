#pragma once

#include "render/batch/batch_settings.h"
#include "render/pipeline/base_context.h"

namespace skiff {

/// The batch pipeline's context, whose settings are those of the selected quality level.
class RBatchPipelineContext final : public BasePipelineContext {
public:
    static const RBatchPipelineSetting& GetSetting() {
        static const RBatchPipelineSetting defaults;
        const RBatchPipelineSetting* selected = RBatchPipelineSettings::GetUseSetting();
        return selected ? *selected : defaults;
    }

    SRPQualityLevel GetUseQualityLevel() const override { return RBatchPipelineSettings::GetQualityLevel(); }
    RtDimensionSize GetUseMainCameraResolution() const override { return GetSetting().mainCameraResolution; }
    RtDimensionSize GetUseUICameraResolution() const override { return GetSetting().uiCameraResolution; }
    ColorRtForamt GetUseHdrColorFormat() const override { return GetSetting().hdrColorFormat; }
    ColorRtForamt GetUseColorFormat() const override { return GetSetting().colorFormat; }

    /// The camera shows a world, rather than the UI or something of its own.
    bool IsSceneCamera() const { return isMainCamera || isUISceneCamera; }

    /// No later camera goes on with this one's picture: it ends the frame, or the next draws to another target.
    bool isLastCameraOfTarget = false;
};

}  // namespace skiff
