#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/base/bytes.h"
#include "host/base/enum_names.h"
#include "host/bundle/asset_type.h"
#include "host/math/geometry.h"
#include "host/math/matrix.h"
#include "host/scene/object.h"

namespace skiff::host {

/// The value is the attribute's location in every shader.
enum class VertexAttribute : int {
    Position,
    Normal,
    Tangent,
    Color,
    TexCoord0,
    TexCoord1,
    TexCoord2,
    TexCoord3,
    TexCoord4,
    TexCoord5,
    TexCoord6,
    TexCoord7,
    BlendWeight,
    BlendIndices,
};
inline constexpr int kVertexAttributeCount = 14;

/// Shaders read every attribute as floats, except the blend indices, which must have an unsigned integer format.
SKIFF_ENUM(VertexFormat, int, Float32, Float16, UNorm8, SNorm8, UNorm16, SNorm16, UInt8, SInt8, UInt16, SInt16, UInt32,
           SInt32);

/// Bytes per component; 0 for an unknown format.
int GetVertexFormatSize(VertexFormat format);

/// The attributes of one stream lie in a vertex in the order in which they are listed, without gaps.
struct VertexAttributeDescriptor {
    VertexAttribute attribute = VertexAttribute::Position;
    VertexFormat format = VertexFormat::Float32;
    int dimension = 3;
    int stream = 0;

    bool operator==(const VertexAttributeDescriptor&) const = default;
};

enum class IndexFormat : int { UInt16, UInt32 };
enum class MeshTopology : int { Triangles, Lines, LineStrip, Points };

struct SubMeshDescriptor {
    int indexStart = 0;
    int indexCount = 0;
    MeshTopology topology = MeshTopology::Triangles;
    int baseVertex = 0;
    Bounds bounds{};
};

/// The work that an upload may skip. Indices are checked before every draw whatever the flags say.
SKIFF_FLAGS(MeshUpdateFlags, int, Default = 0, DontValidateIndices = 1, DontResetBoneBounds = 2,
            DontNotifyMeshUsers = 4, DontRecalculateBounds = 8, SkipAll = 15);

/// Vertices in up to three streams, indices and sub-meshes. Every write goes to the device at once, and also into a CPU
/// copy until `UploadMeshData(true)` drops that. The copy of a vertex stream, or of the indices, may live in memory
/// that the mesh's user keeps and lends it (`BorrowVertexData`, `BorrowIndexData`), so that bytes which the user has
/// already laid out are not stored twice. A write that does not fit is logged, changes nothing and returns false. A
/// sub-mesh that reaches past the indices or the vertices is not drawn.
class Mesh final : public NamedObject {
public:
    static constexpr int kMaxStreams = 3;
    /// A bundle's mesh: 32-bit float attributes in one stream, 32-bit indices and one sub-mesh of triangles.
    static const AssetType kAssetType;

    Mesh() = default;

    /// Indices and sub-meshes stay. So do the leading vertices of a readable mesh whose layout is unchanged.
    /// With `memory`, stream 0 borrows it as it is sized (see `BorrowVertexData`) instead of making a copy of its own:
    /// the stream's data, and what the device is given, are then the bytes that `memory` holds, even for an unchanged
    /// count. Refused, changing nothing, for a mesh that is not readable or a stream that the memory does not cover.
    bool SetVertexBufferParams(int count, std::span<const VertexAttributeDescriptor> layout,
                               std::span<uint8_t> memory = {});
    /// `bytes` need not be aligned; `BytesOf` makes them from typed vertices.
    bool SetVertexBufferData(ByteSpan bytes, std::size_t byteOffset = 0, int stream = 0);
    /// Zeroes the indices and leaves the sub-meshes as they are. With `memory`, the indices borrow it as they are sized
    /// (see `BorrowIndexData`) and start as the bytes it holds, which the device is given at once, in place of zeros
    /// that a write would replace. Refused, changing nothing, for a mesh that is not readable or memory too small.
    bool SetIndexBufferParams(int count, IndexFormat format, std::span<uint8_t> memory = {});
    /// Both of the above at once, for a mesh that is filled once: stream 0 and the indices then share one device
    /// buffer, the indices after the vertices, which saves a buffer and its driver object a mesh. Sizing either part
    /// anew later gives that part a buffer of its own and leaves the other where it is. `indices`, unless empty, must
    /// be all of them: the mesh starts with those instead of zeros, as if `SetIndexBufferData` had written them after,
    /// which saves a mesh without a CPU copy making and sending zeros that are overwritten at once.
    bool SetBufferParams(int vertexCount, std::span<const VertexAttributeDescriptor> layout, int indexCount,
                         IndexFormat format, ByteSpan indices = {});
    bool SetIndexBufferData(ByteSpan bytes, std::size_t byteOffset = 0);

