#include "object/signal.h"

#include "host/base/storage.h"

namespace skiff {
namespace {

Storage<RGUISignalHandle> handlerPool;

}  // namespace

void RGUISignalHandle::Dispose() {
    RGUISignal* owner = std::exchange(signal, nullptr);
    if (!owner) return;
    std::erase(owner->handles, this);
    owner->signalDelegates.Remove(this);
    handlerPool.Release(this);
}

RGUISignalHandle* RGUISignal::Add(Callback callback, bool autoDispose) {
    RGUISignalHandle* handle = handlerPool.Acquire();
    handle->signal = this;
    handles.push_back(handle);

    // The callback may dispose its own handle, which may then belong to another listener by the time it returns.
    const Handle<RGUISignalHandle> oneShot = autoDispose ? handle : nullptr;
    signalDelegates.Add(handle, [callback = std::move(callback), oneShot](std::string_view param,
                                                                          const host::AnimatorStateInfo* stateInfo) {
        if (callback) callback(param, stateInfo);
        if (oneShot) oneShot->Dispose();
    });
    return handle;
}

void RGUISignal::Clear() {
    while (!handles.empty()) handles.back()->Dispose();
}

}  // namespace skiff
