/*
 * Checks source meshes and lays out one copy of a mesh per particle in a single render mesh.
 * MulParticleMeshData sorts a mesh by its attributes into one of a fixed set of interleaved
 * layouts and points into its vertex bytes. MulParticleRenderMesh then allocates a slot of
 * vertices for each particle and writes the indices once, in SetMeshData, which has to come before
 * the rest. After that TryInit fills the colour, uv and normal of a slot on its first use, and an
 * update uploads the front slots and sets the index range to match. Apart from hiding a particle,
 * positions are not written here.
 */
#include "world/effects/particles/render_mesh.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <utility>

#include "core/logs.h"
#include "core/system_infos.h"
#include "host/base/bytes.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "render/batch/batch_engine.h"
#include "render/batch/dynamic_batch.h"
#include "render/objects/gl/gl_engine.h"
#include "render/objects/gl/uploads.h"
#include "render/objects/memory_tracker.h"
#include "render/objects/mesh.h"

namespace skiff {

namespace {

using host::VertexAttribute;
using host::VertexAttributeDescriptor;
using host::VertexFormat;
using Flag = MulParticleMeshData::VertexAttributeFlag;
using SourceType = MulParticleMeshData::VertexStructType;
using RenderType = MulParticleRenderMesh::MulVertexStructType;

/// The most vertices that 16-bit indices reach.
constexpr int32_t kMaxIndexedVertices = 65536;
/// A position has four floats in the render layouts; the fourth stays 0.
constexpr int kRenderPositionFloats = 4;

/// One source layout: its flags, its stride and where normal, colour and uv0 lie, in floats (-1 for none).
struct SourceLayout {
    SourceType type;
    // The sum of the flags of the attributes present. Position has no flag, so a layout of
    // position and uv0 alone has 8, and a normal on top of it makes 9.
    int32_t flags;
    int32_t stride;
    int32_t normal;
    int32_t color;
    int32_t uv0;
};

// The offsets and the stride follow from the dimensions in kSourceAttributes, and a new row must
// keep to them. With normal, tangent, colour and uv0 the colour starts at 3 + 3 + 4 = 10, uv0 at
// 14, and the stride is 16. The flags must be unique, since they are the key by which a mesh finds
// its layout.
constexpr std::array kSourceLayouts = {
    SourceLayout{SourceType::MeshVertex_POS_NORMAL_UV0, 9, 8, 3, -1, 6},
    SourceLayout{SourceType::MeshVertex_POS_NORMAL_TANGENT_UV0, 13, 12, 3, -1, 10},
    SourceLayout{SourceType::MeshVertex_POS_NORMAL_TANGENT_UV0_UV1, 29, 14, 3, -1, 10},
    SourceLayout{SourceType::MeshVertex_POS_NORMAL_TANGENT_COLOR_UV0, 15, 16, 3, 10, 14},
    SourceLayout{SourceType::MeshVertex_POS_NORMAL_COLOR_UV0, 11, 12, 3, 6, 10},
    SourceLayout{SourceType::MeshVertex_POS_COLOR_UV0, 10, 9, -1, 3, 7},
    SourceLayout{SourceType::MeshVertex_POS_UV0, 8, 5, -1, -1, 3},
};

// Gives null for None, which has no row; callers take null to mean that the vertices can't be
// read.
const SourceLayout* FindSourceLayout(SourceType type) {
    for (const SourceLayout& layout : kSourceLayouts) {
        if (layout.type == type) return &layout;
    }
    return nullptr;
}

/// The dimension each counted attribute has in every source layout, in the order they lie.
struct SourceAttribute {
    // The order of the rows matters: TryCheckVertexAttributeVaild adds up the dimensions in this
    // order to get the offset it expects for each attribute.
    VertexAttribute attribute;
    int32_t flag;
    int dimension;
};
constexpr std::array kSourceAttributes = {
    SourceAttribute{VertexAttribute::Position, 0, 3},
    SourceAttribute{VertexAttribute::Normal, Flag::Normal, 3},
    SourceAttribute{VertexAttribute::Tangent, Flag::Tangent, 4},
    SourceAttribute{VertexAttribute::Color, Flag::Color, 4},
    SourceAttribute{VertexAttribute::TexCoord0, Flag::UV0, 2},
    SourceAttribute{VertexAttribute::TexCoord1, Flag::UV1, 2},
};

// The render layouts, by `MulVertexStructType` less one.
constexpr VertexAttributeDescriptor kPosition{VertexAttribute::Position, VertexFormat::Float32, 4};
constexpr VertexAttributeDescriptor kNormal{VertexAttribute::Normal, VertexFormat::Float32, 3};
constexpr VertexAttributeDescriptor kColor{VertexAttribute::Color, VertexFormat::Float32, 4};
constexpr VertexAttributeDescriptor kUV0{VertexAttribute::TexCoord0, VertexFormat::Float32, 2};
// Only the first two floats come from the source's uv0; the init methods leave the other two as
// they are, 0 after allocation.
constexpr VertexAttributeDescriptor kUV0Float4{VertexAttribute::TexCoord0, VertexFormat::Float32, 4};
constexpr std::array<VertexAttributeDescriptor, 3> vertexAttributeDesc1{kPosition, kColor, kUV0};
constexpr std::array<VertexAttributeDescriptor, 4> vertexAttributeDesc2{kPosition, kNormal, kColor, kUV0};
constexpr std::array<VertexAttributeDescriptor, 3> vertexAttributeDesc3{kPosition, kColor, kUV0Float4};
constexpr std::array<VertexAttributeDescriptor, 4> vertexAttributeDesc4{kPosition, kNormal, kColor, kUV0Float4};

bool HasNormals(RenderType type) {
    return type == RenderType::MulMeshVertex_POS_NORMAL_COLOR_UV0 ||
           type == RenderType::MulMeshVertex_POS_NORMAL_COLOR_UV0FLOAT4;
}

host::MeshUpdateFlags UpdateFlags() {
    return SystemInfos::s_isInsideNetWork ? host::MeshUpdateFlags::Default : host::MeshUpdateFlags::SkipAll;
}

// What is remembered across all meshes for the life of the process. Nothing here empties it, so a
// verdict or a told message stays until the process ends.
struct MeshDataCaches {
    // Attribute flags to layout, filled from kSourceLayouts on the first lookup. Flags without a
    // layout are added as None when they are first met.
    std::map<int32_t, SourceType> attributeStructTypeDic;
    /// By bundle, then asset: a same-named mesh of another bundle is checked on its own.
    std::map<std::pair<std::string, std::string>, bool, std::less<>> meshVaildDic;
    /// Assets whose capacity was cut to fit 16-bit indices, told once each.
    std::map<std::string, bool, std::less<>> cutCapacity;
};

MeshDataCaches& GetCaches() {
    static MeshDataCaches caches;
    return caches;
}

void LogOnce(std::string_view text) {
    WebGLLogs::LogError(WebGLLogType::Error_One, text);
}

}  // namespace

// Sees only the attributes listed in kSourceAttributes. A mesh with bones or a third texture
// coordinate gets the same flags as one without, which is why the flags alone don't prove a
// layout.
int32_t MulParticleMeshData::CalcAttributeFlag(const RMesh& mesh) {
    int32_t flags = 0;
    for (const SourceAttribute& attribute : kSourceAttributes) {
        if (attribute.flag && mesh.HasVertexAttribute(attribute.attribute)) flags |= attribute.flag;
    }
    return flags;
}

MulParticleMeshData::VertexStructType MulParticleMeshData::CalcVertexStructType(int32_t attributeFlag) {
    auto& table = GetCaches().attributeStructTypeDic;
    if (table.empty()) {
        for (const SourceLayout& layout : kSourceLayouts) table.emplace(layout.flags, layout.type);
    }
    const auto found = table.find(attributeFlag);
    if (found != table.end()) return found->second;
    // Storing None makes the next lookup of these flags succeed above, so the error is logged once
    // per combination and not for each mesh.
    table.emplace(attributeFlag, VertexStructType::None);
    Log::Error("[MulParticleMeshData] GetVertexStructType BigBug!!!!  未指定对应的结构体 {0},", attributeFlag);
    return VertexStructType::None;
}

// Compares the real format, stream and offset of each attribute with the layout that the flags
// chose. The raw float pointers of ReadVertexData rely on exactly this arrangement.
bool MulParticleMeshData::TryCheckVertexAttributeVaild(const RMesh& mesh) {
    const host::Mesh& source = mesh.AcquireReadOnlyMeshData();
    const SourceLayout* layout = FindSourceLayout(CalcVertexStructType(CalcAttributeFlag(mesh)));
    if (!layout) return false;
    // Each counted attribute where the layout has it; anything else (a third texture coordinate, bones, a second
    // stream) would give the vertices another stride than the layout's.
    int offset = 0;
    // For flags 11 the walk expects position at byte 0 and normal at 12, skips the tangent, then
    // expects colour at 24 and uv0 at 40, which ends at the stride of 48 bytes.
    for (const SourceAttribute& expected : kSourceAttributes) {
        if (expected.flag && (layout->flags & expected.flag) == 0) continue;
        const auto& attributes = source.GetVertexAttributes();
        const auto it = std::ranges::find(attributes, expected.attribute, &VertexAttributeDescriptor::attribute);
        if (it == attributes.end() || it->format != VertexFormat::Float32 || it->dimension != expected.dimension ||
            it->stream != 0 ||
            source.GetVertexAttributeOffset(expected.attribute) != offset * static_cast<int>(sizeof(float))) {
            return false;
        }
        offset += expected.dimension;
    }
    // One attribute per flag bit plus the position, which has none: flags 11 have three bits set,
    // so the mesh must have exactly four attributes.
    return std::ssize(source.GetVertexAttributes()) == std::popcount(static_cast<uint32_t>(layout->flags)) + 1 &&
           source.GetVertexStride(0) == layout->stride * static_cast<int>(sizeof(float));
}

// The verdict is kept by bundle and asset name, not by mesh, so another mesh that comes under the
// same two names gets the first one's answer without a check. A null mesh fails before the cache
// is touched and leaves no verdict behind.
bool MulParticleMeshData::CheckParticleMeshVaild(std::string_view debugName, const RMesh* mesh, std::string_view abName,
                                                 std::string_view assetName) {
    if (!mesh) return false;
    auto& cache = GetCaches().meshVaildDic;
    const auto key = std::pair(std::string(abName), std::string(assetName));
    if (const auto found = cache.find(key); found != cache.end()) {
        if (!found->second && SystemInfos::s_isInsideNetWork)
            LogOnce(Format("[MulParticleMeshData] CheckParticleMeshVaild失败，请处理!!! {0}, {1}", debugName,
                           mesh->GetName()));
        return found->second;
    }
    bool valid = false;
    // The tests go from the layout to the index format to readability, and the first that fails is
    // the one reported. Readability comes before the attribute check because that check acquires
    // the mesh's data.
    const VertexStructType type = CalcVertexStructType(CalcAttributeFlag(*mesh));
    if (type == VertexStructType::None) {
        LogOnce(Format("[MulParticleMeshData] CheckParticleMeshVaild失败，不支持该顶点格式 {0}, {1}, {2}", debugName,
                       mesh->GetName(), EnumName(type)));
    } else if (mesh->GetIndexFormat() != host::IndexFormat::UInt16) {
        LogOnce(Format("[MulParticleMeshData] CheckParticleMeshVaild失败，仅支持UInt16: {0}, {1}", debugName,
                       mesh->GetName()));
    } else if (!mesh->IsReadable()) {
        LogOnce(Format("[MulParticleMeshData] CheckParticleMeshVaild失败，未开启readable {0}, {1}", debugName,
                       mesh->GetName()));
    } else if (TryCheckVertexAttributeVaild(*mesh)) {
        valid = true;
    } else {
        LogOnce(Format("[MulParticleMeshData] CheckParticleMeshVaild失败，BigBug!!! 顶点布局不对 {0}, {1}", debugName,
                       mesh->GetName()));
    }
    cache.emplace(key, valid);
    return valid;
}

// The order counts: the layout type follows from the flags, ReadVertexData needs the type to place
// its pointers, and the index count is the size of the triangle list it fills. A null mesh ends
// with no layout and all counts at 0.
void MulParticleMeshData::SetBaseMesh(const Ref<RMesh>& mesh) {
    baseMesh = mesh;
    attributeFlag = mesh ? CalcAttributeFlag(*mesh) : 0;
    structType = CalcVertexStructType(attributeFlag);
    ReadVertexData();
    indexCount = static_cast<int32_t>(triangles.size());
}

// The attribute pointers lead straight into the mesh's own bytes, so they hold only as long as
// `baseMesh` keeps that data. The indices are copied instead. Everything is reset first, so a mesh
// that can't be read leaves nothing of the one before.
void MulParticleMeshData::ReadVertexData() {
    posPtr = normalPtr = colorPtr = uv0Ptr = nullptr;
    stride = 0;
    vertexCount = 0;
    triangles.clear();
    if (!baseMesh) return;
    const host::Mesh& source = baseMesh->AcquireReadOnlyMeshData();
    vertexCount = source.GetVertexCount();
    if (const SourceLayout* layout = FindSourceLayout(structType)) {
        const ByteSpan bytes = source.GetVertexData(0);
        // With fewer bytes than the layout needs, the pointers stay null and the stride 0, while
        // the vertex count is still set. Users of the pointers therefore test them and not the
        // count.
        if (bytes.size() >= static_cast<size_t>(vertexCount) * layout->stride * sizeof(float)) {
            const auto* floats = reinterpret_cast<const float*>(bytes.data());
            posPtr = floats;
            normalPtr = layout->normal >= 0 ? floats + layout->normal : nullptr;
            colorPtr = layout->color >= 0 ? floats + layout->color : nullptr;
            uv0Ptr = layout->uv0 >= 0 ? floats + layout->uv0 : nullptr;
            stride = layout->stride;
        }
    }
    // Indices of another width are not converted. The triangle list then stays empty, the index
    // count becomes 0, and a render mesh built from this data draws nothing.
    if (source.GetIndexFormat() == host::IndexFormat::UInt16) {
        const ByteSpan indices = source.GetIndexData();
        triangles.resize(indices.size() / sizeof(uint16_t));
        std::memcpy(triangles.data(), indices.data(), triangles.size() * sizeof(uint16_t));
    }
}

// Drops the reference to the mesh together with the pointers into its bytes, since neither is of
// use without the other.
void MulParticleMeshData::Clear() {
    counter = 0;
    abName.clear();
    assetName.clear();
    baseMesh = nullptr;
    vertexCount = indexCount = stride = 0;
    posPtr = normalPtr = colorPtr = uv0Ptr = nullptr;
    triangles.clear();
    attributeFlag = 0;
    structType = VertexStructType::None;
}

// The stride in floats, which must equal the sum of the dimensions that GetVertexBufferParams
// describes: position 4, normal 3, colour 4 and four floats of uv make 15.
int32_t MulParticleRenderMesh::GetStride(MulVertexStructType type) {
    switch (type) {
        case MulVertexStructType::MulMeshVertex_POS_COLOR_UV0: return 10;
        case MulVertexStructType::MulMeshVertex_POS_NORMAL_COLOR_UV0: return 13;
        case MulVertexStructType::MulMeshVertex_POS_COLOR_UV0FLOAT4: return 12;
        case MulVertexStructType::MulMeshVertex_POS_NORMAL_COLOR_UV0FLOAT4: return 15;
        case MulVertexStructType::None: break;
    }
    return 0;
}

// The spans refer to constant arrays that last as long as the process, so a caller may keep them.
// None gives an empty span.
std::span<const VertexAttributeDescriptor> MulParticleRenderMesh::GetVertexBufferParams() const {
    switch (structType) {
        case MulVertexStructType::MulMeshVertex_POS_COLOR_UV0: return vertexAttributeDesc1;
        case MulVertexStructType::MulMeshVertex_POS_NORMAL_COLOR_UV0: return vertexAttributeDesc2;
        case MulVertexStructType::MulMeshVertex_POS_COLOR_UV0FLOAT4: return vertexAttributeDesc3;
        case MulVertexStructType::MulMeshVertex_POS_NORMAL_COLOR_UV0FLOAT4: return vertexAttributeDesc4;
        case MulVertexStructType::None: break;
    }
    return {};
}

// Builds the whole render mesh for up to `capacity` particles. `data` is kept as a plain pointer
// and read again by TryInit and the uploads, so it must outlive this mesh's use of it. Null data
// gives a mesh without vertices or indices.
void MulParticleRenderMesh::SetMeshData(MulParticleMeshData* data, const Bounds& bounds, int32_t capacity,
                                        bool isUVFloat4) {
    meshData = data;
    // No real index count is -1, so the first upload replaces the full index range that
    // SetIndexBufferData sets.
    lastSubMeshIndexCount = -1;
    vertexCount = data ? data->vertexCount : 0;
    maxParticleCount = std::max(capacity, 0);
    // The product is taken in 64 bits so that a large capacity can't wrap past the test. With 40
    // vertices per particle, 65536 / 40 gives 1638 particles, whose 65520 vertices still fit.
    if (vertexCount > 0 && static_cast<int64_t>(maxParticleCount) * vertexCount > kMaxIndexedVertices) {
        const int32_t fits = kMaxIndexedVertices / vertexCount;
        const std::string asset = data->abName + "/" + data->assetName;
        if (GetCaches().cutCapacity.emplace(asset, true).second) {
            WebGLLogs::LogError(WebGLLogType::Error_One,
                                Format("[MulParticleData] {0}: {1} particles of {2} vertices pass 16-bit indices, "
                                       "cut to {3}",
                                       asset, maxParticleCount, vertexCount, fits),
                                asset);
        }
        maxParticleCount = fits;
    }
    // Normals add 1 and a four-float uv adds 2 to the first layout's number, so normals with a
    // two-float uv give 2, and both together give 4.
    structType = static_cast<MulVertexStructType>(1 + (data && data->HasNormal() ? 1 : 0) + (isUVFloat4 ? 2 : 0));
    // DestroyBakeMesh frees the buffers of the earlier mesh but leaves the counts, the layout type
    // and the data pointer set above, which Clear would reset.
    if (bakeMesh) {
        Log::Error("[MulParticleData]SetMeshData: BigBug!!! 严重内存泄漏 {0}", bakeMesh->GetName());
        DestroyBakeMesh();
    }
    bakeMesh = MakeRef<RMesh>();
    bakeMesh->MarkDynamic();
    if (const auto layout = GetVertexBufferParams(); !layout.empty())
        bakeMesh->SetVertexBufferParams(maxParticleCount * vertexCount, layout);
    // The vertices come before the indices, and both before the upload: the batch registration and
    // the upload below work on what these two calls put in place.
    SetVertexBufferData();
    SetIndexBufferData();
    if (RBatchEngine::isUseRBatchDraw) {
        RBatchDynamicBatch::AddMeshData(bakeMesh.Get(), GetVertexBufferParams(), BytesOf(vertices.AsSpan()),
                                        mulParticleIndexData.AsSpan());
    }
    bakeMesh->SetBounds(bounds);
    bakeMesh->UploadMeshData(false, MemoryTag::Default);
    // Kept so that DestroyBakeMesh takes exactly the amount added here off the tracker again.
    memSize = bakeMesh->GetGraphicMem();
    RMemoryTracker::IncDebugGraphicMem(RMemoryTracker::DebugGraphicMemTag::ParticleSystemMesh, memSize);
    // One flag per slot, all false at first, because the new vertices hold zeros until TryInit has
    // filled them.
    isInitUVs = NativeMems::CreateNativeArray<bool>(maxParticleCount, Allocator::Persistent,
                                                    NativeArrayOptions::ClearMemory, NativeMems::MemTag::ParticleMesh);
    const int64_t total = static_cast<int64_t>(maxParticleCount) * vertexCount;
    if (total >= kVertexWarningCount && SystemInfos::s_isInsideNetWork) {
        WebGLLogs::LogError(
            WebGLLogType::Error_One,
            Format("[MulParticleData] 顶点总数超过3000，建议不要使用多粒子系统制作：{0}, 粒子:{1}, 顶点:{2}, 总数:{3}",
                   data && data->baseMesh ? data->baseMesh->GetName() : std::string(), maxParticleCount, vertexCount,
                   total));
    }
}

// Allocates the zeroed vertex array and sets the pointers to the first vertex's attributes. Any
// other vertex is reached by adding (slot × vertexCount + v) × dataStride floats, so with 4
// vertices and a stride of 13, vertex 1 of slot 2 is 117 floats on.
void MulParticleRenderMesh::SetVertexBufferData() {
    dataStride = GetStride(structType);
    dataPosPtr = dataNormalPtr = dataColorPtr = dataUV0Ptr = nullptr;
    if (dataStride == 0) return;
    vertices = NativeMems::CreateNativeArray<float>(maxParticleCount * vertexCount * dataStride, Allocator::Persistent,
                                                    NativeArrayOptions::ClearMemory, NativeMems::MemTag::ParticleMesh);
    bakeMesh->SetVertexBufferData(BytesOf(vertices.AsSpan()));
    // The mesh borrows the vertices as its CPU copy, so an upload sends them from where a frame wrote them, with no
    // copy of its own to fill first.
    const std::span<float> own = vertices.AsSpan();
    if (host::Mesh* mesh = bakeMesh->GetHostMesh(); mesh && !own.empty())
        mesh->BorrowVertexData({reinterpret_cast<uint8_t*>(own.data()), own.size_bytes()});
    // With normals a vertex holds position at 0, normal at 4, colour at 7 and uv at 11; without
    // them colour moves up to 4 and uv to 8.
    float* start = vertices.data();
    const bool normals = HasNormals(structType);
    dataPosPtr = start;
    dataNormalPtr = normals ? start + kRenderPositionFloats : nullptr;
    dataColorPtr = start + (normals ? 7 : 4);
    dataUV0Ptr = start + (normals ? 11 : 8);
}

// Repeats the source's triangles once per slot, shifted to that slot's vertices: with 4 vertices
// per particle, the triangle 0, 1, 2 becomes 12, 13, 14 in slot 3. The indices are not rewritten
// later; showing fewer particles only shortens the range that is drawn.
void MulParticleRenderMesh::SetIndexBufferData() {
    const int32_t perParticle = meshData ? meshData->indexCount : 0;
    const int32_t count = perParticle * maxParticleCount;
    mulParticleIndexData = NativeMems::CreateNativeArray<uint16_t>(
        count, Allocator::Persistent, NativeArrayOptions::ClearMemory, NativeMems::MemTag::ParticleMesh);
    dataIndexPtr = mulParticleIndexData.data();
    for (int32_t slot = 0; slot < maxParticleCount; ++slot) {
        for (int32_t j = 0; j < perParticle; ++j) {
            mulParticleIndexData[slot * perParticle + j] =
                static_cast<uint16_t>(slot * vertexCount + meshData->triangles[j]);
        }
    }
    bakeMesh->SetIndexBufferParams(count, host::IndexFormat::UInt16);
    bakeMesh->SetIndexBufferData(mulParticleIndexData.AsSpan());
    bakeMesh->SetSubMesh(0, {.indexStart = 0, .indexCount = count}, UpdateFlags());
}

bool MulParticleRenderMesh::IsSlotWritable(int32_t index) const {
    return index >= 0 && index < maxParticleCount && meshData && dataPosPtr;
}

// Fills what a slot takes unchanged from the source mesh, once per slot. Later calls return at the
// flag, so values written to the slot since then are kept. Positions are not touched.
void MulParticleRenderMesh::TryInit(int32_t index) {
    if (!IsSlotWritable(index) || isInitUVs[index]) return;
    if (meshData->HasColor()) {
        InitUVColor(index);
    } else {
        InitUVDefaultColor(index);
    }
    if (meshData->HasNormal()) InitNormal(index);
    isInitUVs[index] = true;
}

void MulParticleRenderMesh::InitUVColor(int32_t index) {
    // Without source colours the slot turns white instead. A slot that can't be written goes the
    // same way and is turned down there.
    if (!IsSlotWritable(index) || !meshData->colorPtr) return InitUVDefaultColor(index);
    const MulParticleMeshData& source = *meshData;
    for (int32_t v = 0; v < vertexCount; ++v) {
        const int32_t to = (index * vertexCount + v) * dataStride, from = v * source.stride;
        std::copy_n(source.colorPtr + from, 4, dataColorPtr + to);
        if (source.uv0Ptr) std::copy_n(source.uv0Ptr + from, 2, dataUV0Ptr + to);
    }
}

void MulParticleRenderMesh::InitUVDefaultColor(int32_t index) {
    if (!IsSlotWritable(index)) return;
    const MulParticleMeshData& source = *meshData;
    for (int32_t v = 0; v < vertexCount; ++v) {
        const int32_t to = (index * vertexCount + v) * dataStride, from = v * source.stride;
        std::fill_n(dataColorPtr + to, 4, 1.0f);
        // A source without uv0 leaves the slot's uv at what it held, which is 0 after allocation.
        if (source.uv0Ptr) std::copy_n(source.uv0Ptr + from, 2, dataUV0Ptr + to);
    }
}

void MulParticleRenderMesh::InitNormal(int32_t index) {
    if (!IsSlotWritable(index) || !dataNormalPtr || !meshData->normalPtr) return;
    const MulParticleMeshData& source = *meshData;
    for (int32_t v = 0; v < vertexCount; ++v)
        std::copy_n(source.normalPtr + v * source.stride, 3, dataNormalPtr + (index * vertexCount + v) * dataStride);
}

// Moves all of the particle's vertices to one point, so its triangles have no area and draw
// nothing while the slot keeps its place in the index range. The change shows after the next
// upload that covers the slot.
void MulParticleRenderMesh::SetSubParticleHide(int32_t particleID) {
    if (particleID < 0 || particleID >= maxParticleCount || !dataPosPtr) return;
    for (int32_t v = 0; v < vertexCount; ++v)
        std::fill_n(dataPosPtr + (particleID * vertexCount + v) * dataStride, 3, 0.0f);
}

// With batch drawing on, this only notes that new vertices are waiting and tells the mesh whether
// it has anything to draw; the upload waits for UpdateMeshDataInRBatch. Otherwise it uploads at
// once.
void MulParticleRenderMesh::UpdateMeshData() {
    if (RBatchEngine::isUseRBatchDraw) {
        isNeedUpdateMeshDataInRBatch = true;
        if (bakeMesh) bakeMesh->SetParticleCanDraw(updateParticleCount > 0);
        return;
    }
    UploadFront(RGLEngine::isUseRGLEngine);
}

void MulParticleRenderMesh::UpdateMeshDataInRBatch() {
    // Taking the flag and clearing it in one step means that several updates before a batch lead
    // to a single upload, and a call without a new update does nothing.
    if (!std::exchange(isNeedUpdateMeshDataInRBatch, false)) return;
    UploadFront(RGLEngine::isUseRGLEngine);
}

void MulParticleRenderMesh::UpdateMeshDataInGL() {
    UploadFront(true);
}

void MulParticleRenderMesh::UpdateMeshDataInDefault() {
    UploadFront(false);
}

// Sends only the first `updateParticleCount` slots, so the particles to be shown must lie at the
// front without gaps. For 100 particles of 4 vertices with a stride of 10 that is 4000 floats, or
// 16000 bytes, whatever the capacity.
void MulParticleRenderMesh::UploadFront(bool throughGL) {
    if (!bakeMesh) return;
    updateParticleCount = std::clamp(updateParticleCount, 0, maxParticleCount);
    const int32_t count = updateParticleCount * vertexCount * dataStride;
    if (count > 0 && dataPosPtr) {
        const auto front = std::span<const float>(dataPosPtr, static_cast<size_t>(count));
        if (throughGL) {
            RGLUploads::UploadMeshVertexSubData(*bakeMesh, 0, 0, BytesOf(front));
        } else {
            bakeMesh->GetHostMesh()->SetVertexBufferData(BytesOf(front), 0, 0);
        }
    }
    // Runs even when no vertices were sent, so a count of 0 empties the index range and the last
    // particles stop being drawn. An unchanged count skips the call.
    const int32_t indexCount = (meshData ? meshData->indexCount : 0) * updateParticleCount;
    if (indexCount != lastSubMeshIndexCount) {
        // The indices are the render mesh's own and its bounds are fixed, so a frame checks and measures nothing,
        // unless inside the studio's network.
        bakeMesh->SetSubMesh(0, {.indexStart = 0, .indexCount = indexCount}, UpdateFlags());
        lastSubMeshIndexCount = indexCount;
    }
}

// May be called again or before any mesh exists: the mesh part is skipped without a mesh, and the
// tracked memory is taken off only once because the size is set to 0.
void MulParticleRenderMesh::DestroyBakeMesh() {
    if (bakeMesh) {
        // Whatever the mode is now: it may have changed since the mesh was registered.
        RBatchDynamicBatch::RemoveMeshData(bakeMesh.Get());
        // The mesh lets go of the vertices before they are freed.
        if (host::Mesh* mesh = bakeMesh->GetHostMesh()) mesh->ReturnVertexData(0);
        RObject::Destroy(bakeMesh);
        bakeMesh = nullptr;
    }
    if (memSize > 0) {
        RMemoryTracker::DecDebugGraphicMem(RMemoryTracker::DebugGraphicMemTag::ParticleSystemMesh, memSize);
        memSize = 0;
    }
    isInitUVs = {};
    vertices = {};
    mulParticleIndexData = {};
    isNeedUpdateMeshDataInRBatch = false;
    // These pointed into the arrays just dropped; with them null, the slot writers and the vertex
    // upload turn back instead of touching freed memory.
    dataPosPtr = dataNormalPtr = dataColorPtr = dataUV0Ptr = nullptr;
    dataIndexPtr = nullptr;
}

// Returns the object to its empty state, ready for another SetMeshData. The source data is only
// let go of, not cleared, as it isn't owned here.
void MulParticleRenderMesh::Clear() {
    structType = MulVertexStructType::None;
    maxParticleCount = vertexCount = updateParticleCount = 0;
    lastSubMeshIndexCount = -1;
    DestroyBakeMesh();
    meshData = nullptr;
    dataStride = 0;
}

}  // namespace skiff
