/*
 * Runs an effect made of the particle systems, animators and animations below a node through a
 * delay, a playing time and a fade-out, then reports the end once. Play merely asks for a start;
 * the late update advances one timer and makes the timed changes of state. The targets are looked
 * up on first need and kept until Release, so objects added below the node afterwards are not
 * driven.
 */
#include "world/effects/effect_control.h"

#include <cmath>

#include "host/animation/animation.h"
#include "host/animation/animator.h"
#include "host/loop/time.h"
#include "host/particles/particle_system.h"
#include "host/scene/game_object.h"
#include "object/node.h"
#include "object/runners.h"

namespace skiff {
namespace {

// Skips references that are empty by now, since the lists are kept long after the lookup.
template <class T>
void ForEachAlive(const std::vector<Ref<T>>& list, auto action) {
    for (const Ref<T>& each : list) {
        if (each) action(*each);
    }
}

void SetClipSpeed(host::Animation& animation, float speed) {
    if (host::AnimationClip* clip = animation.GetClip()) {
        if (host::AnimationState* clipState = animation.GetState(clip->GetName())) clipState->SetSpeed(speed);
    }
}

}  // namespace

// Puts the fields back to their starting values and drops FinishEvent without calling it. Clearing
// isLookedUp makes the next use search again.
void RGUIEffectControl::Release() {
    settings = {};
    state = PlayState::Stopping;
    timer = 0;
    playbackSpeed = 1;
    isLookedUp = false;
    targets = {};
    FinishEvent = nullptr;
}

void RGUIEffectControl::OnEnableInNodeTree() {
    RGUIRunners::AddLateUpdate(this, 0);
}

void RGUIEffectControl::OnDisableInNodeTree() {
    // The timer stands still while unregistered, so a pending start or a fade-out waits for the
    // next enable.
    RGUIRunners::RemoveLateUpdate(this);
}

void RGUIEffectControl::SetDuration(float value) {
    // A duration that is not a number would never be passed, and the end never reported.
    settings.duration = std::isnan(value) ? 0 : value;
}

RGUIEffectControl::Targets& RGUIEffectControl::GetTargets() {
    // Marked as done before the search, so a first call without a node leaves the lists empty
    // until Release.
    if (std::exchange(isLookedUp, true)) return targets;
    if (node) {
        const auto systems = node->GetParticleSystemsInChildren(/*includeInactive=*/true);
        targets.particleSystems.assign(systems.begin(), systems.end());
        const auto animators = node->GetAnimatorsInChildren(/*includeInactive=*/true);
        targets.animators.assign(animators.begin(), animators.end());
        const auto animations = node->GetAnimationsInChildren(/*includeInactive=*/true);
        targets.animations.assign(animations.begin(), animations.end());
    }
    // Particle systems are paused and played instead of slowed, so only the lookup gives them a speed.
    ForEachAlive(targets.particleSystems,
                 [&](host::ParticleSystem& system) { system.main.simulationSpeed = playbackSpeed; });
    SetSpeed(playbackSpeed);
    return targets;
}

// Uses `targets` directly because GetTargets calls it; going through GetTargets would hide that
// order. Before the lookup it reaches nothing.
void RGUIEffectControl::SetSpeed(float speed) {
    ForEachAlive(targets.animators, [&](host::Animator& animator) { animator.SetSpeed(speed); });
    ForEachAlive(targets.animations, [&](host::Animation& animation) { SetClipSpeed(animation, speed); });
}

void RGUIEffectControl::Play() {
    if (state == PlayState::Playing) Stop();
    state = PlayState::Pending;
}

void RGUIEffectControl::Pause() {
    // A pending effect cannot be paused: the call is ignored and its delay runs on.
    if (state != PlayState::Playing) return;
    ForEachAlive(GetTargets().particleSystems, [](host::ParticleSystem& system) { system.Pause(); });
    SetSpeed(0);
    state = PlayState::Pausing;
}

void RGUIEffectControl::Resume() {
    if (state != PlayState::Pausing) return;
    ForEachAlive(GetTargets().particleSystems, [](host::ParticleSystem& system) { system.Play(); });
    SetSpeed(playbackSpeed);
    state = PlayState::Playing;
}

void RGUIEffectControl::Stop() {
    if (state == PlayState::Stopping) return;
    // Also taken from Pending or Pausing. The end is still reported by the late update, once the
    // timer passes duration plus fadeout.
    state = PlayState::Fadeouting;
    const Targets& found = GetTargets();
    ForEachAlive(found.particleSystems, [](host::ParticleSystem& system) { system.Stop(); });
    ForEachAlive(found.animators, [](host::Animator& animator) { animator.SetEnabled(false); });
    ForEachAlive(found.animations, [](host::Animation& animation) {
        if (animation.GetPlayAutomatically()) {
            animation.SetEnabled(false);
        } else {
            animation.Stop();
        }
    });
}

// Ends at once, without a fade-out or a report, and leaves the targets as they are. Play does not
// rewind the timer, so a full delay needs this call first, and FinishEvent must be set after it.
void RGUIEffectControl::Reset() {
    state = PlayState::Stopping;
    timer = 0;
    FinishEvent = nullptr;
}

void RGUIEffectControl::StartTargets() {
    const Targets& found = GetTargets();
    ForEachAlive(found.particleSystems, [](host::ParticleSystem& system) { system.Play(); });
    ForEachAlive(found.animators, [](host::Animator& animator) {
        // Switched off first so that switching on is a real change even for an animator already
        // enabled.
        animator.SetEnabled(false);
        animator.SetEnabled(true);
    });
    ForEachAlive(found.animations, [](host::Animation& animation) {
        // Animations that play automatically are driven by their enabled flag, the others by Play
        // and Stop, matching how Stop halts them.
        if (animation.GetPlayAutomatically()) {
            animation.SetEnabled(false);
            animation.SetEnabled(true);
        } else {
            animation.Stop();
            animation.Play();
        }
    });
}

void RGUIEffectControl::OnLateUpdate() {
    if (state == PlayState::Pausing || state == PlayState::Stopping) return;
    // Delay, duration and fadeout are all measured on this one timer. With delay 0.5, duration 2
    // and fadeout 1, the targets start at 0.5, stop at 2 and the end is reported at 3, so they
    // play for 1.5. At playbackSpeed 2 that takes half the time.
    timer += host::Time::GetDeltaTime() * playbackSpeed;
    if (state == PlayState::Pending && timer >= settings.delay) {
        StartTargets();
        state = PlayState::Playing;
    }
    // The tests run in sequence, so one long frame can start, stop and finish the effect. A
    // looping effect skips this step and plays until Stop is called.
    if (!settings.looping && state == PlayState::Playing) {
        if (timer < settings.duration) return;
        Stop();
    }
    if (state == PlayState::Fadeouting && timer >= settings.duration + settings.fadeout) {
        // Set before the callback, so that a Play called from inside it leaves Pending standing.
        state = PlayState::Stopping;
        // Taken out before the call, which may destroy this component; one stored from inside the call goes with it.
        if (auto finished = std::exchange(FinishEvent, nullptr)) {
            const Handle<RGUIEffectControl> self(this);
            finished();
            if (self) FinishEvent = nullptr;
        }
    }
}

}  // namespace skiff
