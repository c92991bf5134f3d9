#include "core/containers/name_set.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

namespace skiff {
namespace {

/// Large enough that a chunk holds a few hundred bundle names, small enough to cost little in a run that asks for few.
constexpr std::size_t kChunkBytes = 8192;
constexpr std::size_t kFirstSlotCount = 64;

}  // namespace

bool NameSet::Insert(std::string_view name) {
    if ((count + 1) * 2 > slots.size()) Grow();
    Slot& slot = slots[FindSlot(name)];
    if (slot.data) return false;
    slot = {Store(name), name.size()};
    ++count;
    return true;
}

bool NameSet::Contains(std::string_view name) const {
    return count > 0 && slots[FindSlot(name)].data;
}

void NameSet::Clear() {
    *this = NameSet();
}

std::size_t NameSet::FindSlot(std::string_view name) const {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t at = std::hash<std::string_view>()(name) & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots[at];
        if (!slot.data || std::string_view(slot.data, slot.size) == name) return at;
    }
}

const char* NameSet::Store(std::string_view name) {
    // A name longer than a chunk gets one of its own; the chunk being filled stays the one that is filled.
    if (name.size() > kChunkBytes) {
        auto& own = chunks.emplace_back(std::make_unique_for_overwrite<char[]>(name.size()));
        std::memcpy(own.get(), name.data(), name.size());
        return own.get();
    }
    if (name.size() > chunkLeft || !chunkFree) {
        chunkFree = chunks.emplace_back(std::make_unique_for_overwrite<char[]>(kChunkBytes)).get();
        chunkLeft = kChunkBytes;
    }
    char* stored = std::exchange(chunkFree, chunkFree + name.size());
    chunkLeft -= name.size();
    std::memcpy(stored, name.data(), name.size());
    return stored;
}

void NameSet::Grow() {
    const std::size_t size = std::max(kFirstSlotCount, slots.size() * 2);
    const std::vector<Slot> old = std::exchange(slots, std::vector<Slot>(size));
    for (const Slot& slot : old) {
        if (slot.data) slots[FindSlot(std::string_view(slot.data, slot.size))] = slot;
    }
}

}  // namespace skiff
