#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace skiff {

using Bytes = std::vector<uint8_t>;
using ByteSpan = std::span<const uint8_t>;

inline ByteSpan AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

/// The memory of an array, a vector or a span of plain values.
template <class Range>
ByteSpan BytesOf(const Range& values) {
    return {reinterpret_cast<const uint8_t*>(std::data(values)), std::size(values) * sizeof(*std::data(values))};
}

inline std::string_view AsText(ByteSpan bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace skiff
