/*
 * Turns the frame in a fixed order, keeps its pace, and holds the focus, pause and quit state of
 * the process. `Step` takes one frame through time, scene load, window events, behaviours,
 * routines and drawing; `Pace`, called apart from it, sleeps until the next deadline where nothing
 * else sets the rate. Both read the one `State` that the `Application` setters write. A quit only
 * raises a flag here: whoever turns the loop reads it and calls `NotifyQuit`.
 */
#include "host/loop/loop.h"

#include <array>
#include <chrono>
#include <thread>

#include "host/base/log.h"
#include "host/base/memory.h"
#include "host/base/storage.h"
#include "host/loop/routine.h"
#include "host/loop/time.h"
#include "host/loop/window.h"
#include "host/scene/component.h"
#include "host/scene/scene.h"

namespace skiff::host {
namespace {

constexpr int kDefaultFrameRate = 60;

struct State {
    // Indexed by the phase's own value, so `End` has to remain the last phase.
    std::array<Event<>, ToUnderlying(FramePhase::End) + 1> phases;
    Event<bool> onFocus;
    Event<bool> onPause;
    Event<> onQuit;

    std::optional<int> exitStatus;
    bool isQuitRequested = false;
    bool isQuitNotified = false;
    bool isFocused = true;
    bool isPaused = false;
    bool isRunInBackground = true;

    int targetFrameRate = -1;
    int vSyncCount = 0;
    bool isUncapped = false;
    double nextFrameAt = 0;
};

// Made on first use, since other statics may join the frame as they are made.
State& GetState() {
    static State& state = *new State;
    return state;
}

void Run(FramePhase phase) {
    Loop::On(phase).InvokeGuarded();
}

bool IsHeldBack(const State& state) {
    return !state.isRunInBackground && !state.isFocused;
}

}  // namespace

Event<>& Loop::On(FramePhase phase) {
    return GetState().phases[ToUnderlying(phase)];
}

void Loop::Step() {
    // Leaves before `Time::BeginFrame`, so a frame held back runs no phase, steps no routine and
    // presents nothing.
    if (IsHeldBack(GetState())) return Window::PollEvents();
    Time::BeginFrame();
    Log::DeliverPending();
    Scene::LoadIfRequested();
    Window::PollEvents();
    Run(FramePhase::Begin);
    Behaviour::StartNew();

    while (Time::BeginFixedStep()) {
        Behaviour::TickAll(&Behaviour::FixedUpdate);
        Run(FramePhase::Fixed);
    }

    Run(FramePhase::Input);
    Behaviour::TickAll(&Behaviour::Update);
    Routines::Resume(false);
    Run(FramePhase::Animate);
    Behaviour::TickAll(&Behaviour::LateUpdate);
    Object::DestroyDeferred();

    Run(FramePhase::BeforeCanvases);
    Run(FramePhase::Render);
    Routines::Resume(true);
    Run(FramePhase::End);
    // A second time, for what was destroyed since the first, while drawing or by routines that
    // waited for the frame's end.
    Object::DestroyDeferred();

    Window::Present(GetState().isUncapped ? 0 : GetState().vSyncCount);
    Memory::EndFrame();
    UntypedStorage::EndFrame();
}

void Loop::Pace() {
    State& state = GetState();
    // Frames that stay behind present nothing to wait for, and are never hurried.
    const bool isHeldBack = IsHeldBack(state);
    const bool isPacedByDisplay = state.vSyncCount > 0 && Window::IsOnScreen() && !state.isPaused && !isHeldBack;
    // Held-back frames are timed even when uncapped, or a window without the focus would spin on
    // its events. Capped frames that are paused or off screen are timed too, whatever the vertical
    // sync count.
    if ((state.isUncapped && !isHeldBack) || isPacedByDisplay || Clock::IsManual()) return;

    // Deadlines follow each other, so that oversleeping does not lower the rate; a late frame is not made up for.
    const double period = 1.0 / (state.targetFrameRate > 0 ? state.targetFrameRate : kDefaultFrameRate);
    const double now = Clock::Now();
    // At a target of 50 the period is 0.02 s. With the last deadline at 10.00 and now at 10.005,
    // the next is 10.02 and the sleep 0.015 s. With now at 10.07, the deadline becomes 10.07,
    // there is no sleep, and the one after is 10.09.
    state.nextFrameAt = std::max(state.nextFrameAt + period, now);
    std::this_thread::sleep_for(std::chrono::duration<double>(state.nextFrameAt - now));
}

void Application::Quit(std::optional<int> exitStatus) {
    GetState().isQuitRequested = true;
    // A later call without a status keeps the one given before.
    if (exitStatus) GetState().exitStatus = exitStatus;
}

bool Application::IsQuitRequested() {
    return GetState().isQuitRequested;
}

std::optional<int> Application::GetExitStatus() {
    return GetState().exitStatus;
}

void Application::NotifyQuit() {
    // The flag is raised before the callbacks, so one that leads back here does not notify twice.
    if (std::exchange(GetState().isQuitNotified, true)) return;
    Behaviour::TickAll(&Behaviour::OnApplicationQuit);
    OnQuit().InvokeGuarded();
}

int Application::GetTargetFrameRate() {
    return GetState().targetFrameRate;
}

void Application::SetTargetFrameRate(int framesPerSecond) {
    GetState().targetFrameRate = framesPerSecond;
}

int Application::GetVSyncCount() {
    return GetState().vSyncCount;
}

void Application::SetVSyncCount(int count) {
    GetState().vSyncCount = count;
}

void Application::SetUncapped(bool isUncapped) {
    GetState().isUncapped = isUncapped;
}

bool Application::IsUncapped() {
    return GetState().isUncapped;
}

bool Application::IsFocused() {
    return GetState().isFocused;
}

void Application::SetFocused(bool isFocused) {
    // The new value is stored first, so callbacks that ask `IsFocused` get it; setting the same
    // value again tells nobody.
    if (std::exchange(GetState().isFocused, isFocused) == isFocused) return;
    Behaviour::TickAll([isFocused](Behaviour& behaviour) { behaviour.OnApplicationFocus(isFocused); });
    OnFocus().InvokeGuarded(isFocused);
}

bool Application::GetRunInBackground() {
    return GetState().isRunInBackground;
}

void Application::SetRunInBackground(bool isRunInBackground) {
    GetState().isRunInBackground = isRunInBackground;
}

bool Application::IsPaused() {
    return GetState().isPaused;
}

// Pausing does not stop `Step`: beyond the callbacks, it only makes `Pace` use its timer where the
// display would have set the rate.
void Application::SetPaused(bool isPaused) {
    if (std::exchange(GetState().isPaused, isPaused) == isPaused) return;
    Behaviour::TickAll([isPaused](Behaviour& behaviour) { behaviour.OnApplicationPause(isPaused); });
    OnPause().InvokeGuarded(isPaused);
}

Event<bool>& Application::OnFocus() {
    return GetState().onFocus;
}

Event<bool>& Application::OnPause() {
    return GetState().onPause;
}

Event<>& Application::OnQuit() {
    return GetState().onQuit;
}

}  // namespace skiff::host
