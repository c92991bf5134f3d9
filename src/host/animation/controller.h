#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/animation/clip.h"
#include "host/bundle/field_archive.h"

namespace skiff::host {

class Animator;
struct AnimatorStateInfo;

/// The hash by which animators know names of states, layers and parameters: CRC-32 of the UTF-8 bytes (reflected
/// polynomial 0xEDB88320), as a signed number; the empty text gives 0. A state's full path is "<layer>.<state>".
int StringToHash(std::string_view text);

SKIFF_ENUM(AnimatorControllerParameterType, uint8_t, Float = 1, Int = 3, Bool = 4, Trigger = 9);
SKIFF_ENUM(AnimatorConditionMode, uint8_t, If = 1, IfNot = 2, Greater = 3, Less = 4, Equals = 6, NotEqual = 7);

struct AnimatorControllerParameter {
    std::string name;
    int nameHash = 0;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;

    template <class Archive>
    void Transfer(Archive& archive) {
        archive(name, nameHash, type, defaultFloat, defaultInt, defaultBool);
    }
};

/// One test of a transition, against the parameter of `parameterHash`. A condition on a parameter the controller
/// lacks holds.
struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    int parameterHash = 0;
    float threshold = 0;

    template <class Archive>
    void Transfer(Archive& archive) {
        archive(mode, parameterHash, threshold);
    }
};

struct AnimatorStateTransition {
    /// The short name hash of the state it leads to, in the same layer. Ignored when it leads out.
    int destinationHash = 0;
    /// Leaves the state machine, which starts again from its default state.
    bool isExit = false;
    /// Seconds when fixed, else a share of the source state's length.
    float duration = 0;
    bool hasFixedDuration = true;
    /// The normalised time of the source state from which it may fire.
    float exitTime = 1;
    bool hasExitTime = false;
    std::vector<AnimatorCondition> conditions;

    template <class Archive>
    void Transfer(Archive& archive) {
        archive(destinationHash, isExit, duration, hasFixedDuration, exitTime, hasExitTime, conditions);
    }
};

struct AnimatorState {
    std::string name;
    int nameHash = 0;
    int fullPathHash = 0;
    int tagHash = 0;
    /// Into the controller's clips; -1 plays nothing.
    int clip = -1;
    float speed = 1;
    /// A float parameter that multiplies the speed, when set.
    int speedParameterHash = 0;
    bool speedParameterActive = false;
    /// Tested in this order, once per update while no cross-fade runs.
    std::vector<AnimatorStateTransition> transitions;
    /// Names under which `StateMachineBehaviour::Register` made the behaviours that hear this state.
    std::vector<std::string> behaviours;
    /// The stored fields of each of `behaviours`, in that order, as its `Describe` lists them. A behaviour past the
    /// end, or with no bytes, keeps the values it is made with.
    std::vector<Bytes> behaviourFields;

    template <class Archive>
    void Transfer(Archive& archive) {
        archive(name, nameHash, fullPathHash, tagHash, clip, speed, speedParameterHash, speedParameterActive,
                transitions, behaviours, behaviourFields);
    }
    /// Empty for a behaviour stored without fields.
    ByteSpan FieldsOfBehaviour(std::size_t index) const {
        return index < behaviourFields.size() ? ByteSpan(behaviourFields[index]) : ByteSpan();
    }
};

struct AnimatorControllerLayer {
    std::string name;
    /// The first layer always weighs 1.
    float defaultWeight = 1;
    int defaultStateHash = 0;
    std::vector<AnimatorState> states;

    template <class Archive>
    void Transfer(Archive& archive) {
        archive(name, defaultWeight, defaultStateHash, states);
    }

    /// Null when the layer has no state of that short name hash or full path hash.
    const AnimatorState* FindState(int hash) const;
    int IndexOfState(int hash) const;
};

/// What an animator plays: a controller, or an override of one. Animators hold a `Ref`; the data never changes,
/// except for the clips of an override controller, which `GetVersion` tells an animator to pick up again.
class RuntimeAnimatorController : public NamedObject {
public:
    /// The state machines underneath, or null once destroyed.
    virtual const class AnimatorController* GetController() const = 0;
    /// The clip that the controller's clip `index` stands for here; null out of range.
    virtual AnimationClip* GetClip(int index) const = 0;
    /// Every clip that its states play, overrides applied.
    std::vector<Ref<AnimationClip>> GetAnimationClips() const;
    virtual int GetVersion() const { return 0; }

protected:
    using NamedObject::NamedObject;
};

