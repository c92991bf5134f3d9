#include "host/lua/small_blocks.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>

#include "host/base/prefetch.h"

namespace skiff::lua::detail {

/// A page's head, at its start; its slots follow. A set bit is a free slot.
struct SmallBlocks::Page {
    static constexpr std::size_t kWordCount = kPageBytes / kGrain / 64;

    uint32_t slotSize = 0;
    uint32_t slotCount = 0;
    uint32_t freeCount = 0;
    /// No word before this one has a free slot.
    uint32_t firstWord = 0;
    /// Its place in its size's list.
    uint32_t index = 0;
    uint64_t freeSlots[kWordCount]{};

    /// On a line of its own, so that a block of a whole number of lines, such as a vector's userdata of 64 bytes,
    /// lies on as few lines as it can, and one that is read whole costs one fetch a line.
    static constexpr std::size_t kSlotsOffset =
        (sizeof(uint64_t[kWordCount]) + 32 + kCacheLineSize - 1) / kCacheLineSize * kCacheLineSize;

    static Page* Of(const void* block) {
        return reinterpret_cast<Page*>(reinterpret_cast<std::uintptr_t>(block) & ~(kPageBytes - 1));
    }

    Page(std::size_t slotBytes, std::size_t at)
        : slotSize(static_cast<uint32_t>(slotBytes)),
          slotCount(static_cast<uint32_t>((kPageBytes - kSlotsOffset) / slotBytes)),
          freeCount(slotCount),
          index(static_cast<uint32_t>(at)) {
        for (uint32_t slot = 0; slot < slotCount; slot += 64) {
            const uint32_t count = std::min<uint32_t>(64, slotCount - slot);
            freeSlots[slot / 64] = count == 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
        }
    }

    char* Slots() { return reinterpret_cast<char*>(this) + kSlotsOffset; }
    bool IsEmpty() const { return freeCount == slotCount; }

    void* Take() {
        uint32_t word = firstWord;
        while (freeSlots[word] == 0) ++word;
        firstWord = word;
        const auto bit = static_cast<uint32_t>(std::countr_zero(freeSlots[word]));
        freeSlots[word] &= freeSlots[word] - 1;
        --freeCount;
        return Slots() + (word * 64 + bit) * std::size_t{slotSize};
    }

