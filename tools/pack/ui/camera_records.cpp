/*
 * Lists the camera, follower and scene behaviour kinds that a template may name. Rows with a
 * writer turn the component's JSON into a record; rows with only a kind make the component legal
 * but give it no data. CameraKinds exposes both sorts in one table.
 */
#include "pack/ui/kinds.h"
#include "pack/ui/record_fields.h"
#include "world/actors/cameras/camera_follow.h"
#include "world/actors/cameras/camera_shake.h"
#include "world/actors/cameras/scene_camera_follow.h"
#include "world/actors/cameras/tap_picking.h"
#include "world/actors/follow/look_at.h"
#include "world/actors/follow/ui_followers.h"

namespace skiff::pack {
namespace {

// Cameras, their followers and the small behaviours of the scene. The click manager, clickable objects, movers and
// the animator's keeper have no record.
constexpr UiKind kKinds[] = {
    {ComType::CameraFollow, WriteFields<CameraFollowItem>},
    {ComType::CameraShake, WriteFields<CameraShakeItem>},
    {ComType::UISceneCameraFollow, WriteFields<UISceneCameraFollowItem>},
    {ComType::Clickable, WriteFields<ClickableItem>},
    {ComType::ClickManager},
    {ComType::ClickableObject},
    {ComType::UIFollowTarget, WriteFields<UIFollowTargetItem>},
    {ComType::UIFollowDistance, WriteFields<UIFollowDistanceItem>},
    {ComType::UIAttachName, WriteFields<UIAttachNameItem>},
    {ComType::AttachTransform, WriteFields<AttachTransformItem>},
    {ComType::UIFightSceneFollow, WriteFields<UIFightSceneFollowItem>},
    {ComType::MoveableObject},
    {ComType::FightSceneObj},
    {ComType::LookAtConstraint, WriteFields<LookAtConstraintItem>},
    {ComType::LookTarget, WriteFields<LookTargetItem>},
    {ComType::Billboard, WriteFields<RGUIBillboard::BillboardItem>},
    {ComType::Fazhen, WriteFields<FazhenItem>},
    {ComType::PreserveAnimatorOnDisable},
};

}  // namespace

// A row without a writer still matters: dropping it would make templates that name the kind fail
// to pack. Such a component goes into its node's block with record -1, and of its JSON only
// "enabled" is read.
std::span<const UiKind> CameraKinds() {
    return kKinds;
}

}  // namespace skiff::pack
