#include "world/animation/animator/event_dispatcher.h"

namespace skiff {

void RGUIAnimatorEventDispatcher::Release() {
    for (auto& [name, signal] : eventTable) signal->Clear();
}

RGUISignal& RGUIAnimatorEventDispatcher::SignalOf(std::string_view eventName) {
    auto found = eventTable.find(eventName);
    if (found == eventTable.end()) found = eventTable.emplace(eventName, std::make_unique<RGUISignal>()).first;
    return *found->second;
}

RGUISignalHandle* RGUIAnimatorEventDispatcher::ListenEvent(std::string_view eventName,
                                                           RGUISignal::Callback eventDelegate, bool autoDispose) {
    return SignalOf(eventName).Add(std::move(eventDelegate), autoDispose);
}

RGUISignalHandle* RGUIAnimatorEventDispatcher::SetEventCallback(std::string_view eventName,
                                                                RGUISignal::Callback callback) {
    RGUISignal& signal = SignalOf(eventName);
    signal.Clear();
    return signal.Add(std::move(callback), false);
}

void RGUIAnimatorEventDispatcher::DispatchEvent(std::string_view eventName, std::string_view param,
                                                const host::AnimatorStateInfo* stateInfo) {
    const auto found = eventTable.find(eventName);
    if (found != eventTable.end()) found->second->Invoke(param, stateInfo);
}

}  // namespace skiff
