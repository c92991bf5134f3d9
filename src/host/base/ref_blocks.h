#pragma once

#include <atomic>
#include <cstddef>
#include <new>
#include <vector>

namespace skiff {

/// The memory of shared objects (`RefCounted`). A frame walks thousands of them, such as the transforms of a large
/// interface, and from the C heap each lies among whatever else was allocated beside it: its vectors, its name, the
/// other objects of its scene object. Here objects of one size lie side by side in pages of their own, in the order in
/// which they were made, so that such a walk reads a few dense pages. A block given back is the next one of its size to
/// be taken; pages are kept for the life of the allocator.
///
/// The caller tells the size of every block that it gives back, so blocks carry no header. Any thread may call, one at
/// a time: the few that are not the main thread seldom make shared objects.
class RefBlocks {
public:
    static constexpr std::size_t kGrain = 16;
    /// Larger objects come from the C heap.
    static constexpr std::size_t kLargest = 512;
    static constexpr std::size_t kPageBytes = std::size_t{64} << 10;
    /// Pages start on a cache line.
    static constexpr std::size_t kPageAlignment = 64;

    RefBlocks() = default;
    RefBlocks(const RefBlocks&) = delete;
    RefBlocks& operator=(const RefBlocks&) = delete;
    ~RefBlocks();

    void* New(std::size_t size);
    void Delete(void* block, std::size_t size);
    /// A block on a multiple of `alignment`. Up to a cache line it comes from the same classes: the size of an aligned
    /// type is a multiple of its alignment, and so are its class's block size and the start of each page.
    void* New(std::size_t size, std::align_val_t alignment);
    void Delete(void* block, std::size_t size, std::align_val_t alignment);

    std::size_t PageCount() const { return pages.size(); }

private:
    static constexpr std::size_t kClassCount = kLargest / kGrain;

    struct FreeBlock {
        FreeBlock* next;
    };
    struct SizeClass {
        FreeBlock* free = nullptr;
        /// The part of the class's last page that no block has taken yet.
        std::byte* fresh = nullptr;
        std::byte* freshEnd = nullptr;
    };

    static std::size_t ClassOf(std::size_t size) { return (size - 1) / kGrain; }
    /// Whether a block of this allocator lies on a multiple of `alignment`.
    static bool IsOwnAlignment(std::size_t size, std::align_val_t alignment) {
        const auto bytes = static_cast<std::size_t>(alignment);
        return size > 0 && size <= kLargest && bytes <= kPageAlignment && size % bytes == 0;
    }
    void* Take(SizeClass& sizeClass, std::size_t blockSize);

    SizeClass classes[kClassCount];
    std::vector<std::byte*> pages;
    std::atomic_flag isBusy;
};

}  // namespace skiff
