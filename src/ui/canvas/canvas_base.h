#pragma once

#include "object/com.h"
#include "ui/canvas/canvas_data.h"

namespace skiff {

SKIFF_ENUM(RenderMode, int, ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace);

/// What runs through one pass over the canvases: the sorting order to count on from, and the totals drawn so far.
struct CanvasPass {
    static constexpr int kFirstOffset = -30000;
    static constexpr int kCanvasStep = 100;

    /// Leaves a gap after `span` further orders. The division truncates, so below zero the gap is more than a step.
    void Advance(int step = kCanvasStep, int span = 0) {
        orderOffset = WrapAdd(WrapAdd(orderOffset, span), step) / step * step;
    }

    int orderOffset = kFirstOffset;
    int batchCount = 0;
    int vertexCount = 0;
    int indexCount = 0;
};

/// What the canvas manager sorts, updates and draws: the canvas of a node, or an override canvas.
class RenderableCanvasBase : public RGUICom {
public:
    virtual RenderMode GetRenderMode() const = 0;
    virtual int GetSortingOrder() const = 0;
    /// Decides between equal sorting orders.
    virtual int GetNodeId() const = 0;
    virtual RenderableCanvasBase* GetParentCanvas() const = 0;
    virtual void UpdateBatches() = 0;
    virtual void Render(CanvasPass& pass) = 0;
    virtual void SetForceRenderOff(bool value) = 0;
    virtual void OnScreenResized() {}

    RGUICanvasData& GetCanvasData() { return canvasData; }
    void SetOrderDirty() { canvasData.dirtyFlag |= CanvasDirtyFlag::OrderDirty; }
    void SetCanvasDataDirty() { canvasData.dirtyFlag |= CanvasDirtyFlag::BatchOrderDirty; }
    int GetRenderIndex() final { return renderIndex; }
    void SetRenderIndex(int index) final { renderIndex = index; }

protected:
    RGUICanvasData canvasData;
    bool isForceRenderOff = false;
    /// Its slot in the canvas manager's list.
    int renderIndex = 0;
};

}  // namespace skiff
