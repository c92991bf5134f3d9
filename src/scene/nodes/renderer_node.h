#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/base/handle.h"
#include "host/base/prefetch.h"
#include "host/base/ref.h"
#include "object/com.h"
#include "object/engine_layers.h"
#include "render/batch/passes/shadow_project.h"
#include "render/objects/mesh.h"
#include "scene/nodes/scene_node_tree.h"

namespace skiff {

class RGUIMeshRenderer;
class RMaterial;

/// The node of one renderer record: a mesh filter and mesh renderer shim whose mesh, material and visibility the
/// scene parts fill in (meshes, materials, culling). It is drawn in one of three ways: by its own shim; by the scene
/// batch draw, which then calls `UseBatchDraw` and reads the node's visibility, bounds and matrix itself; or by a
/// mirrored renderer component of the object engine (`CreateRGUIRenderer`), for shaders that the batch draw leaves to
/// the batch renderer. A record may also ask for a raycast collider.
///
/// The mirrored renderer and the collider live on object-engine nodes of their own, without a parent, which this node
/// makes and destroys; each synchronisation copies the shim's world pose, layer, activation, mesh and material to them.
class RSceneRendererNode final : public RSceneNodeTree::TreeNode, public IShadowReceiver {
public:
    using TreeNode::TreeNode;
    ~RSceneRendererNode() override;

    // Inline, as a switch makes thousands of nodes.
    /// After the record's values are on the shim.
    void Initialize() {
        rguiRenderer = nullptr;
        renderingLayerMask = GetMeshRenderer().GetRenderingLayerMask();
        isUseBatchDraw = false;
        isRendererVisibility = false;
        isNodeActive = true;
        ++activityChanges;
        ++drawModeChanges;
    }
    /// The node's own activation: its host object, if it has one, follows, and so do the mirrored objects.
    void SetNodeActive(bool isActive) {
        isNodeActive = isActive;
        ++activityChanges;
        GetGameObject().SetActive(isActive);
        TrySyncRguiRendererInfo();
        TrySyncRguiColliderInfo();
    }
    /// The culling's verdict. A node that the batch draw draws only stores it, which the sweeps over thousands of them
    /// do inline.
    void SetRendererVisibility(bool isVisible) {
        if (isRendererVisibility != isVisible) ++activityChanges;
        isRendererVisibility = isVisible;
        if (!isUseBatchDraw) ApplyRendererVisibility(isVisible);
    }
    bool IsActive() const override { return isRendererVisibility && isNodeActive; }
    /// Grows whenever `IsActive` may have changed for any renderer node, so that a reader of many nodes can tell that
    /// none did. The two flags below are written only through `Initialize` and the setters above, which count.
    static uint64_t GetActivityChanges() { return activityChanges; }
    /// Grows whenever a renderer node may have stopped being drawn by the batch draw, which only sets the flag.
    static uint64_t GetDrawModeChanges() { return drawModeChanges; }
    void SetMaterial(RMaterial* material);
    // Inline, as the first sweep of a switch gives thousands of nodes their meshes.
    void SetMesh(RMesh* value) {
        // The filter holds the node's mesh, and makes the renderer's bounds stale.
        GetMeshFilter().SetSharedMesh(value);
        TrySyncRguiColliderInfo();
        TrySyncRguiRendererInfo();
    }
    /// The filter's, which only `SetMesh` and `Release` give the node's shim.
    RMesh* GetMesh() const override {
        const RMeshRenderer* renderer = GetGameObject().GetMeshRenderer();
        const RMeshFilter* filter = renderer ? renderer->FindMeshFilter() : nullptr;
        return filter ? filter->GetSharedMesh() : nullptr;
    }
    /// False, with zero vectors, before the mesh has loaded (or once it was destroyed).
    bool TryGetBounds(Vector3& center, Vector3& extents) const;
    std::optional<Bounds> TryGetBounds() const override;
    Matrix4x4 GetLocalToWorldMatrix() const override { return GetTransform().GetLocalToWorldMatrix(); }
    std::string GetName() const override { return GetGameObject().GetName(); }
    int GetLayer() const override { return GetGameObject().GetLayer(); }

