#include "ui/canvas/batching/batches.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/logs.h"
#include "host/base/prefetch.h"
#include "object/com_core.h"
#include "object/object_engine.h"
#include "render/objects/material_object.h"
#include "render/objects/texture_object.h"
#include "ui/canvas/canvas_renderer.h"

namespace skiff {
namespace {

using Records = std::span<RGUIRendererData* const>;
using Slots = std::array<RTexture*, RGUIBatchLook::kSlotCount>;

/// What 16-bit indices can reach.
constexpr int kMaxMeshVertices = 1 << 16;
constexpr int kAlphaOnlyVertexType = 10;
constexpr std::size_t kMaxNameLength = 30;
constexpr std::size_t kPrefetchDistance = 6;
/// Finding a batch's end reads little of each record, so it runs further ahead.
constexpr std::size_t kRunPrefetchDistance = 32;
/// The filter reads a record's head and its instruction's flags, mesh, material and colour, and the head of the mesh,
/// whose address it takes from the canvas walk's hints rather than from a record that may not have arrived yet.
constexpr std::size_t kFilterPrefetchDistance = 48;
/// How many records are filtered before the batches that they close are made: a batch's records fit in the cache.
constexpr std::size_t kFilterStretch = 256;

/// What the filter reads of a record: its head with the instruction's flags and mesh, and what follows the matrix.
/// The matrix, which lies between them, is left to the build, which reads it only for the records that it draws.
[[gnu::always_inline]] inline void PrefetchFiltered(const RGUIRendererData* record) {
    constexpr std::size_t kHeadBytes = offsetof(RGUIRendererData, instruction) + offsetof(UIInstruction, transform);
    constexpr std::size_t kTailStart = offsetof(RGUIRendererData, instruction) + offsetof(UIInstruction, meshID);
    constexpr std::size_t kTailBytes = offsetof(UIInstruction, lastPlacement) - offsetof(UIInstruction, meshID);
    if (!record) return;
    PrefetchBytes(record, kHeadBytes);
    PrefetchBytes(reinterpret_cast<const char*>(record) + kTailStart, kTailBytes);
}

/// Scratch for one build.
std::vector<RGUIRendererData*> renderableInstructions;

/// The instructions that one batch takes.
struct Run {
    std::size_t instructionCount = 0;
    int vertexCount = 0;
    int indexCount = 0;
    Slots textures{};
    CanvasRendererFlag rendererFlag = CanvasRendererFlag::None;
};

/// Whether a build draws it. One whose mesh is too large to draw is not, and sets `isTooLarge`.
[[gnu::always_inline]] inline bool IsDrawable(const UIInstruction& instruction, bool& isTooLarge) {
    if (instruction.isCanvasInjectionIndex) return true;
    const RGUIGraphicMesh* mesh = instruction.meshData;
    // As `UIInstruction::IsValid`, which a build asks of every record.
    const bool isValid = instruction.material && mesh && mesh->meshID == instruction.meshID;
    if (instruction.cull || !isValid || instruction.inheritedAlpha <= 0 || instruction.color.a <= 0) return false;
    isTooLarge = mesh->vertexCount > kMaxMeshVertices;
    return !isTooLarge && !mesh->IsEmpty() && !(mesh->useVertexColor && mesh->isTransparentMesh);
}

bool IsDrawable(const UIInstruction& instruction) {
    bool isTooLarge = false;
    if (IsDrawable(instruction, isTooLarge)) return true;
    if (isTooLarge) {
        WebGLLogs::LogError(
            WebGLLogType::Error_One,
            Format("[RGUIBatchManager] A mesh of {0} vertices is too large to draw", instruction.meshData->vertexCount),
            "RGUIBatchManager");
    }
    return false;
}

bool HasDefaultMaterial(const UIInstruction& instruction) {
    return instruction.material == RGUICore::defaultRGUIMaterial;
}

/// Null when it needs no slot: the default material draws white without one.
RTexture* GetSlotTexture(const UIInstruction& instruction) {
    const bool isWhite = instruction.texture == RGUICore::defaultWhiteTexture && HasDefaultMaterial(instruction);
    return isWhite ? nullptr : instruction.texture.Get();
}

bool BreaksBatch(const UIInstruction& first, const UIInstruction& next, bool enableMoveingOptimize) {
    const CanvasRendererFlag mustMatch = enableMoveingOptimize
                                             ? CanvasRendererFlag::FullScreen | CanvasRendererFlag::Moving
                                             : CanvasRendererFlag::FullScreen;
    if (next.isCanvasInjectionIndex || (first.rendererFlag & mustMatch) != (next.rendererFlag & mustMatch)) return true;
    if (first.rectClipping != next.rectClipping) return true;
    if (first.rectClipping && first.clipRect != next.clipRect &&
        !RGUIMathEx::Approximately(first.clipRect, next.clipRect))
        return true;
    return first.material != next.material || (!HasDefaultMaterial(first) && first.texture.Get() != next.texture.Get());
}

bool TryTakeSlot(Slots& slots, RTexture* texture) {
    if (!texture) return true;
    for (RTexture*& slot : slots) {
        if (!slot) slot = texture;
        if (slot == texture) return true;
    }
    return false;
}

/// Extends `run` over `records`, from where it ended, and says whether the next record is one that it cannot take.
bool ExtendRun(Run& run, Records records, bool enableMoveingOptimize) {
    const UIInstruction& first = records.front()->instruction;
    for (std::size_t i = run.instructionCount; i < records.size(); ++i) {
        // The filter read these a stretch ago, and they may have gone on to the outer caches since.
        if (i + kRunPrefetchDistance < records.size()) PrefetchFiltered(records[i + kRunPrefetchDistance]);
        const UIInstruction& next = records[i]->instruction;
        if (run.instructionCount > 0 && BreaksBatch(first, next, enableMoveingOptimize)) return true;
        // A texture takes its slot before the vertex limit is looked at, and keeps it if the limit refuses its
        // instruction: the next batch, which starts with it, then finds it in the same slot.
        if (!TryTakeSlot(run.textures, GetSlotTexture(next))) return true;
        if (run.instructionCount > 0 &&
            run.vertexCount + next.meshData->vertexCount > RGUIBatchManager::kMaxBatchVertices)
            return true;
        ++run.instructionCount;
        run.vertexCount += next.meshData->vertexCount;
        run.indexCount += next.meshData->indexCount;
        run.rendererFlag |= next.rendererFlag;
    }
    return false;
}

/// A texture that the batch before used too moves to the slot that it had there, and so need not be bound again.
void AlignSlots(Slots& slots, Slots& lastTextures) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
        for (std::size_t j = 0; j < slots.size(); ++j) {
            if (lastTextures[i] == slots[j]) std::swap(slots[i], slots[j]);
        }
    }
    lastTextures = slots;
}

