/*
 * Translates key codes and modifier masks between the host's enums and SDL's, in both directions.
 * Keys in the ASCII range keep their number, and the others go through one table that both
 * directions scan. Modifiers have a table of masks, tested entry by entry.
 */
#include "host/input/sdl_keys.h"

#include <SDL_keycode.h>

#include <utility>

namespace skiff::host {
namespace {

/// Up to here both sides use ASCII.
constexpr int32_t kLastAsciiKey = SDLK_DELETE;

constexpr std::pair<KeyCode, SDL_Keycode> kOtherKeys[] = {
    {KeyCode::KeypadEnter, SDLK_KP_ENTER},
    {KeyCode::Up, SDLK_UP},
    {KeyCode::Down, SDLK_DOWN},
    {KeyCode::Right, SDLK_RIGHT},
    {KeyCode::Left, SDLK_LEFT},
    {KeyCode::Insert, SDLK_INSERT},
    {KeyCode::Home, SDLK_HOME},
    {KeyCode::End, SDLK_END},
    {KeyCode::PageUp, SDLK_PAGEUP},
    {KeyCode::PageDown, SDLK_PAGEDOWN},
    {KeyCode::F1, SDLK_F1},
    {KeyCode::F2, SDLK_F2},
    {KeyCode::F3, SDLK_F3},
    {KeyCode::F4, SDLK_F4},
    {KeyCode::F5, SDLK_F5},
    {KeyCode::F6, SDLK_F6},
    {KeyCode::F7, SDLK_F7},
    {KeyCode::F8, SDLK_F8},
    {KeyCode::F9, SDLK_F9},
    {KeyCode::F10, SDLK_F10},
    {KeyCode::F11, SDLK_F11},
    {KeyCode::F12, SDLK_F12},
    {KeyCode::RightShift, SDLK_RSHIFT},
    {KeyCode::LeftShift, SDLK_LSHIFT},
    {KeyCode::RightControl, SDLK_RCTRL},
    {KeyCode::LeftControl, SDLK_LCTRL},
    {KeyCode::RightAlt, SDLK_RALT},
    {KeyCode::LeftAlt, SDLK_LALT},
    {KeyCode::RightCommand, SDLK_RGUI},
    {KeyCode::LeftCommand, SDLK_LGUI},
};

constexpr std::pair<KeyModifiers, SDL_Keymod> kModifiers[] = {
    {KeyModifiers::Shift, KMOD_SHIFT},
    {KeyModifiers::Control, KMOD_CTRL},
    {KeyModifiers::Alt, KMOD_ALT},
    {KeyModifiers::Command, KMOD_GUI},
};

}  // namespace

KeyCode FromSdlKey(int32_t key) {
    // Key 97 (`a`) becomes code 97 by a plain cast, whether or not `KeyCode` names that number.
    // Negative numbers and those above 127 must be in the table.
    if (key >= 0 && key <= kLastAsciiKey) return static_cast<KeyCode>(key);
    for (const auto& [ours, theirs] : kOtherKeys) {
        if (theirs == key) return ours;
    }
    return KeyCode::None;
}

int32_t ToSdlKey(KeyCode key) {
    // A listed key gets SDL's own number; one missing from the table goes out with its number
    // unchanged.
    for (const auto& [ours, theirs] : kOtherKeys) {
        if (ours == key) return theirs;
    }
    return ToUnderlying(key);
}

KeyModifiers FromSdlModifiers(uint16_t modifiers) {
    KeyModifiers result = KeyModifiers::None;
    for (const auto& [ours, theirs] : kModifiers) {
        // Each SDL mask covers the left and the right key, so either is enough.
        if (modifiers & theirs) result |= ours;
    }
    return result;
}

uint16_t ToSdlModifiers(KeyModifiers modifiers) {
    uint16_t result = 0;
    for (const auto& [ours, theirs] : kModifiers) {
        // Sets the bits of both sides: left shift alone comes in as 1 and goes back out as 3.
        if (HasAny(modifiers, ours)) result |= theirs;
    }
    return result;
}

}  // namespace skiff::host
