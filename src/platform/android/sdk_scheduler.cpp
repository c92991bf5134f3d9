/*
 * Keeps one task queue in the file's state and runs it once a frame from the component's `Update`.
 * Queued actions are wrapped first, so that a std::exception from one does not stop the rest of
 * the pass. Coroutines bypass the queue: they run on the component, which is created when first
 * asked for.
 */
#include "platform/android/sdk_scheduler.h"

#include "host/scene/game_object.h"

namespace skiff {
namespace {

struct State {
    Ref<SdkScheduler> instance;
    TaskQueue tasks;
} state;

bool TryRun(const Action& action) {
    try {
        action();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

Action Silenced(Action action) {
    return [action = std::move(action)] { TryRun(action); };
}

}  // namespace

SdkScheduler& SdkScheduler::Instance() {
    if (!state.instance) state.instance = host::GameObject::Create("Scheduler")->AddComponent<SdkScheduler>();
    return *state.instance;
}

void SdkScheduler::PostTask(Action task) {
    state.tasks.PostTask(Silenced(std::move(task)));
}

void SdkScheduler::Delay(Action task) {
    state.tasks.RunInNextPass(Silenced(std::move(task)));
}

void SdkScheduler::Delay(Action task, float time) {
    state.tasks.RunAfter(Silenced(std::move(task)), time);
}

FrameListenerHandle SdkScheduler::AddFrameListener(Action action) {
    // The listener needs its own handle to remove itself, but the handle exists only once it has
    // been added. The shared pointer bridges that gap: the assignment fills it before a pass can
    // call the listener.
    const auto handle = std::make_shared<FrameListenerHandle>();
    return *handle = state.tasks.AddFrameListener([handle, action = std::move(action)] {
        if (!TryRun(action)) RemoveFrameListener(*handle);
    });
}

void SdkScheduler::RemoveFrameListener(FrameListenerHandle handle) {
    state.tasks.RemoveFrameListener(handle);
}

RoutineId SdkScheduler::RunCoroutine(Routine routine) {
    return Instance().StartRoutine(std::move(routine));
}

void SdkScheduler::Awake() {
    GetGameObject()->MakePersistent();
    state.tasks.Clear();
}

void SdkScheduler::Update() {
    state.tasks.RunPass();
}

void SdkScheduler::OnDestroy() {
    state.tasks.Clear();
}

}  // namespace skiff
