#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "devtools/inspector/debug_window.h"
#include "host/base/enum_names.h"
#include "host/base/handle.h"
#include "host/math/color.h"
#include "host/math/geometry.h"
#include "host/math/rect.h"
#include "host/math/vector.h"

namespace skiff {

class RGUIInputField;
struct AnimationCurve;
struct Gradient;

/// The rows that every inspector panel draws with: a label, then a value, indented by nesting, inside foldout groups.
/// A row is drawn only while a group is open (`isFoldout`); otherwise it draws nothing and returns its input. The
/// editable ones (integers, text, toggles, enumeration names) give back what the user leaves in the field in this pass,
/// so a caller that writes the result back writes every pass.
class RGUIRuntimeDebugWindow::EditorGUILayout {
public:
    static inline int itemHeight = 40;
    static inline int textFieldWidth = 300;
    static inline int vectorFieldWidth = 400;
    /// One process-wide switch: a header opens it and `EndFoldoutHeaderGroup` closes it.
    static inline bool isFoldout = false;
    static inline int indentLevelOffset = 1;
    static inline host::GuiStyle toggleStyle;
    static inline bool isToggleStyleMade = false;
    /// The hidden field of text entry, made on first use; a handle, since a restart gives its component to others.
    static inline Handle<RGUIInputField> inputField;

    static bool BeginFoldoutHeaderGroup(bool foldout, std::string_view content);
    static void EndFoldoutHeaderGroup() { isFoldout = false; }
    static void AddIndent(bool ignoreBaseOffset);
    static bool SimpleToggle(bool value, std::string_view label, host::GuiOptions options = {});

    static int IntField(std::string_view label, int value);
    static int IntField(int value);
    static int64_t LongField(std::string_view label, int64_t value);
    static std::string TextField(std::string_view label, std::string_view text);
    static std::string TextArea(std::string_view text);
    static bool Toggle(std::string_view label, bool value);
    static bool ToggleLeft(std::string_view label, bool value) { return Toggle(label, value); }

    /// Shows the value's name; reads the edited text back as names, comma-separated names or a number.
    template <NamedEnum E>
    static E EnumFlagsField(std::string_view label, E value) {
        return static_cast<E>(EnumTextField(label, GetEnumInfo<E>(), static_cast<int64_t>(ToUnderlying(value))));
    }
    template <NamedEnum E>
    static E EnumPopup(std::string_view label, E selected) {
        return EnumFlagsField(label, selected);
    }

    static void LabelField(std::string_view label, std::string_view text);
    static void LabelField(std::string_view label);
    static float FloatField(std::string_view label, float value);
    static int Popup(int selectedIndex, std::span<const std::string> displayedOptions);
    /// The object's name, or "null".
    static const host::Object* ObjectField(std::string_view label, const host::Object* object);
    static const host::Object* ObjectField(const host::Object* object, host::GuiOptions options = {});
    static Rect RectField(std::string_view label, const Rect& rect);
    static Color ColorField(std::string_view label, const Color& color);
    static Vector4 Vector4Field(std::string_view label, const Vector4& vector);
    static Vector3 Vector3Field(std::string_view label, const Vector3& vector);
    static Vector2 Vector2Field(std::string_view label, const Vector2& vector);
    static Vector2Int Vector2IntField(std::string_view label, const Vector2Int& vector);
    /// The colours at 0 and at 1; a missing gradient shows no colours.
    static const Gradient* GradientField(std::string_view label, const Gradient* gradient);
    /// The values at 0, 0.5 and 1; a missing curve shows no values.
    static const AnimationCurve* CurveField(std::string_view label, const AnimationCurve* curve);
    /// Its label always shows, its "size" and "center" rows only in an open group.
    static Bounds BoundsField(std::string_view label, const Bounds& bounds);
    static void BeginHorizontal();
    static void EndHorizontal();

    /// A button that shows `content` and starts text entry; "完成输入" gives back what was entered.
    static std::string InputField(std::string_view content, host::GuiOptions options = {});
    static void CheckInputField();

    /// Integers as the fields read them: surrounding white space and a sign allowed, anything else 0.
    static int64_t ParseInteger(std::string_view text, int64_t least, int64_t most);

private:
    static int64_t EnumTextField(std::string_view label, const EnumInfo& info, int64_t value);
    static bool BeginRow(std::string_view label);
    /// The frame of a row without its label: the group and the indent, only in an open group.
    static bool BeginBareRow();
    static void EndRow();
    static void Components(std::span<const float> values);
};

}  // namespace skiff
