/*
 * Lists graphic effect, tween, rotation and related kinds that a template may name, with their
 * record writers. EffectKinds returns the table, which is all that the packer needs from here.
 */
#include "pack/package.h"
#include "pack/ui/kinds.h"
#include "pack/ui/record_fields.h"
#include "pack/ui/value_pools.h"
#include "ui/widgets/effects/rotators.h"
#include "ui/widgets/effects/shadow.h"
#include "ui/widgets/effects/tweener.h"
#include "ui/widgets/effects/ui_gradient.h"
#include "ui/widgets/images/raw_image_attach.h"
#include "ui/widgets/layout/radial_layout_group.h"

namespace skiff::pack {
namespace {

// RotateFloatTween and UIBlock have no writer: they are accepted in a template but pack with
// record -1, and nothing but "enabled" is read from them.
constexpr UiKind kKinds[] = {
    {ComType::Shadow, WriteFields<ShadowItem>},
    {ComType::Outline, WriteFields<OutlineItem>},
    {ComType::UIGradient, WriteFields<RGUIUIGradient::Item>},
    {ComType::UIFlippable, WriteFields<RGUIUIFlippable::Item>},
    {ComType::UITweener, WriteFields<RGUITweenerData>},
    {ComType::RotateThis, WriteFields<RGUIRotateThis::Item>},
    {ComType::SelfRotate, WriteFields<RGUISelfRotate::Item>},
    {ComType::RotateFloatTween},
    {ComType::RadialLayoutGroup, WriteFields<RGUIRadialLayoutGroup::Item>},
    {ComType::RawImageAttach, WriteFields<RawImageAttachItem>},
    {ComType::UIBlock},
};

}  // namespace

std::span<const UiKind> EffectKinds() {
    return kKinds;
}

}  // namespace skiff::pack
