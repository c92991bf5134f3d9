// The effect control and the single projectile, driven from Lua in the real client.

#include <gmock/gmock.h>

#include "host/animation/animation.h"
#include "host/animation/animator.h"
#include "host/particles/particle_system.h"
#include "host/scene/game_object.h"
#include "object/node_objects.h"
#include "support/frames.h"
#include "world/effects/effect_control.h"
#include "world/effects/effect_stage.h"
#include "world/effects/projectile.h"

namespace skiff::test {
namespace {

using State = RGUIEffectControl::PlayState;

// Checks the play, pause, stop and end of timed effects, and the flight and callbacks of a single
// projectile. The constructor writes the models, then a test boots the client, spawns one or two
// of them and drives them mostly through Lua snippets, whose returned error text must be empty
// unless an error is wanted. Stepping frames moves the client's clock, and the results are read
// from the C++ components, the host objects or Lua globals such as `ends` and `calls`. Boot has to
// come before the spawn, and the spawn before a script that uses the model's name as a global.
class EffectControl : public EffectStage {
protected:
    EffectControl() {
        // With these numbers a play that nobody interrupts starts at 0.5, begins to fade at 2 and
        // ends at 2 + 1 = 3 seconds. The delay lies within the duration and does not lengthen it.
        WriteModel("fx", R"({"EffectControl": {"delay": 0.5, "duration": 2, "fadeout": 1}})");
        // Over the 10 units the tests use, the flight takes one second: 5 * 1 + 10 * 1 * 1 / 2 =
        // 10. At sixty frames a second that is the sixtieth update.
        WriteModel("shot", R"({"ProjectileSingle": {"speed": 5, "acceleration": 10}})");
        WriteModel("late", R"({"ProjectileSingle": {"speed": 5, "acceleration": 10, "delayTriggerTime": 0.5,
            "bundleName": "fx/sparks", "assetName": "spark.prefab"}})");
        // Sideways by the straight default curve, upwards by a curve that runs with the flight from 0 to 1.
        WriteModel("arc", R"({"ProjectileSingle": {"speed": 5, "acceleration": 10, "moveXMultiplier": 3,
            "moveYMultiplier": 2, "moveYCurve": {"keys": [{"time": 0, "value": 0, "outTangent": 1},
            {"time": 1, "value": 1, "inTangent": 1}]}}})");
        WriteModel("buoy", R"({"Transform": {"position": [0, 0, 10]}})");
        WriteModel("sprayfx", R"({"EffectControl": {"delay": 0.5, "duration": 2, "fadeout": 1},
            "children": [{"name": "Spray", "ParticleSystem": {"emission": {"rateOverTime": 30}, "renderer": {}}}]})");
        // Differs from sprayfx in the looping flag alone, so the duration and fade-out are still
        // there to be passed.
        WriteModel("loopfx", R"({"EffectControl": {"looping": true, "delay": 0.5, "duration": 2, "fadeout": 1},
            "children": [{"name": "Spray", "ParticleSystem": {"emission": {"rateOverTime": 30}, "renderer": {}}}]})");
    }

    // Leaves two Lua globals for the tests: `ctl`, the control as scripts see it, and `ends`, an
    // empty table for the end callbacks to fill.
    RGUIEffectControl& SpawnControl() {
        RGUINode* node = Spawn("fx");
        // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and
        // does not compile in a function that returns one.
        EXPECT_EQ(game.Run("ctl = fx:GetComponent(typeof(EffectControl)); ends = {}"), "");
        return *node->GetCom<RGUIEffectControl>();
    }
    // Reads the scripts' own clock, so that the result can be compared with times that Lua
    // callbacks noted.
    double Now() { return std::stod(game.Eval("OrvelEngine.Time.time")); }
};

