#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/base/enum_names.h"

namespace skiff::host {

SKIFF_ENUM(KeyboardLayout, int, Default = 0, Ascii = 1, NumbersAndPunctuation = 2, Url = 3, NumberPad = 4, PhonePad = 5,
           NamePhonePad = 6, EmailAddress = 7);
SKIFF_ENUM(KeyboardStatus, int, Visible, Done, Canceled, LostFocus);

struct KeyboardRequest {
    std::u16string text;
    KeyboardLayout layout = KeyboardLayout::Default;
    bool autocorrection = false;
    bool multiLine = false;
    bool secure = false;
    bool alert = false;
    std::u16string placeholder;
    int characterLimit = 0;
};

/// One opening of the on-screen keyboard, with the text box that it brings.
class KeyboardInput {
public:
    /// In UTF-16 units.
    struct Selection {
        int start = 0;
        int length = 0;
    };

    virtual ~KeyboardInput() = default;

    virtual KeyboardStatus GetStatus() const = 0;
    virtual std::u16string GetText() const = 0;
    virtual void SetText(std::u16string_view text) = 0;
    virtual bool GetActive() const = 0;
    virtual void SetActive(bool isActive) = 0;
    virtual bool CanGetSelection() const = 0;
    virtual bool CanSetSelection() const = 0;
    virtual Selection GetSelection() const = 0;
    virtual void SetSelection(Selection selection) = 0;
};

/// The on-screen keyboard of a device that has one. A desktop has none, and its fields take keys themselves.
class ScreenKeyboard {
public:
    virtual ~ScreenKeyboard() = default;

    /// Null where there is no such keyboard.
    static ScreenKeyboard* Get() { return installed; }
    /// The keyboard stays the caller's.
    static void Install(ScreenKeyboard* keyboard) { installed = keyboard; }

    virtual std::shared_ptr<KeyboardInput> Open(const KeyboardRequest& request) = 0;
    /// Whether it sends key events, so that a field can edit its own text.
    virtual bool IsInPlaceEditingAllowed() const = 0;
    /// Hides the keyboard's own text box.
    virtual void SetHideInput(bool isHidden) = 0;

private:
    static inline ScreenKeyboard* installed = nullptr;
};

}  // namespace skiff::host
