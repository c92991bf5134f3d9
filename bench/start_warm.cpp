// The row `start_warm`: the client as a process, from its start to an entry script that quits, with everything cached.

#include "child.h"
#include "game.h"
#include "harness.h"
#include "host/base/files.h"
#include "host/base/format.h"
#include "host/loop/loop.h"
#include "host/render/render_context.h"
#include "pack/packer.h"
#include "serve/server.h"

namespace skiff::bench {
namespace {

constexpr int kRuns = 9;

double DrawOneFrame() {
    OpenWindow();
    host::Rendering::Start();
    host::Loop::Step();
    return 0;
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
    return {MedianMilliseconds(kRuns, [&] { RunCommand(command); }), floor};
}

const Row row("start_warm", Measure);

}  // namespace
}  // namespace skiff::bench
