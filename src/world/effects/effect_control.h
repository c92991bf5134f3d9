#pragma once

#include <span>

#include <functional>
#include <vector>

#include "object/data/data_pool.h"

namespace skiff {

namespace host {
class ParticleSystem;
}

namespace host {
class Animation;
class Animator;
}  // namespace host

struct EffectControlItem {
    static constexpr std::string_view kPoolName = "RGUIEffectControlComDataPool";
    /// The reader steps to each record's end before it checks the section's, so the last record may hold bytes past
    /// its fields.
    static constexpr bool kIsEndAtNextRecord = true;
    template <class Fields>
    void Describe(Fields& f) {
        f.Bool("looping", looping);
        f.Bool("noScalable", noScalable);
        f.Float("delay", delay);
        f.Float("duration", duration, kDefaultDuration);
        f.Float("fadeout", fadeout, kDefaultFadeout);
    }

    static constexpr float kDefaultDuration = 5;
    static constexpr float kDefaultFadeout = 1;

    /// Runs until it is stopped.
    bool looping = false;
    /// Only kept.
    bool noScalable = false;
    /// Seconds from `Play` to the start.
    float delay = 0;
    /// Seconds from `Play` to the stop of an effect that does not loop.
    float duration = kDefaultDuration;
    /// Seconds after `duration` until the end is reported.
    float fadeout = kDefaultFadeout;
};
using RGUIEffectControlComDataPool = ComDataPool<EffectControlItem>;

/// Plays the effect below its node as one: after a delay it starts the host particle systems, animators and legacy
/// animations of its host object and the objects below, stops them once the duration has passed, and after the fade-out
/// reports the end to the one callback that `WaitFinsh` left. Scripts drive it. The timer counts from the `Play` after
/// the last `Reset` or awake, so a second `Play` without a `Reset` finds every time passed already.
///
/// The host objects are looked up once per pooled life, at their first use, and held by `Ref`, so that one destroyed
/// meanwhile is merely skipped.
class RGUIEffectControl final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::EffectControl;
    SKIFF_MEMBER_ENUM(PlayState, int32_t, Stopping, Pending, Playing, Pausing, Fadeouting);

    void Release() override;
    void ReadInPool(int index) override { settings = RGUIEffectControlComDataPool::GetItem(*this, index); }
    void OnAwakeInNodeTree() override { Reset(); }
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override { FinishEvent = nullptr; }
    void OnLateUpdate() override;

    void Play();
    void Pause();
    void Resume();
    void Stop();
    void Reset();
    /// Replaces the callback set before.
    void WaitFinsh(std::function<void()> callback) { FinishEvent = std::move(callback); }
    float GetDuration() const { return settings.duration; }
    /// A value that is not a number counts as 0; one below 0 stops the effect as soon as it starts.
    void SetDuration(float value);

    PlayState GetState() const { return state; }
    float GetTimer() const { return timer; }
    /// Looked up at the first use.
    std::span<const Ref<host::ParticleSystem>> GetParticleSystems() { return GetTargets().particleSystems; }
    std::span<const Ref<host::Animator>> GetAnimators() { return GetTargets().animators; }
    std::span<const Ref<host::Animation>> GetAnimations() { return GetTargets().animations; }
    const EffectControlItem& GetInspectorInfo() const { return settings; }

private:
    struct Targets {
        std::vector<Ref<host::ParticleSystem>> particleSystems;
        std::vector<Ref<host::Animator>> animators;
        std::vector<Ref<host::Animation>> animations;
    };

    Targets& GetTargets();
    void StartTargets();
    void SetSpeed(float speed);

    EffectControlItem settings;
    PlayState state = PlayState::Stopping;
    float timer = 0;
    /// Given to what it plays, and scaling the timer. Nothing changes it.
    float playbackSpeed = 1;
    bool isLookedUp = false;
    Targets targets;
    std::function<void()> FinishEvent;
};

}  // namespace skiff
