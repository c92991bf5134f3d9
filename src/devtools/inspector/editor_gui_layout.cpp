/*
 * Draws labelled, indented rows in an immediate-mode GUI and converts edited text back into
 * integers, strings or enumeration values. A foldout header sets the shared isFoldout switch, and
 * the field rows after it ask BeginRow or BeginBareRow whether to draw; a refusal makes the field
 * return its input untouched. A row that did begin must reach EndRow, or the horizontal group
 * stays open. Decimal, vector, colour, gradient and curve rows only display their value.
 * InputField works apart from that switch and, where the platform supplies a keyboard, goes
 * through one hidden field shared by all callers.
 */
#include "devtools/inspector/editor_gui_layout.h"

#include <cctype>
#include <charconv>
#include <limits>

#include <fmt/format.h>

#include "host/base/format.h"
#include "host/base/text.h"
#include "host/math/curve.h"
#include "host/math/gradient.h"
#include "object/entity.h"
#include "object/node_objects.h"
#include "platform/bridge.h"
#include "ui/widgets/input/input_field.h"

namespace skiff {
namespace {

using Layout = host::GuiLayout;
using EditorGUILayout = RGUIRuntimeDebugWindow::EditorGUILayout;
using EditorGUI = RGUIRuntimeDebugWindow::EditorGUI;

constexpr float kIndentUnit = 30;
constexpr float kToggleWidth = 40;
constexpr float kDoneButtonWidth = 150;
constexpr float kInputSpace = 50;
constexpr std::string_view kInputFieldName = "RGUIRuntimeDebugInputField";

// Read from the public static on each call, so a changed itemHeight applies from the next row on.
float ItemHeight() {
    return static_cast<float>(EditorGUILayout::itemHeight);
}

float TextWidth() {
    return static_cast<float>(EditorGUILayout::textFieldWidth);
}

std::string FloatText(float value) {
    return Format("{0}", value);
}

}  // namespace

// False means that nothing was opened: the caller must return at once and must not call EndRow.
// True leaves a horizontal group open, with the indent and label already in it.
bool EditorGUILayout::BeginRow(std::string_view label) {
    if (!BeginBareRow()) return false;
    Layout::Label(label, {.height = ItemHeight()});
    return true;
}

// The switch is tested before anything is opened, so a closed group adds nothing to the layout.
bool EditorGUILayout::BeginBareRow() {
    if (!isFoldout) return false;
    Layout::BeginHorizontal();
    AddIndent(false);
    return true;
}

void EditorGUILayout::EndRow() {
    Layout::EndHorizontal();
}

// Headers pass true and rows pass false, which sets rows deeper than their header. With
// indentLevel 2 and indentLevelOffset 1, a header starts at 2 * 30 = 60 and its rows at 3 * 30 =
// 90.
void EditorGUILayout::AddIndent(bool ignoreBaseOffset) {
    const int levels = EditorGUI::indentLevel + (ignoreBaseOffset ? 0 : indentLevelOffset);
    Layout::Space(kIndentUnit * static_cast<float>(levels));
}

// Draws the toggle as a triangle icon, whether or not a group is open. The style is built once, on
// first use, from a copy of the skin's toggle, so the skin's own toggle keeps its look.
bool EditorGUILayout::SimpleToggle(bool value, std::string_view label, host::GuiOptions options) {
    if (!isToggleStyleMade) {
        isToggleStyleMade = true;
        toggleStyle = host::Gui::GetSkin().toggle;
        const Ref<host::Texture2D> foldout = RGUIRuntimeTextures::GetFoldoutTexture();
        const Ref<host::Texture2D> expand = RGUIRuntimeTextures::GetExpandTexture();
        // All four off states get the same picture, so hovering, focusing or pressing does not
        // change the icon; the on states below are treated alike.
        for (host::GuiStyleState* state :
             {&toggleStyle.normal, &toggleStyle.hover, &toggleStyle.focused, &toggleStyle.active}) {
            state->background = foldout;
        }
        for (host::GuiStyleState* state :
             {&toggleStyle.onNormal, &toggleStyle.onHover, &toggleStyle.onFocused, &toggleStyle.onActive}) {
            state->background = expand;
        }
    }
    const host::Texture2D* shown =
        value ? RGUIRuntimeTextures::GetExpandTexture() : RGUIRuntimeTextures::GetFoldoutTexture();
    // The style is shared by all toggles and the two icons differ in shape, 25 by 30 closed and 30
    // by 25 open, so the size is set again on each call. It follows the value passed in, so after
    // a click the size changes on the next pass.
    toggleStyle.fixedWidth = static_cast<float>(shown->GetWidth());
    toggleStyle.fixedHeight = static_cast<float>(shown->GetHeight());
    return Layout::Toggle(value, label, toggleStyle, options);
}

// The header draws without testing isFoldout, or a closed group could never be opened again. It
// then overwrites the switch with its own state. As there is no stack, ending an inner group also
// hides the rows that an outer group draws after it.
bool EditorGUILayout::BeginFoldoutHeaderGroup(bool foldout, std::string_view content) {
    Layout::BeginHorizontal();
    AddIndent(true);
    const bool isOpen = SimpleToggle(foldout, "", {.width = kToggleWidth, .height = ItemHeight()});
    Layout::Label(content, {.height = ItemHeight()});
    Layout::EndHorizontal();
    isFoldout = isOpen;
    return isOpen;
}

// Text that does not fit is rejected, not clamped: with the 32-bit limits " +42 " gives 42, while
// "3000000000" gives 0. Cleared text also gives 0, so a caller cannot tell a typed zero from a
// failed read.
int64_t EditorGUILayout::ParseInteger(std::string_view text, int64_t least, int64_t most) {
    std::string_view trimmed = Trim(text);
    // One sign at most: a '+' is dropped here, and a '-' after it would be a second.
    if (trimmed.starts_with('+')) {
        trimmed.remove_prefix(1);
        if (trimmed.starts_with('-')) return 0;
    }
    int64_t value = 0;
    // std::from_chars stops at the first character it cannot use and still reports success, so
    // "12a" would read as 12 without the test that the end was reached. A number too large for 64
    // bits comes back as an error.
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (trimmed.empty() || error != std::errc() || end != trimmed.data() + trimmed.size()) return 0;
    return value < least || value > most ? 0 : value;
}

// The text is made anew from the value on each pass, so unfinished input does not last: a lone "-"
// reads as 0, and a caller that stores the result sees "0" next time. The limits given to
// ParseInteger make the narrowing cast lossless.
int EditorGUILayout::IntField(std::string_view label, int value) {
    if (!BeginRow(label)) return value;
    const std::string text = Layout::TextField(std::to_string(value), {.width = TextWidth(), .height = ItemHeight()});
    EndRow();
    return static_cast<int>(
        ParseInteger(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int EditorGUILayout::IntField(int value) {
    if (!BeginBareRow()) return value;
    const std::string text = Layout::TextField(std::to_string(value), {.width = TextWidth(), .height = ItemHeight()});
    EndRow();
    return static_cast<int>(
        ParseInteger(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// With the full 64-bit range as limits the range test cannot reject anything; overflow is caught
// by the conversion itself.
int64_t EditorGUILayout::LongField(std::string_view label, int64_t value) {
    if (!BeginRow(label)) return value;
    const std::string text = Layout::TextField(std::to_string(value), {.width = TextWidth(), .height = ItemHeight()});
    EndRow();
    return ParseInteger(text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

std::string EditorGUILayout::TextField(std::string_view label, std::string_view text) {
    if (!BeginRow(label)) return std::string(text);
    std::string edited = Layout::TextField(text, {.width = TextWidth(), .height = ItemHeight()});
    EndRow();
    return edited;
}

// Uses the same layout text field as TextField, but with no width set and no label.
std::string EditorGUILayout::TextArea(std::string_view text) {
    if (!BeginBareRow()) return std::string(text);
    std::string edited = Layout::TextField(text, {.height = ItemHeight()});
    EndRow();
    return edited;
}

// Frames its own row because the box comes before the label, whereas BeginRow would put the label
// first.
bool EditorGUILayout::Toggle(std::string_view label, bool value) {
    if (!isFoldout) return value;
    Layout::BeginHorizontal();
    AddIndent(false);
    const bool result = Layout::Toggle(value, "", {.width = kToggleWidth, .height = ItemHeight()});
    Layout::Label(label, {.height = ItemHeight()});
    Layout::EndHorizontal();
    return result;
}

// Tries the text as names, then as a number, and otherwise keeps the old value. A half-typed name
// therefore leaves the value alone, unlike the integer fields, which fall to 0. Text such as "A|B"
// skips the name step, fails as a number and also keeps the old value.
int64_t EditorGUILayout::EnumTextField(std::string_view label, const EnumInfo& info, int64_t value) {
    if (!BeginRow(label)) return value;
    const std::string text = Layout::TextField(info.ToText(value), {.width = TextWidth(), .height = ItemHeight()});
    EndRow();
    // Flag names go apart at commas only, as in the enumeration's own text.
    const bool isBarSeparated = text.find('|') != std::string::npos;
    if (const std::optional<int64_t> parsed = isBarSeparated ? std::nullopt : info.Parse(Trim(text))) return *parsed;
    // A number may carry white space around it and a sign, as any integer typed into these fields.
    return ParseInt64(text).value_or(value);
}

void EditorGUILayout::LabelField(std::string_view label, std::string_view text) {
    if (!BeginRow(label)) return;
    Layout::Label(text, {.width = TextWidth(), .height = ItemHeight()});
    EndRow();
}

void EditorGUILayout::LabelField(std::string_view label) {
    if (!BeginRow(label)) return;
    EndRow();
}

float EditorGUILayout::FloatField(std::string_view label, float value) {
    if (!BeginRow(label)) return value;
    // Only the width is fixed: the number keeps the height of its line.
    Layout::Label(FloatText(value), {.width = TextWidth()});
    EndRow();
    return value;
}

// Shows the current choice without offering a menu. An index outside the options, such as -1, or 3
// with three options, shows an empty label and is returned unchanged.
int EditorGUILayout::Popup(int selectedIndex, std::span<const std::string> displayedOptions) {
    if (!BeginBareRow()) return selectedIndex;
    const bool isInside = selectedIndex >= 0 && static_cast<std::size_t>(selectedIndex) < displayedOptions.size();
    // The choice is a plain label: it keeps the height of its line.
    Layout::Label(isInside ? std::string_view(displayedOptions[selectedIndex]) : std::string_view());
    EndRow();
    return selectedIndex;
}

// Goes through LabelField, so the open-group rule applies here too. The object is only shown,
// never replaced.
const host::Object* EditorGUILayout::ObjectField(std::string_view label, const host::Object* object) {
    LabelField(label, object ? std::string_view(object->GetName()) : std::string_view("null"));
    return object;
}

const host::Object* EditorGUILayout::ObjectField(const host::Object* object, host::GuiOptions options) {
    if (!BeginBareRow()) return object;
    Layout::Label(object ? std::string_view(object->GetName()) : std::string_view("null"), options);
    EndRow();
    return object;
}

// Each channel has three fixed decimals. A gradient from opaque red to opaque blue shows
// "RGBA(1.000, 0.000, 0.000, 1.000)_RGBA(0.000, 0.000, 1.000, 1.000)".
const Gradient* EditorGUILayout::GradientField(std::string_view label, const Gradient* gradient) {
    if (!BeginRow(label)) return gradient;
    const auto text = [](Color color) {
        return fmt::format("RGBA({0:.3f}, {1:.3f}, {2:.3f}, {3:.3f})", color.r, color.g, color.b, color.a);
    };
    // The samples are a plain label, as long and as tall as their text.
    Layout::Label(gradient ? fmt::format("{0}_{1}", text(gradient->Evaluate(0)), text(gradient->Evaluate(1))) : "");
    EndRow();
    return gradient;
}

const AnimationCurve* EditorGUILayout::CurveField(std::string_view label, const AnimationCurve* curve) {
    if (!BeginRow(label)) return curve;
    Layout::Label(curve ? Format("{0}_{1}_{2}", curve->Evaluate(0), curve->Evaluate(0.5f), curve->Evaluate(1))
                        : std::string());
    EndRow();
    return curve;
}

// Shares vectorFieldWidth equally by integer division: at 400, four values get 100 each, three get
// 133 and two get 200. The span must not be empty, since its size is the divisor. Callers invoke
// this between BeginRow and EndRow.
void EditorGUILayout::Components(std::span<const float> values) {
    const float width = static_cast<float>(vectorFieldWidth / static_cast<int>(values.size()));
    for (const float value : values) Layout::Label(FloatText(value), {.width = width, .height = ItemHeight()});
}

// The numbers carry no captions, so the order of this array is all that tells the reader which is
// which; the same holds for the colour and vector rows.
Rect EditorGUILayout::RectField(std::string_view label, const Rect& rect) {
    if (!BeginRow(label)) return rect;
    const float values[] = {rect.x, rect.y, rect.width, rect.height};
    Components(values);
    EndRow();
    return rect;
}

Color EditorGUILayout::ColorField(std::string_view label, const Color& color) {
    if (!BeginRow(label)) return color;
    const float values[] = {color.r, color.g, color.b, color.a};
    Components(values);
    EndRow();
    return color;
}

Vector4 EditorGUILayout::Vector4Field(std::string_view label, const Vector4& vector) {
    if (!BeginRow(label)) return vector;
    const float values[] = {vector.x, vector.y, vector.z, vector.w};
    Components(values);
    EndRow();
    return vector;
}

Vector3 EditorGUILayout::Vector3Field(std::string_view label, const Vector3& vector) {
    if (!BeginRow(label)) return vector;
    const float values[] = {vector.x, vector.y, vector.z};
    Components(values);
    EndRow();
    return vector;
}

Vector2 EditorGUILayout::Vector2Field(std::string_view label, const Vector2& vector) {
    if (!BeginRow(label)) return vector;
    const float values[] = {vector.x, vector.y};
    Components(values);
    EndRow();
    return vector;
}

// Does not go through Components, which takes floats: integers beyond 2^24 could lose digits
// there. The width is still half of vectorFieldWidth, in line with Vector2Field.
Vector2Int EditorGUILayout::Vector2IntField(std::string_view label, const Vector2Int& vector) {
    if (!BeginRow(label)) return vector;
    const float width = static_cast<float>(vectorFieldWidth / 2);
    Layout::Label(std::to_string(vector.x), {.width = width, .height = ItemHeight()});
    Layout::Label(std::to_string(vector.y), {.width = width, .height = ItemHeight()});
    EndRow();
    return vector;
}

// The label goes straight to the layout, past the group test, while the two nested rows apply it
// themselves. Their return values are dropped because they only echo their input.
Bounds EditorGUILayout::BoundsField(std::string_view label, const Bounds& bounds) {
    Layout::Label(label, {.height = ItemHeight()});
    Vector3Field("size", bounds.GetSize());
    Vector3Field("center", bounds.center);
    return bounds;
}

// Not tied to isFoldout: a call opens a group even while rows are hidden, so each one needs its
// EndHorizontal in either case.
void EditorGUILayout::BeginHorizontal() {
    Layout::BeginHorizontal();
}

void EditorGUILayout::EndHorizontal() {
    Layout::EndHorizontal();
}

// Any step that yields null leaves the handle empty, and the next call tries again. The node's
// object is made inactive because the field only holds text for the platform keyboard and is not
// meant to be seen.
void EditorGUILayout::CheckInputField() {
    if (inputField) return;
    // The field is hidden and shared by every text entry of the window; a restart releases it, and a new one is made.
    RGUINode* node = RGUIGameObjects::CreateEmptyNode(kInputFieldName);
    if (!node) return;
    if (host::GameObject* object = node->GetGameObject()) object->SetActive(false);
    RGUIEntity* entity = node->GetEntity();
    RGUICom* com = entity ? entity->GetOrAddCom(ComType::InputField) : nullptr;
    inputField = dynamic_cast<RGUIInputField*>(com);
}

// With a platform keyboard the entry spans several passes: pressing the text button fills the
// hidden field and opens the keyboard, later passes return `content` unchanged, and the done
// button finally returns the field's text. Without one, the edited text comes back on each pass.
// The hidden field is shared, so it holds the entry that was started last.
std::string EditorGUILayout::InputField(std::string_view content, host::GuiOptions options) {
    Layout::BeginHorizontal();
    // Without a platform keyboard the field takes the keys itself. A text field is as wide as its text, so without a
    // width of the caller's it takes what the done button and the space leave, or an empty one could not be hit.
    std::string typed(content);
    if (!WebGLBridge::ShowKeyboard) {
        // With 600 units available the field gets 600 - 150 - 50 = 400. The floor of 1 keeps the
        // width positive when 200 or less is left.
        if (options.width <= 0)
            options.width = std::max(Layout::GetAvailableWidth() - kDoneButtonWidth - kInputSpace, 1.0f);
        typed = Layout::TextField(content, options);
    } else if (Layout::Button(content, host::Gui::GetSkin().textField, options)) {
        CheckInputField();
        if (RGUIInputField* field = inputField.Get()) {
            // Filled before the keyboard opens, so that editing starts from the text shown on the
            // button and not from an earlier entry.
            field->SetText(content);
            if (WebGLBridge::ShowKeyboard) WebGLBridge::ShowKeyboard(field);
        }
    }
    // With no hidden field made yet, a press changes nothing and the function falls through to
    // return `typed`.
    if (Layout::Button("完成输入", {.width = kDoneButtonWidth})) {
        if (RGUIInputField* field = inputField.Get()) {
            // This early return skips the end of the function, so it must close the horizontal
            // group itself.
            Layout::EndHorizontal();
            return field->GetText();
        }
    }
    Layout::Space(kInputSpace);
    Layout::EndHorizontal();
    return typed;
}

}  // namespace skiff