    /// The scene batch draw draws this node: its own renderer is switched off. Inline, as the batch draw tells
    /// thousands of nodes as a switch builds its draw list.
    void UseBatchDraw() { UseBatchDraw(GetGameObject().GetLayer()); }
    /// The same, for a caller that has just read the object's layer.
    void UseBatchDraw(int layer) {
        isUseBatchDraw = true;
        GetMeshRenderer().SetEnabled(false);
        const int invisible = RGameLayers::GetInvisible();
        if (!KeepsLayer(layer) && invisible >= 0) GetGameObject().SetLayer(invisible);
        TrySyncRguiRendererInfo();
    }
    /// A renderer component of the object engine draws this node, registered with the batch renderer.
    void CreateRGUIRenderer();
    // Released nodes have no mirrored objects as a rule, and a switch releases thousands: the test is made inline.
    void DetroyRGUIRenderer() {
        if (rguiRenderer) return DestroyRGUIRendererNode();
        rguiRenderer = nullptr;
    }
    /// A mesh collider of the raycast scene on a node of its own; the record asked for one.
    void CreateRGUIRMeshCollider();
    void DetroyRGUIRMeshCollider() {
        if (meshCollider) return DestroyRGUIRMeshColliderNode();
        meshCollider = nullptr;
    }
    // Most nodes have neither a mirrored renderer nor a collider, and the setters ask on every change.
    void TrySyncRguiRendererInfo() {
        if (rguiRenderer) SyncRguiRendererInfo();
    }
    void TrySyncRguiColliderInfo() {
        if (meshCollider) SyncRguiColliderInfo();
    }
    /// Empties the shim for its pool: renderer on again, no material and no mesh, host object off, mirrored objects
    /// gone. Inline, as a switch gives back every node of the scene that it leaves.
    [[gnu::always_inline]] void Release() {
        GetMeshRenderer().Clear();
        if (RGUICom* collider = meshCollider.Get(); collider && RSceneNodeTree::colliderHooks.setSharedMesh) {
            RSceneNodeTree::colliderHooks.setSharedMesh(*collider, nullptr);
        }
        GetGameObject().SetActive(false);
        DetroyRGUIRenderer();
        DetroyRGUIRMeshCollider();
    }

    RMeshFilter& GetMeshFilter() const { return GetGameObject().GetOrCreateMeshFilter(); }
    RMeshRenderer& GetMeshRenderer() const { return GetGameObject().GetOrCreateMeshRenderer(); }
    bool HasHostObject() const { return GetGameObject().GetHostGameObject() != nullptr; }
    RGUIMeshRenderer* GetRGUIRenderer() const;
    RGUICom* GetMeshCollider() const { return meshCollider.Get(); }

    /// How far ahead a walk over a scene's renderer nodes asks for a node: the nodes lie scattered over the pool's
    /// blocks, and each of the walks that a scene switch makes over its thousands of them finds them out of the cache.
    static constexpr std::size_t kPrefetchAhead = 16;
    /// Starts bringing in the node of `nodes` that a walk at `index` reaches `kPrefetchAhead` turns later.
    template <class Nodes>
    static void PrefetchAhead(const Nodes& nodes, std::size_t index) {
        if (index + kPrefetchAhead < std::size(nodes))
            PrefetchBytes(&*nodes[index + kPrefetchAhead], sizeof(RSceneRendererNode));
    }

    /// Loading and drawing hints of the scene export: bit 15 loads first, bit 16 last.
    uint32_t renderingLayerMask = 0;
    bool isUseBatchDraw = false;
    bool isRendererVisibility = false;
    bool isNodeActive = true;
    /// Its record asks for a collider. The node then lives in the collider pool, and counts as one for the culling.
    bool hasCollider = false;
    /// The shared material that the tree took for the record, given back on release.
    int sharedMaterialId = 0;
    /// Its place among its scene's renderer nodes, which is its record's index; -1 while it is pooled.
    int sceneIndex = -1;

private:
    /// Layers whose objects keep their layer when hidden or drawn by the batch draw: walking and the UI's scene.
    static bool KeepsLayer(int layer) {
        return layer == RGameLayers::GetWalkable() || layer == RGameLayers::GetUIScene();
    }
    /// Shows or hides the node's own renderer, and the mirrored objects follow.
    void ApplyRendererVisibility(bool isVisible);
    void SyncRguiRendererInfo();
    void SyncRguiColliderInfo();
    void DestroyRGUIRendererNode();
    void DestroyRGUIRMeshColliderNode();

    static inline uint64_t activityChanges = 1;
    static inline uint64_t drawModeChanges = 1;

    Handle<RGUICom> rguiRenderer;
    Handle<RGUICom> meshCollider;
};

}  // namespace skiff
