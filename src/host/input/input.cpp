/*
 * Turns SDL's events into the state of the mouse, the touches, the keys and the typed text that
 * callers ask for. Events are copied into a queue as the window reports them and wait there until
 * a frame begins. Then last frame's phases are aged, and the queue is applied in order until an
 * event would hide a press or release of this frame; that event and those behind it stay for the
 * next one. The public queries read one shared state, which comes into being, and starts to
 * listen, when something first calls for it.
 */
#include "host/input/input.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <vector>

#include "host/base/unicode.h"
#include "host/input/sdl_keys.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"
#include "host/loop/window.h"

namespace skiff::host {
namespace {

// `LeftCommand` is the last code, 310, so a key set has 311 bits and a code is its own index.
constexpr std::size_t kKeyCount = ToUnderlying(KeyCode::LeftCommand) + 1;
constexpr std::size_t kButtonCount = 3;

using KeySet = std::bitset<kKeyCount>;
using ButtonPhase = std::optional<TouchPhase>;

/// Which finger of which device a touch is.
struct FingerName {
    bool operator==(const FingerName&) const = default;

    SDL_TouchID device = 0;
    SDL_FingerID finger = 0;
};

// The left mouse button shows up as a touch under this name. Events that carry SDL's own mouse
// touch id are dropped in `Apply`, so no finger can share it.
constexpr FingerName kMouseFinger = {SDL_MOUSE_TOUCHID, 0};

// The text is kept beside the event because an extended editing event merely points to its text,
// and that memory is freed before the event is applied.
struct QueuedEvent {
    SDL_Event event;
    std::string text;
};

bool IsHeld(ButtonPhase phase) {
    return phase && *phase != TouchPhase::Ended && *phase != TouchPhase::Canceled;
}

/// Whether the pointer went down or up in this frame.
bool HasChanged(ButtonPhase phase) {
    return phase && *phase != TouchPhase::Moved && *phase != TouchPhase::Stationary;
}

bool Has(const KeySet& keys, KeyCode key) {
    // The cast makes a negative code huge, so one comparison refuses codes off both ends, such as
    // -1 or 311, before they index the set.
    return static_cast<std::size_t>(key) < kKeyCount && keys[static_cast<std::size_t>(key)];
}

std::optional<PointerButton> ButtonOf(int sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return PointerButton::Left;
        case SDL_BUTTON_RIGHT: return PointerButton::Right;
        case SDL_BUTTON_MIDDLE: return PointerButton::Middle;
        default: return std::nullopt;
    }
}

Vector2 FromWindow(float x, float y) {
    // SDL counts rows down from the top. In a window 600 high, row 0 becomes 599 and row 599
    // becomes 0.
    return {x, Window::GetSize().ToVector2().y - 1 - y};
}

// Characters of the printing keys come with SDL's text events, so giving them here too would type
// them twice.
char16_t CharacterOf(KeyCode key) {
    if (key == KeyCode::Return || key == KeyCode::KeypadEnter) return u'\n';
    return key == KeyCode::Tab ? u'\t' : u'\0';
}

/// The devices as the frame sees them. Each `Apply` gives false for an event that must wait for the next frame.
struct State {
    State() {
        SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
        // Both subscriptions keep this pointer and nothing here takes them back, so the state must
        // never be destroyed.
        Window::OnEvent().Add<&State::Enqueue>(this);
        Loop::On(FramePhase::Begin).Add<&State::BeginFrame>(this);
    }

    void Enqueue(const SDL_Event& event);
    void BeginFrame();
    void Age();
    bool Apply(const QueuedEvent& queued);
    bool ApplyMouseMove(int x, int y);
    bool ApplyMouseButton(const SDL_MouseButtonEvent& event);
    bool ApplyFinger(const SDL_TouchFingerEvent& event);
    bool ApplyTouch(FingerName name, TouchPhase phase, Vector2 position, float pressure);
    bool ApplyWindowEvent(const SDL_WindowEvent& event);
    void ApplyKey(const SDL_KeyboardEvent& event);
    int GetFreeFingerId() const;
    void SyncTextInput() const;

    std::vector<QueuedEvent> queue;

    Vector2 mousePosition;
    Vector2 scrollDelta;
    bool isMouseInside = false;
    std::array<ButtonPhase, kButtonCount> buttons;
    // Runs parallel to `fingerNames`: the same index is the same finger, so entries are added and
    // erased in both together.
    std::vector<Touch> touches;
    std::vector<FingerName> fingerNames;

