/*
 * Checks the components that place, turn, hide or time one node after another node, a camera or a
 * given duration. The tests build small node trees from JSON, step a frame where the component
 * works during the frame, and read the resulting transforms. Links such as "/Target" are resolved
 * within the built tree. The marker tests add their animators and clips after the build, so they
 * call the marker's awake again by hand before they play it.
 */
#include <gmock/gmock.h>

#include "host/animation/animation.h"
#include "host/animation/animator.h"
#include "host/animation/clip.h"
#include "host/animation/controller.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node_objects.h"
#include "support/frames.h"
#include "support/game/object_world.h"
#include "support/math_matchers.h"
#include "ui/text/text_graphic.h"
#include "world/actors/follow/look_at.h"
#include "world/actors/follow/ui_followers.h"

namespace skiff {
namespace {

using test::IsNear;

class Attachments : public testing::Test {
protected:
    // Puts the tree under the scene object layer and returns its root. The world owns the nodes,
    // so the tests keep plain pointers.
    RGUINode* Build(std::string_view json) { return world.Build(json, world.GetLayer("SceneObjLayer")); }

    test::ObjectWorld world;
};

// The target is turned 90 degrees about z, so the offset (0, 1, 0) becomes (-1, 0, 0) in the
// world, and 2 - 1 puts the node at x = 1.
TEST_F(Attachments, AnAttachedTransformSitsAtItsOffsetInTheTargetsSpace) {
    RGUINode* root = Build(R"({"children": [
        {"name": "Target", "Transform": {"position": [2, 0, 0], "eulerAngles": [0, 0, 90]}},
        {"name": "Glued", "AttachTransform": {"target": "/Target", "offset": [0, 1, 0, 0], "rotation": [0, 90, 0, 0]}}]})");
    test::StepFrames(1);
    host::Transform* glued = root->FindChildNodeByPath("Glued")->transform;
    EXPECT_THAT(glued->GetPosition(), IsNear(Vector3(1, 0, 0)));
    // The order counts: the target's rotation comes first and the node's own is applied within it.
    // Swapped, the product would be another rotation.
    EXPECT_EQ(glued->GetRotation(), Quaternion::Euler(0, 0, 90) * Quaternion::Euler(0, 90, 0));

    // A target that is gone leaves it where it was.
    RGUIGameObjects::Destroy(root->FindChildNodeByPath("Target")->GetGameObject());
    // Drained before the frame, so that the follower updates with its target already destroyed.
    world.Drain();
    test::StepFrames(1);
    EXPECT_THAT(glued->GetPosition(), IsNear(Vector3(1, 0, 0)));
}

// The root is moved by 10 and scaled by 2, so the target's (3, 4, 0) lies at (16, 8, 0) in the
// world. The label has to match that point, not the local numbers, while its local scale comes out
// as the Sizer's 3.
TEST_F(Attachments, AnAttachNameSitsOnItsTargetThroughItsParentAndHidesWithIt) {
    RGUINode* root = Build(R"({"Transform": {"position": [10, 0, 0], "scale": [2, 2, 2]}, "children": [
        {"name": "Target", "Transform": {"position": [3, 4, 0]}},
        {"name": "Sizer", "Transform": {"scale": [3, 3, 3]}},
        {"name": "Label", "UIAttachName": {"target": "/Target", "parent": "/Sizer"}, "Text": {"text": "Skiff"}}]})");
    test::StepFrames(1);
    RGUINode* label = root->FindChildNodeByPath("Label");
    EXPECT_THAT(label->transform->GetPosition(), IsNear(root->FindChildNodeByPath("Target")->transform->GetPosition()));
    EXPECT_THAT(label->transform->GetLocalScale(), IsNear(Vector3(3, 3, 3)));

    root->FindChildNodeByPath("Target")->SetGoActive(false);
    test::StepFrames(1);
    // Hiding switches off the label's text component and leaves its node alone, so the follower
    // can switch the text on again once the target is back.
    EXPECT_FALSE(label->GetCom<RGUIText>()->IsEnabled());
    root->FindChildNodeByPath("Target")->SetGoActive(true);
    test::StepFrames(1);
    EXPECT_TRUE(label->GetCom<RGUIText>()->IsEnabled());
}

