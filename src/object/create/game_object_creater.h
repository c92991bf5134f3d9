#pragma once

#include "object/create/node_creater.h"

namespace skiff {

class RGUIPrefabIdentifier;

/// What a job builds: a template, or the subtree of one of its nodes.
struct NodeTreeRange {
    const NodeTreeItem* treeInfo = nullptr;
    int treeLinkInfoId = 0;
    /// The identifier that stood for the template, if one did.
    RGUIPrefabIdentifier* identifier = nullptr;
    int startIndex = 0;
    /// 0 means all of the tree.
    int count = 0;
};

/// One instantiation: first the scene objects, then their nodes, at once or within a budget a step. A new object and a
/// node each cost one unit; an object from the pool costs nothing. Jobs are pooled, and keep their id.
class RGUIGameObjectCreater final : public Pooled {
public:
    SKIFF_MEMBER_ENUM(CreateState, int32_t, None, CreatingGo, CreateGoSucc, CreatingNode, CreateNodeEndButNotUse,
                      CreateNodeEndAndUse, CreateError);

    RGUINode* CreateInTreeInfoSync(const NodeTreeRange& range, host::Transform* parentTransform);
    void CreateInTreeInfoAsync(const NodeTreeRange& range, host::Transform* parentTransform);
    // For a template without a node tree, which the host copies at once.
    RGUINode* CreateInPrefabSync(const host::GameObject& prefab, host::Transform* parentTransform);
    void CreateInPrefabAsync(const host::GameObject& prefab, host::Transform* parentTransform);

    /// Gives what the step cost, which a template with a speed flag may take beyond the budget.
    int UpdateCreate(int budget);
    /// Makes every object and the root's node now, and leaves the other nodes to later steps.
    RGUINode* CreateAllGoAndGetRootNode();
    /// Wakes the finished instance and hands it out.
    RGUINode* GetAndUseGameObjectNode();
    void CancelAsyncCreate(bool isReleaseNode);
    void Clear();

    /// Fails the job if its parent, or what it has made, was destroyed while it waited.
    void CheckStillWanted();
    bool IsInvalid() const { return createState == CreateState::None; }
    bool IsCancUse() const { return createState == CreateState::CreateNodeEndButNotUse; }
    bool IsCreateError() const { return createState == CreateState::CreateError; }

    /// 0 until the job's first use in a run.
    int id = 0;

private:
    int CreateObjects(int budget);
    void StartNodes();
    void CopyRootPoseToIdentifier(const RGUINode& root);

    /// Keeps the tree alive, should the registry drop its file.
    Ref<RGUIData> rguiData;
    const NodeTreeItem* treeInfo = nullptr;
    Ref<RGUIPrefabIdentifier> identifier;
    Ref<host::Transform> parent;
    RGUINode* parentNode = nullptr;
    int parentNodeId = 0;
    int treeLinkInfoId = 0;
    int startIndex = 0;
    int nodeCount = 0;
    /// Those made so far, from `startIndex` on.
    std::vector<Ref<host::GameObject>> objects;
    /// Set from the start for a host copy.
    Handle<RGUINode> rootNode;
    RGUINodeCreater nodeCreater;
    CreateState createState = CreateState::None;
    int createSpeed = 1;
};

}  // namespace skiff
