// The row `start_warm`: the client as a process, from its start to an entry script that quits, with everything cached.

#include <sys/wait.h>
#include <unistd.h>

#include "harness.h"
#include "host/base/files.h"
#include "host/base/format.h"
#include "host/loop/loop.h"
#include "host/loop/window.h"
#include "host/render/render_context.h"
#include "pack/packer.h"
#include "serve/server.h"

namespace skiff::bench {
namespace {

constexpr int kRuns = 9;

/// `work` gives the child's exit status.
void RunInChild(const std::function<int()>& work) {
    const pid_t child = fork();
    if (child == 0) _exit(work());
    int status = 0;
    if (waitpid(child, &status, 0) != child || status != 0) throw std::runtime_error("a measured process failed");
}

int DrawOneFrame() {
    if (!host::Window::Open({.isHeadless = true})) return EXIT_FAILURE;
    host::Rendering::Start();
    host::Loop::Step();
    return EXIT_SUCCESS;
}

Figure Measure() {
    const double floor = MedianMilliseconds(kRuns, [] { RunInChild(DrawOneFrame); });

    const std::string folder = BuildPath("start_warm");
    host::RemoveFolder(folder);
    host::WriteTextFile(folder + "/source/lua/login/lib/startup.lua", "OrvelEngine.Application.Quit(0)");
    pack::Pack({.source = folder + "/source", .output = folder});
    const serve::Server server({.folder = folder});
    const std::string command = Format(
        "exec '{0}' --headless --uncapped --builtin '{1}/builtin' --data '{1}/data' --set queryUrl={2} >/dev/null 2>&1",
        BuildPath("bin/skiff"), folder, server.GetQueryUrl());
    const auto play = [&] { return execl("/bin/sh", "sh", "-c", command.c_str(), nullptr); };
    return {MedianMilliseconds(kRuns, [&] { RunInChild(play); }), floor};
}

const Row row("start_warm", Measure);

}  // namespace
}  // namespace skiff::bench
