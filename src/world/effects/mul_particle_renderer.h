#pragma once

#include "object/data/data_pool.h"
#include "world/effects/mul_particle_records.h"
#include "world/effects/mul_particle_system.h"

namespace skiff {

class MulParticleMeshData;
class MulParticleRenderMesh;
class RGUIMeshFilter;

using RGUIMulParticleRendererCPUComDataPool = ComDataPool<MulParticleRendererItem<ComType::MulParticleRendererCPU>>;

/// The billboard variant: every particle is a copy of one small source mesh, and the whole system is baked into one
/// dynamic render mesh that the node's own mesh renderer draws through its mesh filter. The renderer is forced off
/// from enable until the system plays, through the start delay and after a stop. The source mesh's data are shared
/// per mesh and counted (`MulParticleMeshData`); the render mesh is the component's own, from its pool, and only the
/// front of it that this frame's particles filled is uploaded.
class RGUIMulParticleRendererCPU final : public RGUIMulParticleSystemCPU {
public:
    static constexpr ComType kComType = ComType::MulParticleRendererCPU;

    void ReadInPool(int index) override;
    void PlayParticle() override;

    MulParticleRenderMesh* GetRenderMesh() const { return renderMesh; }
    MulParticleMeshData* GetMeshData() const { return meshData; }
    bool GetIsRecycleHide() const { return isRecycleHide; }

private:
    void OnAwakeRenderer() override;
    bool AcceptMesh(RMesh* mesh, std::string_view abName, std::string_view assetName) override;
    void InitRenderData() override;
    void UpdateParticle(int frameCount, float deltaTime) override;
    void BeginMeshFrame() override;
    void EndMeshFrame(bool isChanged) override;
    void PrepareParticle(SubParticleData& particle) override;
    void SimulateParticle(SubParticleData& particle, float deltaTime) override;
    bool StepLiveParticles(float deltaTime) override;
    void OnStopped() override;
    void OnDelayEnded() override;
    void OnMissingSubEmitter() const override;
    void OnEnableRenderer() override;
    void OnDisableRenderer() override;
    void OnDestroyRenderer() override;
    void ReleaseRenderer() override;
    bool LinksSubEmittersOnce() const override { return true; }
    void SetMeshParticleOff(bool isOff);

    /// Disabled since it was taken from its pool: the next play blanks every slot first.
    bool isRecycleHide = false;
    MulParticleMeshData* meshData = nullptr;
    MulParticleRenderMesh* renderMesh = nullptr;
    Handle<RGUIMeshFilter> meshFilter;
};

}  // namespace skiff