    KeySet held, pressed, released, repeated;
    std::vector<KeyEvent> keyEvents;
    bool areKeysClaimed = false;
    std::size_t takenKeyEvents = 0;

    std::u16string composition;
    ImeMode imeMode = ImeMode::Auto;
    Vector2 compositionCursor;
    std::string ownClipboard;
};

State& GetState() {
    static State& state = *new State;
    return state;
}

void State::Enqueue(const SDL_Event& event) {
    QueuedEvent& queued = queue.emplace_back(QueuedEvent{event, {}});
    if (event.type == SDL_TEXTINPUT) queued.text = event.text.text;
    if (event.type == SDL_TEXTEDITING) queued.text = event.edit.text;
    // SDL leaves this buffer for the receiver to free. The pointer inside the queued copy is dead
    // from then on, so `Apply` must read `queued.text`.
    if (event.type == SDL_TEXTEDITING_EXT && event.editExt.text) {
        queued.text = event.editExt.text;
        SDL_free(event.editExt.text);
    }
}

// Ageing comes first, since what is applied afterwards belongs to the new frame. If a button goes
// down and up between two frames, the down gives Began and the up is refused; the next frame ages
// Began to Stationary, then takes the up and gives Ended.
void State::BeginFrame() {
    Age();
    auto waiting = queue.begin();
    while (waiting != queue.end() && Apply(*waiting)) ++waiting;
    queue.erase(queue.begin(), waiting);
    SyncTextInput();
}

void State::Age() {
    scrollDelta = {};
    for (ButtonPhase& phase : buttons) phase = IsHeld(phase) ? ButtonPhase(TouchPhase::Stationary) : std::nullopt;
    for (int i = static_cast<int>(touches.size()) - 1; i >= 0; --i) {
        if (touches[i].IsLifted()) {
            touches.erase(touches.begin() + i);
            fingerNames.erase(fingerNames.begin() + i);
        } else {
            touches[i].phase = TouchPhase::Stationary;
            touches[i].deltaPosition = {};
            touches[i].deltaTime = Time::GetUnscaledDeltaTime();
        }
    }
    pressed = released = repeated = {};
    keyEvents.clear();
    takenKeyEvents = 0;
}

bool State::Apply(const QueuedEvent& queued) {
    const SDL_Event& event = queued.event;
    switch (event.type) {
        // SDL repeats a finger as a mouse, which would make every press two.
        case SDL_MOUSEMOTION:
            return event.motion.which == SDL_TOUCH_MOUSEID || ApplyMouseMove(event.motion.x, event.motion.y);
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return event.button.which == SDL_TOUCH_MOUSEID || ApplyMouseButton(event.button);
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: return event.tfinger.touchId == SDL_MOUSE_TOUCHID || ApplyFinger(event.tfinger);
        case SDL_WINDOWEVENT: return ApplyWindowEvent(event.window);
        case SDL_MOUSEWHEEL: scrollDelta += Vector2(event.wheel.preciseX, event.wheel.preciseY); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: ApplyKey(event.key); break;
        case SDL_TEXTINPUT:
            // Committed text ends the composition, and with it the time in which `ApplyKey`
            // ignores key presses.
            composition.clear();
            for (const char16_t unit : ToUtf16(queued.text)) keyEvents.push_back({.character = unit});
            break;
        case SDL_TEXTEDITING:
        case SDL_TEXTEDITING_EXT:
            AssignUtf16(composition, queued.text);
            keyEvents.emplace_back();
            break;
    }
    return true;
}

bool State::ApplyMouseMove(int x, int y) {
    const Vector2 position = FromWindow(static_cast<float>(x), static_cast<float>(y));
    if (position != mousePosition) {
        // A press or a release must be seen where it happened.
        if (std::ranges::any_of(buttons, HasChanged)) return false;
        for (ButtonPhase& phase : buttons) {
            if (phase) phase = TouchPhase::Moved;
        }
        // The result needs no check: the mouse's touch changes together with the left button, and
        // the test above has ruled out a button that changed.
        ApplyTouch(kMouseFinger, TouchPhase::Moved, position, 1);
    }
    mousePosition = position;
    isMouseInside = true;
    return true;
}

bool State::ApplyMouseButton(const SDL_MouseButtonEvent& event) {
    const std::optional<PointerButton> button = ButtonOf(event.button);
    if (!button) return true;
    ButtonPhase& phase = buttons[ToUnderlying(*button)];
    // A second change of the same button waits. So does a press away from the spot where another
    // button changed in this frame, since the move is refused.
    if (HasChanged(phase) || !ApplyMouseMove(event.x, event.y)) return false;

    const bool isDown = event.type == SDL_MOUSEBUTTONDOWN;
    // Drops a change that tells nothing new, such as the release of a button whose press was
    // cancelled when the focus was lost.
    if (isDown == IsHeld(phase)) return true;
    phase = isDown ? TouchPhase::Began : TouchPhase::Ended;
    if (*button == PointerButton::Left) ApplyTouch(kMouseFinger, *phase, mousePosition, 1);
    return true;
}

bool State::ApplyFinger(const SDL_TouchFingerEvent& event) {
    const Vector2 size = Window::GetSize().ToVector2();
    const Vector2 position = FromWindow(Round(event.x * size.x), Round(event.y * size.y));
    const TouchPhase phase = event.type == SDL_FINGERDOWN ? TouchPhase::Began
                             : event.type == SDL_FINGERUP ? TouchPhase::Ended
                                                          : TouchPhase::Moved;
    if (!ApplyTouch({event.touchId, event.fingerId}, phase, position, event.pressure)) return false;
    if (!std::ranges::any_of(buttons, [](ButtonPhase button) { return button.has_value(); })) {
        mousePosition = position;
        isMouseInside = false;
    }
    return true;
}

bool State::ApplyTouch(FingerName name, TouchPhase phase, Vector2 position, float pressure) {
    const auto found = std::ranges::find(fingerNames, name);
    if (found == fingerNames.end()) {
        // A finger must come down to be known. One whose touch was cancelled by the loss of focus
        // may still move or lift, and that is ignored.
        if (phase != TouchPhase::Began) return true;
        Touch touch;
        touch.fingerId = GetFreeFingerId();
        touch.position = touch.rawPosition = position;
        touch.pressure = pressure;
        touch.maximumPressure = 1;
        touch.kind = name == kMouseFinger ? TouchKind::Mouse : TouchKind::Direct;
        touch.tapCount = 1;
        touches.push_back(touch);
        fingerNames.push_back(name);
        return true;
    }

    Touch& touch = touches[found - fingerNames.begin()];
    if (HasChanged(touch.phase)) return false;
    touch.phase = phase == TouchPhase::Began ? TouchPhase::Moved : phase;
    // Moves within a frame add up: from 10 to 13 to 18 gives a delta of 8.
    touch.deltaPosition += position - touch.position;
    touch.position = position;
    touch.pressure = pressure;
    return true;
}

// With ids 0 and 2 in the list the answer is 1. A lifted touch keeps its id until `Age` removes
// it.
int State::GetFreeFingerId() const {
    int id = 0;
    while (std::ranges::find(touches, id, &Touch::fingerId) != touches.end()) ++id;
    return id;
}

bool State::ApplyWindowEvent(const SDL_WindowEvent& event) {
    if (event.event == SDL_WINDOWEVENT_LEAVE) isMouseInside = false;
    if (event.event != SDL_WINDOWEVENT_FOCUS_LOST) return true;

    // A press or release from this frame has to be seen before a cancel may overwrite it, so the
    // loss of focus waits.
    if (std::ranges::any_of(buttons, HasChanged) || std::ranges::any_of(touches, HasChanged, &Touch::phase)) {
        return false;
    }
    for (ButtonPhase& phase : buttons) {
        if (phase) phase = TouchPhase::Canceled;
    }
    for (Touch& touch : touches) touch.phase = TouchPhase::Canceled;
    released |= held;
    held.reset();
    return true;
}

// Keys do not wait as pointers do: one struck and let go between two frames is in both `pressed`
// and `released`, but not in `held`.
void State::ApplyKey(const SDL_KeyboardEvent& event) {
    const KeyCode key = FromSdlKey(event.keysym.sym);
    const auto bit = static_cast<std::size_t>(key);
    if (key == KeyCode::None) return;
    // Releases are taken even while the input method composes, or a key that was held when it
    // began would stay held.
    if (event.type == SDL_KEYUP) {
        if (held[bit]) released.set(bit);
        held.reset(bit);
        return;
    }

    // While it composes, the keys are the input method's.
    if (!composition.empty()) return;
    if (!held[bit]) pressed.set(bit);
    held.set(bit);
    repeated.set(bit);
    keyEvents.push_back({key, CharacterOf(key), FromSdlModifiers(event.keysym.mod)});
}

// A mode set while there is no window is put in force by `BeginFrame` once one is open.
void State::SyncTextInput() const {
    const bool isWanted = imeMode == ImeMode::On;
    if (!Window::IsOpen() || isWanted == (SDL_IsTextInputActive() == SDL_TRUE)) return;
    isWanted ? SDL_StartTextInput() : SDL_StopTextInput();
}

}  // namespace

