/*
 * Exposes the input field and the joystick to Lua, each as a subclass of its component base. The
 * bindings forward straight to the C++ members and keep no state of their own.
 */
#include "host/lua/binding.h"
#include "object/com_kinds.h"
#include "ui/widgets/input/input_field.h"
#include "ui/widgets/input/joystick.h"

namespace skiff {

void BindInputWidgets(lua::State& state) {
    using Field = RGUIInputField;
    // Setting `text` without a value clears the field. `isFocused` is given a getter alone, so
    // scripts cannot move the focus through it.
    lua::Class<Field, RGUISelectable>(state, ComKinds::LuaClass<Field>())
        .Property(
            "text", [](Field& self) { return self.GetText(); },
            [](Field& self, std::optional<std::string_view> value) { self.SetText(value.value_or("")); })
        .Property<&Field::IsFocused>("isFocused")
        .Property<&Field::GetCharacterLimit, &Field::SetCharacterLimit>("characterLimit")
        .Event<&Field::onEndEdit>("onEndEdit")
        .Event<&Field::onValueChanged>("onValueChanged");

    using Stick = RGUIUIJoystick;
    lua::Enum<Stick::JoystickMode>(state, "UIJoystick.JoystickMode");
    // The stick's events are offered as functions that add a listener, unlike the field's, which
    // are bound as events.
    lua::Class<Stick, RGUICom>(state, ComKinds::LuaClass<Stick>())
        .AddListener<&Stick::OnDragBegin>("AddDragBeginListener")
        .AddListener<&Stick::OnDragUpdate>("AddDragUpdateListener")
        .AddListener<&Stick::OnDragEnd>("AddDragEndListener")
        .AddListener<&Stick::OnIsTouched>("AddIsTouchedListener")
        .Method<&Stick::IsRaycastHitAny>("IsRaycastHitAny")
        .Method<&Stick::SetDynamicRange>("SetDynamicRange");
}

}  // namespace skiff
