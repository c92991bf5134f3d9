#include <gmock/gmock.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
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

/// The flags the system keeps for the mapping that holds `address`.
std::string GetMappingFlags(const void* address) {
    std::ifstream maps("/proc/self/smaps");
    const auto wanted = reinterpret_cast<uintptr_t>(address);
    bool isWanted = false;
    for (std::string line; std::getline(maps, line);) {
        uintptr_t start = 0, end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &start, &end) == 2 && line.find(' ') < line.find(':')) {
            isWanted = start <= wanted && wanted < end;
        } else if (isWanted && line.starts_with("VmFlags:")) {
            return line + " ";
        }
    }
    return {};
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

// Once the heap has huge pages, one that loses some of its pages keeps small ones, or the system would fill it again;
// one that loses all of them stays a huge page.
TEST(Heap, AHugePageThatGaveBackPagesKeepsSmallOnes) {
    constexpr size_t kBlockSize = 512 << 10;
    constexpr size_t kFreed = 16;
    ConfigureHeap();
    // A free top with room for the blocks below, which then come from it in turn.
    std::vector<void*> growth;
    while (mallinfo2().keepcost < (32 << 20) && growth.size() < 300) growth.push_back(std::malloc(1000 << 10));
    for (auto it = growth.rbegin(); it != growth.rend(); ++it) std::free(*it);
    const std::vector<void*> taken = TakeFreeBlocksBelowTheTop(kBlockSize);
    UseHugeHeapPages();
    std::vector<char*> blocks;
    for (size_t i = 0; i <= kFreed; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(kBlockSize)));
        std::memset(blocks.back(), 1, kBlockSize);
    }
    constexpr uintptr_t kHugePageSize = 2 << 20;
    constexpr size_t kPages = kHugePageSize / 4096;
    // Two whole huge pages inside the blocks: one keeps a block in its middle, the other loses everything.
    auto* const partly =
        reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(blocks[1]) + kHugePageSize - 1) & ~(kHugePageSize - 1));
    char* const wholly = partly + kHugePageSize;
    ASSERT_LE(wholly + kHugePageSize, blocks[kFreed]);
    ASSERT_THAT(GetMappingFlags(partly), testing::HasSubstr(" hg "));
    std::vector<char*> kept{blocks[kFreed]};
    for (size_t i = 0; i < kFreed; ++i) {
        const bool isInMiddle =
            blocks[i] <= partly + kHugePageSize / 2 && partly + kHugePageSize / 2 < blocks[i] + kBlockSize;
        isInMiddle ? kept.push_back(blocks[i]) : std::free(blocks[i]);
    }
    ASSERT_EQ(kept.size(), 2u);

    GiveBackFreeHeapPages();

    EXPECT_THAT(GetMappingFlags(partly), testing::HasSubstr(" nh "));
    const size_t resident = CountResidentPages(partly, kHugePageSize);
    EXPECT_GE(resident, kBlockSize / 4096);
    EXPECT_LT(resident, kPages / 2);
    // Empty, it is not filled again, and takes a huge page when next touched.
    EXPECT_EQ(CountResidentPages(wholly, kHugePageSize), 0u);
    EXPECT_THAT(GetMappingFlags(wholly), testing::Not(testing::HasSubstr(" nh ")));
    // The kept block's huge page, which lost nothing, keeps its advice.
    EXPECT_THAT(GetMappingFlags(blocks[kFreed] + kBlockSize - 1), testing::Not(testing::HasSubstr(" nh ")));
    for (char* block : kept) ASSERT_EQ(block[kBlockSize / 2], 1);
    for (char* block : kept) std::free(block);
    for (void* block : taken) std::free(block);
}

// A game that starts again asks for huge pages again. A give-back then counts the huge pages that keep small ones from
// the new start: one that is whole there takes huge pages back, whichever huge page from the old start kept small ones.
TEST(Heap, HugePagesAskedForAgainAreLookedAtFromTheirNewStart) {
    constexpr uintptr_t kHugePageSize = 2 << 20;
    constexpr size_t kMiB = 1 << 20;
    ConfigureHeap();
    std::vector<void*> growth;
    while (mallinfo2().keepcost < (32 << 20) && growth.size() < 300) growth.push_back(std::malloc(1000 << 10));
    for (auto it = growth.rbegin(); it != growth.rend(); ++it) std::free(*it);
    const std::vector<void*> taken = TakeFreeBlocksBelowTheTop(kMiB / 2);
    const auto TakeFromTheTop = [](size_t size) {
        auto* const block = static_cast<char*>(std::malloc(size));
        std::memset(block, 5, size);
        return block;
    };
    const auto GetTop = [] { return reinterpret_cast<uintptr_t>(sbrk(0)) - mallinfo2().keepcost; };

    UseHugeHeapPages();
    // The first huge page from the first start loses half of its pages, and keeps small ones.
    const uintptr_t first = (GetTop() + kHugePageSize - 1) & ~(kHugePageSize - 1);
    char* const below = TakeFromTheTop(first + kMiB - GetTop());
    char* const freed = TakeFromTheTop(kMiB - 64);
    char* const kept = TakeFromTheTop(kMiB / 2);
    std::free(freed);
    GiveBackFreeHeapPages();
    ASSERT_THAT(GetMappingFlags(reinterpret_cast<char*>(first)), testing::HasSubstr(" nh "));

    UseHugeHeapPages();
    // The first huge page from the second start is filled whole.
    const uintptr_t second = (GetTop() + kHugePageSize - 1) & ~(kHugePageSize - 1);
    ASSERT_GT(second, first);
    char* const filling = TakeFromTheTop(second + kHugePageSize + kMiB - GetTop());

    GiveBackFreeHeapPages();

    EXPECT_THAT(GetMappingFlags(reinterpret_cast<char*>(second)), testing::Not(testing::HasSubstr(" nh ")));
    EXPECT_THAT(GetMappingFlags(reinterpret_cast<char*>(first)), testing::HasSubstr(" nh "));
    for (char* block : {below, kept, filling}) std::free(block);
    for (void* other : taken) std::free(other);
}

}  // namespace
}  // namespace skiff::host
