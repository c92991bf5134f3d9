#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/streams/mem_stream.h"
#include "host/math/geometry.h"
#include "object/data/data.h"
#include "object/data/record_fields.h"

namespace skiff {

/// What the three GPU-skin sections of a UI data file share: structs of key and value items, entries that list
/// structs, bounds, and the checked lookups into the file's value pools. An index that leaves its pool is logged and
/// its item skipped, never followed. Each section ends with its struct pool and its entry pool.
using KeyValueItem = SectionKey;
using StructItem = SectionStruct<>;

namespace gpuskin_sections {

/// The pools that every GPU-skin section ends with.
template <class Fields>
void DescribeStructs(Fields& f, std::vector<StructItem>& structs, std::vector<SectionEntry>& entries) {
    f.List("structs", structs, fields::Width::Int);
    f.List("entries", entries, fields::Width::Int);
}

/// The sections are read only while the batch renderer draws.
bool IsRead();
/// Logs `what` of the pool `tag` with its bad index.
void LogBadIndex(std::string_view tag, std::string_view what, int64_t index);

/// The value at `index` of a pool, or none, logged under `tag`.
template <class T>
std::optional<T> At(std::span<const T> pool, int64_t index, std::string_view tag, std::string_view what) {
    if (index >= 0 && index < std::ssize(pool)) return pool[index];
    LogBadIndex(tag, what, index);
    return std::nullopt;
}
inline std::optional<int> IntAt(const RGUIData& file, int64_t index, std::string_view tag) {
    return At<int32_t>(file.intPool, index, tag, "intPool");
}
inline std::optional<float> FloatAt(const RGUIData& file, int64_t index, std::string_view tag) {
    return At<float>(file.floatPool, index, tag, "floatPool");
}
/// A flag is a byte of the pool that holds exactly 1.
inline std::optional<bool> FlagAt(const RGUIData& file, int64_t index, std::string_view tag) {
    const std::optional<uint8_t> value = At<uint8_t>(file.bytePool, index, tag, "bytePool");
    return value ? std::optional(*value == 1) : std::nullopt;
}
std::optional<std::string> StringAt(const RGUIData& file, int64_t index, std::string_view tag);

/// The structs that an entry of `entries` lists; none for an id past the pool. Bad struct indices are skipped.
std::vector<const StructItem*> StructsOf(std::span<const SectionEntry> entries, std::span<const StructItem> structs,
                                         int dataId, std::string_view tag);

}  // namespace gpuskin_sections
}  // namespace skiff
