#pragma once

#include "core/system_infos.h"
#include "render/pipeline/pipeline_context.h"
#include "render/pipeline/settings/settings.h"

namespace skiff {

/// Asks for the depth map that hierarchical-Z culling starts from.
class HizGenerator {
public:
    static bool IsNeedGenerateHiz(const PipelineContext& context) {
        return context.cullingSetting.hiz.useHiz && SystemInfos::IsSupportComputeShader() &&
               SystemInfos::IsSupportComputeGroupSize(kMinSize.x, kMinSize.y, 1);
    }
    static AttributeFlag GetAttributeFlag(const PipelineContext& context) {
        return context.isMainCamera && IsNeedGenerateHiz(context) ? AttributeFlag::DepthMap : AttributeFlag{};
    }

private:
    static constexpr Vector2Int kMinSize{32, 16};
};

}  // namespace skiff
