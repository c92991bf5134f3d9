/*
 * Registers the slider, input field, joystick and safe-area adapter with a Lua state, then adds
 * tween functions to the image, raw image, layout element and host transform classes. BindControls
 * is the entry point: for each control it opens a class under the name that ComKinds gives for the
 * type and chains the members onto it. It calls BindTweenFunctions last, which uses
 * BindColorTweens for the two image classes.
 */
#include "host/lua/binding.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/com_kinds.h"
#include "ui/widgets/controls/slider.h"
#include "ui/widgets/effects/tweens.h"
#include "ui/widgets/images/image.h"
#include "ui/widgets/images/raw_image.h"
#include "ui/widgets/input/input_field.h"
#include "ui/widgets/input/joystick.h"
#include "ui/widgets/layout/layout_element.h"
#include "ui/widgets/screen/adapters.h"

namespace skiff {
namespace {

template <class Graphic>
void BindColorTweens(lua::State& state) {
    // DOColor is bound twice under one name: once as the tween function itself, and once taking
    // four separate numbers, which the lambda packs into a colour in the order r, g, b, a before
    // it calls the same tween.
    lua::Class<Graphic, RGUIGraphic>(state, ComKinds::LuaClass<Graphic>())
        .template Method<&RGUITweens::DOColor>("DOColor")
        .Method("DOColor", [](Graphic& self, float r, float g, float b, float a, float duration) {
            return RGUITweens::DOColor(self, {r, g, b, a}, duration);
        });
}

/// Adds the tween functions to the classes that they animate.
void BindTweenFunctions(lua::State& state) {
    using T = RGUITweens;
    // The image class is opened here and again by BindColorTweens, so its tweens come from two
    // places: fill amount and fade here, colour there.
    lua::Class<RGUIImage, RGUIGraphic>(state, ComKinds::LuaClass<RGUIImage>())
        .Method<&T::DOFillAmount>("DOFillAmount")
        .Method<&T::DOFade>("DOFade");
    BindColorTweens<RGUIImage>(state);
    BindColorTweens<RGUIRawImage>(state);
    // Defaults belongs to the method bound just before it, so its place in the chain matters.
    lua::Class<RGUILayoutElement, RGUICom>(state, ComKinds::LuaClass<RGUILayoutElement>())
        .Method<&T::DOMinSize>("DOMinSize")
        .Defaults(false)
        .Method<&T::DOPreferredSize>("DOPreferredSize")
        .Defaults(false)
        .Method<&T::DOFlexibleSize>("DOFlexibleSize")
        .Defaults(false);
    // BindEffects binds the same four functions under this class name, so a change to them
    // concerns both places.
    lua::Class<host::Transform>(state, "OrvelEngine.Transform")
        .Method<&TransformExtensions::SetRotation>("SetRotation")
        .Method<&TransformExtensions::DOAnchorPos>("DOAnchorPos")
        .Defaults(false)
        .Method<&TransformExtensions::DOAnchorPosX>("DOAnchorPosX")
        .Defaults(false)
        .Method<&TransformExtensions::DOAnchorPosY>("DOAnchorPosY")
        .Defaults(false);
}

}  // namespace

void BindControls(lua::State& state) {
    // The value property needs lambdas because SetValue takes a second argument, which is true for
    // a write from a script. The two limits bind their accessors directly.
    lua::Class<RGUISlider, RGUISelectable>(state, ComKinds::LuaClass<RGUISlider>())
        .Property(
            "value", [](RGUISlider& self) { return self.GetValue(); },
            [](RGUISlider& self, float value) { self.SetValue(value, true); })
        .Property<&RGUISlider::GetMinValue, &RGUISlider::SetMinValue>("minValue")
        .Property<&RGUISlider::GetMaxValue, &RGUISlider::SetMaxValue>("maxValue")
        .Event<&RGUISlider::valueChangedEvent>("onValueChanged")
        .Method<&RGUITweens::DOValue>("DOValue")
        .Defaults(false)
        .Method<&RGUITweens::DoValueLiner>("DoValueLiner")
        .Defaults(nullptr, false);

    using Field = RGUIInputField;
    // A text assignment that carries no string sets the empty text instead of failing on the
    // missing value. isFocused has a getter but no setter.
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
    lua::Class<Stick, RGUICom>(state, ComKinds::LuaClass<Stick>())
        .AddListener<&Stick::OnDragBegin>("AddDragBeginListener")
        .AddListener<&Stick::OnDragUpdate>("AddDragUpdateListener")
        .AddListener<&Stick::OnDragEnd>("AddDragEndListener")
        .AddListener<&Stick::OnIsTouched>("AddIsTouchedListener")
        .Method<&Stick::IsRaycastHitAny>("IsRaycastHitAny")
        .Method<&Stick::SetDynamicRange>("SetDynamicRange");

    lua::Class<RGUISafeAreaAdpater, RGUICom>(state, ComKinds::LuaClass<RGUISafeAreaAdpater>())
        .Function<&RGUISafeAreaAdpater::Bind>("Bind");

    BindTweenFunctions(state);
}

}  // namespace skiff