TEST_F(Attachments, ALookAtConstraintTurnsAtLinkALookTargetAtItsFirstLateUpdate) {
    RGUINode* root = Build(R"({"children": [
        {"name": "Mark", "Transform": {"position": [0, 0, 10]}},
        {"name": "Constraint", "Transform": {"position": [10, 0, 10]}, "LookAtConstraint": {"target": "/Mark"}},
        {"name": "Looker", "Transform": {"position": [0, 0, 20]}, "LookTarget": {"target": "/Mark"}}]})");
    // Read before a frame is stepped: the constraint at x = 10 already faces the mark at x = 0,
    // while the looker still has its default forward.
    EXPECT_THAT(root->FindChildNodeByPath("Constraint")->transform->GetForward(), IsNear(Vector3(-1, 0, 0)));
    EXPECT_THAT(root->FindChildNodeByPath("Looker")->transform->GetForward(), IsNear(Vector3(0, 0, 1)));
    test::StepFrames(1);
    EXPECT_THAT(root->FindChildNodeByPath("Looker")->transform->GetForward(), IsNear(Vector3(0, 0, -1)));
}

TEST_F(Attachments, ABillboardFacesBackTowardsTheCamera) {
    // Without a camera there is no direction to give, and the answer is (1, 1, 1).
    EXPECT_EQ(RGUIBillboard::GetAxis(RGUIBillboard::Axis::up, nullptr), Vector3::One());
    RGUINode* eye = Build(R"({"Transform": {"eulerAngles": [30, 0, 0]}, "Camera": {}})");
    const host::Camera* camera = eye->GetGameObject()->GetComponent<host::Camera>();
    // The up axis drops the camera's pitch of 30 degrees and stays level, while the billboard axis
    // keeps it and is the exact opposite of the camera's forward.
    EXPECT_THAT(RGUIBillboard::GetAxis(RGUIBillboard::Axis::up, camera), IsNear(Vector3(0, 0, -1)));
    EXPECT_THAT(RGUIBillboard::GetAxis(RGUIBillboard::Axis::billboard, camera),
                IsNear(-(Quaternion::Euler(30, 0, 0) * Vector3::Forward())));
}

TEST_F(Attachments, AMarkerIsSizedByItsOriginalSizeAndTurnedAboutTheVertical) {
    RGUIFazhen* marker = Build(R"({"Transform": {"eulerAngles": [90, 0, 0]}, "Fazhen": {"originalSize": [2, 2]}})")
                             ->GetCom<RGUIFazhen>();
    // Size over original size gives the scale: 4 / 2 = 2 and 2 / 2 = 1, with z at 1. A size of
    // zero is ignored, so the marker keeps its last scale.
    marker->SetSize(4, 2);
    EXPECT_THAT(marker->GetTransform()->GetLocalScale(), IsNear(Vector3(2, 1, 1)));
    marker->SetSize(0, 0);
    EXPECT_THAT(marker->GetTransform()->GetLocalScale(), IsNear(Vector3(2, 1, 1)));
    marker->SetRotateY(45);
    EXPECT_NEAR(marker->GetTransform()->GetEulerAngles().y, 45, 1e-3f);
    // The x angle has the wider tolerance, since an angle read back near 90 degrees is very
    // sensitive to rounding.
    EXPECT_NEAR(marker->GetTransform()->GetEulerAngles().x, 90, 1e-2f);
}

