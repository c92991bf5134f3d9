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

int main(int argc, char** argv) {
    // Tests run side by side, so each keeps the software rasteriser to its own thread.
    setenv("LP_NUM_THREADS", "0", 0);
    testing::InitGoogleMock(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FrameSettings);
    skiff::host::ExitProcess(RUN_ALL_TESTS());
}
