/*
 * Connects the states of a host controller to named events and trigger resets. Entering or leaving
 * a state raises its actions in list order, while a timeline follows the state's normalised time
 * on each update and raises actions at their points. Listeners run inside these loops, so the
 * loops check between actions whether the animator is still there.
 */
#include "gameplay/animation/state_behaviours.h"

#include <cmath>

namespace skiff::Vantrel {
namespace {

/// A listener may destroy the animator; what is left to raise is then dropped.
bool IsGone(const host::Animator& animator) {
    return animator.IsDestroyed() || !animator.GetGameObject();
}

void TriggerAll(const std::vector<AnimatorAction>& actions, host::Animator& animator,
                const host::AnimatorStateInfo& info) {
    // Keeps the animator in memory through the loop, so IsGone can still be asked after a listener
    // destroyed it.
    const Ref<host::Animator> hold(&animator);
    for (std::size_t i = 0; i < actions.size() && !IsGone(animator); ++i) actions[i].TriggerAction(animator, info);
}

void ResetAll(std::vector<std::string>& names, std::vector<int>& keys, host::Animator& animator) {
    if (!names.empty()) {
        for (const std::string& name : names) keys.push_back(host::StringToHash(name));
        // Clearing the names marks them as converted; otherwise each call would append the same
        // keys again.
        names.clear();
    }
    for (const int key : keys) animator.ResetTrigger(key);
}

}  // namespace

void AnimatorStateBehaviour::OnStateEnter(host::Animator& animator, const host::AnimatorStateInfo& info, int) {
    TriggerAll(enterActions, animator, info);
}

void AnimatorStateBehaviour::OnStateExit(host::Animator& animator, const host::AnimatorStateInfo& info, int) {
    TriggerAll(exitActions, animator, info);
}

void AnimatorTimelineBehaviour::OnStateEnter(host::Animator&, const host::AnimatorStateInfo&, int) {
    for (TimelineEvent& event : timelineEvents) {
        event.hasTriggered = false;
        event.loopCount = 0;
    }
}

void AnimatorTimelineBehaviour::OnStateUpdate(host::Animator& animator, const host::AnimatorStateInfo& info, int) {
    const Ref<host::Animator> hold(&animator);
    const float time = info.normalizedTime;
    const int loop = static_cast<int>(std::floor(time));
    for (std::size_t i = 0; i < timelineEvents.size() && !IsGone(animator); ++i) {
        TimelineEvent& event = timelineEvents[i];
        if (event.loopCount < loop) {
            // A new loop: an event that the last one passed over without raising it is raised now.
            const bool wasPassedOver = !event.hasTriggered && event.normalizedTime >= 0 && event.normalizedTime <= 1;
            event.hasTriggered = false;
            event.loopCount = loop;
            // The flag stays false after this raise, which belongs to the loop just ended. With
            // loopCount 1, time 2.3 and an unraised event at 0.8, it is raised here and again when
            // loop 2 reaches 0.8; at 0.2 both raises fall in this update.
            if (wasPassedOver) {
                event.TriggerAction(animator, info);
                if (IsGone(animator)) return;
            }
        }
        // The fraction stays below 1, so an event at exactly 1 is raised by the branch above when
        // the next loop starts.
        if (!event.hasTriggered && event.normalizedTime <= time - static_cast<float>(loop)) {
            // Set before the raise, so the event already counts as done while its listeners run.
            event.hasTriggered = true;
            event.TriggerAction(animator, info);
        }
    }
}

void AnimatorResetBehaviour::OnStateEnter(host::Animator& animator, const host::AnimatorStateInfo&, int) {
    ResetAll(enterResets, enterResetKeys, animator);
}

void AnimatorResetBehaviour::OnStateExit(host::Animator& animator, const host::AnimatorStateInfo&, int) {
    ResetAll(exitResets, exitResetKeys, animator);
}

void RegisterAnimatorStateBehaviours() {
    host::StateMachineBehaviour::Register(AnimatorStateBehaviour::kName,
                                          [] { return std::make_unique<AnimatorStateBehaviour>(); });
    host::StateMachineBehaviour::Register(AnimatorTimelineBehaviour::kName,
                                          [] { return std::make_unique<AnimatorTimelineBehaviour>(); });
    host::StateMachineBehaviour::Register(AnimatorResetBehaviour::kName,
                                          [] { return std::make_unique<AnimatorResetBehaviour>(); });
}

}  // namespace skiff::Vantrel
