/*
 * Drives the particle systems, animators and animations below one object through a shared state
 * and timer. `Play` only marks the effect as pending; `LateUpdate` advances the timer, starts the
 * components, stops them when the duration is over and ends the fade-out. The component lists are
 * gathered once, at first need, and may outlive what they point to, so each use checks for
 * destroyed entries. Callbacks run from inside `Stop` and `LateUpdate` and may change the state or
 * destroy the effect.
 */
#include "gameplay/effects/effect_playback.h"

#include "host/loop/time.h"
#include "host/render/copy_settings.h"
#include "host/scene/game_object.h"

namespace skiff::Vantrel {
namespace {

template <class T>
void Collect(host::GameObject& root, std::vector<Ref<T>>& into) {
    std::vector<T*> found;
    root.GetComponentsInChildren(found, true);
    into.assign(found.begin(), found.end());
}

template <class T>
bool IsThere(const Ref<T>& component) {
    return component && !component->IsDestroyed();
}

/// The state of a legacy animation's default clip, which speeds, pauses and resumes act on; null without one.
host::AnimationState* DefaultState(host::Animation& animation) {
    host::AnimationClip* clip = animation.GetClip();
    return clip ? animation.GetState(clip->GetName()) : nullptr;
}

}  // namespace

// The flag is set before the speed is applied because `SetPlaybackSpeed` only stores the value
// until then. Components added below the object later are not picked up.
void EffectControl::Gather() {
    if (isGathered) return;
    isGathered = true;
    host::GameObject& root = *GetGameObject();
    Collect(root, particleSystems);
    Collect(root, animators);
    Collect(root, animations);
    SetPlaybackSpeed(playbackSpeed);
}

const std::vector<Ref<host::ParticleSystem>>& EffectControl::GetParticleSystems() {
    Gather();
    return particleSystems;
}

const std::vector<Ref<host::Animator>>& EffectControl::GetAnimators() {
    Gather();
    return animators;
}

const std::vector<Ref<host::Animation>>& EffectControl::GetAnimations() {
    Gather();
    return animations;
}

void EffectControl::SetPlaybackSpeed(float value) {
    playbackSpeed = value;
    if (!isGathered) return;
    for (const auto& system : particleSystems)
        if (IsThere(system)) system->main.simulationSpeed = value;
    for (const auto& animator : animators)
        if (IsThere(animator)) animator->SetSpeed(value);
    for (const auto& animation : animations) {
        if (!IsThere(animation)) continue;
        if (host::AnimationState* clipState = DefaultState(*animation)) clipState->SetSpeed(value);
    }
}

void EffectControl::Fire(Callbacks& callbacks) {
    // The callbacks are moved out first, so one that changes the event does not disturb the list
    // being called.
    Callbacks once = std::exchange(callbacks, Callbacks());
    once.InvokeGuarded();
    // The event is spent: one stored from inside the call goes with it. Callers hold the component meanwhile.
    callbacks.Clear();
}

void EffectControl::Play() {
    if (state == PlayState::Playing) Stop();
    // With delay 2 and the timer at 0, the components start in the first `LateUpdate` whose timer
    // reaches 2. Set after `Stop`, this also overrides any state a fade-out callback chose.
    state = PlayState::Pending;
}

void EffectControl::Stop() {
    if (state == PlayState::Stopping) return;
    Gather();
    // Set before the callbacks run and not written after them, so a callback that calls `Play` or
    // `Reset` has the last word.
    state = PlayState::Fadeouting;
    // A callback may drop the last other reference, and `Fire` still touches the event, a member,
    // afterwards.
    const Ref<EffectControl> hold(this);
    for (const auto& system : particleSystems)
        if (IsThere(system)) system->Stop();
    for (const auto& animator : animators)
        if (IsThere(animator)) animator->SetEnabled(false);
    for (const auto& animation : animations) {
        if (!IsThere(animation)) continue;
        // The two ways match `StartAll`, which restarts automatic ones by enabling them and the
        // others by `Play`.
        animation->GetPlayAutomatically() ? animation->SetEnabled(false) : animation->Stop();
    }
    Fire(FadeoutEvent);
}

void EffectControl::Pause() {
    if (state != PlayState::Playing) return;
    Gather();
    for (const auto& system : particleSystems)
        if (IsThere(system)) system->Pause();
    for (const auto& animator : animators)
        if (IsThere(animator)) animator->SetSpeed(0);
    for (const auto& animation : animations) {
        if (!IsThere(animation)) continue;
        if (host::AnimationState* clipState = DefaultState(*animation)) clipState->SetSpeed(0);
    }
    // `LateUpdate` skips this state, so the timer stands still: paused at 3 of 5, the effect has 2
    // left after `Resume`.
    state = PlayState::Pausing;
}

void EffectControl::Resume() {
    if (state != PlayState::Pausing) return;
    // A pause stopped the particle systems, not their speed, so only the animations get theirs back.
    for (const auto& system : particleSystems)
        if (IsThere(system)) system->Play();
    for (const auto& animator : animators)
        if (IsThere(animator)) animator->SetSpeed(playbackSpeed);
    for (const auto& animation : animations) {
        if (!IsThere(animation)) continue;
        if (host::AnimationState* clipState = DefaultState(*animation)) clipState->SetSpeed(playbackSpeed);
    }
    state = PlayState::Playing;
}

// Drops the callbacks without calling them and leaves the components as they are. Nothing else
// here takes the timer back to 0.
void EffectControl::Reset() {
    state = PlayState::Stopping;
    timer = 0;
    FadeoutEvent.Clear();
    FinishEvent.Clear();
}

// Good for one firing, since `Fire` empties the event. `Reset` drops it too, so register after a
// reset.
void EffectControl::WaitFinsh(std::function<void()> callback) {
    FinishEvent.Clear();
    FinishEvent.Add(std::move(callback));
}

void EffectControl::WaitFadout(std::function<void()> callback) {
    FadeoutEvent.Clear();
    FadeoutEvent.Add(std::move(callback));
}

void EffectControl::StartAll() {
    Gather();
    for (const auto& system : particleSystems)
        if (IsThere(system)) system->Play();
    for (const auto& animator : animators) {
        if (!IsThere(animator)) continue;
        // Switching off first makes the enabling a real change even for an animator that is
        // already on.
        animator->SetEnabled(false);
        animator->SetEnabled(true);
    }
    for (const auto& animation : animations) {
        if (!IsThere(animation)) continue;
        if (animation->GetPlayAutomatically()) {
            animation->SetEnabled(false);
            animation->SetEnabled(true);
        } else {
            animation->Stop();
            animation->Play();
        }
    }
}

void EffectControl::LateUpdate() {
    if (state == PlayState::Pausing || state == PlayState::Stopping) return;
    const Ref<EffectControl> hold(this);
    // A frame of 0.02 s at speed 2 adds 0.04. The checks below follow one another, so a single
    // long frame can start, stop and finish an effect.
    timer += host::Time::GetDeltaTime() * playbackSpeed;
    if (state == PlayState::Pending && timer >= delay) {
        StartAll();
        state = PlayState::Playing;
    }
    if (!looping && state == PlayState::Playing) {
        // The timer also ran during the delay, so the delay counts towards the duration: with
        // delay 2 and duration 5 the components play for 3.
        if (timer < duration) return;
        Stop();
        // A fade-out callback may have destroyed the effect.
        if (IsDestroyed()) return;
    }
    // With duration 5 and fadeout 1 the end comes at timer 6, even if `Stop` was called at 1.
    if (state == PlayState::Fadeouting && timer >= duration + fadeout) {
        // Idle before the callbacks run, so one of them can call `Play` for another round and its
        // pending state stays.
        state = PlayState::Stopping;
        Fire(FinishEvent);
    }
}

void EffectControl::OnDestroy() {
    FadeoutEvent.Clear();
    FinishEvent.Clear();
}

void EffectControl::CopyOnto(host::GameObject& copy) const {
    EffectControl& made = host::AddStoredCopy(*this, copy);
    // The speed is not among the stored fields, so it is carried over by hand; the copy applies it
    // when it gathers its own components.
    made.playbackSpeed = playbackSpeed;
    made.SetEnabled(GetEnabled());
}

}  // namespace skiff::Vantrel
