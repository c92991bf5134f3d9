#pragma once

#include <optional>
#include <span>
#include <vector>

#include "host/gfx/material.h"
#include "host/gfx/mesh.h"
#include "host/scene/component.h"

namespace skiff::host {

SKIFF_ENUM(ShadowCastingMode, int, Off, On, TwoSided, ShadowsOnly);
SKIFF_ENUM(LightProbeUsage, int, Off = 0, BlendProbes = 1, UseProxyVolume = 2, CustomProvided = 4);
SKIFF_ENUM(ReflectionProbeUsage, int, Off, BlendProbes, BlendProbesAndSkybox, Simple);

/// How a renderer is filtered, sorted and lit. No value depends on another, so they are plain fields.
struct RendererSettings {
    /// Lower layers are drawn first, and within a layer lower orders.
    int sortingLayerID = 0;
    int sortingOrder = 0;
    uint32_t renderingLayerMask = 1;
    bool forceRenderingOff = false;

    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;
    LightProbeUsage lightProbeUsage = LightProbeUsage::BlendProbes;
    ReflectionProbeUsage reflectionProbeUsage = ReflectionProbeUsage::BlendProbes;
    /// Into `SceneLighting::lightmaps`; any other value means none.
    int lightmapIndex = -1;
    Vector4 lightmapScaleOffset{1, 1, 0, 0};
};

/// Base of the components that culling finds and renderer lists draw. Material i draws sub-mesh i; materials beyond the
/// last sub-mesh draw that one again.
class Renderer : public Behaviour, public RendererSettings {
public:
    /// The enabled renderers of active objects, in no particular order.
    static std::span<Renderer* const> GetAllRenderers();

    /// Null draws nothing.
    virtual Mesh* GetMesh() = 0;
    /// Where the mesh's vertices are given: its object's space, unless the renderer places them itself.
    virtual Matrix4x4 GetRenderMatrix() const;

    /// The first material.
    Material* GetSharedMaterial() const { return materials.empty() ? nullptr : materials[0].Get(); }
    void SetSharedMaterial(Material* material);
    std::span<const Ref<Material>> GetSharedMaterials() const { return materials; }
    void SetSharedMaterials(std::vector<Ref<Material>> value) { materials = std::move(value); }
    /// The first material, once it has been replaced by a copy that no other renderer uses.
    Material* GetMaterial();
    /// Takes the material as such a copy.
    void SetMaterial(Material* material);

    const PropertyBlock& GetPropertyBlock() const { return block; }
    /// Copies the block; null takes it away.
    void SetPropertyBlock(const PropertyBlock* value);

    /// In world space: the mesh's bounds, until others are set.
    Bounds GetBounds();
    void SetBounds(const Bounds& value) { fixedBounds = value; }
    void ResetBounds() { fixedBounds.reset(); }

    /// Whether it passed a culling in this frame or the last.
    bool IsVisible() const;
    void MarkVisible();
    /// "Default" for layer 0; other layers go by their number.
    std::string GetSortingLayerName() const;

protected:
    /// The world bounds while none are set: the mesh's, moved by the renderer's transform.
    virtual Bounds GetAutomaticBounds();
    void CopyTo(Renderer& copy) const;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    std::vector<Ref<Material>> materials;
    Ref<Material> ownMaterial;
    PropertyBlock block;
    std::optional<Bounds> fixedBounds;
    std::optional<int> lastVisibleFrame;
    std::size_t registryIndex = 0;
};

/// Holds the mesh that the mesh renderer of its object draws.
class MeshFilter final : public Component {
public:
    Mesh* GetSharedMesh() const { return mesh.Get(); }
    void SetSharedMesh(Mesh* value) { mesh = value; }

private:
    void CopyOnto(GameObject& copy) const override;
    void FreeResources() override;

    Ref<Mesh> mesh;
};

class MeshRenderer final : public Renderer {
public:
    Mesh* GetMesh() override;

private:
    void CopyOnto(GameObject& copy) const override;

    Ref<MeshFilter> filter;
};

}  // namespace skiff::host
