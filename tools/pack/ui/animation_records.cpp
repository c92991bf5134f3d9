/*
 * Maps animation component kinds to the functions that write their packed records, one item type
 * per kind. The table has no logic of its own: AnimationKinds hands it out, and a template can
 * name a kind only if some row exists for it.
 */
#include "pack/ui/kinds.h"
#include "pack/ui/record_fields.h"
#include "world/animation/animator/animator.h"
#include "world/animation/legacy/animation.h"
#include "world/animation/legacy/animation_attach.h"
#include "world/animation/legacy/cg_animation_player.h"
#include "world/animation/skeleton/skeleton_graphic.h"
#include "world/animation/timeline/cg_controller.h"
#include "world/animation/timeline/playable_director.h"
#include "world/animation/timeline/timeline_asset_attach.h"

namespace skiff::pack {
namespace {

// Every row here names a writer, so an animation component packs with a real record index and not
// the -1 of a kind without data.
constexpr UiKind kKinds[] = {
    {ComType::Animator, WriteFields<RGUIAnimator::Item>},
    {ComType::Animation, WriteFields<RGUIAnimation::Item>},
    {ComType::CGAnimationPlayer, WriteFields<RGUICGAnimationPlayer::Item>},
    {ComType::AnimationAttach, WriteFields<RGUIAnimationAttach::Item>},
    {ComType::PlayableDirector, WriteFields<RGUIPlayableDirector::Item>},
    {ComType::TimelineAssetAttach, WriteFields<RGUITimelineAssetAttach::Item>},
    {ComType::CGController, WriteFields<RGUICGController::Item>},
    {ComType::SkeletonGraphic, WriteFields<RGUISkeletonGraphic::Item>},
    {ComType::SkeletonGhostRenderer, WriteFields<RGUISkeletonGhostRenderer::Item>},
};

}  // namespace

std::span<const UiKind> AnimationKinds() {
    return kKinds;
}

}  // namespace skiff::pack
