#pragma once

#include "core/scheduling/task_queue.h"
#include "host/scene/component.h"

namespace skiff {

/// Brings the Android side's answers to the main thread, in one pass a frame on a persistent object "Scheduler". What
/// throws is passed over in silence, and a listener that throws is removed. Only `PostTask` is for other threads.
class SdkScheduler final : public host::Behaviour {
public:
    SdkScheduler() : Behaviour(Ticking::Yes) {}

    /// Making the object drops whatever was queued, as destroying it does, so start-up asks for it before any Java
    /// call.
    static SdkScheduler& Instance();

    static void PostTask(Action task);
    /// Runs in the next pass.
    static void Delay(Action task);
    /// Runs in the first pass after `time` seconds of real time.
    static void Delay(Action task, float time);
    static FrameListenerHandle AddFrameListener(Action action);
    static void RemoveFrameListener(FrameListenerHandle handle);
    static RoutineId RunCoroutine(Routine routine);

private:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
};

}  // namespace skiff
