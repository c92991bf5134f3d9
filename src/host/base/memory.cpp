/*
 * Hands out blocks that last one frame from a static arena, falling back on the heap for those
 * that do not fit, and reports memory figures from a shared counter, the C heap and the kernel.
 * The counter is atomic, while the arena's offset, the overflow list and the override are plain
 * fields without a lock.
 */
#include "host/base/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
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
// Initialised at compile time, so constructors of other statics can already use it.
constinit State state;
alignas(kAlignment) std::byte arena[kArenaSize];

}  // namespace

void* Memory::AllocateForFrame(std::size_t size) {
    // Comparing with what is left avoids the overflow that adding a huge `size` would risk. The
    // offset moves in multiples of the alignment, 20 bytes taking 32 where that is 16.
    if (size > kArenaSize - state.arenaUsed) {
        return state.overflow.emplace_back(std::make_unique_for_overwrite<std::byte[]>(size)).get();
    }
    void* block = arena + state.arenaUsed;
    state.arenaUsed += (size + kAlignment - 1) / kAlignment * kAlignment;
    return block;
}

void Memory::EndFrame() {
    // Every block handed out before this is dead: the next one starts at the arena's beginning
    // again.
    state.arenaUsed = 0;
    state.overflow.clear();
}

void Memory::GiveBackPages(std::span<uint8_t> bytes) {
    static const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // The start rounds up and the end down, so bytes of neighbours on shared pages survive. With
    // 4096-byte pages, 10000 bytes at address 5000 give back only 8192 to 12288.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(bytes.data()) + pageSize - 1) & ~(pageSize - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(bytes.data()) + bytes.size()) & ~(pageSize - 1);
    if (start < end) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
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

int64_t Memory::GetHeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    // Blocks that malloc maps on their own are counted apart from its arenas, hence the sum.
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

int64_t Memory::GetHeapSize() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.arena + info.hblkhd);
}

int64_t Memory::GetResidentSize() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file) return 0;
    long long pages = 0;
    long long resident = 0;
    const bool isRead = std::fscanf(file, "%lld %lld", &pages, &resident) == 2;
    std::fclose(file);
    return isRead ? resident * static_cast<int64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace skiff::host
