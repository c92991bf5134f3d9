#include "gameplay/effects/effect_playback.h"

#include <gmock/gmock.h>

#include "host/animation/clip.h"
#include "host/base/format.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "support/frames.h"

namespace skiff::Vantrel {
namespace {

using State = EffectControl::PlayState;

/// An effect root with a particle system below it, on a clock of whole frames.
struct EffectTimeline : testing::Test {
    EffectTimeline() {
        test::StepFrames();
        root = host::GameObject::Create("effect");
        system = host::GameObject::Create("sparks", root->GetTransform())->AddComponent<host::ParticleSystem>();
        system->main.loop = true;
        control = root->AddComponent<EffectControl>();
        control->delay = 0.5f;
        control->duration = 2;
        control->fadeout = 1;
        control->FadeoutEvent.Add([this] { notes.push_back(Format("fade {0}", Now())); });
        control->FinishEvent.Add([this] { notes.push_back(Format("finish {0}", Now())); });
    }
    ~EffectTimeline() override {
        host::Time::SetTimeScale(1);
        root->Destroy();
    }

    /// Effect time in tenths, as the control's timer reads it.
    int Now() const { return static_cast<int>(std::lround(control->GetTimer() * 10)); }
    /// The tenth of effect time at which the system first emits, over `seconds` of frames.
    int EmitsFrom(double seconds) {
        int first = -1;
        for (double at = 0; at < seconds; at += test::kFrameSeconds) {
            test::StepFrames();
            if (first < 0 && system->IsEmitting()) first = Now();
        }
        return first;
    }