void SetLook(RGUIBatchItem& batch, const UIInstruction& first, const Slots& textures) {
    const Rect clip = first.rectClipping ? first.clipRect : RGUINode::kNoClipRect;
    RGUIBatchLook look{.material = first.material,
                       .textures = {textures[0], textures[1], textures[2]},
                       .usingA8Texture = first.usingA8Texture,
                       .useClip = first.rectClipping && !HasDefaultMaterial(first),
                       .clipRect = {clip.x, clip.y, clip.GetXMax(), clip.GetYMax()}};
    if (look == batch.look) return;
    batch.look = std::move(look);
    batch.isBatchMaterialDirty = true;
}

[[gnu::always_inline]] inline int GetVertexType(const UIInstruction& instruction, const Slots& slots) {
    const int alphaOnly = instruction.usingA8Texture ? kAlphaOnlyVertexType : 0;
    RTexture* texture = GetSlotTexture(instruction);
    if (!texture) return alphaOnly;
    const auto slot = static_cast<int>(std::ranges::find(slots, texture) - slots.begin());
    return 1 + slot + alphaOnly;
}

/// Four floats in one register. Left to itself, the compiler works on vectors and colours a component at a time.
using Lanes [[gnu::vector_size(16)]] = float;

template <class T>
Lanes ToLanes(const T& value) {
    return std::bit_cast<Lanes>(value);
}

