/*
 * Checks the component that plays clips by name, without a controller. The fixture adds two clips
 * to an inactive object, so nothing plays before a test has chosen its settings and activated it.
 * Time then moves on with Step, and the object's x scale tells which clip time was sampled.
 */
#include "host/animation/animation.h"

#include <gmock/gmock.h>

#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "support/frames.h"

namespace skiff::host {
namespace {

// The scale is 1 + 2 * t / length, so with a length of 1 a scale of 1.5 means 0.25 s and 2 means
// 0.5 s.
Ref<AnimationClip> Ramp(std::string name, float length, WrapMode wrap) {
    ClipCurve curve{"", AnimatedChannel::ScaleX, AnimationCurve::Linear(0, 1, length, 3)};
    return MakeRef<AnimationClip>(name, length, wrap, std::vector{curve});
}

struct AnimationTest : testing::Test {
    AnimationTest() {
        test::StepFrames();
        object = GameObject::Create("legacy");
        object->SetActive(false);
        animation = object->AddComponent<Animation>();
        animation->AddClip(Ramp("grow", 1, WrapMode::Once), "grow");
        animation->AddClip(Ramp("pulse", 1, WrapMode::Loop), "pulse");
    }
    ~AnimationTest() override { object->Destroy(); }

    float Scale() const { return object->GetTransform()->GetLocalScale().x; }

    GameObject* object;
    Animation* animation;
};

TEST_F(AnimationTest, PlaysItsDefaultClipWhenEnabled) {
    animation->SetClip(animation->GetClip("pulse"));
    object->SetActive(true);
    EXPECT_TRUE(animation->IsPlaying("pulse"));
    animation->Step(0.25f);
    EXPECT_FLOAT_EQ(Scale(), 1.5f);
    // 0.25 + 1 = 1.25 goes round to 0.25, hence the same scale as before.
    animation->Step(1);
    EXPECT_FLOAT_EQ(Scale(), 1.5f) << "a loop goes round";
    EXPECT_TRUE(animation->IsPlaying());
}

TEST_F(AnimationTest, PlayingByNameStopsTheOthersAndOnceEndsAtItsLastFrame) {
    animation->SetPlayAutomatically(false);
    object->SetActive(true);
    EXPECT_FALSE(animation->IsPlaying());
    EXPECT_FALSE(animation->Play()) << "no default clip";
    EXPECT_FALSE(animation->Play("missing"));
    animation->Play("pulse");
    ASSERT_TRUE(animation->Play("grow"));
    EXPECT_FALSE(animation->IsPlaying("pulse"));
    AnimationState* state = animation->GetState("grow");
    state->SetSpeed(2);
    animation->Step(0.25f);
    EXPECT_FLOAT_EQ(Scale(), 2);
    EXPECT_FLOAT_EQ(state->GetNormalizedTime(), 0.5f);
    // Speed 2 turns this into a full second: 0.5 + 1 is past the end, so the last value, 3, is
    // written and the clip stops.
    animation->Step(0.5f);
    EXPECT_FLOAT_EQ(Scale(), 3);
    EXPECT_FALSE(animation->IsPlaying());
}

TEST_F(AnimationTest, TheAnimationsWrapModeStandsInForTheClips) {
    animation->SetWrapMode(WrapMode::ClampForever);
    animation->SetPlayAutomatically(false);
    object->SetActive(true);
    animation->Play("pulse");
    animation->Step(1.5f);
    EXPECT_FLOAT_EQ(Scale(), 3);
    EXPECT_TRUE(animation->IsPlaying()) << "a clamped clip holds and goes on";
    animation->GetState("pulse")->SetWrapMode(WrapMode::PingPong);
    // Sample writes the pose without moving time, which is still 1.5. The state's own mode now
    // goes before the animation's, and running back from the end gives 0.5, a scale of 2.
    animation->Sample();
    EXPECT_FLOAT_EQ(Scale(), 2);
}

TEST_F(AnimationTest, ARemovedClipsStateGoesDead) {
    // Holding this Ref does not keep the state in use: it tests false once the clip is removed.
    const Ref<AnimationState> state(animation->GetState("grow"));
    animation->RemoveClip("grow");
    EXPECT_FALSE(state);
    EXPECT_EQ(animation->GetClipCount(), 1);
}

}  // namespace
}  // namespace skiff::host
