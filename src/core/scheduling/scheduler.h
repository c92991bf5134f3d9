#pragma once

#include "core/scheduling/task_queue.h"
#include "host/loop/routine.h"

namespace skiff {

/// The engine's main-thread scheduler, stepped by DIZEredor. TaskQueue tells the order within a step. Only PostTask may
/// be called from other threads.
class SRPScheduler {
public:
    /// Initialised at the first access, and never replaced.
    static SRPScheduler& Instance();

    /// Drops whatever was queued since Dispose. Does nothing while initialised.
    void Initialize();
    /// Stops the steps and every routine, and drops all listeners and tasks.
    void Dispose();
    /// Drops all listeners and tasks. Delay drops its actions from here until the next Initialize.
    void Clear();
    void Update();

    FrameListenerHandle AddFrameListener(Action action) { return tasks.AddFrameListener(std::move(action)); }
    void RemoveFrameListener(FrameListenerHandle handle) { tasks.RemoveFrameListener(handle); }
    /// Runs the action in the next step, after the listeners.
    void PostTask(Action action) { tasks.PostTask(std::move(action)); }
    /// Runs the action in the second step from now, so that one whole frame lies between.
    void Delay(Action action);

    /// Runs the first step at once. Without the engine component nothing runs, and the result is `RoutineId::None`.
    RoutineId RunCoroutine(Routine routine);
    void StopShcCoroutine(RoutineId handle);

private:
    SRPScheduler();

    bool isInitialized = false;
    bool acceptsDelays = false;
    TaskQueue tasks;
};

}  // namespace skiff
