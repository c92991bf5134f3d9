#pragma once

#include "object/data/data_pool.h"
#include "world/effects/mul_particle_records.h"
#include "world/effects/mul_particle_system.h"

namespace skiff {

using RGUIMulMeshRendererCPUComDataPool = ComDataPool<MulParticleRendererItem<ComType::MulMeshRendererCPU>>;

/// The mesh variant: every particle is a mesh object of its own (`RGUIMulMeshParticle`), so that the batch renderer
/// sorts, batches and culls each like any other mesh. The node's own renderer never draws; it lends its material,
/// layer, mask, sorting order and switches, and every change to them reaches the live particle objects in the next
/// step, even while the system is culled. A system whose layer no camera rendered in the last frame, or whose renderer
/// is forced off for another reason than its own, only moves its clock.
class RGUIMulMeshRendererCPU final : public RGUIMulParticleSystemCPU {
public:
    static constexpr ComType kComType = ComType::MulMeshRendererCPU;

    void ReadInPool(int index) override;
    void PlayParticle() override;

    /// On the UI particle layers only: kept, and handed to every live particle object and to those born later.
    void SetPostEffectType(int32_t postType);
    void SetClipRect(Vector4 clipRect);

    bool IsCullByLayer() const;
    bool IsCullByForceRenderingOff() const;
    int32_t GetPostType() const { return postType; }
    Vector4 GetClipRect() const { return clipRect; }

private:
    void OnAwakeRenderer() override;
    bool AcceptMesh(RMesh* mesh, std::string_view abName, std::string_view assetName) override;
    void InitRenderData() override {}
    void AfterMeshLoad() override;
    void UpdateParticle(int frameCount, float deltaTime) override;
    void PrepareParticle(SubParticleData& particle) override;
    void SimulateParticle(SubParticleData& particle, float deltaTime) override;
    void PushSubParticle(SubParticleData* particle) override;
    void DropParticleObjects(SubParticleData& particle) override;
    void ReleaseRenderer() override;
    bool LinksSubEmittersOnce() const override { return false; }
    /// Passes the node renderer's changes on to the particle objects.
    void UpdateParticleRenderData();
    /// Calls `apply` on every live particle's object.
    template <class Apply>
    void ForEachObject(Apply apply);

    int32_t layer = 0;
    int32_t layerValue = 0;
    uint32_t renderingLayerMask = 0;
    int32_t forceRendererOffFlag = 0;
    int32_t sortingOrder = 0;
    bool meshRendererEnable = false;
    Vector4 clipRect;
    int32_t postType = 0;
};

}  // namespace skiff
