/*
 * Packs a game's folder, serves it, and runs the client on it as a separate program, in a child
 * process or right here. Whatever the game prints as a name and a number becomes a figure, joined
 * by the peak memory of the process. Packing precedes serving, and the server's query address is
 * passed to each client as a setting. Once a client runs, its script is reached through globals
 * and snippets of code. The free functions at the end set up GL, read processor time and prepare
 * the heap for measurements.
 */
#include "game.h"

#include <GLES3/gl3.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>
#include <utility>

#include "app/client.h"
#include "app/game_root.h"
#include "app/loader.h"
#include "app/lua/game_script.h"
#include "child.h"
#include "harness.h"
#include "host/base/files.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "host/base/process.h"
#include "host/http/request.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"
#include "host/loop/window.h"
#include "host/lua/state.h"
#include "pack/packer.h"

namespace skiff::bench {

Game::Game(std::string_view name) : Game(name, SourcePath(Format("bench/{0}", name))) {}

Game::Game(std::string_view name, const std::string& source) : folder(BuildPath(Format("bench_{0}", name))) {
    // The packer's memory would otherwise count towards the peak of every process forked from this one.
    RunInChild([&] { return pack::Pack({.source = source, .output = folder}).fileCount; });
    // Starts only after the child has finished packing, so the folder is complete when it is
    // served.
    server.emplace(serve::Server::Options{.folder = folder});
}

std::map<std::string, double> ReadFigures(const std::string& path) {
    std::map<std::string, double> figures;
    std::istringstream log(host::ReadTextFile(path).value_or(""));
    for (std::string line, name; std::getline(log, line);) {
        // A line counts if it begins with a word and a number: "load 12.5 ms" gives load = 12.5,
        // while "load done" is skipped. A repeated name keeps its last value, and a log that
        // cannot be read gives an empty map.
        if (double value = 0; std::istringstream(line) >> name >> value) figures[name] = value;
    }
    return figures;
}

std::map<std::string, double> Game::Play(std::string_view environment, std::string_view arguments) const {
    // `exec` replaces the shell with the client, so the process measured is the client itself.
    // Standard error joins the same log, so figures are found on either stream.
    const std::string command = Format(
        "{0} exec '{1}' --headless --uncapped --seconds 300 --builtin '{2}/builtin' --data '{2}/data' "
        "--set queryUrl={3} {4} >'{2}/log' 2>&1",
        environment, BuildPath("bin/skiff"), folder, server->GetQueryUrl(), arguments);
    const double peak = RunCommand(command).peakMiB;
    std::map<std::string, double> figures = ReadFigures(folder + "/log");
    // Set after the log is read, so the measured peak wins over a printed figure of the same name.
    figures["peak_mib"] = peak;
    return figures;
}

std::map<std::string, double> Game::PlayStepped(double frameSeconds, const std::vector<std::string>& settings) const {
    const std::string log = folder + "/log";
    // `StartHere` redirects the standard output of its whole process and starts a client in it; in
    // a child, neither touches the caller.
    const double peak = RunInChild([&] {
                            StartHere(log, settings);
                            host::Clock::UseManual(frameSeconds);
                            while (!host::Application::IsQuitRequested()) host::Loop::Step();
                            // Pushes what is still buffered into the log, which the parent reads
                            // as soon as the child is done.
                            std::fflush(stdout);
                            return static_cast<double>(host::Application::GetExitStatus().value_or(0));
                        }).peakMiB;
    std::map<std::string, double> figures = ReadFigures(log);
    figures["peak_mib"] = peak;
    return figures;
}

// Takes over the calling process: from here on its standard output goes to `output`. The
// redirection comes before the client starts, so what the script prints while starting is kept
// too.
void Game::StartHere(const std::string& output, const std::vector<std::string>& settings) const {
    Log::SetEchoed(false);
    if (!std::freopen(output.c_str(), "w", stdout)) throw std::runtime_error("the script's output has nowhere to go");
    // As the client's own start does, before its window opens: what is timed here is then what a player's client does.
    host::ConfigureHeap();
    OpenWindow();
    Client::Options options;
    options.builtinFolder = folder + "/builtin";
    options.dataFolder = folder + "/data";
    options.settings = {"queryUrl=" + server->GetQueryUrl()};
    // The caller's settings follow the server's address in the list.
    options.settings.insert(options.settings.end(), settings.begin(), settings.end());
    Client::Start(options);
}

void Game::StartHereUntil(std::string_view name, const std::string& output) const {
    StartHere(output);
    // Patience is counted on the steady clock, independent of how the game's clock runs. It is
    // checked between steps, so a single long step can overrun it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!GetGlobal(name).AsBool()) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error(Format("{0} was never set", name));
        host::Loop::Step();
    }
}

