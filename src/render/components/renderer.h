#pragma once

#include "host/base/prefetch.h"
#include "host/render/renderer.h"
#include "object/com.h"
#include "render/batch/renderer_data.h"

namespace skiff {

namespace host {
class ParticleSystem;
}
class RGUIMeshFilter;
class RGUIMulMeshRendererCPU;
class RMaterial;
class RMesh;

class RendererVisibles {
public:
    /// Who hides a renderer, as bit numbers.
    SKIFF_MEMBER_ENUM(RenderingReason, int, None, Culling, Anim, Material, Mesh, MeshParticle, PowerTesting,
                      GPUSkinAnim, FullScreenCulling, SyncSceneRendererNode, Max);
};

/// Base of the components that draw geometry, and the one place for their drawing state. Every change also goes to the
/// host renderer, if the derived class has bound one. Every camera's culling walks them, so each begins a cache line.
class alignas(kCacheLineSize) RGUIRenderer : public RGUICom {
public:
    using RenderingReason = RendererVisibles::RenderingReason;

    /// Nodes are made without host mesh filters and mesh renderers, because the batch renderer draws for them.
    static bool IsStripped();

    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void Release() override;
    void NoneReadInPool() override { BindBatchData(); }
    void ReadInPool(int /*index*/) override { BindBatchData(); }
    host::Component* GetComponent() const override { return renderer.Get(); }

    /// A key that stays the same while the renderer is in use.
    int GetInstanceID() const;
    bool CheckRendererIsNull() const;
    /// Null when the node has none.
    RGUIMeshFilter* GetMeshFilter();
    /// Whether a particle component of the node makes the mesh.
    virtual bool IsEffectRenderer() const;
    /// The host particle system that the renderer stands for; none for most.
    virtual host::ParticleSystem* GetParticleSystem() const { return nullptr; }

    int GetSortingOrder() const { return batchData.GetSortingOrder(); }
    void SetSortingOrder(int value);
    void SetSortingLayerID(int value);
    std::string GetSortingLayerName() const;
    uint32_t GetRenderingLayerMask() const { return batchData.renderingLayerMask; }
    void SetRenderingLayerMask(uint32_t value);
    void SetShadowCastingMode(host::ShadowCastingMode value);
    void SetReceiveShadows(bool value);
    void SetLightProbeUsage(host::LightProbeUsage value);
    void SetReflectionProbeUsage(host::ReflectionProbeUsage value);
    /// Copies the block; null takes it away.
    void SetPropertyBlock(const host::PropertyBlock* block);

    /// In world space. Only a host renderer can be given other bounds.
    Bounds GetBounds() const;
    void SetBounds(const Bounds& value);
    bool IsVisible() const;

    // The renderer draws only while no reason stands, so that its owners can hide it without undoing each other.
    bool GetForceRenderingOff() const;
    void SetForceRenderingOff(bool isForceRendererOff, RenderingReason reason);
    int GetForceRenderingOffFlag() const { return forceRendererOffFlag; }
    void SetForceRenderingOffFlag(int flag);

    /// The material in use, which may be a clone.
    RMaterial* GetSharedMaterial() const;
    /// Also gives back the renderer's own clone.
    void SetSharedMaterial(RMaterial* value);
    /// The shared material that the one in use was made from; null when it is not from the material database.
    RMaterial* GetOrignalSharedMaterial() const;
    /// A private clone, made on first use. Edit it, then call `EnsureUseClonedMaterial` to draw with it.
    RMaterial* GetMaterial();
    /// The caller keeps ownership.
    void SetMaterial(RMaterial* value);
    void EnsureUseClonedMaterial();
    void ResumeUseSharedMaterial();
    /// Moves whenever a GPU-skinned renderer is given a material to draw with, which may lack the keywords of its
    /// skinning mode until they are set on it again.
    static uint64_t GetSkinMaterialChanges() { return skinMaterialChanges; }

    /// A change of material withdraws the permission.
    void SetMaterialCanKeywordCombined(bool isAllowed);
    /// Whether the node has a mesh-particle system, found when the node wakes.
    bool IsMulMeshRenderer() const { return mulMeshRenderer != nullptr; }
    /// Hand the post-effect type and the UI clip rectangle to the mesh-particle system of the node, which passes
    /// them on to its particle objects on the UI layers. Nothing without one.
    void SetPostType(int postType);
    void SetMulMeshPropertyClipRect(float x, float y, float z, float w);

    /// The share of the screen that it covers, as the bounds culling estimates it.
    void SetRendererScreenSize(float size);

private:
    static inline uint64_t skinMaterialChanges = 0;

    /// Bit i stands for reason i. Every camera reads it, so it lies beside the base and the batch data's first fields.
    int forceRendererOffFlag = 0;

public:
    RBatchRendererData batchData;
    /// Its place in the time-sliced bounds culling, or -1.
    int boundsCullingSlotIndex = -1;

protected:
    Ref<host::Renderer> renderer;

private:
    void BindBatchData();
    /// Null while renderers are stripped.
    host::Renderer* GetMirror() const;
    void UseMaterial(RMaterial* value);
    void TryCloneMaterial();
    void TryReleaseClonedMaterial();
    void UpdateKeywordCombined();

    RGUIMeshFilter* meshFilter = nullptr;
    RGUIMulMeshRendererCPU* mulMeshRenderer = nullptr;
    float rendererScreenSize = 0;
    Ref<RMaterial> clonedMaterial;
    /// The clone that this renderer has to give back to the material database.
    Ref<RMaterial> autoClonedMaterial;
};

}  // namespace skiff
