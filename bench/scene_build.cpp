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

/// Writes the rows of the same renderers and uploads them 78 to a buffer of the same form.
class Floor {
public:
    explicit Floor(RScene& scene) : nodes(scene.GetNodeTree().GetRendererNodes()), rows(RBatchCore::bufferFloat4Count) {
        for (int i = 0; i < (kRenderers + kRowsPerBuffer - 1) / kRowsPerBuffer; ++i)
            buffers.push_back(RBatchBuffers::CreateBuffer(RBatchCore::batchBufferID));
        // The inverses are read, not worked out, as the world matrices are: the shims keep no inverse of their own.
        for (const auto& node : nodes) toLocals.push_back(node->GetTransform().GetWorldToLocalMatrix());
    }

    void Build() {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const int slot = static_cast<int>(i) % kRowsPerBuffer;
            RTransform& pose = nodes[i]->GetTransform();
            const Matrix4x4& toWorld = pose.GetLocalToWorldMatrix();
            const Matrix4x4& toLocal = toLocals[i];
            for (int row = 0; row < 4; ++row) {
                rows[slot * kStride + row] = toWorld.GetRow(row);
                rows[slot * kStride + 4 + row] = toLocal.GetRow(row);
            }
            if (slot == kRowsPerBuffer - 1 || i + 1 == nodes.size())
                buffers[i / kRowsPerBuffer]->UpdateData(rows, 0, RBatchCore::bufferFloat4Count);
        }
    }

private:
    RSceneNodeTree::NodeSpan<RSceneRendererNode> nodes;
    std::vector<std::unique_ptr<RBatchBuffer>> buffers;
    std::vector<Vector4> rows;
    std::vector<Matrix4x4> toLocals;
};

/// Ours, the floor, and the groups and buffers that ours made, in a process of its own: the client that it starts
/// takes over the standard output.
std::vector<double> MeasureInChild() {
    Boot();
    RScene& scene = RSceneEngine::GetMainScenes().Shown();
    auto& batchDraw = *static_cast<RSceneBatchDraw*>(scene.GetPart(RScenePartSlot::BatchDraw));
    if (std::ssize(batchDraw.GetDrawItems()) != kRenderers) throw std::runtime_error("not every renderer is drawn");
    const double groups = static_cast<double>(batchDraw.GetGroups().size());
    const double staticBuffers = batchDraw.GetStaticBufferCount();
    const double dynamicBuffers = batchDraw.GetDynamicBufferCount();

    // The two take turns, so that a busy spell of a shared machine weighs on both alike. Both run on this thread and
    // never wait, so they are timed by its processor time. The first turn warms the caches and is not counted.
    Floor floor(scene);
    std::vector<double> ours, floors;
    for (int run = 0; run <= kRuns; ++run) {
        batchDraw.Release();
        double start = ReadClock(Clock::Thread);
        batchDraw.Initialize(scene);
        const double oursTime = ReadClock(Clock::Thread) - start;
        start = ReadClock(Clock::Thread);
        floor.Build();
        const double floorTime = ReadClock(Clock::Thread) - start;
        if (run == 0) continue;
        ours.push_back(oursTime);
        floors.push_back(floorTime);
    }
    return {Median(std::move(ours)), Median(std::move(floors)), groups, staticBuffers, dynamicBuffers};
}

Figure Measure() {
    const std::vector<double> values = RunInChild(5, MeasureInChild);
    const std::string remark =
        Format("{0} groups, {1} static and {2} dynamic buffers", values[2], values[3], values[4]);
    return {values[0], values[1], "ms", remark};
}

const Row row("scene_build", Measure);

}  // namespace
}  // namespace skiff::bench
