// The row `gpuskin_draw`: a batch frame of 2,000 GPU-skinned renderers of one mesh, the figures of
// bench/world_skinned in a throng, against writing their rows and issuing the same instanced draws.

#include <GLES3/gl3.h>

#include <cstdlib>

#include "child.h"
#include "game.h"
#include "harness.h"
#include "host/base/files.h"
#include "host/base/format.h"
#include "host/gfx/graphics.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "render/batch/batch_core.h"
#include "render/components/mesh_filter.h"
#include "render/objects/mesh.h"

namespace skiff::bench {
namespace {

constexpr int kRenderers = 2000;
/// Ours and the floor take turns, each for a block of frames.
constexpr int kBlocks = 10;
constexpr int kFramesPerBlock = 21;
constexpr double kFrameSeconds = 1.0 / 60;
/// A skinned record: the two matrices, the lightmap rows and the four skin vectors.
constexpr int kStride = 13;
constexpr int kPerDraw = RBatchCore::bufferFloat4Count / kStride;
constexpr int kDraws = (kRenderers + kPerDraw - 1) / kPerDraw;

host::Mesh* FindFigureMesh() {
    host::GameObject* body = host::GameObject::Find("GameRoot/SceneObjLayer/Throng(Clone)/Group0/Figure0/Body");
    if (!body) body = host::GameObject::Find("GameRoot/SceneObjLayer/Throng/Group0/Figure0/Body");
    const RGUINode* node = body ? RGUINodeTree::GetNodeInGo(body) : nullptr;
    const RGUIMeshFilter* filter = node ? node->GetCom<RGUIMeshFilter>() : nullptr;
    RMesh* mesh = filter ? filter->GetSharedMesh() : nullptr;
    if (!mesh || !mesh->GetHostMesh()) throw std::runtime_error("the figure's mesh is not there");
    return mesh->GetHostMesh();
}

/// The same rows written for every renderer, uploaded a buffer at a time and drawn instanced with the figure's mesh,
/// in the program that our last frame left bound.
class Floor {
public:
    explicit Floor(host::Mesh& mesh) : mesh(mesh), rows(RBatchCore::bufferFloat4Count) {
        glGenBuffers(kDraws, buffers.data());
    }

    void DrawFrame() {
        ++frame;
        mesh.BindForDraw(0);
        for (int draw = 0; draw < kDraws; ++draw) {
            const int count = std::min(kPerDraw, kRenderers - draw * kPerDraw);
            for (int i = 0; i < count; ++i) {
                const auto x = static_cast<float>((draw * kPerDraw + i) % 50 * 2);
                const auto phase = static_cast<float>(frame % 30);
                const Vector4 record[kStride] = {{1, 0, 0, x},  {0, 1, 0, 0},      {0, 0, 1, 0}, {0, 0, 0, 1},
                                                 {1, 0, 0, -x}, {0, 1, 0, 0},      {0, 0, 1, 0}, {0, 0, 0, 1},
                                                 {1, 1, 0, 0},  {phase, 0, 30, 0}, {0, 1, 0, 0}, {64, 0, 0, 0},
                                                 {1, 0, 0, 0}};
                std::ranges::copy(record, rows.begin() + i * kStride);
            }
            glBindBufferBase(GL_UNIFORM_BUFFER, 0, buffers[draw]);
            glBufferData(GL_UNIFORM_BUFFER, rows.size() * sizeof(Vector4), rows.data(), GL_DYNAMIC_DRAW);
            glDrawElementsInstanced(GL_TRIANGLES, mesh.GetIndexCount(0), GL_UNSIGNED_SHORT, nullptr, count);
        }
        glFlush();
    }

private:
    host::Mesh& mesh;
    std::array<GLuint, kDraws> buffers;
    std::vector<Vector4> rows;
    int frame = 0;
};

const Row row("gpuskin_draw", [] {
    const Game game("world_skinned");
    setenv("SKINNED_THRONG", "1", 1);
    // The child writes our figure here, in the form that `ReadFigures` reads.
    const std::string figures = BuildPath("bench_world_skinned/draw_figures");
    const double floor = RunInChild([&] {
                             game.StartHereUntil("isThrongReady", BuildPath("bench_world_skinned/log_draw"));
                             if (Game::GetGlobal("skinnedFigures").AsNumber() != kRenderers)
                                 throw std::runtime_error("the figures were not all made");
                             host::Clock::UseManual(kFrameSeconds);
                             Floor floor(*FindFigureMesh());
                             int ourFrames = 0;
                             const int64_t instancesBefore = host::Graphics::GetCounters().instances;
                             // Both run on this thread alone and never wait, so they are timed by its processor
                             // time, in turns.
                             const Figure figure = MedianInBlocks(
                                 kBlocks, kFramesPerBlock,
                                 [&] {
                                     ++ourFrames;
                                     host::Loop::Step();
                                 },
                                 [&] { floor.DrawFrame(); }, Clock::Thread);
                             // The floor draws by GL directly, which these counters do not see.
                             const int64_t instances = host::Graphics::GetCounters().instances - instancesBefore;
                             if (instances < int64_t{ourFrames} * kRenderers)
                                 throw std::runtime_error(Format("{0} skinned instances drawn", instances));
                             host::WriteTextFile(figures, Format("skinned_ms {0}\n", figure.ours));
                             return figure.floor;
                         }).value;
    return Figure{ReadFigures(figures).at("skinned_ms"), floor};
});

}  // namespace
}  // namespace skiff::bench
