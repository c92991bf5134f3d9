#pragma once

#include <span>

#include "host/base/bytes.h"
#include "render/batch/renderer_data.h"

namespace skiff {

/// Draws neighbours with different small meshes as one, by copying them into a combined mesh. The w of each copied
/// position is `kFirstInstanceW` plus its renderer's place in the run, by which the shader finds that one's record.
class RBatchDynamicBatch {
public:
    using Attributes = std::span<const host::VertexAttributeDescriptor>;

    /// The vertices that can be combined: floats in one stream, in this order, with four in the position.
    enum class VertexStructType {
        None,
        Vertex_POS_UV0,
        Vertex_POS_NORMAL_UV0,
        Vertex_POS_COLOR_UV0,
        Vertex_POS_NORMAL_COLOR_UV0,
        Vertex_POS_COLOR_UV0FLOAT4,
        Vertex_POS_NORMAL_COLOR_UV0FLOAT4,
        Max,
    };

    static constexpr int kFirstInstanceW = 65535;
    /// Of one mesh.
    static constexpr int limitIndexCount = 256;
    /// No run is begun in a frame that has combined this many indices.
    static constexpr int maxDynamicBatchIndexCount = 8192;

    // In this frame: the indices, and the renderers.
    static inline int curDynamicBatchIndexCount = 0;
    static inline int totalDynamicBatchCount = 0;

    static void Initialize();
    static void OnGameStop();

    /// Registers a readable mesh with 16-bit indices. One that cannot be combined is passed over.
    static void AddMesh(RMesh* mesh);
    /// The same for a mesh whose data the caller keeps, until `RemoveMeshData`.
    static void AddMeshData(RMesh* mesh, Attributes attributes, ByteSpan vertices, std::span<const uint16_t> indices);
    static void RemoveMeshData(RMesh* mesh);
    static void OnUnloadMesh(RMesh* mesh) { RemoveMeshData(mesh); }

    static VertexStructType GetVertexStructType(Attributes attributes);
    /// In bytes.
    static int CalcVertexStride(VertexStructType structType);

    /// How many renderers it combined into the first one's `dynamicBatchMesh`; 0 rather than 1.
    static int TryDynamicBatch(RBatchRun run, bool isBatchKeyword, int renderingLayerMask);
};

}  // namespace skiff
