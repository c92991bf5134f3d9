/*
 * Opens a single SDL window with an OpenGL ES 3 context, passes its events on and presents its
 * frames. `Open` begins with `Close`, and a failed step ends in `Close` too, so a half-built
 * window is torn down again. Size changes from SDL and from `SetSize` meet in `Resize`, which
 * stores the size and tells the listeners. `PollEvents` turns focus, minimizing and quit into
 * calls on `Application` before listeners see the event.
 */
#include "host/loop/window.h"

#include <SDL.h>

#include <cstdlib>

#include "host/base/log.h"
#include "host/loop/loop.h"

namespace skiff::host {
namespace {

struct State {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool isHeadless = false;
    int swapInterval = -1;
    Vector2Int size = WindowOptions().size;
    Vector2Int openedSize;
    Event<const SDL_Event&> onEvent;
    Event<Vector2Int> onResize;
    Event<> onClosing;
};

State& GetState() {
    // Never deleted, so the events and the size can still be used while other statics are
    // destroyed.
    static State& state = *new State;
    return state;
}

bool Fail(std::string_view what) {
    // The message is read before `Close`, whose own SDL calls may replace it.
    Log::Error("[Window] Cannot {0}: {1}", what, SDL_GetError());
    Window::Close();
    return false;
}

// Has to run after the video system starts and before the window is created, since SDL chooses the
// window's pixel format from these attributes.
void RequestSurfaceFormat() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    for (const SDL_GLattr channel : {SDL_GL_RED_SIZE, SDL_GL_GREEN_SIZE, SDL_GL_BLUE_SIZE}) {
        SDL_GL_SetAttribute(channel, 8);
    }
    // A frame that tests or writes depth or stencil is drawn into the back buffer texture, with its own depth and
    // stencil, and only its colour is copied to the window: the window's surface needs no depth or stencil of its own.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

SDL_GLContext CreateContext(SDL_Window* window) {
    for (const int minorVersion : {1, 0}) {
        // The version is read when a context is created, so it can still change with the window
        // already there.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minorVersion);
        if (const SDL_GLContext context = SDL_GL_CreateContext(window)) return context;
    }
    return nullptr;
}

void Resize(Vector2Int size) {
    State& state = GetState();
    // An empty size is ignored, so the last usable one stays. An unchanged size raises no event,
    // so `SetSize` and the window event that follows it notify once if they agree.
    if (size.x <= 0 || size.y <= 0 || size == state.size) return;
    state.size = size;
    state.onResize.InvokeGuarded(size);
}

void AdoptDrawableSize() {
    Vector2Int size;
    SDL_GL_GetDrawableSize(GetState().window, &size.x, &size.y);
    Resize(size);
}

void HandleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: return AdoptDrawableSize();
        case SDL_WINDOWEVENT_FOCUS_GAINED: return Application::SetFocused(true);
        case SDL_WINDOWEVENT_FOCUS_LOST: return Application::SetFocused(false);
        case SDL_WINDOWEVENT_MINIMIZED: return Application::SetPaused(true);
        // A minimized window can come back maximized, so this ends the pause as well.
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED: return Application::SetPaused(false);
    }
}

}  // namespace

bool Window::Open(const WindowOptions& options) {
    Close();
    State& state = GetState();
    state.isHeadless = options.isHeadless;
    // SDL picks its driver in `SDL_Init`, so the hint comes first; the override priority beats an
    // environment variable.
    if (options.isHeadless) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return Fail("start the video system");

    RequestSurfaceFormat();
    state.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    options.size.x, options.size.y, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!state.window) return Fail("open a window");
    state.context = CreateContext(state.window);
    if (!state.context) return Fail("make an OpenGL ES 3 context");

    // The surface may differ from the size asked for, so the real one is taken before it is kept
    // as `openedSize`.
    AdoptDrawableSize();
    state.openedSize = state.size;
    return true;
}

void Window::Close() {
    State& state = GetState();
    if (state.context) {
        // Listeners can still release GL objects here. Without a context they are not called, so a
        // failed `Open` raises nothing.
        state.onClosing.InvokeGuarded();
        SDL_GL_DeleteContext(std::exchange(state.context, nullptr));
    }
    if (state.window) SDL_DestroyWindow(std::exchange(state.window, nullptr));
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_Quit();
    // A new context knows nothing of the old one's interval, so `Present` must set it afresh.
    state.swapInterval = -1;
}

bool Window::IsOpen() {
    return GetState().context != nullptr;
}

bool Window::IsOnScreen() {
    return IsOpen() && !GetState().isHeadless;
}

bool Window::HasDisplay() {
    const auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as missing.
        return value && *value;
    };
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

Vector2Int Window::GetSize() {
    return GetState().size;
}

Vector2Int Window::GetSurfaceSize() {
    const State& state = GetState();
    return state.isHeadless ? state.openedSize : state.size;
}

void Window::SetSize(Vector2Int size) {
    if (IsOpen()) SDL_SetWindowSize(GetState().window, size.x, size.y);
    // Takes effect without waiting for SDL's event, and is the whole job when no window is open.
    Resize(size);
}

void Window::SetScreenSleepAllowed(bool isAllowed) {
    isAllowed ? SDL_EnableScreenSaver() : SDL_DisableScreenSaver();
}

SDL_Window* Window::GetHandle() {
    return GetState().window;
}

void* Window::GetGlFunction(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

Event<const SDL_Event&>& Window::OnEvent() {
    return GetState().onEvent;
}

Event<Vector2Int>& Window::OnResize() {
    return GetState().onResize;
}

Event<>& Window::OnClosing() {
    return GetState().onClosing;
}

bool Window::IsQuitWaiting() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    // Pumping fills the queue and removes nothing, so the quit found here is still there for
    // `PollEvents`.
    SDL_PumpEvents();
    return SDL_HasEvent(SDL_QUIT) == SDL_TRUE;
}

void Window::PollEvents() {
    // Events can be pushed without a window, once someone has started SDL's queue.
    for (SDL_Event event; SDL_WasInit(SDL_INIT_EVENTS) && SDL_PollEvent(&event);) {
        if (event.type == SDL_QUIT) Application::Quit();
        if (event.type == SDL_WINDOWEVENT) HandleWindowEvent(event.window);
        OnEvent().InvokeGuarded(event);
    }
}

void Window::Present(int swapInterval) {
    if (!IsOnScreen()) return;
    // Calls SDL when the interval changes: presenting with 1, 1, 0 sets it twice.
    if (std::exchange(GetState().swapInterval, swapInterval) != swapInterval) SDL_GL_SetSwapInterval(swapInterval);
    SDL_GL_SwapWindow(GetState().window);
}

}  // namespace skiff::host
