#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "host/animation/avatar.h"
#include "host/animation/controller.h"
#include "host/animation/pose_binding.h"
#include "host/base/event.h"
#include "host/scene/component.h"

namespace skiff::host {

/// Which clock moves an animator: the frame's scaled time, the fixed steps, or the frame's unscaled time.
SKIFF_ENUM(AnimatorUpdateMode, uint8_t, Normal = 0, AnimatePhysics = 1, UnscaledTime = 2);
/// Kept for whoever asks; the host animates whatever is enabled.
SKIFF_ENUM(AnimatorCullingMode, uint8_t, AlwaysAnimate = 0, CullUpdateTransforms = 1, CullCompletely = 2);

/// Where a layer stands in a state. All zero for none.
struct AnimatorStateInfo {
    int fullPathHash = 0;
    int shortNameHash = 0;
    int tagHash = 0;
    /// Time in the state over the clip's length; past 1 once a looping clip has gone round.
    float normalizedTime = 0;
    float length = 0;
    float speed = 0;
    float speedMultiplier = 0;
    bool loop = false;

    /// Whether `name` hashes to the state's full path or its short name.
    bool IsName(std::string_view name) const;
    bool IsTag(std::string_view tag) const;
};

/// A clip that a layer plays, with the share of the layer's pose it gives.
struct AnimatorClipInfo {
    Ref<AnimationClip> clip;
    float weight = 0;
};

/// Plays a controller's state machines on the transforms below its object.
///
/// Each layer is in one state at a time, or cross-fading from one to another over a time; its transitions are
/// tested once an update, while no cross-fade runs. The first layer sets the pose, and each layer above overrides
/// what it drives by its weight. It advances itself by its update mode while enabled, after the frame's updates and
/// routines (or in the fixed steps), and `Update` advances it by hand.
///
/// Listeners to the state events and state behaviours may do anything to the animator, destroying it included; the
/// update stops at once for a layer that a listener restarted. Disabling it starts every layer from its default
/// state and every parameter from its default at the next update, unless `keepAnimatorStateOnDisable`.
class Animator final : public Behaviour {
public:
    using StateEvent = Event<Animator&, const AnimatorStateInfo&, int>;

    Animator();
    ~Animator() override;

    RuntimeAnimatorController* GetRuntimeAnimatorController() const { return controller.Get(); }
    /// Starts every layer afresh at the next update. Null stops the animator writing.
    void SetRuntimeAnimatorController(Ref<RuntimeAnimatorController> value);
    Avatar* GetAvatar() const { return avatar.Get(); }
    /// Binds the transforms anew under the avatar's names; the layers keep their states and times.
    void SetAvatar(Ref<Avatar> value);
    bool IsInitialized() const { return controller && controller->GetController(); }
    /// Finds the transforms again, for a hierarchy that changed.
    void Rebind();

    float GetSpeed() const { return speed; }
    void SetSpeed(float value) { speed = value; }
    AnimatorUpdateMode GetUpdateMode() const { return updateMode; }
    void SetUpdateMode(AnimatorUpdateMode value) { updateMode = value; }
    AnimatorCullingMode GetCullingMode() const { return cullingMode; }
    void SetCullingMode(AnimatorCullingMode value) { cullingMode = value; }
    bool GetKeepAnimatorStateOnDisable() const { return keepStateOnDisable; }
    void SetKeepAnimatorStateOnDisable(bool value) { keepStateOnDisable = value; }

