#pragma once

#include <optional>

#include "host/render/renderer.h"
#include "render/objects/material_object.h"
#include "render/objects/mesh.h"

namespace skiff {

class RGameObject;
class RMeshRenderer;

/// The mesh of a scene-object shim, passed on to the host's mesh filter if the object had one when this was made.
class RMeshFilter {
public:
    RMeshFilter(RGameObject& gameObject, RMeshRenderer& renderer);

    RMesh* GetSharedMesh() const { return m_sharedMesh.Get(); }
    /// Inline for a shim without a host filter, as a scene switch gives thousands of them their meshes.
    void SetSharedMesh(RMesh* mesh);

private:
    [[gnu::cold]] void SetHostMesh(RMesh* mesh);

    /// The renderer that made this filter, whose bounds follow its mesh.
    RMeshRenderer& renderer;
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
    /// Null until the filter is first asked for.
    const RMeshFilter* FindMeshFilter() const { return meshFilter ? &*meshFilter : nullptr; }

    int GetLightmapIndex() { return GetSettings().lightmapIndex; }
    void SetLightmapIndex(int value) { GetSettings().lightmapIndex = value; }
    Vector4 GetLightmapScaleOffset() { return GetSettings().lightmapScaleOffset; }
    void SetLightmapScaleOffset(Vector4 value) { GetSettings().lightmapScaleOffset = value; }
    uint32_t GetRenderingLayerMask() { return GetSettings().renderingLayerMask; }
    void SetRenderingLayerMask(uint32_t value) { GetSettings().renderingLayerMask = value; }
    bool GetForceRenderingOff() { return GetSettings().forceRenderingOff; }
    void SetForceRenderingOff(bool value) { GetSettings().forceRenderingOff = value; }
    void SetReflectionProbeUsage(host::ReflectionProbeUsage value) { GetSettings().reflectionProbeUsage = value; }
    /// All of the settings above, for a reader of several of them: the renderer is asked once whether it has a host's.
    const host::RendererSettings& GetAllSettings() { return GetSettings(); }
    /// A scene record's values at once, as their setters would give them one by one: the renderer is asked once
    /// whether it has a host's.
    void SetRecordSettings(int lightmapIndex, Vector4 lightmapScaleOffset,
                           host::ReflectionProbeUsage reflectionProbeUsage, uint32_t renderingLayerMask) {
        host::RendererSettings& settings = GetSettings();
        settings.lightmapIndex = lightmapIndex;
        settings.lightmapScaleOffset = lightmapScaleOffset;
        settings.reflectionProbeUsage = reflectionProbeUsage;
        settings.renderingLayerMask = renderingLayerMask;
    }
    bool GetEnabled() const { return renderer ? renderer->GetEnabled() : m_enabled; }
    // Inline, as a scene switch turns thousands of shims on and off and gives them their materials.
    void SetEnabled(bool value) {
        if (renderer) return renderer->SetEnabled(value);
        m_enabled = value;
    }

    /// The one last set here, whatever the host's renderer has been given since.
    RMaterial* GetSharedMaterial() const { return m_sharedMaterial.Get(); }
    void SetSharedMaterial(RMaterial* material) {
        m_sharedMaterial = material;
        if (renderer) SetHostMaterial(material);
    }
    /// Back to a new renderer's state for a pooled shim: on, with no material and no mesh, the host's renderer and
    /// filter told in that order.
    void Clear() {
        SetEnabled(true);
        SetSharedMaterial(nullptr);
        GetMeshFilter().SetSharedMesh(nullptr);
    }

    /// In world space. Without a mesh it is a point, at the object's position.
    Bounds GetBounds();
    void MarkBoundsDirty() { isBoundsDirty = true; }

private:
    [[gnu::cold]] RMeshFilter& CreateMeshFilter();
    [[gnu::cold]] void SetHostMaterial(RMaterial* material);
    host::RendererSettings& GetSettings() { return renderer ? *renderer : ownSettings; }

    // What the passes over a scene's renderers read and write lies at the end, next to the flag that tells that the
    // shim has made its renderer: the bounds and the way back to the shim, which few callers need, come first.
    Bounds m_bounds{};
    RGameObject& gameObject;
    Ref<host::MeshRenderer> renderer;
    std::optional<RMeshFilter> meshFilter;
    host::RendererSettings ownSettings{.renderingLayerMask = 0,
                                       .reflectionProbeUsage = host::ReflectionProbeUsage::Off,
                                       .lightmapIndex = 0,
                                       .lightmapScaleOffset = {}};
    // In the room that the settings leave before the next pointer, rather than at the end, where they would make the
    // renderer, and the scene node that holds one, eight bytes longer.
    bool m_enabled = true;
    bool isBoundsDirty = true;
    Ref<RMaterial> m_sharedMaterial;
};

inline void RMeshFilter::SetSharedMesh(RMesh* mesh) {
    m_sharedMesh = mesh;
    if (meshFilter) SetHostMesh(mesh);
    renderer.MarkBoundsDirty();
}

}  // namespace skiff