/// A column's x, y and z, with `w` in place of its own: loaded whole and then changed in its register, since a vector
/// put together in memory a part at a time is read back only once those stores have landed.
Lanes ToLanes(const Vector4& column, float w) {
    Lanes lanes = ToLanes(column);
    lanes[3] = w;
    return lanes;
}

/// Past this many bytes of vertices in a build, they are written around the cache: a build that large pushes out of
/// the cache what it wrote first before it is done, and an ordinary store has to read each line from memory first.
constexpr std::size_t kStreamedVertexBytes = std::size_t{1} << 20;

/// Whether the build under way writes around the cache.
bool isStreamingVertices = false;

bool IsStreamedBuild(const RGUICanvasData& canvasData) {
    return static_cast<std::size_t>(canvasData.vertexCount) * sizeof(RGUIBatchVertex) > kStreamedVertexBytes;
}

void FenceStreamedVertices() {
#if defined(__SSE2__)
    // Streamed stores are ordered with no others until this.
    if (isStreamingVertices) _mm_sfence();
#endif
}

/// Three registers to one vertex. They are stored straight from the registers: a copy through memory would first put
/// them on the stack.
[[gnu::always_inline]] inline void StoreVertex(RGUIBatchVertex* out, Lanes position, Lanes color, Lanes uv,
                                               bool isStreamed) {
    static_assert(sizeof(Lanes[3]) == sizeof *out);
    auto* lanes = reinterpret_cast<float*>(out);
#if defined(__SSE2__)
    if (isStreamed) {
        _mm_stream_ps(lanes, position);
        _mm_stream_ps(lanes + 4, color);
        _mm_stream_ps(lanes + 8, uv);
        return;
    }
#endif
    std::memcpy(lanes, &position, sizeof position);
    std::memcpy(lanes + 4, &color, sizeof color);
    std::memcpy(lanes + 8, &uv, sizeof uv);
}

/// The node's matrix as four registers, the vertex type in place of the origin's `w`, and the colours' fade.
struct VertexTransform {
    Lanes right, up, forward, origin, fade, ownColor;
};

/// One coordinate of a point in all four lanes, taken from memory in one step where the processor can.
template <int lane>
[[gnu::always_inline]] inline Lanes Spread(const Vector4& point) {
#if defined(__SSE2__)
    __m128i bits;
    std::memcpy(&bits, &point, sizeof bits);
    return std::bit_cast<Lanes>(_mm_shuffle_epi32(bits, _MM_SHUFFLE(lane, lane, lane, lane)));
#else
    const float value = std::bit_cast<std::array<float, 4>>(point)[lane];
    return Lanes{value, value, value, value};
#endif
}

/// One vertex, its terms added in this order whatever the matrix: every build gives the same bits.
template <bool useVertexColor, bool isStreamed>
[[gnu::always_inline]] inline void TransformVertex(const VertexTransform& to, const RGUIVertex& vertex,
                                                   RGUIBatchVertex* out) {
    const Vector4& local = vertex.position;
    StoreVertex(out, to.right * Spread<0>(local) + to.up * Spread<1>(local) + to.forward * Spread<2>(local) + to.origin,
                useVertexColor ? ToLanes(vertex.color) * to.fade : to.ownColor, ToLanes(vertex.uv), isStreamed);
}

