#include "ui/canvas/canvas_data.h"

#include <cstddef>

#include "host/base/prefetch.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "ui/canvas/canvas_renderer.h"
#include "ui/canvas/graphic_mesh.h"
#include "ui/canvas/rect_transform.h"

namespace skiff {
namespace {

/// A record leads to its renderer, that to its node, and that to the transforms. Each link is fetched some records
/// before the next is read from it, since a large canvas does not fit in the cache, and of each object only the lines
/// that a visit reads: a record's head with what a move writes, the first line of a renderer, a node and a rect
/// transform, and a transform's pose. A visit takes a few dozen nanoseconds when the canvas moves, so a step of a
/// dozen records gives each fetch the time that a trip to memory takes. Near its end a canvas is walked as it comes.
[[gnu::always_inline]] inline void PrefetchAhead(std::span<RGUIRendererData* const> records) {
    constexpr std::size_t kStep = 12;
    constexpr std::size_t kRecordBytes = offsetof(RGUIRendererData, instruction) + offsetof(UIInstruction, meshID);
    if (records.size() <= 4 * kStep) return;
    // The list itself, whose lines the rest of the frame has pushed out by the time that the walk comes back to it.
    if (records.size() > 8 * kStep) __builtin_prefetch(&records[8 * kStep]);
    PrefetchBytes(records[4 * kStep], kRecordBytes);
    if (const RGUICanvasRenderer* renderer = records[3 * kStep]->renderer) PrefetchBytes(renderer, kCacheLineSize);
    if (const RGUICanvasRenderer* renderer = records[2 * kStep]->renderer; renderer && renderer->node)
        PrefetchBytes(renderer->node, kCacheLineSize);
    if (const RGUICanvasRenderer* renderer = records[kStep]->renderer; renderer && renderer->node) {
        host::Transform::PrefetchPose(renderer->node->transform);
        PrefetchBytes(renderer->node->rectTransform, kCacheLineSize);
    }
}

}  // namespace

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
    for (std::size_t i = 0; i < rendererDatas.size(); ++i) {
        PrefetchAhead(std::span(rendererDatas).subspan(i));
        const RGUIRendererData* record = rendererDatas[i];
        if (!record->renderer || record->canvasData != this) continue;
        record->renderer->CheckTRSChange();
        record->renderer->SyncDirtyElements(*this);
    }
}

}  // namespace skiff
