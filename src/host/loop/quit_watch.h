#pragma once

#include <functional>
#include <optional>

namespace skiff::host {

/// Sees a quit that is asked while a script may hold the main thread: SIGINT or SIGTERM, or the end of a run of a
/// given length. Either asks the loop to stop after its frame; if the frame has not ended a moment later, the watch
/// interrupts whatever holds it, every tenth of a second, until the loop is back.
class QuitWatch {
public:
    /// Catches the two signals; with `seconds`, the time since the process started at which the run ends.
    static void Start(std::optional<double> seconds);
    /// The loop is back and stops: the watch ends, and resumes what it interrupted.
    static void Stop();
    static bool IsQuitAsked();

    /// The main loop begins a frame.
    static void BeginFrame();
    /// On the main thread, from inside a script (see `lua::SetRunningCheck`): once the frame has been held for a
    /// second, the window's close, which the loop cannot see before the frame ends, is taken as a quit asked.
    static void LookWhileHeld();

    /// `interrupt` is called from the watch's own thread, and must be safe there; `resume` from the main thread, in
    /// `Stop`, after an interrupt. They replace those of another owner.
    static void SetInterrupt(const void* owner, std::function<void()> interrupt, std::function<void()> resume);
    /// Resumes what the owner's functions interrupted, and drops them, unless another's have replaced them.
    static void ForgetInterrupt(const void* owner);
};

}  // namespace skiff::host
