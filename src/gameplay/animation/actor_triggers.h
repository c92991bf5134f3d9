#pragma once

#include <list>
#include <string>
#include <vector>

#include "gameplay/animation/animator_events.h"
#include "gameplay/effects/effect_playback.h"
#include "gameplay/world/asset_id.h"
#include "gameplay/world/copied_reference.h"
#include "gameplay/world/footprints.h"
#include "host/animation/controller.h"
#include "host/base/enum_names.h"
#include "host/base/handle.h"
#include "host/math/curve.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"

namespace skiff {

class ActorTriggers;

/// Where a trigger's target comes from.
class IActorTarget {
public:
    virtual host::Transform* GetTarget() const = 0;

protected:
    ~IActorTarget() = default;
};

/// A reaction to one named animation event of an actor's animator, at once or after a delay of scaled time. A delayed
/// reaction is dropped when the actor's object is gone or inactive by then, or its `ActorTriggers` is gone.
///
/// A template stores each kind's fields (`Describe`). Copying a trigger copies only those: a copy is bound by its own
/// owner's wake, and one assigned to keeps its binding.
class ActorTriggerBase {
public:
    ActorTriggerBase() = default;
    ActorTriggerBase(const ActorTriggerBase& other) { *this = other; }
    ActorTriggerBase& operator=(const ActorTriggerBase& other);
    virtual ~ActorTriggerBase();

    virtual void Init(ActorTriggers& owner, Vantrel::AnimatorEventDispatcher& dispatcher, IActorTarget* target);
    /// Each frame, while enabled.
    virtual void Update();
    virtual void UpdateTrigger() {}
    virtual void OnEventTriggered(host::Transform* source, host::Transform* target,
                                  const host::AnimatorStateInfo& info) = 0;

    /// The parameter text is not used.
    void OnAnimatorEvent(std::string_view parameter, const host::AnimatorStateInfo* info);
    void SetEnalbed(bool value) { enabled = value; }
    bool IsEnabled() const { return enabled; }

    std::string eventName;
    /// Kept with the data; nothing reads it.
    std::string btnName;
    float delay = 0;

protected:
    /// The fields that every kind stores first.
    void DescribeTrigger(host::FieldArchive& archive);

    /// Listens to `name` for the trigger's life; the handles go with the trigger.
    void Listen(Vantrel::AnimatorEventDispatcher& dispatcher, std::string_view name,
                std::function<void(std::string_view, const host::AnimatorStateInfo*)> reaction);

    Ref<host::Transform> transform;
    bool enabled = true;
    IActorTarget* target = nullptr;
    ActorTriggers* actorTriggers = nullptr;

private:
    static Routine React(Ref<ActorTriggers> owner, ActorTriggerBase* trigger, Ref<host::Transform> source,
                         Ref<host::Transform> target, host::AnimatorStateInfo info, float delay);

    std::vector<Handle<RGUISignalHandle>> signalHandles;
};

/// Slows the game's clock to `slowDown` for `haltTime` seconds of real time; a second event restarts the count.
class ActorTriggerHalt final : public ActorTriggerBase {
public:
    void UpdateTrigger() override;
    void OnEventTriggered(host::Transform*, host::Transform*, const host::AnimatorStateInfo&) override;
    /// The clock back at 1, not halting.
    void Reset();
    bool IsHalting() const { return leftTime > 0; }

    float haltTime = 0;
    float slowDown = 0;
    void Describe(host::FieldArchive& archive) {
        DescribeTrigger(archive);
        SKIFF_VISIT_FIELDS(archive, haltTime, slowDown);
    }

private:
    /// -1 while not halting.
    float leftTime = -1;
};

/// Hands its sound to the framework's audio manager at the foot, or else at the actor.
class ActorTriggerFootstep final : public ActorTriggerBase {
public:
    void OnEventTriggered(host::Transform* source, host::Transform*, const host::AnimatorStateInfo&) override;

