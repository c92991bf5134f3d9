#include "allocations.h"

#include <cstdlib>
#include <new>

namespace {

thread_local int64_t allocationCount = 0;

}  // namespace

int64_t skiff::bench::GetAllocationCount() {
    return allocationCount;
}

// The array and non-throwing forms come down to these.

void* operator new(std::size_t size) {
    ++allocationCount;
    if (void* block = std::malloc(size)) return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
