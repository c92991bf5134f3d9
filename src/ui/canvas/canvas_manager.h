#pragma once

namespace skiff {

class RenderableCanvasBase;
class RGUIBatchRenderer;
class RGUICom;

/// Keeps the canvases that have a sorting order of their own, and the models and effects that are shown between them.
/// Each frame it runs the UI pass, has the canvases batched, and deals out the sorting orders that they are drawn at.
class RGUICanvasManager {
public:
    /// There is nothing to set up.
    static void Initialize() {}
    static void OnGameStop();
    static void WillRenderCanvases();
    static void OnRenderCanvases();

    // Each member remembers its slot through `SetRenderIndex`. Adding twice, or removing a stranger, does nothing.
    static void AddCanvas(RenderableCanvasBase* canvas);
    static void RemoveCanvas(RenderableCanvasBase* canvas);
    /// Call after a sorting order has changed.
    static void SortList();
    /// The model is drawn just below the first canvas whose sorting order reaches its `GetLogicSortingOrder`.
    static void AddModelEffectRenderer(RGUICom* model);
    static void RemoveModelEffectRenderer(RGUICom* model);
    static void SortModelEffectRenderer();

    // All that is drawn before the frame's last full-screen batch is switched off.
    static void AddFullScreenRenderer(const RGUIBatchRenderer* renderer);
    static void RemoveFullScreenRenderer(const RGUIBatchRenderer* renderer);
    static void OnFullRendererRendererDraw();
    /// From now on no further batch counts as full-screen.
    static void DisableFullScreenRendererOptimize();
    /// Whether what is being drawn now lies under a full-screen batch that is still to come.
    static bool IsGlobalCulling();

    // Of the last frame.
    static inline int totalBatchCount = 0;
    static inline int totalVertexCount = 0;
    static inline int totalIndexCount = 0;
};

}  // namespace skiff