    Ref<host::Transform> footNode;
    /// Not read.
    Vantrel::Footprint footprint;
    /// Not used.
    Ref<Vantrel::EffectControl> footsetpDust;
    Vantrel::AssetID audioAsset;
    void Describe(host::FieldArchive& archive);
};

/// Its own event does nothing; its stop event stops the effects in its list, which nothing fills.
class ActorTriggerEffect final : public ActorTriggerBase {
public:
    void Init(ActorTriggers& owner, Vantrel::AnimatorEventDispatcher& dispatcher, IActorTarget* target) override;
    void OnEventTriggered(host::Transform*, host::Transform*, const host::AnimatorStateInfo&) override {}
    void StopEffects();

    Vantrel::AssetID effectAsset;
    bool playAtTarget = false;
    Ref<host::Transform> referenceNode;
    bool isAttach = false;
    bool isRotation = false;
    std::string stopEvent;
    bool playAtPos = false;
    /// Not stored, and not copied.
    std::list<Ref<Vantrel::EffectControl>> effects;
    void Describe(host::FieldArchive& archive) {
        DescribeTrigger(archive);
        SKIFF_VISIT_FIELDS(archive, effectAsset, playAtTarget, referenceNode, isAttach, isRotation, stopEvent,
                           playAtPos);
    }
};

/// Triggers whose reactions do nothing: their data is kept for authoring.
class ActorTriggerSound final : public ActorTriggerBase {
public:
    void OnEventTriggered(host::Transform*, host::Transform*, const host::AnimatorStateInfo&) override {}
    Vantrel::AssetID audioAsset;
    int curSoundCount = 0;
    void Describe(host::FieldArchive& archive) {
        DescribeTrigger(archive);
        SKIFF_VISIT_FIELDS(archive, audioAsset, curSoundCount);
    }
};

class ActorTriggerCameraShake final : public ActorTriggerBase {
public:
    /// Only looks the main camera up.
    void OnEventTriggered(host::Transform*, host::Transform*, const host::AnimatorStateInfo&) override;
    float duration = 0.25f;
    Vector3 intensity{0, 0.25f, 0.25f};
    AnimationCurve damper = AnimationCurve::Linear(0, 1, 1, 0);
    /// A template gives the damper by its keys.
    void Describe(host::FieldArchive& archive);
};

class ActorTriggerCameraFOV final : public ActorTriggerBase {
public:
    void OnEventTriggered(host::Transform*, host::Transform*, const host::AnimatorStateInfo&) override {}
    float filedOfView = -5;
    float duration = 0.5f;
    /// The camera on an object of the template; not read.
    Ref<host::Camera> mainCamera;
    float fadeTime = 0;
    void Describe(host::FieldArchive& archive);
};

/// An actor's triggers, bound at wake to the named events of the animator on its object, and stepped each frame. In a
/// template, the objects that triggers name are objects of the template by path; a copy names the copies of those that
/// were copied with it.
class ActorTriggers final : public host::Behaviour, public IActorTarget {
public:
    ActorTriggers() : Behaviour(Ticking::Yes) {}

    host::Transform* GetTarget() const override { return Target.Get(); }
    void SetTarget(host::Transform* value) { Target = value; }
    host::Animator* GetAnimator() const { return animator.Get(); }

    // A change reaches every trigger of its kind; the same value again does nothing.
    bool GetEnableEffect() const { return enableEffect; }
    void SetEnableEffect(bool value) { Switch(enableEffect, value, effects); }
    bool GetEnableHalt() const { return enableHalt; }
    void SetEnableHalt(bool value) { Switch(enableHalt, value, halts); }
    bool GetEnableCameraShake() const { return enableCameraShake; }
    void SetEnableCameraShake(bool value) { Switch(enableCameraShake, value, cameraShakes); }
    bool GetEnableCameraFOV() const { return enableCamera; }
    void SetEnableCameraFOV(bool value) { Switch(enableCamera, value, cameraFOVs); }
    bool GetEnableFootsteps() const { return enableFootsteps; }
    void SetEnableFootsteps(bool value) { Switch(enableFootsteps, value, footsteps); }
    bool GetEnableSceneFade() const { return enableSceneFade; }