/// The loop for one kind of mesh and store, so that neither choice is made again for every vertex. Two vertices a
/// step, since quads come in fours.
template <bool useVertexColor, bool isStreamed>
void TransformVertices(const VertexTransform& to, std::span<const RGUIVertex> vertices, RGUIBatchVertex* out) {
    const RGUIVertex* in = vertices.data();
    const RGUIVertex* const pairsEnd = in + (vertices.size() & ~std::size_t{1});
    for (; in != pairsEnd; in += 2, out += 2) {
        TransformVertex<useVertexColor, isStreamed>(to, in[0], out);
        TransformVertex<useVertexColor, isStreamed>(to, in[1], out + 1);
    }
    if (vertices.size() % 2 != 0) TransformVertex<useVertexColor, isStreamed>(to, *in, out);
}

void TransformUIVertices(const UIInstruction& instruction, int vertexType, RGUIBatchVertex* out) {
    const auto& [rightColumn, upColumn, forwardColumn, originColumn] = instruction.transform.columns;
    VertexTransform to{.right = ToLanes(rightColumn, 0),
                       .up = ToLanes(upColumn, 0),
                       .forward = ToLanes(forwardColumn, 0),
                       .origin = ToLanes(originColumn, static_cast<float>(vertexType)),
                       .fade = Lanes{1, 1, 1, instruction.inheritedAlpha}};
    to.ownColor = ToLanes(instruction.color) * to.fade;
    const std::span<const RGUIVertex> vertices = instruction.meshData->GetVertices();
    if (instruction.meshData->useVertexColor) {
        isStreamingVertices ? TransformVertices<true, true>(to, vertices, out)
                            : TransformVertices<true, false>(to, vertices, out);
    } else {
        isStreamingVertices ? TransformVertices<false, true>(to, vertices, out)
                            : TransformVertices<false, false>(to, vertices, out);
    }
}

void TransformUIIndices(const UIInstruction& instruction, int indexOffset, uint16_t* out) {
    for (const int index : std::as_const(*instruction.meshData).GetIndices())
        *out++ = static_cast<uint16_t>(WrapAdd(indexOffset, index));
}

/// Writes the instruction's indices, unless it lies where it lay and both they and those written there last are the
/// quad writers' own: as many of those are the same indices.
void PlaceIndices(UIInstruction& instruction, bool isPlaced, int indexOffset, uint16_t* out) {
    const bool hasQuadIndices = instruction.meshData->HasQuadIndices();
    if (!isPlaced || !hasQuadIndices || !instruction.wroteQuadIndices)
        TransformUIIndices(instruction, indexOffset, out);
    instruction.wroteQuadIndices = hasQuadIndices;
}

void GenerateBatchMesh(RGUIBatchItem& batch, Records records, const Run& run) {
    const bool isAllDirty = batch.Reserve(run.vertexCount, run.indexCount);
    const bool isResized = batch.vertexBuffer.count != run.vertexCount || batch.indexBuffer.count != run.indexCount;
    batch.isBatchVertexDirty |= isResized || batch.rendererFlag != run.rendererFlag;
    batch.vertexBuffer.count = run.vertexCount;
    batch.indexBuffer.count = run.indexCount;
    batch.rendererFlag = run.rendererFlag;

    int vertexStart = 0, indexStart = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i + kPrefetchDistance < records.size()) Prefetch(records[i + kPrefetchDistance]);
        UIInstruction& instruction = records[i]->instruction;
        const RGUIGraphicMesh& mesh = *instruction.meshData;
        const UIInstruction::Placement place{batch.batchId,   vertexStart,
                                             indexStart,      mesh.vertexCount,
                                             mesh.indexCount, GetVertexType(instruction, run.textures)};
        const bool isPlaced = !isAllDirty && place == instruction.lastPlacement;
        if (!isPlaced || instruction.isVertexDirty) {
            TransformUIVertices(instruction, place.vertexType, batch.vertexBuffer.elements.data() + vertexStart);
            if (!isPlaced || instruction.isIndexDirty)
                PlaceIndices(instruction, isPlaced, vertexStart, batch.indexBuffer.elements.data() + indexStart);
            if (batch.vertexBufferUpdateIndex < 0 || batch.vertexBufferUpdateIndex > vertexStart)
                batch.vertexBufferUpdateIndex = vertexStart;
            batch.isBatchVertexDirty = true;
        }
        batch.isBatchMaterialDirty |= instruction.isMaterialDirty;
        instruction.lastPlacement = place;
        instruction.isVertexDirty = instruction.isMaterialDirty = instruction.isIndexDirty = false;
        vertexStart += mesh.vertexCount;
        indexStart += mesh.indexCount;
    }
}

