#pragma once

#include <cstdint>

#include "host/base/enum_names.h"

namespace skiff::host {

/// A key that prints has the ASCII code of its unshifted character, whether or not it is named here.
SKIFF_ENUM(KeyCode, int, None = 0, Backspace = 8, Tab = 9, Return = 13, Escape = 27, Space = 32, Quote = 39, Comma = 44,
           Minus, Period, Slash, Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
           Semicolon = 59, Equals = 61, LeftBracket = 91, Backslash, RightBracket, BackQuote = 96, A, B, C, D, E, F, G,
           H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z, Delete = 127, KeypadEnter = 271, Up = 273, Down,
           Right, Left, Insert, Home, End, PageUp, PageDown, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
           RightShift = 303, LeftShift, RightControl, LeftControl, RightAlt, LeftAlt, RightCommand, LeftCommand);

SKIFF_FLAGS(KeyModifiers, uint8_t, None = 0, Shift = 1, Control = 2, Alt = 4, Command = 8);

/// A key going down or repeating, or one UTF-16 unit of typed text. Typed text has no code, and the only keys that
/// carry a character are Tab and the two enter keys. An event with neither says that the composition text changed.
struct KeyEvent {
    KeyCode code = KeyCode::None;
    char16_t character = 0;
    KeyModifiers modifiers = KeyModifiers::None;
};

}  // namespace skiff::host
