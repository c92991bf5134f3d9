/*
 * Runs an effect's play clock as a small state machine and copies both behaviours onto other
 * objects. The play, pause and stop calls only set state and clocks; time moves in UpdateTime, and
 * there only while Playing or Waiting.
 */
#include "world/effects/particles/gpu_particle.h"

#include "assets/host_components.h"
#include "host/base/numeric.h"
#include "host/render/copy_settings.h"
#include "host/scene/game_object.h"

namespace skiff {

void GPUParticle::PlayParticle() {
    // A start delay does not make a play wait: only the state written by the template or a caller does.
    delayPassTime = 0;
    passTime = 0;
    playState = ParticlePlayState::Playing;
}

void GPUParticle::PauseParticle() {
    playState = ParticlePlayState::Pause;
}

void GPUParticle::StopParticle() {
    playState = ParticlePlayState::Stop;
    passTime = 0;
}

void GPUParticle::UpdateTime(float deltaTime) {
    switch (playState) {
        case ParticlePlayState::Playing:
            passTime += deltaTime;
            if (!(passTime >= duration)) break;
            if (isLoop) {
                // Keeps the overshoot so that loops do not drift: with duration 20, a passTime of
                // 20.5 goes on from 0.5.
                passTime = TruncatedRemainder(passTime, duration);
            } else {
                // Held at the end, so a finished effect keeps its final progress, whereas
                // StopParticle rewinds to 0.
                passTime = duration;
                playState = ParticlePlayState::Stop;
            }
            break;
        case ParticlePlayState::Waiting:
            delayPassTime += deltaTime;
            // The play clock starts counting at the next update.
            if (startDelay <= delayPassTime) playState = ParticlePlayState::Playing;
            break;
        case ParticlePlayState::Stop:
        case ParticlePlayState::Pause: break;
    }
}

void GPUParticle::CopyOnto(host::GameObject& copy) const {
    GPUParticle& to = host::AddStoredCopy(*this, copy);
    // These members are not listed in SKIFF_FIELDS, so they are copied by hand; a new member left
    // out of that list needs a line here too.
    to.delayPassTime = delayPassTime;
    to.passTime = passTime;
    to.vertColor = vertColor;
    to.rotationParticles = rotationParticles;
    to.moveParticles = moveParticles;
    to.scaleParticles = scaleParticles;
}

void TimelineEffectPlayer::CopyOnto(host::GameObject& copy) const {
    host::AddStoredCopy(*this, copy);
}

void RegisterParticleHostComponents() {
    HostComponents::Register<GPUParticle>("GPUParticle");
    HostComponents::Register<TimelineEffectPlayer>("TimelineEffectPlayer");
}

}  // namespace skiff
