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

    template <class Call>
    void Run(Call call) {
        Merge();
        CallMembers(call);
    }

    void Clear() {
        Merge();
        for (RGUICom* com : members) Remove(com);
        Merge();
    }

private:
    /// The members lie scattered over their pools and most calls are short, so a pass waits on memory more than it
    /// works: it asks for a member's first lines well ahead, and for its node's activity once the member has come.
    void PrefetchAhead(std::size_t i) const {
        constexpr std::size_t kMemberDistance = 8;
        constexpr std::size_t kNodeDistance = 4;
        constexpr std::size_t kMemberBytes = 4 * kCacheLineSize;
        if (i + kMemberDistance < members.size()) PrefetchBytes(members[i + kMemberDistance], kMemberBytes);
        if (i + kNodeDistance < members.size()) {
            if (const RGUINode* node = members[i + kNodeDistance]->node) Prefetch(&node->activeState);
        }
    }

    /// Counts every leave from any set, by which a set knows whether it may have members to drop.
    static inline uint64_t leaves = 0;

    uint8_t bit;
    uint64_t leavesMerged = 0;
    std::vector<RGUICom*> members;
    std::vector<RGUICom*> joining;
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
    state.update.Run([](RGUICom* com) {
        if (com->IsActiveAndEnabled()) com->OnUpdate();
    });
}

void RGUIRunners::LateUpdate() {
    // The three priorities are one pass: whoever joins a later one during an earlier one waits too.
    for (RunnerSet& set : state.late) set.Merge();
    for (RunnerSet& set : state.late) {
        set.CallMembers([](RGUICom* com) {
            if (com->IsActiveAndEnabled()) com->OnLateUpdate();
        });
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
