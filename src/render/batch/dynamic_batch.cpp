#include "render/batch/dynamic_batch.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

#include "core/logs.h"
#include "core/native_mems.h"
#include "core/scheduling/frame_time.h"
#include "host/base/log.h"
#include "render/batch/batch_core.h"
#include "render/objects/gl/gl_engine.h"
#include "render/objects/gl/uploads.h"
#include "render/objects/mesh.h"

namespace skiff {
namespace {

using host::VertexAttribute;
using Attributes = RBatchDynamicBatch::Attributes;
using VertexStructType = RBatchDynamicBatch::VertexStructType;

enum VertexAttributeFlag { kNormal = 1, kColor = 2, kTangent = 4, kUV0 = 8, kUV0Float4 = 16 };

/// By `VertexStructType`.
constexpr int kStructFlags[] = {-1,
                                kUV0,
                                kNormal | kUV0,
                                kColor | kUV0,
                                kNormal | kColor | kUV0,
                                kColor | kUV0Float4,
                                kNormal | kColor | kUV0Float4};

struct MeshItem {
    VertexStructType structType = VertexStructType::None;
    int vertexCount = 0;
    int indexCount = 0;
    /// The caller's. Empty for a mesh that is read from its own CPU copy.
    ByteSpan vertices;
    ByteSpan indices;
};

struct CombineMeshItem {
    Ref<RMesh> mesh;
    VertexStructType structType = VertexStructType::None;
    NativeArray<float> vertexData;
    /// Its length is a power of two, and also the number of vertices that there is room for.
    NativeArray<uint16_t> indexData;
    /// The index count of the run that it was made for: in the frame after it is drawn, it is kept for runs of that
    /// many indices.
    int poolIndexCount = 0;
    /// As of its last run.
    int drawIndexCount = 0;
};

struct State {
    bool isInitialize = false;
    std::unordered_map<Ref<RMesh>, MeshItem> meshDic;
    std::set<int> reportedFlags;
    /// The run that is being combined.
    std::vector<MeshItem> combineInstanceList;
    int lastDynamicBatchFrame = 0;

