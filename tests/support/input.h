#pragma once

#include <string_view>

#include "host/input/input.h"

// Plays the player by putting real events into SDL's queue, with or without a window. Positions are pixels from the
// bottom-left corner. The `Push` functions only queue; the others also turn the frames that their events need.
namespace skiff::test {

void PushMouseMove(Vector2 position);
void PushMouseButton(Vector2 position, bool isDown, host::PointerButton button = host::PointerButton::Left);
void PushWheel(Vector2 notches);
/// `phase` is `Began`, `Moved` or `Ended`. `finger` is the device's name for it, not the id that the game sees.
void PushFinger(int finger, Vector2 position, host::TouchPhase phase);
void PushKey(host::KeyCode key, bool isDown, host::KeyModifiers modifiers = host::KeyModifiers::None);
void PushText(std::string_view text);
void PushComposition(std::string_view text);
void PushFocusLost();

void MoveMouse(Vector2 position);
void PressMouse(Vector2 position, host::PointerButton button = host::PointerButton::Left);
void ReleaseMouse(Vector2 position, host::PointerButton button = host::PointerButton::Left);
void Click(Vector2 position, host::PointerButton button = host::PointerButton::Left);
/// Presses, moves in equal steps of a frame each, and lets go.
void Drag(Vector2 from, Vector2 to, int steps = 4);
void Scroll(Vector2 position, Vector2 notches);
void Finger(int finger, Vector2 position, host::TouchPhase phase);
/// Down and up.
void PressKey(host::KeyCode key, host::KeyModifiers modifiers = host::KeyModifiers::None);
void Type(std::string_view text);
/// Shows text as the input method's composition; `Type` commits one.
void Compose(std::string_view text);

}  // namespace skiff::test
