#pragma once

#include <vector>

#include "host/animation/animation.h"
#include "host/animation/animator.h"
#include "host/base/enum_names.h"
#include "host/base/event.h"
#include "host/bundle/field_archive.h"
#include "host/particles/particle_system.h"

namespace skiff::Vantrel {

/// One timeline for an effect made of host particle systems, animators and legacy animations below its object: an
/// optional delay, a play of `duration`, and a fade-out of `fadeout` once emission stops, all in effect time, the
/// frame's scaled time times `playbackSpeed`. The timer counts from the last `Reset`, across the waiting, playing and
/// fading; `Play` does not reset it, nor `Stop`. It is stepped after the frame's updates.
class EffectControl final : public host::Behaviour {
public:
    SKIFF_MEMBER_ENUM(PlayState, int32_t, Stopping = 0, Pending = 1, Playing = 2, Pausing = 3, Fadeouting = 4);
    using Callbacks = Event<>;

    EffectControl() : Behaviour(Ticking::Yes) {}

    /// A playing effect is stopped first, with its fade-out.
    void Play();
    /// Stops emitting and starts the fade-out; `FadeoutEvent` is called once and cleared.
    void Stop();
    void Pause();
    void Resume();
    /// Idle, at timer 0, with both events cleared.
    void Reset();
    /// Replaces every callback of the event with this one.
    void WaitFinsh(std::function<void()> callback);
    void WaitFadout(std::function<void()> callback);

    float GetPlaybackSpeed() const { return playbackSpeed; }
    /// Applied at once to every system, animator and default-clip state.
    void SetPlaybackSpeed(float value);
    bool IsLooping() const { return looping; }
    void SetIsLooping(bool value) { looping = value; }
    /// Authored; no behaviour of its own.
    bool IsNoScalable() const { return noScalable; }
    float GetDuration() const { return duration; }
    void SetDuration(float value) { duration = value; }
    float GetFadeout() const { return fadeout; }
    void SetFadeout(float value) { fadeout = value; }
    bool IsPaused() const { return state == PlayState::Pausing; }
    bool IsStopped() const { return state == PlayState::Stopping; }
    PlayState GetState() const { return state; }
    float GetTimer() const { return timer; }

    /// Gathered from the object and all below it, inactive ones too, at first use, and kept.
    const std::vector<Ref<host::ParticleSystem>>& GetParticleSystems();
    const std::vector<Ref<host::Animator>>& GetAnimators();
    const std::vector<Ref<host::Animation>>& GetAnimations();

    bool looping = false;
    bool noScalable = false;
    float delay = 0;
    float duration = 5;
    float fadeout = 1;
    SKIFF_FIELDS(looping, noScalable, delay, duration, fadeout);
    Callbacks FadeoutEvent;
    Callbacks FinishEvent;

protected:
    void LateUpdate() override;
    void OnDestroy() override;
    void CopyOnto(host::GameObject& copy) const override;

private:
    void Gather();
    void StartAll();
    /// Calls the event's callbacks once and leaves it empty.
    static void Fire(Callbacks& callbacks);

    PlayState state = PlayState::Stopping;
    float timer = 0;
    float playbackSpeed = 1;
    bool isGathered = false;
    std::vector<Ref<host::ParticleSystem>> particleSystems;
    std::vector<Ref<host::Animator>> animators;
    std::vector<Ref<host::Animation>> animations;
};

}  // namespace skiff::Vantrel
