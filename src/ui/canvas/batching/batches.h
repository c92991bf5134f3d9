#pragma once

#include <string>

#include "ui/canvas/batching/batch_renderer.h"

namespace skiff {

/// A run of instructions that one mesh and one material can draw. It keeps its buffers and its renderer from build to
/// build, and its marks until it is drawn. Its renderer's mesh reads the vertex and index buffers in place, and takes
/// a copy of each before it is exchanged or released, or the renderer goes back to its pool: it never holds vertices
/// that it was not given.
struct RGUIBatchItem {
    /// Brings its renderer up to date, and shows it at this sorting order on this layer.
    RGUIBatchRenderer& Draw(int renderOrder, int layer);
    /// Readies the buffers for so many vertices and indices to be written, exchanging each that cannot hold them for a
    /// larger one with nothing in it. True if either was exchanged.
    bool Reserve(int vertexCount, int indexCount);
    void Release();

    /// Never given to another batch.
    int batchId = 0;
    /// It draws nothing, and marks the place of a nested canvas.
    bool canvasInjectionIndex = false;
    RGUIBatchLook look;
    /// Those of all its instructions.
    CanvasRendererFlag rendererFlag = CanvasRendererFlag::None;
    /// Declared before the renderer, which lets go of it as it goes.
    RGUIBatchVertexBuffer vertexBuffer;
    RGUIBatchIndexBuffer indexBuffer;

    // What its renderer has yet to be given.
    bool isBatchVertexDirty = false;
    bool isBatchMaterialDirty = false;
    /// The first vertex that was rewritten, or -1.
    int vertexBufferUpdateIndex = -1;

    RGUIBatchRendererPool::Lease renderer;
    /// The names of its first nodes, in debug mode.
    std::string name;
};

/// The batches of one canvas, in draw order.
class RGUIBatches {
public:
    std::span<RGUIBatchItem> GetItems() { return batches; }
    std::span<const RGUIBatchItem> GetItems() const { return batches; }

    void OnBatchStart() { batchCount = vertexCount = indexCount = 0; }
    /// The next batch of the build: the one that had this place last time, or a new one.
    RGUIBatchItem& GenerateBatch();
    /// Lets go of the batches that the build did not reach.
    void OnBatchEnd();
    void Release();

    int vertexCount = 0;
    int indexCount = 0;
    /// Whether the last build kept moving renderers apart.
    bool wasMoveingOptimized = false;

private:
    static inline int batchIncId = 0;

    std::vector<RGUIBatchItem> batches;
    int batchCount = 0;
};

/// Turns a canvas's records into batches. An instruction that has neither changed nor moved within its batch since the
/// last build keeps its vertices where they are. While nothing has changed that could split or join batches, a build
/// only rewrites the instructions that changed, in place, and the batches are what a whole build would have made.
class RGUIBatchManager {
public:
    /// No instruction joins a batch that it would take past this, but a first one may be larger.
    static constexpr int kMaxBatchVertices = 10000;

    /// There is nothing to set up.
    static void Initialize() {}

    /// With `enableMoveingOptimize`, renderers that keep changing share no batch with those that stand still. A walk of
    /// the canvas's renderers that is under way is taken along, each stretch just before the build reads it.
    static void StartUIBatch(RGUIBatches& batchOutput, RGUICanvasData& canvasData, bool enableMoveingOptimize);
};

}  // namespace skiff