    void Give(void* block) {
        const auto slot = static_cast<uint32_t>((static_cast<char*>(block) - Slots()) / slotSize);
        freeSlots[slot / 64] |= uint64_t{1} << (slot % 64);
        firstWord = std::min(firstWord, slot / 64);
        ++freeCount;
    }
};

namespace {

static_assert(sizeof(SmallBlocks::Page) <= SmallBlocks::Page::kSlotsOffset);

constexpr std::size_t kRunBytes = SmallBlocks::kRunPages * SmallBlocks::kPageBytes;

/// Address space for a run of pages, on a boundary of a page's size, so that a block finds its page by its address
/// alone. Only the pages that are used take memory.
void* MapRun() {
    constexpr std::size_t kAlignment = SmallBlocks::kPageBytes;
    void* mapped = mmap(nullptr, kRunBytes + kAlignment, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t run = (start + kAlignment - 1) & ~(kAlignment - 1);
    if (run > start) munmap(mapped, run - start);
    if (run < start + kAlignment) munmap(reinterpret_cast<void*>(run + kRunBytes), start + kAlignment - run);
    return reinterpret_cast<void*>(run);
}

}  // namespace

SmallBlocks::~SmallBlocks() {
    for (void* run : runs) munmap(run, kRunBytes);
}

std::size_t SmallBlocks::PageCount() const {
    std::size_t count = 0;
    for (const SizeClass& sizeClass : classes)
        count += std::ranges::count_if(sizeClass.pages, [](Page* p) { return p; });
    return count;
}

void* SmallBlocks::NewMemory() {
    for (std::vector<Page*>* pages : {&spare, &released}) {
        if (pages->empty()) continue;
        Page* page = pages->back();
        pages->pop_back();
        return page;
    }
    if (nextFresh == freshEnd) {
        // Room first, for the run and for every page of it to be given back, since a block is given back in a call
        // that must not fail.
        try {
            runs.reserve(runs.size() + 1);
            released.reserve((runs.size() + 1) * kRunPages);
            spare.reserve(kSparePages);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        auto* run = static_cast<char*>(MapRun());
        if (!run) return nullptr;
        runs.push_back(run);
        nextFresh = run;
        freshEnd = run + kRunBytes;
    }
    return std::exchange(nextFresh, nextFresh + kPageBytes);
}

void SmallBlocks::GiveBackPage(Page* page) {
    if (spare.size() < kSparePages) return spare.push_back(page);
    madvise(page, kPageBytes, MADV_DONTNEED);
    released.push_back(page);
}

SmallBlocks::Page* SmallBlocks::NewPage(std::size_t sizeClass, std::size_t index) {
    void* memory = NewMemory();
    if (!memory) return nullptr;
    auto* page = new (memory) Page((sizeClass + 1) * kGrain, index);
    std::vector<Page*>& pages = classes[sizeClass].pages;
    if (index < pages.size()) {
        pages[index] = page;
        return page;
    }
    try {
        pages.push_back(page);
    } catch (const std::bad_alloc&) {
        GiveBackPage(page);
        return nullptr;
    }
    return page;
}

void* SmallBlocks::Take(std::size_t sizeClass) {
    SizeClass& owner = classes[sizeClass];
    std::size_t index = std::min(owner.firstWithRoom, owner.pages.size());
    while (index < owner.pages.size() && owner.pages[index] && owner.pages[index]->freeCount == 0) ++index;
    owner.firstWithRoom = index;
    Page* page = index < owner.pages.size() ? owner.pages[index] : nullptr;
    if (!page && !(page = NewPage(sizeClass, index))) return nullptr;
    return page->Take();
}

void SmallBlocks::Give(void* block, std::size_t sizeClass) {
    Page* page = Page::Of(block);
    page->Give(block);
    SizeClass& owner = classes[sizeClass];
    // A page that was full is behind the first with room, and one that is now empty leaves a gap there.
    if (page->freeCount == 1 || page->IsEmpty())
        owner.firstWithRoom = std::min<std::size_t>(owner.firstWithRoom, page->index);
    if (!page->IsEmpty()) return;
    owner.pages[page->index] = nullptr;
    while (!owner.pages.empty() && !owner.pages.back()) owner.pages.pop_back();
    GiveBackPage(page);
}

void* SmallBlocks::New(std::size_t size) {
    return size <= kLargest ? Take(ClassOf(size)) : std::malloc(size);
}

void SmallBlocks::Delete(void* block, std::size_t size) {
    if (size > kLargest) return std::free(block);
    Give(block, ClassOf(size));
}

void* SmallBlocks::Allocate(void* self, void* block, std::size_t oldSize, std::size_t newSize) {
    auto& blocks = *static_cast<SmallBlocks*>(self);
    const std::size_t held = block ? oldSize : 0;
    // A growth past the limit is refused, which Lua raises as "not enough memory"; a shrink never is.
    if (newSize > held && newSize - held > blocks.limit - std::min(blocks.used, blocks.limit)) return nullptr;
    void* resized = blocks.Resize(block, oldSize, newSize);
    if (resized || newSize == 0) blocks.used = blocks.used - held + newSize;
    return resized;
}

void* SmallBlocks::Resize(void* block, std::size_t oldSize, std::size_t newSize) {
    if (!block) return newSize == 0 ? nullptr : New(newSize);
    if (newSize == 0) {
        Delete(block, oldSize);
        return nullptr;
    }
    const bool wasSmall = oldSize <= kLargest, isSmall = newSize <= kLargest;
    if (!wasSmall && !isSmall) return std::realloc(block, newSize);
    if (wasSmall && isSmall && ClassOf(oldSize) == ClassOf(newSize)) return block;
    void* moved = New(newSize);
    if (!moved) return nullptr;
    std::memcpy(moved, block, std::min(oldSize, newSize));
    Delete(block, oldSize);
    return moved;
}

}  // namespace skiff::lua::detail
