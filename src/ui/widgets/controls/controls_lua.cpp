/*
 * Registers the selectable controls and the toggle group with a Lua state, so that scripts can
 * read, set and listen to them. A class names its base as the second template argument, and bases
 * defined among these controls are registered before the classes derived from them. Setters that
 * take an extra flag in C++ are wrapped, since a property assignment supplies just one value.
 */
#include "host/lua/binding.h"
#include "object/com_kinds.h"
#include "ui/widgets/controls/accordion_element.h"
#include "ui/widgets/controls/button.h"
#include "ui/widgets/controls/dropdown_ex.h"
#include "ui/widgets/controls/slider.h"
#include "ui/widgets/controls/toggle.h"
#include "ui/widgets/effects/tweens.h"

namespace skiff {
namespace {

void SetIsOn(RGUIToggle& toggle, bool value) {
    toggle.SetIsOn(value, true);
}

void SetGroup(RGUIToggle& toggle, RGUIToggleGroup* group) {
    toggle.SetToggleGroup(group, true);
}

void BindSelectables(lua::State& state) {
    lua::Class<RGUISelectable, RGUICom>(state, "DizEredor.WebGL.RGUISelectable")
        .Field<&RGUISelectable::interactable>("interactable")
        .Method<&RGUISelectable::SetInteractable>("SetInteractable")
        .Method<&RGUISelectable::Select>("Select");
    // Both names replace the listeners already there, so a script that calls them twice keeps only
    // the last function.
    lua::Class<RGUIButton, RGUISelectable>(state, ComKinds::LuaClass<RGUIButton>())
        .Method<&RGUIButton::AddClickListener>("AddClickListener")
        .Method<&RGUIButton::SetClickListener>("SetClickListener");
    lua::Class<RGUIToggle, RGUISelectable>(state, ComKinds::LuaClass<RGUIToggle>())
        .Property<&RGUIToggle::GetIsOn, &SetIsOn>("isOn")
        .Property<&RGUIToggle::GetGroup, &SetGroup>("group")
        .Event<&RGUIToggle::onValueChanged>("onValueChanged")
        .AddListener<&RGUIToggle::onValueChanged>("AddValueChangedListener")
        .Method<&RGUIToggle::AddClickListener>("AddClickListener");
    // Adds no members of its own; scripts use it through what the toggle offers.
    lua::Class<RGUIAccordionElement, RGUIToggle>(state, ComKinds::LuaClass<RGUIAccordionElement>());
    lua::Class<RGUIToggleGroup, RGUICom>(state, ComKinds::LuaClass<RGUIToggleGroup>())
        .Method<&RGUIToggleGroup::SetIsAutoSelect>("SetIsAutoSelect")
        .Property<&RGUIToggleGroup::IsAllowSwitchOff>("isAllowSwitchOff");
}

}  // namespace

void BindControls(lua::State& state) {
    // Comes first because the slider and the dropdown below name RGUISelectable as their base.
    BindSelectables(state);
    // The two tween methods belong to RGUITweens, yet scripts find them on the slider itself.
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

    using D = RGUIDropdown;
    // AddOptions appends, so a script that wants to replace the options calls ClearOptions first.
    lua::Class<D, RGUISelectable>(state, ComKinds::LuaClass<D>())
        .Method<&D::AddOptions>("AddOptions")
        .Method<&D::ClearOptions>("ClearOptions")
        .Property<&D::GetValue, &D::SetValue>("value")
        .Event<&D::onValueChanged>("onValueChanged");
    lua::Class<RGUIDropdownEx, D>(state, ComKinds::LuaClass<RGUIDropdownEx>());
}

}  // namespace skiff