/// Layers of state machines over a set of clips, with the parameters that drive their transitions.
class AnimatorController final : public RuntimeAnimatorController {
public:
    static const AssetType kAssetType;

    struct Data {
        std::vector<AnimatorControllerParameter> parameters;
        std::vector<AnimatorControllerLayer> layers;
        /// The names of the clips, as `AnimatorState::clip` indexes them; the asset holds the clips themselves.
        std::vector<std::string> clipNames;

        template <class Archive>
        void Transfer(Archive& archive) {
            archive(parameters, layers, clipNames);
        }
    };

    AnimatorController(std::string_view name, Data data, std::vector<Ref<AnimationClip>> clips);

    const AnimatorController* GetController() const override { return IsDestroyed() ? nullptr : this; }
    AnimationClip* GetClip(int index) const override;
    int GetClipCount() const { return static_cast<int>(clips.size()); }
    std::span<const AnimatorControllerParameter> GetParameters() const { return data.parameters; }
    std::span<const AnimatorControllerLayer> GetLayers() const { return data.layers; }
    std::span<const std::string> GetClipNames() const { return data.clipNames; }

    /// Throws DamagedAsset where an index or a hash leads nowhere.
    static void Check(const Data& data);
    /// The stored form: the name, then `Data`.
    Bytes Serialize() const;

private:
    void FreeResources() override;

    Data data;
    std::vector<Ref<AnimationClip>> clips;
};

/// A controller whose clips are swapped for others, by the name of the clip replaced. Changing an override while
/// animators play it takes effect at their next update; their states and times stay.
class AnimatorOverrideController final : public RuntimeAnimatorController {
public:
    explicit AnimatorOverrideController(Ref<RuntimeAnimatorController> base = nullptr);

    RuntimeAnimatorController* GetRuntimeAnimatorController() const { return base.Get(); }
    void SetRuntimeAnimatorController(Ref<RuntimeAnimatorController> value);

    const AnimatorController* GetController() const override;
    AnimationClip* GetClip(int index) const override;
    int GetVersion() const override;

    /// The clip that stands in for the base clip named `originalName`: the override, or the base clip itself, or null
    /// when the base has no clip of that name.
    AnimationClip* GetClip(std::string_view originalName) const;
    /// Null puts the base clip back. A name the base does not have is ignored.
    void SetClip(std::string_view originalName, Ref<AnimationClip> clip);
    /// Pairs of (base clip, override or null), one for each clip of the base.
    std::vector<std::pair<Ref<AnimationClip>, Ref<AnimationClip>>> GetOverrides() const;
    void ApplyOverrides(std::span<const std::pair<Ref<AnimationClip>, Ref<AnimationClip>>> overrides);
    int GetOverridesCount() const;

private:
    void FreeResources() override;
    int IndexOf(std::string_view originalName) const;

    Ref<RuntimeAnimatorController> base;
    /// Parallel to the base's clips once one is set; null keeps the base clip.
    std::vector<Ref<AnimationClip>> overrides;
    int version = 0;
};

/// Code that hears a state of a controller: made afresh for each animator that plays it, from the name that the
/// state lists. It may change the animator in any way, disable or destroy it included.
class StateMachineBehaviour {
public:
    using Factory = std::function<std::unique_ptr<StateMachineBehaviour>()>;

    virtual ~StateMachineBehaviour() = default;

    virtual void OnStateEnter(Animator&, const AnimatorStateInfo&, int /*layerIndex*/) {}
    /// Each update while the state plays, after the clip moved.
    virtual void OnStateUpdate(Animator&, const AnimatorStateInfo&, int /*layerIndex*/) {}
    virtual void OnStateExit(Animator&, const AnimatorStateInfo&, int /*layerIndex*/) {}
    /// The authored fields, which the packer writes from a state's content and `Create` reads back; none by default.
    /// They name no assets or objects.
    virtual void Describe(FieldArchive&) {}

    /// A later registration of a name replaces the earlier one. A state naming a behaviour that nobody registered
    /// has none of it.
    static void Register(std::string_view name, Factory factory);
    /// Null for a name that nobody registered. Throws DamagedAsset where `fields` do not hold what `Describe` lists.
    static std::unique_ptr<StateMachineBehaviour> Create(std::string_view name, ByteSpan fields = {});
};

}  // namespace skiff::host
