#include <gmock/gmock.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/common_interface_defs.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "host/base/process.h"
#include "host/loop/time.h"
#include "host/render/light.h"
#include "host/scene/scene.h"
#include "support/temp_folder.h"

namespace {

/// What a test may leave for every frame that follows, put back as it ends, so that the next test in the process starts
/// as one in a process of its own would: the clock (a manual clock that a test stopped would hold every later frame at
/// one moment), the time scale, the objects that it made and left in the scene (a sound that plays on, a renderer that
/// is drawn), and the scene's lighting (its sun and sky).
class FrameSettings final : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override {
        skiff::host::Clock::UseReal();
        skiff::host::Time::SetTimeScale(1);
        skiff::host::Scene::DestroyAll();
        skiff::host::SceneLighting::Get() = {};
    }
};

/// Fails a test that leaves a temporary folder of this process on disk once it and its fixture are gone: one that its
/// own teardown forgot, or that something saved into after the folder was removed. A folder that an earlier test left
/// has already failed that test.
class LeftFolders final : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { before = skiff::test::TempFolder::FindOwn(); }
    void OnTestEnd(const testing::TestInfo&) override {
        for (const std::string& path : skiff::test::TempFolder::FindOwn()) {
            if (!before.contains(path)) ADD_FAILURE() << "the test left " << path << " behind";
        }
    }

    std::set<std::string> before;
};

/// Whatever the process writes after its last test, as it ends, lands in no test: the folders left then fail the run.
int CheckNoneLeft(int status) {
    const std::set<std::string> left = skiff::test::TempFolder::FindOwn();
    for (const std::string& path : left) std::fprintf(stderr, "The tests left %s behind\n", path.c_str());
    return left.empty() ? status : 1;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__) && defined(SKIFF_SHARED_LIBRARIES)
// The host library gives the address sanitizer its options, but from a shared library they come too late to be read:
// the same options, from the program itself. Without them the leak check can misread the thread-local blocks of the
// libraries that load at their first use, and crash at exit.
extern "C" const char* __asan_default_options() {
    return "handle_abort=1:intercept_tls_get_addr=0";
}
#endif

int main(int argc, char** argv) {
    // Tests run side by side, so each keeps the software rasteriser to its own thread.
    setenv("LP_NUM_THREADS", "0", 0);
    // A stopped run (ctest's time-out, a kill by hand) ends the process at SIGTERM: the video system would otherwise
    // catch the signal and make it a request to quit, which no test reads, and the test would run on.
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
    testing::InitGoogleMock(&argc, argv);
#ifdef __SANITIZE_ADDRESS__
    // A test that the sanitizer stops ends the process with its fixture still holding its folders.
    __sanitizer_set_death_callback(&skiff::test::TempFolder::RemoveLive);
#endif
    // Appended first, so that its end of a test comes after the others have put back what the test left.
    testing::UnitTest::GetInstance()->listeners().Append(new LeftFolders);
    testing::UnitTest::GetInstance()->listeners().Append(new FrameSettings);
    skiff::host::ExitProcess(CheckNoneLeft(RUN_ALL_TESTS()));
}