void Input::Start() {
    GetState();
}

Vector2 Input::GetMousePosition() {
    return GetState().mousePosition;
}

Vector2 Input::GetScrollDelta() {
    return GetState().scrollDelta;
}

bool Input::IsMouseInUse() {
    const State& state = GetState();
    return state.isMouseInside || std::ranges::any_of(state.buttons, &ButtonPhase::has_value);
}

std::optional<TouchPhase> Input::GetMouseButtonPhase(PointerButton button) {
    const auto index = static_cast<std::size_t>(button);
    return index < kButtonCount ? GetState().buttons[index] : std::nullopt;
}

bool Input::GetMouseButton(PointerButton button) {
    return IsHeld(GetMouseButtonPhase(button));
}

bool Input::GetMouseButtonDown(PointerButton button) {
    return GetMouseButtonPhase(button) == TouchPhase::Began;
}

bool Input::GetMouseButtonUp(PointerButton button) {
    return GetMouseButtonPhase(button) && !GetMouseButton(button);
}

bool Input::IsTouchSupported() {
    return Window::IsOpen() && SDL_GetNumTouchDevices() > 0;
}

std::span<const Touch> Input::GetTouches() {
    return GetState().touches;
}

bool Input::GetKey(KeyCode key) {
    return Has(GetState().held, key);
}

