#include "render/batch/draw_buffers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "core/logs.h"
#include "core/scheduling/frame_time.h"
#include "core/system_infos.h"
#include "host/base/log.h"
#include "host/base/prefetch.h"
#include "host/math/lanes.h"
#include "host/scene/transform.h"
#include "render/batch/batch_engine.h"
#include "render/batch/batch_textures.h"
#include "render/batch/buffer.h"
#include "render/batch/shaders.h"
#include "render/components/renderer.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/material_datas.h"

namespace skiff {
namespace {

using DynamicProperty = RBatchRendererData::DynamicProperty;

constexpr int kMaxBuffers = 512;
constexpr int kMaxUIBuffers = 128;
/// An offset of 0 tells the shader that there are no dynamic values.
constexpr int startDynamicBufferOffset = 16;
// The rows of materials that are no longer used are dropped, with all the others, when there are this many buffers of
// them and this many seconds have passed.
constexpr int cleanupMaterialBufferCountLimit = 8;
constexpr float cleanupMaterialBufferTimeLimit = 60;

/// What a record was written from besides its pose and skin rows.
struct RecordSource {
    const RBatchRendererData* data;
    const host::Transform* transform;
    int materialOffset;

    bool operator==(const RecordSource&) const = default;
};

struct BufferItem {
    std::unique_ptr<RBatchBuffer> buffer;
    /// Empty in a streamed family.
    NativeArray<Vector4> data;
    /// The rows written.
    int length = 0;
    /// In the families that upload only what is new, the leading rows that the buffer is known to hold.
    int uploadedLength = 0;
    /// A copy of those, for the UI.
    NativeArray<Vector4> uploadedData;
    /// Of records: what those last uploaded were written from, and the counts of moves and skin row changes then.
    /// While both counts stand, no pose and no skin row differs from what they were written from.
    std::vector<RecordSource> recordSources;
    uint32_t recordMoveCount = 0;
    uint32_t recordSkinRowChanges = 0;
    /// The buffer holds its rows already, so the next upload is skipped.
    bool isHeld = false;
};

/// The buffers that are bound under one property, filled one after the other.
class Family {
public:
    /// Whether the rows are kept in memory after they are uploaded.
    enum class Rows { Kept, Streamed };

    /// `bufferId` depends on the run's form, so it is read when a buffer is made.
    Family(std::string_view operation, const int& bufferId, int capacity, int firstRow = 0, Rows rows = Rows::Kept)
        : operation(operation),
          bufferId(&bufferId),
          capacity(capacity),
          firstRow(firstRow),
          isStreamed(rows == Rows::Streamed) {}

    /// Starts again at the first buffer.
    void Rewind() { usedCount = 0; }
    void Dispose() {
        Rewind();
        items.clear();
        streamData = {};
    }

    /// Whether rows of that many would go to a buffer of their own.
    bool WillBeginBuffer(int stride) const {
        return usedCount == 0 || items[usedCount - 1].length + stride > RBatchCore::bufferFloat4Count;
    }

    /// No rows when the family is full.
    RBatchRows Append(int stride) {
        if (WillBeginBuffer(stride) && !TryBeginBuffer()) return {};
        return AppendToCurrent(stride);
    }
    /// Once `WillBeginBuffer` has said no, or the buffer has begun.
    RBatchRows AppendToCurrent(int stride) {
        int& length = items[usedCount - 1].length;
        return {usedCount - 1, std::exchange(length, length + stride), stride};
    }
    /// Rows of their own that hold what `source` holds, which is mostly a single row: a move then, not a call to
    /// `memmove`.
    RBatchRows AppendCopy(const RBatchRows& source) {
        const RBatchRows rows = Append(source.stride);
        if (!rows.Exists()) return rows;
        const Vector4* from = GetRows(items[source.index]).data() + source.offset;
        Vector4* to = GetRows(items[rows.index]).data() + rows.offset;
        if (rows.stride == 1) {
            *to = *from;
        } else {
            std::copy_n(from, rows.stride, to);
        }
        return rows;
    }

