#pragma once

#include <cstdint>

#include "scene/nodes/scene_node_tree.h"

namespace skiff {

class RMaterial;
class RMesh;

/// The node of one renderer record: a mesh filter and mesh renderer shim whose mesh, material and visibility the
/// scene parts fill in (meshes, materials, culling). A renderer node is drawn by its own shim until the batch draw
/// takes it (`UseBatchDraw`). The physics layer may give it a raycast collider through the tree's collider hooks.
class RSceneRendererNode final : public RSceneNodeTree::TreeNode {
public:
    using TreeNode::TreeNode;

    /// After the record's values are on the shim.
    void Initialize();
    /// The node's own activation: its host object, if it has one, follows.
    void SetNodeActive(bool isActive);
    /// The culling's verdict. A node that the batch draw draws only stores it.
    void SetRendererVisibility(bool isVisible);
    bool IsActive() const { return isRendererVisibility && isNodeActive; }
    void SetMaterial(RMaterial* material);
    void SetMesh(RMesh* mesh);
    RMesh* GetMesh() const { return GetMeshFilter().GetSharedMesh(); }
    /// False, with zero vectors, before the mesh has loaded.
    bool TryGetBounds(Vector3& center, Vector3& extents) const;
    const Matrix4x4& GetLocalToWorldMatrix() const { return GetTransform().GetLocalToWorldMatrix(); }
    /// The scene batch draw draws this node: its own renderer is switched off.
    void UseBatchDraw();
    /// Empties the shim for its pool: renderer on again, no material and no mesh, host object off.
    void Release();

    RMeshFilter& GetMeshFilter() const { return GetGameObject().GetOrCreateMeshFilter(); }
    RMeshRenderer& GetMeshRenderer() const { return GetGameObject().GetOrCreateMeshRenderer(); }
    bool HasHostObject() const { return GetGameObject().GetHostGameObject() != nullptr; }

    /// Loading and drawing hints of the scene export: bit 15 loads first, bit 16 last.
    uint32_t renderingLayerMask = 0;
    bool isUseBatchDraw = false;
    bool isRendererVisibility = false;
    bool isNodeActive = true;
    /// Set by the physics layer while the node carries its raycast collider.
    bool hasCollider = false;
    /// The shared material that the tree took for the record, given back on release.
    int sharedMaterialId = 0;
};

}  // namespace skiff
