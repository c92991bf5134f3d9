#pragma once

#include "object/node.h"

namespace skiff {

/// Owns all nodes: makes them, keeps them in step with the host's notifications, runs the UI pass over the dirty ones,
/// and ends them in three stages. A destroy request takes a subtree out of the tree at once; the next flush destroys
/// its components; and a few nodes are released to the pools each frame.
class RGUINodeTree {
public:
    SKIFF_MEMBER_ENUM(UpdateState, int32_t, None, CalcDirtying, CalcDepthing, CalcLayouting, ControlLayouting,
                      Rendering);

    /// While set, a component without a record leaves its host component as it is, instead of giving it defaults.
    static inline bool donotResetOrvelComponent = false;

    static void Initialize();
    /// Disables and destroys every node, children first. Their memory stays valid until the next `Initialize`.
    static void OnGameStop();
    /// Releases destroyed nodes, deepest first, within the frame's budget.
    static void Update();
    /// Runs the destroy batches that are queued now.
    static void UpdateDestroyNodes();

    /// Gives an object and all below it nodes, and wakes them. An object that has a node keeps it.
    static RGUINode* CreateNodes(host::GameObject* object);
    /// Unless `isInNodeCreater`, the descendants get theirs too. They come to life when the batch runs.
    static RGUINode* CreateNode(host::Transform* transform, RGUINode* parent, RGUINodeTreeBatcher& batch,
                                bool isInNodeCreater);
    /// Null for a null object, and from the moment that the object's node is destroyed.
    static RGUINode* GetNodeInGo(const host::GameObject* object);
    /// False if the object has no node. Under a logic root the object stays in place, switched off.
    static bool DestroyNodes(host::GameObject* object);

    /// Queues a node for the UI pass: this is how a component says that it has work to do. Null is ignored.
    static void SetDirty(RGUINode* node);
    static void OnLayoutChange(RGUINode* node);
    /// Queues the layouts above a node, if it changed in a way that they care for.
    static void MarkParentLayoutDirty(RGUINode* node);
    /// One UI pass: sizes from the leaves up, layouts from the root down, then rendering. A node is visited once;
    /// one that is marked meanwhile waits for the next pass.
    static void OnWillRenderCanvases();
    /// Lays the dirty nodes of a subtree out now. The next pass still visits them.
    static void ForceRebuildLayoutImmediate(host::GameObject* object);
    static UpdateState GetUpdateState();
    /// Nodes made, those parked in the pool, and those waiting for release.
    struct NodeCounts {
        int total = 0;
        int pooled = 0;
        int waitingRelease = 0;
    };
    static NodeCounts GetNodeCounts();

    /// While a logic root is off, its canvas is not drawn and the nodes below it are parked instead of queued.
    static void SetIsOffLoigcInLogicRoot(host::GameObject* object, bool isOffUILogic);
    /// Parks the node, and gives true, if its logic root is off.
    static bool TryOffUILogic(RGUINode* node);

    // The host's notifications, from the entity. A null node is ignored.
    static void OnEntityEnable(RGUINode* node);
    static void OnEntityDisable(RGUINode* node);
    static void OnEntityTransformParentChanged(RGUINode* node);
    static void OnRectTransformDimensionsChange(RGUINode* node);
    static void OnCanvasHierarchyChanged(RGUINode* node);
    static void OnTransformChildrenChanged(RGUINode* node);
    /// The host is destroying the object without having asked the tree.
    static void OnEntityRemoved(RGUINode* node);

    /// Nodes constructed since the start.
    static int GetTotalNodeCount();
    static int GetWaitReleaseNodeCount();
    static int GetPoolNodeCount();

private:
    friend class RGUINodeCreater;
    friend class RGUINodeTreeBatcher;

    static void RequestDestroy(RGUINode& node);
    static void GetDestroyNodes(RGUINode& target, RGUINodeTreeBatcher& batch);
    static void FollowParentsFate(RGUINode& node, RGUINode& newParent);
    static void OnDestroyNodeGo(RGUINode& node);
    /// Finds a place for a node that outlives its parent or its own destroy request.
    static void Rehome(RGUINode& node);
    static void UpdateReleaseNodes();
    static void ReleaseNode(RGUINode& node);

    // The UI pass, in ui_pass.cpp.
    static void CalcDirtyNodes();
    static void CalcDirtyDepthLists();
    static void ForgetParkedNodes(RGUINode& logicRoot);
    static void ResetUIPass();
    static bool CanHear(const RGUINode* node);
};

}  // namespace skiff
