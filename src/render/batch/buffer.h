#pragma once

#include <array>
#include <memory>
#include <span>

#include "core/native_mems.h"
#include "host/base/ref.h"
#include "host/math/vector.h"
#include "render/batch/batch_core.h"
#include "render/objects/gl/formats.h"

namespace skiff {

class RBatchCommandBuffer;
class RComputeBuffer;
class RTexture2D;
class RTexture2DArray;

/// A buffer's worth of zeros, counted as the batch renderer's memory.
template <class T = Vector4>
NativeArray<T> MakeBatchRows() {
    return NativeMems::CreateNativeArray<T>(RBatchCore::bufferFloat4Count, Allocator::Persistent,
                                            NativeArrayOptions::ClearMemory, NativeMems::MemTag::BatchBuffer);
}

/// A texture array whose slices are buffers of one property, so that going from one to the next binds no texture.
struct BufferTextureGroupItem {
    static constexpr int textureCount = 32;

    int bufferProperytID = 0;
    bool isUseHalf = false;
    Ref<RTexture2DArray> texture2DArray;
    std::array<bool, textureCount> isUsingSlots{};
};

class RBatchBufferTextureGroups {
public:
    /// Destroys every array, used or not.
    static void OnGameStop();
    /// Takes the first free slice.
    static std::shared_ptr<BufferTextureGroupItem> GetOrCreateBatchTextureGroup(int bufferProperytID, bool isUseHalf,
                                                                                int& textureIndex);
};

/// `RBatchCore::bufferFloat4Count` rows that shaders read under one property, in one of the five forms.
class RBatchBuffer {
public:
    RBatchBuffer(BatchBufferType bufferType, int bufferProperytID);
    RBatchBuffer(const RBatchBuffer&) = delete;
    RBatchBuffer& operator=(const RBatchBuffer&) = delete;
    ~RBatchBuffer();

    /// `data` holds the rows from the buffer's first on, through the range at least and a buffer's worth at most, and
    /// at least the rows of the range are sent. Rows past a shorter `data` are to be read by nothing afterwards. The
    /// rows arrive at once, so commands that have been recorded and have not run yet see them too. False, with nothing
    /// sent, for a call outside these bounds. Uploads made here are not counted: those of the frame's families go
    /// through `RBatchBuffers::UpdateData`.
    bool UpdateData(std::span<const Vector4> data, int offset, int length);
    /// For the bind context. Only a ranged buffer heeds the range.
    void BindBuffer(RBatchCommandBuffer& cmd, int rangeOffset, int rangeLength) const;

    /// Its slice, if it lies in a texture array.
    int GetTextureIndex() const { return textureIndex; }
    /// The texture that holds the rows of the `Texture` form; for a buffer in a texture array, the one that they pass
    /// through on their way to its slice.
    RTexture2D* GetTexture() const;
    /// Empty unless the form is `NoneBuffer`.
    std::span<const Vector4> GetCacheData() const { return cacheData.AsSpan(); }

    const BatchBufferType bufferType;
    const int bufferProperytID;
    /// Never used again, unlike its address.
    const int64_t serial;

private:
    friend class RBatchBuffers;
    using HalfRow = std::array<uint16_t, 4>;

    /// A reused GPU buffer is cleared first unless every row of it is about to be sent.
    RBatchBuffer(BatchBufferType bufferType, int bufferProperytID, bool isClearedFirst);

    void CreateTexture();
    void UploadTexture(std::span<const Vector4> data, int offset, int length);
    void ConvertToHalves(std::span<const Vector4> data, int offset, int length);

    Ref<RComputeBuffer> cbuffer;
    /// Only a stop on the way, for a buffer in a group.
    Ref<RTexture2D> texture;
    bool isUseHalf = false;
    const RGLCore::TextureFormatDesc* glTextureFormatDesc = nullptr;
    std::shared_ptr<BufferTextureGroupItem> textureGroup;
    int textureIndex = 0;
    NativeArray<HalfRow> textureHalfData;
    /// What the halves were converted from.
    NativeArray<Vector4> textureFloatData;
    NativeArray<Vector4> cacheData;
};

class RBatchBuffers {
public:
    /// Those that exist.
    static inline int totalBufferCount = 0;
    /// Uploads made through `UpdateData` in this frame.
    static inline int totalUpdateCount = 0;

    static void OnMonitorRender() { totalUpdateCount = 0; }
    /// The buffers that outlive the stop are still counted.
    static void OnGameStop() { totalUpdateCount = 0; }
    static std::unique_ptr<RBatchBuffer> CreateBuffer(BatchBufferType bufferType, int bufferProperytID) {
        return std::make_unique<RBatchBuffer>(bufferType, bufferProperytID);
    }
    /// In the form that this run uses for the property.
    static std::unique_ptr<RBatchBuffer> CreateBuffer(int bufferProperytID) {
        return CreateBuffer(RBatchCore::GetBufferType(bufferProperytID), bufferProperytID);
    }
    /// The same, holding `rows` from its first row on, sent as by `UpdateData(buffer, rows, 0, rows.size())`.
    static std::unique_ptr<RBatchBuffer> CreateBuffer(int bufferProperytID, std::span<const Vector4> rows);
    /// Sends the rows and counts the upload, if the buffer takes it.
    static void UpdateData(RBatchBuffer& buffer, std::span<const Vector4> data, int offset, int length) {
        if (buffer.UpdateData(data, offset, length)) ++totalUpdateCount;
    }
};

}  // namespace skiff
