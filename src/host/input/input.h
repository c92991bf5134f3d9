#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/input/keys.h"
#include "host/input/touch.h"
#include "host/input/ui_event.h"

namespace skiff::host {

/// `Auto` keeps the input method out of the way of game keys; a field that is being edited switches it `On`.
SKIFF_ENUM(ImeMode, int, Auto, On, Off);

/// The mouse, the fingers and the keyboard as this frame sees them. It listens to the window from its first use.
///
/// A pointer goes down or up at most once a frame: what comes faster waits for the next frame, so that no press is
/// lost. Losing the focus lets go of every key and cancels every press. Positions are pixels from the bottom-left.
class Input {
public:
    /// Begins to listen now, for those who will ask only once events have come.
    static void Start();

    /// Where the mouse or a finger was last.
    static Vector2 GetMousePosition();
    static Vector2 GetScrollDelta();
    /// Whether the mouse is in the window, or held, and was used more recently than a finger.
    static bool IsMouseInUse();
    /// The phase of a button that is held or was let go in this frame.
    static std::optional<TouchPhase> GetMouseButtonPhase(PointerButton button);
    static bool GetMouseButton(PointerButton button);
    static bool GetMouseButtonDown(PointerButton button);
    static bool GetMouseButtonUp(PointerButton button);

    static bool IsTouchSupported();
    /// In the order they came down, the left mouse button among them. A new one gets the least free id.
    static std::span<const Touch> GetTouches();

    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    /// `GetKeyDown`, and true again each time that the held key repeats.
    static bool GetKeyRepeat(KeyCode key);
    /// Takes the oldest of this frame's key events. Those that nobody takes are dropped with the frame. Nothing while
    /// the keys are claimed.
    static std::optional<KeyEvent> PopKeyEvent();
    /// All of this frame's key events, taken or not, for whoever has claimed the keys.
    static std::span<const KeyEvent> GetKeyEvents();
    /// While a window of the developer's GUI edits text, the game hears no key events and no navigation keys.
    static void SetKeysClaimed(bool isClaimed);
    static bool AreKeysClaimed();

    /// What the input method is composing; it arrives as typed text once it is committed.
    static const std::u16string& GetCompositionString();
    static ImeMode GetImeMode();
    static void SetImeMode(ImeMode mode);
    /// Where the input method shows its candidates, in pixels from the TOP-left corner.
    static Vector2 GetCompositionCursorPosition();
    static void SetCompositionCursorPosition(Vector2 position);
};

/// The system's clipboard; without a window, one of the process's own.
class Clipboard {
public:
    static std::string GetText();
    static void SetText(std::string_view text);
};

}  // namespace skiff::host
