/*
 * Turns one record of a native-data buffer into a device mesh. `CreateMesh` copies the header out,
 * `ReadMesh` uses its flags to choose the vertex layout and to refuse vertex types that cannot be
 * stored, `ReadBlocks` cuts the rest into views of the buffer, and `Fill` hands those to the mesh.
 * The stream position links the steps: each read starts where the last one ended. A `ReadError`
 * thrown on the way is caught in `CreateMesh`, which logs it and returns a result without a mesh.
 */
#include "render/objects/mesh_record.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "host/base/log.h"
#include "render/objects/vertex_layout.h"

namespace skiff {
namespace {

// Copied from the stream as raw bytes, so the order and sizes of the fields are the record format
// itself. Seven fields take four bytes each and the two vectors twelve each: 28 + 24 = 52, which
// the assertion below holds fixed.
struct Header {
    int32_t meshIndex;
    int32_t vertexCount;
    int32_t indexCount;
    VertexAttributeFlag attributeFlag;
    int32_t indexFormat;
    Vector3 center;
    Vector3 size;
    int32_t readable;
    VertexFormatType vertexFormat;

    bool HasWideIndices() const { return indexFormat != 0; }
};
static_assert(sizeof(Header) == 52);

/// What follows the header, in place but for the matrices, which may lie unaligned.
struct Blocks {
    std::array<ByteSpan, host::Mesh::kMaxStreams> streams;
    ByteSpan indices;
    std::span<const Matrix4x4> bindposes;
};

/// The bind poses of skinned records pass through these, one array for each count below 100, so that a warm load
/// allocates none. A larger count gets an array of its own, which lasts until the next one.
std::span<const Matrix4x4> ReadBindPoses(MemStream& stream) {
    constexpr int kScratchCounts = 100;
    static std::array<std::vector<Matrix4x4>, kScratchCounts> scratch;
    static std::vector<Matrix4x4> large;
    const int count = stream.ReadInt();
    if (count < 0 || count >= kScratchCounts) {
        large = stream.ReadArray<Matrix4x4>(count);
        return large;
    }
    // The returned span looks into this static array, which the next record with the same count
    // overwrites. Use it up before another record is read.
    std::vector<Matrix4x4>& poses = scratch[count];
    const ByteSpan bytes = stream.ReadSpan(int64_t{count} * int64_t{sizeof(Matrix4x4)});
    poses.resize(count);
    // An empty vector may have a null `data()`, which `memcpy` must not be given even for zero
    // bytes.
    if (count > 0) std::memcpy(poses.data(), bytes.data(), bytes.size());
    return poses;
}

struct Names {
    std::string_view bundle;
    std::string_view asset;
};

// An unknown flag combination is logged only the first time it turns up, with the names of the
// record that had it. Later records with the same flags get `None` silently.
MeshVertexStructType GetVertexStructType(VertexAttributeFlag attributeFlag, const Names& names) {
    static std::unordered_set<VertexAttributeFlag> reported;
    const MeshVertexStructType type = FindVertexStructType(attributeFlag);
    if (type == MeshVertexStructType::None && reported.insert(attributeFlag).second) {
        Log::Error("[RGUIMeshs] GetVertexStructType BigBug!!!!  未指定对应的结构体 {0}, {1}, {2}", names.bundle,
                   names.asset, ToUnderlying(attributeFlag));
    }
    return type;
}

void LogUnstoredType(VertexFamily family, MeshVertexStructType type, const Names& names) {
    Log::Error(family == VertexFamily::Particle
                   ? "[RGUIMeshs] InternalSetParticleVertexBufferData, 未正确处理对应的类型：{0}"
                   : "[RGUIMeshs] InternalSetDynamicBatchVertexBufferData, 未正确处理对应的类型：{0}",
               type);
    Log::Error("[RGUIMeshs] CreateMesh BigBug!!!!  未正确设置SetVertexBufferData: {0}, {1}, {2}", names.bundle,
               names.asset, type);
}

std::string Describe(const VertexLayout& layout) {
    std::string text;
    for (const host::VertexAttributeDescriptor& each : layout.GetAttributes()) {
        text += Format("({0} {1}x{2} stream {3})", each.attribute, each.format, each.dimension, each.stream);
    }
    return text;
}

template <class Index>
ByteSpan ReadIndices(MemStream& stream, const Header& header) {
    // The product is taken in 64 bits because the count comes from the record: 600,000,000 indices
    // of four bytes make 2,400,000,000, more than an `int` can hold.
    const ByteSpan bytes = stream.ReadSpan(int64_t{header.indexCount} * int64_t{sizeof(Index)});
    Index highest = 0;
    for (std::size_t at = 0; at < bytes.size(); at += sizeof(Index)) {
        Index index;
        // Copied out because the span may start at an address that is not aligned for `Index`.
        std::memcpy(&index, bytes.data() + at, sizeof(Index));
        highest = std::max(highest, index);
    }
    // Checking the highest index covers the rest: for 0, 2, 1 only 2 is compared with the vertex
    // count. With no indices `highest` stays 0, which would name a missing vertex in a mesh of
    // none, so the check is left out.
    if (!bytes.empty()) MemStream::CheckIndex(highest, header.vertexCount, "vertex");
    return bytes;
}

// The order of reads is the order in the record: vertex streams, indices, bind poses. A stream
// with a stride of 0 takes no bytes and gives an empty span, which `Fill` passes over.
Blocks ReadBlocks(MemStream& stream, const Header& header, const VertexLayout& layout) {
    Blocks blocks;
    for (int i = 0; i < host::Mesh::kMaxStreams; ++i) {
        blocks.streams[i] = stream.ReadSpan(int64_t{header.vertexCount} * layout.GetStride(i));
    }
    blocks.indices =
        header.HasWideIndices() ? ReadIndices<uint32_t>(stream, header) : ReadIndices<uint16_t>(stream, header);
    // Only records with the bone flag carry a matrix count. Reading one for the others would
    // consume bytes behind the record and falsify the size that `CreateMesh` reports.
    if (HasAny(header.attributeFlag, VertexAttributeFlag::Bone)) {
        blocks.bindposes = ReadBindPoses(stream);
    }
    return blocks;
}

bool Fill(RMesh& mesh, const Header& header, const VertexLayout& layout, const Blocks& blocks, MemoryTag memoryTag) {
    // Only the value 1 keeps a readable copy; 0 and any other value drop it.
    const bool markNoLongerReadable = header.readable != 1;
    // Told beforehand, the host never makes the copy that it would have to drop.
    if (markNoLongerReadable) mesh.GetHostMesh()->UploadMeshData(true);

    const auto indexFormat = header.HasWideIndices() ? host::IndexFormat::UInt32 : host::IndexFormat::UInt16;
    // Sets the vertex count, layout and index format first, since the stream uploads below fill
    // the buffers described here.
    if (!mesh.SetBufferParams(header.vertexCount, layout.GetAttributes(), header.indexCount, indexFormat,
                              blocks.indices))
        return false;
    for (int i = 0; i < host::Mesh::kMaxStreams; ++i) {
        if (!blocks.streams[i].empty() && !mesh.SetVertexBufferData(blocks.streams[i], 0, i)) return false;
    }

    const Bounds bounds = Bounds::FromCenterSize(header.center, header.size);
    if (!mesh.SetSubMesh(0, {.indexCount = header.indexCount, .bounds = bounds}, host::MeshUpdateFlags::SkipAll)) {
        return false;
    }
    // Empty for a record without the bone flag.
    mesh.SetBindposes(blocks.bindposes);
    mesh.SetBounds(bounds);
    mesh.UploadMeshData(markNoLongerReadable, memoryTag);
    return true;
}

Ref<RMesh> ReadMesh(MemStream& stream, const Header& header, const Names& names, bool isLog, MemoryTag memoryTag) {
    const VertexLayout& layout = VertexLayout::Get(header.attributeFlag, header.vertexFormat);
    const MeshVertexStructType type = GetVertexStructType(header.attributeFlag, names);
    if (isLog) {
        Log::Error("[RGUIMeshs] CreateMesh: {0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}", names.bundle, names.asset,
                   stream.position, header.vertexCount, header.indexCount, ToUnderlying(header.attributeFlag),
                   header.indexFormat, Describe(layout), type);
    }
    // Both refusals return before `ReadBlocks`, so the stream still stands right behind the header
    // and the reported byte size is 0.
    if (type == MeshVertexStructType::None) return nullptr;
    if (const VertexFamily family = GetVertexFamily(header.attributeFlag, header.vertexFormat);
        !IsStoredBy(family, type)) {
        LogUnstoredType(family, type, names);
        return nullptr;
    }

    const Blocks blocks = ReadBlocks(stream, header, layout);
    // The second argument is the remainder by `MaxMeshLod`, so the indexes 0 and `MaxMeshLod` both
    // give 0.
    const Ref<RMesh> mesh = MakeRef<RMesh>(header.meshIndex, header.meshIndex % RGUIMeshs::MaxMeshLod);
    if (SystemInfos::GetIsDebugMode()) mesh->SetName(names.asset);
    if (Fill(*mesh, header, layout, blocks, memoryTag)) return mesh;
    // Leaving by the exception would only drop this reference; render objects are ended with
    // `Destroy`.
    mesh->Destroy();
    throw ReadError("the device refused its data");
}

}  // namespace

RGUIMeshs::Result RGUIMeshs::CreateMesh(ByteSpan nativeData, int offset, std::string_view meshAbName,
                                        std::string_view meshAssetName, bool isLog, MemoryTag memoryTag) {
    Result result;
    try {
        MemStream stream(nativeData);
        stream.position = offset;
        const auto header = stream.Read<Header>();
        const int blocksStart = stream.position;
        // Stored before the blocks are read, so that a record that fails later still tells which
        // mesh it was.
        result.meshIndex = header.meshIndex;
        result.mesh = ReadMesh(stream, header, {meshAbName, meshAssetName}, isLog, memoryTag);
        // With an offset of 100 the header ends at 152; if the last block ends at 1152, the size
        // is 1000. A `ReadError` skips this line and leaves 0.
        result.meshByteSize = stream.position - blocksStart;
    } catch (const ReadError& error) {
        Log::Error("[RGUIMeshs] CreateMesh: {0}, {1} is damaged: {2}", meshAbName, meshAssetName, error.what());
    }
    return result;
}

}  // namespace skiff