// Gives an empty value while there is no game root or script yet, so callers can poll it from the
// first frame of a start.
lua::Value Game::GetGlobal(std::string_view name) {
    GameScript* script = GameRoot::Instance() ? GameRoot::Instance()->GetScript() : nullptr;
    return script ? script->GetState().GetGlobal(name) : lua::Value();
}

// Without a running script the value is silently dropped, unlike in `RunScript`, which throws.
void Game::SetGlobal(std::string_view name, const lua::Value& value) {
    if (GameScript* script = GameRoot::Instance() ? GameRoot::Instance()->GetScript() : nullptr)
        script->GetState().SetGlobal(name, value);
}

void Game::RunScript(std::string_view code) {
    GameScript* script = GameRoot::Instance() ? GameRoot::Instance()->GetScript() : nullptr;
    if (!script) throw std::runtime_error("the client runs no script");
    // `DoString` reports a script error as a value; it becomes an exception here that names the
    // code that failed.
    if (const auto failure = script->GetState().DoString(code, "bench"))
        throw std::runtime_error(Format("{0}: {1}", code, failure->message));
}

// Running requests count as loading even when no loader exists. Otherwise one preload step that is
// waiting, loading or about to decompress is enough, and the other states count as not loading.
bool Game::IsLoading() {
    if (host::Http::GetRunningCount() > 0) return true;
    const WebGLLoader* loader = GameRoot::Instance() ? GameRoot::Instance()->GetLoader() : nullptr;
    if (!loader) return false;
    for (int step = 0; step < ToUnderlying(WebGLLoader::PreLoadStepType::Max); ++step) {
        const WebGLLoader::State state = loader->GetState(static_cast<WebGLLoader::PreLoadStepType>(step));
        if (state == WebGLLoader::State::WaitLoad || state == WebGLLoader::State::Loading ||
            state == WebGLLoader::State::WaitDecompress)
            return true;
    }
    return false;
}

void OpenWindow() {
    if (!host::Window::Open({.isHeadless = true})) throw std::runtime_error("there is no GL context");
}

// Needs a current GL context. Positions from attribute 0 pass through as clip coordinates and each
// fragment is white, so the shaders themselves do next to no work.
void UseFlatProgram() {
    constexpr std::pair<GLenum, const char*> kStages[] = {
        {GL_VERTEX_SHADER, "#version 300 es\nlayout(location = 0) in vec4 p; void main() { gl_Position = p; }"},
        {GL_FRAGMENT_SHADER, "#version 300 es\nout lowp vec4 color; void main() { color = vec4(1); }"},
    };
    const GLuint program = glCreateProgram();
    for (const auto& [stage, source] : kStages) {
        const GLuint shader = glCreateShader(stage);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
    }
    glLinkProgram(program);
    glUseProgram(program);
}

double GetProcessorMilliseconds() {
    // Not clock(): while the game's script state keeps its interrupt timer of processor time armed, the kernel moves
    // the process's processor clock only at its ticks, and the threads' own run times that getrusage adds stay exact.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // 2 seconds and 500000 microseconds give 2500.
    const auto milliseconds = [](const timeval& time) {
        return 1000.0 * static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1000.0;
    };
    return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

// The program break less the free block at the heap's end, so it is the address where that free
// block begins. Gaps further down do not lower it.
uintptr_t GetHeapTop() {
    return reinterpret_cast<uintptr_t>(sbrk(0)) - mallinfo2().keepcost;
}

// Makes up to `bytes` of the heap's free top resident in advance, so allocations that grow into it
// do not stop for page faults; the contents stay as they are. Returns the address where the
// prepared part ends, which may fall short of the request.
uintptr_t ReadyHeapGrowth(size_t bytes) {
    // The free top is mapped up to the heap's end, which the client's reserve keeps well beyond it.
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // `madvise` needs a start on a page boundary, and rounding up leaves the partly used page
    // alone: with pages of 4096 bytes, a top at 10000 gives 12288.
    const uintptr_t start = (GetHeapTop() + pageSize - 1) & ~(pageSize - 1);
    // Never reaches past the break, where nothing is mapped. If the rounding has already passed
    // the break, the range is empty and the call below is skipped.
    const uintptr_t readyEnd = std::min(start + bytes, end);
    if (readyEnd > start && madvise(reinterpret_cast<void*>(start), readyEnd - start, MADV_POPULATE_WRITE) != 0)
        throw std::runtime_error(Format("the heap's free top cannot be made resident: {0}", std::strerror(errno)));
    return readyEnd;
}

// Asks for ordinary pages instead of huge ones in the heap's free top. Trimming comes first
// because the advice does not split huge pages that are already there; memory given back is
// faulted in anew.
void UsePlainHeap() {
    malloc_trim(0);
    // The heap grows into its free top, which ends where the heap does; what grows past that end is the same mapping,
    // and takes its advice.
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    const uintptr_t top = end - mallinfo2().keepcost;
    const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t start = (top + pageSize - 1) & ~(pageSize - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_NOHUGEPAGE);
}

}  // namespace skiff::bench
