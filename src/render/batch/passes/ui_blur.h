#pragma once

#include "render/batch/batch_context.h"

namespace skiff {

class RRenderTexture;

/// Blurs the picture of the main camera or the UI scene camera into a texture, which a view then shows behind itself.
class RBatchUIBlurPass {
public:
    /// Until then, and again after a stop, it never draws.
    static void Initialize();
    static void OnGameStop();
    static void SetIsEnabled(bool value);
    /// The iterations are kept from 0 to `BlurNewK7::kMaxIterations`. Once it has run, their number stays until the
    /// game stops, and after the stop it is the number it ran with, until a new one is given.
    static void SetValueAll(float radius, int iterations);
    static void SetIsUseOverrideIntermediate(bool value);
    /// Without a destination it does nothing. The size is that of its own textures, when it first runs.
    static void SetOverrideDestRt(RRenderTexture* texture, RtDimensionSize size);

    static bool IsCanDraw(const RBatchPipelineContext& context);
    static AttributeFlag GetAttributeFlag(const RBatchPipelineContext& context);
    static void Draw(RBatchPipelineContext& context);
};

}  // namespace skiff
