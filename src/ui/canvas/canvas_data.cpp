#include "ui/canvas/canvas_data.h"

#include <algorithm>
#include <cstddef>

#include "host/base/prefetch.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "ui/canvas/canvas_renderer.h"
#include "ui/canvas/graphic_mesh.h"
#include "ui/canvas/rect_transform.h"

namespace skiff {
namespace {

/// A record leads to its renderer, that to its node, and that to the transforms. A large canvas does not fit in the
/// cache, so each object is fetched some records before it is read, and of each only the lines that a visit reads: a
/// record's head with what a move writes, the first line of a renderer and a rect transform, and a transform's pose.
/// The links come from the hints of the last walk, which lie in a flat list beside the records, so no fetch waits for
/// another; a node is read, and fetched, only when its hint no longer holds. A visit takes a few dozen nanoseconds when
/// the canvas moves, so a step of a dozen records gives each fetch the time that a trip to memory takes. Near its end a
/// canvas is walked as it comes.
template <class Hint>
[[gnu::always_inline]] inline void PrefetchAhead(std::span<RGUIRendererData* const> records,
                                                 std::span<const Hint> hints, uint64_t nodeChanges) {
    constexpr std::size_t kStep = 12;
    constexpr std::size_t kRecordBytes = offsetof(RGUIRendererData, instruction) + offsetof(UIInstruction, meshID);
    if (records.size() <= 2 * kStep) return;
    // The lists themselves, whose lines the rest of the frame has pushed out by the time that the walk comes back.
    if (records.size() > 8 * kStep) {
        __builtin_prefetch(&records[8 * kStep]);
        __builtin_prefetch(&hints[8 * kStep]);
    }
    PrefetchBytes(records[2 * kStep], kRecordBytes);
    const Hint& hint = hints[kStep];
    PrefetchBytes(hint.renderer, kCacheLineSize);
    if (hint.nodeChanges != nodeChanges) PrefetchBytes(hint.node, kCacheLineSize);
    PrefetchBytes(hint.rectTransform, kCacheLineSize);
    host::Transform::PrefetchPose(hint.transform);
}

/// How far a walk goes before it looks whether a build will follow it: what the build reads of that many records fits
/// in the cache beside the build's own work.
constexpr std::size_t kWalkStretch = 256;

}  // namespace

bool UIInstruction::IsValid() const {
    return material && meshData && meshData->meshID == meshID;
}

void RGUICanvasData::Attach(RGUIRendererData& record) {
    record.canvasData = this;
    rendererDatas.push_back(&record);
    dirtyFlag |= CanvasDirtyFlag::BatchOrderDirty;
    isRebatchDue = true;
}

void RGUICanvasData::ClearCanvasData() {
    for (RGUIRendererData* record : rendererDatas) {
        if (record->canvasData == this) record->Clear();
    }
    Release();
}

void RGUICanvasData::Release() {
    isWalking = false;
    rendererDatas.clear();
    prefetchHints.clear();
    vertexCount = indexCount = 0;
    dirtyFlag = CanvasDirtyFlag::NotDirty;
    isRebatchDue = true;
}

void RGUICanvasData::StartRendererWalk() {
    const uint32_t moveCount = host::Transform::GetMoveCount();
    const bool hasAnythingMoved = std::exchange(lastMoveCount, moveCount) != moveCount;
    // A renderer that is found to have moved sets the flag again, so the next frame sees it come to rest.
    isWalking = std::exchange(hasPendingSync, false) || hasAnythingMoved;
    walkedCount = 0;
    // Entries past the old end start empty, and are filled in as the walk passes them.
    if (isWalking) prefetchHints.resize(rendererDatas.size());
}

inline void RGUICanvasData::VisitRecord(std::size_t index) {
    const uint64_t nodeChanges = RGUINode::GetLinkOrActivityChanges();
    PrefetchAhead(std::span(rendererDatas).subspan(index), std::span<const PrefetchHint>(prefetchHints).subspan(index),
                  nodeChanges);
    const RGUIRendererData* record = rendererDatas[index];
    RGUICanvasRenderer* renderer = record->renderer;
    if (!renderer || record->canvasData != this) return;
    // Each field is written only when it changes, so that a walk over a canvas at rest leaves the list's lines clean.
    PrefetchHint& hint = prefetchHints[index];
    const RGUINode* node = renderer->node;
    if (hint.node != node || hint.nodeChanges != nodeChanges) {
        hint.node = node;
        hint.transform = node->transform;
        hint.rectTransform = node->rectTransform;
        hint.isNodeActive = node->IsActive();
        hint.nodeChanges = nodeChanges;
    }
    const RGUICanvasRenderer::NodeView view{hint.transform, hint.rectTransform, hint.isNodeActive};
    renderer->CheckTRSChange(view);
    renderer->SyncDirtyElements(*this, view);
    if (hint.renderer != renderer) hint.renderer = renderer;
    if (hint.mesh != record->instruction.meshData) hint.mesh = record->instruction.meshData;
}

void RGUICanvasData::WalkRenderersTo(std::size_t end) {
    if (!isWalking) return;
    std::size_t index = walkedCount;
    for (end = std::min(end, rendererDatas.size()); index < end; ++index) VisitRecord(index);
    walkedCount = index;
    isWalking = walkedCount < rendererDatas.size();
}

void RGUICanvasData::WalkRenderersUntilBatchDirty() {
    while (isWalking && !IsDirty(CanvasDirtyFlag::BatchDirty)) WalkRenderersTo(walkedCount + kWalkStretch);
}

}  // namespace skiff
