#pragma once

#include <map>
#include <memory>
#include <string>

#include "object/com.h"
#include "object/signal.h"

namespace skiff {

/// The named animation events of a node whose animator runs in-house, each with its listeners. It has no record: the
/// animator runtime adds it to the node when a script first listens.
class RGUIAnimatorEventDispatcher final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::AnimatorEventDispatcher;

    /// Drops every listener. The signals themselves stay, as one of them may be firing.
    void Release() override;

    RGUISignalHandle* ListenEvent(std::string_view eventName, RGUISignal::Callback eventDelegate, bool autoDispose);
    /// A listener that goes after its first call.
    void WaitEvent(std::string_view eventName, RGUISignal::Callback complete) {
        ListenEvent(eventName, std::move(complete), true);
    }
    /// Makes the callback the event's only listener.
    RGUISignalHandle* SetEventCallback(std::string_view eventName, RGUISignal::Callback callback);
    /// An event that nobody listens to is dropped.
    void DispatchEvent(std::string_view eventName, std::string_view param, const host::AnimatorStateInfo* stateInfo);

private:
    RGUISignal& SignalOf(std::string_view eventName);

    // Signals do not move, so that one firing survives another being added.
    std::map<std::string, std::unique_ptr<RGUISignal>, std::less<>> eventTable;
};

}  // namespace skiff