TEST_F(Attachments, AMarkersAnimationIsFittedToItsTotalTime) {
    RGUINode* root = Build(R"({"Fazhen": {"originalSize": [2, 2], "animator": "/Circle"}, "children": [
        {"name": "Circle"}]})");
    // A four-second state at speed 1 on the linked node.
    host::AnimatorController::Data data;
    // The state finds its clip by index, so clip 0 must match the first entry of both the clip
    // names and the clip list given to the controller.
    host::AnimatorState spin;
    spin.name = "Spin";
    spin.nameHash = host::StringToHash("Spin");
    spin.fullPathHash = host::StringToHash("Base.Spin");
    spin.clip = 0;
    data.layers = {{"Base", 1, spin.nameHash, {spin}}};
    data.clipNames = {"spin"};
    host::ClipCurve curve{"", host::AnimatedChannel::PositionX, AnimationCurve::Linear(0, 0, 4, 1)};
    auto clip = MakeRef<host::AnimationClip>("spin", 4.0f, WrapMode::Loop, std::vector{curve});
    host::Animator* animator = root->FindChildNodeByPath("Circle")->GetGameObject()->AddComponent<host::Animator>();
    animator->SetRuntimeAnimatorController(MakeRef<host::AnimatorController>("circle", data, std::vector{clip}));
    animator->Update(0);
    RGUIFazhen* marker = root->GetCom<RGUIFazhen>();
    // The animator was added after the build, so the awake is run again to let the marker pick it
    // up.
    marker->OnAwakeInNodeTree();
    ASSERT_EQ(marker->GetAnimator(), animator);

    // Four seconds of clip in a total of 2 need speed 2, and 1 second already gone out of 2 starts
    // it at 0.5 of its length.
    marker->Play(1, 2);
    EXPECT_EQ(animator->GetSpeed(), 2);
    // No time passes here; the update lets the animator take up the new start point before it is
    // read.
    animator->Update(0);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-4f);
    // No time at all plays nothing.
    marker->Play(0, 0);
    EXPECT_EQ(animator->GetSpeed(), 2);
}

TEST_F(Attachments, WithoutAnAnimatorAMarkerFitsItsLegacyClipsToTheTotalTimeFromTheFirstSpeedItTook) {
    RGUINode* root = Build(R"({"Fazhen": {"originalSize": [2, 2]}, "children": [
        {"name": "Ring"}, {"name": "Glow"}]})");
    // A four-second clip on each child, the hidden one included.
    host::ClipCurve curve{"", host::AnimatedChannel::PositionX, AnimationCurve::Linear(0, 0, 4, 1)};
    std::vector<host::Animation*> animations;
    for (const char* path : {"Ring", "Glow"}) {
        auto* animation = root->FindChildNodeByPath(path)->GetGameObject()->AddComponent<host::Animation>();
        animation->SetClip(MakeRef<host::AnimationClip>("pulse", 4.0f, WrapMode::Loop, std::vector{curve}));
        animations.push_back(animation);
    }
    // Hidden before the awake, so the speeds below show that inactive children are collected too.
    // Whether a clip plays is checked on the visible Ring alone.
    root->FindChildNodeByPath("Glow")->SetGoActive(false);
    RGUIFazhen* marker = root->GetCom<RGUIFazhen>();
    marker->OnAwakeInNodeTree();
    ASSERT_EQ(marker->GetAnimator(), nullptr);

    marker->Play(0, 2);
    for (host::Animation* animation : animations) EXPECT_EQ(animation->GetState("pulse")->GetSpeed(), 2);
    EXPECT_TRUE(animations[0]->IsPlaying("pulse"));
    // A later play scales the first speed taken, not the one the last play set.
    marker->Play(0, 8);
    // From the first speed of 1, four seconds spread over 8 give 0.5. Scaling the 2 left by the
    // last play would give 1 instead.
    for (host::Animation* animation : animations) EXPECT_EQ(animation->GetState("pulse")->GetSpeed(), 0.5f);
    // No time at all leaves them as they are.
    marker->Play(0, 0);
    for (host::Animation* animation : animations) EXPECT_EQ(animation->GetState("pulse")->GetSpeed(), 0.5f);
}

}  // namespace
}  // namespace skiff
