/*
 * Checks the play clock, the start delay and the cloning of GPU particle components by calling
 * their methods directly, with no frames running. Two tests set the clock fields by hand, advance
 * them with UpdateTime and read back the state and both clocks; the last sets fields on a source
 * object and reads them from its clone. Each case makes its own object, so no clock carries over.
 */
#include <gtest/gtest.h>

#include "host/scene/game_object.h"
#include "world/effects/particles/gpu_particle.h"

namespace skiff::test {
namespace {

struct ClockCase {
    const char* name;
    bool isLoop;
    float passTime;
    float step;
    float expectedPassTime;
    ParticlePlayState expectedState;
};

TEST(GPUParticle, TheClockWrapsWhenLoopingAndStopsAtTheEndOtherwise) {
    const ClockCase cases[] = {
        {"looping", true, 1.5f, 1, 0.5f, ParticlePlayState::Playing},
        {"once", false, 1.5f, 1, 2, ParticlePlayState::Stop},
        {"just short", false, 1.5f, 0.25f, 1.75f, ParticlePlayState::Playing},
        {"exactly at the end", true, 1.5f, 0.5f, 0, ParticlePlayState::Playing},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.name);
        GPUParticle& particle = *host::GameObject::Create("Fx")->AddComponent<GPUParticle>();
        particle.duration = 2;
        particle.isLoop = c.isLoop;
        // PlayParticle rewinds the play clock, so passTime is set after it; the other order would
        // start every case at 0.
        particle.PlayParticle();
        particle.passTime = c.passTime;
        particle.UpdateTime(c.step);
        EXPECT_FLOAT_EQ(particle.passTime, c.expectedPassTime);
        EXPECT_EQ(particle.GetPlayState(), c.expectedState);
        if (c.expectedState == ParticlePlayState::Stop) {
            // The clock is held at the duration instead of running past it, so progress is 2 / 2.
            EXPECT_EQ(particle.GetProgress(), 1);
        }
    }
}

TEST(GPUParticle, AWaitEndsWithTheDelayAndTheOperationsRewindTheirClocks) {
    GPUParticle& particle = *host::GameObject::Create("Fx")->AddComponent<GPUParticle>();
    particle.startDelay = 0.5f;
    // The state is set by hand because PlayParticle goes straight to Playing, even with a delay
    // set.
    particle.playState = ParticlePlayState::Waiting;
    particle.UpdateTime(0.3f);
    EXPECT_EQ(particle.GetPlayState(), ParticlePlayState::Waiting);
    // 0.3 + 0.3 = 0.6 passes the delay of 0.5; the 0.1 left over is dropped and not given to the
    // play clock.
    particle.UpdateTime(0.3f);
    EXPECT_EQ(particle.GetPlayState(), ParticlePlayState::Playing);
    EXPECT_EQ(particle.passTime, 0) << "the play clock starts at the next update";
    particle.UpdateTime(0.25f);
    EXPECT_EQ(particle.passTime, 0.25f);

    // A pause keeps both clocks; a stop rewinds the play clock only; a play rewinds both.
    particle.PauseParticle();
    particle.UpdateTime(1);
    EXPECT_EQ(particle.passTime, 0.25f);
    particle.StopParticle();
    EXPECT_EQ(particle.passTime, 0);
    // The two waiting steps left 0.6 here; the later step of 0.25 added nothing to it.
    EXPECT_FLOAT_EQ(particle.delayPassTime, 0.6f);
    particle.PlayParticle();
    EXPECT_EQ(particle.GetPlayState(), ParticlePlayState::Playing) << "the delay does not make a play wait";
    EXPECT_EQ(particle.delayPassTime, 0);
}

TEST(GPUParticle, AnInstanceCopiesTheSettingsAndTheTimelinePlayerItsTargets) {
    host::GameObject& source = *host::GameObject::Create("Fx");
    GPUParticle& particle = *source.AddComponent<GPUParticle>();
    particle.duration = 3;
    particle.isLocal = true;
    particle.particleType = ParticleType::LoopMesh;
    TimelineEffectPlayer& player = *source.AddComponent<TimelineEffectPlayer>();
    player.time = 0.75f;
    player.isLateUpdate = true;
    host::GameObject& copy = *source.Clone();
    const GPUParticle& copied = *copy.GetComponent<GPUParticle>();
    EXPECT_EQ(copied.duration, 3);
    EXPECT_TRUE(copied.isLocal);
    EXPECT_EQ(copied.particleType, ParticleType::LoopMesh);
    EXPECT_EQ(copy.GetComponent<TimelineEffectPlayer>()->time, 0.75f);
    EXPECT_TRUE(copy.GetComponent<TimelineEffectPlayer>()->isLateUpdate);
}

}  // namespace
}  // namespace skiff::test
