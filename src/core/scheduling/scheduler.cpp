/*
 * Puts a task queue behind an initialised state and passes routines on to DIZEredor. Update runs
 * passes only while initialised, and a second flag lets Delay alone refuse work after a Clear.
 */
#include "core/scheduling/scheduler.h"

#include "core/engine_behaviour.h"
#include "core/logs.h"

namespace skiff {

SRPScheduler::SRPScheduler()
    : tasks([](std::string_view text) { WebGLLogs::LogError(WebGLLogType::Error_More, text); }) {
    Initialize();
}

SRPScheduler& SRPScheduler::Instance() {
    // Never destroyed: other threads may post while the process exits.
    static auto* const instance = new SRPScheduler();
    return *instance;
}

void SRPScheduler::Initialize() {
    if (std::exchange(isInitialized, true)) return;
    // Clear also shuts Delay off, so the flag is raised after it.
    Clear();
    acceptsDelays = true;
}

void SRPScheduler::Dispose() {
    if (!std::exchange(isInitialized, false)) return;
    DIZEredor::ExecuteStopAllCoroutines();
    Clear();
}

void SRPScheduler::Clear() {
    acceptsDelays = false;
    tasks.Clear();
}

void SRPScheduler::Update() {
    if (isInitialized) tasks.RunPass();
}

void SRPScheduler::Delay(Action action) {
    // Queued between steps, the action is moved up a list by the next step and run by the one
    // after.
    if (acceptsDelays) tasks.RunInPassAfterNext(std::move(action));
}

RoutineId SRPScheduler::RunCoroutine(Routine routine) {
    return DIZEredor::ExecuteStartCoroutine(std::move(routine));
}

void SRPScheduler::StopShcCoroutine(RoutineId handle) {
    DIZEredor::ExecuteStopCoroutine(handle);
}

}  // namespace skiff
