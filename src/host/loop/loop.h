#pragma once

#include <optional>

#include "host/base/enum_names.h"
#include "host/base/event.h"

namespace skiff::host {

/// Where the host's other modules, and the runtime, join the frame. In the order of a frame:
///
///     time advances, a pending scene load, the window's events, `Begin`, the behaviours' Start,
///     for each fixed step: the behaviours' FixedUpdate, then `Fixed`,
///     `Input`, the behaviours' Update, routines, `Animate`, the behaviours' LateUpdate, deferred destruction,
///     `BeforeCanvases`, `Render`, `Overlay`, routines that wait for the frame's end, `End`, the picture is shown.
///
/// `Overlay` draws over the finished picture, before it goes to the window: the renderer runs it at the end of its
/// frame, so that developer windows are in screenshots too.
SKIFF_ENUM(FramePhase, uint8_t, Begin, Fixed, Input, Animate, BeforeCanvases, Render, Overlay, End);

/// The frame loop. It needs no window. An exception in one callback is logged and the frame goes on.
class Loop {
public:
    static Event<>& On(FramePhase phase);

    /// Turns one frame, without waiting.
    static void Step();
    /// Waits out what is left of the frame's share of the target frame rate.
    static void Pace();
};

/// The process as the player and the system see it.
class Application {
public:
    /// Asks whoever turns the loop to stop after this frame.
    static void Quit(std::optional<int> exitStatus = std::nullopt);
    static bool IsQuitRequested();
    static std::optional<int> GetExitStatus();
    /// Tells behaviours and `OnQuit` that the process is about to end. Once only; whoever turns the loop calls it.
    static void NotifyQuit();

    /// Frames a second; 0 or less leaves the pace to the display.
    static int GetTargetFrameRate();
    static void SetTargetFrameRate(int framesPerSecond);
    /// Above 0, frames wait for the display and the target frame rate is ignored.
    static int GetVSyncCount();
    static void SetVSyncCount(int count);
    /// Switches off all pacing, whatever the two above say.
    static void SetUncapped(bool isUncapped);
    static bool IsUncapped();

    // The window calls the setters. Behaviours hear of a change first, then the listeners.
    static bool IsFocused();
    static void SetFocused(bool isFocused);
    static bool IsPaused();
    static void SetPaused(bool isPaused);

    /// Whether frames go on while the window has lost the focus; they do until a host says otherwise. Frames that
    /// stay behind only take the window's events, so that the focus, or a quit, can come back.
    static bool GetRunInBackground();
    static void SetRunInBackground(bool isRunInBackground);

    static Event<bool>& OnFocus();
    static Event<bool>& OnPause();
    static Event<>& OnQuit();
};

}  // namespace skiff::host
