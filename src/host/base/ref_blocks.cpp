/*
 * Hands out small blocks from per-size free lists and, when a list is empty, from the unused end
 * of that size class's current page. Sizes of zero or above `kLargest` go to the global heap in
 * both `New` and `Delete`, so a block must come back with the size it was asked for with. A spin
 * lock guards the lists and pages.
 */
#include "host/base/ref_blocks.h"

#include <new>
#include <utility>

namespace skiff {
namespace {

/// Held only for a few instructions, and by another thread almost never.
class SpinLock {
public:
    // Waking does not grant the lock: another thread may take it first, so the loop tests again.
    explicit SpinLock(std::atomic_flag& flag) : flag(flag) {
        while (flag.test_and_set(std::memory_order_acquire)) flag.wait(true, std::memory_order_relaxed);
    }
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;
    ~SpinLock() {
        flag.clear(std::memory_order_release);
        flag.notify_one();
    }

private:
    std::atomic_flag& flag;
};

}  // namespace

RefBlocks::~RefBlocks() {
    for (std::byte* page : pages) ::operator delete(page, kPageBytes, std::align_val_t(kPageAlignment));
}

void* RefBlocks::New(std::size_t size) {
    if (size == 0 || size > kLargest) return ::operator new(size);
    const SpinLock lock(isBusy);
    // 40 bytes fall in class 39 / 16 = 2, whose blocks are 48 bytes.
    SizeClass& sizeClass = classes[ClassOf(size)];
    if (FreeBlock* block = sizeClass.free) {
        sizeClass.free = block->next;
        return block;
    }
    return Take(sizeClass, (ClassOf(size) + 1) * kGrain);
}

void RefBlocks::Delete(void* block, std::size_t size) {
    if (size == 0 || size > kLargest) return ::operator delete(block, size);
    const SpinLock lock(isBusy);
    SizeClass& sizeClass = classes[ClassOf(size)];
    // The link lives in the freed block itself, overwriting what was there.
    sizeClass.free = ::new (block) FreeBlock{sizeClass.free};
}

void* RefBlocks::New(std::size_t size, std::align_val_t alignment) {
    if (IsOwnAlignment(size, alignment)) return New(size);
    return ::operator new(size, alignment);
}

void RefBlocks::Delete(void* block, std::size_t size, std::align_val_t alignment) {
    if (IsOwnAlignment(size, alignment)) return Delete(block, size);
    ::operator delete(block, size, alignment);
}

void* RefBlocks::Take(SizeClass& sizeClass, std::size_t blockSize) {
    if (sizeClass.freshEnd - sizeClass.fresh < static_cast<std::ptrdiff_t>(blockSize)) {
        // Room comes first, so that `push_back` cannot throw and lose the new page.
        pages.reserve(pages.size() + 1);
        auto* page = static_cast<std::byte*>(::operator new(kPageBytes, std::align_val_t(kPageAlignment)));
        pages.push_back(page);
        sizeClass.fresh = page;
        // Cut to whole blocks: 48-byte ones fill 1365 * 48 = 65520 of the 65536 bytes. What
        // remains is thus a whole number of blocks, and zero before the first page.
        sizeClass.freshEnd = page + kPageBytes / blockSize * blockSize;
    }
    return std::exchange(sizeClass.fresh, sizeClass.fresh + blockSize);
}

}  // namespace skiff
