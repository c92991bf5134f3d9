#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "host/math/vector.h"
#include "render/objects/shims/game_object.h"
#include "scene/data/scene_data.h"

namespace skiff {

namespace host {
class Camera;
class Component;
class Light;
class ReflectionProbe;
}  // namespace host

class IRScenePart;
class RGUICom;
class RMaterial;
class RMesh;
class RSceneRendererNode;

/// Runs with the scene it belongs to, every frame, until the scene is released.
class RSceneNodeCom {
public:
    virtual ~RSceneNodeCom() = default;
    virtual void Release() {}
    virtual void Update() {}
    /// The scene's renderer nodes are going back to their pools, where the next scene may take them.
    virtual void ForgetRenderers() {}
};

/// The light-weight objects of one loaded scene, rebuilt from its data under the scene's root: renderers, effects,
/// cameras, lights, reflection probes and empty objects, in typed lists whose index i is record i of its section; a
/// logical parent and child tree by link id; and the node components that turn or otherwise drive them.
///
/// Nodes of every kind are made in blocks of a few hundred that never move and are never given back, so that the
/// thousands of renderer nodes of a scene lie side by side rather than one allocation each.
///
/// Every node transform is a direct child of the root: the logical tree serves activation, lookups and gathering,
/// which walk it with their own stack. Nodes live in pools shared by every tree (`OnGameStop` empties them), a renderer
/// node only ever going back to the pool that matches its needs, so that a node with a host object or a collider is
/// reused only where one is needed. A parent link that would close a cycle is dropped.
class RSceneNodeTree {
public:
    /// The base of every node: a scene-object shim, which has a host object only where one is needed, and its place in
    /// the logical tree. `parent` and `childs` point only at nodes of the same tree, and are set again on reuse. The
    /// shim, its transform and its renderer lie inside the node, so that a pass over the nodes reads one object each.
    class TreeNode {
    public:
        TreeNode(std::string_view name, bool isUseHostGo, std::span<const HostComponentType> types = {})
            : gameObject(name, isUseHostGo, types) {}
        TreeNode(const TreeNode&) = delete;
        TreeNode& operator=(const TreeNode&) = delete;
        virtual ~TreeNode() = default;

        // The node hands out its shim as it would a shim it pointed at.
        RGameObject& GetGameObject() const { return gameObject; }
        RTransform& GetTransform() const { return gameObject.GetTransform(); }

        TreeNode* parent = nullptr;
        std::vector<TreeNode*> childs;

    private:
        mutable RGameObject gameObject;
    };

    /// Gives a node's room back to the blocks that every tree's nodes are made in.
    struct NodeDeleter {
        void operator()(TreeNode* node) const;
    };
    template <class Node>
    using NodePtr = std::unique_ptr<Node, NodeDeleter>;

    class CameraNode final : public TreeNode {
    public:
        using TreeNode::TreeNode;
        host::Camera* camera = nullptr;
        /// The gameplay layer's minimap component; none until that layer makes one (`minimapCameraHooks`).
        host::Component* minimapCamera = nullptr;
        int32_t minimapTextureWidth = 0;
        int32_t minimapTextureHeight = 0;
        float minimapSnapEulerAnglesY = 0;
    };

    class LightNode final : public TreeNode {
    public:
        using TreeNode::TreeNode;
        host::Light* light = nullptr;
    };

    class ReflectionProbeNode final : public TreeNode {
    public:
        using TreeNode::TreeNode;
        host::ReflectionProbe* reflectionProbe = nullptr;
    };

    /// Where the gameplay layer's minimap component joins a camera node: made (or found) and refreshed for a minimap
    /// record, taken away from a pooled node whose new record is not one. Empty until that layer sets them.
    struct MinimapCameraHooks {
        std::function<host::Component*(host::GameObject& object, const SceneCameraItem& record)> attach;
        std::function<void(host::Component& minimap)> detach;
    };
    static inline MinimapCameraHooks minimapCameraHooks;

    /// Where the physics layer joins: a renderer node whose record asks for one carries a mesh collider of the
    /// raycast scene, which the node makes and destroys; the physics layer gives it its mesh. Until that is set, the
    /// collider stays without a mesh.
    struct ColliderHooks {
        std::function<void(RGUICom& meshCollider, RMesh* mesh)> setSharedMesh;
    };
    static inline ColliderHooks colliderHooks;

    RSceneNodeTree();
    RSceneNodeTree(const RSceneNodeTree&) = delete;
    RSceneNodeTree& operator=(const RSceneNodeTree&) = delete;
    ~RSceneNodeTree();

    /// Builds every node of the data under `root`. `batchDraw` hears of matrices that its node components change.
    void Initialize(RTransform& root, const RSceneDataRef& sceneData, IRScenePart* batchDraw);
    void Update();
    void Release();
    /// Gives the renderer nodes back to their pools, and makes the node components forget them.
    void ReleaseRenderers();
    static void OnGameStop();