std::string GenerateBatchName(Records records) {
    std::string name;
    for (const RGUIRendererData* record : records) {
        if (name.size() > kMaxNameLength) return name + "|...";
        name.append(name.empty() ? "" : "|").append(record->renderer->node->GetName());
    }
    return name;
}

/// Makes the next batch from the head of `records`, which `run` describes, and gives how many of them it took.
std::size_t PrepareBatch(RGUIBatches& batches, Records records, Run& run, Slots& lastTextures) {
    RGUIBatchItem& batch = batches.GenerateBatch();
    const UIInstruction& first = records.front()->instruction;
    if (first.isCanvasInjectionIndex) batch.Release();
    batch.canvasInjectionIndex = first.isCanvasInjectionIndex;
    if (batch.canvasInjectionIndex) return 1;

    if (HasDefaultMaterial(first)) AlignSlots(run.textures, lastTextures);
    SetLook(batch, first, run.textures);
    GenerateBatchMesh(batch, records.first(run.instructionCount), run);
    if (RGUIEngine::isDebug) batch.name = GenerateBatchName(records.first(run.instructionCount));
    batches.vertexCount += run.vertexCount;
    batches.indexCount += run.indexCount;
    return run.instructionCount;
}

/// Appends the drawable ones of the first `count` of `records` to the scratch list, fetching ahead past them.
void FilterRecords(const RGUICanvasData& canvasData, Records records, std::size_t count) {
    // `records` is the rest of the canvas's list, and the hints are indexed by the place in the whole of it.
    const auto hints = canvasData.GetPrefetchHints().subspan(
        std::min<std::size_t>(records.data() - canvasData.rendererDatas.data(), canvasData.GetPrefetchHints().size()));
    for (std::size_t i = 0; i < count; ++i) {
        // The lists too, which the rest of the frame has pushed out of the cache.
        if (i + 2 * kFilterPrefetchDistance < records.size()) {
            __builtin_prefetch(&records[i + 2 * kFilterPrefetchDistance]);
            if (i + 2 * kFilterPrefetchDistance < hints.size())
                __builtin_prefetch(&hints[i + 2 * kFilterPrefetchDistance]);
        }
        if (i + kFilterPrefetchDistance < records.size()) {
            PrefetchFiltered(records[i + kFilterPrefetchDistance]);
            if (i + kFilterPrefetchDistance < hints.size())
                PrefetchBytes(hints[i + kFilterPrefetchDistance].mesh, kCacheLineSize);
        }
        RGUIRendererData* record = records[i];
        if (record->canvasData != &canvasData) continue;
        if (IsDrawable(record->instruction)) {
            renderableInstructions.push_back(record);
        } else {
            // Others are about to write over its vertices.
            record->instruction.lastPlacement = {};
        }
    }
}

/// Scratch for a build in place: the instructions to write, and their batches.
std::vector<std::pair<UIInstruction*, RGUIBatchItem*>> changedInstructions;

/// Takes a changed instruction for a build in place, as long as its vertex type stays: the slots of a batch hold what
/// they held, and so an instruction's type stays, unless it changed texture. Its batch's slots are kept from the
/// instruction before, which mostly shares its batch.
class ChangeTaker {
public:
    [[gnu::always_inline]] bool Take(UIInstruction& instruction, RGUIBatchItem& batch) {
        if (slotsOf != &batch) {
            slotsOf = &batch;
            const RGUIBatchLook::Textures& textures = batch.look.textures;
            slots = {textures[0].Get(), textures[1].Get(), textures[2].Get()};
        }
        if (GetVertexType(instruction, slots) != instruction.lastPlacement.vertexType) return false;
        changedInstructions.emplace_back(&instruction, &batch);
        return true;
    }

private:
    const RGUIBatchItem* slotsOf = nullptr;
    Slots slots{};
};

