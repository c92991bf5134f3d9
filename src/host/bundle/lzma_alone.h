#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace skiff::host {

/// What an LZMA stream without a size gave.
struct LzmaDecoded {
    /// Bytes written into the output.
    std::size_t written = 0;
    /// The stream holds more than the output took.
    bool isLonger = false;
    /// Empty unless the bytes are not such a stream.
    std::string error;
};

/// Decodes the form that the `.lzma` tools write less its size field: 5 property bytes, then data that ends with an
/// end marker. It writes at most `out.size()` bytes, and stops there.
LzmaDecoded DecodeLzmaWithoutSize(std::span<const uint8_t> input, std::span<uint8_t> out);
/// The same form, of `input`.
std::vector<uint8_t> EncodeLzmaWithoutSize(std::span<const uint8_t> input);

}  // namespace skiff::host
