#pragma once

#include <optional>

#include "ui/canvas/batching/batches.h"
#include "ui/canvas/canvas_base.h"
#include "ui/canvas/raycaster.h"

namespace skiff {

/// A canvas without a node. It draws the renderers that asked for its sorting order, wherever their nodes are, in the
/// order in which they came.
class RGUIUnrealCanvas final : public RenderableCanvasBase {
public:
    /// Joins the canvas manager and the event system, until `Clear`.
    void Initialize(int order);
    void Clear();

    void AddRenderer(RGUICanvasRenderer* renderer);
    void RemoveRenderer(RGUICanvasRenderer* renderer);
    RGUIUnrealGraphicRaycaster& GetGraphicRaycaster() { return raycaster; }

    RenderMode GetRenderMode() const override { return RenderMode::ScreenSpaceCamera; }
    int GetSortingOrder() const override { return sortingOrder; }
    int GetNodeId() const override { return nodeId; }
    RenderableCanvasBase* GetParentCanvas() const override { return nullptr; }
    void SetForceRenderOff(bool value) override;
    void UpdateBatches() override;
    void Render(CanvasPass& pass) override;

private:
    /// Below the id of every node.
    static inline int nodeIncId = -10000;

    void UpdateBatchOrder();

    int sortingOrder = 0;
    int nodeId = 0;
    /// The offsets before and after its last draw. None when the batches have changed since.
    std::optional<int> lastInOrderOffset;
    int lastOutOrderOffset = 0;
    std::vector<Handle<RGUICanvasRenderer>> rendererList;
    RGUIBatches batches;
    RGUIUnrealGraphicRaycaster raycaster;
};

/// Owns the override canvases of a game run, one for each sorting order.
class RGUIOverrideCanvasManager {
public:
    /// Made on first request.
    static RGUIUnrealCanvas& GetOverrideCanvas(int overrideCanvasOrder);
    /// Hides, or shows again, those that exist now.
    static void OnSetIsInFullScreenView(bool isInFullScreenView);
    static void OnGameStop();
};

}  // namespace skiff