    /// A mesh starts with one empty sub-mesh.
    int GetSubMeshCount() const { return static_cast<int>(subMeshes.size()); }
    void SetSubMeshCount(int count);
    /// Empty for an index that names none.
    SubMeshDescriptor GetSubMesh(int index) const;
    /// Unless `flags` says otherwise, refuses indices past the last vertex and works out the sub-mesh's bounds.
    bool SetSubMesh(int index, const SubMeshDescriptor& subMesh, MeshUpdateFlags flags = MeshUpdateFlags::Default);
    /// Whether all of its indices name vertices.
    bool IsSubMeshInRange(int index);
    int GetIndexCount(int subMesh) const { return GetSubMesh(subMesh).indexCount; }

    /// These set one attribute of a readable mesh and keep the others, all as 32-bit floats in one stream.
    /// `SetVertices` decides the number of vertices; the others must match it.
    bool SetVertices(std::span<const Vector3> positions);
    bool SetNormals(std::span<const Vector3> normals);
    bool SetUVs(int channel, std::span<const Vector2> uvs);
    /// Replaces the indices of one sub-mesh of a readable mesh.
    bool SetIndices(std::span<const int> indices, MeshTopology topology = MeshTopology::Triangles, int subMesh = 0,
                    bool calculateBounds = true, int baseVertex = 0);

    /// Drops vertices, indices and sub-meshes.
    void Clear(bool keepVertexLayout = true);
    /// Tells the device that the buffers made from now on will be written often.
    void MarkDynamic() { isDynamic = true; }
    /// With true, drops the CPU copy for good. Called first, it saves the later writes from making one.
    void UploadMeshData(bool markNoLongerReadable);
    bool IsReadable() const { return isReadable; }

    /// From now on the CPU copy of `stream` is the front of `memory`, which must cover the whole stream and hold what
    /// the device has (or is about to be given): its bytes become the stream's data as they stand, and the mesh's own
    /// copy is dropped. Writes to the stream land in that memory, and one whose bytes are already in place sends them
    /// without copying. The mesh lets go of the memory when the stream is sized anew (unless it is lent memory then) or
    /// dropped, or at `ReturnVertexData`, which the owner calls before it frees the memory, writes into it what it will
    /// not upload, or gives it to another use. Refused, changing nothing, for a mesh that is not readable or a stream
    /// that the memory does not cover.
    bool BorrowVertexData(std::span<uint8_t> memory, int stream = 0);
    /// Takes a copy of its own of what the borrowed memory holds. Nothing for a stream that borrows none.
    void ReturnVertexData(int stream = 0);
    bool IsBorrowingVertexData(int stream = 0) const;
    /// The same for the indices, which are let go of when they are sized anew or dropped, or at `ReturnIndexData`.
    bool BorrowIndexData(std::span<uint8_t> memory);
    void ReturnIndexData();
    bool IsBorrowingIndexData() const { return indexBuffer.borrowed; }

    int GetVertexCount() const { return vertexCount; }
    IndexFormat GetIndexFormat() const { return indexFormat; }
    std::span<const VertexAttributeDescriptor> GetVertexAttributes() const { return attributes; }
    bool HasVertexAttribute(VertexAttribute attribute) const { return FindAttribute(attribute) != nullptr; }
    int GetVertexStride(int stream) const;
    /// Within its stream; -1 when the mesh lacks the attribute.
    int GetVertexAttributeOffset(VertexAttribute attribute) const;

    /// The CPU copy, empty when the mesh is not readable. Its address stays until the buffer is resized or dropped, or
    /// borrowed memory is returned or exchanged.
    ByteSpan GetVertexData(int stream = 0) const;
    ByteSpan GetIndexData() const { return indexBuffer.GetData(); }
    /// Decoded from the CPU copy, whatever the format.
    std::vector<Vector4> GetAttributeValues(VertexAttribute attribute) const;
    std::vector<Vector3> GetVertices() const;
    /// The indices of every triangle sub-mesh, with their base vertex added.
    std::vector<int> GetTriangles() const;

    const Bounds& GetBounds() const { return bounds; }
    void SetBounds(const Bounds& value) { bounds = value; }
    void RecalculateBounds();

    std::span<const Matrix4x4> GetBindposes() const { return bindposes; }
    void SetBindposes(std::span<const Matrix4x4> poses) { bindposes.assign(poses.begin(), poses.end()); }

    /// GL names; 0 for a buffer that was never sized.
    uint32_t GetNativeVertexBufferId(int stream) const;
    uint32_t GetNativeIndexBufferId() const { return indexBuffer.name; }
    /// Where the indices start in that buffer, in bytes: past the vertices when they share stream 0's.
    std::size_t GetNativeIndexBufferOffset() const { return indexBuffer.offset; }

    /// For `Graphics`: binds the vertex array and gives the sub-mesh, or null when there is nothing safe to draw.
    const SubMeshDescriptor* BindForDraw(int subMesh);

private:
    struct Buffer {
        /// The CPU copy: `borrowed` when the mesh's user lends it memory, else `copy`.
        uint8_t* GetData() { return borrowed ? borrowed : copy.data(); }
        ByteSpan GetData() const { return borrowed ? ByteSpan(borrowed, size) : ByteSpan(copy); }

