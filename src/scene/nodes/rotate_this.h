#pragma once

#include <vector>

#include "scene/nodes/scene_node_tree.h"

namespace skiff {

/// Turns a node of the scene by Euler degrees a second, times its factor, and tells the batch draw of the renderer
/// nodes below it that moved. A node that no link names leaves it idle; so does the release of the scene's renderers,
/// which the next scene may take from the pools.
class RSceneRotateThis final : public RSceneNodeCom {
public:
    RSceneRotateThis(RSceneNodeTree& nodeTree, IRScenePart* sceneBatchDraw, RSceneNodeTree::TreeNode* node)
        : nodeTree(nodeTree), sceneBatchDraw(sceneBatchDraw), node(node) {}

    void ReadData(const RSceneData& sceneData, const SceneRotateThisItem& item);
    void Update() override;
    void ForgetRenderers() override;
    void Release() override { ForgetRenderers(); }

    RSceneNodeTree::TreeNode* GetNode() const { return node; }

private:
    RSceneNodeTree& nodeTree;
    IRScenePart* sceneBatchDraw = nullptr;
    RSceneNodeTree::TreeNode* node = nullptr;
    float rotateSpeedRadio = 1;
    Vector3 rotationVec;
    /// Gathered on the first update.
    std::vector<RSceneRendererNode*> renderers;
    bool hasGathered = false;
};

}  // namespace skiff
