/*
 * Builds one dynamic strip mesh per trail and resends its vertices when they change. SetMeshData
 * fixes the size, allocates the vertex array, lends it to the mesh, then fills the indices from a
 * table shared by the whole process. Callers write into that array in place and call
 * UpdateMeshData, which uploads at once or leaves a flag for UpdateMeshDataInRBatch while batch
 * drawing is on. Teardown runs the other way: the mesh gives the array back before it is disposed.
 */
#include "world/effects/trail_render_mesh.h"

#include <vector>

#include "host/base/log.h"
#include "object/com_core.h"
#include "render/batch/dynamic_batch.h"
#include "render/objects/gl/gl_engine.h"
#include "render/objects/gl/uploads.h"
#include "render/objects/memory_tracker.h"
#include "render/objects/mesh.h"

namespace skiff {
namespace {

// Must match Vertex_POS_COLOR_UV0 field by field: 3 + 4 + 2 floats make 9 floats, or 36 bytes. A
// change to one needs the same change to the other.
constexpr host::VertexAttributeDescriptor vertexAttributeDesc[] = {
    {host::VertexAttribute::Position, host::VertexFormat::Float32, 3},
    {host::VertexAttribute::Color, host::VertexFormat::Float32, 4},
    {host::VertexAttribute::TexCoord0, host::VertexFormat::Float32, 2},
};
constexpr int kIndicesPerQuad = 6;
/// A trail moves within a few units of its node, and its bounds are not worked out each frame.
constexpr Vector3 kBoundsSize{100, 100, 100};

/// The index pattern that every trail mesh takes a prefix of.
struct SharedIndices {
    // Sized for the largest strip from the start, 314 * 6 = 1884 indices, so Extend writes in
    // place and never reallocates.
    std::vector<int> bakeTriangles = std::vector<int>(RGUITrailRenderMesh::MAX_QUAL_COUNT * kIndicesPerQuad);
    int initQualCount = 0;

