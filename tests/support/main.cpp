#include <gmock/gmock.h>

#include <cstdlib>

#include "host/base/process.h"
#include "host/loop/time.h"

namespace {

/// What a test may set for every frame that follows, put back as it ends, so that the next test in the process starts
/// as one in a process of its own would.
class FrameSettings final : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override { skiff::host::Time::SetTimeScale(1); }
};

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer can misread the thread-local blocks of a library loaded at run time (SDL, curl and OpenSSL load at
// their first use) and crash at the exit's leak check, depending only on where the libraries happen to lie. Blocks
// from such libraries are then not tracked apart from the thread's own storage.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif

int main(int argc, char** argv) {
    // Tests run side by side, so each keeps the software rasteriser to its own thread.
    setenv("LP_NUM_THREADS", "0", 0);
    testing::InitGoogleMock(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FrameSettings);
    skiff::host::ExitProcess(RUN_ALL_TESTS());
}
