#include "core/streams/memory_stream_utility.h"

#include <brotli/decode.h>

namespace skiff {
namespace {

bool IsRangeInside(int offset, int length, size_t size) {
    return offset >= 0 && length >= 0 && static_cast<size_t>(offset) + static_cast<size_t>(length) <= size;
}

MemStream StreamAtFloat(std::span<const float> buffer, int readPos) {
    MemStream stream({reinterpret_cast<const uint8_t*>(buffer.data()), buffer.size_bytes()});
    stream.MoveOffset(readPos * int64_t{sizeof(float)});
    return stream;
}

}  // namespace

bool MemoryStreamUtility::TryReadLzmaHeader(ByteSpan buffer, int& bytesSize, bool& useCompress, int& decompressSize) {
    MemStream stream(buffer);
    return TryReadLzmaHeader(stream, bytesSize, useCompress, decompressSize);
}

bool MemoryStreamUtility::TryReadLzmaHeader(MemStream& stream, int& bytesSize, bool& useCompress, int& decompressSize) {
    bytesSize = 0;
    useCompress = false;
    decompressSize = 0;
    if (stream.GetRemaining() < LzmaHeadByteSize) return false;

    bytesSize = stream.ReadInt();
    const int flag = stream.ReadInt();
    if (flag != 0 && flag != 1) return false;
    useCompress = flag == 1;
    decompressSize = stream.ReadInt();
    return decompressSize >= 0 && decompressSize < kDecompressSizeLimit;
}

bool MemoryStreamUtility::CheckVaildLzmaBytes(ByteSpan buffer) {
    int bytesSize = 0;
    bool useCompress = false;
    int decompressSize = 0;
    return TryReadLzmaHeader(buffer, bytesSize, useCompress, decompressSize) && bytesSize == std::ssize(buffer);
}

bool MemoryStreamUtility::DeCompressToFixStreamInBrotli(ByteSpan compressedArray, int offset, int compressedLength,
                                                        std::span<uint8_t> decompressArray, int deCompressSize,
                                                        int& writtenSize) {
    writtenSize = 0;
    if (!IsRangeInside(offset, compressedLength, compressedArray.size()) ||
        !IsRangeInside(0, deCompressSize, decompressArray.size())) {
        return false;
    }
    auto written = static_cast<size_t>(deCompressSize);
    if (BrotliDecoderDecompress(static_cast<size_t>(compressedLength), compressedArray.data() + offset, &written,
                                decompressArray.data()) != BROTLI_DECODER_RESULT_SUCCESS) {
        return false;
    }
    writtenSize = static_cast<int>(written);
    return written > 0;
}

bool MemoryStreamUtility::DecompressExactly(ByteSpan compressed, std::span<uint8_t> output) {
    int written = 0;
    return DeCompressToFixStreamInBrotli(compressed, 0, static_cast<int>(compressed.size()), output,
                                         static_cast<int>(output.size()), written) &&
           written == std::ssize(output);
}

Vector4 MemoryStreamUtility::ReadFloat4(std::span<const float> buffer, int readPos) {
    return StreamAtFloat(buffer, readPos).ReadFloat4();
}

void MemoryStreamUtility::ReadMatrices(std::span<const float> buffer, int readPos, std::span<Matrix4x4> matrices,
                                       int count) {
    static_assert(sizeof(Matrix4x4) == 16 * sizeof(float), "matrices are stored as they lie in memory, by columns");
    MemStream::CheckIndex(count, matrices.size() + 1, "matrix count");
    StreamAtFloat(buffer, readPos).ReadBytes(matrices.data(), count * int64_t{sizeof(Matrix4x4)});
}

}  // namespace skiff
