/*
 * Decides whether the GPU-skin sections are read and resolves indices from a UI data file against
 * its pools. A bad index costs one log line and one missing item, while the rest of the lookup
 * goes on.
 */
#include "world/animation/gpuskin/section_pools.h"

#include "core/logs.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "render/batch/batch_engine.h"

namespace skiff::gpuskin_sections {

bool IsRead() {
    return RBatchEngine::IsUseRBatchDraw();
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
    // The pointers lead into `structs`, so they hold only while the caller's pool stays alive and
    // unresized. They keep the entry's order, and an index listed twice gives its struct twice.
    std::vector<const StructItem*> found;
    if (dataId < 0 || dataId >= std::ssize(entries)) {
        LogBadIndex(tag, "the entry pool", dataId);
        return found;
    }
    for (const int32_t index : entries[dataId].moduleIndexs) {
        if (index >= 0 && index < std::ssize(structs)) {
            found.push_back(&structs[index]);
        } else {
            LogBadIndex(tag, "the struct pool", index);
        }
    }
    return found;
}

}  // namespace skiff::gpuskin_sections
