/*
 * Turns a test's mouse, finger, key and text actions into SDL events, so that they take the
 * queue's way into the game. The `Push...` functions fill events and hand them to `Push`; the
 * others call those and then step the loop, which lets a frame read what was queued. Screen
 * positions come in with y up and pass through `ToWindow`, which turns them to SDL's y down.
 */
#include "support/input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "host/input/sdl_keys.h"
#include "host/loop/loop.h"
#include "host/loop/window.h"

namespace skiff::test {
namespace {

using host::Loop;
using host::TouchPhase;

constexpr SDL_TouchID kTouchDevice = 1;

void Push(SDL_Event event) {
    host::Input::Start();
    // There may be no window that has started SDL's events, and the queue takes nothing before
    // they are.
    if (!SDL_WasInit(SDL_INIT_EVENTS)) SDL_InitSubSystem(SDL_INIT_EVENTS);
    // SDL returns 0 for an event that a filter dropped and a negative number for an error; both
    // fail the test. The assertion leaves only this function, so the caller still goes on.
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

SDL_Event EventOf(Uint32 type) {
    SDL_Event event = {};
    event.type = type;
    return event;
}

Vector2Int ToWindow(Vector2 position) {
    // Rows count from 0, hence the 1: in a window 240 high, y = 0 becomes 239 and y = 239 becomes
    // 0.
    return {RoundToInt(position.x), host::Window::GetSize().y - 1 - RoundToInt(position.y)};
}

/// Moves as many whole characters as an event has room for.
void TakeText(std::string_view& text, std::span<char> room) {
    // One byte is left for the terminating zero, which the zeroed event already holds. The cut
    // then backs up to the start of a UTF-8 character: of eleven three-byte characters, a room of
    // 32 takes 30 bytes, not 31. At least one byte is taken, so `PushText` comes to an end.
    std::size_t count = std::min(text.size(), room.size() - 1);
    while (count > 1 && count < text.size() && (text[count] & 0xC0) == 0x80) --count;
    text.remove_prefix(text.copy(room.data(), count));
}

}  // namespace

void PushMouseMove(Vector2 position) {
    SDL_Event event = EventOf(SDL_MOUSEMOTION);
    event.motion.x = ToWindow(position).x;
    event.motion.y = ToWindow(position).y;
    Push(event);
}

void PushMouseButton(Vector2 position, bool isDown, host::PointerButton button) {
    // Indexed by the value of `PointerButton`, so the order must follow that enum, not SDL's
    // numbers, where middle comes before right.
    constexpr Uint8 kButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
    SDL_Event event = EventOf(isDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP);
    event.button.button = kButtons[ToUnderlying(button)];
    event.button.x = ToWindow(position).x;
    event.button.y = ToWindow(position).y;
    Push(event);
}

void PushWheel(Vector2 notches) {
    SDL_Event event = EventOf(SDL_MOUSEWHEEL);
    // Only the precise fields are set, which keep fractions of a notch; the whole-number ones stay
    // 0.
    event.wheel.preciseX = notches.x;
    event.wheel.preciseY = notches.y;
    Push(event);
}

void PushFinger(int finger, Vector2 position, TouchPhase phase) {
    SDL_Event event = EventOf(phase == TouchPhase::Began   ? SDL_FINGERDOWN
                              : phase == TouchPhase::Ended ? SDL_FINGERUP
                                                           : SDL_FINGERMOTION);
    // SDL gives fingers as shares of the window: (160, 119) in 320x240 becomes (0.5, 0.5).
    const Vector2 share = ToWindow(position).ToVector2() / host::Window::GetSize().ToVector2();
    event.tfinger.touchId = kTouchDevice;
    event.tfinger.fingerId = finger;
    event.tfinger.x = share.x;
    event.tfinger.y = share.y;
    event.tfinger.pressure = 1;
    Push(event);
}

void PushKey(host::KeyCode key, bool isDown, host::KeyModifiers modifiers) {
    SDL_Event event = EventOf(isDown ? SDL_KEYDOWN : SDL_KEYUP);
    event.key.keysym.sym = host::ToSdlKey(key);
    event.key.keysym.mod = host::ToSdlModifiers(modifiers);
    Push(event);
}

void PushText(std::string_view text) {
    while (!text.empty()) {
        SDL_Event event = EventOf(SDL_TEXTINPUT);
        TakeText(text, event.text.text);
        Push(event);
    }
}

void PushComposition(std::string_view text) {
    SDL_Event event = EventOf(SDL_TEXTEDITING_EXT);
    // The reader of this event frees its text with `SDL_free`, so it needs an SDL allocation of
    // its own. Empty text still queues an event, unlike in `PushText`.
    event.editExt.text = SDL_strdup(std::string(text).c_str());
    Push(event);
}

void PushFocusLost() {
    SDL_Event event = EventOf(SDL_WINDOWEVENT);
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Push(event);
}

void MoveMouse(Vector2 position) {
    PushMouseMove(position);
    Loop::Step();
}

void PressMouse(Vector2 position, host::PointerButton button) {
    PushMouseButton(position, true, button);
    Loop::Step();
}

void ReleaseMouse(Vector2 position, host::PointerButton button) {
    PushMouseButton(position, false, button);
    Loop::Step();
}

void Click(Vector2 position, host::PointerButton button) {
    PressMouse(position, button);
    ReleaseMouse(position, button);
}

void Drag(Vector2 from, Vector2 to, int steps) {
    PressMouse(from);
    for (int step = 1; step <= steps; ++step) {
        // From x = 0 to 100 in 4 steps the moves land on 25, 50, 75 and 100, so the pointer is
        // already at `to` when it is released.
        MoveMouse(Lerp(from, to, static_cast<float>(step) / static_cast<float>(steps)));
    }
    ReleaseMouse(to);
}

void Scroll(Vector2 position, Vector2 notches) {
    // The wheel event is given no position, so the pointer has to be moved first.
    PushMouseMove(position);
    PushWheel(notches);
    Loop::Step();
}

void Finger(int finger, Vector2 position, TouchPhase phase) {
    PushFinger(finger, position, phase);
    Loop::Step();
}

void PressKey(host::KeyCode key, host::KeyModifiers modifiers) {
    PushKey(key, true, modifiers);
    PushKey(key, false, modifiers);
    Loop::Step();
}

void Type(std::string_view text) {
    PushText(text);
    Loop::Step();
}

void Compose(std::string_view text) {
    PushComposition(text);
    Loop::Step();
}

}  // namespace skiff::test
