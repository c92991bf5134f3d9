#pragma once

#include <string>
#include <vector>

#include "gameplay/animation/animator_events.h"
#include "host/animation/controller.h"

namespace skiff::Vantrel {

/// Raises its actions as its state is entered and left.
class AnimatorStateBehaviour final : public host::StateMachineBehaviour {
public:
    static constexpr std::string_view kName = "AnimatorStateBehaviour";

    void OnStateEnter(host::Animator& animator, const host::AnimatorStateInfo& info, int layer) override;
    void OnStateExit(host::Animator& animator, const host::AnimatorStateInfo& info, int layer) override;
    void Describe(host::FieldArchive& archive) override { SKIFF_VISIT_FIELDS(archive, enterActions, exitActions); }

    std::vector<AnimatorAction> enterActions;
    std::vector<AnimatorAction> exitActions;
};

/// Raises each action once in every loop of its state, when the state's normalised time passes the action's point. A
/// loop that a long step jumps over still raises it, at the start of the next; a point above 1 is never passed.
class AnimatorTimelineBehaviour final : public host::StateMachineBehaviour {
public:
    static constexpr std::string_view kName = "AnimatorTimelineBehaviour";

    struct TimelineEvent {
        float normalizedTime = 0;
        AnimatorAction action;
        /// The loop in which the event was last looked at.
        int loopCount = 0;
        bool hasTriggered = false;

        void TriggerAction(host::Animator& animator, const host::AnimatorStateInfo& info) const {
            action.TriggerAction(animator, info);
        }

        // The loop and the flag are the event's state in a play, which each entry of the state resets.
        SKIFF_FIELDS(normalizedTime, action);
    };

    void OnStateEnter(host::Animator& animator, const host::AnimatorStateInfo& info, int layer) override;
    void OnStateUpdate(host::Animator& animator, const host::AnimatorStateInfo& info, int layer) override;
    void Describe(host::FieldArchive& archive) override { SKIFF_VISIT_FIELDS(archive, timelineEvents); }

    std::vector<TimelineEvent> timelineEvents;
};

/// Resets triggers as its state is entered and left. The names become hashes at first use.
class AnimatorResetBehaviour final : public host::StateMachineBehaviour {
public:
    static constexpr std::string_view kName = "AnimatorResetBehaviour";

    void OnStateEnter(host::Animator& animator, const host::AnimatorStateInfo& info, int layer) override;
    void OnStateExit(host::Animator& animator, const host::AnimatorStateInfo& info, int layer) override;
    /// The hashes are made from the names at first use.
    void Describe(host::FieldArchive& archive) override { SKIFF_VISIT_FIELDS(archive, enterResets, exitResets); }

    std::vector<std::string> enterResets;
    std::vector<std::string> exitResets;
    std::vector<int> enterResetKeys;
    std::vector<int> exitResetKeys;
};

/// Makes the behaviours above under their names, for the states of host controllers that list them.
void RegisterAnimatorStateBehaviours();

}  // namespace skiff::Vantrel
