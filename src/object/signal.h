#pragma once

#include <functional>
#include <string_view>

#include "host/base/event.h"
#include "host/base/handle.h"

namespace skiff {

namespace host {
struct AnimatorStateInfo;
}

class RGUISignal;

/// One listener's place in a signal. It goes back to a pool when disposed, and must not be used after that.
class RGUISignalHandle final : public Pooled {
public:
    /// Does nothing once the handle has left its signal.
    void Dispose();

private:
    friend class RGUISignal;

    RGUISignal* signal = nullptr;
};

/// The listeners of one named animation event. A callback may add and dispose handles while the signal fires.
class RGUISignal {
public:
    /// There is no state information with events of the engine's own animator.
    using Callback = std::function<void(std::string_view param, const host::AnimatorStateInfo* stateInfo)>;

    RGUISignal() = default;
    RGUISignal(const RGUISignal&) = delete;
    RGUISignal& operator=(const RGUISignal&) = delete;
    ~RGUISignal() { Clear(); }

    /// With `autoDispose`, the listener leaves after its first call.
    RGUISignalHandle* Add(Callback callback, bool autoDispose);
    void Invoke(std::string_view param, const host::AnimatorStateInfo* stateInfo) { signalDelegates(param, stateInfo); }
    /// Logs what a listener throws and goes on with the next.
    void InvokeGuarded(std::string_view param, const host::AnimatorStateInfo* stateInfo) {
        signalDelegates.InvokeGuarded(param, stateInfo);
    }
    /// Disposes every handle.
    void Clear();

private:
    friend class RGUISignalHandle;

    Event<std::string_view, const host::AnimatorStateInfo*> signalDelegates;
    std::vector<RGUISignalHandle*> handles;
};

}  // namespace skiff