TEST_F(EffectControl, ItStartsAfterItsDelayStopsAtItsDurationAndReportsTheEndAfterTheFadeOut) {
    Boot();
    RGUIEffectControl& control = SpawnControl();
    ASSERT_EQ(game.Run(R"(
        ctl:WaitFinsh(function() table.insert(ends, OrvelEngine.Time.time) end)
        playedAt = OrvelEngine.Time.time
        ctl:Play())"),
              "");
    const double playedAt = std::stod(game.Eval("playedAt"));
    EXPECT_EQ(control.GetState(), State::Pending);
    StepUntil([&] { return control.GetState() == State::Playing; });
    // States change in whole frames, so a change may be seen up to a frame late; the half frame on
    // top leaves room for rounding.
    EXPECT_NEAR(Now() - playedAt, 0.5, kFrameSeconds * 1.5);
    StepUntil([&] { return control.GetState() == State::Fadeouting; });
    // Measured from the call of Play, not from the start after the delay: 2 seconds, not 2.5.
    EXPECT_NEAR(Now() - playedAt, 2, kFrameSeconds * 1.5);
    StepUntil([&] { return control.GetState() == State::Stopping; });
    EXPECT_EQ(game.Eval("#ends"), "1");
    EXPECT_NEAR(std::stod(game.Eval("ends[1]")) - playedAt, 3, kFrameSeconds * 1.5);

    // The timer has passed every time already, so a second play without a reset ends in one late update.
    ASSERT_EQ(game.Run("ctl:WaitFinsh(function() table.insert(ends, 'again') end); ctl:Play()"), "");
    StepFrames();
    EXPECT_EQ(control.GetState(), State::Stopping);
    EXPECT_EQ(game.Eval("ends[2]"), "again");
}

TEST_F(EffectControl, ItStartsItsStoppedHostParticleSystemsAfterTheDelayAndStopsThemAtTheDuration) {
    Boot();
    RGUINode* node = Spawn("sprayfx");
    RGUIEffectControl& control = *node->GetCom<RGUIEffectControl>();
    StepFrames();
    ASSERT_EQ(control.GetParticleSystems().size(), 1u);
    host::ParticleSystem& system = *control.GetParticleSystems()[0];
    // Stopped by hand first, so that a system found running later was started by the control.
    system.Stop(true);
    ASSERT_EQ(game.Run("sprayfx:GetComponent(typeof(EffectControl)):Play()"), "");
    // 0.4 seconds is short of the delay of 0.5; the next 0.2 take the timer past it.
    StepSeconds(0.4);
    EXPECT_FALSE(system.IsPlaying());
    StepSeconds(0.2);
    EXPECT_TRUE(system.IsEmitting());
    ASSERT_EQ(game.Run("sprayfx:GetComponent(typeof(EffectControl)):Pause()"), "");
    StepFrames();
    EXPECT_TRUE(system.IsPaused());
    ASSERT_EQ(game.Run("sprayfx:GetComponent(typeof(EffectControl)):Resume()"), "");
    // About 0.6 seconds had run before the pause, so 1.5 more bring the timer to about 2.1: past
    // the duration of 2, before the end at 3.
    StepSeconds(1.5);
    EXPECT_FALSE(system.IsEmitting());
    EXPECT_EQ(control.GetState(), State::Fadeouting);
}

