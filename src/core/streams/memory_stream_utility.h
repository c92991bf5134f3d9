#pragma once

#include <cstdint>
#include <span>

#include "core/streams/mem_stream.h"
#include "host/math/matrix.h"

namespace skiff {

/// The container header, Brotli decoding and reads from float arrays. Nothing here logs.
class MemoryStreamUtility {
public:
    static constexpr int LzmaHeadByteSize = 12;
    /// A header must state a decompressed size below this.
    static constexpr int kDecompressSizeLimit = 100 * 1024 * 1024;

    /// Reads the header at byte 0. It does not compare `bytesSize` with the buffer; CheckVaildLzmaBytes does.
    static bool TryReadLzmaHeader(ByteSpan buffer, int& bytesSize, bool& useCompress, int& decompressSize);
    /// The same at the stream's position. Too few bytes give false, not an exception.
    static bool TryReadLzmaHeader(MemStream& stream, int& bytesSize, bool& useCompress, int& decompressSize);
    /// Whether the header is valid and states the buffer's own length.
    static bool CheckVaildLzmaBytes(ByteSpan buffer);

    /// Decodes one Brotli stream into the first `deCompressSize` bytes of `decompressArray`. True when the stream was
    /// complete, fitted and gave at least one byte; a range outside its array gives false. A stream may be complete and
    /// still shorter than promised, so the caller must compare `writtenSize` with what it expected.
    [[nodiscard]] static bool DeCompressToFixStreamInBrotli(ByteSpan compressedArray, int offset, int compressedLength,
                                                            std::span<uint8_t> decompressArray, int deCompressSize,
                                                            int& writtenSize);
    /// True only when `compressed` decodes to exactly as many bytes as `output` has.
    [[nodiscard]] static bool DecompressExactly(ByteSpan compressed, std::span<uint8_t> output);

    /// `readPos` counts floats. Both throw ReadError for a range outside an array.
    static Vector4 ReadFloat4(std::span<const float> buffer, int readPos);
    static void ReadMatrices(std::span<const float> buffer, int readPos, std::span<Matrix4x4> matrices, int count);
};

}  // namespace skiff
