#pragma once

#include <span>
#include <vector>

#include "host/base/enum_names.h"
#include "host/base/ref.h"
#include "host/math/color.h"
#include "host/math/matrix.h"
#include "host/math/rect.h"

namespace skiff {

namespace host {
class Transform;
}

class RGUICanvasRenderer;
class RGUIGraphicMesh;
class RGUINode;
class RGUIRectTransform;
class RMaterial;
class RTexture;
struct RGUICanvasData;

/// `Moving`: it has changed in every frame for long. `Skeleton`: its triangles are not plain quads.
SKIFF_FLAGS(CanvasRendererFlag, uint8_t, None = 0, Moving = 1, FullScreen = 2, Text = 4, Skeleton = 8);
/// The pop draw comes after a node's children, and takes its stencil mask away again.
SKIFF_ENUM(InstructionType, int, PushInstruction, PopInstruction);
SKIFF_FLAGS(CanvasDirtyFlag, int, NotDirty = 0, BatchDirty = 2, OrderDirty = 4, BatchOrderDirty = 6,
            EventIndexDirty = 8);

/// All that the batch builder needs to place one mesh, and where it placed it last time.
struct UIInstruction {
    struct Placement {
        bool operator==(const Placement&) const = default;

        int batchId = -1;
        int vertexStart = -1;
        int indexStart = -1;
        int vertexCount = -1;
        int indexCount = -1;
        int vertexType = -1;
    };

    /// Whether there is a material, and a mesh that has not gone to another user since.
    bool IsValid() const;

    // What a renderer writes when its node moves comes first: the flags, the clip rectangle and the matrix, with the
    // mesh among them, so that the walk that writes them finds it on a line that it reads anyway. What the batch
    // builder reads besides comes after the matrix. A canvas renderer's own record starts eight bytes past a cache
    // line, so its head, flags and mesh share one line, the matrix fills the next and the rest a third: the builder's
    // filter reads the first and the third, and leaves the matrix to the build that follows it.
    bool usingA8Texture = false;
    bool rectClipping = false;
    /// It draws nothing, and marks the place of a nested canvas.
    bool isCanvasInjectionIndex = false;
    bool cull = false;
    CanvasRendererFlag rendererFlag = CanvasRendererFlag::None;
    // What changed since the last build.
    bool isVertexDirty = false;
    bool isMaterialDirty = false;
    /// The mesh was written or replaced. A mere move leaves the indices as they were.
    bool isIndexDirty = false;
    RGUIGraphicMesh* meshData = nullptr;
    Rect clipRect;
    /// Local to world.
    Matrix4x4 transform;

    uint32_t meshID = 0;
    float inheritedAlpha = 0;
    Ref<RMaterial> material;
    Ref<RTexture> texture;
    Color color = Color::White();
    Placement lastPlacement;
    /// What the last build wrote of its indices were the quad writers' own (`RGUIGraphicMesh::HasQuadIndices`).
    bool wroteQuadIndices = false;
};

/// One entry of a canvas's draw order. Its memory stays valid while a game runs, but a list may hold one that has since
/// been cleared or attached elsewhere: `canvasData` says whose it is.
struct RGUIRendererData {
    bool IsValid() const { return canvasData != nullptr; }
    /// For a change to an attached record. It asks the canvas for new batches, and replaces both marks.
    UIInstruction& GetInstruction(bool isVertexDirty, bool isMaterialDirty);
    /// Detaches it and forgets the last build. A cleared instruction is opaque, where a new one waits for its alpha.
    void Clear() {
        *this = {};
        instruction.inheritedAlpha = 1;
    }

    RGUICanvasData* canvasData = nullptr;
    /// Null for the record that stands for a nested canvas.
    RGUICanvasRenderer* renderer = nullptr;
    /// Its place among all records of the canvas tree, by which pointer hits are ordered.
    int absoluteIndex = -1;
    bool isText = false;
    /// Its place in the list of its canvas when that was last numbered. It shares a word with `isText`: a list longer
    /// than its range only has its canvas walked whole.
    uint32_t listIndex : 24 = 0;
    /// Last, and free to lend the bytes past its last field to what follows a record in its owner.
    [[no_unique_address]] UIInstruction instruction;
};

/// A canvas's records in draw order, and its pending work.
struct RGUICanvasData {
    /// Most canvases hold a few dozen records, so a new one has room for that many before its list grows.
    static constexpr std::size_t kInitialCapacity = 64;

    RGUICanvasData() { rendererDatas.reserve(kInitialCapacity); }

