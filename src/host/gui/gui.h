#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/enum_names.h"
#include "host/base/event.h"
#include "host/base/ref.h"
#include "host/font/text_settings.h"
#include "host/gfx/texture.h"
#include "host/math/color.h"
#include "host/math/rect.h"

namespace skiff::host {

class Font;

// The immediate-mode GUI that developer windows are drawn with, over the finished frame and apart from the game's own
// UI. Everything is rebuilt from live values in one pass a frame: listeners of `Gui::OnPass` call the widgets below,
// which lay themselves out in the group that is open, draw, and answer at once (a button says whether it was pressed,
// a text field gives its text back). Units are window pixels with the origin at the top-left corner.
//
//     Gui::OnPass().Add([] {
//         const Rect moved = Gui::Window(7, rect, [](int) {
//             Gui::DragWindow({0, 0, 200, 40});
//             if (GuiLayout::Button("Open", {.height = 60})) Gui::UseEvent();
//         }, "Tools", Gui::GetSkin().window);
//     });
//
// A listener that throws leaves its groups open; the pass closes them (see `GuiMark`) and goes on. Presses on a window
// of the last pass are the GUI's and never reach the game, and keys go to the game only while no text field of the
// GUI has the focus.

/// What a style shows in one state of its element.
struct GuiStyleState {
    /// Stretched over the element; none draws no background.
    Ref<Texture2D> background;
    Color textColor = Color::White();
};

/// How an element looks. A fixed size of 0 leaves that size to the layout.
struct GuiStyle {
    GuiStyleState normal, hover, active, focused;
    /// The states of a toggle that is on.
    GuiStyleState onNormal, onHover, onActive, onFocused;
    /// 0 takes the skin's size for the element.
    int fontSize = 0;
    TextAnchor alignment = TextAnchor::MiddleLeft;
    float fixedWidth = 0;
    float fixedHeight = 0;
};

/// The styles of every kind of element, and the font they share. Developer windows change it while they draw and put
/// it back afterwards; nothing else of the GUI keeps a copy.
struct GuiSkin {
    /// Null draws with the GUI's own small font.
    Ref<Font> font;
    /// The size of text in a style without one.
    int fontSize = 20;
    GuiStyle box, button, label, textField, toggle, window;
    GuiStyle verticalScrollbar, horizontalScrollbar, verticalScrollbarThumb, horizontalScrollbarThumb;
};

/// Sizes of one layout element; 0 leaves a size to the layout.
struct GuiOptions {
    float width = 0;
    float height = 0;
};

SKIFF_ENUM(GuiItemKind, int, Window, Area, Box, Button, Label, Toggle, TextField, ScrollView);

/// One element of the last pass, for tests and tools: rows can be read as well as seen.
struct GuiItem {
    GuiItemKind kind = GuiItemKind::Label;
    /// The window's title, an element's content text, a toggle's label.
    std::string label;
    /// What a text field holds after the pass.
    std::string text;
    /// In window pixels from the top-left corner.
    Rect rect;
    Color textColor = Color::White();
    int fontSize = 0;
    /// The background that was drawn, if any.
    const Texture2D* background = nullptr;
    bool isOn = false;
};

/// The depth of open windows, areas, groups and scroll views at one moment. `Gui::CloseTo` ends everything opened
/// since, in order, so that a drawing step that fails half-way leaves nothing open.
struct GuiMark {
    std::size_t depth = 0;
};

class Gui {
public:
    /// Fired once a frame, after the frame is drawn and before it is shown. With no listener the GUI does nothing.
    static Event<>& OnPass();

    static GuiSkin& GetSkin();
    /// Screen size in GUI units.
    static Vector2 GetScreenSize();

    /// A window at `rect`, its content drawn by `content(id)` in a vertical group. Gives the rectangle to draw it at
    /// next time, which `DragWindow` moves.
    static Rect Window(int id, const Rect& rect, const std::function<void(int)>& content, std::string_view title,
                       const GuiStyle& style);
    /// Makes a part of the open window, in its own coordinates, a handle that drags the window.
    static void DragWindow(const Rect& handle);
    /// A box at a place of its own, outside the layout; at the top level it lies on the screen behind the windows.
    static void Box(const Rect& rect, std::string_view text, const GuiStyle& style);

    /// Says that the press being handled is taken, so that nothing else acts on it.
    static void UseEvent();
    /// Whether `UseEvent` was called in this pass.
    static bool IsEventUsed();

    /// Whether a press at this point, in pixels from the bottom-left, belongs to the GUI.
    static bool IsClaimingPointer(Vector2 bottomLeftPosition);
    /// Whether a text field of the GUI has the keys.
    static bool IsClaimingKeys();

    static GuiMark Mark();
    static void CloseTo(GuiMark mark);

    /// What the last pass drew, in drawing order.
    static std::span<const GuiItem> GetRecord();

    /// A texture of `width` × `height` pixels, rows from the bottom, uploaded once.
    static Ref<Texture2D> MakeTexture(int width, int height, std::span<const Color> pixels);

    /// Runs one pass now, whoever listens; the frame loop calls it in the overlay phase.
    static void RunPass();
};

/// Elements placed one after the other in the open group.
class GuiLayout {
public:
    static void BeginHorizontal();
    static void EndHorizontal();
    static void BeginVertical();
    static void EndVertical();
    /// A group at a fixed place of the screen, or of the open window.
    static void BeginArea(const Rect& rect);
    static void EndArea();
    /// Gives the scroll offset that the user left; bars are the skin's scrollbar sizes.
    static Vector2 BeginScrollView(Vector2 scrollPosition);
    static void EndScrollView();

    /// Along the open group: across in a horizontal one, down in a vertical one.
    static void Space(float pixels);
    /// What is left of the open group's width from where the next element goes.
    static float GetAvailableWidth();

    static bool Button(std::string_view text, GuiOptions options = {});
    static bool Button(std::string_view text, const GuiStyle& style, GuiOptions options = {});
    static void Label(std::string_view text, GuiOptions options = {});
    static void Label(std::string_view text, const GuiStyle& style, GuiOptions options = {});
    static bool Toggle(bool value, std::string_view text, GuiOptions options = {});
    static bool Toggle(bool value, std::string_view text, const GuiStyle& style, GuiOptions options = {});
    /// Gives the text as the user leaves it in this pass.
    static std::string TextField(std::string_view text, GuiOptions options = {});
};

}  // namespace skiff::host
