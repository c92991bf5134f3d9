#pragma once

#include <optional>
#include <span>
#include <vector>

#include "core/native_mems.h"
#include "host/math/color.h"
#include "host/math/geometry.h"
#include "host/math/rect.h"
#include "render/objects/rgui_vertex.h"

namespace skiff::host {
struct TextVertex;
}  // namespace skiff::host

namespace skiff {

/// Everything that a mesh's content depends on, in a fixed order: the key under which graphics share it.
class RGUIGraphicMeshIdentifier {
public:
    void Clear();
    void AddInt(int key) { ints.push_back(key); }
    void AddFloat(float value) { floats.push_back(value); }
    void AddVec2(Vector2 vec) { floats.insert(floats.end(), {vec.x, vec.y}); }
    void AddRect(const Rect& rect) { floats.insert(floats.end(), {rect.x, rect.y, rect.width, rect.height}); }
    void AddColor(const Color& color) { floats.insert(floats.end(), {color.r, color.g, color.b, color.a}); }

    int GetHashCode() const;
    /// Floats are compared to about six digits.
    bool Equals(const RGUIGraphicMeshIdentifier& other) const;

private:
    std::vector<int> ints;
    std::vector<float> floats;
};

/// The vertices and triangles of one graphic. Take one from `RGUIGraphicMeshPool`: its storage is a range of two
/// buffers that all such meshes share, so a pointer into it is good only until the next mesh is made.
///
/// Write between `BeginWrite` and `EndWrite`. What does not fit is dropped and logged. Batches assume that triangles
/// come as the quad writers make them, unless the canvas renderer is marked with `SetIsSkeleton`.
class RGUIGraphicMesh {
public:
    RGUIGraphicMesh() = default;
    RGUIGraphicMesh(const RGUIGraphicMesh&) = delete;
    RGUIGraphicMesh& operator=(const RGUIGraphicMesh&) = delete;
    virtual ~RGUIGraphicMesh() = default;

    /// Six for every four vertices, and a spare quad.
    static constexpr int IndexCapacityFor(int vertexCapacity) { return (vertexCapacity + 4) / 4 * 6; }

    /// Empties it for another user. Whoever still draws it under the old `meshID` stops.
    void Clear();
    /// The same, and gives up the storage.
    void ReleaseMesh();

    bool IsEmpty() const { return vertexCount < 1; }
    bool IsSharedMesh() const { return identifier != nullptr; }
    bool CheckIdentifier(const RGUIGraphicMeshIdentifier& other) const {
        return identifier && identifier->Equals(other);
    }
    int GetVertexCapacity() const { return vertexCapacity; }
    void SetUseVertexColor(bool value) { useVertexColor = value; }

    RGUIVertex* GetVerticesPtr() {
        return vertices.IsCreated() ? vertices.data() : vertexCombineBuffer->GetRealPtr(verticesPtrOffset);
    }
    /// Indices handed out for writing may become any triangles, so the mesh no longer vouches for them.
    int* GetIndicesPtr() {
        hasQuadIndices = false;
        return IndicesData();
    }
    const int* GetIndicesPtr() const { return const_cast<RGUIGraphicMesh&>(*this).IndicesData(); }
    // What was written.
    std::span<RGUIVertex> GetVertices() {
        return {vertexCount ? GetVerticesPtr() : nullptr, static_cast<std::size_t>(vertexCount)};
    }
    std::span<int> GetIndices() {
        return {indexCount ? GetIndicesPtr() : nullptr, static_cast<std::size_t>(indexCount)};
    }
    std::span<const int> GetIndices() const {
        return {indexCount ? GetIndicesPtr() : nullptr, static_cast<std::size_t>(indexCount)};
    }
    /// Whether the indices are those that the quad writers make, and only those: two triangles for each four
    /// vertices in turn, from the first. Two meshes that say so and have as many indices have the same indices.
    bool HasQuadIndices() const { return hasQuadIndices; }
    /// Unchecked.
    RGUIVertex GetVertex(int index) { return GetVerticesPtr()[index]; }

    void BeginWrite();
    void EndWrite();

    // These two leave the bounds and the transparency mark alone. The first makes a full `RGUIGraphicMeshSafe` grow.
    void AddVertex(const RGUIVertex& vertex);
    void AddVertex(const Vector4& position, const Color& color, const Vector4& uv);

    void WriteUIVertex(const Vector4& position, const Color& color, const Vector4& uv);
    void WriteVertPosColorUV0(const Vector4& position, const Color& color, const Vector4& uv0) {
        WriteUIVertex(position, color, uv0);
    }
    void WriteVertPosColorUV0(const Vector3& position, const Color& color, Vector2 uv0) {
        WriteUIVertex(Vector4(position), color, Vector4(uv0));
    }
    void CalcBounds(const Vector4& position);
    // An index outside the capacity is ignored.
    void SetVertex(int index, const RGUIVertex& vertex);
    void SetVertex(int index, const Vector4& position, const Color& color, const Vector4& uv) {
        SetVertex(index, {position, color, uv});
    }

    void AddIndex(int index);
    void WriteTriangleIndices(int idx0, int idx1, int idx2);

