#include <gmock/gmock.h>

#include <cstdlib>

#include "host/base/process.h"

int main(int argc, char** argv) {
    // Tests run side by side, so each keeps the software rasteriser to its own thread.
    setenv("LP_NUM_THREADS", "0", 0);
    testing::InitGoogleMock(&argc, argv);
    skiff::host::ExitProcess(RUN_ALL_TESTS());
}
