#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/native_mems.h"
#include "host/base/enum_names.h"
#include "host/base/ref.h"
#include "host/gfx/mesh.h"
#include "host/math/geometry.h"

namespace skiff {

class RMesh;

/// A small readable mesh made ready to be copied into every particle slot of a system: its layout resolved, and
/// pointers to its positions, normals, colours and uv0 in its CPU copy. It holds the mesh, so those stay valid while
/// it lives. Shared per mesh and counted by `MulParticleMeshDataPool`.
class MulParticleMeshData {
public:
    /// Bits of the attributes that the source layouts count.
    struct VertexAttributeFlag {
        static constexpr int32_t Normal = 1;
        static constexpr int32_t Color = 2;
        static constexpr int32_t Tangent = 4;
        static constexpr int32_t UV0 = 8;
        static constexpr int32_t UV1 = 16;
    };
    /// The source layouts a particle mesh may have: floats in one stream, the position first.
    SKIFF_MEMBER_ENUM(VertexStructType, int32_t, None = 0, MeshVertex_POS_NORMAL_UV0 = 1,
                      MeshVertex_POS_NORMAL_TANGENT_UV0 = 2, MeshVertex_POS_NORMAL_TANGENT_UV0_UV1 = 3,
                      MeshVertex_POS_NORMAL_TANGENT_COLOR_UV0 = 4, MeshVertex_POS_NORMAL_COLOR_UV0 = 5,
                      MeshVertex_POS_COLOR_UV0 = 6, MeshVertex_POS_UV0 = 7);

    void SetBaseMesh(const Ref<RMesh>& mesh);
    bool HasColor() const { return (attributeFlag & VertexAttributeFlag::Color) != 0; }
    bool HasNormal() const { return (attributeFlag & VertexAttributeFlag::Normal) != 0; }
    void Clear();

    static int32_t CalcAttributeFlag(const RMesh& mesh);
    /// None, logged once per combination, for flags that no source layout has.
    static VertexStructType CalcVertexStructType(int32_t attributeFlag);
    /// Whether `mesh` can be a particle mesh, logged and cached per bundle and asset, so each is checked once per
    /// process. `debugName` names the node in the messages.
    static bool CheckParticleMeshVaild(std::string_view debugName, const RMesh* mesh, std::string_view abName,
                                       std::string_view assetName);
    /// Every attribute float32 in stream 0, of the dimensions and at the offsets of the source layout, and none that
    /// the layout lacks.
    static bool TryCheckVertexAttributeVaild(const RMesh& mesh);

    int32_t counter = 0;
    std::string abName;
    std::string assetName;
    Ref<RMesh> baseMesh;
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    // Into the mesh's CPU copy; null where it lacks the attribute.
    const float* posPtr = nullptr;
    const float* normalPtr = nullptr;
    const float* colorPtr = nullptr;
    const float* uv0Ptr = nullptr;
    /// Floats per source vertex.
    int32_t stride = 0;
    std::vector<uint16_t> triangles;
    int32_t attributeFlag = 0;
    VertexStructType structType = VertexStructType::None;

private:
    void ReadVertexData();
};

/// The one dynamic mesh that a billboard system draws: a copy of its particle mesh in every slot of its capacity.
/// It owns its vertex and index arrays, built once for the whole capacity; the simulation writes a frame's slots
/// front to back through the data pointers, and only that front part is uploaded and drawn. The mesh data is
/// borrowed: the renderer holds the reference.
class MulParticleRenderMesh {
public:
    SKIFF_MEMBER_ENUM(MulVertexStructType, int32_t, None = 0, MulMeshVertex_POS_COLOR_UV0 = 1,
                      MulMeshVertex_POS_NORMAL_COLOR_UV0 = 2, MulMeshVertex_POS_COLOR_UV0FLOAT4 = 3,
                      MulMeshVertex_POS_NORMAL_COLOR_UV0FLOAT4 = 4);
    /// A vertex total at which a system is better made another way.
    static constexpr int32_t kVertexWarningCount = 3000;

    MulParticleRenderMesh() = default;
    MulParticleRenderMesh(const MulParticleRenderMesh&) = delete;
    MulParticleRenderMesh& operator=(const MulParticleRenderMesh&) = delete;
    ~MulParticleRenderMesh() { DestroyBakeMesh(); }

    /// Builds the bake mesh for `maxParticleCount` slots, fixed to `bounds`. A capacity whose vertices would pass
    /// 16-bit indices is cut to what fits, logged once per asset.
    void SetMeshData(MulParticleMeshData* meshData, const Bounds& bounds, int32_t maxParticleCount, bool isUVFloat4);
    std::span<const host::VertexAttributeDescriptor> GetVertexBufferParams() const;
    /// First use of a slot: its colours, uv0 and normals from the particle mesh, once.
    void TryInit(int32_t index);
    /// The parts of a slot's first use, each writing whatever its state: the mesh's colours (white where it has
    /// none) and uv0, white and uv0, the mesh's normals (where both layouts have them).
    void InitUVColor(int32_t index);
    void InitUVDefaultColor(int32_t index);
    void InitNormal(int32_t index);
    /// Puts the slot's vertices on the emitter's origin.
    void SetSubParticleHide(int32_t particleID);
    /// After a frame's particles were written: uploads them, or leaves that to the batch renderer when it draws.
    void UpdateMeshData();
    /// The batch renderer's upload, bound to its `updateMeshAction`; nothing unless the system changed.
    void UpdateMeshDataInRBatch();
    void UpdateMeshDataInGL();
    void UpdateMeshDataInDefault();
    void DestroyBakeMesh();
    void Clear();

    /// The vertex array as bytes, for uploads and tests.
    std::span<const float> GetVertexFloats() const { return vertices.AsSpan(); }
    std::span<const uint16_t> GetIndices() const { return mulParticleIndexData.AsSpan(); }
    /// Floats per vertex of a layout.
    static int32_t GetStride(MulVertexStructType type);

    int32_t maxParticleCount = 0;
    int32_t vertexCount = 0;
    int32_t updateParticleCount = 0;
    int32_t lastSubMeshIndexCount = -1;
    Ref<RMesh> bakeMesh;
    int32_t memSize = 0;
    MulVertexStructType structType = MulVertexStructType::None;
    NativeArray<bool> isInitUVs;
    NativeArray<uint16_t> mulParticleIndexData;
    // Into `vertices`; null without a layout.
    float* dataPosPtr = nullptr;
    float* dataNormalPtr = nullptr;
    float* dataColorPtr = nullptr;
    float* dataUV0Ptr = nullptr;
    uint16_t* dataIndexPtr = nullptr;
    int32_t dataStride = 0;
    MulParticleMeshData* meshData = nullptr;
    bool isNeedUpdateMeshDataInRBatch = false;

private:
    bool IsSlotWritable(int32_t index) const;
    void SetVertexBufferData();
    void SetIndexBufferData();
    void UploadFront(bool throughGL);

    /// One array of whichever layout is in use, `dataStride` floats a vertex.
    NativeArray<float> vertices;
};

}  // namespace skiff
