#pragma once

#include "host/bundle/field_archive.h"
#include "host/scene/component.h"
#include "world/effects/particles/mesh_modules.h"
#include "world/effects/particles/particle_types.h"

namespace skiff {

/// The play state, clocks and animation modules of an object whose particles its shader animates. Effect templates
/// carry and configure it; nothing in the engine steps it: `PlayParticle`, `PauseParticle`, `StopParticle` and
/// `UpdateTime` are entry points for whoever plays such an effect. It owns its four modules.
class GPUParticle : public host::Behaviour {
public:
    virtual void PlayParticle();
    virtual void PauseParticle();
    virtual void StopParticle();
    /// Moves the play clock while playing, and the delay clock while waiting.
    void UpdateTime(float deltaTime);

    ParticlePlayState GetPlayState() const { return playState; }
    float GetProgress() const { return passTime / duration; }

    ParticleType particleType = ParticleType::Mesh;
    /// Only a caller or the template puts it in `Waiting`.
    ParticlePlayState playState = ParticlePlayState::Stop;
    bool isLocal = false;
    bool isLoop = false;
    float duration = 20;
    float startTime = 0;
    float startDelay = 0;
    float startSpeed = 1;
    float delayPassTime = 0;
    float passTime = 0;
    ColorGradient vertColor;
    Rotation rotationParticles;
    Move moveParticles;
    Scale scaleParticles;

    SKIFF_FIELDS(particleType, playState, isLocal, isLoop, duration, startTime, startDelay, startSpeed);

protected:
    void CopyOnto(host::GameObject& copy) const override;
};

/// A time value and a late-update switch, as targets that the host's animation of an effect template drives. The
/// engine neither reads nor writes them.
class TimelineEffectPlayer : public host::Behaviour {
public:
    float time = 0;
    bool isLateUpdate = false;

    SKIFF_FIELDS(time, isLateUpdate);

protected:
    void CopyOnto(host::GameObject& copy) const override;
};

/// Lets templates carry the two behaviours, by their class names.
void RegisterParticleHostComponents();

}  // namespace skiff
