#include "pack/ui/kinds.h"
#include "pack/ui/record_fields.h"
#include "world/animation/animator/animator.h"
#include "world/animation/legacy/animation.h"
#include "world/animation/legacy/cg_animation_player.h"

namespace skiff::pack {
namespace {

constexpr UiKind kKinds[] = {
    {ComType::Animator, WriteFields<RGUIAnimator::Item>},
    {ComType::Animation, WriteFields<RGUIAnimation::Item>},
    {ComType::CGAnimationPlayer, WriteFields<RGUICGAnimationPlayer::Item>},
};

}  // namespace

std::span<const UiKind> AnimationKinds() {
    return kKinds;
}

}  // namespace skiff::pack
