// The row `scene_build`: `RSceneBatchDraw.Initialize` over the nodes of bench/scene, the scene of scene_draw.

#include "child.h"
#include "game.h"
#include "harness.h"
#include "host/base/format.h"
#include "host/loop/loop.h"
#include "render/batch/buffer.h"
#include "render/objects/shims/transform.h"
#include "scene/draw/batch_draw.h"
#include "scene/nodes/renderer_node.h"
#include "scene/scene_engine.h"
#include "scene/single_scenes.h"

namespace skiff::bench {
namespace {

constexpr int kRenderers = 5000;
constexpr int kRuns = 30;
constexpr int kStride = RBatchCore::strideFloat4Count;
constexpr int kRowsPerBuffer = RBatchCore::bufferFloat4Count / kStride;

/// Plays bench/scene here until its scene is in: the nodes of scene_draw's frame.
void Boot() {
    static const Game game("scene");
    game.StartHereUntil("isReady");
}

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

/// The rows of the same renderers, written and uploaded 78 to a buffer of the same form.
double MeasureFloor(RScene& scene) {
    const auto nodes = scene.GetNodeTree().GetRendererNodes();
    std::vector<std::unique_ptr<RBatchBuffer>> buffers;
    for (int i = 0; i < (kRenderers + kRowsPerBuffer - 1) / kRowsPerBuffer; ++i)
        buffers.push_back(RBatchBuffers::CreateBuffer(RBatchCore::batchBufferID));
    std::vector<Vector4> rows(RBatchCore::bufferFloat4Count);
    std::vector<double> samples;
    for (int run = 0; run <= kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const int slot = static_cast<int>(i) % kRowsPerBuffer;
            RTransform& pose = nodes[i]->GetTransform();
            const Matrix4x4& toWorld = pose.GetLocalToWorldMatrix();
            const Matrix4x4& toLocal = pose.GetWorldToLocalMatrix();
            for (int row = 0; row < 4; ++row) {
                rows[slot * kStride + row] = toWorld.GetRow(row);
                rows[slot * kStride + 4 + row] = toLocal.GetRow(row);
            }
            if (slot == kRowsPerBuffer - 1 || i + 1 == nodes.size())
                buffers[i / kRowsPerBuffer]->UpdateData(rows, 0, RBatchCore::bufferFloat4Count);
        }
        if (run > 0) samples.push_back(Seconds(std::chrono::steady_clock::now() - start));
    }
    return Median(samples);
}

enum class Part { Ours, Floor, Groups, StaticBuffers, DynamicBuffers };

/// One figure of the row, in a process of its own: the client that it starts takes over the standard output.
double MeasurePart(Part part) {
    Boot();
    RScene& scene = RSceneEngine::GetMainScenes().Shown();
    auto& batchDraw = *static_cast<RSceneBatchDraw*>(scene.GetPart(RScenePartSlot::BatchDraw));
    if (std::ssize(batchDraw.GetDrawItems()) != kRenderers) throw std::runtime_error("not every renderer is drawn");
    switch (part) {
        case Part::Floor: return MeasureFloor(scene);
        case Part::Groups: return static_cast<double>(batchDraw.GetGroups().size());
        case Part::StaticBuffers: return batchDraw.GetStaticBufferCount();
        case Part::DynamicBuffers: return batchDraw.GetDynamicBufferCount();
        case Part::Ours: break;
    }
    std::vector<double> samples;
    for (int run = 0; run <= kRuns; ++run) {
        batchDraw.Release();
        const auto start = std::chrono::steady_clock::now();
        batchDraw.Initialize(scene);
        if (run > 0) samples.push_back(Seconds(std::chrono::steady_clock::now() - start));
    }
    return Median(samples);
}

Figure Measure() {
    const auto run = [](Part part) { return RunInChild([part] { return MeasurePart(part); }).value; };
    const double ours = run(Part::Ours), floor = run(Part::Floor);
    const std::string remark = Format("{0} groups, {1} static and {2} dynamic buffers", run(Part::Groups),
                                      run(Part::StaticBuffers), run(Part::DynamicBuffers));
    return {ours, floor, "ms", remark};
}

const Row row("scene_build", Measure);

}  // namespace
}  // namespace skiff::bench
