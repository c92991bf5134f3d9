#include "host/loop/quit_watch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <ctime>
#include <mutex>
#include <thread>

#include <semaphore.h>

#include "host/base/log.h"
#include "host/loop/time.h"
#include "host/loop/window.h"

namespace skiff::host {
namespace {

/// How long an ordinary frame may take to end after the quit is asked, before its script is interrupted.
constexpr double kGraceSeconds = 0.25;
constexpr double kInterruptPeriod = 0.1;
/// How long a frame may hold the main thread before the window's events are looked at from inside it.
constexpr double kHeldSeconds = 1;

struct State {
    /// Posted by the signals, and by the stop; a semaphore, since a handler may post it.
    sem_t wake;
    std::atomic<bool> isQuitAsked = false;
    std::atomic<bool> isStopping = false;
    std::thread watcher;

    std::mutex mutex;
    const void* owner = nullptr;
    std::function<void()> interrupt;
    std::function<void()> resume;
    bool isInterrupted = false;

    /// The main thread's own.
    double frameBegan = 0;
} state;

void OnSignal(int) {
    state.isQuitAsked = true;
    sem_post(&state.wake);
}

timespec RealTimeAfter(double seconds) {
    timespec at{};
    clock_gettime(CLOCK_REALTIME, &at);
    const double whole = std::floor(seconds);
    at.tv_sec += static_cast<time_t>(whole);
    at.tv_nsec += static_cast<long>((seconds - whole) * 1e9);
    if (at.tv_nsec >= 1'000'000'000) {
        at.tv_sec += 1;
        at.tv_nsec -= 1'000'000'000;
    }
    return at;
}

/// False when the time ran out first.
bool WaitUntil(const timespec& at) {
    while (sem_timedwait(&state.wake, &at) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

void Watch(timespec end) {
    // Until a signal, the stop or the end of the run.
    WaitUntil(end);
    if (state.isStopping) return;
    state.isQuitAsked = true;

    for (double wait = kGraceSeconds;; wait = kInterruptPeriod) {
        if (WaitUntil(RealTimeAfter(wait)) && state.isStopping) return;
        const std::lock_guard lock(state.mutex);
        if (state.isStopping) return;
        if (!state.interrupt) continue;
        if (!state.isInterrupted) Log::Error("A script holds the frame after the quit was asked; it is interrupted");
        state.isInterrupted = true;
        state.interrupt();
    }
}

}  // namespace

void QuitWatch::Start(std::optional<double> seconds) {
    Stop();
    sem_init(&state.wake, 0, 0);
    state.isQuitAsked = false;
    state.isStopping = false;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    // Kept for a second signal too, since `timeout` and shells send one to the process and another to its group.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
    constexpr double kNever = 1e9;
    state.watcher = std::thread(Watch, RealTimeAfter(seconds ? std::max(0.0, *seconds - Clock::Now()) : kNever));
}

void QuitWatch::Stop() {
    if (!state.watcher.joinable()) return;
    state.isStopping = true;
    sem_post(&state.wake);
    state.watcher.join();
    const std::lock_guard lock(state.mutex);
    if (std::exchange(state.isInterrupted, false) && state.resume) state.resume();
}

bool QuitWatch::IsQuitAsked() {
    return state.isQuitAsked;
}

void QuitWatch::BeginFrame() {
    state.frameBegan = Clock::Now();
}

void QuitWatch::LookWhileHeld() {
    if (!state.watcher.joinable() || state.isQuitAsked || Clock::Now() - state.frameBegan < kHeldSeconds) return;
    if (!Window::IsQuitWaiting()) return;
    Log::Info("The window was closed while a script held the frame");
    OnSignal(0);
}

void QuitWatch::SetInterrupt(const void* owner, std::function<void()> interrupt, std::function<void()> resume) {
    const std::lock_guard lock(state.mutex);
    state.owner = owner;
    state.interrupt = std::move(interrupt);
    state.resume = std::move(resume);
}

void QuitWatch::ForgetInterrupt(const void* owner) {
    const std::lock_guard lock(state.mutex);
    if (state.owner != owner) return;
    if (std::exchange(state.isInterrupted, false) && state.resume) state.resume();
    state.owner = nullptr;
    state.interrupt = {};
    state.resume = {};
}

}  // namespace skiff::host
