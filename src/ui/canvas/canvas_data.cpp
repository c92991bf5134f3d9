#include "ui/canvas/canvas_data.h"

#include "host/scene/transform.h"
#include "ui/canvas/canvas_renderer.h"
#include "ui/canvas/graphic_mesh.h"

namespace skiff {

bool UIInstruction::IsValid() const {
    return material && meshData && meshData->meshID == meshID;
}

void RGUICanvasData::Attach(RGUIRendererData& record) {
    record.canvasData = this;
    rendererDatas.push_back(&record);
    dirtyFlag |= CanvasDirtyFlag::BatchOrderDirty;
}

void RGUICanvasData::ClearCanvasData() {
    for (RGUIRendererData* record : rendererDatas) {
        if (record->canvasData == this) record->Clear();
    }
    Release();
}

void RGUICanvasData::Release() {
    rendererDatas.clear();
    vertexCount = indexCount = 0;
    dirtyFlag = CanvasDirtyFlag::NotDirty;
}

void RGUICanvasData::UpdateCanvasRenderers() {
    const uint32_t moveCount = host::Transform::GetMoveCount();
    const bool hasAnythingMoved = std::exchange(lastMoveCount, moveCount) != moveCount;
    // A renderer that is found to have moved sets the flag again, so the next frame sees it come to rest.
    if (!std::exchange(hasPendingSync, false) && !hasAnythingMoved) return;
    for (const RGUIRendererData* record : rendererDatas) {
        if (!record->renderer || record->canvasData != this) continue;
        record->renderer->CheckTRSChange();
        record->renderer->SyncDirtyElements(*this);
    }
}

}  // namespace skiff
