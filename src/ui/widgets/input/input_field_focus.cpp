/*
 * Takes an input field through an edit, from activation to the end. Selecting, clicking or
 * submitting sets a flag, and OnLateUpdate then does the activation. Text comes from key events,
 * which OnUpdateSelected drains from the queue, or, when the field is not edited in place, from
 * the on-screen keyboard, whose text MirrorKeyboard copies. Both ways end in DeactivateInputField,
 * which puts the old text back after a cancel, tells the listeners and lets go of the keyboard.
 * Pointer presses and drags move the same caret and selection.
 */
#include "core/scheduling/scheduler.h"
#include "host/base/unicode.h"
#include "host/input/event_system.h"
#include "host/input/input.h"
#include "host/loop/time.h"
#include "host/prefs/device.h"
#include "host/render/camera.h"
#include "object/node_tree.h"
#include "ui/canvas/rect_transform.h"
#include "ui/canvas/rect_transform_utility.h"
#include "ui/text/text_graphic.h"
#include "ui/widgets/input/input_field.h"

namespace skiff {
namespace {

/// What some keyboards send for Enter.
constexpr char16_t kEndOfText = 3;
constexpr char16_t kDelete = 127;
// The pace of a selection that is dragged beyond the field.
constexpr float kCharacterStepSeconds = 0.05f;
constexpr float kLineStepSeconds = 0.1f;

char16_t NormalizeNewline(char16_t ch) {
    return ch == u'\r' || ch == kEndOfText ? u'\n' : ch;
}

}  // namespace

void RGUIInputField::OnSelect(host::UiEvent&) {
    // A remote control passes over fields on its way.
    if (options.shouldActivateOnSelect && host::Device::Get().platformName != "tvOS") ActivateInputField();
}

void RGUIInputField::OnPointerClick(host::PointerEvent& event) {
    focus.isPointerDown = false;
    if (event.button == host::PointerButton::Left) ActivateInputField();
}

void RGUIInputField::OnSubmit(host::UiEvent&) {
    if (TakesInput() && !IsFocused()) focus.shouldActivateNextUpdate = true;
}

void RGUIInputField::ActivateInputField() {
    if (!m_TextComponent || !TakesInput()) return;
    // A focused field whose keyboard was put away gets it back with the current text. The request
    // set below is then dropped by OnLateUpdate, as the field has the focus already.
    if (IsFocused() && focus.keyboard && !focus.keyboard->GetActive()) {
        focus.keyboard->SetActive(true);
        focus.keyboard->SetText(m_Text);
    }
    focus.shouldActivateNextUpdate = true;
}

void RGUIInputField::ActivateInputFieldInternal() {
    if (host::EventSystem::GetSelected() != GetGameObject()) host::EventSystem::SetSelected(GetGameObject());
    // The field that lost the focus has told its listeners, and they may have closed this one.
    if (!IsActiveAndEnabled()) return;
    // Cleared after the selection, since an OnSelect during it would ask for the activation once
    // more.
    focus.shouldActivateNextUpdate = false;
    if (host::ScreenKeyboard* device = host::ScreenKeyboard::Get()) OpenKeyboard(*device);
    if (InPlaceEditing()) {
        host::Input::SetImeMode(host::ImeMode::On);
        SelectAll();
    }
    // Has to come before SetCaretVisible, which does nothing for a field without the focus.
    focus.allowInput = true;
    focus.originalText = m_Text;
    focus.wasCanceled = false;
    SetCaretVisible();
    UpdateLabel();
}

void RGUIInputField::OpenKeyboard(host::ScreenKeyboard& device) {
    if (host::Input::IsTouchSupported()) device.SetHideInput(ShouldHideMobileInput());
    host::KeyboardRequest request;
    request.text = m_Text;
    request.layout = rules.keyboardType;
    request.autocorrection = rules.inputType == InputType::AutoCorrect;
    request.multiLine = IsMultiLine();
    request.secure = rules.inputType == InputType::Password;
    request.characterLimit = settings.characterLimit;
    focus.keyboard = device.Open(request);
    focus.keyboardAllowsInPlaceEditing = device.IsInPlaceEditingAllowed();
    // Typing goes on in the keyboard's own box, so the caret starts at the end of the text instead
    // of with everything selected.
    if (!focus.keyboardAllowsInPlaceEditing) MoveTextEnd(false);
}

void RGUIInputField::DeactivateInputField() {
    // Runs once for an activation: a listener called from SendOnSubmit that leads back here finds
    // allowInput already cleared.
    if (!std::exchange(focus.allowInput, false)) return;
    if (m_Placeholder) m_Placeholder->SetIsEnabled(m_Text.empty());
    if (m_TextComponent && IsInteractable()) {
        // A cancelled keyboard is handed the restored text before it closes, and listeners hear with it still open.
        if (focus.wasCanceled) SetText(focus.originalText);
        SendOnSubmit();
        caret.position = caret.selectPosition = 0;
    }
    // The keyboard and the input method let go of a field that is no longer interactable too.
    if (const auto keyboard = std::exchange(focus.keyboard, nullptr)) keyboard->SetActive(false);
    host::Input::SetImeMode(host::ImeMode::Auto);
    // The label goes on showing the part that was being edited.
    SetVertexDirty();
}

void RGUIInputField::OnLateUpdate() {
    if (std::exchange(focus.shouldActivateNextUpdate, false) && !IsFocused()) return ActivateInputFieldInternal();
    AssignPositioningIfNeeded();
    // The text is laid out after the caret is drawn, and then asks for it again.
    if (caret.isVertexDirty && m_TextComponent) RGUINodeTree::SetDirty(node);
    if (!IsFocused() || InPlaceEditing()) return;
    // Passed on through a local, because MirrorKeyboard can end the edit, and that clears
    // focus.keyboard.
    if (const auto keyboard = focus.keyboard) return MirrorKeyboard(*keyboard);
    DeactivateInputField();
}

// While the keyboard is visible, changed text is dealt with first. When the texts agree the
// selection is carried over, from the field to the keyboard if hideMobileInput is set and the
// other way if not. Once the keyboard is no longer visible its last text is taken, unless the
// field is read-only, and the edit ends. A cancel is noted before that, so that
// DeactivateInputField restores the old text.
void RGUIInputField::MirrorKeyboard(host::KeyboardInput& input) {
    const std::u16string typed = input.GetText();
    if (input.GetStatus() != host::KeyboardStatus::Visible) {
        if (!options.readOnly) SetText(typed);
    } else if (typed != m_Text) {
        if (options.readOnly) {
            input.SetText(m_Text);
        } else if (!TakeKeyboardText(input, typed)) {
            return DeactivateInputField();
        }
    } else if (options.hideMobileInput) {
        if (input.CanSetSelection()) input.SetSelection({GetSelectionStart(), GetSelectionLength()});
    } else if (input.CanGetSelection()) {
        UpdateCaretFromKeyboard(input);
    }
    if (input.GetStatus() == host::KeyboardStatus::Visible) return;
    if (input.GetStatus() == host::KeyboardStatus::Canceled) focus.wasCanceled = true;
    DeactivateInputField();
}

// Builds the text anew from what the keyboard holds, validating each character against those
// accepted before it; a 0 from ApplyValidation drops the character. False means that a line break
// has submitted the text, and the caller then ends the edit.
bool RGUIInputField::TakeKeyboardText(host::KeyboardInput& input, std::u16string_view typed) {
    std::u16string accepted;
    for (char16_t unit : typed) {
        const char16_t ch = ApplyValidation(accepted, static_cast<int>(accepted.size()), NormalizeNewline(unit));
        if (ch == u'\n' && settings.lineType == LineType::MultiLineSubmit) {
            // The line feed submits what came before it, which listeners hear of as the end of the edit.
            m_Text = CutToLimit(accepted);
            input.SetText(m_Text);
            return false;
        }
        if (ch != 0) accepted += ch;
    }
    m_Text = CutToLimit(accepted);
    // The caret is measured against where it stood before the typing, so a move also shows the new text at once.
    if (input.CanGetSelection()) {
        UpdateCaretFromKeyboard(input);
    } else {
        MoveTo(GetLength(), false);
    }
    // If validation refuses the 1 in "a1b", the keyboard is given "ab". Left different, the texts
    // would be taken for new typing at the next update.
    if (m_Text != typed) input.SetText(m_Text);
    SendOnValueChangedAndUpdateLabel();
    return true;
}

void RGUIInputField::UpdateCaretFromKeyboard(const host::KeyboardInput& input) {
    const auto [start, length] = input.GetSelection();
    const int end = start + length;
    // Compared as reported: a selection outside the text puts the caret at the nearest place, and starts its blink over
    // at every report.
    if (start == caret.position && end == caret.selectPosition) return;
    // A report of start 2 and length 3 becomes an anchor at 2 and a moving end at 5.
    caret.position = ClampPos(start);
    caret.selectPosition = ClampPos(end);
    caret.cycleStartTime = host::Time::GetUnscaledTime();
    UpdateLabel();
}

void RGUIInputField::UpdateTouchKeyboardFromEditChanges() {
    // When the field is not edited in place, the text comes from the keyboard and MirrorKeyboard
    // keeps the two alike.
    if (focus.keyboard && InPlaceEditing()) focus.keyboard->SetText(m_Text);
}

void RGUIInputField::OnUpdateSelected(host::UiEvent& event) {
    if (!IsFocused()) return;
    event.Use();
    bool hadKey = false;
    // The focus is tested again before each key, so one that ends the edit leaves the rest in the
    // queue. The label is refreshed once, after the whole batch.
    while (IsFocused()) {
        const std::optional<host::KeyEvent> key = host::Input::PopKeyEvent();
        if (!key) break;
        hadKey = true;
        if (KeyPressed(*key) == EditState::Finish) DeactivateInputField();
    }
    if (hadKey) UpdateLabel();
}

RGUIInputField::EditState RGUIInputField::KeyPressed(const host::KeyEvent& key) {
    using Key = host::KeyCode;
    using Modifiers = host::KeyModifiers;
    const bool isMac = host::Device::Get().platformName.starts_with("Mac");
    const bool ctrl = HasAny(key.modifiers, isMac ? Modifiers::Command : Modifiers::Control);
    const bool shift = HasAny(key.modifiers, Modifiers::Shift);
    const bool alt = HasAny(key.modifiers, Modifiers::Alt);

    const bool isEnter = key.code == Key::Return || key.code == Key::KeypadEnter;
    // With MultiLineNewline, Enter goes on to the default case and its character is appended as a
    // line feed.
    if (isEnter && settings.lineType != LineType::MultiLineNewline) return EditState::Finish;
    switch (key.code) {
        case Key::Escape: focus.wasCanceled = true; return EditState::Finish;
        case Key::Backspace: Backspace(); break;
        case Key::Delete: ForwardSpace(); break;
        case Key::Home: MoveTextStart(shift); break;
        case Key::End: MoveTextEnd(shift); break;
        case Key::Left: MoveLeft(shift, ctrl); break;
        case Key::Right: MoveRight(shift, ctrl); break;
        case Key::Up: MoveUp(shift); break;
        case Key::Down: MoveDown(shift); break;
        default:
            // A key that ran a shortcut must not also type its letter. Ctrl together with Alt is
            // not taken as a shortcut, which leaves AltGr characters, reported as both on Windows,
            // to be typed.
            if (RunShortcut(key.code, ctrl && !alt && !shift, shift && !ctrl && !alt)) break;
            if (const char16_t ch = NormalizeNewline(key.character); IsValidChar(ch)) Append(ch);
    }
    return EditState::Continue;
}

bool RGUIInputField::RunShortcut(host::KeyCode code, bool isCtrlOnly, bool isShiftOnly) {
    using Key = host::KeyCode;
    if (isCtrlOnly && code == Key::A) {
        SelectAll();
    } else if (isCtrlOnly && (code == Key::C || code == Key::X || code == Key::Insert)) {
        SetClipboard(rules.inputType == InputType::Password ? u"" : GetSelectedString());
        if (code == Key::X) {
            // A cut tells the listeners even when nothing was selected.
            Delete();
            UpdateTouchKeyboardFromEditChanges();
            SendOnValueChangedAndUpdateLabel();
        }
    } else if ((isCtrlOnly && code == Key::V) || (isShiftOnly && code == Key::Insert)) {
        Append(GetClipboard());
    } else {
        return false;
    }
    return true;
}

std::u16string RGUIInputField::GetClipboard() {
    return ToUtf16(host::Clipboard::GetText());
}

void RGUIInputField::SetClipboard(std::u16string_view text) {
    host::Clipboard::SetText(ToUtf8(text));
}

// Tab and line feed depend on the kind of field and not on the font, which may have no glyph for
// them. Other characters need a glyph, so without a text component or a font they are refused.
bool RGUIInputField::IsValidChar(char16_t ch) const {
    if (ch == u'\t' || ch == u'\n') return IsMultiLine();
    const host::Font* font = m_TextComponent ? m_TextComponent->GetFont() : nullptr;
    return ch != 0 && ch != kDelete && font && font->HasCharacter(ch);
}

bool RGUIInputField::MayDrag(const host::PointerEvent& event) const {
    return TakesInput() && event.button == host::PointerButton::Left && m_TextComponent &&
           (InPlaceEditing() || options.hideMobileInput);
}

// Gives the point in the text's local space, using the camera of the press even when the pointer
// has since moved. A result also means that m_TextComponent is set, which OnDrag and
// MouseDragOutsideRect rely on.
std::optional<Vector2> RGUIInputField::ToTextPoint(const host::PointerEvent& event, Vector2 screenPoint) const {
    if (!m_TextComponent) return std::nullopt;
    return RGUIRectTransformUtility::ScreenPointToLocalPointInRectangle(m_TextComponent->node->rectTransform,
                                                                        screenPoint, event.GetPressCamera().Get());
}

void RGUIInputField::OnPointerDown(host::PointerEvent& event) {
    focus.isPointerDown = true;
    if (!MayDrag(event)) return;
    host::EventSystem::SetSelected(GetGameObject(), &event);
    // With neither editing in place nor an active keyboard, the press is handed to OnSelect and
    // places no caret.
    if (!InPlaceEditing() && !(focus.keyboard && focus.keyboard->GetActive())) return OnSelect(event);
    // The press that brings the focus leaves everything selected.
    if (const auto point = ToTextPoint(event, event.pressPosition); point && IsFocused())
        MoveTo(GetCharacterIndexFromPosition(*point) + caret.drawStart, false);
    UpdateLabel();
    event.Use();
}

void RGUIInputField::OnBeginDrag(host::PointerEvent& event) {
    if (MayDrag(event)) focus.updateDrag = true;
}

void RGUIInputField::OnDrag(host::PointerEvent& event) {
    const auto point = MayDrag(event) ? ToTextPoint(event, event.position) : std::nullopt;
    if (!point) return;
    // The index counts from the first shown character, hence drawStart. Shift keeps the anchor
    // where the press put it, so the selection runs from there to the pointer.
    MoveTo(GetCharacterIndexFromPosition(*point) + caret.drawStart, true);
    SetVertexDirty();
    focus.dragPositionOutOfBounds = !m_TextComponent->node->rectTransform->GetRect().Contains(*point);
    if (focus.updateDrag && focus.dragPositionOutOfBounds && focus.dragRoutine == RoutineId::None)
        focus.dragRoutine = SRPScheduler::Instance().RunCoroutine(MouseDragOutsideRect(Ref(&event)));
    event.Use();
}

void RGUIInputField::OnEndDrag(host::PointerEvent& event) {
    focus.isPointerDown = false;
    if (event.button == host::PointerButton::Left) focus.updateDrag = false;
}

// Extends the selection while the pointer rests outside the text and no drag events come. The
// event is held across the waits and its position read anew at each step. It ends when OnDrag
// finds the pointer back inside or OnEndDrag clears updateDrag, and resetting dragRoutine lets
// OnDrag start it again.
Routine RGUIInputField::MouseDragOutsideRect(Ref<host::PointerEvent> event) {
    while (focus.updateDrag && focus.dragPositionOutOfBounds) {
        const std::optional<Vector2> point = ToTextPoint(*event, event->position);
        if (!point) break;
        const Rect rect = m_TextComponent->node->rectTransform->GetRect();
        if (IsMultiLine()) {
            if (point->y > rect.GetYMax()) MoveUp(true);
            if (point->y < rect.y) MoveDown(true);
        } else {
            if (point->x < rect.x) MoveLeft(true, false);
            if (point->x > rect.GetXMax()) MoveRight(true, false);
        }
        UpdateLabel();
        const float pause = IsMultiLine() ? kLineStepSeconds : kCharacterStepSeconds;
        // This makes at most 20 characters or 10 lines a second.
        co_await Wait::RealSeconds(pause);
    }
    focus.dragRoutine = RoutineId::None;
}

}  // namespace skiff