        uint32_t name = 0;
        /// Within the device buffer, which the indices may share with stream 0.
        std::size_t offset = 0;
        std::size_t size = 0;
        Bytes copy;
        uint8_t* borrowed = nullptr;
    };
    struct SubMesh {
        SubMeshDescriptor descriptor;
        /// The highest index in its range; -1 until that has been looked for.
        int64_t highestIndex = -1;
    };

    void FreeResources() override;
    bool Refuse(std::string_view reason) const;
    /// `lent`, unless null, becomes the buffer's CPU copy and what the device is given.
    void Allocate(Buffer& buffer, std::size_t size, bool keepContents, uint8_t* lent = nullptr);
    /// Sizes the CPU side; false when the buffer is dropped instead.
    bool Resize(Buffer& buffer, std::size_t size, bool keepContents, uint8_t* lent);
    /// What the device is first given for the buffer: its CPU copy, zeros for the indices of a mesh without one (stray
    /// indices could reach past the vertices), or nothing.
    ByteSpan InitialContents(const Buffer& buffer, Bytes& zeros) const;
    void CountUpload(const Buffer& buffer, std::size_t bytes) const;
    bool IsSharingDeviceBuffer() const { return indexBuffer.name != 0 && indexBuffer.name == streams[0].name; }
    /// Stream 0 and the indices, both sized, take one device buffer; the indices are `indices` unless those are empty.
    void PlaceTogether(ByteSpan indices);
    bool ValidateVertexParams(int count, std::span<const VertexAttributeDescriptor> layout, std::span<uint8_t> memory,
                              std::array<std::size_t, kMaxStreams>& sizes) const;
    bool ValidateIndexParams(int count, IndexFormat format) const;
    void TakeLayout(int count, std::span<const VertexAttributeDescriptor> layout);
    void TakeIndexFormat(IndexFormat format);
    static void Return(Buffer& buffer, bool keepContents);
    bool Borrow(Buffer& buffer, std::span<uint8_t> memory, std::string_view what);
    bool Write(Buffer& buffer, ByteSpan bytes, std::size_t byteOffset);
    bool SetFloatAttribute(VertexAttribute attribute, int dimension, ByteSpan values);
    std::vector<int> ReadIndices(const SubMeshDescriptor& subMesh) const;
    bool IsInRange(SubMesh& subMesh) const;
    bool FitsIndexBuffer(const SubMeshDescriptor& subMesh) const;
    ByteSpan GetIndexData(const SubMeshDescriptor& subMesh) const;
    const VertexAttributeDescriptor* FindAttribute(VertexAttribute attribute) const;
    void DescribeLayout(int baseVertex);

    std::vector<VertexAttributeDescriptor> attributes;
    std::array<Buffer, kMaxStreams> streams;
    Buffer indexBuffer;
    std::vector<SubMesh> subMeshes{1};
    std::vector<Matrix4x4> bindposes;
    Bounds bounds{};
    int vertexCount = 0;
    IndexFormat indexFormat = IndexFormat::UInt16;
    /// No index in the buffer is higher.
    uint32_t highestIndex = 0;
    uint32_t vertexArray = 0;
    /// The base vertex that the vertex array was described with; -1 when the layout has changed since.
    int describedBaseVertex = -1;
    /// The context's layout version of the draw offsets when the vertex array was last described.
    uint64_t describedOffsetsVersion = 0;
    bool isReadable = true;
    bool isDynamic = false;
    bool hasReportedRange = false;
};

/// Fills a mesh that is rebuilt every few frames, made dynamic at its first use, with one sub-mesh of these vertices
/// and 16- or 32-bit indices, bounded by the vertices' positions. `vertices` must not be empty.
template <class Vertices, class Indices>
void FillDynamicMesh(Ref<Mesh>& mesh, std::span<const VertexAttributeDescriptor> layout, const Vertices& vertices,
                     const Indices& indices) {
    using Index = typename Indices::value_type;
    static_assert(sizeof(Index) == 2 || sizeof(Index) == 4);
    if (!mesh) {
        mesh = MakeRef<Mesh>();
        mesh->MarkDynamic();
    }
    Vector3 low = vertices.front().position;
    Vector3 high = low;
    for (const auto& vertex : vertices) {
        low = Min(low, vertex.position);
        high = Max(high, vertex.position);
    }
    const int indexCount = static_cast<int>(indices.size());
    mesh->SetVertexBufferParams(static_cast<int>(vertices.size()), layout);
    mesh->SetVertexBufferData(BytesOf(vertices));
    mesh->SetIndexBufferParams(indexCount, sizeof(Index) == 2 ? IndexFormat::UInt16 : IndexFormat::UInt32);
    mesh->SetIndexBufferData(BytesOf(indices));
    mesh->SetSubMeshCount(1);
    mesh->SetSubMesh(0, {0, indexCount}, MeshUpdateFlags::DontRecalculateBounds);
    mesh->SetBounds(Bounds::FromMinMax(low, high));
}

}  // namespace skiff::host
