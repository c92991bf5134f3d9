// The row `start_warm`: the client as a process, from its start to the first line of its entry script, with everything
// cached.

#include <GLES3/gl3.h>

#include "app/loader.h"
#include "child.h"
#include "game.h"
#include "harness.h"
#include "host/base/files.h"
#include "host/base/format.h"
#include "host/loop/loop.h"
#include "pack/packer.h"
#include "serve/server.h"

namespace skiff::bench {
namespace {

constexpr int kRuns = 15;
/// What the entry script writes as its first act, straight to the unbuffered standard error.
constexpr std::string_view kEntryMark = "entry script running";
/// One triangle over the whole window, as positions of four components.
constexpr float kTriangle[] = {-1, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1};
constexpr int kCorners = 3;
/// The steps of a warm start's loader. It waits before each, however quickly the last one ended, so that those waits
/// bound the start from below as much as the window does: they are part of the floor.
constexpr int kWarmLoadSteps = 6;
constexpr double kLoaderWaitsMs =
    1e3 * (double{WebGLLoader::kFirstTickDelay} + (kWarmLoadSteps - 1) * double{WebGLLoader::kTickInterval});

/// From just before the process is forked until it has presented a frame with one triangle drawn by the least program
/// that draws; its exit is not part of the work. The loader's waits are added to it.
double DrawOneFrame() {
    const double startedAt = ReadClock(Clock::Wall);
    return RunInChild([startedAt] {
               OpenWindow();
               host::Loop::On(host::FramePhase::Render).Add([] {
                   UseFlatProgram();
                   GLuint buffer = 0;
                   glGenBuffers(1, &buffer);
                   glBindBuffer(GL_ARRAY_BUFFER, buffer);
                   glBufferData(GL_ARRAY_BUFFER, sizeof kTriangle, kTriangle, GL_STATIC_DRAW);
                   glEnableVertexAttribArray(0);
                   glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
                   glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                   glDrawArrays(GL_TRIANGLES, 0, kCorners);
               });
               host::Loop::Step();
               if (glGetError() != GL_NO_ERROR) throw std::runtime_error("the floor drew nothing");
               return ReadClock(Clock::Wall) - startedAt;
           }).value +
           kLoaderWaitsMs;
}

Figure Measure() {
    const std::string folder = BuildPath("start_warm");
    host::RemoveFolder(folder);
    host::WriteTextFile(folder + "/source/lua/login/lib/startup.lua",
                        Format("io.stderr:write('{0}\\n')\nOrvelEngine.Application.Quit(0)\n", kEntryMark));
    pack::Pack({.source = folder + "/source", .output = folder});
    const serve::Server server({.folder = folder});
    const std::vector<std::string> client = {BuildPath("bin/skiff"),
                                             "--headless",
                                             "--uncapped",
                                             "--builtin",
                                             folder + "/builtin",
                                             "--data",
                                             folder + "/data",
                                             "--set",
                                             "queryUrl=" + server.GetQueryUrl()};
    // The first start fills the disk cache, and is not counted; the two take turns so that a busy spell of the machine
    // weighs on both alike. Both wait on other processes, so they are timed by the wall clock.
    return MedianOfTimedInTurns(
        kRuns, [&] { return RunProgramUntilMarked(client, kEntryMark); }, DrawOneFrame);
}

const Row row("start_warm", Measure);

}  // namespace
}  // namespace skiff::bench
