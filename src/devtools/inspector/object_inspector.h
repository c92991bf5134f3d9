#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "devtools/inspector/debug_window.h"
#include "host/base/ordered_map.h"
#include "host/gfx/material.h"
#include "host/gfx/mesh.h"
#include "host/gfx/property_block.h"
#include "host/math/color.h"
#include "host/math/vector.h"

namespace skiff {

class RGUIEntity;
class RGUIRuntimeEntityEdtior;

/// Shows one scene object picked in the hierarchy as a column of foldout panels: its transform, renderers, entity
/// (handed to the entity editor), mesh and material. Open states are kept per panel for the life of the view.
class RGUIRuntimeInspector {
public:
    explicit RGUIRuntimeInspector(host::GameObject* windowObject);
    ~RGUIRuntimeInspector();

    void ShowInspector(host::GameObject* sceneObject);
    void OnGUI();
    void DrawInspectorPanel();
    bool IsFoldout(int foldoutID, bool defaultValue);
    /// The mask as a number, then one row per named layer among bits 0 to 9.
    static void DrawRenderLayerMask(uint32_t renderingLayerMask);
    void Close();
    void OnDestroy();

    std::unique_ptr<RGUIRuntimeEntityEdtior> entityEditor;
    Ref<host::GameObject> currentSelectGO;
    std::unordered_map<int, bool> inspectorFoldoutDict;
    std::vector<Ref<host::Component>> selectComs;
    Ref<host::Material> selectMaterial;
    Ref<host::Mesh> selectMesh;
    /// A copy of the renderer's block, taken at selection.
    host::PropertyBlock materialPropertyBlock;
    // The material's shader properties at selection, by type, under their names; a name seen again keeps its first.
    OrderedMap<std::string, Color> colorDict;
    OrderedMap<std::string, int> intDict;
    OrderedMap<std::string, float> floatDict;
    OrderedMap<std::string, Vector4> vectorDict;
    OrderedMap<std::string, Ref<host::Texture>> textureDict;

private:
    void TryGetMaterialInfos();
    void DrawTransformPanel(host::Transform& transform);
    void DrawMeshRendererPanel(host::Component& renderer);
    void DrawSkinnedMeshRendererPanel(host::Component& renderer);
    /// The rows that the skinned and plain mesh renderer panels share.
    void DrawRendererRows(host::Component& renderer);
    void DrawParticleSystemPanel(host::Component& system);
    void DrawPropertyBlockPanel();
    void SnapshotMaterial();
    void DrawRGUIEntityPanel(RGUIEntity& entity);
    void DrawMeshPanel();
    void DrawMaterialPanel();

    Ref<host::GameObject> windowObject;
};

}  // namespace skiff
