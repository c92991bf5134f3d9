#include <gmock/gmock.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/base/process.h"

namespace skiff::host {
namespace {

size_t CountResidentPages(const void* start, size_t size) {
    const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + pageSize - 1) & ~(pageSize - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + size) & ~(pageSize - 1);
    std::vector<unsigned char> pages((end - first) / pageSize);
    EXPECT_EQ(mincore(reinterpret_cast<void*>(first), end - first, pages.data()), 0);
    size_t resident = 0;
    for (const unsigned char page : pages) resident += page & 1;
    return resident;
}

/// Takes the heap's free blocks below its top that could hold `size` bytes, so that what is asked for next comes from
/// the top in turn, whatever the tests before left behind. Give them back with `std::free`.
std::vector<void*> TakeFreeBlocksBelowTheTop(size_t size) {
    std::vector<void*> taken;
    const char* const top = static_cast<char*>(sbrk(0)) - mallinfo2().keepcost;
    for (void* block = std::malloc(size);; block = std::malloc(size)) {
        if (static_cast<char*>(block) >= top) {
            std::free(block);
            return taken;
        }
        taken.push_back(block);
    }
}

// Freed blocks in the middle of the heap lose their pages and stay free; the blocks around them and the top stay as
// they were.
TEST(Heap, FreeBlocksGiveBackTheirPagesAndStayFree) {
    ConfigureHeap();
    constexpr size_t kBlockSize = 512 << 10;
    constexpr size_t kFreed = 4;
    // Each block comes from the top in turn, the last one keeping the freed ones off it.
    const std::vector<void*> taken = TakeFreeBlocksBelowTheTop(kBlockSize);
    std::vector<char*> blocks;
    for (size_t i = 0; i <= kFreed; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(kBlockSize)));
        std::memset(blocks.back(), static_cast<int>(i + 1), kBlockSize);
    }
    char* const kept = blocks.back();
    size_t resident = 0;
    for (size_t i = 0; i < kFreed; ++i) resident += CountResidentPages(blocks[i], kBlockSize);
    ASSERT_GT(resident, kFreed * 100);
    for (size_t i = 0; i < kFreed; ++i) std::free(blocks[i]);
    const void* const end = sbrk(0);

    GiveBackFreeHeapPages();

    // At most the pages that hold a free block's own bookkeeping stay.
    resident = 0;
    for (size_t i = 0; i < kFreed; ++i) resident += CountResidentPages(blocks[i], kBlockSize);
    EXPECT_LE(resident, kFreed);
    EXPECT_EQ(sbrk(0), end);
    for (size_t i = 0; i < kBlockSize; ++i) ASSERT_EQ(kept[i], static_cast<char>(kFreed + 1));
    // The freed space is still the heap's to hand out, below the block that was kept.
    char* const again = static_cast<char*>(std::malloc(kBlockSize));
    EXPECT_GE(again, blocks.front() - 4096);
    EXPECT_LT(again, kept);
    std::memset(again, 9, kBlockSize);
    EXPECT_EQ(again[kBlockSize - 1], 9);
    std::free(again);
    std::free(kept);
    for (void* block : taken) std::free(block);
}

}  // namespace
}  // namespace skiff::host
