#include "host/base/process.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace skiff::host {

bool IsMainThread() {
    static thread_local const bool isMain = gettid() == getpid();
    return isMain;
}

namespace {

// Only addresses, until they are touched.
constexpr int kReserveSize = 128 << 20;
// Larger blocks that the heap's free top cannot hold get mappings of their own, which go back to the system when they
// are freed. With the reserve above, most are carved from the top: whoever wants its own mapping asks for one.
constexpr int kLargestHeapBlock = 1 << 20;
constexpr uintptr_t kHugePageSize = 2 << 20;

/// Where the heap's huge pages begin, once it has them.
uintptr_t hugeStart = 0;
/// Which huge pages of the heap, counted from `hugeStart`, keep small pages for good.
std::vector<bool> smallRanges;

}  // namespace

void ConfigureHeap() {
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TOP_PAD, kReserveSize);
}

void UseHugeHeapPages() {
    // The free top of the heap, which the heap grows into, ends where the heap does.
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    const uintptr_t top = end - mallinfo2().keepcost;
    const uintptr_t start = (top + kHugePageSize - 1) & ~(kHugePageSize - 1);
    if (end <= start) return;
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    hugeStart = start;
    // A game that starts again asks again, from where the top is then: the huge pages that kept small ones are counted
    // from the old start, and all from the new one have just been given the advice again.
    smallRanges.clear();
}

void GiveBackFreeHeapPages() {
    // A pad larger than any top leaves the top and its reserve as they are.
    if (!hugeStart) {
        malloc_trim(SIZE_MAX);
        return;
    }
    const uintptr_t top = reinterpret_cast<uintptr_t>(sbrk(0)) - mallinfo2().keepcost;
    const size_t count = top > hugeStart ? (top - hugeStart) / kHugePageSize : 0;
    // The system fills a huge page's holes again in the background, and can do so between the trim and the look at
    // what it left: until that look, every huge page below the top keeps small pages.
    if (count) madvise(reinterpret_cast<void*>(hugeStart), count * kHugePageSize, MADV_NOHUGEPAGE);
    malloc_trim(SIZE_MAX);
    if (smallRanges.size() < count) smallRanges.resize(count);
    const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> pages(kHugePageSize / pageSize);
    for (size_t i = 0; i < count; ++i) {
        if (smallRanges[i]) continue;
        auto* const range = reinterpret_cast<void*>(hugeStart + i * kHugePageSize);
        if (mincore(range, kHugePageSize, pages.data()) != 0) continue;
        const auto resident = std::ranges::count_if(pages, [](unsigned char page) { return (page & 1) != 0; });
        // A huge page that lost some of its pages keeps small ones from now on, or the system would fill it again. One
        // with nothing resident is left empty, and takes a huge page again when it is next touched.
        if (resident == 0 || resident == std::ssize(pages)) {
            madvise(range, kHugePageSize, MADV_HUGEPAGE);
        } else {
            smallRanges[i] = true;
        }
    }
}

void ExitProcess(int status) {
    std::fflush(nullptr);
#ifdef __SANITIZE_ADDRESS__
    __lsan_do_leak_check();
#endif
    std::_Exit(status);
}

}  // namespace skiff::host

#ifdef __SANITIZE_ADDRESS__
// What the GL driver, the window system and a JVM keep to the end is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_dri.so\nleak:libEGL\nleak:libLLVM\nleak:libdbus\nleak:libX11\nleak:libjvm\n";
}

extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}

extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1";
}

// The leak checker misreads the thread-local blocks of libraries loaded late, such as a JVM, and crashes on them.
extern "C" const char* __asan_default_options() {
    return "handle_abort=1:intercept_tls_get_addr=0";
}
#endif