TEST_F(EffectControl, ALoopingEffectPlaysUntilStoppedAndAReplayStopsItsSystemsAndStartsThemAgain) {
    Boot();
    RGUIEffectControl& control = *Spawn("loopfx")->GetCom<RGUIEffectControl>();
    ASSERT_EQ(game.Run(R"(
        loop = loopfx:GetComponent(typeof(EffectControl)); ends = {}
        loop:WaitFinsh(function() ends[#ends + 1] = 'end' end)
        loop:Play())"),
              "");
    // An effect that does not loop would have ended at 3 seconds.
    StepSeconds(4);
    EXPECT_EQ(control.GetState(), State::Playing) << "past its duration and fade-out";
    ASSERT_EQ(control.GetParticleSystems().size(), 1u);
    host::ParticleSystem& system = *control.GetParticleSystems()[0];
    EXPECT_TRUE(system.IsEmitting());

    // A replay stops what plays, and the timer, long past the delay, starts it again in the next late update.
    ASSERT_EQ(game.Run("loop:Play()"), "");
    EXPECT_EQ(control.GetState(), State::Pending);
    EXPECT_FALSE(system.IsEmitting());
    StepFrames();
    EXPECT_EQ(control.GetState(), State::Playing);
    EXPECT_TRUE(system.IsEmitting());

    // Stopped past duration and fade-out, it reports its end in the next late update, once.
    ASSERT_EQ(game.Run("loop:Stop()"), "");
    EXPECT_EQ(control.GetState(), State::Fadeouting);
    EXPECT_FALSE(system.IsEmitting());
    // The end is due in the first of these frames; the other two would show a second report.
    StepFrames(3);
    EXPECT_EQ(control.GetState(), State::Stopping);
    EXPECT_EQ(game.Eval("table.concat(ends, ',')"), "end");
}

TEST_F(EffectControl, OneStoppedBeforeItsDelayOnlyFadesOutAndADisabledOneStandsStill) {
    Boot();
    RGUINode* node = Spawn("sprayfx");
    RGUIEffectControl& control = *node->GetCom<RGUIEffectControl>();
    StepFrames();
    ASSERT_EQ(control.GetParticleSystems().size(), 1u);
    host::ParticleSystem& system = *control.GetParticleSystems()[0];
    system.Stop(true);
    ASSERT_EQ(game.Run("spray = sprayfx:GetComponent(typeof(EffectControl)); ends = {}; spray:Play()"), "");

    // Switched off, it neither counts nor starts.
    node->GetGameObject()->SetActive(false);
    // Twice the delay, so a timer that went on counting would have started the effect.
    StepSeconds(1);
    EXPECT_EQ(control.GetState(), State::Pending);
    EXPECT_EQ(control.GetTimer(), 0);
    node->GetGameObject()->SetActive(true);

    // Stopped while it waits for its delay, it never starts, and still reports its end after the fade-out.
    ASSERT_EQ(game.Run("spray:WaitFinsh(function() ends[#ends + 1] = 'end' end); spray:Stop()"), "");
    EXPECT_EQ(control.GetState(), State::Fadeouting);
    // One second is past the delay of 0.5, so an effect that could still start would be playing
    // now.
    StepSeconds(1);
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_EQ(game.Eval("#ends"), "0");
    // That makes 3.5 seconds since it was switched on again, past duration and fade-out together
    // (2 + 1 = 3). An early stop does not bring the end forward to one fade-out after it.
    StepSeconds(2.5);
    EXPECT_EQ(control.GetState(), State::Stopping);
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_EQ(game.Eval("table.concat(ends, ',')"), "end");

    // A stopped effect is not stopped, paused or resumed again.
    ASSERT_EQ(game.Run("spray:Stop(); spray:Pause(); spray:Resume()"), "");
    EXPECT_EQ(control.GetState(), State::Stopping);
}

TEST_F(EffectControl, PauseHoldsTheTimerAndOnlyTheLastCallbackRunsOnce) {
    Boot();
    RGUIEffectControl& control = SpawnControl();
    ASSERT_EQ(game.Run(R"(
        ctl:WaitFinsh(function() table.insert(ends, 'first') end)
        ctl:WaitFinsh(function() table.insert(ends, 'second') end)
        ctl:Play())"),
              "");
    StepSeconds(1);
    ASSERT_EQ(game.Run("ctl:Pause()"), "");
    // Taken at about 1 second, while the effect plays. The later comparison can be exact because a
    // held timer has nothing added to it.
    const float held = control.GetTimer();
    StepSeconds(2);
    EXPECT_EQ(control.GetTimer(), held);
    EXPECT_EQ(control.GetState(), State::Pausing);
    // The second Resume finds the effect running already and must change nothing.
    ASSERT_EQ(game.Run("ctl:Resume(); ctl:Resume()"), "");
    // 1 second before the pause and 3 after it pass the end at 3; the 2 seconds paused do not
    // count.
    StepSeconds(3);
    EXPECT_EQ(game.Eval("table.concat(ends, ',')"), "second");
    StepSeconds(1);
    EXPECT_EQ(game.Eval("table.concat(ends, ',')"), "second");
}

TEST_F(EffectControl, ItRestartsAnimatorsAndLegacyAnimationsAndPausesThemThroughTheirSpeeds) {
    Boot();
    RGUIEffectControl& control = SpawnControl();
    host::Transform* root = control.node->GetGameObject()->GetTransform();
    host::Animator& animator = *host::GameObject::Create("Rig", root)->AddComponent<host::Animator>();
    // One legacy animation that plays by itself once enabled, and one that is played.
    host::Animation* legacies[2];
    // The automatic animation goes first in `legacies` and the played one second, whatever order
    // the control lists them in.
    for (const bool automatic : {true, false}) {
        host::Animation& animation = *host::GameObject::Create("Legacy", root)->AddComponent<host::Animation>();
        animation.SetPlayAutomatically(automatic);
        // The clip loops and has no curves, so it never ends by itself within the test and moves
        // nothing: if it stops, the control stopped it.
        animation.SetClip(MakeRef<host::AnimationClip>("swing", 10, WrapMode::Loop, std::vector<host::ClipCurve>{}));
        legacies[automatic ? 0 : 1] = &animation;
    }
    host::Animation& automatic = *legacies[0];
    host::Animation& played = *legacies[1];
    // The animator is switched off and the second animation stopped before the play, so that
    // finding them running shows that the control restarted them.
    animator.SetEnabled(false);
    played.Stop();
    // A lambda, so that the speeds are read anew after the pause and again after the resume.
    const auto speeds = [&] {
        return std::vector<float>{animator.GetSpeed(), automatic.GetState("swing")->GetSpeed(),
                                  played.GetState("swing")->GetSpeed()};
    };

    ASSERT_EQ(game.Run("ctl:Play()"), "");
    StepSeconds(0.6);
    ASSERT_EQ(control.GetState(), State::Playing);
    ASSERT_EQ(control.GetAnimators().size(), 1u);
    EXPECT_EQ(control.GetAnimators()[0].Get(), &animator);
    EXPECT_EQ(control.GetAnimations().size(), 2u);
    EXPECT_TRUE(animator.GetEnabled());
    EXPECT_TRUE(automatic.GetEnabled());
    EXPECT_TRUE(played.IsPlaying());

    ASSERT_EQ(game.Run("ctl:Pause()"), "");
    EXPECT_THAT(speeds(), testing::Each(0.0f));
    ASSERT_EQ(game.Run("ctl:Resume()"), "");
    EXPECT_THAT(speeds(), testing::Each(1.0f));

    StepUntil([&] { return control.GetState() == State::Fadeouting; });
    // The duration ends the two kinds differently: the animator and the self-playing animation are
    // disabled, so that enabling them starts them afresh, while the played one is stopped and
    // stays enabled.
    EXPECT_FALSE(animator.GetEnabled());
    EXPECT_FALSE(automatic.GetEnabled());
    EXPECT_TRUE(played.GetEnabled());
    EXPECT_FALSE(played.IsPlaying());
}

TEST_F(EffectControl, ACallbackWaitedForFromInsideTheEndCallbackGoesWithIt) {
    Boot();
    RGUIEffectControl& control = SpawnControl();
    ASSERT_EQ(game.Run(R"(
        ctl:WaitFinsh(function()
            table.insert(ends, 'first')
            ctl:WaitFinsh(function() table.insert(ends, 'inner') end)
            ctl:Play()
        end)
        ctl:Play())"),
              "");
    // The end comes at 3 seconds. The callback registers another and replays, but the slot is
    // emptied once it returns, so `inner` is dropped although the replay, its timer already past
    // 3, ends almost at once.
    StepSeconds(3.5);
    EXPECT_EQ(game.Eval("table.concat(ends, ',')"), "first");
    StepSeconds(1);
    EXPECT_EQ(control.GetState(), State::Stopping) << "the replay ran to its end";
    EXPECT_EQ(game.Eval("table.concat(ends, ',')"), "first") << "nobody waits for the replay";
}

TEST_F(EffectControl, ScriptsGetErrorsForBadArgumentsAndACallbackMayDestroyItsEffect) {
    Boot();
    RGUIEffectControl& control = SpawnControl();
    EXPECT_EQ(game.Eval("ctl.Duration"), "2");
    // 0/0 is NaN in Lua, and it is stored as 0; a negative duration, below, is kept as it is.
    ASSERT_EQ(game.Run("ctl.Duration = 0/0"), "");
    EXPECT_EQ(game.Eval("ctl.Duration"), "0");
    ASSERT_EQ(game.Run("ctl.Duration = -3"), "");
    EXPECT_EQ(game.Eval("ctl.Duration"), "-3");
    EXPECT_NE(game.Run("ctl:WaitFinsh(42)"), "");
    // With the duration cut to 1 the end comes at 1 + 1 = 2 seconds, within the 3 stepped below.
    // The callback then calls the control after destroying its object, which must not raise
    // trouble in the client.
    ASSERT_EQ(game.Run(R"(
        ctl.Duration = 1
        ctl:WaitFinsh(function() OrvelEngine.GameObject.Destroy(fx); ctl:Play(); ctl:Reset() end)
        ctl:Play())"),
              "");
    StepSeconds(3);
    EXPECT_EQ(control.GetState(), State::Stopping);
}

TEST_F(EffectControl, AProjectileArrivesInTheSixtiethUpdateExactlyAtItsPointHitFirst) {
    Boot();
    RGUINode* shot = Spawn("shot");
    // There is no target, so the last argument is the point to fly to. Frames are counted from the
    // call of Play.
    ASSERT_EQ(game.Run(R"(
        calls = {}
        local flight = shot:GetComponent(typeof(ProjectileSingle))
        local from = OrvelEngine.Time.frameCount
        flight:Play(nil, function() table.insert(calls, 'hit ' .. (OrvelEngine.Time.frameCount - from)) end,
            function() table.insert(calls, 'complete ' .. (OrvelEngine.Time.frameCount - from)) end,
            Vector3.New(0, 0, 10)))"),
              "");
    StepFrames(59);
    EXPECT_EQ(game.Eval("#calls"), "0");
    EXPECT_LT(shot->GetGameObject()->GetTransform()->GetPosition().z, 10);
    StepFrames();
    EXPECT_EQ(game.Eval("table.concat(calls, ', ')"), "hit 60, complete 60");
    EXPECT_EQ(shot->GetGameObject()->GetTransform()->GetPosition(), Vector3(0, 0, 10));
    // Further frames must not move the count: both callbacks run once.
    StepFrames(10);
    EXPECT_EQ(game.Eval("#calls"), "2");
}

TEST_F(EffectControl, AProjectilesOffsetsRideOnItsStraightPathByTheShareOfTheFlightBehindIt) {
    Boot();
    RGUINode* arc = Spawn("arc");
    host::Transform& transform = *arc->GetGameObject()->GetTransform();
    bool isHit = false;
    arc->GetCom<RGUIProjectileSingle>()->Play(
        nullptr, [&] { isHit = true; }, nullptr, Vector3(0, 0, 10));
    float lastZ = 0;
    // Forty of about sixty frames, so the projectile is still under way in the last of them and z
    // can be held strictly below 10.
    for (int frame = 1; frame <= 40; ++frame) {
        StepFrames();
        const Vector3 at = transform.GetPosition();
        ASSERT_LT(at.z, 10) << frame;
        ASSERT_GT(at.z, lastZ) << frame;
        // Flying along +z, the side is cross(forward, up) = -x; the share is what lay behind before this step.
        EXPECT_NEAR(at.x, -3, 1e-4) << frame;
        // The curve's value equals the share flown, and the multiplier is 2: with 5 of 10 units
        // behind it, y is 2 * 5 / 10 = 1. In the first frame the share is 0, and so is y.
        EXPECT_NEAR(at.y, 2 * lastZ / 10, 1e-3) << frame;
        lastZ = at.z;
    }
    StepUntil([&] { return isHit; });
    // The offsets are gone on arrival: the projectile sits on the point itself, not 3 aside and 2
    // above.
    EXPECT_EQ(transform.GetPosition(), Vector3(0, 0, 10));
}

TEST_F(EffectControl, ADelayedProjectileCallsHalfASecondAfterArrivingAndFliesOnToALostTarget) {
    Boot();
    RGUINode* late = Spawn("late");
    RGUINode* buoy = Spawn("buoy");
    ASSERT_EQ(game.Run(R"(
        calls = {}
        local flight = late:GetComponent(typeof(ProjectileSingle))
        names = flight.BundleName .. ' ' .. flight.AssetName
        local from = OrvelEngine.Time.frameCount
        flight:Play(buoy.transform, function() table.insert(calls, OrvelEngine.Time.frameCount - from) end, nil,
            Vector3.New(0, 0, 0)))"),
              "");
    EXPECT_EQ(game.Eval("names"), "fx/sparks spark.prefab");
    StepFrames(10);
    // Ten frames into a flight of about sixty, so the target is lost on the way and its last
    // position, (0, 0, 10), has to serve as the goal.
    RGUIGameObjects::Destroy(buoy->GetGameObject());
    StepUntil([&] { return game.Eval("#calls") == "1"; }, 200);
    EXPECT_EQ(late->GetGameObject()->GetTransform()->GetPosition(), Vector3(0, 0, 10));
    const int frames = std::stoi(game.Eval("calls[1]"));
    // 60 frames of flight and 0.5 seconds, or 30 frames, of delay make 90; one more is allowed for
    // rounding in the summed frame times.
    EXPECT_GE(frames, 90);
    EXPECT_LE(frames, 91);
}

}  // namespace
}  // namespace skiff::test
