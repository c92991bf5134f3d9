// The row `scene_draw`: whole batch frames of bench/scene, against the same draws issued from rows made beforehand.

#include <GLES3/gl3.h>

#include "allocations.h"
#include "child.h"
#include "game.h"
#include "harness.h"
#include "host/base/format.h"
#include "host/gfx/graphics.h"
#include "host/gfx/mesh.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"

#include "scene/draw/batch_draw.h"
#include "scene/scene_engine.h"
#include "scene/single_scenes.h"

namespace skiff::bench {
namespace {

constexpr double kPatienceSeconds = 120;
constexpr int kRenderers = 5000;
/// Ours and the floor take turns, each for a block of frames. The script turns the camera for more frames than these.
constexpr int kBlocks = 12;
constexpr int kFramesPerBlock = 21;
/// Counted for allocations, after the measured ones: the first frames still take in what the scene's load left them.
constexpr int kWarmFrames = 20;
constexpr GLenum kTopologies[] = {GL_TRIANGLES, GL_LINES, GL_LINE_STRIP, GL_POINTS};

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

/// A buffer range that a draw's program read its uniform blocks from.
struct BoundRange {
    GLuint binding, buffer;
    GLintptr offset;
    GLsizeiptr size;
};

/// One draw of our frame as GL saw it: the program, the mesh's vertex array, the index range and the instances.
struct RecordedDraw {
    GLuint program, vertexArray;
    GLenum topology, indexType;
    GLintptr indexOffset;
    GLsizei indexCount, instanceCount;
    /// Its ranges in `RecordedFrame::ranges`.
    int firstRange, rangeCount;
};

struct RecordedFrame {
    std::vector<RecordedDraw> draws;
    std::vector<BoundRange> ranges;
};

/// Where a draw's indices start: the first sub-mesh of its size, which costs the same as the one that was drawn.
std::pair<GLenum, GLintptr> FindIndexRange(const host::DrawRecord& record) {
    const host::Mesh& mesh = *record.mesh;
    const bool isNarrow = mesh.GetIndexFormat() == host::IndexFormat::UInt16;
    for (int subMesh = 0; subMesh < mesh.GetSubMeshCount(); ++subMesh) {
        const host::SubMeshDescriptor range = mesh.GetSubMesh(subMesh);
        if (range.indexCount != record.indexCount) continue;
        return {kTopologies[static_cast<int>(range.topology) % std::size(kTopologies)],
                range.indexStart * static_cast<GLintptr>(isNarrow ? sizeof(uint16_t) : sizeof(uint32_t))};
    }
    throw std::runtime_error("a draw's indices are not a sub-mesh of its mesh");
}

/// Asks GL, right after each draw, what it drew and from which buffers.
void Record(const host::DrawRecord& record, RecordedFrame& frame) {
    GLint program = 0, vertexArray = 0, blocks = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetProgramiv(static_cast<GLuint>(program), GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
    const int firstRange = static_cast<int>(frame.ranges.size());
    for (GLint block = 0; block < blocks; ++block) {
        GLint binding = 0, buffer = 0;
        GLint64 offset = 0, size = 0;
        glGetActiveUniformBlockiv(static_cast<GLuint>(program), static_cast<GLuint>(block), GL_UNIFORM_BLOCK_BINDING,
                                  &binding);
        glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, static_cast<GLuint>(binding), &buffer);
        glGetInteger64i_v(GL_UNIFORM_BUFFER_START, static_cast<GLuint>(binding), &offset);
        glGetInteger64i_v(GL_UNIFORM_BUFFER_SIZE, static_cast<GLuint>(binding), &size);
        frame.ranges.push_back({static_cast<GLuint>(binding), static_cast<GLuint>(buffer), offset, size});
    }
    const auto [topology, indexOffset] = FindIndexRange(record);
    const GLenum indexType =
        record.mesh->GetIndexFormat() == host::IndexFormat::UInt16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    frame.draws.push_back({static_cast<GLuint>(program), static_cast<GLuint>(vertexArray), topology, indexType,
                           indexOffset, record.indexCount, record.instanceCount, firstRange,
                           static_cast<int>(frame.ranges.size()) - firstRange});
}

/// Issues the recorded draws again with the rows that our frame left in its buffers: each program, vertex array and
/// buffer range bound when it differs from the last draw's, as any caller that keeps what it bound would.
class Floor {
public:
    void Replay(const RecordedFrame& frame) {
        GLuint program = 0, vertexArray = 0;
        std::array<BoundRange, kBindings> bound{};
        for (const RecordedDraw& draw : frame.draws) {
            if (draw.program != program) glUseProgram(program = draw.program);
            for (int i = draw.firstRange; i < draw.firstRange + draw.rangeCount; ++i) {
                const BoundRange& range = frame.ranges[i];
                BoundRange& known = bound.at(range.binding);
                if (known.buffer == range.buffer && known.offset == range.offset && known.size == range.size) continue;
                known = range;
                glBindBufferRange(GL_UNIFORM_BUFFER, range.binding, range.buffer, range.offset, range.size);
            }
            if (draw.vertexArray != vertexArray) glBindVertexArray(vertexArray = draw.vertexArray);
            const auto* indices = reinterpret_cast<const void*>(draw.indexOffset);
            if (draw.instanceCount == 0) {
                glDrawElements(draw.topology, draw.indexCount, draw.indexType, indices);
            } else {
                glDrawElementsInstanced(draw.topology, draw.indexCount, draw.indexType, indices, draw.instanceCount);
            }
        }
        glFlush();
    }

private:
    static constexpr int kBindings = 72;
};

/// Ours, the floor and the most allocations of a warm frame, in a process of its own.
std::vector<double> Measure() {
    static const Game game("scene");
    game.StartHere();
    WaitUntilReady();

    RecordedFrame recorded;
    int call = 0;
    const auto stepOurs = [&] {
        if (host::Application::IsQuitRequested()) throw std::runtime_error("the scene's script drew too few frames");
        // The first frame of a block is not timed: it follows the floor's block, whose binds GL's cache did not see,
        // and it records the draws that the floor's next block issues.
        if (call++ % kFramesPerBlock == 0) {
            host::Graphics::ResetState();
            recorded.draws.clear();
            recorded.ranges.clear();
            host::Graphics::SetDrawObserver([&](const host::DrawRecord& record) { Record(record, recorded); });
            host::Loop::Step();
            host::Graphics::SetDrawObserver({});
            return;
        }
        host::Loop::Step();
    };
    Floor floor;
    // Both run on this thread alone and never wait, so they are timed by its processor time.
    const Figure figure = MedianInBlocks(
        kBlocks, kFramesPerBlock, stepOurs, [&] { floor.Replay(recorded); }, Clock::Thread);

    host::Graphics::ResetState();
    double most = 0;
    for (int frame = 0; frame < kWarmFrames; ++frame) {
        if (host::Application::IsQuitRequested()) throw std::runtime_error("the scene's script drew too few frames");
        const int64_t before = GetAllocationCount();
        host::Loop::Step();
        most = std::max(most, static_cast<double>(GetAllocationCount() - before));
    }
    return {figure.ours, figure.floor, most};
}

const Row row("scene_draw", [] {
    const std::vector<double> values = RunInChild(3, Measure);
    return Figure{values[0], values[1], "ms", Format("at most {0} allocations in a warm frame", values[2])};
});

}  // namespace
}  // namespace skiff::bench
