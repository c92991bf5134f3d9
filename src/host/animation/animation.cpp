/*
 * Plays animation clips by name and writes their poses to the transforms below the object.
 * Enabling a player enters it in a shared list, and the loop's animate phase calls `Step` on each
 * active one. `Step` advances the time of the enabled states, ends those that play once, and
 * leaves the rest to `Sample`. The pose binding is made on first use and kept until the component
 * is removed.
 */
#include "host/animation/animation.h"

#include <algorithm>

#include "host/loop/loop.h"
#include "host/loop/time.h"
#include "host/scene/transform.h"

namespace skiff::host {

/// The legacy players that advance themselves, in the order they were enabled.
struct AnimationsState {
    // Plain pointers that keep nothing alive, so a player has to leave the list when it is
    // disabled or removed.
    std::vector<Animation*> enabled;
    // A copy that holds references for the length of a frame, because a step may enable or disable
    // players and so change `enabled` during the walk.
    std::vector<Ref<Animation>> stepping;

    AnimationsState() {
        Loop::On(FramePhase::Animate).Add([this] {
            stepping.assign(enabled.begin(), enabled.end());
            // Asked again for each player, since an earlier step may have switched it off.
            for (const Ref<Animation>& animation : stepping)
                if (animation && animation->IsActiveAndEnabled()) animation->Step(Time::GetDeltaTime());
            stepping.clear();
        });
    }

    static AnimationsState& Get() {
        static AnimationsState state;
        return state;
    }
};

Animation::Animation() = default;

Animation::~Animation() = default;

void Animation::SetClip(Ref<AnimationClip> clip) {
    defaultClip = std::move(clip);
    if (defaultClip && !GetState(defaultClip->GetName())) AddClip(defaultClip, defaultClip->GetName());
}

void Animation::AddClip(Ref<AnimationClip> clip, std::string_view name) {
    if (!clip) return;
    // The state itself stays, with its speed, wrap mode and enabled flag; only the clip changes
    // and the time restarts.
    if (AnimationState* state = GetState(name)) {
        state->clip = std::move(clip);
        state->time = 0;
        return;
    }
    states.push_back(Ref<AnimationState>(new AnimationState(name, std::move(clip))));
}

void Animation::RemoveClip(std::string_view name) {
    std::erase_if(states, [&](const Ref<AnimationState>& state) {
        if (state->GetName() != name) return false;
        state->Destroy();
        return true;
    });
}

AnimationState* Animation::GetState(std::string_view name) const {
    for (const Ref<AnimationState>& state : states)
        if (state->GetName() == name) return state.Get();
    return nullptr;
}

AnimationClip* Animation::GetClip(std::string_view name) const {
    const AnimationState* state = GetState(name);
    return state ? state->GetClip() : nullptr;
}

std::vector<AnimationState*> Animation::GetStates() const {
    std::vector<AnimationState*> result;
    for (const Ref<AnimationState>& state : states) result.push_back(state.Get());
    return result;
}

bool Animation::Play() {
    if (!defaultClip) return false;
    return Play(defaultClip->GetName());
}

bool Animation::Play(std::string_view name) {
    AnimationState* chosen = GetState(name);
    if (!chosen) return false;
    for (const Ref<AnimationState>& state : states) state->isEnabled = false;
    chosen->isEnabled = true;
    // Playing backwards starts at the end: a clip of length 2 at speed -1 begins at 2, not at 0,
    // where the first step would already finish it.
    chosen->time = chosen->speed < 0 ? chosen->GetLength() : 0;
    return true;
}

void Animation::Stop() {
    for (const Ref<AnimationState>& state : states) {
        state->isEnabled = false;
        state->time = 0;
    }
}

void Animation::Stop(std::string_view name) {
    if (AnimationState* state = GetState(name)) {
        state->isEnabled = false;
        state->time = 0;
    }
}

bool Animation::IsPlaying() const {
    return std::ranges::any_of(states, [](const Ref<AnimationState>& state) { return state->isEnabled; });
}

bool Animation::IsPlaying(std::string_view name) const {
    const AnimationState* state = GetState(name);
    return state && state->isEnabled;
}

WrapMode Animation::EffectiveWrap(const AnimationState& state) const {
    if (state.wrapMode != WrapMode::Default) return state.wrapMode;
    if (wrapMode != WrapMode::Default) return wrapMode;
    return state.clip ? state.clip->GetWrapMode() : WrapMode::Default;
}

void Animation::Sample() {
    if (!binding.IsBound()) binding.Bind(GetTransform());
    for (const Ref<AnimationState>& state : states) {
        if (!state->isEnabled || !state->clip) continue;
        // The stored time is left unwrapped and goes on growing; only the sampled time is wrapped.
        // The state's weight takes no part.
        binding.SampleAndApply(*state->clip, WrapClipTime(state->time, state->GetLength(), EffectiveWrap(*state)));
    }
}

void Animation::Step(float deltaTime) {
    // Keeps the player alive until the call returns, even if the last outside reference goes
    // meanwhile.
    const Ref<Animation> hold(this);
    for (const Ref<AnimationState>& state : states) {
        if (!state->isEnabled) continue;
        state->time += deltaTime * state->speed;
        // Once plays to the end, writes that frame, and stops; the others go on counting.
        if (EffectiveWrap(*state) == WrapMode::Once && (state->time >= state->GetLength() || state->time < 0)) {
            // With length 1, a time of 0.95 and a step of 0.1 give 1.05, which is cut to 1 so that
            // the exact last frame is written. Played backwards, the time is cut to 0.
            state->time = std::clamp(state->time, 0.0f, state->GetLength());
            if (!binding.IsBound()) binding.Bind(GetTransform());
            if (state->clip) binding.SampleAndApply(*state->clip, state->time);
            // Disabled before `Sample` runs below, which would otherwise write the first frame
            // over the last one.
            state->isEnabled = false;
            state->time = 0;
        }
    }
    Sample();
}

void Animation::OnEnable() {
    AnimationsState& state = AnimationsState::Get();
    if (std::ranges::find(state.enabled, this) == state.enabled.end()) state.enabled.push_back(this);
    // States keep their flags and times while the player is disabled, so one that was playing
    // resumes where it was instead of restarting.
    if (playAutomatically && !IsPlaying()) Play();
}

void Animation::OnDisable() {
    std::erase(AnimationsState::Get().enabled, this);
}

// Leaves the list here too, so that no pointer to a removed player stays behind, then gives up its
// states, clip and binding.
void Animation::OnRemoved() {
    std::erase(AnimationsState::Get().enabled, this);
    for (const Ref<AnimationState>& state : states) state->Destroy();
    states.clear();
    defaultClip = nullptr;
    binding.Clear();
}

}  // namespace skiff::host
