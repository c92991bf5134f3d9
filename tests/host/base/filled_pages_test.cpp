#include "host/base/filled_pages.h"

#include <gmock/gmock.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace skiff::host {
namespace {

constexpr uintptr_t kHugePageSize = 2 << 20;
// The sizes of the batch vertices of a large canvas: five full batches and a last one.
constexpr std::size_t kBlockSizes[] = {478'464, 478'464, 478'464, 478'464, 478'464, 298'368};

uintptr_t GetPageSize() {
    return static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
}

uintptr_t ToPages(uintptr_t bytes) {
    return (bytes + GetPageSize() - 1) / GetPageSize();
}

size_t CountResidentPages(uintptr_t start, uintptr_t end) {
    std::vector<unsigned char> pages((end - start) / GetPageSize());
    EXPECT_EQ(mincore(reinterpret_cast<void*>(start), end - start, pages.data()), 0);
    size_t resident = 0;
    for (const unsigned char page : pages) resident += page & 1;
    return resident;
}

/// The flags and the huge pages that the system keeps for the mapping that holds `address`.
struct Mapping {
    std::string flags;
    int hugeKilobytes = -1;
};

Mapping FindMapping(uintptr_t address) {
    std::ifstream maps("/proc/self/smaps");
    Mapping found;
    bool isWanted = false;
    for (std::string line; std::getline(maps, line);) {
        uintptr_t start = 0, end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &start, &end) == 2 && line.find(' ') < line.find(':')) {
            isWanted = start <= address && address < end;
        } else if (isWanted && line.starts_with("AnonHugePages:")) {
            std::sscanf(line.c_str(), "AnonHugePages: %d", &found.hugeKilobytes);
        } else if (isWanted && line.starts_with("VmFlags:")) {
            found.flags = line + " ";
        }
    }
    return found;
}

/// Takes the blocks of `kBlockSizes` in one run, each written whole as soon as it is taken, and gives their addresses.
std::vector<uintptr_t> TakeRun() {
    std::vector<uintptr_t> blocks;
    FilledPages::BeginRun();
    for (const std::size_t size : kBlockSizes) {
        void* block = FilledPages::Take(size);
        EXPECT_TRUE(block && FilledPages::Holds(block));
        std::memset(block, static_cast<int>(blocks.size() + 1), size);
        blocks.push_back(reinterpret_cast<uintptr_t>(block));
    }
    FilledPages::EndRun();
    return blocks;
}

void GiveRun(const std::vector<uintptr_t>& blocks) {
    for (size_t i = 0; i < blocks.size(); ++i) FilledPages::Give(reinterpret_cast<void*>(blocks[i]), kBlockSizes[i]);
}

/// What a run of blocks promises whether or not the system gives it huge pages: the blocks lie end to end from a huge
/// page's boundary, keep what was written, and are the only pages of theirs that are resident.
void ExpectRunLaidEndToEnd(const std::vector<uintptr_t>& blocks) {
    EXPECT_EQ(blocks.front() % kHugePageSize, 0u);
    uintptr_t pages = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i], blocks.front() + pages * GetPageSize()) << i;
        const auto* bytes = reinterpret_cast<const unsigned char*>(blocks[i]);
        EXPECT_EQ(bytes[0], i + 1);
        EXPECT_EQ(bytes[kBlockSizes[i] - 1], i + 1);
        pages += ToPages(kBlockSizes[i]);
    }
    const uintptr_t end = blocks.front() + pages * GetPageSize();
    const uintptr_t lastHugePageEnd = (end + kHugePageSize - 1) & ~(kHugePageSize - 1);
    EXPECT_EQ(CountResidentPages(blocks.front(), end), pages);
    EXPECT_EQ(CountResidentPages(end, lastHugePageEnd), 0u);
}

// The first huge page is filled whole and keeps its huge page; the one that the run ends in keeps only what the run
// wrote, in small pages from then on.
TEST(FilledPages, ARunGetsHugePagesWhereItFillsThemWholeAndNothingUnwrittenStaysResident) {
    const std::vector<uintptr_t> blocks = TakeRun();
    ExpectRunLaidEndToEnd(blocks);
    const Mapping first = FindMapping(blocks.front());
    EXPECT_THAT(first.flags, testing::HasSubstr(" hg "));
    EXPECT_THAT(FindMapping(blocks.back()).flags, testing::HasSubstr(" nh "));
    // Whether the system had a huge page free is its own affair; when it had, the filled one is backed by it.
    if (first.hugeKilobytes > 0) {
        EXPECT_EQ(first.hugeKilobytes, static_cast<int>(kHugePageSize >> 10));
    }
    GiveRun(blocks);
}

// Given blocks lose their pages at once, and what is taken next takes their places again: the pool's buffers come and
// go, and the range does not grow with them.
TEST(FilledPages, GivenBlocksGoBackAndTheirPlacesAreTakenAgain) {
    const std::vector<uintptr_t> blocks = TakeRun();
    FilledPages::Give(reinterpret_cast<void*>(blocks[1]), kBlockSizes[1]);
    EXPECT_EQ(CountResidentPages(blocks[1], blocks[2]), 0u);
    // A huge page that loses some of its pages keeps small ones, or the system would fill it again.
    EXPECT_THAT(FindMapping(blocks.front()).flags, testing::HasSubstr(" nh "));
    // Outside a run the lowest free place that holds a block is taken.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(FilledPages::Take(kBlockSizes[1])), blocks[1]);

    GiveRun(blocks);
    EXPECT_EQ(CountResidentPages(blocks.front(), blocks.back()), 0u);
    const std::vector<uintptr_t> next = TakeRun();
    EXPECT_EQ(next.front(), blocks.front());
    EXPECT_THAT(FindMapping(next.front()).flags, testing::HasSubstr(" hg "));
    GiveRun(next);

    // A run that takes nothing leaves the range as it was.
    FilledPages::BeginRun();
    FilledPages::EndRun();
    void* block = FilledPages::Take(GetPageSize());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block), blocks.front());
    FilledPages::Give(block, GetPageSize());
    EXPECT_EQ(FilledPages::Take(0), nullptr);
}

// A system that gives no huge page backs the blocks with small ones, which hold the same.
TEST(FilledPages, WithoutHugePagesARunKeepsTheSamePromises) {
    ASSERT_EQ(prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0), 0);
    const std::vector<uintptr_t> blocks = TakeRun();
    ExpectRunLaidEndToEnd(blocks);
    EXPECT_EQ(FindMapping(blocks.front()).hugeKilobytes, 0);
    GiveRun(blocks);
    ASSERT_EQ(prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0), 0);
}

}  // namespace
}  // namespace skiff::host
