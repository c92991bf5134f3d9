#include "host/base/process.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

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

}  // namespace

void ConfigureHeap() {
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TOP_PAD, kReserveSize);
}

void GiveBackFreeHeapPages() {
    // A pad larger than any top leaves the top and its reserve as they are.
    malloc_trim(SIZE_MAX);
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
