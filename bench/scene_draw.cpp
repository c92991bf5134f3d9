// The row `scene_draw`: whole batch frames of bench/scene, against the same draws issued from rows made beforehand.

#include <GLES3/gl3.h>

#include "allocations.h"
#include "child.h"
#include "game.h"
#include "harness.h"
#include "host/base/format.h"
#include "host/gfx/graphics.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"

#include "scene/draw/batch_draw.h"
#include "scene/scene_engine.h"
#include "scene/single_scenes.h"

namespace skiff::bench {
namespace {

constexpr double kPatienceSeconds = 120;
/// More than the script's frames, so that keeping the figures allocates nothing within the frames.
constexpr int kMostFrames = 1000;
/// Frames before those whose allocations are counted.
constexpr size_t kWarmingFrames = 10;
constexpr int kRenderers = 5000;
/// Rows of one renderer in a batch buffer, and renderers in one buffer of the constant-buffer form.
constexpr int kRowFloat4s = 13;
constexpr int kRowsPerBuffer = RSceneBatchDraw::kRowsPerBuffer;
constexpr int kBufferCount = (kRenderers + kRowsPerBuffer - 1) / kRowsPerBuffer;

enum class Part { Ours, Floor, Allocations };

/// What one of our frames asked of GL: the draws that the floor issues again.
struct FrameDraws {
    int64_t singles = 0;
    int64_t instanced = 0;
    int64_t instances = 0;
    int64_t indices = 0;
};

FrameDraws Difference(const host::GraphicsCounters& after, const host::GraphicsCounters& before) {
    const int64_t instanced = after.instancedDraws - before.instancedDraws;
    return {after.draws - before.draws - instanced, instanced, after.instances - before.instances,
            after.indicesDrawn - before.indicesDrawn};
}

void WaitUntilReady() {
    const double deadline = host::Clock::Now() + kPatienceSeconds;
    while (!Game::GetGlobal("isReady").AsBool()) {
        if (host::Clock::Now() > deadline) throw std::runtime_error("the scene does not come in");
        if (host::Application::IsQuitRequested()) throw std::runtime_error("the scene's script gave up");
        host::Loop::Step();
    }
    // The script waits while this holds it, before its timed frames, which would otherwise count the loader's work.
    Game::SetGlobal("isHeld", true);
    while (Game::IsLoading()) {
        if (host::Clock::Now() > deadline) throw std::runtime_error("the client goes on loading");
        host::Loop::Step();
    }
    Game::SetGlobal("isHeld", false);
    const auto* batchDraw =
        static_cast<RSceneBatchDraw*>(RSceneEngine::GetMainScenes().Shown().GetPart(RScenePartSlot::BatchDraw));
    if (!batchDraw || std::ssize(batchDraw->GetDrawItems()) != kRenderers)
        throw std::runtime_error("not every renderer of the scene is batch-drawn");
}

/// The same number of draws, of the same sizes on average, each binding a range of buffers filled beforehand and a
/// mesh, in the program that the last frame left bound.
double MeasureFloor(std::span<const FrameDraws> frames) {
    std::array<GLuint, kBufferCount> buffers;
    glGenBuffers(kBufferCount, buffers.data());
    const std::vector<Vector4> rows(static_cast<size_t>(kRowsPerBuffer) * kRowFloat4s, Vector4(1, 0, 0, 0));
    const auto bytes = static_cast<GLsizeiptr>(rows.size() * sizeof(Vector4));
    for (const GLuint buffer : buffers) {
        glBindBuffer(GL_UNIFORM_BUFFER, buffer);
        glBufferData(GL_UNIFORM_BUFFER, bytes, rows.data(), GL_STATIC_DRAW);
    }
    GLuint indexBuffer = 0, vertexArray = 0;
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    constexpr int kIndices = 1 << 16;
    const std::vector<uint16_t> indices(kIndices, 0);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, kIndices * 2, indices.data(), GL_STATIC_DRAW);
    const GLsizeiptr rowBytes = kRowFloat4s * sizeof(Vector4);

    std::size_t next = 0;
    return MedianMilliseconds(static_cast<int>(frames.size()) - 1, [&] {
        const FrameDraws& frame = frames[next++ % frames.size()];
        const int64_t draws = frame.singles + frame.instanced;
        if (draws == 0) return;
        const auto count = static_cast<GLsizei>(std::min<int64_t>(frame.indices / draws, kIndices));
        const auto perInstanced = static_cast<GLsizei>(frame.instanced ? frame.instances / frame.instanced : 0);
        for (int64_t i = 0; i < draws; ++i) {
            glBindBufferRange(GL_UNIFORM_BUFFER, 0, buffers[i % kBufferCount], (i % kRowsPerBuffer) * rowBytes,
                              rowBytes);
            glBindVertexArray(vertexArray);
            if (i < frame.singles) {
                glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, nullptr);
            } else {
                glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, nullptr, perInstanced);
            }
        }
        glFlush();
    });
}

double MeasurePart(Part part) {
    static const Game game("scene");
    game.StartHere();
    WaitUntilReady();
    std::vector<double> times, allocations;
    std::vector<FrameDraws> frames;
    times.reserve(kMostFrames);
    allocations.reserve(kMostFrames);
    frames.reserve(kMostFrames);
    while (!host::Application::IsQuitRequested()) {
        const host::GraphicsCounters before = host::Graphics::GetCounters();
        const int64_t allocated = GetAllocationCount();
        const double start = GetProcessorMilliseconds();
        host::Loop::Step();
        times.push_back(GetProcessorMilliseconds() - start);
        allocations.push_back(static_cast<double>(GetAllocationCount() - allocated));
        frames.push_back(Difference(host::Graphics::GetCounters(), before));
    }
    if (frames.size() <= kWarmingFrames) throw std::runtime_error("the scene's script drew too few frames");
    switch (part) {
        case Part::Ours: return Median(std::move(times));
        case Part::Allocations:
            // The first frames still take in what the scene's load left to them.
            return *std::ranges::max_element(std::span(allocations).subspan(kWarmingFrames));
        case Part::Floor: break;
    }
    return MeasureFloor(frames);
}

const Row row("scene_draw", [] {
    const auto run = [](Part part) { return RunInChild([part] { return MeasurePart(part); }).value; };
    return Figure{run(Part::Ours), run(Part::Floor), "ms",
                  Format("at most {0} allocations in a warm frame", run(Part::Allocations))};
});

}  // namespace
}  // namespace skiff::bench