    /// In a streamed family, only the rows of the buffer being filled are there.
    std::span<Vector4> At(const RBatchRows& rows) {
        return GetRows(items[rows.index]).AsSpan().subspan(rows.offset, rows.stride);
    }
    /// All the rows of the buffer that holds these.
    Vector4* GetBlock(const RBatchRows& rows) { return GetRows(items[rows.index]).data(); }
    BufferItem& GetItem(const RBatchRows& rows) { return items[rows.index]; }
    const RBatchBuffer& GetBuffer(const RBatchRows& rows) const { return *items[rows.index].buffer; }
    std::span<BufferItem> GetUsed() { return std::span(items).first(usedCount); }

    /// Those of a streamed family that are not uploaded yet.
    void UploadAll() {
        for (BufferItem& item : GetUsed().subspan(isStreamed && usedCount > 0 ? usedCount - 1 : 0)) Upload(item);
    }

    /// False when the family is full.
    bool TryBeginBuffer() {
        if (usedCount == capacity) {
            WebGLLogs::LogError(WebGLLogType::Error_One,
                                Format("[RBatchDrawBuffers] {0}, BigBug!!! Buffer大小超出设计！ {1}, {2}", operation,
                                       usedCount - 1, capacity));
            return false;
        }
        if (isStreamed && usedCount > 0) Upload(items[usedCount - 1]);
        if (usedCount == std::ssize(items)) {
            items.push_back({.buffer = RBatchBuffers::CreateBuffer(*bufferId),
                             .data = isStreamed ? NativeArray<Vector4>() : MakeBatchRows()});
        }
        if (isStreamed && !streamData.IsCreated()) streamData = MakeBatchRows();
        items[usedCount++].length = firstRow;
        return true;
    }

private:
    NativeArray<Vector4>& GetRows(BufferItem& item) { return isStreamed ? streamData : item.data; }
    void Upload(BufferItem& item) {
        if (!std::exchange(item.isHeld, false)) RBatchBuffers::UpdateData(*item.buffer, GetRows(item), 0, item.length);
    }

