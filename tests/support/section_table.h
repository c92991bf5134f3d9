#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "host/base/bytes.h"

namespace skiff::test {

/// Lays out a file of sections by hand, as other tools write one: an int32 count, one entry {int32 type, int32
/// offset, int32 size} a section with offsets counted from the end of the table, then the sections end to end.
inline Bytes LaySections(const std::vector<std::pair<int, Bytes>>& sections) {
    Bytes out;
    const auto put = [&](int32_t value) {
        uint8_t bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        out.insert(out.end(), bytes, bytes + sizeof value);
    };
    put(static_cast<int32_t>(sections.size()));
    int32_t offset = 0;
    for (const auto& [type, bytes] : sections) {
        put(type);
        put(offset);
        put(static_cast<int32_t>(bytes.size()));
        offset += static_cast<int32_t>(bytes.size());
    }
    for (const auto& [type, bytes] : sections) out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

}  // namespace skiff::test
