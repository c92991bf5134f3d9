#include "ui/canvas/canvas_data.h"

#include <algorithm>
#include <bit>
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
    record.listIndex = static_cast<uint32_t>(rendererDatas.size());
    rendererDatas.push_back(&record);
    if (record.instruction.isCanvasInjectionIndex) ++injectionCount;
    dirtyFlag |= CanvasDirtyFlag::BatchOrderDirty;
    isRebatchDue = true;
}

void RGUICanvasData::RenumberRecords() {
    for (std::size_t index = 0; index < rendererDatas.size(); ++index)
        rendererDatas[index]->listIndex = static_cast<uint32_t>(index);
    // Those queued meanwhile were queued with their old places.
    for (QueuedSync& entry : syncQueue) entry.index = entry.renderer->main.pushRendererData.listIndex;
}

void RGUICanvasData::ClearCanvasData() {
    for (RGUIRendererData* record : rendererDatas) {
        if (record->canvasData == this) record->Clear();
    }
    Release();
}

void RGUICanvasData::Release() {
    isWalking = isSparseWalk = false;
    // The records that come next are queued as they are attached.
    RenewSyncQueue();
    injectionCount = 0;
    rendererDatas.clear();
    prefetchHints.clear();
    vertexCount = indexCount = 0;
    dirtyFlag = CanvasDirtyFlag::NotDirty;
    isRebatchDue = true;
}

void RGUICanvasData::StartRendererWalk() {
    const uint32_t moveCount = host::Transform::GetMoveCount();
    const bool hasAnythingMoved = std::exchange(lastMoveCount, moveCount) != moveCount;
    const uint64_t nodeChanges = RGUINode::GetLinkOrActivityChanges();
    const bool hasAnyNodeChanged = std::exchange(lastNodeChanges, nodeChanges) != nodeChanges;
    // A renderer that is found to have moved queues itself again, so the next walk sees it come to rest.
    walkQueue.swap(syncQueue);
    RenewSyncQueue();
    isWalking = !walkQueue.empty() || hasAnythingMoved;
    walkedCount = sparseWalkedCount = 0;
    isSparseWalk = false;
    if (!isWalking) return;
    // Entries past the old end start empty, and are filled in as the walk passes them.
    prefetchHints.resize(rendererDatas.size());
    // Room for a queue of every renderer, so that frames after the first of a list allocate nothing.
    for (std::vector<QueuedSync>* queue : {&syncQueue, &walkQueue}) queue->reserve(rendererDatas.size());
    sparseWalk.reserve(rendererDatas.size());
    walkMarks.reserve((rendererDatas.size() + 63) / 64);
    isSparseWalk = !hasAnythingMoved && !hasAnyNodeChanged && !isRebatchDue && CollectSparseWalk();
}

bool RGUICanvasData::CollectSparseWalk() {
    // The places are marked in a bit set over the list, which yields them in order, each once, in a few words a record.
    walkMarks.assign((rendererDatas.size() + 63) / 64, 0);
    std::size_t markCount = 0;
    const auto mark = [&](const RGUIRendererData* record) {
        if (!record || record->canvasData != this) return true;
        const uint32_t index = record->listIndex;
        if (index >= rendererDatas.size() || rendererDatas[index] != record) return false;
        walkMarks[index / 64] |= uint64_t{1} << (index % 64);
        ++markCount;
        return true;
    };
    for (const auto& [index, renderer] : walkQueue) {
        // One that has been given to another canvas since, or whose place has changed, is found by a whole walk.
        const RGUIRendererData* record = index < rendererDatas.size() ? rendererDatas[index] : nullptr;
        if (!record || record->renderer != renderer || record != &renderer->main.pushRendererData) return false;
        if (record->canvasData != this) continue;
        const RGUICanvasSubRenderer* sub = renderer->subRenderer;
        if (!mark(record) || !mark(renderer->main.popRendererData.get()) || (sub && !mark(&sub->pushRendererData)) ||
            (sub && !mark(sub->popRendererData.get())))
            return false;
        // A walk of the whole list costs less a record, since it fetches ahead.
        if (markCount * 2 > rendererDatas.size()) return false;
    }
    sparseWalk.clear();
    for (std::size_t word = 0; word < walkMarks.size(); ++word) {
        for (uint64_t bits = walkMarks[word]; bits != 0; bits &= bits - 1)
            sparseWalk.push_back(static_cast<uint32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
    }
    return true;
}

template <bool isSparse>
inline void RGUICanvasData::VisitRecord(std::size_t index) {
    const uint64_t nodeChanges = RGUINode::GetLinkOrActivityChanges();
    if constexpr (!isSparse) {
        PrefetchAhead(std::span(rendererDatas).subspan(index),
                      std::span<const PrefetchHint>(prefetchHints).subspan(index), nodeChanges);
    }
    RGUIRendererData* record = rendererDatas[index];
    RGUICanvasRenderer* renderer = record->renderer;
    if (!renderer || record->canvasData != this) return;
    // Each field is written only when it changes, so that a walk over a canvas at rest leaves the list's lines clean.
    if (record->listIndex != index) record->listIndex = static_cast<uint32_t>(index);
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
    end = std::min(end, rendererDatas.size());
    if (isSparseWalk) {
        std::size_t next = sparseWalkedCount;
        for (; next < sparseWalk.size() && sparseWalk[next] < end; ++next) {
            if (next + 1 < sparseWalk.size()) Prefetch(rendererDatas[sparseWalk[next + 1]]);
            VisitRecord<true>(sparseWalk[next]);
        }
        sparseWalkedCount = next;
        walkedCount = std::max(walkedCount, end);
    } else {
        std::size_t index = walkedCount;
        for (; index < end; ++index) VisitRecord<false>(index);
        walkedCount = index;
    }
    isWalking = walkedCount < rendererDatas.size();
}

void RGUICanvasData::WalkRenderersUntilBatchDirty() {
    while (isWalking && !IsDirty(CanvasDirtyFlag::BatchDirty)) WalkRenderersTo(walkedCount + kWalkStretch);
}

}  // namespace skiff