    std::string_view operation;
    const int* bufferId;
    int capacity;
    int firstRow;
    /// Rows that are written once and never read back pass through one block that stays in the cache, and each buffer
    /// is uploaded when the next one begins.
    bool isStreamed;
    NativeArray<Vector4> streamData;
    std::vector<BufferItem> items;
    int usedCount = 0;
};

/// A record to write: whose, where, and from which world matrix.
struct PendingRecord {
    const RBatchRendererData* data;
    RBatchRows rows;
    const Matrix4x4* pose;
};

struct SharedMaterialItem {
    RBatchRows rows;
    /// Its values of the shader's dynamic properties, once a renderer has needed them.
    std::vector<Vector4> dynamicData;
};

struct State {
    bool isInitialize = false;
    Family batchBuffers{"TryCreateBatchBuffer", RBatchCore::batchBufferID, kMaxBuffers, 0, Family::Rows::Streamed};
    Family uiBatchBuffers{"TryCreateUIBatchBuffer", RBatchCore::materialBufferID, kMaxUIBuffers};
    Family materialBuffers{"TryCreateSharedMaterialBuffer", RBatchCore::materialBufferID, kIntMax};
    Family materialDynamicBuffers{"TryCreateMaterialDynamicBuffer", RBatchCore::materialDynamicBufferID, kMaxBuffers,
                                  startDynamicBufferOffset};
    Family materialTextureIndexBuffers{"TryCreateMaterialTextureIndexBuffer", RBatchCore::textureIndexBufferID,
                                       kMaxBuffers};
    /// By material id.
    std::vector<SharedMaterialItem> sharedMaterials;
    float lastCleanupMaterialBufferTime = 0;
    /// The vertices of UI batches are in world space, so they all share one record.
    RBatchRows identityRecord;
    const RBatchRendererData* lastBatchRendererData = nullptr;
    /// Slices that `UpdateSharedMaterialBatchTextures` last found all alive and unchanged in this layout; null for
    /// none.
    const MaterialBatchTextures* currentSlices = nullptr;
    /// The records of the buffer being filled, written only when it is complete: in one loop of their own, the matrix
    /// work of neighbours overlaps.
    std::vector<PendingRecord> pendingRecords;
};
State state;

int GetMaterialStride(const RBatchMaterial& material) {
    return RBatchCore::CaclcCBufferAlignment(RBatchShaders::GetShaderPropertyCount(material.shader.Get()));
}

RBatchRows AppendMaterial(Family& family, const RMaterial& material, int stride) {
    const RBatchRows rows = family.Append(stride);
    if (rows.Exists()) RBatchShaders::GetMaterialData(material, material.GetShader(), family.At(rows));
    return rows;
}

/// Null for a material that has no rows.
SharedMaterialItem* TryCreateSharedMaterialBuffer(const RBatchMaterial& material) {
    const int id = material.sharedMaterialId;
    if (id < 1 || id >= std::ssize(state.sharedMaterials) || !material.sharedMaterial) return nullptr;
    SharedMaterialItem& item = state.sharedMaterials[id];
    if (item.rows.Exists()) return &item;
    const int stride = GetMaterialStride(material);
    if (stride == 0) return nullptr;
    item.rows = AppendMaterial(state.materialBuffers, *material.sharedMaterial, stride);
    return &item;
}

RBatchRows TryCreateMaterialDynamicBuffer(const RBatchRendererData& data, SharedMaterialItem& shared) {
    if (RBatchCore::HasDynamicUniforms() && data.IsUseSharedDynamicPropertyBuffer(state.lastBatchRendererData))
        return state.lastBatchRendererData->materialDynamicBuffer;
    const RBatchMaterial& material = data.batchMaterial;
    const RBatchShaderItem* layout = material.shader ? material.shader->GetBatchShaderItem() : nullptr;
    if (!layout) return {};
    // A shader that declares no dynamic properties still gives the renderer its place among the dynamic rows: an empty
    // range, which nothing reads.
    if (shared.dynamicData.size() != layout->dynamicPropertys.size()) {
        shared.dynamicData.resize(layout->dynamicPropertys.size());
        RBatchShaders::GetMaterialDyanmicData(*material.sharedMaterial, material.shader.Get(), shared.dynamicData);
    }

    const RBatchRows rows =
        state.materialDynamicBuffers.Append(RBatchCore::CaclcCBufferAlignment(std::ssize(shared.dynamicData)));
    if (!rows.Exists()) return rows;
    const std::span<Vector4> values = state.materialDynamicBuffers.At(rows);
    std::copy(shared.dynamicData.begin(), shared.dynamicData.end(), values.begin());
    for (const auto& [id, value] : data.dynamicPropertyDic) {
        if (const int slot = layout->FindDynamicSlot(id); slot >= 0) values[slot] = value;
    }
    return rows;
}

/// Whether `data` draws the same slices as the renderer before it, which has just brought them up to date.
bool HasSlicesOfLast(const RBatchRendererData& data) {
    const RBatchRendererData* last = state.lastBatchRendererData;
    const RBatchMaterial& material = data.batchMaterial;
    return last && last->materialTextureIndexBuffer.Exists() && last->batchMaterial.material == material.material &&
           last->batchMaterial.materialBatchTextures == material.materialBatchTextures &&
           material.overrideBatchTextures.empty() && last->batchMaterial.overrideBatchTextures.empty();
}

/// Whether the slices of `material` are as bringing them up to date would leave them, and it has no change to tell,
/// without asking each texture again. Nothing destroys a texture while the rows are laid out, so slices found alive for
/// one renderer stay so for the clones after it, and a clone that has seen every texture change has none.
bool AreSlicesKnownCurrent(const RBatchMaterial& material) {
    return material.materialBatchTextures.get() == state.currentSlices && material.HasMaterial() &&
           material.HasSeenTextureChanges(RMaterial::GetTextureChanges());
}

/// Whether the slices of `material`, which has some, changed.
bool UpdateSlices(RBatchMaterial& material) {
    if (AreSlicesKnownCurrent(material)) return false;
    const bool hasChanged = RBatchTextures::UpdateSharedMaterialBatchTextures(material);
    // Without a material it did not look at them.
    state.currentSlices = !hasChanged && material.HasMaterial() ? material.materialBatchTextures.get() : nullptr;
    return hasChanged;
}

RBatchRows TryCreateMaterialTextureIndexBuffer(RBatchRendererData& data) {
    RBatchMaterial& material = data.batchMaterial;
    if (!material.materialBatchTextures) return {};
    Family& family = state.materialTextureIndexBuffers;
    // Each renderer has rows of its own in these forms, and most have the same as their neighbour.
    if (!RBatchCore::HasDynamicUniforms() && HasSlicesOfLast(data)) {
        return family.AppendCopy(state.lastBatchRendererData->materialTextureIndexBuffer);
    }
    // Clones of one material, such as skinned characters', share its slices: when neither overrides a texture and none
    // has changed since the renderer before wrote its rows, those are this one's too.
    const bool hasChanged = UpdateSlices(material);
    if (!hasChanged && data.IsUseSharedTextureIndexBuffer(state.lastBatchRendererData)) {
        const RBatchRows& last = state.lastBatchRendererData->materialTextureIndexBuffer;
        return RBatchCore::HasDynamicUniforms() ? last : family.AppendCopy(last);
    }

    const RBatchRows rows =
        family.Append(RBatchCore::CaclcCBufferAlignment(material.materialBatchTextures->GetPropertyCount()));
    if (rows.Exists()) RBatchTextures::CopyIndexToDestBuffer(material, family.At(rows));
    return rows;
}

/// The rows after the pose and its inverse. The skin rows are stored one by one: as a loop they cost twice the
/// instructions of the four moves.
void WriteRecordEnd(const RBatchRendererData& data, Vector4* row) {
    *row = {static_cast<float>(data.materialBuffer.offset), 0, 0, 0};
    const auto& [first, second, third, fourth] = data.GetSkinRows();
    row[1] = first;
    row[2] = second;
    row[3] = third;
    row[4] = fourth;
}

void WriteRecord(const PendingRecord& record, Vector4* block) {
    const Matrix4x4& localToWorld = *record.pose;
    Vector4* row = StoreRows(localToWorld, block + record.rows.offset);
    WriteRecordEnd(*record.data, StoreInverseAffineRows(localToWorld, row));
}

/// The records of four renderers, whose inverses are worked out side by side, one matrix to a lane.
void WriteFourRecords(std::span<const PendingRecord, 4> records, Vector4* block) {
    std::array<const Matrix4x4*, 4> poses;
    std::array<Vector4*, 4> inverseRows;
    for (std::size_t i = 0; i < 4; ++i) {
        poses[i] = records[i].pose;
        inverseRows[i] = StoreRows(*records[i].pose, block + records[i].rows.offset);
    }
    StoreFourInverseAffineRows(poses, inverseRows);
    for (std::size_t i = 0; i < 4; ++i) WriteRecordEnd(*records[i].data, inverseRows[i] + 4);
}

RecordSource GetSource(const PendingRecord& record) {
    return {record.data, record.data->transform, record.data->materialBuffer.offset};
}

/// Whether `item`, whose records are `pending`, holds them already: every buffer whose records are written is uploaded
/// before the layout ends, so while no transform has moved and no skin row has changed since, and each record comes
/// from the same renderer and material rows, writing and uploading them again would change nothing, as in a still
/// frame. Otherwise it keeps where they come from, for the next frame.
bool AreRecordsHeld(BufferItem& item, std::span<const PendingRecord> pending) {
    const uint32_t moves = host::Transform::GetMoveCount(), skinRowChanges = RBatchRendererData::GetSkinRowChanges();
    std::vector<RecordSource>& sources = item.recordSources;
    if (item.recordMoveCount == moves && item.recordSkinRowChanges == skinRowChanges &&
        std::ranges::equal(pending, sources, {}, GetSource)) {
        return true;
    }
    item.recordMoveCount = moves;
    item.recordSkinRowChanges = skinRowChanges;
    sources.resize(pending.size());
    std::ranges::transform(pending, sources.begin(), GetSource);
    return false;
}

/// The poses lie side by side where the culling left them, or were asked for as the rows were laid out, a buffer's
/// worth of renderers ago at most, so they are still near.
[[gnu::flatten]] void WritePendingRecords() {
    constexpr std::size_t kGroup = 4;
    const std::span<const PendingRecord> pending = state.pendingRecords;
    if (pending.empty()) return;
    BufferItem& item = state.batchBuffers.GetItem(pending.front().rows);
    if (AreRecordsHeld(item, pending)) {
        item.isHeld = true;
        state.pendingRecords.clear();
        return;
    }
    // They all lie in the buffer being filled.
    Vector4* const block = state.batchBuffers.GetBlock(pending.front().rows);
    std::size_t first = 0;
    for (; first + kGroup <= pending.size(); first += kGroup)
        WriteFourRecords(pending.subspan(first).first<kGroup>(), block);
    for (const PendingRecord& record : pending.subspan(first)) WriteRecord(record, block);
    state.pendingRecords.clear();
}

RBatchRows TryCreateBatchBuffer(const RBatchRendererData& data, const Matrix4x4* pose) {
    if (data.isUIBatchRenderer && state.identityRecord.Exists()) return state.identityRecord;
    Family& family = state.batchBuffers;
    if (family.WillBeginBuffer(RBatchCore::strideFloat4Count)) {
        WritePendingRecords();
        if (!family.TryBeginBuffer()) return {};
    }
    const RBatchRows rows = family.AppendToCurrent(RBatchCore::strideFloat4Count);
    if (data.isUIBatchRenderer) state.identityRecord = rows;
    state.pendingRecords.push_back({&data, rows, pose ? pose : &data.transform->GetLocalToWorldMatrix()});
    return rows;
}

void TryCleanupMaterailBuffer() {
    const float now = SRPTime::GetFrameTime();
    if (std::ssize(state.materialBuffers.GetUsed()) < cleanupMaterialBufferCountLimit ||
        now - state.lastCleanupMaterialBufferTime < cleanupMaterialBufferTimeLimit) {
        return;
    }
    state.lastCleanupMaterialBufferTime = now;
    std::ranges::fill(state.sharedMaterials, SharedMaterialItem{});
    state.materialBuffers.Dispose();
}

/// Most frames have the same UI rows as the last.
void UploadIfChanged(BufferItem& item) {
    if (!item.uploadedData.IsCreated()) item.uploadedData = MakeBatchRows();
    const std::size_t byteCount = item.length * sizeof(Vector4);
    if (item.length <= item.uploadedLength && std::memcmp(item.data.data(), item.uploadedData.data(), byteCount) == 0)
        return;
    RBatchBuffers::UpdateData(*item.buffer, item.data, 0, item.length);
    std::copy_n(item.data.data(), item.length, item.uploadedData.data());
    item.uploadedLength = item.length;
}

void UploadNewRows(BufferItem& item) {
    const int first = std::exchange(item.uploadedLength, item.length);
    if (first < item.length) RBatchBuffers::UpdateData(*item.buffer, item.data, first, item.length - first);
}

bool AreDynamicValuesKept() {
    return state.isInitialize && RBatchEngine::isUseRBatchDraw;
}

void Store(RGUIRenderer& renderer, int id, const Vector4& value) {
    if (!AreDynamicValuesKept()) return;
    std::vector<DynamicProperty>& properties = renderer.batchData.dynamicPropertyDic;
    const auto found = std::ranges::find(properties, id, &DynamicProperty::id);
    (found != properties.end() ? *found : properties.emplace_back()) = {id, value};
}

}  // namespace

void RBatchDrawBuffers::Initialize() {
    state.isInitialize = true;
    state.pendingRecords.reserve(RBatchCore::bufferFloat4Count / RBatchCore::strideFloat4Count);
}

void RBatchDrawBuffers::OnGameStop() {
    state = {};
}

void RBatchDrawBuffers::StartUpdateBatch() {
    if (const int materialCount = MaterialDatas::GetMaterialDataCount();
        std::ssize(state.sharedMaterials) < materialCount)
        state.sharedMaterials.assign(materialCount, {});
    TryCleanupMaterailBuffer();
    for (Family* family : {&state.batchBuffers, &state.uiBatchBuffers, &state.materialDynamicBuffers,
                           &state.materialTextureIndexBuffers}) {
        family->Rewind();
    }
    state.identityRecord = {};
    state.lastBatchRendererData = nullptr;
    state.currentSlices = nullptr;
    state.pendingRecords.clear();
}

void RBatchDrawBuffers::UpdateBatch(RBatchRendererData& data, const Matrix4x4* pose) {
    const RBatchMaterial& material = data.batchMaterial;
    data.materialBuffer = data.materialDynamicBuffer = {};
    if (data.isUIBatchRenderer) {
        if (material.material)
            data.materialBuffer = AppendMaterial(state.uiBatchBuffers, *material.material, GetMaterialStride(material));
    } else if (SharedMaterialItem* shared = TryCreateSharedMaterialBuffer(material)) {
        data.materialBuffer = shared->rows;
        if (!data.dynamicPropertyDic.empty())
            data.materialDynamicBuffer = TryCreateMaterialDynamicBuffer(data, *shared);
    }
    data.materialTextureIndexBuffer = TryCreateMaterialTextureIndexBuffer(data);
    data.batchBuffer = TryCreateBatchBuffer(data, pose);
    state.lastBatchRendererData = &data;
}

void RBatchDrawBuffers::StopUpdateBatch() {
    WritePendingRecords();
    state.batchBuffers.UploadAll();
    for (BufferItem& item : state.uiBatchBuffers.GetUsed()) UploadIfChanged(item);
    for (BufferItem& item : state.materialBuffers.GetUsed()) UploadNewRows(item);
    if (!RBatchCore::HasDynamicUniforms()) state.materialDynamicBuffers.UploadAll();
    state.materialTextureIndexBuffers.UploadAll();
}

const RBatchBuffer& RBatchDrawBuffers::GetBatchBuffer(const RBatchRendererData& data) {
    return state.batchBuffers.GetBuffer(data.batchBuffer);
}

const RBatchBuffer& RBatchDrawBuffers::GetMaterialBuffer(const RBatchRendererData& data) {
    return (data.isUIBatchRenderer ? state.uiBatchBuffers : state.materialBuffers).GetBuffer(data.materialBuffer);
}

const RBatchBuffer& RBatchDrawBuffers::GetMaterialDynamicBuffer(const RBatchRendererData& data) {
    return state.materialDynamicBuffers.GetBuffer(data.materialDynamicBuffer);
}

const RBatchBuffer& RBatchDrawBuffers::GetMaterialTextureIndexBuffer(const RBatchRendererData& data) {
    return state.materialTextureIndexBuffers.GetBuffer(data.materialTextureIndexBuffer);
}

std::span<const Vector4> RBatchDrawBuffers::GetDynamicRows(const RBatchRendererData& data) {
    return state.materialDynamicBuffers.At(data.materialDynamicBuffer);
}

void RBatchDrawBuffers::SetPropertyBlockVector(RGUIRenderer& renderer, int id, const Vector4& value) {
    const RMaterial* material = renderer.GetSharedMaterial();
    const RShader* shader = material ? material->GetShader() : nullptr;
    if (AreDynamicValuesKept() && SystemInfos::s_isInsideNetWork && shader &&
        RBatchShaders::GetShaderDynamicPropertySlotIndex(shader, id) < 0) {
        return Log::Error("[RBatchDrawBuffers] SetPropertyBlockVector, BigBug!!! 使用了未定义的动态属性: {0}, {1}, {2}",
                          material->GetName(), shader->GetName(), id);
    }
    Store(renderer, id, value);
}

void RBatchDrawBuffers::SetPropertyBlockColor(RGUIRenderer& renderer, int id, const Color& value) {
    SetPropertyBlockVector(renderer, id, RBatchShaders::ToActiveColorSpace(value));
}

void RBatchDrawBuffers::SetPropertyBlockFloat(RGUIRenderer& renderer, int id, float value) {
    SetPropertyBlockVector(renderer, id, {value, 0, 0, 0});
}

void RBatchDrawBuffers::SetPropertyBlockInt(RGUIRenderer& renderer, int id, int value) {
    SetPropertyBlockFloat(renderer, id, static_cast<float>(value));
}

void RBatchDrawBuffers::RemovePropertyBlock(RGUIRenderer& renderer, int id) {
    if (!AreDynamicValuesKept()) return;
    std::erase_if(renderer.batchData.dynamicPropertyDic, [&](const DynamicProperty& each) { return each.id == id; });
}

void RBatchDrawBuffers::ClearPropertyBlock(RGUIRenderer& renderer) {
    // A released renderer's values go with the rest of its batch data.
    if (!AreDynamicValuesKept()) return;
    renderer.batchData.dynamicPropertyDic.clear();
}

}  // namespace skiff
