#pragma once

#include <string>

#include "host/base/event.h"
#include "host/math/vector.h"

union SDL_Event;
struct SDL_Window;

namespace skiff::host {

struct WindowOptions {
    std::string title = "Skiff";
    Vector2Int size = {1280, 720};
    /// A real GL context that needs no display.
    bool isHeadless = false;
};

/// The one window, with its OpenGL ES context (3.1 where there is one, else 3.0), current on the main thread.
class Window {
public:
    /// False, with the reason logged, when there is no window or no context to be had.
    static bool Open(const WindowOptions& options);
    static void Close();
    static bool IsOpen();
    /// Open, and not headless.
    static bool IsOnScreen();
    /// Whether a window could be shown here.
    static bool HasDisplay();

    /// In pixels. There is a size without a window too, so that layout runs without GL.
    static Vector2Int GetSize();
    /// A headless surface keeps the size that it was opened with, so draw into a target of `GetSize` pixels.
    static void SetSize(Vector2Int size);
    /// The size of the window's own surface: a headless one keeps the size that it was opened with.
    static Vector2Int GetSurfaceSize();
    static void SetScreenSleepAllowed(bool isAllowed);

    static SDL_Window* GetHandle();
    static void* GetGlFunction(const char* name);

    /// Every SDL event, as the frame begins.
    static Event<const SDL_Event&>& OnEvent();
    static Event<Vector2Int>& OnResize();
    /// The context is still current, for the last time.
    static Event<>& OnClosing();
    /// On the main thread: gathers the window system's events into the queue, where the next frame handles them, and
    /// says whether a quit (the window's close) is among them.
    static bool IsQuitWaiting();

private:
    friend class Loop;

    static void PollEvents();
    static void Present(int swapInterval);
};

}  // namespace skiff::host