    // Parameters, by name or by name hash. One that the controller lacks reads 0 and takes nothing; the kind is not
    // checked, as a trigger is a bool that a transition clears.
    std::span<const AnimatorControllerParameter> GetParameters() const;
    int GetParameterCount() const { return static_cast<int>(GetParameters().size()); }
    float GetFloat(int hash) const;
    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
    void SetFloat(int hash, float value);
    void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
    int GetInteger(int hash) const;
    int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
    void SetInteger(int hash, int value);
    void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value); }
    bool GetBool(int hash) const;
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
    void SetBool(int hash, bool value);
    void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
    void SetTrigger(int hash) { SetBool(hash, true); }
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void ResetTrigger(int hash) { SetBool(hash, false); }
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }

    // Layers. An index out of range reads 0 or nothing and takes nothing.
    int GetLayerCount() const;
    std::string_view GetLayerName(int layer) const;
    int GetLayerIndex(std::string_view name) const;
    float GetLayerWeight(int layer) const;
    /// The first layer keeps 1.
    void SetLayerWeight(int layer, float weight);

    // States, by short name hash or full path hash. Layer -1 means the first layer that has the state.
    bool HasState(int layer, int stateHash) const;
    /// Starts the state at once, at `normalizedTime` (from its start when negative), dropping any cross-fade.
    void Play(int stateHash, int layer = -1, float normalizedTime = -1);
    void Play(std::string_view state, int layer = -1, float normalizedTime = -1) {
        Play(StringToHash(state), layer, normalizedTime);
    }
    /// Fades into the state over a share of the current state's length.
    void CrossFade(int stateHash, float normalizedDuration, int layer = -1, float normalizedTimeOffset = 0);
    void CrossFade(std::string_view state, float normalizedDuration, int layer = -1, float normalizedTimeOffset = 0) {
        CrossFade(StringToHash(state), normalizedDuration, layer, normalizedTimeOffset);
    }
    void CrossFadeInFixedTime(int stateHash, float seconds, int layer = -1, float fixedTimeOffset = 0);
    void CrossFadeInFixedTime(std::string_view state, float seconds, int layer = -1, float fixedTimeOffset = 0) {
        CrossFadeInFixedTime(StringToHash(state), seconds, layer, fixedTimeOffset);
    }
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    /// The state being faded into, or all zero.
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    std::vector<AnimatorClipInfo> GetCurrentAnimatorClipInfo(int layer) const;
    std::vector<AnimatorClipInfo> GetNextAnimatorClipInfo(int layer) const;

    /// Moves every layer by `deltaTime` seconds of animator time, scaled by `speed`, and writes the pose.
    void Update(float deltaTime);
    using Behaviour::Update;

    /// Each state a layer enters, when it starts (a cross-fade's target at the start of the fade), and each state it
    /// leaves (the source of a cross-fade at its end), with the layer's index.
    StateEvent& OnStateEntered() { return stateEntered; }
    StateEvent& OnStateExited() { return stateExited; }
    /// The events of the clips of current states, as their times pass.
    Event<Animator&, const AnimationEvent&>& OnAnimationEvent() { return animationEvent; }

    /// The behaviours of type T made for this animator's states.
    template <class T>
    std::vector<T*> GetBehaviours() const {
        std::vector<T*> found;
        for (const auto& owned : behaviours)
            if (auto* behaviour = dynamic_cast<T*>(owned.instance.get())) found.push_back(behaviour);
        return found;
    }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnRemoved() override;

private:
    friend struct AnimatorsState;

    struct Playback {
        int state = -1;
        float time = 0;
    };
    struct Layer {
        Playback current;
        Playback next;
        float fadeDuration = 0;
        float fadeElapsed = 0;
        float weight = 1;
        /// Changes whenever a state starts, so that a step can tell that a listener moved the layer under it.
        int generation = 0;
    };
    struct OwnedBehaviour {
        int layer;
        int state;
        std::unique_ptr<StateMachineBehaviour> instance;
    };
    struct ParameterValue {
        float floatValue = 0;
        int intValue = 0;
        bool boolValue = false;
    };

    const AnimatorController* Data() const { return controller ? controller->GetController() : nullptr; }
    const AnimatorState* StateOf(int layer, int state) const;
    AnimationClip* ClipOf(int layer, int state) const;
    int FindParameter(int hash) const;
    int ResolveLayer(int layer, int stateHash) const;

    void Restart();
    void ResetParameters();
    void MakeBehaviours();
    AnimatorStateInfo InfoOf(int layer, const Playback& playback) const;
    float StateSpeed(const AnimatorState& state) const;
    float LengthOf(int layer, int state) const;

    /// Each returns false when a listener destroyed, disabled or restarted what it works on.
    bool StartState(int layer, int state, float time, float fadeDuration);
    bool NotifyEnter(int layer, const Playback& playback);
    bool NotifyExit(int layer, const Playback& playback);
    bool StepLayer(int layer, float deltaTime);
    bool FireClipEvents(int layer, const Playback& playback, float from, float to);
    bool ConditionsHold(const AnimatorStateTransition& transition) const;
    void ConsumeTriggers(const AnimatorStateTransition& transition);
    void WritePose();
    void SampleLayer(int layer, std::span<const TransformPose> seed, std::span<TransformPose> poses);
    bool IsStillThere(int layer, int generation) const;

    Ref<RuntimeAnimatorController> controller;
    Ref<Avatar> avatar;
    int controllerVersion = 0;
    float speed = 1;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    AnimatorCullingMode cullingMode = AnimatorCullingMode::AlwaysAnimate;
    bool keepStateOnDisable = false;
    bool needsRestart = true;

    std::vector<Layer> layers;
    std::vector<ParameterValue> parameters;
    std::vector<OwnedBehaviour> behaviours;
    std::vector<std::unique_ptr<StateMachineBehaviour>> retiredBehaviours;
    int callDepth = 0;
    PoseBinding binding;
    // Scratch of WritePose, kept so that a warm update allocates nothing.
    std::vector<TransformPose> pose;
    std::vector<TransformPose> layerPose;
    std::vector<TransformPose> fadePose;
    std::vector<Vector3> eulers;

    StateEvent stateEntered;
    StateEvent stateExited;
    Event<Animator&, const AnimationEvent&> animationEvent;
};

}  // namespace skiff::host
