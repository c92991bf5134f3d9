#include "world/animation/gpuskin/section_pools.h"

#include "core/logs.h"
#include "host/base/format.h"
#include "host/base/log.h"

namespace skiff::gpuskin_sections {
namespace {

constexpr int kBoundsBytes = 6 * 4;
constexpr int kStructBytes = 2;
constexpr int kKeyValueBytes = 5;
constexpr int kEntryBytes = 1;

}  // namespace

std::vector<Bounds> ReadBoundsPool(MemStream& stream) {
    std::vector<Bounds> pool(stream.ReadCount(kBoundsBytes));
    for (Bounds& bounds : pool) {
        bounds.center = {stream.ReadFloat(), stream.ReadFloat(), stream.ReadFloat()};
        bounds.extents = {stream.ReadFloat(), stream.ReadFloat(), stream.ReadFloat()};
    }
    return pool;
}

std::vector<StructItem> ReadStructPool(MemStream& stream) {
    std::vector<StructItem> pool(stream.ReadCount(kStructBytes));
    for (StructItem& item : pool) {
        item.structType = stream.ReadByte();
        item.keyValues.resize(stream.CheckCount(stream.ReadByte(), kKeyValueBytes));
        for (KeyValueItem& keyValue : item.keyValues) keyValue = {stream.ReadByte(), stream.ReadInt()};
    }
    return pool;
}

std::vector<SectionEntry> ReadEntryPool(MemStream& stream) {
    std::vector<SectionEntry> pool(stream.ReadCount(kEntryBytes));
    for (SectionEntry& entry : pool) entry = stream.ReadArray<int32_t>(stream.ReadByte());
    return pool;
}

void LogBadIndex(std::string_view tag, std::string_view what, int64_t index) {
    // Without a tag each distinct text is logged once, so one damaged entry does not hide the next.
    WebGLLogs::LogError(WebGLLogType::Error_One, Format("[{0}] {1} has no entry {2}", tag, what, index));
}

std::optional<std::string> StringAt(const RGUIData& file, int64_t index, std::string_view tag) {
    if (index >= 0 && index < file.GetStringCount()) return file.GetString(static_cast<int>(index));
    LogBadIndex(tag, "stringPool", index);
    return std::nullopt;
}

std::vector<const StructItem*> StructsOf(std::span<const SectionEntry> entries, std::span<const StructItem> structs,
                                         int dataId, std::string_view tag) {
    std::vector<const StructItem*> found;
    if (dataId < 0 || dataId >= std::ssize(entries)) {
        LogBadIndex(tag, "the entry pool", dataId);
        return found;
    }
    for (const int32_t index : entries[dataId]) {
        if (index >= 0 && index < std::ssize(structs)) {
            found.push_back(&structs[index]);
        } else {
            LogBadIndex(tag, "the struct pool", index);
        }
    }
    return found;
}

void CheckSectionEnd(const MemStream& stream, int offset, int size, std::string_view tag) {
    if (stream.position == offset + size) return;
    WebGLLogs::LogError(WebGLLogType::Error_One, Format("[{0}] ReadBuffer，反序列化失败! {1}, {2}", tag, offset, size),
                        tag);
}

}  // namespace skiff::gpuskin_sections
