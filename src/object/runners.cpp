#include "object/runners.h"

#include <algorithm>
#include <vector>

#include "host/base/prefetch.h"
#include "object/node.h"

namespace skiff {

/// The members of one phase, in the order they joined. Membership is a bit in the component, so that joining and
/// leaving search nothing.
class RunnerSet {
public:
    explicit RunnerSet(int index) : bit(static_cast<uint8_t>(1 << index)) {}

    static void LeaveAll(RGUICom* com) {
        com->wantedRunners = 0;
        ++leaves;
    }

    void Add(RGUICom* com) {
        com->wantedRunners |= bit;
        if (com->listedRunners & bit) return;
        com->listedRunners |= bit;
        joining.push_back(com);
    }

    void Remove(RGUICom* com) const {
        com->wantedRunners &= ~bit;
        ++leaves;
    }

    /// Applies what changed since the last pass. Most passes follow one in which nobody left any set, and then the
    /// members need not be visited.
    void Merge() {
        members.insert(members.end(), joining.begin(), joining.end());
        joining.clear();
        if (leavesMerged == leaves) return;
        leavesMerged = leaves;
        std::erase_if(members, [this](RGUICom* com) {
            if (!(com->wantedRunners & bit)) com->listedRunners &= ~bit;
            return !(com->listedRunners & bit);
        });
    }

    template <class Call>
    void CallMembers(Call call) {
        for (std::size_t i = 0; i < members.size(); ++i) {
            PrefetchAhead(i);
            if (members[i]->wantedRunners & bit) call(members[i]);
        }
    }

    /// Calls the members that are enabled on an active node. Every member is asked the base's question, which the
    /// kinds that refine it (a scroll rect without content) also ask again in their calls.
    template <class Call>
    void CallActiveMembers(Call call) {
        activeNodes.resize(members.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            PrefetchAhead(i);
            RGUICom* com = members[i];
            if ((com->wantedRunners & bit) && com->isEnabled && IsNodeActive(i, *com)) call(com);
        }
    }

    template <class Call>
    void Run(Call call) {
        Merge();
        CallMembers(call);
    }

    template <class Call>
    void RunActive(Call call) {
        Merge();
        CallActiveMembers(call);
    }

    void Clear() {
        Merge();
        for (RGUICom* com : members) Remove(com);
        Merge();
    }

private:
    /// A node that a pass found active, while no node's activity has changed since: a member on it is active too.
    struct ActiveNode {
        const RGUINode* node = nullptr;
        uint64_t activityChanges = 0;

        bool IsKnown(const RGUINode* other) const {
            return node == other && activityChanges == RGUINode::GetActivityChanges();
        }
    };

    /// A quiet frame changes no node's activity, so a pass then takes each member's from the last pass rather than
    /// reading a line of every node. The record is by place, but it speaks of the node, so it holds for whichever
    /// member stands there after the list changed.
    bool IsNodeActive(std::size_t i, const RGUICom& com) {
        const RGUINode* node = com.node;
        if (!node) return false;
        if (activeNodes[i].IsKnown(node)) return true;
        if (!node->IsActive()) return false;
        activeNodes[i] = {node, RGUINode::GetActivityChanges()};
        return true;
    }

    /// The members lie scattered over their pools and most calls are short, so a pass waits on memory more than it
    /// works: it asks for a member's first lines well ahead, and for its node's activity once the member has come,
    /// unless the last pass found that node active and none has changed since.
    void PrefetchAhead(std::size_t i) const {
        constexpr std::size_t kMemberDistance = 8;
        constexpr std::size_t kNodeDistance = 4;
        constexpr std::size_t kMemberBytes = 4 * kCacheLineSize;
        if (i + kMemberDistance < members.size()) PrefetchBytes(members[i + kMemberDistance], kMemberBytes);
        if (i + kNodeDistance < members.size()) {
            const RGUINode* node = members[i + kNodeDistance]->node;
            const bool isKnown = i + kNodeDistance < activeNodes.size() && activeNodes[i + kNodeDistance].IsKnown(node);
            if (node && !isKnown) Prefetch(&node->flag);
        }
    }

    /// Counts every leave from any set, by which a set knows whether it may have members to drop.
    static inline uint64_t leaves = 0;

