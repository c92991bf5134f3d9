#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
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

/// Lays out a string pool by hand, as other tools write one: an int32 count, each string's int32 start counted from the
/// first start, then the strings end to end, the last one ending with the pool. The strings get the ids 0, 1, 2 …
inline Bytes LayStrings(std::initializer_list<std::string_view> texts) {
    Bytes out;
    const auto put = [&](std::size_t value) {
        const auto word = static_cast<int32_t>(value);
        uint8_t bytes[sizeof word];
        std::memcpy(bytes, &word, sizeof word);
        out.insert(out.end(), bytes, bytes + sizeof word);
    };
    put(texts.size());
    std::size_t start = sizeof(int32_t) * texts.size();
    for (const std::string_view text : texts) {
        put(start);
        start += text.size();
    }
    for (const std::string_view text : texts) out.insert(out.end(), text.begin(), text.end());
    return out;
}

}  // namespace skiff::test
