#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/animation/animator.h"
#include "host/bundle/field_archive.h"
#include "host/loop/routine.h"
#include "object/signal.h"

namespace skiff::Vantrel {

/// A named event of a state of a host animator, as its state behaviours raise it.
struct AnimatorAction {
    std::string eventName;
    std::string eventParam;

    SKIFF_FIELDS(eventName, eventParam);

    /// To the animator object's dispatcher, or to `AnimatorEventDispatcher::DispatchEventCallback` when that is set.
    /// An object without a dispatcher drops the action: nobody listens there.
    void TriggerAction(host::Animator& animator, const host::AnimatorStateInfo& stateInfo) const;
};

/// The listeners of a host-animated object's named events, one signal a name, names compared exactly. The signals are
/// the engine's own, so that both animators hand out one kind of handle; listeners may dispose any handle, or clear a
/// name with `SetEventCallback`, while an event is dispatched, and those removed are not called.
class AnimatorEventDispatcher final : public host::Behaviour {
public:
    using Callback = RGUISignal::Callback;
    /// Takes every action instead of the dispatchers, when set: the scene object, the event, its text, the state.
    using DispatchHook = std::function<void(host::GameObject&, std::string_view eventName, std::string_view param,
                                            const host::AnimatorStateInfo& stateInfo)>;
    static inline DispatchHook DispatchEventCallback;

    /// Unknown names are ignored.
    void DispatchEvent(std::string_view eventName, std::string_view param, const host::AnimatorStateInfo& stateInfo);
    RGUISignalHandle* ListenEvent(std::string_view eventName, Callback callback);
    /// Drops every earlier listener of the name, whoever added it, first.
    RGUISignalHandle* SetEventCallback(std::string_view eventName, Callback callback);
    /// Done at the first occurrence of the event; one that never comes never ends the wait.
    Wait WaitEvent(std::string_view eventName);
    /// Calls `complete` at the first occurrence only. Throws std::invalid_argument without one.
    void WaitEvent(std::string_view eventName, Callback complete);
    void WaitEvent(std::string_view eventName, std::function<void()> complete);

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    };
    static constexpr std::size_t kInitialNames = 32;

    RGUISignal& SignalOf(std::string_view eventName);

    std::unordered_map<std::string, std::unique_ptr<RGUISignal>, NameHash, std::equal_to<>> eventTable{kInitialNames};
};

/// The event operations on a host animator, through the dispatcher of its object, which they add when it is missing.
struct AnimatorExtensions {
    static RGUISignalHandle* ListenEvent(host::Animator& animator, std::string_view eventName,
                                         AnimatorEventDispatcher::Callback callback);
    static RGUISignalHandle* SetEventCallback(host::Animator& animator, std::string_view eventName,
                                              AnimatorEventDispatcher::Callback callback);
    static void WaitEvent(host::Animator& animator, std::string_view eventName,
                          AnimatorEventDispatcher::Callback complete);
    /// The clip that the controller plays under `name`: through an override controller's mapping, else the first of
    /// the controller's clips of that name. Null without a controller or such a clip.
    static host::AnimationClip* GetAnimationClip(const host::Animator& animator, std::string_view name);
};

}  // namespace skiff::Vantrel
