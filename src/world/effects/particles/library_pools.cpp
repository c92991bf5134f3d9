#include "world/effects/particles/library_pools.h"

#include <utility>

#include "assets/mesh_pools.h"
#include "core/logs.h"
#include "core/system_infos.h"
#include "host/base/format.h"
#include "render/objects/mesh.h"

namespace skiff {

std::map<const RMesh*, MulParticleMeshData*>& MulParticleMeshDataPool::GetMeshDatas() {
    static auto* const meshDatas = new std::map<const RMesh*, MulParticleMeshData*>();
    return *meshDatas;
}

MulParticleMeshData* MulParticleMeshDataPool::GetMeshData(const Ref<RMesh>& shareMesh, std::string_view abName,
                                                          std::string_view assetName) {
    if (!shareMesh) return nullptr;
    auto& meshDatas = GetMeshDatas();
    if (const auto found = meshDatas.find(shareMesh.Get()); found != meshDatas.end()) {
        ++found->second->counter;
        return found->second;
    }
    Ref<RMesh> mesh = shareMesh;
    bool isPoolReference = false;
    if (SystemInfos::s_isAssetBundle) {
        if (RMesh* pooled = MeshPools::Instance().TryGetMesh(abName, assetName)) {
            isPoolReference = true;
            if (pooled != shareMesh.Get()) {
                WebGLLogs::LogError(
                    WebGLLogType::Error_One,
                    Format("[MulParticleMeshDataPool] BigBug!!! mesh不一致, {0}, {1}", abName, assetName));
                mesh = Ref<RMesh>(pooled);
                if (const auto found = meshDatas.find(pooled); found != meshDatas.end()) {
                    // The pooled mesh already has its data, which holds a pool reference of its own.
                    MeshPools::Instance().ReleaseMesh(abName, assetName);
                    ++found->second->counter;
                    return found->second;
                }
            }
        }
    }
    MulParticleMeshData* meshData = Get<MulParticleMeshData>();
    meshData->SetBaseMesh(mesh);
    meshData->counter = 1;
    // Recorded only for a pool reference, so that the last release gives back exactly what was taken.
    if (isPoolReference) {
        meshData->abName = abName;
        meshData->assetName = assetName;
    }
    meshDatas.emplace(mesh.Get(), meshData);
    return meshData;
}

void MulParticleMeshDataPool::Release(MulParticleMeshData* meshData) {
    if (!meshData) return;
    if (meshData->counter <= 0) {
        WebGLLogs::LogError(WebGLLogType::Error_One,
                            Format("[MulParticleMeshDataPool] Release BigBug!!! 引用计数小于0, {0}, {1}",
                                   meshData->abName, meshData->assetName));
        return;
    }
    if (--meshData->counter > 0) return;
    if (!meshData->abName.empty() || !meshData->assetName.empty())
        MeshPools::Instance().ReleaseMesh(meshData->abName, meshData->assetName);
    // Keyed by the mesh's identity, which its reference keeps even once the mesh is destroyed.
    GetMeshDatas().erase(meshData->baseMesh.GetEvenIfDestroyed());
    GetPool<MulParticleMeshData>().Release(meshData);
}

std::vector<std::unique_ptr<RGUIMulMeshParticle>>& MulParticleMeshDataPool::GetPooledMeshParticles() {
    static auto* const pooled = new std::vector<std::unique_ptr<RGUIMulMeshParticle>>();
    return *pooled;
}

RGUIMulMeshParticle* MulParticleMeshDataPool::GetRGUIMulMeshParticle() {
    ++meshParticlesInUse;
    auto& pooled = GetPooledMeshParticles();
    if (pooled.empty()) return new RGUIMulMeshParticle();
    RGUIMulMeshParticle* meshParticle = pooled.back().release();
    pooled.pop_back();
    meshParticle->isPooled = false;
    return meshParticle;
}

void MulParticleMeshDataPool::Release(RGUIMulMeshParticle* meshParticle) {
    if (!meshParticle) return;
    // Reported as every other pool reports it.
    if (std::exchange(meshParticle->isPooled, true)) return detail::LogRepeatedRelease();
    --meshParticlesInUse;
    meshParticle->Clear();
    GetPooledMeshParticles().emplace_back(meshParticle);
}

int MulParticleMeshDataPool::GetMulMeshParticlePooledCount() {
    return static_cast<int>(GetPooledMeshParticles().size());
}

void MulParticleMeshDataPool::OnGameStop() {
    isInitialized = false;
    GetPooledMeshParticles().clear();
    RGUIMulMeshParticle::DestoryMulMeshRoot();
    // Dropped, not pooled: the mesh pools let go of their meshes as the game stops, and a holder that releases
    // one afterwards finds its count at 0, which is logged and changes nothing.
    for (const auto& [mesh, meshData] : std::exchange(GetMeshDatas(), {})) meshData->Clear();
}

}  // namespace skiff
