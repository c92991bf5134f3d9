/*
 * Pairs each `RMesh` with a host mesh that it creates, registers and opens a memory account for.
 * Writes go through to the host mesh, while bounds, the first sub-mesh's index count and the
 * particle flags are also kept here. Changes that matter to culling are counted as they happen.
 * For levels of detail, a mesh knows its group's first index and asks `RMeshLodDatas` for its
 * neighbours.
 */
#include "render/objects/mesh.h"

#include <cstring>

#include "host/base/numeric.h"
#include "loading/cache/memory_pressure.h"
#include "render/objects/gl/js_cmd.h"
#include "render/objects/mesh_lod_datas.h"
#include "render/objects/registry.h"

namespace skiff {
namespace {

HostRegistry<host::Mesh, RMesh> meshDic("[RMeshs] OnCreateRMesh  BigBug!!! 重复创建 : {0}");

}  // namespace

RMesh::RMesh() : RObject(RObjectType::Mesh), mesh(MakeRef<host::Mesh>()) {
    meshDic.Add(mesh.Get(), *this);
    account.Open(RMemoryTracker::GroupType::Mesh);
}

// Index 7 at level 1 gives a group start of 6; adding the level leads back to slot 7, which
// `OnDestroy` clears.
RMesh::RMesh(int meshIndex, int level) : RMesh() {
    lodLevel = level;
    // Only levels 1 and 2 lie behind their group's first index; a negative index is in no group.
    meshIndex0 = level == 1 || level == 2 ? meshIndex - level : meshIndex;
}

void RMesh::SetBounds(const Bounds& bounds) {
    // Exactly: the culling must see every change of the box that it tests.
    if (std::memcmp(&m_bounds, &bounds, sizeof(Bounds)) != 0) CountCullingChange();
    m_bounds = bounds;
    mesh->SetBounds(bounds);
}

bool RMesh::SetSubMesh(int index, const host::SubMeshDescriptor& descriptor, host::MeshUpdateFlags flags) {
    // A refused descriptor leaves the cached count as it was.
    if (!mesh->SetSubMesh(index, descriptor, flags)) return false;
    if (index == 0) index0Count = descriptor.indexCount;
    return true;
}

bool RMesh::SetBufferParams(int vertexCount, std::span<const host::VertexAttributeDescriptor> attributes,
                            int indexCount, host::IndexFormat format, ByteSpan indices) {
    if (RGLJsCmd::IsInstalled()) {
        // Index data comes last, because its buffer must have been sized; the first failure skips
        // the rest.
        return mesh->SetVertexBufferParams(vertexCount, attributes) && mesh->SetIndexBufferParams(indexCount, format) &&
               (indices.empty() || mesh->SetIndexBufferData(indices));
    }
    return mesh->SetBufferParams(vertexCount, attributes, indexCount, format, indices);
}

host::MeshUpdateFlags RMesh::GetTrustedUpdateFlags() {
    return SystemInfos::s_isInsideNetWork ? host::MeshUpdateFlags::Default : host::MeshUpdateFlags::SkipAll;
}

void RMesh::Clear() {
    mesh->Clear();
    ClearParticleFlags();
}

void RMesh::UploadMeshData(bool markNoLongerReadable, MemoryTag tag) {
    mesh->UploadMeshData(markNoLongerReadable);
    CountUpload(WebGLMemory::CalcAssetMemSize(mesh.Get()), !markNoLongerReadable, tag);
}

RMesh& RMesh::GetTempLodMesh(int wantedLevel) {
    if (meshIndex0 < 0 || wantedLevel < 0 || wantedLevel >= MaxMeshLod) return *this;
    // If level 2 is wanted but the table has only 0 and 1, this settles on 1. Level 0 is taken
    // without a check.
    int level = wantedLevel;
    while (level > 0 && !RMeshLodDatas::IsExistMesh(WrapAdd(meshIndex0, level))) --level;
    if (level == lodLevel) return *this;
    // Asking also queues the load if needed, so a later frame can get the mesh that is null now.
    RMesh* other = RMeshLodDatas::GetMesh(meshIndex0 + level);
    return other ? *other : *this;
}

void RMesh::OnDestroy() {
    // The host mesh may be destroyed already, but its entry must still be found by its pointer.
    meshDic.Remove(mesh.GetEvenIfDestroyed(), *this);
    LetGoOf(mesh.Get());
    mesh = nullptr;
    if (meshIndex0 >= 0) RMeshLodDatas::RemoveMesh(meshIndex0 + lodLevel, *this);
    ClearParticleFlags();
    // A renderer that draws it can no longer be drawn.
    CountCullingChange();
}

void RMesh::SetParticleCanDraw(bool canDraw) {
    // The first call counts as a change whatever its value; repeating the same value does not.
    if (!isParticleMesh || isParticleCanDraw != canDraw) CountCullingChange();
    isParticleMesh = true;
    isParticleCanDraw = canDraw;
}

void RMesh::ClearParticleFlags() {
    if (isParticleMesh) CountCullingChange();
    isParticleMesh = isParticleCanDraw = false;
}

void RMeshs::Initialize() {
    meshDic.Start();
}

void RMeshs::OnGameStop() {
    meshDic.Stop();
}

}  // namespace skiff
