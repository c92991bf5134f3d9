#pragma once

#include "render/batch/batch_context.h"

namespace skiff {

class RBatchCommandBuffer;

/// Draws stretches of the camera's draw list, taking as many neighbours into each draw as can share one.
class RBatchDrawPass {
public:
    /// From the first renderer of that kind to the last, with whatever sorts between them: that is how an opaque model
    /// comes to be drawn between two UI batches.
    enum class DrawRangeType { All, Opaque, Transparent, Max };

    /// The first draws the edges of marked renderers just before each; the others ask for at least that level of
    /// detail.
    SKIFF_MEMBER_FLAGS(DrawFlag, int, None = 0, ExteralDrawToonEdge = 1, LOD1 = 2, LOD2 = 4);

    /// Lays out the rows of the draw list and finds its ranges. It comes before a camera's other passes.
    static void StartDraw();

    static void DrawUI(RBatchPipelineContext& context);
    static void DrawOpaque(RBatchPipelineContext& context);
    /// First where they are hidden, then as usual.
    static void DrawOcclusionXR(RBatchPipelineContext& context, bool isXRay);
    static void DrawToonEdge(RBatchPipelineContext& context);
    static void DrawTransparent(RBatchPipelineContext& context);

    static void DrawRenderers(RBatchCommandBuffer& cmd, DrawRangeType rangeType, PassNameId passName,
                              RenderingLayerMask layers, DrawFlag flags = DrawFlag::None);
};

}  // namespace skiff