    TreeNode* GetLinkNode(int linkId) const;
    template <class Node>
    using NodeList = std::vector<NodePtr<Node>>;
    template <class Node>
    using NodeSpan = std::span<const NodePtr<Node>>;

    NodeSpan<RSceneRendererNode> GetRendererNodes() const { return rendererNodes; }
    /// Whether the node of this record carries a mesh collider (its `hasCollider`), known without reaching the node.
    static bool WantsCollider(const SceneRendererItem& record) { return record.useCollider == 1; }
    /// The shared material that the tree gave each renderer node as it made it, by the node's index, so that a part
    /// that would give it the same one need not reach the node.
    std::span<RMaterial* const> GetMaterialsGiven() const { return materialsGiven; }
    NodeSpan<TreeNode> GetEffectNodes() const { return effectNodes; }
    NodeSpan<CameraNode> GetCameraNodes() const { return cameraNodes; }
    NodeSpan<LightNode> GetLightNodes() const { return lightNodes; }
    NodeSpan<ReflectionProbeNode> GetRefelctionProbeNodes() const { return reflectionProbeNodes; }
    NodeSpan<TreeNode> GetEmptys() const { return emptys; }
    std::span<const std::unique_ptr<RSceneNodeCom>> GetNodeComs() const { return nodeComs; }

    CameraNode* GetMinimapCameraNode() const;
    host::Component* GetMinimapCamera() const;
    /// The host light of the first light record; none without one.
    host::Light* GetHeroLight() const;

    /// Activates or deactivates the node and its whole logical subtree. Null does nothing.
    void SetNodeIsActive(TreeNode* node, bool isActive);
    /// Fills the list with the renderer nodes of the node's logical subtree, parent before children.
    void GetRendererNodesInChildren(std::vector<RSceneRendererNode*>& list, TreeNode* node, bool isIncludeSelf) const;

    /// Zero without a minimap camera.
    Vector2 TransformWorldToMinimapUV(Vector3 position) const;
    Vector3 TransformMinimapUVToWorld(Vector2 uv) const;

    /// Nodes waiting in the shared pools, for tests: renderers without and with host objects, with colliders.
    struct PoolCounts {
        int renderers = 0, reserveGoRenderers = 0, colliderRenderers = 0, effects = 0, cameras = 0, lights = 0,
            probes = 0;
    };
    static PoolCounts GetPoolCounts();

private:
    void CreateRendererNodes();
    void CreateEffectNodes();
    void CreateCameraNodes();
    void CreateLightNodes();
    void CreateReflectionProbeNodes();
    void CreateEmptyNodes();
    void CreateRotateComs();
    void UpdateParentAndChilds();
    void UpdateNodeTransform(TreeNode& node, const SceneTransformItem& item);
    /// The text of a tag id. Nearly every object of a scene has the same tag, so the last one found is kept while the
    /// tree is made, rather than looked up in the string pool for each object.
    std::string_view GetTagName(int tagStrId);

    /// A material's references that the renderers take or give back, counted before they are taken or given back
    /// at once, and the last renderer to name it.
    struct HeldMaterial {
        RMaterial* material = nullptr;
        int references = 0;
        size_t lastRenderer = 0;
        /// Its renderers show through their host objects' own renderers.
        bool isDrawnByMeshRenderer = false;
    };
    void BeginMaterialCount();
    void CountMaterial(int materialId, size_t renderer);
    void EndMaterialCount();

    RTransform* root = nullptr;
    RSceneDataRef sceneData;
    /// The tag that `GetTagName` last found, valid while the tree is made.
    int lastTagStrId = -1;
    std::string_view lastTagName;
    IRScenePart* sceneBatchDraw = nullptr;
    // The tree owns the nodes that it uses; the pools own the rest.
    NodeList<RSceneRendererNode> rendererNodes;
    std::vector<RMaterial*> materialsGiven;
    NodeList<TreeNode> effectNodes;
    NodeList<CameraNode> cameraNodes;
    NodeList<LightNode> lightNodes;
    NodeList<ReflectionProbeNode> reflectionProbeNodes;
    NodeList<TreeNode> emptys;
    std::vector<std::unique_ptr<RSceneNodeCom>> nodeComs;
    /// In the order the links were met, which the parenting follows.
    std::vector<std::pair<int, TreeNode*>> linkNodes;
    std::map<int, TreeNode*> linkNodeDic;
    std::map<int, int> parentLinkIdDic;
    /// By material id, while the renderers are made or released; only the ids in `heldMaterialIds` are counted.
    std::vector<HeldMaterial> heldMaterials;
    std::vector<int> heldMaterialIds;
};

/// Minimap conversions over plain values, which the node tree feeds from its minimap camera: `center` is the
/// camera's world position, `size` its orthographic size, `aspect` height over width, `yaw` in degrees.
Vector2 WorldToMinimapUV(Vector3 position, Vector3 center, float size, float aspect, float yaw);
Vector3 MinimapUVToWorld(Vector2 uv, Vector3 center, float size, float aspect, float yaw);

}  // namespace skiff