    // Fills only the quads not yet written, so a smaller or equal count costs nothing. It does no
    // bounds check: qualCount must not exceed MAX_QUAL_COUNT, which the clamp in SetMeshData
    // ensures.
    void Extend(int qualCount) {
        for (int q = initQualCount; q < qualCount; ++q) {
            const int first = 2 * q;
            // Quad q uses vertices 2q to 2q + 3, sharing its last two with the next quad. For q =
            // 1 the triangles are 2, 4, 3 and 4, 5, 3.
            const int quad[kIndicesPerQuad] = {first, first + 2, first + 1, first + 2, first + 3, first + 1};
            std::ranges::copy(quad, bakeTriangles.begin() + q * kIndicesPerQuad);
        }
        initQualCount = std::max(initQualCount, qualCount);
    }
};

SharedIndices& GetSharedIndices() {
    static SharedIndices indices;
    return indices;
}

}  // namespace

RMesh* RGUITrailRenderMesh::GetBakeMesh() const {
    return bakeMesh.Get();
}

RGUITrailRenderMesh::~RGUITrailRenderMesh() {
    DestroyBakeMesh();
}

void RGUITrailRenderMesh::SetMeshData(int maxQualCount) {
    if (maxQualCount > MAX_QUAL_COUNT) {
        Log::Error("拖尾设置Qual数量超过上限 MAX : {0} Limit : {1} 请修改!", MAX_QUAL_COUNT, maxQualCount);
        maxQualCount = MAX_QUAL_COUNT;
    }
    // A negative count becomes 0, which still gives 2 vertices but no indices. A count of 10 gives
    // 22 vertices and 60 indices.
    this->maxQualCount = std::max(maxQualCount, 0);
    vertexCount = 2 * this->maxQualCount + 2;
    if (bakeMesh) {
        Log::Error("[RGUITrailRenderMesh]SetMeshData: BigBug!!! 严重内存泄漏 {0}", bakeMesh->GetName());
        // Also disposes the old vertex array, which would otherwise be overwritten below. The
        // counts set above survive, as only Clear resets them.
        DestroyBakeMesh();
    }

    bakeMesh = MakeRef<RMesh>();
    bakeMesh->MarkDynamic();
    // The array has to exist before SetVertexBufferParams takes a span of it.
    SetVertexBufferData();
    SetVertexBufferParams(vertexCount);
    SetIndexBufferData();
    bakeMesh->SetBounds(Bounds::FromCenterSize({}, kBoundsSize));
    bakeMesh->UploadMeshData(/*markNoLongerReadable=*/false, MemoryTag::Default);
}

void RGUITrailRenderMesh::SetVertexBufferData() {
    vertexDatas = NativeMems::CreateNativeArray<Vertex_POS_COLOR_UV0>(
        vertexCount, Allocator::Persistent, NativeArrayOptions::ClearMemory, NativeMems::MemTag::ParticleMesh);
    dataStride = kDataStride;
}

void RGUITrailRenderMesh::SetVertexBufferParams(int verexCount) {
    // The mesh borrows the vertices as its CPU copy, so a build writes them where the upload reads.
    const std::span<Vertex_POS_COLOR_UV0> vertices = vertexDatas.AsSpan();
    bakeMesh->GetHostMesh()->SetVertexBufferParams(
        verexCount, vertexAttributeDesc,
        {reinterpret_cast<uint8_t*>(vertices.data()), vertices.size() * sizeof(Vertex_POS_COLOR_UV0)});
}

void RGUITrailRenderMesh::SetIndexBufferData() {
    SharedIndices& indices = GetSharedIndices();
    indices.Extend(maxQualCount);
    const int indexCount = maxQualCount * kIndicesPerQuad;
    bakeMesh->SetIndexBufferParams(indexCount, host::IndexFormat::UInt32);
    bakeMesh->SetIndexBufferData(std::span(indices.bakeTriangles).first(indexCount));
    bakeMesh->SetSubMesh(0, {.indexStart = 0, .indexCount = indexCount, .baseVertex = 0},
                         RMesh::GetTrustedUpdateFlags());
}

void RGUITrailRenderMesh::UpdateMeshData() {
    if (!bakeMesh) return;
    if (RGUICore::IsBatchDrawing()) {
        // Only a flag is set, so several updates before the draw end in one upload of the latest
        // vertices.
        isNeedUpdateMeshDataInRBatch = true;
    } else if (RGLEngine::isUseRGLEngine) {
        UpdateMeshDataInGL();
    } else {
        UpdateMeshDataInDefault();
    }
}

void RGUITrailRenderMesh::UpdateMeshDataInRBatch() {
    // The flag is cleared even when there is no mesh, so a stale request can't reach a mesh built
    // later.
    if (!std::exchange(isNeedUpdateMeshDataInRBatch, false) || !bakeMesh) return;
    if (RGLEngine::isUseRGLEngine) {
        UpdateMeshDataInGL();
    } else {
        UpdateMeshDataInDefault();
    }
}

void RGUITrailRenderMesh::UpdateMeshDataInGL() {
    // Sends the whole array, not just the part a build touched.
    RGLUploads::UploadMeshVertexSubData(*bakeMesh, 0, 0, BytesOf(vertexDatas.AsSpan()));
}

void RGUITrailRenderMesh::UpdateMeshDataInDefault() {
    bakeMesh->SetVertexBufferData(vertexDatas.AsSpan(), 0, 0);
}

void RGUITrailRenderMesh::DestroyBakeMesh() {
    if (bakeMesh) {
        // Has to come first, while the mesh pointer is still valid for the batch to find its data
        // by.
        if (RGUICore::IsBatchDrawing()) RBatchDynamicBatch::RemoveMeshData(bakeMesh.Get());
        // The mesh lets go of the vertices before they are freed.
        if (host::Mesh* mesh = bakeMesh->GetHostMesh()) mesh->ReturnVertexData(0);
        bakeMesh->Destroy();
        bakeMesh = nullptr;
    }
    // Outside the branch, so the array and the pending flag are dealt with even when no mesh
    // exists.
    NativeMems::DisposeNativeArray(vertexDatas);
    isNeedUpdateMeshDataInRBatch = false;
}

void RGUITrailRenderMesh::Clear() {
    maxQualCount = vertexCount = dataStride = 0;
    DestroyBakeMesh();
}

}  // namespace skiff
