/*
 * Stores rows of four floats and gets them to the shaders in the form given by the buffer's type:
 * a GPU buffer, a texture or plain cached rows. A buffer takes its storage when constructed,
 * UpdateData writes rows into it, and BindBuffer puts it under its property. The destructor hands
 * GPU buffers back to a pool and array slices back to their group for reuse. Textures for the
 * batch and material properties also get a slice in an array that several buffers share, and the
 * slice number then has to reach the shader separately.
 */
#include "render/batch/buffer.h"

#include <algorithm>
#include <array>

#include "core/logs.h"
#include "core/system_infos.h"
#include "host/base/log.h"
#include "render/batch/command_buffer.h"
#include "render/objects/compute_buffer.h"
#include "render/objects/gl/gl_engine.h"
#include "render/objects/gl/uploads.h"
#include "render/objects/texture_object.h"

namespace skiff {
namespace {

using enum BatchBufferType;

constexpr int kRowCount = RBatchCore::bufferFloat4Count;
constexpr int kRowSize = sizeof(Vector4);

struct State {
    /// Oldest first.
    std::vector<std::shared_ptr<BufferTextureGroupItem>> groups;
    // These last for the process.
    std::vector<Ref<RComputeBuffer>> cbufferPool;
    std::vector<Ref<RComputeBuffer>> structBufferPool;
    int64_t lastSerial = 0;
};

/// Buffers that are statics themselves come back to it as the process ends.
State& state = *new State;

// CBuffer and RangeCBuffer share a pool, since they differ only in how they are bound.
std::vector<Ref<RComputeBuffer>>& GetPool(BatchBufferType form) {
    return form == StructBuffer ? state.structBufferPool : state.cbufferPool;
}

/// A new buffer holds zeros, and so does a reused one that is to be cleared.
Ref<RComputeBuffer> TakeGpuBuffer(BatchBufferType form, bool isCleared) {
    std::vector<Ref<RComputeBuffer>>& pool = GetPool(form);
    if (pool.empty()) {
        return MakeRef<RComputeBuffer>(
            kRowCount, kRowSize,
            form == StructBuffer ? host::GpuBufferKind::Structured : host::GpuBufferKind::Constant);
    }
    static constexpr Vector4 kZeros[kRowCount] = {};
    Ref<RComputeBuffer> buffer = std::move(pool.back());
    pool.pop_back();
    // A pooled buffer still holds the rows of its last owner, which would show wherever the new
    // owner writes nothing.
    if (isCleared) buffer->SetData(kZeros);
    return buffer;
}

host::TextureFormat GetTexelFormat(bool isUseHalf) {
    return isUseHalf ? host::TextureFormat::RGBAHalf : host::TextureFormat::RGBAFloat;
}

const RGLCore::TextureFormatDesc* GetGLFormat(bool isUseHalf) {
    return RGLCore::GetGLTextureFormatDesc(host::GetGraphicsFormat(GetTexelFormat(isUseHalf), false));
}

/// Rows that start at a buffer's first as a whole buffer's worth, the missing ones cleared.
std::span<const Vector4> PadToBuffer(std::span<const Vector4> rows) {
    // A full list is passed through; a short one is copied to a static array, where 10 rows fill
    // rows 0 to 9 and the rest become zero. That copy is good until the next call.
    if (rows.size() == kRowCount) return rows;
    static std::array<Vector4, kRowCount> padded;
    std::ranges::fill(std::ranges::copy(rows, padded.begin()).out, padded.end(), Vector4());
    return padded;
}

void SampleExactly(RTexture& texture) {
    // Each texel is one row, and blending it with its neighbours would mix unrelated rows.
    texture.SetFilterMode(host::FilterMode::Point);
    texture.SetWrapMode(host::TextureWrapMode::Clamp);
}

std::shared_ptr<BufferTextureGroupItem> CreateGroup(int bufferProperytID, bool isUseHalf) {
    // The page holds back its own uploads only while the array is made, not for its first apply.
    const bool isGLTexture = GetGLFormat(isUseHalf) != nullptr;
    if (isGLTexture) RGLUploads::StopDefaultUpload();
    const auto array = MakeRef<RTexture2DArray>(kRowCount, 1, BufferTextureGroupItem::textureCount,
                                                GetTexelFormat(isUseHalf), 1, true);
    SampleExactly(*array);
    if (isGLTexture) RGLUploads::ResumeDefaultUpload();
    array->Apply(false, false);
    return std::make_shared<BufferTextureGroupItem>(BufferTextureGroupItem{bufferProperytID, isUseHalf, array});
}

}  // namespace

void RBatchBufferTextureGroups::OnGameStop() {
    // The list is emptied before the arrays are destroyed. Buffers that are still alive share
    // ownership of their group, so their destructors can still free a slot in it.
    for (const auto& group : std::exchange(state.groups, {})) RObject::Destroy(group->texture2DArray);
}

std::shared_ptr<BufferTextureGroupItem> RBatchBufferTextureGroups::GetOrCreateBatchTextureGroup(int bufferProperytID,
                                                                                                bool isUseHalf,
                                                                                                int& textureIndex) {
    const auto found = std::ranges::find_if(state.groups, [&](const auto& group) {
        // A group without a free slice is passed over, so a new group is made only when every
        // matching one is full.
        return group->bufferProperytID == bufferProperytID && group->isUseHalf == isUseHalf &&
               std::ranges::count(group->isUsingSlots, false) > 0;
    });
    const auto group =
        found != state.groups.end() ? *found : state.groups.emplace_back(CreateGroup(bufferProperytID, isUseHalf));
    // The lowest free slice is taken: with 0, 1 and 3 in use it is 2. The search finds one, since
    // the group was either picked for having a free slot or is new.
    textureIndex = static_cast<int>(std::ranges::find(group->isUsingSlots, false) - group->isUsingSlots.begin());
    group->isUsingSlots[textureIndex] = true;
    return group;
}

RBatchBuffer::RBatchBuffer(BatchBufferType bufferType, int bufferProperytID)
    : RBatchBuffer(bufferType, bufferProperytID, true) {}

std::unique_ptr<RBatchBuffer> RBatchBuffers::CreateBuffer(int bufferProperytID, std::span<const Vector4> rows) {
    // Clearing is asked for only when the rows do not fill the buffer, which spares a reused one
    // from being written twice.
    std::unique_ptr<RBatchBuffer> buffer(
        new RBatchBuffer(RBatchCore::GetBufferType(bufferProperytID), bufferProperytID, rows.size() != kRowCount));
    UpdateData(*buffer, rows, 0, static_cast<int>(rows.size()));
    return buffer;
}

RBatchBuffer::RBatchBuffer(BatchBufferType bufferType, int bufferProperytID, bool isClearedFirst)
    : bufferType(bufferType), bufferProperytID(bufferProperytID), serial(++state.lastSerial) {
    ++RBatchBuffers::totalBufferCount;
    if (bufferType == Texture) {
        CreateTexture();
    } else if (bufferType == NoneBuffer) {
        cacheData = MakeBatchRows();
    } else {
        cbuffer = TakeGpuBuffer(bufferType, isClearedFirst);
    }
}

RBatchBuffer::~RBatchBuffer() {
    --RBatchBuffers::totalBufferCount;
    if (cbuffer) GetPool(bufferType).push_back(cbuffer);
    if (textureGroup) textureGroup->isUsingSlots[textureIndex] = false;
    RObject::Destroy(texture);
}

RTexture2D* RBatchBuffer::GetTexture() const {
    return texture.Get();
}

void RBatchBuffer::CreateTexture() {
    const int id = bufferProperytID;
    // Matrices need every bit; colours and slice numbers do not.
    isUseHalf = id == RBatchCore::materialBufferID || id == RBatchCore::materialDynamicBufferID ||
                id == RBatchCore::textureIndexBufferID;
    glTextureFormatDesc = GetGLFormat(isUseHalf);
    texture = MakeRef<RTexture2D>(kRowCount, 1, GetTexelFormat(isUseHalf), 1, true);
    SampleExactly(*texture);
    texture->Apply(false, RGLEngine::IsUseGL() && glTextureFormatDesc);
    // Only these two kinds share arrays; the others bind their own texture.
    if (id == RBatchCore::materialBufferID || id == RBatchCore::batchBufferID)
        textureGroup = RBatchBufferTextureGroups::GetOrCreateBatchTextureGroup(id, isUseHalf, textureIndex);
}

bool RBatchBuffer::UpdateData(std::span<const Vector4> data, int offset, int length) {
    // The data starts at the buffer's first row, and offset and length pick the changed rows
    // within it: of 100 rows, offset 96 allows a length of at most 4. Subtracting offset, rather
    // than adding it to length, avoids an overflowing sum.
    if (data.size() > kRowCount || offset < 0 || length < 1 || length > std::ssize(data) - offset) {
        if (SystemInfos::s_isInsideNetWork)
            Log::Error("[RBatchBuffer] UpdateData BigBug!!!, 参数无效: {0}, {1}, {2}", data.size(), offset, length);
        return false;
    }
    if (bufferType == Texture) {
        if (texture) UploadTexture(data, offset, length);
    } else if (bufferType == NoneBuffer) {
        std::copy_n(data.begin() + offset, length, cacheData.begin() + offset);
    } else if (bufferType != StructBuffer && RGLEngine::IsUseGL()) {
        // Only the changed rows go out here, as a byte range: offset 3 and length 2 write bytes 48
        // to 79.
        RGLUploads::UploadCBufferData(*cbuffer, offset * kRowSize, BytesOf(data.subspan(offset, length)));
    } else {
        // This sends all of the data from the first row and ignores the range, so the rows before
        // offset must be up to date as well.
        cbuffer->SetData(data);
    }
    return true;
}

void RBatchBuffer::ConvertToHalves(std::span<const Vector4> data, int offset, int length) {
    if (!textureHalfData.IsCreated()) {
        textureHalfData = MakeBatchRows<HalfRow>();
        textureFloatData = MakeBatchRows();
    }
    for (int row = offset; row < offset + length; ++row) {
        for (int i = 0; i < 4; ++i) {
            // Only values that changed are converted. The float copy and the halves have to change
            // together, because a half is left alone when its float matches.
            const float value = data[row][i];
            // Both zeros become the half +0.
            if (std::exchange(textureFloatData[row][i], value) != value)
                textureHalfData[row][i] = value == 0 ? 0 : FloatToHalf(value);
        }
    }
}

void RBatchBuffer::UploadTexture(std::span<const Vector4> data, int offset, int length) {
    if (isUseHalf) ConvertToHalves(data, offset, length);
    // A texture is sent whole unless the driver takes a range of it, and its rows past `data` then read as zeros.
    const bool isWhole = !glTextureFormatDesc;
    const ByteSpan texels = isUseHalf ? BytesOf(textureHalfData.AsSpan())
                            : isWhole ? BytesOf(PadToBuffer(data))
                                      : BytesOf(data);
    RTexture2DArray* array = textureGroup ? textureGroup->texture2DArray.Get() : nullptr;

    if (glTextureFormatDesc) {
        const std::size_t texelSize = isUseHalf ? sizeof(HalfRow) : sizeof(Vector4);
        // The range counts from the buffer's first row: with full floats, offset 10 and length 4
        // send bytes 160 to 223.
        const ByteSpan range = texels.subspan(offset * texelSize, length * texelSize);
        // With a slice, only the array is written and the buffer's own texture stays as it was,
        // because BindBuffer then binds the array.
        if (!array)
            return RGLUploads::UploadTexture2DUnCompressedSubData(*texture, *glTextureFormatDesc, range, offset, 0,
                                                                  length, 1);
        return RGLUploads::UploadTexture2dArrayUnCompressedSubData(*array, textureIndex, *glTextureFormatDesc, range,
                                                                   offset, 0, length, 1);
    }
    texture->LoadRawTextureData(texels);
    if (!array) return texture->Apply(false, false);
    // A slice is filled by a copy on the GPU; without one the rows stop in the staging texture.
    if (!RBatchCore::isGraphicCopyInGPU) {
        return WebGLLogs::LogError(
            WebGLLogType::Error_One,
            "[RBatchBufferTextureGroups] UploadTextureDataInDefault, BigBug!!！应使用UploadTextureDataInGL方式");
    }
    // The copy reads the texture on the GPU, so the new rows must be applied first.
    texture->Apply(false, false);
    host::Texture::Copy(*texture->GetHostTexture(), 0, 0, *array->GetHostTexture(), textureIndex, 0);
}

void RBatchBuffer::BindBuffer(RBatchCommandBuffer& cmd, int rangeOffset, int rangeLength) const {
    switch (bufferType) {
        // CBuffer binds the whole buffer and ignores the range.
        case CBuffer: return cmd.SetGlobalConstantBuffer(*cbuffer, bufferProperytID, 0, kRowCount * kRowSize);
        // Rows become bytes here: rangeOffset 16 and rangeLength 32 bind bytes 256 to 767.
        case RangeCBuffer:
            return cmd.SetGlobalConstantBuffer(*cbuffer, bufferProperytID, rangeOffset * kRowSize,
                                               rangeLength * kRowSize);
        case StructBuffer: return cmd.SetGlobalBuffer(bufferProperytID, *cbuffer);
        case Texture:
            // The array alone does not say which slice is meant; RBatchUploadContext sends that
            // number.
            if (textureGroup) return cmd.SetGlobalTexture(bufferProperytID, textureGroup->texture2DArray.Get());
            return cmd.SetGlobalTexture(bufferProperytID, texture.Get());
        // There is nothing to bind; for global and batch buffers RBatchBindContext sets the cached
        // rows property by property.
        case NoneBuffer: return;
    }
}

}  // namespace skiff
