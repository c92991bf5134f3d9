#pragma once

#include <span>

#include "core/native_mems.h"
#include "host/base/ref.h"
#include "host/math/color.h"
#include "host/math/vector.h"

namespace skiff {

class RMesh;

/// The strip mesh of one trail: two vertices for each point, one quad between neighbours. Every trail mesh shares one
/// index pattern, built once for the process and only ever extended; only the vertices change from frame to frame.
///
/// The mesh owns `vertexDatas`, which its `RMesh` borrows as the CPU copy of its one stream, so a build writes the
/// vertices in place and the upload sends them as they lie. Trails take their meshes from the particle library's pool
/// holder (`MulParticleMeshDataPool::GetTrailRenderMesh`), whose release clears them.
class RGUITrailRenderMesh {
public:
    struct Vertex_POS_COLOR_UV0 {
        Vector3 pos;
        Color color;
        Vector2 uv0;
    };
    static_assert(sizeof(Vertex_POS_COLOR_UV0) == 36);

    /// The most quads that one strip may have: 315 points.
    static constexpr int MAX_QUAL_COUNT = 314;
    /// Floats per vertex.
    static constexpr int kDataStride = 9;

    RGUITrailRenderMesh() = default;
    RGUITrailRenderMesh(const RGUITrailRenderMesh&) = delete;
    RGUITrailRenderMesh& operator=(const RGUITrailRenderMesh&) = delete;
    ~RGUITrailRenderMesh();

    /// Makes the mesh for `maxQualCount` quads, at most `MAX_QUAL_COUNT` (more is logged). Called once per pooled life;
    /// a second call is logged as a leak, and builds the new mesh in place of the old.
    void SetMeshData(int maxQualCount);
    /// Hands the vertices to the device: at once, or, while the batch renderer draws, when it asks through
    /// `UpdateMeshDataInRBatch` just before the draw.
    void UpdateMeshData();
    /// Uploads once for each `UpdateMeshData` since the last call, and otherwise does nothing.
    void UpdateMeshDataInRBatch();
    void DestroyBakeMesh();
    /// Back to the pooled state: no mesh and no vertices.
    void Clear();

    /// Empty before `SetMeshData`.
    std::span<Vertex_POS_COLOR_UV0> GetVertices() { return vertexDatas.AsSpan(); }
    RMesh* GetBakeMesh() const;
    int GetMaxQualCount() const { return maxQualCount; }
    int GetVertexCount() const { return vertexCount; }
    int GetDataStride() const { return dataStride; }
    bool IsNeedUpdateMeshDataInRBatch() const { return isNeedUpdateMeshDataInRBatch; }

private:
    void SetVertexBufferParams(int verexCount);
    void SetVertexBufferData();
    void SetIndexBufferData();
    void UpdateMeshDataInGL();
    void UpdateMeshDataInDefault();

    int maxQualCount = 0;
    int vertexCount = 0;
    Ref<RMesh> bakeMesh;
    NativeArray<Vertex_POS_COLOR_UV0> vertexDatas;
    int dataStride = 0;
    bool isNeedUpdateMeshDataInRBatch = false;
};

}  // namespace skiff
