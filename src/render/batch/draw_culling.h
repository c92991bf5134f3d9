#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace skiff {

class BasePipelineContext;
class RGUIRenderer;
struct Matrix4x4;
struct RBatchRendererData;

/// Keeps the renderers that take part in batch drawing, and makes each camera's draw list from them.
class RBatchDrawCulling {
public:
    /// Further renderers are not drawn.
    static constexpr int kMaxRenderers = 8192;

    /// The tests, in the order they are made.
    enum class InvisibleReason {
        None,
        Layer,
        RenderingLayerMask,
        ForceRenderingOff,
        AssetsException,
        RBatchForwardPass,
        Frustum
    };

    static void OnGameStop();
    /// Only one that is active and enabled.
    static void TryAddCullingRenderer(RGUIRenderer& renderer);
    static void TryRemoveCullingRenderer(RGUIRenderer& renderer);
    static int GetCullingCount();
    /// Keeps the slot's copy of the layer in step with `data`'s; nothing for one that has no slot.
    static void OnLayerChanged(const RBatchRendererData& data);

    /// Also marks which renderers are visible in this frame.
    static void UpdateCulling(BasePipelineContext& context);
    /// What the current camera draws, in order.
    static std::vector<RBatchRendererData*>& GetDrawRenderers();
    /// Changes whenever the draw list is made anew, so that what is learnt of one list is not taken for the next.
    static uint32_t GetDrawListVersion();
    /// For each renderer of the draw list, its world matrix as the culling read it, so that its rows can be written
    /// without going back to its transform. Empty once any transform has moved since or the list has changed, and for a
    /// camera whose culling reads no matrices.
    static std::span<const Matrix4x4* const> GetCulledPoses();
};

}  // namespace skiff