/// Finds the changed instructions of a canvas whose walk visited only its queued renderers. The records that it did not
/// visit are as the last build left them, so the batches still hold every record where it would go now as long as each
/// visited one is drawn if and only if it was, with the same counts. False when a whole build is due.
bool FindChangesOfSparseWalk(std::span<RGUIBatchItem> items, RGUICanvasData& canvasData) {
    if (canvasData.HasInjections()) return false;
    canvasData.FinishRendererWalk();
    if (canvasData.isRebatchDue) return false;
    RGUIBatchItem* item = items.data();
    ChangeTaker taker;
    for (const uint32_t index : canvasData.GetSparseWalk()) {
        RGUIRendererData* record = canvasData.rendererDatas[index];
        if (record->canvasData != &canvasData) continue;
        UIInstruction& instruction = record->instruction;
        const UIInstruction::Placement& last = instruction.lastPlacement;
        bool isTooLarge = false;
        if (!IsDrawable(instruction, isTooLarge)) {
            if (isTooLarge || last.batchId >= 0) return false;
            continue;
        }
        // Batch ids grow along the list, and records that follow each other mostly share one.
        if (item->batchId != last.batchId) {
            const auto found = std::ranges::lower_bound(items, last.batchId, {}, &RGUIBatchItem::batchId);
            if (found == items.end() || found->batchId != last.batchId) return false;
            item = &*found;
        }
        const RGUIGraphicMesh& mesh = *instruction.meshData;
        if (item->canvasInjectionIndex || last.vertexCount != mesh.vertexCount || last.indexCount != mesh.indexCount)
            return false;
        if ((instruction.isVertexDirty || instruction.isMaterialDirty || instruction.isIndexDirty) &&
            !taker.Take(instruction, *item))
            return false;
    }
    return true;
}

/// Finds the changed instructions when the last build's batches still hold every record where it would go now: the
/// records that are drawn are those that were, in the same order, with the same counts, and each still lies where it
/// lay. False when a whole build is due.
bool FindChanges(std::span<RGUIBatchItem> items, RGUICanvasData& canvasData) {
    RGUIBatchItem* item = items.data();
    RGUIBatchItem* const itemsEnd = item + items.size();
    int vertexStart = 0, indexStart = 0;
    ChangeTaker taker;
    // The walk keeps a stretch ahead, so that each record is looked at while its visit has left it in the cache. A
    // record is written only by visits at its place or before it, so what is looked at here is what the walk leaves.
    const std::span<RGUIRendererData* const> records = canvasData.rendererDatas;
    for (std::size_t index = 0; index < records.size(); ++index) {
        if (index % kFilterStretch == 0) {
            canvasData.WalkRenderersTo(index + kFilterStretch);
            if (canvasData.isRebatchDue) return false;
        }
        RGUIRendererData* record = records[index];
        if (record->canvasData != &canvasData) continue;
        UIInstruction& instruction = record->instruction;
        const UIInstruction::Placement& last = instruction.lastPlacement;
        bool isTooLarge = false;
        // A nested canvas, and a mesh too large to draw, which is reported, are left to a whole build.
        if (instruction.isCanvasInjectionIndex) return false;
        if (!IsDrawable(instruction, isTooLarge)) {
            if (isTooLarge || last.batchId >= 0) return false;
            continue;
        }
        // Batches come in the order of their records, and each holds exactly the records that lie in it.
        while (item->batchId != last.batchId) {
            if (item->canvasInjectionIndex || vertexStart != item->vertexBuffer.count ||
                indexStart != item->indexBuffer.count || ++item == itemsEnd)
                return false;
            vertexStart = indexStart = 0;
        }
        const RGUIGraphicMesh& mesh = *instruction.meshData;
        if (last.vertexStart != vertexStart || last.indexStart != indexStart || last.vertexCount != mesh.vertexCount ||
            last.indexCount != mesh.indexCount)
            return false;
        vertexStart += mesh.vertexCount;
        indexStart += mesh.indexCount;
        if ((instruction.isVertexDirty || instruction.isMaterialDirty || instruction.isIndexDirty) &&
            !taker.Take(instruction, *item))
            return false;
    }
    if (item + 1 != itemsEnd || vertexStart != item->vertexBuffer.count || indexStart != item->indexBuffer.count)
        return false;
    // The walk may have found more changes by its end.
    canvasData.FinishRendererWalk();
    return !canvasData.isRebatchDue;
}

