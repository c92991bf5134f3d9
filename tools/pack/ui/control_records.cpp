/*
 * Declares the packable input and control kinds, some with record writers and some that are mere
 * markers on a node. ControlKinds returns the table.
 */
#include "pack/ui/kinds.h"
#include "pack/ui/record_fields.h"
#include "ui/widgets/controls/slider.h"
#include "ui/widgets/input/input_field.h"
#include "ui/widgets/input/joystick.h"
#include "ui/widgets/input/limit_char.h"

namespace skiff::pack {
namespace {

// A kind without a writer takes no settings beyond "enabled"; giving it some means adding an item
// type to its row.
constexpr UiKind kKinds[] = {
    {ComType::PassPointerClickEvent},
    {ComType::UIMouseClick},
    {ComType::InputField, WriteFields<RGUIInputField::InputFieldItem>},
    {ComType::TextInputLimitChar, WriteFields<RGUITextInputLimitChar::TextInputLimitCharItem>},
    {ComType::WXInputField},
    {ComType::WebGLInput},
    {ComType::Slider, WriteFields<RGUISlider::Item>},
    {ComType::UIJoystick, WriteFields<RGUIUIJoystick::UIJoystickItem>},
};

}  // namespace

std::span<const UiKind> ControlKinds() {
    return kKinds;
}

}  // namespace skiff::pack