    void StopEffects();

    std::vector<ActorTriggerEffect> effects;
    std::vector<ActorTriggerHalt> halts;
    std::vector<ActorTriggerSound> sounds;
    std::vector<ActorTriggerCameraShake> cameraShakes;
    std::vector<ActorTriggerCameraFOV> cameraFOVs;
    std::vector<ActorTriggerFootstep> footsteps;
    Ref<host::Transform> Target;
    SKIFF_FIELDS(effects, halts, sounds, cameraShakes, cameraFOVs, footsteps, enableEffect, enableHalt,
                 enableCameraShake, enableCamera, enableSceneFade, enableFootsteps, Target);

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void CopyOnto(host::GameObject& copy) const override;

private:
    template <class Trigger>
    static void Switch(bool& stored, bool value, std::vector<Trigger>& triggers) {
        if (stored == value) return;
        stored = value;
        for (Trigger& trigger : triggers) trigger.SetEnalbed(value);
    }

    /// Points the references of a copy at the copies of what was copied with it.
    void ResolveCopiedReferences();

    Ref<host::Animator> animator;
    /// A copy's references to objects of its own subtree, found once the copy is whole.
    std::vector<std::function<void()>> copiedReferences;
    bool enableEffect = true;
    bool enableHalt = true;
    bool enableCameraShake = true;
    bool enableCamera = true;
    bool enableSceneFade = true;
    bool enableFootsteps = true;
};

/// An effect to attach to an actor, with its placement. It only keeps its settings: playing and stopping do nothing.
class ActorAttachEffect final : public host::Behaviour {
public:
    const Vantrel::AssetID& GetEffectAsset() const { return effectAsset; }
    void SetEffectAsset(const Vantrel::AssetID& value) { effectAsset = value; }
    void SetAttachTransform(host::Transform* value) { attachTransform = value; }
    void SetPosition(Vector3 value) { position = value; }
    void SetScale(Vector3 value) { scale = value; }
    void PlayEffect() {}
    void StopEffect() {}

    Vantrel::AssetID effectAsset;
    Ref<host::Transform> attachTransform;
    Vector3 scale{1, 1, 1};
    bool playOnAwake = false;
    bool hasEffect = false;
    Ref<host::GameObject> effect;
    Vector3 position;
    SKIFF_FIELDS(effectAsset, attachTransform, scale, playOnAwake, hasEffect, effect, position);

protected:
    /// The copy takes the settings as they stand, its references too.
    void CopyOnto(host::GameObject& copy) const override;
};

/// Forwards a host animator's state changes to the actors' animation controllers and, while batch drawing is on, to
/// the GPU-skinned player of the animator's node; nothing while the engine's own animator runs.
class ActorAnimStateMachineBehaviour final : public host::StateMachineBehaviour {
public:
    static constexpr std::string_view kName = "ActorAnimStateMachineBehaviour";
    using StateHook = void (*)(host::Animator& animator, const host::AnimatorStateInfo& info, int layer);
    /// The actors' animation controllers fill these.
    static inline StateHook actorStateEntered = nullptr;
    static inline StateHook actorStateExited = nullptr;
    static constexpr float kCrossFadeSeconds = 0.2f;

    void OnStateEnter(host::Animator& animator, const host::AnimatorStateInfo& info, int layer) override;
    void OnStateExit(host::Animator& animator, const host::AnimatorStateInfo& info, int layer) override;
};

/// Where a jump is, as scripts are told of it.
SKIFF_ENUM(QingGongState, int, Up = 1);

/// A jump's vertical and horizontal movement curves.
class ActorQingGongObject final : public host::NamedObject {
public:
    /// The later end of the curves that are switched on; a switched-on curve without keys counts 0. Cached once it
    /// is not 0.
    float GetTime();

    AnimationCurve verticalCurve;
    AnimationCurve horizonCurve;
    bool enableVerticalCurve = false;
    bool enableHorizonCurve = false;

private:
    float time = 0;
};

}  // namespace skiff
