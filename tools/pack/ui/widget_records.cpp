/*
 * Lists the widget component types that can be packed, each with the function that writes its
 * record. Most rows use WriteFields, instantiated for the item struct of that component, so the
 * struct decides what the record holds. Callers get the table as a span from WidgetKinds.
 */
#include "assets/sprites/sprite_pools.h"
#include "host/base/format.h"
#include "host/base/numeric.h"
#include "loading/load_types.h"
#include "pack/assets/atlas.h"
#include "pack/render/materials.h"
#include "pack/ui/kinds.h"
#include "pack/ui/record_fields.h"
#include "pack/ui/value_pools.h"
#include "ui/widgets/controls/accordion.h"
#include "ui/widgets/controls/accordion_element.h"
#include "ui/widgets/controls/button.h"
#include "ui/widgets/controls/click_feedback.h"
#include "ui/widgets/controls/toggle.h"
#include "ui/widgets/images/circle_image.h"
#include "ui/widgets/images/image_attach.h"
#include "ui/widgets/images/image_graphic.h"
#include "ui/widgets/layout/circle_layout_group.h"
#include "ui/widgets/layout/content_size_fitter.h"
#include "ui/widgets/layout/direction_layout_group.h"
#include "ui/widgets/layout/flow_layout_group.h"
#include "ui/widgets/layout/grid_layout_group.h"
#include "ui/widgets/layout/layout_element.h"

namespace skiff::pack {
namespace {

// The first four rows also name an attach component and a source word: sprite images go with
// ImageAttach and "sprite", raw images with RawImageAttach and "texture". Rows that stop after the
// writer leave those members at their defaults. A component type needs its own row here to be part
// of this table, and its item struct must be complete at this point, since the template is
// instantiated from it.
constexpr UiKind kKinds[] = {
    {ComType::Image, WriteFields<RGUIImage::ImageItem>, ComType::ImageAttach, "sprite"},
    {ComType::CircleImage, WriteFields<CircleImageItem>, ComType::ImageAttach, "sprite"},
    {ComType::RawImage, WriteFields<RawImageItem>, ComType::RawImageAttach, "texture"},
    {ComType::CircleRawImage, WriteFields<CircleRawImageItem>, ComType::RawImageAttach, "texture"},
    {ComType::ImageAttach, WriteFields<ImageAttachItem>},
    {ComType::LayoutElement, WriteFields<LayoutElementItem>},
    {ComType::DirectionLayoutGroup, WriteFields<DirectionLayoutGroupItem>},
    {ComType::GridLayoutGroup, WriteFields<RGUIGridLayoutGroup::Item>},
    {ComType::FlowLayoutGroup2, WriteFields<RGUIFlowLayoutGroup2::Item>},
    {ComType::CircleLayoutGroup, WriteFields<RGUICircleLayoutGroup::Item>},
    {ComType::ContentSizeFitter, WriteFields<RGUIContentSizeFitter::Item>},
    {ComType::Button, WriteFields<ButtonItem>},
    {ComType::Toggle, WriteFields<ToggleItem>},
    {ComType::ToggleGroup, WriteFields<ToggleGroupItem>},
    {ComType::Accordion, WriteFields<RGUIAccordion::Item>},
    {ComType::AccordionElement, WriteFields<RGUIAccordionElement::Item>},
    {ComType::ButtonClickScale, WriteFields<ButtonClickScaleItem>},
    {ComType::ButtonClickSound, WriteFields<ButtonClickSoundItem>},
    {ComType::ClickSound, WriteFields<ClickSoundItem>},
};

}  // namespace

// The span refers to a constant with static storage, so it stays valid for the whole run.
std::span<const UiKind> WidgetKinds() {
    return kKinds;
}

}  // namespace skiff::pack
