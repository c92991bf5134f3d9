#pragma once

#include "core/scheduling/task_queue.h"
#include "host/scene/component.h"

namespace skiff::Vantrel {

/// The framework's main-thread scheduler. It runs one pass a frame on the persistent object "Scheduler", and so, unlike
/// SRPScheduler, keeps going while the engine restarts. TaskQueue tells the order within a pass. Destroying the object
/// drops everything queued. Only PostTask may be called from other threads.
class Scheduler final : public host::Behaviour {
public:
    Scheduler() : Behaviour(Ticking::Yes) {}

    static Scheduler& Instance();
    /// Creates the object if there is none. Start-up calls it, and so does whatever queues work from the main thread.
    static void CheckInstance();

    static FrameListenerHandle AddFrameListener(Action action);
    static void RemoveFrameListener(FrameListenerHandle node);
    static void PostTask(Action action);
    /// Runs the action in the next pass.
    static void Delay(Action action);
    /// Runs the action in the first pass after `seconds` of real time.
    static void Delay(Action action, float seconds);
    /// Drops all listeners and tasks. Routines go on.
    static void Clear();

    static RoutineId RunCoroutine(Routine routine);
    static void StopShcCoroutine(RoutineId handle);

private:
    void Awake() override;
    void Update() override;
    void OnDestroy() override { Clear(); }
};

}  // namespace skiff::Vantrel
