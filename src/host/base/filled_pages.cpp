#include "host/base/filled_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <utility>

namespace skiff::host {
namespace {

// Only addresses, until they are written.
constexpr std::size_t kRangeSize = 256 << 20;
constexpr std::size_t kHugePageSize = 2 << 20;

std::size_t AlignUp(std::size_t offset, std::size_t alignment) {
    return (offset + alignment - 1) & ~(alignment - 1);
}

std::size_t AlignDown(std::size_t offset, std::size_t alignment) {
    return offset & ~(alignment - 1);
}

class Range {
public:
    Range() {
        // One huge page more, so that the range can begin on a huge page's boundary.
        void* mapped = mmap(nullptr, kRangeSize + kHugePageSize, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapped == MAP_FAILED) return;
        const auto address = reinterpret_cast<uintptr_t>(mapped);
        const uintptr_t aligned = AlignUp(address, kHugePageSize);
        if (aligned > address) munmap(mapped, aligned - address);
        munmap(reinterpret_cast<void*>(aligned + kRangeSize), address + kHugePageSize - aligned);
        start = reinterpret_cast<char*>(aligned);
        // A system that backs everything with huge pages would fill them whatever little is written.
        madvise(start, kRangeSize, MADV_NOHUGEPAGE);
        free.emplace(0, kRangeSize);
    }

    bool Holds(const void* block) const {
        return start && block >= start && static_cast<const char*>(block) < start + kRangeSize;
    }
    std::size_t RoundToPages(std::size_t bytes) const { return AlignUp(bytes, pageSize); }

    void BeginRun() {
        EndRun();
        if (!start) return;
        // The run begins on a huge page's boundary, so that it fills as many as it can.
        for (auto it = free.begin(); it != free.end(); ++it) {
            const auto [offset, size] = *it;
            const std::size_t begin = AlignUp(offset, kHugePageSize);
            if (begin + kHugePageSize > offset + size) continue;
            TakeFrom(it, begin, offset + size - begin);
            runCursor = begin;
            runEnd = offset + size;
            return;
        }
    }

    void EndRun() {
        if (runEnd == 0) return;
        // The huge page that the run ends in was filled whole by its first write, and the rest of it is nobody's.
        if (const std::size_t page = AlignDown(runCursor, kHugePageSize); page < runCursor) {
            madvise(start + page, kHugePageSize, MADV_NOHUGEPAGE);
            madvise(start + runCursor, page + kHugePageSize - runCursor, MADV_DONTNEED);
        }
        PutBack(runCursor, runEnd - runCursor);
        runCursor = runEnd = 0;
    }

    void* Take(std::size_t bytes) {
        if (!start || bytes == 0) return nullptr;
        const std::size_t size = RoundToPages(bytes);
        if (runCursor + size <= runEnd) {
            // The huge page that the run has reached was asked for by the block before, unless the run begins in it.
            const std::size_t first = AlignUp(runCursor, kHugePageSize);
            runCursor += size;
            if (const std::size_t last = AlignUp(runCursor, kHugePageSize); first < last)
                madvise(start + first, last - first, MADV_HUGEPAGE);
            return start + runCursor - size;
        }
        for (auto it = free.begin(); it != free.end(); ++it) {
            if (it->second < size) continue;
            const std::size_t offset = it->first;
            TakeFrom(it, offset, size);
            return start + offset;
        }
        return nullptr;
    }

    void Give(void* block, std::size_t bytes) {
        const auto offset = static_cast<std::size_t>(static_cast<char*>(block) - start);
        const std::size_t size = RoundToPages(bytes);
        // A huge page that loses some of its pages keeps small ones, or the system would fill it again in the
        // background.
        const std::size_t first = AlignDown(offset, kHugePageSize);
        madvise(start + first, AlignUp(offset + size, kHugePageSize) - first, MADV_NOHUGEPAGE);
        madvise(block, size, MADV_DONTNEED);
        PutBack(offset, size);
    }

private:
    void TakeFrom(std::map<std::size_t, std::size_t>::iterator it, std::size_t begin, std::size_t size) {
        const auto [offset, freeSize] = *it;
        free.erase(it);
        if (begin > offset) free.emplace(offset, begin - offset);
        if (begin + size < offset + freeSize) free.emplace(begin + size, offset + freeSize - begin - size);
    }

    /// Frees `size` bytes at `offset`, joined with the free spans beside them.
    void PutBack(std::size_t offset, std::size_t size) {
        auto next = free.lower_bound(offset);
        if (next != free.end() && next->first == offset + size) {
            size += next->second;
            next = free.erase(next);
        }
        if (next != free.begin()) {
            if (auto before = std::prev(next); before->first + before->second == offset) {
                before->second += size;
                return;
            }
        }
        free.emplace_hint(next, offset, size);
    }

    char* start = nullptr;
    std::size_t pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    /// Free spans by their offsets, apart from each other.
    std::map<std::size_t, std::size_t> free;
    /// The open run has taken up to `runCursor`, and may take on up to `runEnd`. Both are 0 with none.
    std::size_t runCursor = 0, runEnd = 0;
};

// Made at the first block, and never destroyed: arrays of statics give back their blocks while the process exits.
Range* range = nullptr;

Range& GetRange() {
    if (!range) range = new Range();
    return *range;
}

}  // namespace

void FilledPages::BeginRun() {
    GetRange().BeginRun();
}

void FilledPages::EndRun() {
    GetRange().EndRun();
}

void* FilledPages::Take(std::size_t bytes) {
    return GetRange().Take(bytes);
}

void FilledPages::Give(void* block, std::size_t bytes) {
    GetRange().Give(block, bytes);
}

bool FilledPages::Holds(const void* block) {
    return range && range->Holds(block);
}

}  // namespace skiff::host
