/*
 * Draws renderers on canvases that are keyed by sorting order and have no node. GetOverrideCanvas
 * makes a canvas on demand, and its renderer list is turned into canvas data, then into batches,
 * by UpdateBatches. Render afterwards gives the batches their sorting orders, or keeps the last
 * ones while the incoming offset still suits them. The canvases stay registered until OnGameStop
 * clears them.
 */
#include "ui/canvas/override_canvas.h"

#include "host/base/storage.h"
#include "object/engine_layers.h"
#include "ui/canvas/canvas_manager.h"
#include "ui/canvas/canvas_renderer.h"

namespace skiff {
namespace {

constexpr int kOrderStep = 30;
/// While the offset has dropped by no more than this, the sorting orders of the last draw still lie above it.
constexpr int kOffsetSlack = 50;

OrderedMap<int, RGUIUnrealCanvas*> overrideCanvasDic;
/// Renderers may point at a canvas after the stop, so its memory stays.
Storage<RGUIUnrealCanvas> canvasStorage;

}  // namespace

void RGUIUnrealCanvas::Initialize(int order) {
    sortingOrder = order;
    // Ids count up, so the first canvas gets -10000 and the next -9999.
    nodeId = nodeIncId++;
    raycaster.Initialize(order);
    RGUICanvasManager::AddCanvas(this);
    SetCanvasDataDirty();
}

void RGUIUnrealCanvas::Clear() {
    RGUICanvasManager::RemoveCanvas(this);
    raycaster.Release();
    canvasData.Release();
    batches.Release();
    rendererList.clear();
    lastInOrderOffset.reset();
    isForceRenderOff = false;
    sortingOrder = nodeId = lastOutOrderOffset = renderIndex = 0;
}

void RGUIUnrealCanvas::AddRenderer(RGUICanvasRenderer* renderer) {
    const Handle<RGUICanvasRenderer> handle = renderer;
    // A renderer that is added twice keeps its first place, and with it its place in the draw
    // order.
    if (std::ranges::count(rendererList, handle) == 0) rendererList.push_back(handle);
}

void RGUIUnrealCanvas::RemoveRenderer(RGUICanvasRenderer* renderer) {
    if (std::erase(rendererList, Handle(renderer)) > 0) SetOrderDirty();
}

void RGUIUnrealCanvas::SetForceRenderOff(bool value) {
    if (std::exchange(isForceRenderOff, value) != value) SetOrderDirty();
}

void RGUIUnrealCanvas::UpdateBatchOrder() {
    // The old data goes even when the canvas is hidden, so the next batching starts from an empty
    // canvas.
    canvasData.ClearCanvasData();
    canvasData.dirtyFlag |= CanvasDirtyFlag::BatchDirty;
    if (isForceRenderOff) return;
    for (const Handle<RGUICanvasRenderer>& renderer : rendererList) {
        if (!renderer || !renderer->IsNodeActive()) continue;
        // The list is flat, so a renderer's pop comes right after its own push, with no other
        // renderer between.
        renderer->AttachToOverrideCanvas(*this, InstructionType::PushInstruction);
        if (renderer->GetHasPopInstruction()) renderer->AttachToOverrideCanvas(*this, InstructionType::PopInstruction);
    }
}

void RGUIUnrealCanvas::UpdateBatches() {
    // This has to come first: it refills the canvas data that the next call updates, and raises
    // BatchDirty for the check below.
    if (canvasData.IsDirty(CanvasDirtyFlag::OrderDirty)) UpdateBatchOrder();
    canvasData.UpdateCanvasRenderers();
    if (!canvasData.IsDirty(CanvasDirtyFlag::BatchDirty)) return;
    // New batches have no sorting orders yet, and an empty offset forces the next Render to draw
    // them.
    lastInOrderOffset.reset();
    RGUIBatchManager::StartUIBatch(batches, canvasData, true);
    canvasData.dirtyFlag &= ~CanvasDirtyFlag::BatchOrderDirty;
}

void RGUIUnrealCanvas::Render(CanvasPass& pass) {
    if (isForceRenderOff) return;
    pass.vertexCount += batches.vertexCount;
    pass.indexCount += batches.indexCount;
    pass.batchCount += std::ssize(batches.GetItems());
    // After a draw at offset 100, incoming offsets from 50 to 100 reuse it; 101 or 49 draws again.
    if (!lastInOrderOffset || pass.orderOffset > *lastInOrderOffset ||
        pass.orderOffset < *lastInOrderOffset - kOffsetSlack) {
        lastInOrderOffset = pass.orderOffset;
        for (RGUIBatchItem& batch : batches.GetItems())
            batch.Draw(WrapAdd(++pass.orderOffset, sortingOrder), RGameLayers::GetUI());
        pass.Advance(kOrderStep);
        lastOutOrderOffset = pass.orderOffset;
    }
    // Set on both paths, so that the canvases after this one continue from the same offset whether
    // or not it drew.
    pass.orderOffset = lastOutOrderOffset;
}

RGUIUnrealCanvas& RGUIOverrideCanvasManager::GetOverrideCanvas(int overrideCanvasOrder) {
    // A reference to the map's own slot: a new order starts as null, and the assignment below
    // fills it.
    RGUIUnrealCanvas*& canvas = overrideCanvasDic[overrideCanvasOrder];
    if (!canvas) {
        canvas = canvasStorage.Acquire();
        canvas->Initialize(overrideCanvasOrder);
    }
    return *canvas;
}

void RGUIOverrideCanvasManager::OnSetIsInFullScreenView(bool isInFullScreenView) {
    for (const auto& [order, canvas] : overrideCanvasDic) canvas->SetForceRenderOff(isInFullScreenView);
}

void RGUIOverrideCanvasManager::OnGameStop() {
    for (const auto& [order, canvas] : overrideCanvasDic) {
        canvas->Clear();
        canvasStorage.Release(canvas);
    }
    overrideCanvasDic.clear();
}

}  // namespace skiff