    // Four corners, clockwise from the lower left, and their two triangles. A quad fits whole or not at all.
    void WriteQuad(Vector2 posMin, Vector2 posMax, const Color& color, Vector2 uvMin, Vector2 uvMax);
    void WriteQuad(std::span<const Vector3, 4> quadPositions, const Color& color, std::span<const Vector3, 4> quadUVs);
    /// Makes a full `RGUIGraphicMeshSafe` grow.
    void WriteRGUIVertexQuadPosColorUV0(std::span<const RGUIVertex, 4> verts);
    /// The same for each whole quad of `verts` in turn, as one copy when they all fit.
    void WriteRGUIVertexQuadsPosColorUV0(std::span<const RGUIVertex> verts);
    /// A text layout's quads, converted as `ConvertTextVertices` converts them, in one pass with the bounds and the
    /// mark: what writing the converted list with `WriteRGUIVertexQuadsPosColorUV0` leaves. False, with nothing
    /// written, when they do not all fit.
    bool WriteTextQuads(std::span<const host::TextVertex> layout, float unitsPerPixel);
    /// As meshes take them: the position scaled, with w 0; the colour through `RGUICore::ConvertColor`; the uv with z
    /// and w 0. `to` has room for all of them.
    static void ConvertTextVertices(std::span<const host::TextVertex> layout, float unitsPerPixel, RGUIVertex* to);
    /// From four vertices with a `position`, a `Color32 color` and a `uv` of two or four components.
    template <class Vertex>
    void WriteUIVertexQuadPosColorUV0(const Vertex* verts) {
        const auto convert = [verts](int i) {
            return RGUIVertex{Vector4(verts[i].position), verts[i].color.ToColor(), Vector4(verts[i].uv)};
        };
        AppendQuad({{convert(0), convert(1), convert(2), convert(3)}});
    }

    /// Replaces the vertices, and leaves the indices and the bounds.
    void SetVertexBufferData(std::span<const Vector3> poss, std::span<const Color32> colors,
                             std::span<const Vector2> uvs, bool isTransparent, bool useColors);

    int vertexCount = 0;
    int indexCount = 0;
    /// Rises with every `Clear`.
    uint32_t meshID = 0;
    /// No vertex written since `BeginWrite` can be seen.
    bool isTransparentMesh = false;
    /// Without it, the whole mesh has its canvas renderer's colour.
    bool useVertexColor = false;

protected:
    // These two fill the bytes after the flags above, which keeps a mesh to 128 bytes: thousands of them wait at once
    // for texts that may come back.
    bool hasQuadIndices = true;

private:
    bool isHandedOut = false;

public:
    int vertexCapacity = 0;
    /// As of `EndWrite`.
    Bounds bounds;

protected:
    /// Gives the mesh arrays of its own, keeping what was written.
    void Reallocate(int capacity);

    int indexCapacity = 0;
    // Only a mesh that can grow has these.
    NativeArray<RGUIVertex> vertices;
    NativeArray<int> indices;

private:
    friend class RGUIGraphicMeshPool;

    static inline std::optional<NativeArrayCombineBuffer<RGUIVertex>> vertexCombineBuffer;
    static inline std::optional<NativeArrayCombineBuffer<int>> indexCombineBuffer;

    void TakeSharedStorage(int capacity);
    void GrowFor(int newVertices);
    /// Logs when the answer is no.
    bool HasRoom(int newVertices, int newIndices) const;
    void Account(const RGUIVertex& vertex);
    void AppendQuad(std::span<const RGUIVertex, 4> quad);
    class QuadBounds;
    bool HasRoomForQuads(int count) const;
    /// Writes the triangles of `count` vertices written after the last, in whole quads, and counts them in.
    void TakeQuads(int count, const QuadBounds& bounds, bool isVisible);

    int* IndicesData() {
        return indices.IsCreated() ? indices.data() : indexCombineBuffer->GetRealPtr(indicesPtrOffset);
    }
    /// Kept by every writer of indices, for the batches, which need not copy such indices again where they lie.
    void WritesQuadIndices() { hasQuadIndices = hasQuadIndices && vertexCount * 6 == indexCount * 4; }

    int verticesPtrOffset = 0;
    int indicesPtrOffset = 0;
    Vector2 writtenMin;
    Vector2 writtenMax;

    // The pool's bookkeeping.
    RGUIGraphicMeshIdentifier* identifier = nullptr;
    int refCount = 0;
    /// When its last user let go, or `kInUse` since it was taken. Not 0 for in use, as frame time 0 is a time.
    float lastReleaseTime = 0;
    static constexpr float kInUse = -1;
};
static_assert(sizeof(RGUIGraphicMesh) == 128);

/// A mesh with arrays of its own, for scratch work and for what is too large to pool. It may be a plain member or a
/// static, but must outlive any canvas renderer that it is given to.
class RGUIGraphicMeshSafe final : public RGUIGraphicMesh {
public:
    explicit RGUIGraphicMeshSafe(int capacity = 8) { Reallocate(capacity); }

    /// Makes room for at least this many vertices.
    void EnsureCapacity(int capacity);
    /// Replaces the indices, however many they are.
    void SetTriangles(std::span<const int> triangles);
};

}  // namespace skiff
