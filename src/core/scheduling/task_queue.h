#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string_view>
#include <vector>

namespace skiff {

using Action = std::function<void()>;

/// Names a frame listener for its removal. An empty handle, or one whose listener is gone, removes nothing.
struct FrameListenerHandle {
    uint64_t id = 0;

    explicit operator bool() const { return id != 0; }
};

/// The lists and the per-frame pass that every scheduler is built on. A pass calls the frame listeners, then the
/// posted, next-pass and due timed tasks, each kind in the order it was queued. What a listener queues runs in the same
/// pass, what a task queues in the next. An exception ends only the call that threw it.
///
/// PostTask may be called from any thread, the rest from the main thread only, also from inside a pass. Empty actions
/// are ignored.
class TaskQueue {
public:
    using ErrorReporter = void (*)(std::string_view text);

    /// Exceptions of tasks go to the error log; those of listeners too, unless a reporter is given.
    explicit TaskQueue(ErrorReporter reportListenerError = nullptr);

    FrameListenerHandle AddFrameListener(Action action);
    /// A listener removed during a pass is not called any more.
    void RemoveFrameListener(FrameListenerHandle handle);

    void PostTask(Action action);
    void RunInNextPass(Action action);
    void RunInPassAfterNext(Action action);
    /// Runs in the first pass at which `seconds` of real time have gone by.
    void RunAfter(Action action, float seconds);

    void RunPass();
    /// Drops every listener and task, the rest of a running pass included.
    void Clear();

private:
    struct Listener {
        /// 0 once removed; the entry is erased when no pass is walking the list.
        uint64_t id;
        Action action;
    };
    struct DelayTime {
        float Time;
        Action Task;
    };

    void CallListeners();
    void EraseRemovedListeners();
    void GatherTasks();
    void GatherDueTasks();
    void RunGatheredTasks();

    ErrorReporter reportListenerError;
    bool isInPass = false;
    uint64_t lastListenerId = 0;
    std::list<Listener> frameTasks;
    std::vector<Action> executing;
    std::vector<Action> nextFrameTasks;
    std::vector<Action> laterFrameTasks;
    std::vector<DelayTime> delayTasks;

    std::mutex postLock;
    std::vector<Action> postTasks;
};

}  // namespace skiff