    host::GameObject* root;
    host::ParticleSystem* system;
    EffectControl* control;
    std::vector<std::string> notes;
};

TEST_F(EffectTimeline, WaitsForItsDelayStopsEmittingAtItsDurationAndFinishesAfterItsFadeout) {
    control->Play();
    EXPECT_EQ(control->GetState(), State::Pending);
    EXPECT_EQ(EmitsFrom(3.5), 5);
    EXPECT_THAT(notes, testing::ElementsAre("fade 20", "finish 30"));
    EXPECT_FALSE(system->IsEmitting());
    EXPECT_TRUE(control->IsStopped());

    // Played again without a reset, the timer is long past every period: it starts, stops and finishes at once. The
    // callbacks were cleared as they were called; one added since hears it.
    notes.clear();
    control->FadeoutEvent.Add([this] { notes.push_back("faded"); });
    control->FinishEvent.Add([this] { notes.push_back("again"); });
    control->Play();
    test::StepFrames();
    EXPECT_THAT(notes, testing::ElementsAre("faded", "again"));
    EXPECT_TRUE(control->IsStopped());
}

TEST_F(EffectTimeline, ACallbackStoredFromInsideAnEndCallbackGoesWithIt) {
    control->WaitFadout([this] {
        notes.push_back("fade");
        control->FadeoutEvent.Add([this] { notes.push_back("inner fade"); });
    });
    control->WaitFinsh([this] {
        notes.push_back("finish");
        control->WaitFinsh([this] { notes.push_back("inner finish"); });
        control->Play();
    });
    control->Play();
    test::StepSeconds(3.5);
    EXPECT_TRUE(control->IsStopped()) << "the replay, long past every period, ran to its end at once";
    EXPECT_THAT(notes, testing::ElementsAre("fade", "finish")) << "nobody waits for the replay";
}

TEST_F(EffectTimeline, TwiceTheSpeedHalvesEveryPeriodAndNoTimeScaleStandsTheTimerStill) {
    control->SetPlaybackSpeed(2);
    control->Play();
    int frames = 0;
    while (!control->IsStopped() && frames < 1000) {
        test::StepFrames();
        ++frames;
    }
    EXPECT_NEAR(frames * test::kFrameSeconds, 1.5, 2 * test::kFrameSeconds);
    EXPECT_EQ(system->main.simulationSpeed, 2) << "a speed set before the systems were gathered reaches them";

    control->Reset();
    control->SetPlaybackSpeed(1);
    control->Play();
    test::StepSeconds(1);
    host::Time::SetTimeScale(0);
    const float timer = control->GetTimer();
    test::StepSeconds(1);
    EXPECT_EQ(control->GetTimer(), timer);
    control->Pause();
    host::Time::SetTimeScale(1);
    test::StepSeconds(1);
    EXPECT_EQ(control->GetTimer(), timer);
    EXPECT_TRUE(system->IsPaused());
    // A speed given to a system meanwhile is its own: resuming plays it, and leaves its speed alone.
    system->main.simulationSpeed = 0.25f;
    control->Resume();
    EXPECT_EQ(system->main.simulationSpeed, 0.25f);
    test::StepFrames();
    EXPECT_GT(control->GetTimer(), timer);
    EXPECT_TRUE(system->IsEmitting());
}

TEST_F(EffectTimeline, ALoopingEffectPlaysUntilStoppedAndFinishesWhenItsFadeoutIsOver) {
    control->SetIsLooping(true);
    control->Play();
    test::StepSeconds(2.5);
    EXPECT_EQ(control->GetState(), State::Playing) << "a looping effect outlasts its duration";
    EXPECT_TRUE(system->IsEmitting());
    EXPECT_THAT(notes, testing::IsEmpty());

    // Stopped before its duration and fade-out are over, it finishes when they are: the stop does not restart them.
    control->Stop();
    EXPECT_THAT(notes, testing::ElementsAre(testing::StartsWith("fade")));
    EXPECT_FALSE(system->IsEmitting());
    test::StepSeconds(1);
    EXPECT_THAT(notes, testing::ElementsAre(testing::StartsWith("fade"), "finish 30"));

    // Stopped later, it finishes in the next late step.
    control->Reset();
    control->FinishEvent.Add([this] { notes.push_back("late finish"); });
    control->Play();
    test::StepSeconds(4);
    EXPECT_EQ(control->GetState(), State::Playing);
    control->Stop();
    EXPECT_EQ(control->GetState(), State::Fadeouting);
    test::StepFrames();
    EXPECT_TRUE(control->IsStopped());
    EXPECT_EQ(notes.back(), "late finish");
}

TEST_F(EffectTimeline, AStopWhileWaitingFadesWithoutStartingAndWaitingReplacesTheCallbacks) {
    control->WaitFinsh([this] { notes.push_back("only"); });
    control->Play();
    test::StepSeconds(0.2);
    control->Stop();
    EXPECT_THAT(notes, testing::ElementsAre("fade 2"));
    test::StepSeconds(3);
    EXPECT_THAT(notes, testing::ElementsAre("fade 2", "only"));
    EXPECT_EQ(EmitsFrom(0.1), -1);
    // A destroyed system is passed over.
    system->GetGameObject()->Destroy();
    control->Reset();
    control->Play();
    test::StepSeconds(3.5);
    EXPECT_TRUE(control->IsStopped());
}

TEST_F(EffectTimeline, AnimatorsAndLegacyAnimationsFollowTheTimelineAndAReplayStopsFirst) {
    const auto child = [this](std::string_view name) { return host::GameObject::Create(name, root->GetTransform()); };
    const auto clip = [](std::string name) {
        host::ClipCurve curve{"", host::AnimatedChannel::ScaleX, AnimationCurve::Linear(0, 1, 1, 2)};
        return MakeRef<host::AnimationClip>(name, 1.0f, WrapMode::Loop, std::vector{curve});
    };
    host::Animator* animator = child("rig")->AddComponent<host::Animator>();
    host::Animation* automatic = child("bob")->AddComponent<host::Animation>();
    automatic->SetClip(clip("bob"));
    host::Animation* manual = child("spin")->AddComponent<host::Animation>();
    manual->SetPlayAutomatically(false);
    manual->SetClip(clip("spin"));
    child("bare")->AddComponent<host::Animation>();  // no default clip: passed over by speeds, pause and resume

    control->Play();
    test::StepSeconds(0.6);
    ASSERT_EQ(control->GetState(), State::Playing);
    EXPECT_TRUE(animator->GetEnabled());
    EXPECT_TRUE(manual->IsPlaying());

    control->SetPlaybackSpeed(1.5f);
    control->Pause();
    EXPECT_EQ(animator->GetSpeed(), 0);
    EXPECT_EQ(automatic->GetState("bob")->GetSpeed(), 0);
    EXPECT_EQ(manual->GetState("spin")->GetSpeed(), 0);
    control->Resume();
    EXPECT_EQ(animator->GetSpeed(), 1.5f);
    EXPECT_EQ(automatic->GetState("bob")->GetSpeed(), 1.5f);

    // Played while playing, it stops first: the fade-out is heard, and everything stands until the next start.
    control->Play();
    EXPECT_EQ(control->GetState(), State::Pending);
    EXPECT_THAT(notes, testing::ElementsAre(testing::StartsWith("fade")));
    EXPECT_FALSE(animator->GetEnabled());
    EXPECT_FALSE(automatic->GetEnabled());
    EXPECT_TRUE(manual->GetEnabled());
    EXPECT_FALSE(manual->IsPlaying());
    test::StepFrames();
    EXPECT_EQ(control->GetState(), State::Playing);
    EXPECT_TRUE(animator->GetEnabled());
    EXPECT_TRUE(automatic->GetEnabled());
    EXPECT_TRUE(manual->IsPlaying());
}

}  // namespace
}  // namespace skiff::Vantrel
