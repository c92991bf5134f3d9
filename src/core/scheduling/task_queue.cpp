#include "core/scheduling/task_queue.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>

#include "host/base/log.h"
#include "host/loop/time.h"

namespace skiff {
namespace {

void LogTaskError(std::string_view text) {
    Log::Error(text);
}

void CallGuarded(const Action& action, TaskQueue::ErrorReporter report) {
    try {
        action();
    } catch (const std::exception& exception) {
        report(exception.what());
    }
}

void MoveAll(std::vector<Action>& from, std::vector<Action>& to) {
    std::move(from.begin(), from.end(), std::back_inserter(to));
    from.clear();
}

}  // namespace

TaskQueue::TaskQueue(ErrorReporter reportListenerError)
    : reportListenerError(reportListenerError ? reportListenerError : &LogTaskError) {}

FrameListenerHandle TaskQueue::AddFrameListener(Action action) {
    if (!action) return {};
    frameTasks.push_back({++lastListenerId, std::move(action)});
    return {lastListenerId};
}

void TaskQueue::RemoveFrameListener(FrameListenerHandle handle) {
    const auto listener = std::ranges::find(frameTasks, handle.id, &Listener::id);
    if (listener == frameTasks.end()) return;
    listener->id = 0;
    if (!isInPass) EraseRemovedListeners();
}

void TaskQueue::PostTask(Action action) {
    if (!action) return;
    const std::lock_guard lock(postLock);
    postTasks.push_back(std::move(action));
}

void TaskQueue::RunInNextPass(Action action) {
    if (action) nextFrameTasks.push_back(std::move(action));
}

void TaskQueue::RunInPassAfterNext(Action action) {
    if (action) laterFrameTasks.push_back(std::move(action));
}

void TaskQueue::RunAfter(Action action, float seconds) {
    if (action) delayTasks.push_back({host::Time::GetRealtimeSinceStartup() + seconds, std::move(action)});
}

void TaskQueue::RunPass() {
    if (std::exchange(isInPass, true)) return;
    CallListeners();
    GatherTasks();
    RunGatheredTasks();
    isInPass = false;
    EraseRemovedListeners();
}

void TaskQueue::Clear() {
    // What an action holds may call back here as it is destroyed, so the actions outlive the lock and the emptying.
    std::vector<Action> dropped;
    {
        const std::lock_guard lock(postLock);
        MoveAll(postTasks, dropped);
    }
    for (auto* tasks : {&executing, &nextFrameTasks, &laterFrameTasks}) MoveAll(*tasks, dropped);
    const std::vector<DelayTime> droppedTimed = std::exchange(delayTasks, {});

    for (Listener& listener : frameTasks) listener.id = 0;
    if (!isInPass) EraseRemovedListeners();
}

void TaskQueue::CallListeners() {
    const auto isRegistered = [](const Listener& listener) { return listener.id != 0; };
    // The successor is taken before the call, so a listener added by the last one waits for the next pass.
    for (auto next = frameTasks.begin(); next != frameTasks.end();) {
        const Listener& listener = *next;
        next = std::find_if(std::next(next), frameTasks.end(), isRegistered);
        if (isRegistered(listener)) CallGuarded(listener.action, reportListenerError);
    }
}

void TaskQueue::EraseRemovedListeners() {
    // std::list destroys the erased actions only after it has unlinked them all.
    frameTasks.remove_if([](const Listener& listener) { return listener.id == 0; });
}

void TaskQueue::GatherTasks() {
    {
        const std::lock_guard lock(postLock);
        MoveAll(postTasks, executing);
    }
    MoveAll(nextFrameTasks, executing);
    MoveAll(laterFrameTasks, nextFrameTasks);
    if (!delayTasks.empty()) GatherDueTasks();
}

void TaskQueue::GatherDueTasks() {
    const float now = host::Time::GetRealtimeSinceStartup();
    for (DelayTime& timed : delayTasks) {
        if (timed.Time <= now) executing.push_back(std::exchange(timed.Task, nullptr));
    }
    std::erase_if(delayTasks, [](const DelayTime& timed) { return !timed.Task; });
}

void TaskQueue::RunGatheredTasks() {
    // A task may call Clear, so it is taken out first and the count is read afresh.
    for (size_t i = 0; i < executing.size(); ++i) CallGuarded(std::exchange(executing[i], nullptr), &LogTaskError);
    executing.clear();
}

}  // namespace skiff
