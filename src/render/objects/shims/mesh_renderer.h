#pragma once

#include <optional>

#include "host/render/renderer.h"

namespace skiff {

class RGameObject;
class RMaterial;
class RMesh;

/// The mesh of a scene-object shim, passed on to the host's mesh filter if the object had one when this was made.
class RMeshFilter {
public:
    explicit RMeshFilter(RGameObject& gameObject);

    RMesh* GetSharedMesh() const;
    void SetSharedMesh(RMesh* mesh);

private:
    RGameObject& gameObject;
    Ref<host::MeshFilter> meshFilter;
    Ref<RMesh> m_sharedMesh;
};

/// The renderer of a scene-object shim: the host's mesh renderer if the object had one when this was made, or else
/// just the values, for the batch renderer to draw by.
class RMeshRenderer {
public:
    explicit RMeshRenderer(RGameObject& gameObject);

    const std::string& GetName() const;
    RMeshFilter& GetMeshFilter() { return meshFilter ? *meshFilter : CreateMeshFilter(); }

    int GetLightmapIndex() { return GetSettings().lightmapIndex; }
    void SetLightmapIndex(int value) { GetSettings().lightmapIndex = value; }
    Vector4 GetLightmapScaleOffset() { return GetSettings().lightmapScaleOffset; }
    void SetLightmapScaleOffset(Vector4 value) { GetSettings().lightmapScaleOffset = value; }
    uint32_t GetRenderingLayerMask() { return GetSettings().renderingLayerMask; }
    void SetRenderingLayerMask(uint32_t value) { GetSettings().renderingLayerMask = value; }
    bool GetForceRenderingOff() { return GetSettings().forceRenderingOff; }
    void SetForceRenderingOff(bool value) { GetSettings().forceRenderingOff = value; }
    void SetReflectionProbeUsage(host::ReflectionProbeUsage value) { GetSettings().reflectionProbeUsage = value; }
    bool GetEnabled() const { return renderer ? renderer->GetEnabled() : m_enabled; }
    void SetEnabled(bool value);

    /// The one last set here, whatever the host's renderer has been given since.
    RMaterial* GetSharedMaterial() const;
    void SetSharedMaterial(RMaterial* material);

    /// In world space. Without a mesh it is a point, at the object's position.
    Bounds GetBounds();
    void MarkBoundsDirty() { isBoundsDirty = true; }

private:
    [[gnu::cold]] RMeshFilter& CreateMeshFilter();
    host::RendererSettings& GetSettings() { return renderer ? *renderer : ownSettings; }

    RGameObject& gameObject;
    Ref<host::MeshRenderer> renderer;
    std::optional<RMeshFilter> meshFilter;
    host::RendererSettings ownSettings{.renderingLayerMask = 0,
                                       .reflectionProbeUsage = host::ReflectionProbeUsage::Off,
                                       .lightmapIndex = 0,
                                       .lightmapScaleOffset = {}};
    Ref<RMaterial> m_sharedMaterial;
    Bounds m_bounds{};
    bool m_enabled = true;
    bool isBoundsDirty = true;
};

}  // namespace skiff
