/*
 * Carries named events from animator states to whoever listens on the animated object. A raised
 * action goes to the global hook if one is set, and otherwise to the object's dispatcher, which
 * looks up the signal of that name and invokes it. Listening, replacing and waiting all add
 * callbacks to those same signals, which are created on demand, so a callback hears only what is
 * raised after it was added. The animator-level helpers find or add the dispatcher and forward to
 * it.
 */
#include "gameplay/animation/animator_events.h"

#include <stdexcept>

#include "host/scene/game_object.h"

namespace skiff::Vantrel {

void AnimatorAction::TriggerAction(host::Animator& animator, const host::AnimatorStateInfo& stateInfo) const {
    host::GameObject* object = animator.GetGameObject();
    if (!object) return;
    if (AnimatorEventDispatcher::DispatchEventCallback) {
        AnimatorEventDispatcher::DispatchEventCallback(*object, eventName, eventParam, stateInfo);
        return;
    }
    if (auto* dispatcher = object->GetComponent<AnimatorEventDispatcher>())
        dispatcher->DispatchEvent(eventName, eventParam, stateInfo);
}

// The table is searched by view, so a string key is built only for a new name. No method erases an
// entry, and each signal sits behind a pointer, so the reference stays good while other names are
// added.
RGUISignal& AnimatorEventDispatcher::SignalOf(std::string_view eventName) {
    auto found = eventTable.find(eventName);
    if (found == eventTable.end()) found = eventTable.emplace(eventName, std::make_unique<RGUISignal>()).first;
    return *found->second;
}

void AnimatorEventDispatcher::DispatchEvent(std::string_view eventName, std::string_view param,
                                            const host::AnimatorStateInfo& stateInfo) {
    // Uses find instead of SignalOf so that raising a name nobody asked for adds no entry.
    const auto found = eventTable.find(eventName);
    if (found != eventTable.end()) found->second->InvokeGuarded(param, &stateInfo);
}

RGUISignalHandle* AnimatorEventDispatcher::ListenEvent(std::string_view eventName, Callback callback) {
    return SignalOf(eventName).Add(std::move(callback), false);
}

RGUISignalHandle* AnimatorEventDispatcher::SetEventCallback(std::string_view eventName, Callback callback) {
    RGUISignal& signal = SignalOf(eventName);
    // Pending waits on this name go as well, since they are listeners of the same signal.
    signal.Clear();
    return signal.Add(std::move(callback), false);
}

Wait AnimatorEventDispatcher::WaitEvent(std::string_view eventName) {
    // The flag is shared because the listener and the polled condition both outlive this call.
    auto isFinished = std::make_shared<bool>(false);
    SignalOf(eventName).Add([isFinished](std::string_view, const host::AnimatorStateInfo*) { *isFinished = true; },
                            true);
    return Wait::Until([isFinished] { return *isFinished; });
}

void AnimatorEventDispatcher::WaitEvent(std::string_view eventName, Callback complete) {
    if (!complete) throw std::invalid_argument("WaitEvent needs a completion");
    SignalOf(eventName).Add(std::move(complete), true);
}

void AnimatorEventDispatcher::WaitEvent(std::string_view eventName, std::function<void()> complete) {
    // Checked here because the lambda below makes a callback that is never empty and would pass
    // the other overload's test.
    if (!complete) throw std::invalid_argument("WaitEvent needs a completion");
    WaitEvent(eventName,
              [complete = std::move(complete)](std::string_view, const host::AnimatorStateInfo*) { complete(); });
}

namespace {

AnimatorEventDispatcher& DispatcherOf(host::Animator& animator) {
    host::GameObject* object = animator.GetGameObject();
    if (!object) throw std::invalid_argument("the animator was destroyed");
    return *object->GetOrAddComponent<AnimatorEventDispatcher>();
}

}  // namespace

RGUISignalHandle* AnimatorExtensions::ListenEvent(host::Animator& animator, std::string_view eventName,
                                                  AnimatorEventDispatcher::Callback callback) {
    return DispatcherOf(animator).ListenEvent(eventName, std::move(callback));
}

RGUISignalHandle* AnimatorExtensions::SetEventCallback(host::Animator& animator, std::string_view eventName,
                                                       AnimatorEventDispatcher::Callback callback) {
    return DispatcherOf(animator).SetEventCallback(eventName, std::move(callback));
}

void AnimatorExtensions::WaitEvent(host::Animator& animator, std::string_view eventName,
                                   AnimatorEventDispatcher::Callback complete) {
    DispatcherOf(animator).WaitEvent(eventName, std::move(complete));
}

host::AnimationClip* AnimatorExtensions::GetAnimationClip(const host::Animator& animator, std::string_view name) {
    host::RuntimeAnimatorController* controller = animator.GetRuntimeAnimatorController();
    if (!controller || !controller->GetController()) return nullptr;
    // An override controller also gives a plain controller, so it is tested first; otherwise the
    // clip would be looked up without the mapping.
    if (auto* overrides = dynamic_cast<host::AnimatorOverrideController*>(controller)) return overrides->GetClip(name);
    const host::AnimatorController& plain = *controller->GetController();
    const auto names = plain.GetClipNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return plain.GetClip(static_cast<int>(i));
    }
    return nullptr;
}

}  // namespace skiff::Vantrel