/// Writes the changed instructions in place when the last build's batches still hold every record where it would go
/// now, and none changed what splits batches. False, with nothing written, when a whole build is due.
bool TryRewriteInPlace(RGUIBatches& batches, RGUICanvasData& canvasData, bool enableMoveingOptimize) {
    const std::span<RGUIBatchItem> items = batches.GetItems();
    if (canvasData.isRebatchDue || items.empty() || batches.wasMoveingOptimized != enableMoveingOptimize ||
        RGUIEngine::isDebug)
        return false;
    changedInstructions.clear();
    const bool isPlaced =
        canvasData.IsSparseWalk() ? FindChangesOfSparseWalk(items, canvasData) : FindChanges(items, canvasData);
    if (!isPlaced || canvasData.vertexCount == 0 || canvasData.indexCount == 0) return false;

    // Even scattered, a large canvas's changes are written around the cache, which holds no line of its buffers.
    isStreamingVertices = IsStreamedBuild(canvasData);
    // On a large canvas the search above has gone on past the first changes by now, so their lines are fetched again,
    // a few changes ahead of their writes.
    const std::span<const std::pair<UIInstruction*, RGUIBatchItem*>> changes = changedInstructions;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (i + kPrefetchDistance < changes.size()) Prefetch(changes[i + kPrefetchDistance].first);
        const auto& [instruction, batch] = changes[i];
        const UIInstruction::Placement& place = instruction->lastPlacement;
        if (instruction->isVertexDirty) {
            TransformUIVertices(*instruction, place.vertexType,
                                batch->vertexBuffer.elements.data() + place.vertexStart);
            if (instruction->isIndexDirty) {
                PlaceIndices(*instruction, true, place.vertexStart,
                             batch->indexBuffer.elements.data() + place.indexStart);
            }
            if (batch->vertexBufferUpdateIndex < 0 || batch->vertexBufferUpdateIndex > place.vertexStart)
                batch->vertexBufferUpdateIndex = place.vertexStart;
            batch->isBatchVertexDirty = true;
        }
        batch->isBatchMaterialDirty |= instruction->isMaterialDirty;
        instruction->isVertexDirty = instruction->isMaterialDirty = instruction->isIndexDirty = false;
    }
    FenceStreamedVertices();
    return true;
}

}  // namespace

