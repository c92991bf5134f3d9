// The part of RGUINodeTree that queues dirty nodes and visits them once a frame.

#include "host/base/log.h"
#include "object/com_block.h"
#include "object/depth_queues.h"
#include "object/node_tree.h"
#include "object/runners.h"
#include "ui/canvas/canvas.h"

namespace skiff {
namespace {

using Flag = RGUINodeFlag;
using UpdateState = RGUINodeTree::UpdateState;

// Changes of an enabled node that can alter the layout of what is above it; MarkParentLayoutDirty
// climbs only when one of them is set.
constexpr Flag kMovesLayout = Flag::Awake | Flag::ParentTransformPathChange | Flag::ActiveStateChange |
                              Flag::RectTransformDimensionsChange | Flag::LayoutChange;
// LayoutChange is left out because ControlLayoutNodes clears it, and Dirty because
// CalcDirtyDepthLists has cleared it before any visit.
constexpr Flag kClearedByRender = Flag::Awake | Flag::ParentTransformPathChange | Flag::ParentNodeChange |
                                  Flag::CanvasNodeChange | Flag::ActiveStateChange |
                                  Flag::RectTransformDimensionsChange | Flag::ResumeUILogic;

struct State {
    UpdateState updateState = UpdateState::None;
    uint32_t pass = 0;
    /// Emptied into the depth lists as a pass begins, so what is marked during the pass gathers here for the next.
    std::vector<RGUINode*> dirtyList;
    ByDepth<std::vector<RGUINode*>> dirtyDepthLists;
    int maxDirtyDepth = 0;
    /// The parked nodes of each logic root. Some may have moved away since.
    std::unordered_map<RGUINode*, std::vector<RGUINode*>> offUILogicNodesDic;
} state;

bool IsAwakened(const RGUINode& node) {
    return node.activeState >= ActiveState::Awake && !node.IsDestroy();
}

// By index, and finding the list again after each visit, because a callback may stop the game, which empties the lists.
template <class Visit>
void VisitDepth(int depth, Visit visit) {
    for (std::size_t i = 0;; ++i) {
        const std::vector<RGUINode*>* list = state.dirtyDepthLists.Find(depth);
        if (!list || i >= list->size()) return;
        visit(*(*list)[i]);
    }
}

// Deepest first, so that a parent's calculation runs after those of its children: with nodes at
// depths 2 and 3, depth 3 is visited before 2.
void CalcLayoutNodes() {
    for (int depth = state.maxDirtyDepth; depth >= 1; --depth) {
        VisitDepth(depth, [](RGUINode& node) {
            if (node.activeState == ActiveState::Enable) node.comBlock->OnCalcLayout();
        });
    }
}

// Shallowest first, the reverse of CalcLayoutNodes, so that a parent's control step comes before
// its children's and they work from what it set.
void ControlLayoutNodes() {
    for (int depth = 1; depth <= state.maxDirtyDepth; ++depth) {
        VisitDepth(depth, [](RGUINode& node) {
            if (node.activeState != ActiveState::Enable) return;
            node.comBlock->OnControlLayout();
            node.ClearFlag(Flag::LayoutChange);
        });
    }
}

void RenderNodes() {
    for (int depth = 1; depth <= state.maxDirtyDepth; ++depth) {
        VisitDepth(depth, [](RGUINode& node) {
            // Asks less than the layout steps: an awake node that is not enabled is rendered too,
            // and so gets its change flags cleared.
            if (!IsAwakened(node)) return;
            node.comBlock->OnRender();
            node.ClearFlag(kClearedByRender);
        });
    }
}

void ClearDirtyDepthLists() {
    for (int depth = 0; depth <= state.maxDirtyDepth; ++depth) state.dirtyDepthLists[depth].clear();
    state.maxDirtyDepth = 0;
}

void ForceCalcLayout(RGUINode* first) {
    for (RGUINode* node = first; node; node = node->nextBrother) {
        if (node->IsInValid()) continue;
        // Children go first because MarkParentLayoutDirty below may set Dirty on their parent,
        // which is therefore tested only after they return.
        ForceCalcLayout(node->firstChild);
        if (!node->HasFlag(Flag::Dirty)) continue;
        RGUINodeTree::MarkParentLayoutDirty(node);
        node->comBlock->OnCalcLayout();
    }
}

void ForceControlLayout(RGUINode* first) {
    for (RGUINode* node = first; node; node = node->nextBrother) {
        if (node->IsInValid()) continue;
        if (node->HasFlag(Flag::Dirty)) node->comBlock->OnControlLayout();
        ForceControlLayout(node->firstChild);
    }
}

void Resume(RGUINode& node) {
    // SetDirty turns away a node that is parked or already marked, so both marks go first.
    node.ClearFlag(Flag::OffUILogic | Flag::Dirty);
    RGUINodeTree::SetDirty(&node);
}

}  // namespace

void RGUINodeTree::ResetUIPass() {
    state = {};
}

UpdateState RGUINodeTree::GetUpdateState() {
    return state.updateState;
}

void RGUINodeTree::SetDirty(RGUINode* node) {
    if (!node) return;
    // A node parked by TryOffUILogic carries ResumeUILogic until it is rendered, and with it skips
    // the two tests below.
    if (!node->HasFlag(Flag::ResumeUILogic)) {
        if (node->HasFlag(Flag::Dirty | Flag::OffUILogic | Flag::IgnoreDirty)) return;
        // State None is let through so that a node can be queued before it wakes;
        // CalcDirtyDepthLists drops it if it is still not awake.
        if (node->activeState != ActiveState::None && node->activeState != ActiveState::Enable) return;
    }
    if (!CanHear(node)) return;
    if (TryOffUILogic(node)) return node->SetFlag(Flag::ResumeUILogic);
    // CalcDirtyDepthLists is then walking dirtyList and empties it afterwards, so an addition
    // would break the walk or be lost.
    if (state.updateState == UpdateState::CalcDepthing) {
        return Log::Error("[RGUINoeTree] SetDirty, BigBug!!! 不能在此阶段设置SetDirty: {0}", node->GetName());
    }
    node->SetFlag(Flag::Dirty);
    state.dirtyList.push_back(node);
}

void RGUINodeTree::OnLayoutChange(RGUINode* node) {
    if (!CanHear(node)) return;
    node->SetFlag(Flag::LayoutChange);
    SetDirty(node);
}

// Queues the unbroken chain of active ancestors that have a layout component: if the parent and
// grandparent have one and the next does not, the climb ends after two nodes. A node that is not
// enabled starts it only by a change of its active state.
void RGUINodeTree::MarkParentLayoutDirty(RGUINode* node) {
    if (!node->HasFlag(node->activeState == ActiveState::Enable ? kMovesLayout : Flag::ActiveStateChange)) return;
    for (RGUINode* above = node->parent; above && above->IsActive() && above->comBlock->TryGetLayoutCom();
         above = above->parent) {
        SetDirty(above);
    }
}

void RGUINodeTree::OnWillRenderCanvases() {
    if (state.updateState != UpdateState::None) return;
    // Not caught, as in the other phases: a component's exception ends the pass where it is thrown, before the lists
    // change, and what it left dirty is drawn in the next frame.
    RGUIRunners::OnPreWillRenderCanvases();

    state.updateState = UpdateState::CalcDirtying;
    CalcDirtyNodes();
    state.updateState = UpdateState::CalcDepthing;
    CalcDirtyDepthLists();
    state.updateState = UpdateState::CalcLayouting;
    CalcLayoutNodes();
    state.updateState = UpdateState::ControlLayouting;
    ControlLayoutNodes();
    state.updateState = UpdateState::Rendering;
    RenderNodes();
    state.updateState = UpdateState::None;
    ClearDirtyDepthLists();

    RGUIRunners::OnPostWillRenderCanvases();
}

void RGUINodeTree::CalcDirtyNodes() {
    // The count is taken first because SetDirty may append ancestors while this runs; they need no
    // climb of their own, as the climb that added them goes on up the same chain. Access by index
    // survives the growth of the vector.
    for (std::size_t i = 0, count = state.dirtyList.size(); i < count; ++i) {
        if (IsAwakened(*state.dirtyList[i])) MarkParentLayoutDirty(state.dirtyList[i]);
    }
}

void RGUINodeTree::CalcDirtyDepthLists() {
    ++state.pass;
    for (RGUINode* node : state.dirtyList) {
        // Cleared before layout and rendering, so that a callback can mark the node again for the
        // next pass.
        node->ClearFlag(Flag::Dirty);
        // Resuming a node can list it a second time.
        if (!IsAwakened(*node) || std::exchange(node->lastPass, state.pass) == state.pass) continue;
        state.dirtyDepthLists[node->depth].push_back(node);
        state.maxDirtyDepth = std::max(state.maxDirtyDepth, node->depth);
    }
    state.dirtyList.clear();
}

void RGUINodeTree::ForceRebuildLayoutImmediate(host::GameObject* object) {
    RGUINode* node = GetNodeInGo(object);
    if (!node) return;
    ForceCalcLayout(node->firstChild);
    if (node->HasFlag(Flag::Dirty)) node->comBlock->OnCalcLayout();
    if (node->HasFlag(Flag::Dirty)) node->comBlock->OnControlLayout();
    ForceControlLayout(node->firstChild);
}

bool RGUINodeTree::TryOffUILogic(RGUINode* node) {
    RGUINode* root = node->logicRootNode;
    if (!root || !root->HasFlag(Flag::OffUILogic)) return false;
    node->SetFlag(Flag::OffUILogic);
    // Lists a node once per root however often it is marked; after a move to another root it is
    // listed there, and the old entry is passed over on resume.
    if (std::exchange(node->parkedUnder, root) != root) state.offUILogicNodesDic[root].push_back(node);
    return true;
}

void RGUINodeTree::SetIsOffLoigcInLogicRoot(host::GameObject* object, bool isOffUILogic) {
    RGUINode* root = GetNodeInGo(object);
    if (!root || root->logicRootNode != root) return;
    if (RGUICanvas* canvas = root->GetCanvas()) canvas->SetForceRenderOff(isOffUILogic);
    // Only the flag is set: nodes are parked one by one, when SetDirty next reaches them.
    if (isOffUILogic) return root->SetFlag(Flag::OffUILogic);

    // The root comes first, since while it carries OffUILogic, SetDirty would park each node again
    // and grow the list walked below.
    Resume(*root);
    for (RGUINode* node : state.offUILogicNodesDic[root]) {
        if (node->parkedUnder != root) continue;
        node->parkedUnder = nullptr;
        if (node->logicRootNode == root && node->HasFlag(Flag::OffUILogic)) Resume(*node);
    }
    ForgetParkedNodes(*root);
}

void RGUINodeTree::ForgetParkedNodes(RGUINode& logicRoot) {
    state.offUILogicNodesDic.erase(&logicRoot);
}

}  // namespace skiff