    uint8_t bit;
    uint64_t leavesMerged = 0;
    std::vector<RGUICom*> members;
    std::vector<RGUICom*> joining;
    /// By place in `members`, as the last pass that asked found them.
    std::vector<ActiveNode> activeNodes;
};

namespace {

struct State {
    bool isInitialized = false;
    RunnerSet update{0};
    RunnerSet late[RGUIRunners::kLatePriorityCount]{RunnerSet(1), RunnerSet(2), RunnerSet(3)};
    RunnerSet preRenderCanvases{4};
    RunnerSet postRenderCanvases{5};
    RunnerSet cameraRenderBegin{6};
    RunnerSet cameraRenderEnd{7};
} state;

void Join(RunnerSet& set, RGUICom* com) {
    if (state.isInitialized) set.Add(com);
}

}  // namespace

void RGUIRunners::Initialize() {
    state.isInitialized = true;
}

void RGUIRunners::OnGameStop() {
    state.isInitialized = false;
    for (RunnerSet& set : state.late) set.Clear();
    for (RunnerSet* set : {&state.update, &state.preRenderCanvases, &state.postRenderCanvases, &state.cameraRenderBegin,
                           &state.cameraRenderEnd}) {
        set->Clear();
    }
}

void RGUIRunners::AddUpdate(RGUICom* com) {
    Join(state.update, com);
}

void RGUIRunners::RemoveUpdate(RGUICom* com) {
    state.update.Remove(com);
}

void RGUIRunners::AddPreRenderCanvasesUpdate(RGUICom* com) {
    Join(state.preRenderCanvases, com);
}

void RGUIRunners::RemovePreRenderCanvasesUpdate(RGUICom* com) {
    state.preRenderCanvases.Remove(com);
}

void RGUIRunners::AddPostRenderCanvasesUpdate(RGUICom* com) {
    Join(state.postRenderCanvases, com);
}

void RGUIRunners::RemovePostRenderCanvasesUpdate(RGUICom* com) {
    state.postRenderCanvases.Remove(com);
}

void RGUIRunners::AddCameraRenderBeginUpdate(RGUICom* com) {
    Join(state.cameraRenderBegin, com);
}

void RGUIRunners::RemoveCameraRenderBeginUpdate(RGUICom* com) {
    state.cameraRenderBegin.Remove(com);
}

void RGUIRunners::AddCameraRenderEndUpdate(RGUICom* com) {
    Join(state.cameraRenderEnd, com);
}

void RGUIRunners::RemoveCameraRenderEndUpdate(RGUICom* com) {
    state.cameraRenderEnd.Remove(com);
}

void RGUIRunners::AddLateUpdate(RGUICom* com, int priority) {
    RemoveLateUpdate(com);
    Join(state.late[std::clamp(priority, 0, kLatePriorityCount - 1)], com);
}

void RGUIRunners::RemoveLateUpdate(RGUICom* com) {
    for (const RunnerSet& set : state.late) set.Remove(com);
}

void RGUIRunners::RemoveFromAll(RGUICom* com) {
    RunnerSet::LeaveAll(com);
}

void RGUIRunners::Update() {
    state.update.RunActive([](RGUICom* com) { com->OnUpdate(); });
}

void RGUIRunners::LateUpdate() {
    // The three priorities are one pass: whoever joins a later one during an earlier one waits too.
    for (RunnerSet& set : state.late) set.Merge();
    for (RunnerSet& set : state.late) {
        set.CallActiveMembers([](RGUICom* com) { com->OnLateUpdate(); });
    }
}

void RGUIRunners::OnPreWillRenderCanvases() {
    state.preRenderCanvases.Run([](RGUICom* com) { com->OnPreWillRenderCanvases(); });
}

void RGUIRunners::OnPostWillRenderCanvases() {
    state.postRenderCanvases.Run([](RGUICom* com) { com->OnPostWillRenderCanvases(); });
}

void RGUIRunners::OnCameraRenderBegin(BasePipelineContext& pipelineContext) {
    state.cameraRenderBegin.Run([&](RGUICom* com) { com->OnCameraRenderBegin(pipelineContext); });
}

void RGUIRunners::OnCameraRenderEnd(host::Camera* camera) {
    state.cameraRenderEnd.Run([camera](RGUICom* com) { com->OnCameraRenderEnd(camera); });
}

}  // namespace skiff