void RGUIBatchManager::StartUIBatch(RGUIBatches& batchOutput, RGUICanvasData& canvasData, bool enableMoveingOptimize) {
    // A walk that is not done may change the counts yet, so they are looked at again once it is.
    const bool isWalkDone = canvasData.IsWalkDone();
    const auto isEmpty = [&] { return canvasData.vertexCount == 0 || canvasData.indexCount == 0; };
    if (isWalkDone && isEmpty()) return batchOutput.Release();
    if (TryRewriteInPlace(batchOutput, canvasData, enableMoveingOptimize)) return;
    RGUIBatchBufferPool::BeginBuild();
    batchOutput.OnBatchStart();
    Slots lastTextures{};
    isStreamingVertices = IsStreamedBuild(canvasData);

    // The records are filtered a stretch at a time, and each batch is made as soon as its end is known, so that a large
    // canvas is read from memory once and its batches are found and written while their records are in the cache.
    renderableInstructions.clear();
    Records unfiltered = canvasData.rendererDatas;
    std::size_t made = 0;
    Run run;
    while (true) {
        // Filtering more may move the list.
        const Records rest = std::span(renderableInstructions).subspan(made);
        const bool isClosed = !rest.empty() && (rest.front()->instruction.isCanvasInjectionIndex ||
                                                ExtendRun(run, rest, enableMoveingOptimize));
        if (!isClosed && !unfiltered.empty()) {
            const std::size_t count = std::min(unfiltered.size(), kFilterStretch);
            canvasData.WalkRenderersTo(static_cast<std::size_t>(unfiltered.data() - canvasData.rendererDatas.data()) +
                                       count);
            FilterRecords(canvasData, unfiltered, count);
            unfiltered = unfiltered.subspan(count);
            continue;
        }
        if (rest.empty()) break;
        made += PrepareBatch(batchOutput, rest, run, lastTextures);
        run = {};
    }
    RGUIBatchBufferPool::EndBuild();
    FenceStreamedVertices();
    canvasData.FinishRendererWalk();
    if (!isWalkDone && isEmpty()) return batchOutput.Release();
    batchOutput.OnBatchEnd();
    canvasData.isRebatchDue = false;
    batchOutput.wasMoveingOptimized = enableMoveingOptimize;
}

RGUIBatchItem& RGUIBatches::GenerateBatch() {
    if (batchCount == std::ssize(batches)) batches.emplace_back().batchId = batchIncId++;
    return batches[batchCount++];
}

void RGUIBatches::OnBatchEnd() {
    for (; std::ssize(batches) > batchCount; batches.pop_back()) batches.back().Release();
}

void RGUIBatches::Release() {
    OnBatchStart();
    OnBatchEnd();
}

bool RGUIBatchItem::Reserve(int vertexCount, int indexCount) {
    // A renderer whose node is gone is replaced when the batch is drawn, and so would never upload what is written now.
    if (renderer && !renderer->GetMeshRenderer()) renderer.reset();
    if (renderer && !vertexBuffer.CanHold(vertexCount)) renderer->ReturnVertices();
    if (renderer && !indexBuffer.CanHold(indexCount)) renderer->ReturnIndices();
    const bool isNewVertexBuffer = RGUIBatchBufferPool::EnsureCapacity(vertexBuffer, vertexCount);
    return RGUIBatchBufferPool::EnsureCapacity(indexBuffer, indexCount) || isNewVertexBuffer;
}

void RGUIBatchItem::Release() {
    // First, since its mesh may be reading the vertex buffer.
    renderer.reset();
    look = {};
    vertexBufferUpdateIndex = -1;
    RGUIBatchBufferPool::Release(vertexBuffer);
    RGUIBatchBufferPool::Release(indexBuffer);
}

RGUIBatchRenderer& RGUIBatchItem::Draw(int renderOrder, int layer) {
    if (!renderer || !renderer->GetMeshRenderer()) {
        renderer = RGUIBatchRendererPool::Get();
        isBatchMaterialDirty = isBatchVertexDirty = true;
        vertexBufferUpdateIndex = 0;
    }
    // Every draw, so that a renderer that replaces one whose node a script destroyed is named too.
    if (RGUIEngine::isDebug && !name.empty()) renderer->SetName(name);
    // A shared material may have been written to through a graphic of another batch, so new vertices renew it too.
    if (std::exchange(isBatchMaterialDirty, false) || isBatchVertexDirty) renderer->SetMaterial(look);
    if (std::exchange(isBatchVertexDirty, false)) {
        renderer->SetMesh(vertexBuffer, std::exchange(vertexBufferUpdateIndex, -1), indexBuffer, rendererFlag);
        renderer->Borrow(vertexBuffer, indexBuffer);
        renderer->Render();
    }
    renderer->SetRenderOrder(renderOrder);
    renderer->SetLayer(layer);
    return *renderer;
}

}  // namespace skiff