bool Input::GetKeyDown(KeyCode key) {
    return Has(GetState().pressed, key);
}

bool Input::GetKeyUp(KeyCode key) {
    return Has(GetState().released, key);
}

bool Input::GetKeyRepeat(KeyCode key) {
    return Has(GetState().repeated, key);
}

std::optional<KeyEvent> Input::PopKeyEvent() {
    State& state = GetState();
    // While claimed, the events stay where they are, so giving up the claim within the frame lets
    // the taking go on from the same place.
    if (state.areKeysClaimed || state.takenKeyEvents == state.keyEvents.size()) return std::nullopt;
    return state.keyEvents[state.takenKeyEvents++];
}

std::span<const KeyEvent> Input::GetKeyEvents() {
    return GetState().keyEvents;
}

void Input::SetKeysClaimed(bool isClaimed) {
    GetState().areKeysClaimed = isClaimed;
}

bool Input::AreKeysClaimed() {
    return GetState().areKeysClaimed;
}

const std::u16string& Input::GetCompositionString() {
    return GetState().composition;
}

ImeMode Input::GetImeMode() {
    return GetState().imeMode;
}

void Input::SetImeMode(ImeMode mode) {
    State& state = GetState();
    state.imeMode = mode;
    // A composition left behind would keep `ApplyKey` ignoring key presses.
    if (mode != ImeMode::On) state.composition.clear();
    state.SyncTextInput();
}

Vector2 Input::GetCompositionCursorPosition() {
    return GetState().compositionCursor;
}

void Input::SetCompositionCursorPosition(Vector2 position) {
    if (std::exchange(GetState().compositionCursor, position) == position || !Window::IsOpen()) return;
    SDL_Rect caret = {RoundToInt(position.x), RoundToInt(position.y), 1, 1};
    SDL_SetTextInputRect(&caret);
}

std::string Clipboard::GetText() {
    if (!Window::IsOpen()) return GetState().ownClipboard;
    const std::unique_ptr<char, decltype(&SDL_free)> text(SDL_GetClipboardText(), SDL_free);
    return text ? text.get() : "";
}

void Clipboard::SetText(std::string_view text) {
    if (Window::IsOpen()) {
        // SDL wants text that ends in a zero, which a view need not have, hence the copy.
        SDL_SetClipboardText(std::string(text).c_str());
    } else {
        GetState().ownClipboard = text;
    }
}

}  // namespace skiff::host
