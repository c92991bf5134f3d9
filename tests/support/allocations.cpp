#include "support/allocations.h"

#include <cstddef>
#include <stdexcept>

// Part of every sanitizer's runtime; g++ ships no header for it.
extern "C" [[gnu::weak]] int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                                       void (*onFree)(const volatile void*));
extern "C" [[gnu::weak]] size_t __sanitizer_get_current_allocated_bytes();

namespace skiff::test {
namespace {

thread_local int64_t allocationCount = 0;

bool InstallHooks() {
    return __sanitizer_install_malloc_and_free_hooks &&
           __sanitizer_install_malloc_and_free_hooks([](const volatile void*, size_t) { ++allocationCount; },
                                                     [](const volatile void*) {});
}

}  // namespace

int64_t CountAllocations(const std::function<void()>& work) {
    static const bool isListening = InstallHooks();
    if (!isListening) throw std::runtime_error("allocations can only be counted under a sanitizer");
    const int64_t before = allocationCount;
    work();
    return allocationCount - before;
}

int64_t GetHeapBytes() {
    if (!__sanitizer_get_current_allocated_bytes)
        throw std::runtime_error("the heap is only measured under a sanitizer");
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
}

}  // namespace skiff::test