    bool IsDirty(CanvasDirtyFlag bits) const { return HasAny(dirtyFlag, bits); }
    void Attach(RGUIRendererData& record);
    /// Empties the list, and clears the records that are still its own.
    void ClearCanvasData();
    /// Empties the list, and leaves the records alone.
    void Release();
    /// Notes a renderer whose values changed, or whose instructions were written outside the walk, so that the next
    /// walk visits it. Once for each walk.
    void QueueSync(RGUICanvasRenderer& renderer);
    /// Gives every record its place in the list again, after the list was put in another order.
    void RenumberRecords();
    /// Brings the instructions up to date with their renderers. It costs nothing while no transform moves.
    void UpdateCanvasRenderers() {
        StartRendererWalk();
        FinishRendererWalk();
    }
    // The same walk in steps, so that the batch build can read each stretch of records just after the walk has been
    // over it, while its lines are still in the cache: a large canvas is then fetched from memory once a frame, not
    // twice. A record is written only by the walk's visit of its renderer's first record, which comes no later in the
    // list, so a build that keeps behind the walk reads what a walk of the whole list would have left.
    /// Begins a walk if one is due: something has moved, or a renderer wants to be looked at. It visits nothing yet.
    void StartRendererWalk();
    /// Takes the walk under way over the first `end` records. Nothing once it has passed them, or with none under way.
    void WalkRenderersTo(std::size_t end);
    /// Takes it on a stretch at a time until some record asks for new batches, or to its end.
    void WalkRenderersUntilBatchDirty();
    void FinishRendererWalk() { WalkRenderersTo(rendererDatas.size()); }
    /// Until then, the counts below may still change.
    bool IsWalkDone() const { return !isWalking; }
    /// Whether the walk under way, or the last one, visits only the records of the renderers that were queued: nothing
    /// moved and no node changed since the walk before, and no record came or went. The others then have nothing to
    /// sync and would only find themselves at rest again.
    bool IsSparseWalk() const { return isSparseWalk; }
    /// The places of the records that a sparse walk visits, in list order.
    std::span<const uint32_t> GetSparseWalk() const { return sparseWalk; }
    /// Whether the list holds a nested canvas's record.
    bool HasInjections() const { return injectionCount > 0; }

    std::vector<RGUIRendererData*> rendererDatas;
    // Sums over the renderers that are not culled.
    int vertexCount = 0;
    int indexCount = 0;
    CanvasDirtyFlag dirtyFlag = CanvasDirtyFlag::NotDirty;
    /// Something changed since the last build that may split or join batches or change which records are drawn: records
    /// came or went, or a record's material, texture, clipping, culling or flags changed. Until then, a build only
    /// rewrites in place the records whose vertices changed.
    bool isRebatchDue = true;

    /// Where the walk over a record found its renderer, node, transforms and mesh last time. It is kept beside
    /// `rendererDatas`, so that a walk, or the batch build after it, can ask for those objects some records ahead
    /// without first reading the links that lead to them; an entry that no longer matches its record only fetches the
    /// wrong lines. The node's links and activity also stand in for the node's own line, which a visit then need not
    /// read: they hold while the renderer is still on that node and no node's links or activity have changed since.
    struct PrefetchHint {
        bool operator==(const PrefetchHint&) const = default;

        const void* renderer = nullptr;
        const RGUINode* node = nullptr;
        host::Transform* transform = nullptr;
        RGUIRectTransform* rectTransform = nullptr;
        const void* mesh = nullptr;
        /// `RGUINode::GetLinkOrActivityChanges` when the node's fields were copied. It shares a word with the
        /// activity, so that an entry is six words; a count past 63 bits never matches, which only has nodes read.
        uint64_t nodeChanges : 63 = 0;
        bool isNodeActive : 1 = false;
    };
    static_assert(sizeof(PrefetchHint) == 6 * sizeof(void*));

    /// Index by the place in `rendererDatas`. Shorter than it until the first walk over a longer list.
    std::span<const PrefetchHint> GetPrefetchHints() const { return prefetchHints; }

private:
    /// A queued renderer, and where its push record was in the list when it was queued.
    struct QueuedSync {
        uint32_t index = 0;
        const RGUICanvasRenderer* renderer = nullptr;
    };

    template <bool isSparse>
    [[gnu::always_inline]] inline void VisitRecord(std::size_t index);
    /// Fills `sparseWalk` from the queue that the walk took. False when some record no longer lies where it was
    /// numbered, or when so many are queued that a whole walk costs less.
    bool CollectSparseWalk();
    /// Empties the queue: a renderer whose mark is older counts as not queued.
    void RenewSyncQueue() {
        syncQueue.clear();
        syncQueueMark = ++lastSyncQueueMark;
    }

    static inline uint64_t lastSyncQueueMark = 0;

    std::vector<QueuedSync> syncQueue;
    /// The queue that the walk under way took.
    std::vector<QueuedSync> walkQueue;
    std::vector<uint32_t> sparseWalk;
    std::vector<uint64_t> walkMarks;
    /// What a queued renderer holds while it is in `syncQueue`; unique among all canvases and queues.
    uint64_t syncQueueMark = ++lastSyncQueueMark;
    int injectionCount = 0;
    uint64_t lastNodeChanges = 0;
    uint32_t lastMoveCount = 0;
    bool isWalking = false;
    bool isSparseWalk = false;
    /// How far into `sparseWalk` the walk under way is.
    std::size_t sparseWalkedCount = 0;
    /// How many records the walk under way has visited.
    std::size_t walkedCount = 0;
    std::vector<PrefetchHint> prefetchHints;
};

inline UIInstruction& RGUIRendererData::GetInstruction(bool isVertexDirty, bool isMaterialDirty) {
    canvasData->dirtyFlag |= CanvasDirtyFlag::BatchDirty;
    instruction.isVertexDirty = isVertexDirty;
    instruction.isMaterialDirty = isMaterialDirty;
    return instruction;
}

}  // namespace skiff
