#pragma once

#include <functional>
#include <string>

#include "host/input/handlers.h"
#include "host/loop/routine.h"
#include "host/math/rect.h"
#include "object/com.h"

namespace skiff {

class RGUIInputField;

/// Where a point of the world, on `node`'s canvas, is on the screen.
Vector2 ToScreenPoint(RGUINode& node, Vector3 worldPoint);

/// Keeps an input element of the page over its node's field while that is edited, and mirrors text and selection both
/// ways. It disables itself on waking: only an enabled one makes its own element, and takes part in the tab order.
class RGUIWebGLInput final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::WebGLInput;

    /// The element of the page that holds the game's canvas.
    static inline std::string CanvasId = "game-container";
    /// The page keeps the keyboard to itself, so there is nothing to do when the canvas gains or loses the focus.
    static void FlushCptureAllKeyboardInput() {}

    RGUIWebGLInput();
    void Release() override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override { DeactivateInputField(); }
    void OnUpdate() override;

    /// Makes the element.
    void OnSelect();
    /// Removes the element, and ends the editing unless the field is being pressed.
    void DeactivateInputField();
    /// Gives the element, if there is one, the field's text.
    void SendText() const;

    bool showHtmlElement = false;

private:
    static void OnBlur(int id);
    static Routine EndEditingAfterBlur(int id);
    static void OnValueChange(int id, std::string_view text);
    static void OnEditEnd(int id, std::string_view text);
    static void OnTab(int id, int step);
    void OnWindowBlur() { element.blurBlock = true; }

    RGUIInputField* GetField() const;
    Rect GetScreenCoordinates() const;
    void MirrorSelection(RGUIInputField& field);
    void Unregister();

    struct Element {
        /// -1 while there is none.
        int id = -1;
        /// The next blur comes from the browser's window, and does not end the editing.
        bool blurBlock = false;
        /// The page changed the text, so its selection is the newer one.
        bool isUseHtml5InputSelect = false;
        int oldSelectionAnchorPosition = -1;
        int oldSelectionFocusPosition = -1;
    };
    Element element;
};

/// The page's side of `RGUIWebGLInputMobile`. Without a page they do nothing.
struct RGUIWebGLInputMobilePlugin {
    using Callback = void (*)(int id);
    /// Names the touch under way, and calls back when it ends.
    static inline std::function<int(Callback onTouchEnd)> WebGLInputMobileRegister = [](Callback) { return 0; };
    static inline std::function<void(int id, Callback onFocusOut)> WebGLInputMobileOnFocusOut = [](int, Callback) {};
};

/// A phone's browser opens its keyboard only from inside a touch handler, so there the element is made when the touch
/// that pressed the field ends.
class RGUIWebGLInputMobile final : public RGUICom, public host::PointerDownHandler {
public:
    static constexpr ComType kComType = ComType::WebGLInputMobile;

    void Release() override { Unregister(); }
    void OnDestroyInNodeTree() override { Unregister(); }
    void OnPointerDown(host::PointerEvent& event) override;

private:
    static void OnTouchEnd(int id);
    static void OnFocusOut(int id);
    static Routine RegisterOnFocusOut(int id);
    static Routine ExecFocusOut(int id);
    void Unregister();

    int id = -1;
};

/// Shows and hides a mini-game host's keyboard for its node's field. On a page it adds the overlay.
class RGUIWXInputField final : public RGUICom, public host::PointerClickHandler, public host::PointerExitHandler {
public:
    static constexpr ComType kComType = ComType::WXInputField;

    void Release() override { input = nullptr; }
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnPointerClick(host::PointerEvent& event) override;
    void OnPointerExit(host::PointerEvent& event) override;

private:
    /// The node's field as it was when this was enabled.
    Handle<RGUIInputField> input;
};

}  // namespace skiff
