#pragma once

#include <ranges>

#include "host/gfx/mesh.h"
#include "render/objects/render_object.h"

namespace skiff {

/// A host mesh of its own, with its place among a model's levels of detail. What batching and culling ask for every
/// frame is kept here. Writes answer false, as the host mesh does, when the data does not fit.
class RMesh final : public RObject {
public:
    /// The levels of one model are neighbours in the level-of-detail table, from a multiple of this on.
    static constexpr int MaxMeshLod = 3;

    RMesh();
    /// The mesh at `meshIndex` of the level-of-detail table.
    RMesh(int meshIndex, int lodLevel);

    host::Mesh* GetHostMesh() const { return mesh.Get(); }

    /// Zero until it is set, whatever the vertices.
    const Bounds& GetBounds() const { return m_bounds; }
    void SetBounds(const Bounds& bounds);

    bool SetVertexBufferParams(int vertexCount, std::span<const host::VertexAttributeDescriptor> attributes) {
        return mesh->SetVertexBufferParams(vertexCount, attributes);
    }
    bool SetIndexBufferParams(int indexCount, host::IndexFormat format) {
        return mesh->SetIndexBufferParams(indexCount, format);
    }
    /// Both at once, for a mesh that is filled once, in one device buffer (see `host::Mesh::SetBufferParams`); apart
    /// while a web page draws, since its GL never lets indices share a buffer with vertices. `indices`, unless empty,
    /// are all of them, written with the sizing.
    bool SetBufferParams(int vertexCount, std::span<const host::VertexAttributeDescriptor> attributes, int indexCount,
                         host::IndexFormat format, ByteSpan indices = {});
    /// `meshBufferStart` counts elements of `data`.
    template <std::ranges::contiguous_range Range>
    bool SetVertexBufferData(const Range& data, int meshBufferStart = 0, int stream = 0) {
        return mesh->SetVertexBufferData(BytesOf(data), ByteOffset<Range>(meshBufferStart), stream);
    }
    template <std::ranges::contiguous_range Range>
    bool SetIndexBufferData(const Range& data, int meshBufferStart = 0) {
        return mesh->SetIndexBufferData(BytesOf(data), ByteOffset<Range>(meshBufferStart));
    }
    bool SetSubMesh(int index, const host::SubMeshDescriptor& descriptor,
                    host::MeshUpdateFlags flags = host::MeshUpdateFlags::Default);
    /// For sub-mesh 0, the count last given to `SetSubMesh`.
    int GetIndexCount(int subMesh) const { return subMesh == 0 ? index0Count : mesh->GetIndexCount(subMesh); }
    /// The flags for a mesh that the engine built itself: the host checks it on the inside network only.
    static host::MeshUpdateFlags GetTrustedUpdateFlags();

    bool SetVertices(std::span<const Vector3> positions) { return mesh->SetVertices(positions); }
    bool SetUVs(int channel, std::span<const Vector2> uvs) { return mesh->SetUVs(channel, uvs); }
    bool SetIndices(std::span<const int> indices, host::MeshTopology topology, int subMesh = 0,
                    bool calculateBounds = true, int baseVertex = 0) {
        return mesh->SetIndices(indices, topology, subMesh, calculateBounds, baseVertex);
    }
    bool SetTriangles(std::span<const int> indices, int subMesh = 0, bool calculateBounds = true, int baseVertex = 0) {
        return SetIndices(indices, host::MeshTopology::Triangles, subMesh, calculateBounds, baseVertex);
    }
    void SetBindposes(std::span<const Matrix4x4> poses) { mesh->SetBindposes(poses); }
    void MarkDynamic() { mesh->MarkDynamic(); }

    /// Also clears the particle flags. The bounds, `GetIndexCount(0)` and the counted memory stay.
    void Clear();
    void Clear(bool keepVertexLayout) { mesh->Clear(keepVertexLayout); }
    /// Counts the mesh's bytes, in place of those of an earlier call.
    void UploadMeshData(bool markNoLongerReadable, MemoryTag tag);

    int GetVertexCount() const { return mesh->GetVertexCount(); }
    host::IndexFormat GetIndexFormat() const { return mesh->GetIndexFormat(); }
    bool IsReadable() const { return mesh->IsReadable(); }
    bool HasVertexAttribute(host::VertexAttribute attribute) const { return mesh->HasVertexAttribute(attribute); }
    std::span<const host::VertexAttributeDescriptor> GetVertexAttributes() const { return mesh->GetVertexAttributes(); }
    std::vector<Vector3> GetVertices() const { return mesh->GetVertices(); }
    std::vector<int> GetTriangles() const { return mesh->GetTriangles(); }
    /// For `GetVertexData` and `GetIndexData` of a readable mesh.
    const host::Mesh& AcquireReadOnlyMeshData() const { return *mesh; }
    uint32_t GetNativeVertexBufferPtr(int stream) const { return mesh->GetNativeVertexBufferId(stream); }
    uint32_t GetNativeIndexBufferPtr() const { return mesh->GetNativeIndexBufferId(); }
    /// In bytes; the indices may follow the vertices in one buffer.
    int GetNativeIndexBufferOffset() const { return static_cast<int>(mesh->GetNativeIndexBufferOffset()); }

    int GetLodLevel() const { return lodLevel; }
    /// The model's mesh at the nearest level that it has, going from the wanted one towards full detail; its
    /// `GetLodLevel` tells which. While that is loading, this mesh. Use the result for one draw only.
    RMesh& GetTempLodMesh(int wantedLevel);

    /// The batch renderer skips a particle mesh that has nothing to draw.
    bool IsParticleMesh() const { return isParticleMesh; }
    bool IsParticleCanDraw() const { return isParticleCanDraw; }
    /// Makes it a particle mesh, which has particles to draw or not.
    void SetParticleCanDraw(bool canDraw);

private:
    void ClearParticleFlags();

    template <class Range>
    static std::size_t ByteOffset(int element) {
        return static_cast<std::size_t>(element) * sizeof(std::ranges::range_value_t<Range>);
    }

    void OnDestroy() override;
    host::Object* GetHostObject() const override { return mesh.Get(); }

    Ref<host::Mesh> mesh;
    Bounds m_bounds{};
    bool isParticleMesh = false;
    bool isParticleCanDraw = false;
    int index0Count = 0;
    int lodLevel = 0;
    /// The table index of the model's level 0; negative for a mesh that is in no model's group.
    int meshIndex0 = -1;
};

/// Keeps the meshes of a game run.
class RMeshs {
public:
    static void Initialize();
    static void OnGameStop();
};

}  // namespace skiff
