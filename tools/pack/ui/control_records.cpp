#include "pack/ui/kinds.h"
#include "ui/widgets/controls/slider.h"
#include "ui/widgets/input/input_field.h"
#include "ui/widgets/input/joystick.h"

namespace skiff::pack {
namespace {

void WriteSlider(UiRecord& record) {
    record.Bool("interactable", true);
    record.Link("fill");
    record.Link("handle");
    record.Enum("direction", RGUISlider::Direction::LeftToRight);
    record.Float("minValue", 0);
    record.Float("maxValue", 1);
    record.Bool("wholeNumbers", false);
    record.Float("value", 0);
}

void WriteJoystick(UiRecord& record) {
    record.Link("visibleRoot");
    record.Link("thumb");
    record.Link("bg");
    record.Enum("mode", RGUIUIJoystick::JoystickMode::Fixed);
    record.Bool("isRotateBg", false);
    record.Bool("isAutoFade", false);
    record.Float("radius", 100);
    record.Float("eventInterval");
    record.Float("dynamicRange");
    record.Float("dynamicRangeY");
    record.Float("leftBorder");
    record.Float("downBorder");
}

void WriteInputField(UiRecord& record) {
    record.Link("text");
    record.TextId("value");
    record.Short("characterLimit");
    record.Link("placeholder");
    record.Enum("contentType", RGUIInputField::ContentType::Standard);
    record.Enum("lineType", RGUIInputField::LineType::SingleLine);
}

void WriteLimitChar(UiRecord& record) {
    record.Byte("maxCharacters", 6);
}

constexpr UiKind kKinds[] = {
    {ComType::PassPointerClickEvent},
    {ComType::UIMouseClick},
    {ComType::InputField, WriteInputField},
    {ComType::TextInputLimitChar, WriteLimitChar},
    {ComType::WXInputField},
    {ComType::WebGLInput},
    {ComType::Slider, WriteSlider},
    {ComType::UIJoystick, WriteJoystick},
};

}  // namespace

std::span<const UiKind> ControlKinds() {
    return kKinds;
}

}  // namespace skiff::pack
