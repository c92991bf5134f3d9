/*
 * Keeps one task queue for the process and a scene object whose Update runs its passes. The queue
 * lives apart from the object, so work can be posted before the object exists and waits for its
 * first pass. Adding a listener or a delay creates the object first, since without it no pass
 * would come.
 */
#include "core/scheduling/framework_scheduler.h"

#include "host/scene/game_object.h"

namespace skiff::Vantrel {
namespace {

Ref<Scheduler> instance;

TaskQueue& GetTasks() {
    // Never destroyed: other threads may post while the process exits.
    static auto* const tasks = new TaskQueue();
    return *tasks;
}

/// For work that must not wait for someone else to create the object.
TaskQueue& GetRunningTasks() {
    Scheduler::CheckInstance();
    return GetTasks();
}

}  // namespace

Scheduler& Scheduler::Instance() {
    CheckInstance();
    return *instance;
}

void Scheduler::CheckInstance() {
    if (!instance) instance = host::GameObject::Create("Scheduler")->AddComponent<Scheduler>();
}

FrameListenerHandle Scheduler::AddFrameListener(Action action) {
    return GetRunningTasks().AddFrameListener(std::move(action));
}

void Scheduler::RemoveFrameListener(FrameListenerHandle node) {
    GetTasks().RemoveFrameListener(node);
}

void Scheduler::PostTask(Action action) {
    // Creates no object, since the caller may be on another thread.
    GetTasks().PostTask(std::move(action));
}

void Scheduler::Delay(Action action) {
    GetRunningTasks().RunInNextPass(std::move(action));
}

void Scheduler::Delay(Action action, float seconds) {
    GetRunningTasks().RunAfter(std::move(action), seconds);
}

void Scheduler::Clear() {
    GetTasks().Clear();
}

RoutineId Scheduler::RunCoroutine(Routine routine) {
    // Routines belong to the component and not to the queue, which is why Clear does not reach
    // them.
    return Instance().StartRoutine(std::move(routine));
}

void Scheduler::StopShcCoroutine(RoutineId handle) {
    Instance().StopRoutine(handle);
}

void Scheduler::Awake() {
    GetGameObject()->MakePersistent();
}

void Scheduler::Update() {
    GetTasks().RunPass();
}

}  // namespace skiff::Vantrel