    // A combined mesh is drawn in one frame. In the next it is kept for a run of the size it was made for, which is
    // most likely the same run; after that any run that fits may have it. None is ever destroyed.
    std::vector<CombineMeshItem> drawCombineMeshList;
    std::vector<CombineMeshItem> combineMeshPoolsL1;
    std::vector<CombineMeshItem> combineMeshPoolsL2;
};
State state;

int CalcAttributeFlag(Attributes attributes) {
    int flags = 0;
    for (const auto& [attribute, format, dimension, stream] : attributes) {
        if (format != host::VertexFormat::Float32 || (attribute == VertexAttribute::Position && dimension != 4))
            return 0;
        if (attribute == VertexAttribute::Normal) flags |= kNormal;
        if (attribute == VertexAttribute::Tangent) flags |= kTangent;
        if (attribute == VertexAttribute::Color) flags |= kColor;
        if (attribute == VertexAttribute::TexCoord0) flags |= dimension == 2 ? kUV0 : dimension == 4 ? kUV0Float4 : 0;
    }
    return flags;
}

std::vector<host::VertexAttributeDescriptor> GetAttributes(VertexStructType structType) {
    constexpr host::VertexFormat kFloat = host::VertexFormat::Float32;
    const int flags = kStructFlags[static_cast<int>(structType)];
    std::vector<host::VertexAttributeDescriptor> attributes{{VertexAttribute::Position, kFloat, 4}};
    if (flags & kNormal) attributes.push_back({VertexAttribute::Normal, kFloat, 3});
    if (flags & kColor) attributes.push_back({VertexAttribute::Color, kFloat, 4});
    attributes.push_back({VertexAttribute::TexCoord0, kFloat, flags & kUV0Float4 ? 4 : 2});
    return attributes;
}

/// Nothing for a mesh that cannot be combined.
std::optional<MeshItem> Describe(const RMesh* mesh, Attributes attributes) {
    if (!state.isInitialize || !RBatchCore::isUseDynamicBatch || !IsAlive(mesh)) return std::nullopt;
    const int vertexCount = mesh->GetVertexCount(), indexCount = mesh->GetIndexCount(0);
    if (vertexCount < 1 || vertexCount > indexCount || indexCount > RBatchDynamicBatch::limitIndexCount)
        return std::nullopt;
    const VertexStructType structType = RBatchDynamicBatch::GetVertexStructType(attributes);
    // The flags say nothing of further attributes or of their order, and vertices are copied as they lie.
    if (structType == VertexStructType::None || !std::ranges::equal(attributes, GetAttributes(structType)))
        return std::nullopt;
    return MeshItem{structType, vertexCount, indexCount, {}, {}};
}

/// The mesh's entry with its data filled in. Nothing if it has none, or the mesh has changed since.
std::optional<MeshItem> FindValid(const Ref<RMesh>& mesh) {
    // A destroyed mesh may still be registered, if nobody gave it up.
    if (!mesh) return std::nullopt;
    const auto found = state.meshDic.find(mesh);
    if (found == state.meshDic.end()) return std::nullopt;
    MeshItem item = found->second;
    if (mesh->GetVertexCount() != item.vertexCount || mesh->GetIndexCount(0) != item.indexCount) return std::nullopt;
    if (item.vertices.empty()) {
        const host::Mesh& own = mesh->AcquireReadOnlyMeshData();
        const host::SubMeshDescriptor subMesh = own.GetSubMesh(0);
        if (subMesh.indexStart != 0 || subMesh.baseVertex != 0) return std::nullopt;
        item.vertices = own.GetVertexData();
        item.indices = own.GetIndexData();
    }
    const bool isComplete =
        std::ssize(item.vertices) >= item.vertexCount * RBatchDynamicBatch::CalcVertexStride(item.structType) &&
        item.indices.size() >= item.indexCount * sizeof(uint16_t);
    return isComplete ? std::optional(item) : std::nullopt;
}

void MoveAll(std::vector<CombineMeshItem>& from, std::vector<CombineMeshItem>& to) {
    std::ranges::move(from, std::back_inserter(to));
    from.clear();
}

void BeginFrame() {
    MoveAll(state.combineMeshPoolsL1, state.combineMeshPoolsL2);
    MoveAll(state.drawCombineMeshList, state.combineMeshPoolsL1);
    RBatchDynamicBatch::curDynamicBatchIndexCount = RBatchDynamicBatch::totalDynamicBatchCount = 0;
}

template <class T>
NativeArray<T> MakeArray(int length) {
    return NativeMems::CreateNativeArray<T>(length, Allocator::Persistent, NativeArrayOptions::ClearMemory,
                                            NativeMems::MemTag::DynamicBatchMesh);
}

CombineMeshItem CreateCombineMesh(int indexCount, int capacity, VertexStructType structType) {
    const int floatsPerVertex = RBatchDynamicBatch::CalcVertexStride(structType) / int{sizeof(float)};
    CombineMeshItem item{MakeRef<RMesh>(), structType, MakeArray<float>(capacity * floatsPerVertex),
                         MakeArray<uint16_t>(capacity), indexCount};
    item.mesh->MarkDynamic();
    item.mesh->SetVertexBufferParams(capacity, GetAttributes(structType));
    item.mesh->SetIndexBufferParams(capacity, host::IndexFormat::UInt16);
    item.mesh->UploadMeshData(false, MemoryTag::Default);
    return item;
}

/// It is listed as drawn in this frame.
CombineMeshItem& GetOrCreateCombineMesh(int indexCount, VertexStructType structType) {
    const int capacity = NextPowerOfTwo(indexCount);
    const auto take = [&](std::vector<CombineMeshItem>& pool, auto fits) {
        const auto found = std::ranges::find_if(pool, [&](const CombineMeshItem& item) {
            return item.structType == structType && item.mesh && fits(item);
        });
        if (found == pool.end()) return false;
        std::swap(*found, pool.back());
        state.drawCombineMeshList.push_back(std::move(pool.back()));
        pool.pop_back();
        return true;
    };
    if (!take(state.combineMeshPoolsL1,
              [&](const CombineMeshItem& item) { return item.poolIndexCount == indexCount; }) &&
        !take(state.combineMeshPoolsL2,
              [&](const CombineMeshItem& item) { return item.indexData.Length() == capacity; })) {
        state.drawCombineMeshList.push_back(CreateCombineMesh(indexCount, capacity, structType));
    }
    return state.drawCombineMeshList.back();
}

void UpdateCombineMeshData(CombineMeshItem& item, std::span<const float> vertices, std::span<const uint16_t> indices) {
    const int indexCount = static_cast<int>(indices.size());
    const bool isSameSize = std::exchange(item.drawIndexCount, indexCount) == indexCount;
    if (isSameSize && RGLEngine::IsUseGL()) {
        RGLUploads::UploadMeshVertexSubData(*item.mesh, 0, 0, BytesOf(vertices));
        RGLUploads::UploadMeshIndexSubData(*item.mesh, 0, BytesOf(indices));
        return;
    }
    item.mesh->SetVertexBufferData(vertices);
    item.mesh->SetIndexBufferData(indices);
    if (!isSameSize) item.mesh->SetSubMesh(0, {.indexCount = indexCount}, RMesh::GetTrustedUpdateFlags());
}

/// No mesh has more vertices than indices, so room for the indices is room for both.
RMesh* CombineMeshs(std::span<const MeshItem> meshes, int indexTotal) {
    constexpr int kPositionW = 3;
    CombineMeshItem& item = GetOrCreateCombineMesh(indexTotal, meshes.front().structType);
    const int stride = RBatchDynamicBatch::CalcVertexStride(item.structType),
              floatsPerVertex = stride / int{sizeof(float)};
    float* vertex = item.vertexData.data();
    uint16_t* index = item.indexData.data();
    int baseVertex = 0;
    float instance = RBatchDynamicBatch::kFirstInstanceW;
    for (const MeshItem& mesh : meshes) {
        std::memcpy(vertex, mesh.vertices.data(), mesh.vertexCount * stride);
        for (int i = 0; i < mesh.vertexCount; ++i, vertex += floatsPerVertex) vertex[kPositionW] = instance;
        std::memcpy(index, mesh.indices.data(), mesh.indexCount * sizeof(uint16_t));
        for (int i = 0; i < mesh.indexCount; ++i) *index++ += baseVertex;
        baseVertex += mesh.vertexCount;
        ++instance;
    }
    UpdateCombineMeshData(item, {item.vertexData.data(), vertex}, {item.indexData.data(), index});
    return item.mesh.Get();
}

}  // namespace

void RBatchDynamicBatch::Initialize() {
    state.isInitialize = true;
}

void RBatchDynamicBatch::OnGameStop() {
    state.isInitialize = false;
    state.meshDic.clear();
    state.reportedFlags.clear();
    // Its items point into the data of meshes that may go with the stop.
    state.combineInstanceList.clear();
    state.lastDynamicBatchFrame = 0;
    MoveAll(state.drawCombineMeshList, state.combineMeshPoolsL2);
    MoveAll(state.combineMeshPoolsL1, state.combineMeshPoolsL2);
}

void RBatchDynamicBatch::AddMesh(RMesh* mesh) {
    // A mesh that is registered already, by whatever call, is not looked at again: not even its layout is reported.
    if (!IsAlive(mesh) || mesh->GetIndexFormat() != host::IndexFormat::UInt16 || !mesh->IsReadable() ||
        state.meshDic.contains(mesh)) {
        return;
    }
    const std::optional<MeshItem> item = Describe(mesh, mesh->GetVertexAttributes());
    if (!item) return;
    const host::Mesh& data = mesh->AcquireReadOnlyMeshData();
    if (data.GetVertexData().empty() || data.GetIndexData().empty()) {
        return WebGLLogs::LogError(
            WebGLLogType::Error_One,
            Format("[RBatchDynamicBatch] AddMesh失败，BigBug!!!：indexPtr或vertexPtr为null: {0}", mesh->GetName()));
    }
    state.meshDic.emplace(mesh, *item);
}

void RBatchDynamicBatch::AddMeshData(RMesh* mesh, Attributes attributes, ByteSpan vertices,
                                     std::span<const uint16_t> indices) {
    // Without its data there is nothing to register, nor any layout to report.
    if (attributes.empty() || vertices.empty() || indices.empty()) return;
    std::optional<MeshItem> item = Describe(mesh, attributes);
    if (!item) return;
    item->vertices = vertices;
    item->indices = BytesOf(indices);
    state.meshDic[mesh] = *item;
}

void RBatchDynamicBatch::RemoveMeshData(RMesh* mesh) {
    state.meshDic.erase(mesh);
}

VertexStructType RBatchDynamicBatch::GetVertexStructType(Attributes attributes) {
    const int flags = CalcAttributeFlag(attributes);
    const int* found = std::ranges::find(kStructFlags, flags);
    if (found != std::end(kStructFlags)) return static_cast<VertexStructType>(found - kStructFlags);
    if (state.reportedFlags.insert(flags).second)
        Log::Error("[RBatchDynamicBatch] GetVertexStructType BigBug!!!!  未指定对应的结构体 {0},", flags);
    return VertexStructType::None;
}

int RBatchDynamicBatch::CalcVertexStride(VertexStructType structType) {
    if (structType <= VertexStructType::None || structType >= VertexStructType::Max) return 0;
    const int flags = kStructFlags[static_cast<int>(structType)];
    return sizeof(Vector4) + (flags & kNormal ? sizeof(Vector3) : 0) + (flags & kColor ? sizeof(Color) : 0) +
           (flags & kUV0Float4 ? sizeof(Vector4) : sizeof(Vector2));
}

int RBatchDynamicBatch::TryDynamicBatch(RBatchRun run, bool isBatchKeyword, int renderingLayerMask) {
    if (!RBatchCore::isUseDynamicBatch) return 0;
    if (std::exchange(state.lastDynamicBatchFrame, SRPTime::frameCount) != SRPTime::frameCount) BeginFrame();
    RBatchRendererData& first = *run.front();
    if (curDynamicBatchIndexCount >= maxDynamicBatchIndexCount || !first.IsCanDynamicBatch()) return 0;

    std::vector<MeshItem>& meshes = state.combineInstanceList;
    meshes.clear();
    int indexTotal = 0;
    for (const RBatchRendererData* data : run) {
        // Only meshes that are still readable are combined, whoever holds their data.
        const std::optional<MeshItem> item = FindValid(data->mesh);
        if (!item || !data->mesh->IsReadable()) break;
        if (data != &first && (item->structType != meshes.front().structType ||
                               !first.IsCanBatch(*data, isBatchKeyword, renderingLayerMask))) {
            break;
        }
        meshes.push_back(*item);
        indexTotal += item->indexCount;
    }
    const int count = static_cast<int>(meshes.size());
    if (count < 2) return 0;

    first.dynamicBatchMesh = CombineMeshs(meshes, indexTotal);
    curDynamicBatchIndexCount += indexTotal;
    totalDynamicBatchCount += count;
    return count;
}

}  // namespace skiff
