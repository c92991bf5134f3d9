#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace skiff::lua::detail {

/// The memory of one Lua state. Scripts make small objects by the thousand in a frame, such as vectors, that die soon
/// after, and the collector walks its objects in the order in which they were made, which is no order in memory when
/// they come from the C heap. Here blocks of one size are kept together in pages, and each is taken from the lowest
/// free place of the first page with room, so that what a frame makes lies in a row and the collector's walks read
/// memory in order. Larger blocks come from the C heap.
///
/// The state tells the size of every block that it gives back, so the small ones carry no header. One state uses it
/// from one thread at a time.
class SmallBlocks {
public:
    static constexpr std::size_t kGrain = 8;
    static constexpr std::size_t kLargest = 256;
    static constexpr std::size_t kPageBytes = std::size_t{64} << 10;
    /// Pages with nothing in them whose memory is kept for the next need rather than given back to the system.
    static constexpr std::size_t kSparePages = 16;
    /// Pages are reserved from the system this many at a time.
    static constexpr std::size_t kRunPages = 16;

    SmallBlocks() = default;
    SmallBlocks(const SmallBlocks&) = delete;
    SmallBlocks& operator=(const SmallBlocks&) = delete;
    ~SmallBlocks();

    /// A `lua_Alloc`, whose first argument is a `SmallBlocks`. It refuses to grow the heap past its limit.
    static void* Allocate(void* self, void* block, std::size_t oldSize, std::size_t newSize);

    /// The bytes that the state holds, as it counts them.
    std::size_t GetUsedBytes() const { return used; }
    void SetLimit(std::size_t bytes) { limit = bytes; }

    /// Pages in use, and those kept spare.
    std::size_t PageCount() const;
    std::size_t SparePageCount() const { return spare.size(); }

    struct Page;

private:
    static constexpr std::size_t kClassCount = kLargest / kGrain;

    struct SizeClass {
        /// In the order in which they were made; a page that was given back leaves a gap for the next.
        std::vector<Page*> pages;
        /// No page before this one has room.
        std::size_t firstWithRoom = 0;
    };

    static std::size_t ClassOf(std::size_t size) { return (size - 1) / kGrain; }

    void* Resize(void* block, std::size_t oldSize, std::size_t newSize);
    /// From a page or from the C heap, by size.
    void* New(std::size_t size);
    void Delete(void* block, std::size_t size);
    void* Take(std::size_t sizeClass);
    void Give(void* block, std::size_t sizeClass);
    Page* NewPage(std::size_t sizeClass, std::size_t index);

    void* NewMemory();
    void GiveBackPage(Page* page);

    SizeClass classes[kClassCount];
    /// Empty pages that still hold their memory, and those that gave it back to the system.
    std::vector<Page*> spare;
    std::vector<Page*> released;
    /// The address space reserved, and the part of the last run not used yet.
    std::vector<void*> runs;
    char* nextFresh = nullptr;
    char* freshEnd = nullptr;
    std::size_t used = 0;
    std::size_t limit = SIZE_MAX;
};

}  // namespace skiff::lua::detail
