#include "host/base/memory.h"

#include <atomic>
#include <memory>
#include <vector>

namespace skiff::host {
namespace {

constexpr std::size_t kArenaSize = 256 * 1024;
constexpr std::size_t kAlignment = alignof(std::max_align_t);

struct State {
    std::atomic<int64_t> reserved = 0;
    std::optional<int64_t> reservedOverride;
    std::size_t arenaUsed = 0;
    std::vector<std::unique_ptr<std::byte[]>> overflow;
};
constinit State state;
alignas(kAlignment) std::byte arena[kArenaSize];

}  // namespace

void* Memory::AllocateForFrame(std::size_t size) {
    if (size > kArenaSize - state.arenaUsed) {
        return state.overflow.emplace_back(std::make_unique_for_overwrite<std::byte[]>(size)).get();
    }
    void* block = arena + state.arenaUsed;
    state.arenaUsed += (size + kAlignment - 1) / kAlignment * kAlignment;
    return block;
}

void Memory::EndFrame() {
    state.arenaUsed = 0;
    state.overflow.clear();
}

int64_t Memory::GetReserved() {
    return state.reservedOverride.value_or(state.reserved.load(std::memory_order_relaxed));
}

void Memory::AddReserved(int64_t bytes) {
    state.reserved.fetch_add(bytes, std::memory_order_relaxed);
}

void Memory::OverrideReserved(std::optional<int64_t> bytes) {
    state.reservedOverride = bytes;
}

}  // namespace skiff::host
