// The rows `board_*`. Times and memory are those of the real client playing bench/board; allocations are counted with
// the same client inside this program.

#include <GLES3/gl3.h>

#include <numeric>

#include "allocations.h"
#include "child.h"
#include "game.h"
#include "harness.h"
#include "host/base/format.h"
#include "host/loop/loop.h"
#include "loading/cache/bundle_cache.h"

namespace skiff::bench {
namespace {

constexpr int kCells = 1000;
constexpr int kManyCells = 8000;
constexpr int kVertexCount = 56'000;
constexpr int kFloorFrames = 200;
constexpr int kPlays = 5;

struct Vertex {
    float position[4];
    float color[4];
    float uv[4];
};
static_assert(sizeof(Vertex) == 48);

/// F: writes the board's vertices, uploads them and draws once.
double DrawFloor() {
    OpenWindow();
    UseFlatProgram();
    std::vector<Vertex> vertices(kVertexCount);
    const auto byteSize = static_cast<GLsizeiptr>(std::span(vertices).size_bytes());
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, byteSize, nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);

    std::vector<double> times;
    for (int frame = 0; frame < kFloorFrames; ++frame) {
        const double start = GetProcessorMilliseconds();
        for (int i = 0; i < kVertexCount; ++i)
            vertices[i] = {{static_cast<float>(i + frame), 0, 0, 1}, {1, 1, 1, 1}, {}};
        glBufferSubData(GL_ARRAY_BUFFER, 0, byteSize, vertices.data());
        glDrawArrays(GL_TRIANGLES, 0, kVertexCount);
        glFlush();
        times.push_back(GetProcessorMilliseconds() - start);
    }
    if (glGetError() != GL_NO_ERROR) throw std::runtime_error("the floor drew nothing");
    return Median(std::move(times));
}

double PlayMedian(const Game& board, const std::string& figure) {
    std::vector<double> samples;
    for (int play = 0; play < kPlays; ++play)
        samples.push_back(board.Play(Format("BOARD_CELLS={0}", kCells)).at(figure));
    return Median(std::move(samples));
}

int CountCachedBundles() {
    const WebGLBundleCache::Statistics& cache = WebGLBundleCache::GetStatistics();
    return cache.totalAssetBundleCount + cache.totalNativeDataBudleCount;
}

/// How many blocks the second half of a phase takes from the C++ heap in a frame, on average. The loader goes on with
/// the game's later bundles in the background, for longer when the machine is busy: the script waits for it before
/// its phases, and a frame in which it is at work after all, or in which the cache lets a bundle go, is one in which
/// something changes, and is left out.
double CountAllocations(const Game& board, std::string_view phase) {
    board.StartHere();
    std::vector<int64_t> counts;
    while (!host::Application::IsQuitRequested()) {
        const bool wasLoading = Game::IsLoading();
        Game::SetGlobal("isLoaderBusy", lua::Value(wasLoading));
        const int bundlesBefore = CountCachedBundles();
        const int64_t before = GetAllocationCount();
        host::Loop::Step();
        const int64_t count = GetAllocationCount() - before;
        const bool isLoaderStill = !wasLoading && !Game::IsLoading() && CountCachedBundles() == bundlesBefore;
        if (isLoaderStill && Game::GetGlobal("phase").AsString() == phase) counts.push_back(count);
    }
    if (counts.empty())
        throw std::runtime_error(Format("the loader was at work in every frame of the {0} phase", phase));
    const std::span warm = std::span(counts).subspan(counts.size() / 2);
    return std::reduce(warm.begin(), warm.end(), 0.0) / static_cast<double>(warm.size());
}

/// The floor and the board take turns, the floor before and after each play, so that a busy spell of a shared machine
/// weighs on both alike: such a spell lasts seconds, and a play takes a few.
Figure PlayBesideFloor(const Game& board, const std::string& figure, std::string_view environment = {},
                       std::string_view arguments = {}) {
    std::vector<double> ours, floors{RunInChild(DrawFloor).value};
    for (int play = 0; play < kPlays; ++play) {
        ours.push_back(board.Play(Format("BOARD_CELLS={0} {1}", kCells, environment), arguments).at(figure));
        floors.push_back(RunInChild(DrawFloor).value);
    }
    return {Median(std::move(ours)), Median(std::move(floors))};
}

Figure MeasurePhase(const std::string& phase) {
    const Game board("board");
    Figure figure = PlayBesideFloor(board, phase + "_ms");
    const double allocations = RunInChild([&] { return CountAllocations(board, phase); }).value;
    figure.remark = Format("{0:.2f} allocations in a warm frame", allocations);
    return figure;
}

Figure MeasureOpen() {
    return PlayBesideFloor(Game("board"), "open_ms");
}

/// Both sizes are played in each process, the board growing from the one to the other, so that they meet the same
/// state of a shared machine: which changes over seconds, and between processes, by as much as twice.
Figure MeasureGrowth() {
    constexpr int kGrowthPlays = 5;
    const Game board("board");
    const std::string sizes = Format("BOARD_GROWTH={0},{1}", kCells, kManyCells);
    std::vector<double> many, few;
    for (int play = 0; play < kGrowthPlays; ++play) {
        const std::map<std::string, double> figures = board.Play(sizes);
        few.push_back(figures.at(Format("move_ms_{0}", kCells)));
        many.push_back(figures.at(Format("move_ms_{0}", kManyCells)));
    }
    return {Median(std::move(many)), Median(std::move(few))};
}

Figure MeasureMemory() {
    const double floor = RunInChild(DrawFloor).peakMiB;
    const double ours = PlayMedian(Game("board"), "peak_mib");
    return {ours, floor, "MiB", Format("{0:+.1f} MiB", ours - floor)};
}

const Row idle("board_idle", [] { return MeasurePhase("idle"); });
// The idle board with the developer tools that watch it: the inspector made and closed, as the debug switch leaves
// it, or profiling open with the recorders that start with the game.
const Row idleInspected("board_idle_inspected",
                        [] { return PlayBesideFloor(Game("board"), "idle_ms", "BOARD_DEBUG_WINDOW=1"); });
const Row idleProfiled("board_idle_profiled",
                       [] { return PlayBesideFloor(Game("board"), "idle_ms", {}, "--set useProfile=true"); });
const Row move("board_move", [] { return MeasurePhase("move"); });
const Row retext("board_retext", [] { return MeasurePhase("retext"); });
const Row open("board_open", MeasureOpen);
const Row growth("board_growth", MeasureGrowth);
const Row memory("board_memory", MeasureMemory);

}  // namespace
}  // namespace skiff::bench
