/*
 * Runs one mesh particle component from its pooled record to what its mesh renderer draws. The
 * record fills the setting, InitRenderData takes mesh data and a render mesh from the pool, and
 * PlayParticle hands these to the filter and renderer. UpdateParticle then advances time and,
 * while the component is playing and may draw, simulates into the render mesh. The play, delay,
 * stop, enable and disable hooks share one force-off reason on the renderer. InitRenderData has to
 * come before PlayParticle, which returns early without a render mesh.
 */
#include "world/effects/mul_particle_renderer.h"

#include "core/logs.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "host/scene/game_object.h"
#include "object/entity.h"
#include "object/node.h"
#include "render/components/mesh_filter.h"
#include "render/components/mesh_renderer.h"
#include "render/objects/mesh.h"
#include "world/effects/particles/library_pools.h"
#include "world/effects/particles/render_mesh.h"

namespace skiff {

void RGUIMulParticleRendererCPU::ReadInPool(int index) {
    const auto& item = RGUIMulParticleRendererCPUComDataPool::GetItem(*this, index);
    using Item = MulParticleRendererItem<kComType>;
    // A file without this section leaves the setting as it was.
    if (const auto* section = RGUIMulParticleRendererDataPool::Of(*rguiData, Item::kSection))
        section->SetMulParticleRendererData(setting, item.dataId);
}

void RGUIMulParticleRendererCPU::OnAwakeRenderer() {
    meshFilter = GetCom<RGUIMeshFilter>();
    // A missing part is only logged, so the other methods check both for null.
    if (!GetMeshRenderer() || !meshFilter) LogMissingParts("MeshRenderer/MeshFilter");
}

void RGUIMulParticleRendererCPU::SetMeshParticleOff(bool isOff) {
    if (RGUIMeshRenderer* renderer = GetMeshRenderer())
        renderer->SetForceRenderingOff(isOff, RGUIRenderer::RenderingReason::MeshParticle);
}

bool RGUIMulParticleRendererCPU::AcceptMesh(RMesh* mesh, std::string_view abName, std::string_view assetName) {
    if (!GetMeshRenderer() || !meshFilter) return false;
    return MulParticleMeshData::CheckParticleMeshVaild(GetNode()->GetDebugName(), mesh, abName, assetName);
}

void RGUIMulParticleRendererCPU::InitRenderData() {
    meshData = MulParticleMeshDataPool::GetMeshData(rmesh, setting.abName, setting.assetName);
    renderMesh = MulParticleMeshDataPool::GetMulParticleRenderMesh();
    renderMesh->SetMeshData(meshData, setting.runTimeBounds, maxParticleCount, enableFuncs[ParticleModule::kUV0ZW]);
    // The render mesh holds no more slots than 16-bit indices reach.
    maxParticleCount = renderMesh->maxParticleCount;
    const int32_t vertexCount = meshData ? meshData->vertexCount : 0;
    // The product is taken in 64 bits, so two int32 counts cannot overflow it. 200 particles of a
    // 24-vertex mesh give 4800, and null mesh data gives 0. Reaching the limit only logs; the
    // particle count stays.
    const int64_t total = static_cast<int64_t>(maxParticleCount) * vertexCount;
    if (total >= MulParticleRenderMesh::kVertexWarningCount) {
        const RGUIEntity* entity = GetNode()->GetEntity();
        WebGLLogs::LogError(
            WebGLLogType::Error_One,
            Format("[MulParticleData] 顶点总数超过3000，建议不要使用多粒子系统制作：{0}, {1}, 粒子:{2}, "
                   "顶点:{3}, 总数:{4}",
                   entity ? entity->GetAssetName() : "", GetGameObject()->GetName(), maxParticleCount, vertexCount,
                   total),
            "");
    }
}

void RGUIMulParticleRendererCPU::PlayParticle() {
    if (!isInitData || !renderMesh) return;
    RGUIMeshRenderer* renderer = GetMeshRenderer();
    // The action captures the render mesh itself, not the component, so it must be replaced or
    // cleared before that mesh goes back to the pool.
    if (renderer) renderer->batchData.SetUpdateMeshAction([mesh = renderMesh] { mesh->UpdateMeshDataInRBatch(); });
    // A delay of 0.5 starts hidden and Waiting until OnDelayEnded shows the renderer; 0 or less
    // plays at once.
    if (setting.startDelay > 0) {
        SetMeshParticleOff(true);
        playState = ParticlePlayState::Waiting;
    } else {
        playState = ParticlePlayState::Playing;
        SetMeshParticleOff(false);
    }
    if (RGUIMeshFilter* filter = meshFilter.Get()) filter->SetSharedMesh(renderMesh->bakeMesh.Get());
    ResetPlay();
    // Set by a disable and kept until ReleaseRenderer, so a first play after a release skips this
    // pass.
    if (isRecycleHide) {
        // Slots that an earlier use left drawn would show until they are written again.
        for (int32_t slot = 0; slot < maxParticleCount; ++slot) renderMesh->SetSubParticleHide(slot);
        renderMesh->UpdateMeshData();
    }
    StartRateCurve();
}

void RGUIMulParticleRendererCPU::UpdateParticle(int frameCount, float dt) {
    // Time advances before the checks, because a Waiting component has its renderer forced off and
    // would otherwise get no time.
    UpdateTime(dt);
    const RGUIMeshRenderer* renderer = GetMeshRenderer();
    if (playState != ParticlePlayState::Playing || !renderer || renderer->GetForceRenderingOff()) return;
    if (!setting.forceInvisiblesUpdate && !renderer->IsVisible()) return;
    updateFrame = frameCount;
    UpdateCalcData(GetLayer(), false);
    UpdateMesh(dt);
}

void RGUIMulParticleRendererCPU::BeginMeshFrame() {
    // Every particle written this frame takes the next slot, so the drawn ones are packed at the front.
    renderMesh->updateParticleCount = 0;
}

void RGUIMulParticleRendererCPU::EndMeshFrame(bool isChanged) {
    if (isChanged) renderMesh->UpdateMeshData();
}

void RGUIMulParticleRendererCPU::PrepareParticle(SubParticleData& particle) {
    // Each id owns its own block of vertices: with 24 vertices per particle, id 3 starts at 72.
    particle.offset = particle.particleID * renderMesh->vertexCount;
    renderMesh->TryInit(particle.particleID);
}

void RGUIMulParticleRendererCPU::SimulateParticle(SubParticleData& particle, float dt) {
    // Any space other than World is simulated as local.
    if (setting.simulationSpace == SimulationSpace::World) {
        ParticleCalcUtil::WorldSimulationSpace(setting, *renderMesh, particle, worldScale, rotation, rotationInv,
                                               worldToLocalMatrix, cameraRotationLocal, cameraWorldPos, dt);
    } else {
        ParticleCalcUtil::LocalSimulationSpace(setting, *renderMesh, particle, localToWorldMatrix, gravitySpeed,
                                               cameraRotationLocal, cameraLocalPos, dt);
    }
}

bool RGUIMulParticleRendererCPU::StepLiveParticles(float dt) {
    // A dying particle's sub-emitters and a live one's trail are the system's to drive, one particle at a time.
    if (enableFuncs[ParticleModule::kSubEmitters] || enableFuncs[ParticleModule::kTrails]) return false;
    // Filled by position, so the order must follow SystemFrame's fields; swapping two of the same
    // type would still compile.
    const ParticleCalcUtil::SystemFrame frame{setting,      enableFuncs,         *renderMesh,        worldScale,
                                              rotation,     rotationInv,         worldToLocalMatrix, localToWorldMatrix,
                                              gravitySpeed, cameraRotationLocal, cameraWorldPos,     cameraLocalPos};
    ParticleCalcUtil::StepLiveParticles(frame, playingList, stopPool, dt);
    return true;
}

void RGUIMulParticleRendererCPU::OnStopped() {
    SetMeshParticleOff(true);
}

void RGUIMulParticleRendererCPU::OnDelayEnded() {
    SetMeshParticleOff(false);
}

void RGUIMulParticleRendererCPU::OnMissingSubEmitter() const {
    const RGUIEntity* entity = GetNode()->GetEntity();
    Log::Error("多粒子[RGUIMulParticleRendererCPU]  子发射器为空 : {0}  {1}", entity ? entity->GetAbName() : "",
               entity ? entity->GetAssetName() : "");
}

void RGUIMulParticleRendererCPU::OnEnableRenderer() {
    SetMeshParticleOff(true);
}

void RGUIMulParticleRendererCPU::OnDisableRenderer() {
    isRecycleHide = true;
    // Lifts the force-off so that it does not outlast the component's use of the renderer.
    SetMeshParticleOff(false);
}

void RGUIMulParticleRendererCPU::OnDestroyRenderer() {
    // The exchange nulls the member, so a later ReleaseRenderer cannot release the same data
    // twice.
    MulParticleMeshDataPool::Release(std::exchange(meshData, nullptr));
    if (RGUIMeshFilter* filter = meshFilter.Get()) filter->SetSharedMesh(nullptr);
}

void RGUIMulParticleRendererCPU::ReleaseRenderer() {
    // Cleared first, as the action still points at the render mesh released below.
    if (RGUIMeshRenderer* renderer = GetMeshRenderer()) renderer->batchData.SetUpdateMeshAction(nullptr);
    MulParticleMeshDataPool::Release(std::exchange(meshData, nullptr));
    MulParticleMeshDataPool::Release(std::exchange(renderMesh, nullptr));
    meshFilter = nullptr;
    isRecycleHide = false;
}

}  // namespace skiff
