#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/animation/clip.h"
#include "host/animation/pose_binding.h"
#include "host/scene/component.h"

namespace skiff::host {

class Animation;

/// When a legacy animation may skip its work: never, or while none of the renderers below it is seen. Stored for the
/// content that sets it; the player animates either way.
SKIFF_ENUM(AnimationCullingType, uint8_t, AlwaysAnimate = 0, BasedOnRenderers = 1);

/// One clip of a legacy animation, with its own time, speed and wrap mode. Owned by its animation, and valid until
/// the clip is removed or the animation destroyed.
class AnimationState final : public NamedObject {
public:
    AnimationClip* GetClip() const { return clip.Get(); }
    float GetTime() const { return time; }
    void SetTime(float value) { time = value; }
    float GetNormalizedTime() const { return GetLength() > 0 ? time / GetLength() : 0; }
    void SetNormalizedTime(float value) { time = value * GetLength(); }
    float GetSpeed() const { return speed; }
    void SetSpeed(float value) { speed = value; }
    float GetLength() const { return clip ? clip->GetLength() : 0; }
    /// Default takes the animation's, and that in turn the clip's.
    WrapMode GetWrapMode() const { return wrapMode; }
    void SetWrapMode(WrapMode value) { wrapMode = value; }
    float GetWeight() const { return weight; }
    void SetWeight(float value) { weight = value; }
    bool GetEnabled() const { return isEnabled; }
    void SetEnabled(bool value) { isEnabled = value; }

private:
    friend class Animation;

    AnimationState(std::string_view name, Ref<AnimationClip> clip) : NamedObject(name), clip(std::move(clip)) {}
    void FreeResources() override { clip = nullptr; }

    Ref<AnimationClip> clip;
    float time = 0;
    float speed = 1;
    float weight = 1;
    WrapMode wrapMode = WrapMode::Default;
    bool isEnabled = false;
};

/// Plays clips by name on the transforms below its object, one at a time, without a state machine: the legacy
/// player. It advances what plays after the frame's updates and routines while enabled. A clamped clip holds its
/// last frame and goes on counting as playing, as does a looping one; a clip of wrap mode Once stops at its end.
class Animation final : public Behaviour {
public:
    Animation();
    ~Animation() override;

    AnimationClip* GetClip() const { return defaultClip.Get(); }
    /// The clip that `Play()` plays. It need not be one of the named clips; it is added under its name if not.
    void SetClip(Ref<AnimationClip> clip);
    bool GetPlayAutomatically() const { return playAutomatically; }
    void SetPlayAutomatically(bool value) { playAutomatically = value; }
    WrapMode GetWrapMode() const { return wrapMode; }
    void SetWrapMode(WrapMode value) { wrapMode = value; }
    AnimationCullingType GetCullingType() const { return cullingType; }
    void SetCullingType(AnimationCullingType value) { cullingType = value; }

    /// A name already taken is given the new clip.
    void AddClip(Ref<AnimationClip> clip, std::string_view name);
    void RemoveClip(std::string_view name);
    AnimationClip* GetClip(std::string_view name) const;
    int GetClipCount() const { return static_cast<int>(states.size()); }
    /// Null for a name that it lacks.
    AnimationState* GetState(std::string_view name) const;
    std::vector<AnimationState*> GetStates() const;

    /// False when there is no default clip.
    bool Play();
    /// Stops every other clip and plays this one from its start. False for a name that it lacks.
    bool Play(std::string_view name);
    void Stop();
    void Stop(std::string_view name);
    bool IsPlaying() const;
    bool IsPlaying(std::string_view name) const;
    /// Writes the pose of every playing clip at its present time, without advancing.
    void Sample();

    /// Moves what plays by `deltaTime` and writes the pose.
    void Step(float deltaTime);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnRemoved() override;

private:
    friend struct AnimationsState;

    WrapMode EffectiveWrap(const AnimationState& state) const;

    Ref<AnimationClip> defaultClip;
    std::vector<Ref<AnimationState>> states;
    bool playAutomatically = true;
    WrapMode wrapMode = WrapMode::Default;
    AnimationCullingType cullingType = AnimationCullingType::AlwaysAnimate;
    PoseBinding binding;
};

}  // namespace skiff::host
