#include "gameplay/animation/actor_triggers.h"

#include <gmock/gmock.h>

#include "core/scheduling/framework_scheduler.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "support/frames.h"

namespace skiff {
namespace {

/// A halt and a delayed halt on an actor with an animator, whose events the test raises through the dispatcher.
struct ActorHalts : testing::Test {
    ActorHalts() {
        test::StepFrames();
        Vantrel::Scheduler::CheckInstance();
        actor = host::GameObject::Create("actor");
        actor->SetActive(false);
        actor->AddComponent<host::Animator>()->SetEnabled(false);
        triggers = actor->AddComponent<ActorTriggers>();
        ActorTriggerHalt halt;
        halt.eventName = "Hit";
        halt.haltTime = 0.3f;
        halt.slowDown = 0.2f;
        ActorTriggerHalt late = halt;
        late.eventName = "Late";
        late.delay = 0.5f;
        triggers->halts = {halt, late};
        actor->SetActive(true);
        dispatcher = actor->GetComponent<Vantrel::AnimatorEventDispatcher>();
    }
    ~ActorHalts() override {
        host::Time::SetTimeScale(1);
        if (actor) actor->Destroy();
    }

    void Raise(std::string_view name) { dispatcher->DispatchEvent(name, "", host::AnimatorStateInfo()); }
    /// Real seconds until the clock runs at full speed again.
    double SlowFor() {
        double slow = 0;
        while (host::Time::GetTimeScale() != 1 && slow < 5) {
            test::StepFrames();
            slow += test::kFrameSeconds;
        }
        return slow;
    }

    host::GameObject* actor;
    ActorTriggers* triggers;
    Vantrel::AnimatorEventDispatcher* dispatcher;
};

TEST_F(ActorHalts, ASecondHaltRestartsTheCountAndADisableRestoresTheClockAtOnce) {
    ASSERT_NE(dispatcher, nullptr);
    Raise("Hit");
    EXPECT_EQ(host::Time::GetTimeScale(), 0.2f);
    test::StepSeconds(0.1);
    Raise("Hit");
    EXPECT_NEAR(SlowFor(), 0.3, 2 * test::kFrameSeconds);

    Raise("Hit");
    test::StepFrames();
    triggers->SetEnabled(false);
    EXPECT_EQ(host::Time::GetTimeScale(), 1);
}

TEST_F(ActorHalts, ADelayedReactionWaitsInScaledTimeAndOutlastsADisableButNotItsActorOrComponent) {
    Raise("Late");
    test::StepSeconds(0.45);
    EXPECT_EQ(host::Time::GetTimeScale(), 1);
    test::StepSeconds(0.1);
    EXPECT_EQ(host::Time::GetTimeScale(), 0.2f);
    SlowFor();

    // Deactivated meanwhile: nothing, not even once it is back.
    Raise("Late");
    test::StepSeconds(0.2);
    actor->SetActive(false);
    test::StepSeconds(0.4);
    actor->SetActive(true);
    test::StepFrames();
    EXPECT_EQ(host::Time::GetTimeScale(), 1);

    // The component switched off meanwhile on an active actor: the reaction still comes, and its halt counts down
    // only once the component is back on.
    Raise("Late");
    test::StepSeconds(0.2);
    triggers->SetEnabled(false);
    test::StepSeconds(0.5);
    EXPECT_EQ(host::Time::GetTimeScale(), 0.2f);
    test::StepSeconds(0.5);
    EXPECT_EQ(host::Time::GetTimeScale(), 0.2f) << "no count while the component is off";
    triggers->SetEnabled(true);
    EXPECT_NEAR(SlowFor(), 0.3, 2 * test::kFrameSeconds);

    // Its component gone, the trigger is gone too: nothing is left to react.
    Raise("Late");
    test::StepSeconds(0.2);
    triggers->Destroy();
    test::StepSeconds(0.5);
    EXPECT_EQ(host::Time::GetTimeScale(), 1);
    // Nor does it hear the dispatcher, which stays on the actor.
    Raise("Hit");
    EXPECT_EQ(host::Time::GetTimeScale(), 1);
}

TEST_F(ActorHalts, ASwitchChangesItsTriggersOnlyWhenItChanges) {
    triggers->SetEnableHalt(false);
    Raise("Hit");
    EXPECT_EQ(host::Time::GetTimeScale(), 1);
    // Set by hand, a trigger keeps its own switch until the owner's switch changes again.
    triggers->halts[0].SetEnalbed(true);
    triggers->SetEnableHalt(false);
    EXPECT_TRUE(triggers->halts[0].IsEnabled());
    triggers->SetEnableHalt(true);
    EXPECT_TRUE(triggers->halts[1].IsEnabled());
}

// At wake the halt, camera-shake and field-of-view triggers take their switches; effect, sound and footstep triggers
// keep what they were stored with.
TEST(ActorTriggerSwitches, AtWakeOnlyTheHaltShakeAndFieldOfViewSwitchesReachTheirTriggers) {
    test::StepFrames();
    host::GameObject* actor = host::GameObject::Create("actor");
    actor->SetActive(false);
    auto* triggers = actor->AddComponent<ActorTriggers>();
    triggers->effects.resize(1);
    triggers->halts.resize(1);
    triggers->cameraShakes.resize(1);
    triggers->cameraFOVs.resize(1);
    triggers->footsteps.resize(1);
    triggers->SetEnableEffect(false);
    triggers->SetEnableHalt(false);
    triggers->SetEnableCameraShake(false);
    triggers->SetEnableCameraFOV(false);
    triggers->SetEnableFootsteps(false);
    for (ActorTriggerBase* trigger : std::initializer_list<ActorTriggerBase*>{
             &triggers->effects[0], &triggers->halts[0], &triggers->cameraShakes[0], &triggers->cameraFOVs[0],
             &triggers->footsteps[0]})
        trigger->SetEnalbed(true);
    actor->SetActive(true);
    const auto enabled = [&] {
        return std::tuple(triggers->effects[0].IsEnabled(), triggers->halts[0].IsEnabled(),
                          triggers->cameraShakes[0].IsEnabled(), triggers->cameraFOVs[0].IsEnabled(),
                          triggers->footsteps[0].IsEnabled());
    };
    EXPECT_EQ(enabled(), std::tuple(true, false, false, false, true));

    // The stored switch is already off, so switching it off again changes nothing until it was on once.
    triggers->SetEnableEffect(false);
    EXPECT_TRUE(triggers->effects[0].IsEnabled());
    triggers->SetEnableEffect(true);
    triggers->SetEnableEffect(false);
    EXPECT_FALSE(triggers->effects[0].IsEnabled());
    actor->Destroy();
}

TEST(ActorQingGong, TimeIsTheLaterEndOfTheCurvesSwitchedOn) {
    const auto qingGong = MakeRef<ActorQingGongObject>();
    qingGong->verticalCurve = AnimationCurve::Linear(0, 0, 1.5f, 2);
    qingGong->horizonCurve = AnimationCurve::Linear(0, 0, 2.5f, 4);
    EXPECT_EQ(qingGong->GetTime(), 0);
    qingGong->enableVerticalCurve = true;
    EXPECT_EQ(qingGong->GetTime(), 1.5f);
    qingGong->enableHorizonCurve = true;
    EXPECT_EQ(qingGong->GetTime(), 1.5f) << "kept once it is not 0";
    const auto empty = MakeRef<ActorQingGongObject>();
    empty->enableVerticalCurve = true;
    EXPECT_EQ(empty->GetTime(), 0);
}

}  // namespace
}  // namespace skiff
