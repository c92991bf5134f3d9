/*
 * Measures heap use through the hooks of the sanitizer's allocator. `Listen` installs `OnMalloc`
 * once, and must run before a measurement starts. From then on the hook adds to a counter of the
 * allocating thread and raises a maximum shared by all threads. A count is the counter's
 * difference around the work, so the counter is never reset.
 */
#include "support/allocations.h"

#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

// Part of every sanitizer's runtime; g++ ships no header for it.
extern "C" [[gnu::weak]] int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                                       void (*onFree)(const volatile void*));
// A weak symbol that nothing defines has a null address. Builds without a sanitizer therefore
// still link, and the code tests the address before it calls.
extern "C" [[gnu::weak]] size_t __sanitizer_get_current_allocated_bytes();
extern "C" [[gnu::weak]] void __sanitizer_print_stack_trace();
extern "C" [[gnu::weak]] size_t __asan_get_alloc_stack(void* address, void** trace, size_t size, int* threadId);

namespace skiff::test {
namespace {

// Per thread, so blocks taken by other threads while the work runs stay out of its count.
thread_local int64_t allocationCount = 0;
thread_local bool isCounting = false;
thread_local bool isLeavingOutTheDriver = false;
std::atomic<size_t> largestAllocation = 0;
// SKIFF_ALLOCATION_STACKS=1 prints where each counted block was taken, to find what a warm step should not allocate.
const bool isPrintingStacks = std::getenv("SKIFF_ALLOCATION_STACKS") != nullptr;

/// Mesa's drivers live in its "dri" folder; a block that one of them took has it on the stack that took it.
bool IsTakenByTheDriver(const volatile void* block) {
    constexpr size_t kDepth = 64;
    void* trace[kDepth];
    int thread = 0;
    const size_t depth = __asan_get_alloc_stack(const_cast<void*>(block), trace, kDepth, &thread);
    for (size_t i = 0; i < depth; ++i) {
        Dl_info info;
        // `dladdr` returns 0 for an address that lies in no loaded object; such a frame is passed
        // over.
        if (dladdr(trace[i], &info) && info.dli_fname && std::strstr(info.dli_fname, "/dri/")) return true;
    }
    return false;
}

void OnMalloc(const volatile void* block, size_t size) {
    size_t largest = largestAllocation;
    // A failed exchange reloads `largest`. If 300 is to replace 100 but another thread has stored
    // 500, the loop ends and 500 stays.
    while (size > largest && !largestAllocation.compare_exchange_weak(largest, size)) {
    }
    // Comes after the maximum is updated, so the driver's blocks still count towards the largest
    // allocation.
    if (isCounting && isLeavingOutTheDriver && IsTakenByTheDriver(block)) return;
    ++allocationCount;
    if (isCounting && isPrintingStacks && __sanitizer_print_stack_trace) {
        isCounting = false;  // the printer may itself allocate
        std::fprintf(stderr, "counted allocation of %zu bytes:\n", size);
        __sanitizer_print_stack_trace();
        isCounting = true;
    }
}

void Listen() {
    // The static is set once, on the first call. A null hook function ends the test early and
    // leaves it false, so later calls throw too.
    static const bool isListening = __sanitizer_install_malloc_and_free_hooks &&
                                    __sanitizer_install_malloc_and_free_hooks(OnMalloc, [](const volatile void*) {});
    if (!isListening) throw std::runtime_error("allocations can only be counted under a sanitizer");
}

}  // namespace

int64_t TakeLargestAllocation() {
    Listen();
    // Reads and resets in one step, so a block taken by another thread in between is not lost.
    return static_cast<int64_t>(largestAllocation.exchange(0));
}

int64_t CountAllocations(const std::function<void()>& work) {
    Listen();
    const int64_t before = allocationCount;
    // The earlier value is put back afterwards, so a count nested in another leaves the outer one
    // running.
    const bool wasCounting = std::exchange(isCounting, true);
    work();
    isCounting = wasCounting;
    return allocationCount - before;
}

int64_t CountAllocationsOutsideTheDriver(const std::function<void()>& work) {
    if (!__asan_get_alloc_stack)
        throw std::runtime_error("the driver's blocks are only told apart under AddressSanitizer");
    const bool wasLeavingOut = std::exchange(isLeavingOutTheDriver, true);
    const int64_t count = CountAllocations(work);
    isLeavingOutTheDriver = wasLeavingOut;
    return count;
}

int64_t GetHeapBytes() {
    if (!__sanitizer_get_current_allocated_bytes)
        throw std::runtime_error("the heap is only measured under a sanitizer");
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
}

}  // namespace skiff::test
