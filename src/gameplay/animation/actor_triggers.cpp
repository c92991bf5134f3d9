/*
 * Binds reactions to named animator events on an actor and runs them. On wake, `ActorTriggers`
 * settles copied references, then has its triggers listen on one event dispatcher; an event
 * reaches `OnAnimatorEvent`, which calls the kind's `OnEventTriggered` at once or from a coroutine
 * after the delay. Halts also need the per-frame step, since they slow the shared time scale and
 * must put it back. Copying has two stages: `CopyOnto` queues resolvers, and the copy's `Awake`
 * runs them. The rest passes animator state changes on to hooks and the GPU-skinned player, and
 * measures jump curves.
 */
#include "gameplay/animation/actor_triggers.h"

#include "core/scheduling/framework_scheduler.h"
#include "gameplay/audio/audio_manager.h"
#include "host/loop/time.h"
#include "host/render/camera.h"
#include "host/render/copy_settings.h"
#include "host/scene/game_object.h"
#include "object/com_core.h"
#include "object/entity.h"
#include "object/node_tree.h"
#include "render/batch/batch_engine.h"
#include "world/animation/animator/animator.h"
#include "world/animation/animator/gpu_skin_state_hooks.h"

namespace skiff {

// Also runs when a vector of triggers reallocates. Elements already bound by `Init` would come out
// unbound, their listeners disposed with the old elements, so the arrays must have their final
// size before `Awake`.
ActorTriggerBase& ActorTriggerBase::operator=(const ActorTriggerBase& other) {
    eventName = other.eventName;
    btnName = other.btnName;
    delay = other.delay;
    enabled = other.enabled;
    return *this;
}

void ActorTriggerBase::DescribeTrigger(host::FieldArchive& archive) {
    SKIFF_VISIT_FIELDS(archive, eventName, btnName, delay, enabled);
}

ActorTriggerBase::~ActorTriggerBase() {
    for (const Handle<RGUISignalHandle>& handle : signalHandles)
        if (handle) handle->Dispose();
}

void ActorTriggerBase::Listen(Vantrel::AnimatorEventDispatcher& dispatcher, std::string_view name,
                              std::function<void(std::string_view, const host::AnimatorStateInfo*)> reaction) {
    signalHandles.emplace_back(dispatcher.ListenEvent(name, std::move(reaction)));
}

void ActorTriggerBase::Init(ActorTriggers& owner, Vantrel::AnimatorEventDispatcher& dispatcher, IActorTarget* from) {
    actorTriggers = &owner;
    transform = dispatcher.GetTransform();
    target = from;
    // The listener captures this trigger's address, which is why the destructor disposes the
    // handles.
    Listen(dispatcher, eventName, [this](std::string_view parameter, const host::AnimatorStateInfo* info) {
        OnAnimatorEvent(parameter, info);
    });
}

void ActorTriggerBase::Update() {
    if (enabled) UpdateTrigger();
}

// A zero or negative delay reacts inside the event's dispatch. Otherwise the state is copied by
// value and the objects are held by `Ref`, because the coroutine outlives this call and the
// caller's `info` pointer. A missing `info` becomes a default state.
void ActorTriggerBase::OnAnimatorEvent(std::string_view, const host::AnimatorStateInfo* info) {
    if (!enabled) return;
    const host::AnimatorStateInfo state = info ? *info : host::AnimatorStateInfo();
    host::Transform* to = target ? target->GetTarget() : nullptr;
    if (delay <= 0) {
        OnEventTriggered(transform.Get(), to, state);
        return;
    }
    Vantrel::Scheduler::RunCoroutine(React(Ref(actorTriggers), this, transform, Ref(to), state, delay));
}

Routine ActorTriggerBase::React(Ref<ActorTriggers> owner, ActorTriggerBase* trigger, Ref<host::Transform> source,
                                Ref<host::Transform> target, host::AnimatorStateInfo info, float delay) {
    co_await Wait::Seconds(delay);
    // The trigger lives in its owner's arrays, so it went with a destroyed owner. A disabled one still reacts: its
    // halts count down once it is enabled again.
    if (!owner || owner->IsDestroyed()) co_return;
    host::Transform* from = trigger->transform.Get();
    if (!from || from->IsDestroyed() || !from->GetGameObject()->GetActiveInHierarchy()) co_return;
    // A target destroyed during the wait does not cancel the reaction; it arrives as null, as if
    // there had been none.
    trigger->OnEventTriggered(source.Get(), target && !target->IsDestroyed() ? target.Get() : nullptr, info);
}

void ActorTriggerHalt::OnEventTriggered(host::Transform*, host::Transform*, const host::AnimatorStateInfo&) {
    // Without a positive duration the clock must stay untouched: `UpdateTrigger` returns at once
    // for `leftTime` of 0 or less, so nothing would bring it back to 1.
    if (haltTime <= 0) return;
    leftTime = haltTime;
    host::Time::SetTimeScale(slowDown);
}

void ActorTriggerHalt::UpdateTrigger() {
    if (leftTime <= 0) return;
    // Counts unscaled time, since with `slowDown` 0 the scaled delta would be 0 and the halt would
    // never end. With `haltTime` 0.1 and frames of 0.04 s, `leftTime` goes 0.06, 0.02, -0.02, and
    // the third frame resets the clock.
    leftTime -= host::Time::GetUnscaledDeltaTime();
    if (leftTime <= 0) Reset();
}

void ActorTriggerHalt::Reset() {
    host::Time::SetTimeScale(1);
    leftTime = -1;
}

void ActorTriggerFootstep::OnEventTriggered(host::Transform* source, host::Transform*, const host::AnimatorStateInfo&) {
    if (audioAsset.IsEmpty()) return;
    Vantrel::AudioManager::PlayAndForget(audioAsset, footNode ? footNode.Get() : source);
}

namespace {

/// A component of an object of the template, named by the object's path; none when the object has no such component.
template <class Component>
void ComponentField(host::FieldArchive& archive, std::string_view name, Ref<Component>& field) {
    archive.ObjectField(
        name, [&field](host::GameObject* object) { field = object ? object->GetComponent<Component>() : nullptr; });
}

}  // namespace

void ActorTriggerFootstep::Describe(host::FieldArchive& archive) {
    DescribeTrigger(archive);
    SKIFF_VISIT_FIELDS(archive, footNode, footprint);
    ComponentField(archive, "footsetpDust", footsetpDust);
    SKIFF_VISIT_FIELDS(archive, audioAsset);
}

void ActorTriggerEffect::Init(ActorTriggers& owner, Vantrel::AnimatorEventDispatcher& dispatcher, IActorTarget* from) {
    ActorTriggerBase::Init(owner, dispatcher, from);
    // The stop listener goes straight to `StopEffects`, past `OnAnimatorEvent`, so neither
    // `enabled` nor `delay` holds it back.
    Listen(dispatcher, stopEvent, [this](std::string_view, const host::AnimatorStateInfo*) { StopEffects(); });
}

void ActorTriggerEffect::StopEffects() {
    for (const Ref<Vantrel::EffectControl>& effect : effects)
        if (effect && !effect->IsDestroyed()) effect->Stop();
}

namespace {

/// A curve key as a template gives it.
struct StoredKey {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
    SKIFF_FIELDS(time, value, inTangent, outTangent);
};

}  // namespace

void ActorTriggerCameraShake::Describe(host::FieldArchive& archive) {
    DescribeTrigger(archive);
    SKIFF_VISIT_FIELDS(archive, duration, intensity);
    // Optional, to tell a template without a damper from one with an empty list: the first keeps
    // the default curve, the second leaves the curve without keys.
    std::optional<std::vector<StoredKey>> keys;
    archive.Field("damper", keys);
    if (keys) {
        damper.keys.clear();
        for (const StoredKey& key : *keys)
            damper.keys.push_back(
                {.time = key.time, .value = key.value, .inTangent = key.inTangent, .outTangent = key.outTangent});
    }
}

void ActorTriggerCameraFOV::Describe(host::FieldArchive& archive) {
    DescribeTrigger(archive);
    SKIFF_VISIT_FIELDS(archive, filedOfView, duration);
    ComponentField(archive, "mainCamera", mainCamera);
    SKIFF_VISIT_FIELDS(archive, fadeTime);
}

void ActorTriggerCameraShake::OnEventTriggered(host::Transform*, host::Transform*, const host::AnimatorStateInfo&) {
    host::Camera::GetMain();
}

// The resolvers queued here hold the addresses of fields inside `made` and its vectors, so those
// vectors must not be resized until the copy's `Awake` has run the resolvers.
void ActorTriggers::CopyOnto(host::GameObject& copy) const {
    auto* made = &host::AddStoredCopy(*this, copy);
    const auto follow = [&](Ref<host::Transform>& field) {
        auto reference = Vantrel::CopiedReference::Take(field.Get(), *GetTransform(), *copy.GetTransform());
        field = reference.GetStart();
        made->copiedReferences.push_back([reference, &field]() mutable { reference.Resolve(field); });
    };
    // A component on an object of the template: the copy's component on the copy of that object.
    const auto followComponent = [&]<class Component>(Ref<Component>& field) {
        Ref<host::Transform> at = field && !field->IsDestroyed() ? field->GetTransform() : nullptr;
        auto reference = Vantrel::CopiedReference::Take(at.Get(), *GetTransform(), *copy.GetTransform());
        // A start value other than the original object means the reference has to be found anew,
        // so the component taken over from the source is dropped at once. The resolver later
        // fetches the same component type from the object it finds; if it finds none, the field
        // stays as it is here.
        if (reference.GetStart() != at) field = nullptr;
        made->copiedReferences.push_back([reference, &field]() mutable {
            Ref<host::Transform> found;
            reference.Resolve(found);
            if (found) field = found->GetGameObject()->GetComponent<Component>();
        });
    };
    follow(made->Target);
    for (ActorTriggerEffect& trigger : made->effects) follow(trigger.referenceNode);
    for (ActorTriggerCameraFOV& trigger : made->cameraFOVs) followComponent(trigger.mainCamera);
    for (ActorTriggerFootstep& trigger : made->footsteps) {
        follow(trigger.footNode);
        followComponent(trigger.footsetpDust);
    }
    // The enabled state is not among the stored fields, so it is carried over separately.
    made->SetEnabled(GetEnabled());
}

void ActorAttachEffect::CopyOnto(host::GameObject& copy) const {
    host::AddStoredCopy(*this, copy).SetEnabled(GetEnabled());
}

void ActorTriggers::ResolveCopiedReferences() {
    // The exchange empties the member before the calls, so each resolver runs once and no captured
    // field address is kept afterwards.
    for (const auto& resolve : std::exchange(copiedReferences, {})) resolve();
}

void ActorTriggers::Awake() {
    // Comes before the bindings, so that no event can reach a trigger whose references are still
    // unsettled.
    ResolveCopiedReferences();
    animator = GetGameObject()->GetComponent<host::Animator>();
    auto& dispatcher = *GetGameObject()->GetOrAddComponent<Vantrel::AnimatorEventDispatcher>();
    for (auto& trigger : effects) trigger.Init(*this, dispatcher, this);
    for (auto& trigger : halts) {
        trigger.Init(*this, dispatcher, this);
        // The component's switch overrides the `enabled` flag stored with each trigger.
        // `SetEnableHalt` could not do this, as it returns early when the value is unchanged.
        trigger.SetEnalbed(enableHalt);
    }
    for (auto& trigger : sounds) trigger.Init(*this, dispatcher, this);
    for (auto& trigger : cameraShakes) {
        trigger.Init(*this, dispatcher, this);
        trigger.SetEnalbed(enableCameraShake);
    }
    for (auto& trigger : cameraFOVs) {
        trigger.Init(*this, dispatcher, this);
        trigger.SetEnalbed(enableCamera);
    }
    for (auto& trigger : footsteps) trigger.Init(*this, dispatcher, this);
}

// Only halts do work in this step; the other kinds inherit the empty `UpdateTrigger`.
void ActorTriggers::Update() {
    for (auto& trigger : cameraFOVs) trigger.Update();
    for (auto& trigger : effects) trigger.Update();
    for (auto& trigger : halts) trigger.Update();
    for (auto& trigger : sounds) trigger.Update();
    for (auto& trigger : cameraShakes) trigger.Update();
    for (auto& trigger : footsteps) trigger.Update();
}

void ActorTriggers::OnDisable() {
    // Ends a halt in progress, so the time scale does not stay at `slowDown` after this component
    // is disabled. It writes 1 even when no halt is running.
    for (auto& trigger : halts) trigger.Reset();
}

void ActorTriggers::StopEffects() {
    for (auto& trigger : effects) trigger.StopEffects();
}

namespace {

/// The engine's animator on the node of the host animator's object, for the GPU-skinned player it drives.
RGUIAnimator* EngineAnimatorOf(host::Animator& animator) {
    if (!RBatchEngine::isUseRBatchDraw) return nullptr;
    const RGUINode* node = RGUINodeTree::GetNodeInGo(animator.GetGameObject());
    if (!node || !node->GetEntity()) return nullptr;
    return dynamic_cast<RGUIAnimator*>(node->GetEntity()->GetCom(ComType::Animator));
}

}  // namespace

void ActorAnimStateMachineBehaviour::OnStateEnter(host::Animator& animator, const host::AnimatorStateInfo& info,
                                                  int layer) {
    if (RGUICore::isUseRAnimator) return;
    // The hook may destroy the animator. The reference keeps the object valid for the
    // `IsDestroyed` check after the hook, which stops the engine lookup on a dead object.
    const Ref<host::Animator> hold(&animator);
    if (actorStateEntered) actorStateEntered(animator, info, layer);
    if (animator.IsDestroyed()) return;
    if (RGUIAnimator* engine = EngineAnimatorOf(animator))
        RGUIGPUSkinStateMachineBehaviours::OnStateEnter(*engine, info.fullPathHash, layer, kCrossFadeSeconds, 1.0f);
}

void ActorAnimStateMachineBehaviour::OnStateExit(host::Animator& animator, const host::AnimatorStateInfo& info,
                                                 int layer) {
    if (RGUICore::isUseRAnimator) return;
    // Held for the same reason as on entry: the exit hook may destroy the animator before it is
    // used again.
    const Ref<host::Animator> hold(&animator);
    if (actorStateExited) actorStateExited(animator, info, layer);
    if (animator.IsDestroyed()) return;
    if (RGUIAnimator* engine = EngineAnimatorOf(animator))
        RGUIGPUSkinStateMachineBehaviours::OnStateExit(*engine, info.fullPathHash, layer);
}

// With the horizontal curve ending at 0.8 and the vertical at 1.2, both on, the result is 1.2;
// with the vertical off it is 0.8. It takes the last key's time, so keys must be in time order.
// Once a nonzero result is cached, later changes to curves or switches have no effect, while a
// result of 0 is worked out again on the next call.
float ActorQingGongObject::GetTime() {
    if (time != 0) return time;
    const auto end = [](bool isOn, const AnimationCurve& curve) {
        return isOn && !curve.keys.empty() ? curve.keys.back().time : 0.0f;
    };
    time = std::max(end(enableHorizonCurve, horizonCurve), end(enableVerticalCurve, verticalCurve));
    return time;
}

}  // namespace skiff
