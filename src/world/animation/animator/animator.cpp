/*
 * Drives a node's animation by forwarding each call to one of two engines, chosen once per use
 * when the pooled settings are read. A non-null `m_animatorRuntime` is the switch that the
 * forwarding methods test first; `animator` is the fallback, and with neither, setters do nothing
 * and getters return a neutral value. Reading comes first, since awake, enable and update act on
 * what it decided. Awake takes a controller for the host path only and destroy returns it, while
 * enable and disable matter only to the in-house runtime. Release then puts the component back to
 * an empty state for its next use.
 */
#include "world/animation/animator/animator.h"

#include "assets/animation_pools.h"
#include "assets/load_pools.h"
#include "core/scheduling/frame_time.h"
#include "host/animation/animator.h"
#include "host/scene/game_object.h"
#include "object/com_core.h"
#include "object/runners.h"
#include "platform/bridge.h"

namespace skiff {

// Reading and lifecycle.

void RGUIAnimator::ReadInPool(int index) {
    const Item& item = RGUIAnimatorComDataPool::GetItem(*this, index);
    abName = rguiData->GetString(item.controllerAbNameStrId);
    assetName = rguiData->GetString(item.controllerAssetNameStrId);
    animatorCullingMode = item.cullingMode;
    // This branch never takes the early return below, so it goes on to the runtime setup whatever
    // the global switch says. With the switch off, the node's host animator is still looked up and
    // kept in `animator`, though disabled; that is why a non-null `animator` alone does not mean
    // the host path is in use.
    if (item.isUIAnimator) {
        useHostAnimator = false;
        // The host animator must not animate the node beside the runtime.
        if (!RGUICore::isUseRAnimator) {
            animator = GetGameObject()->GetComponent<host::Animator>();
            if (animator) animator->SetEnabled(false);
        }
    } else {
        // The global switch is read here and its result kept in `useHostAnimator`, so flipping it
        // later does not move this component to the other engine until it is read from the pool
        // again.
        useHostAnimator = !RGUICore::isUseRAnimator;
        if (useHostAnimator) {
            animator = GetGameObject()->GetComponent<host::Animator>();
            if (animator) {
                animator->SetEnabled(isEnabled);
                animator->SetUpdateMode(static_cast<host::AnimatorUpdateMode>(item.updateMode));
                animator->SetCullingMode(static_cast<host::AnimatorCullingMode>(item.cullingMode));
            }
            // Awake and destroy need the id to choose and return the controller. Returning here
            // leaves `m_animatorRuntime` null, which is what sends later calls to the host
            // animator.
            controllerID = item.controllerID;
            return;
        }
    }
    // Without both names there is no controller to build from, so the runtime pointer stays null
    // and enabling the component registers no update.
    if (abName.empty() || assetName.empty()) return;
    if (!RGUIAnimators::SetUpRuntime(runtime, abName, assetName, this)) return;
    // Published only after setup succeeded, so a non-null pointer tells the other methods that
    // `runtime` is usable. The override clips are handed over last, to a runtime that already has
    // its controller.
    m_animatorRuntime = &runtime;
    runtime.SetOverrideData(item.overrideItems);
}

void RGUIAnimator::OnAwakeInNodeTree() {
    if (!useHostAnimator || abName.empty() || assetName.empty()) return;
    Ref<host::RuntimeAnimatorController> controller;
    // Ids below 65535 share an override controller, so 65534 goes this way, while 65535 and above
    // load the plain asset by its names.
    if (!IsRuntimeAnimatorController(controllerID)) {
        // Destroy computes the same data id, 0 when there is no data, so that the release names
        // the same pair of ids as this request.
        const int dataId = rguiData ? rguiData->rguiDataId : 0;
        controller = RGUIAnimators::GetAnimatorOverrideController(dataId, controllerID, abName, assetName);
        holdsOverrideController = true;
    } else {
        // The asset is kept as loaded, apart from the cast below it. If the cast gives null, the
        // host animator gets no controller, but the asset is still held and goes back at destroy.
        runtimeAnimatorController = AssetLoadPools::TryGetAsset(abName, assetName, &kAnimatorControllerType);
        controller = dynamic_cast<host::RuntimeAnimatorController*>(runtimeAnimatorController);
    }
    if (animator) animator->SetRuntimeAnimatorController(controller);
}

// Must run before `Release`, which resets `controllerID` and merely drops the override flag
// without returning the shared controller. Each hold is cleared as it is given back, so a second
// call, or the `Release` that follows, does not return it twice.
void RGUIAnimator::OnDestroyInNodeTree() {
    if (!useHostAnimator) return;
    // Nothing goes back that awake did not take.
    if (std::exchange(holdsOverrideController, false)) {
        RGUIAnimators::ReleaseAnimatorOverrideController(rguiData ? rguiData->rguiDataId : 0, controllerID);
    }
    if (host::Object* asset = std::exchange(runtimeAnimatorController, nullptr)) AssetLoadPools::ReleaseInObj(asset);
}

void RGUIAnimator::OnEnableInNodeTree() {
    if (m_animatorRuntime) RGUIRunners::AddUpdate(this);
}

void RGUIAnimator::OnDisableInNodeTree() {
    // Leaves the update list before the reset, so the runtime is not advanced again until the next
    // enable.
    RGUIRunners::RemoveUpdate(this);
    if (m_animatorRuntime) m_animatorRuntime->OnReset();
}

void RGUIAnimator::OnUpdate() {
    if (m_animatorRuntime) m_animatorRuntime->Evaluate(SRPTime::GetDeltaTime());
}

void RGUIAnimator::Release() {
    RGUIRunners::RemoveUpdate(this);
    abName.clear();
    assetName.clear();
    useHostAnimator = false;
    controllerID = 0;
    holdsOverrideController = false;
    // Covers an asset that destroy has not already returned; after a normal destroy the pointer is
    // null and nothing happens here.
    if (host::Object* asset = std::exchange(runtimeAnimatorController, nullptr)) AssetLoadPools::ReleaseInObj(asset);
    if (std::exchange(m_animatorRuntime, nullptr)) runtime.Clear();
    // The member is emptied first and the local reference keeps the host animator reachable while
    // it is reset. Dropping the controller and avatar leaves nothing of this use on the scene
    // object's animator.
    if (const Ref<host::Animator> host = std::exchange(animator, nullptr)) {
        host->SetCullingMode(host::AnimatorCullingMode::AlwaysAnimate);
        host->SetRuntimeAnimatorController(nullptr);
        host->SetAvatar(nullptr);
    }
    animatorCullingMode = 0;
}

// Null when no host animator was looked up, as when the global switch selects the in-house
// runtime. A UI animator read with the switch off returns its disabled one.
host::Component* RGUIAnimator::GetComponent() const {
    return animator.Get();
}

// Parameters.

void RGUIAnimator::SetBool(RGUIAnimatorKey name, bool value) {
    // A key carries either a name or a hash, and `byName` picks the overload. The same two-step
    // choice, engine first and then key form, recurs in the parameter methods below.
    if (m_animatorRuntime) {
        name.byName ? m_animatorRuntime->SetBool(name.name, value) : m_animatorRuntime->SetBool(name.hash, value);
    } else if (animator) {
        name.byName ? animator->SetBool(name.name, value) : animator->SetBool(name.hash, value);
    }
}

bool RGUIAnimator::GetBool(RGUIAnimatorKey name) {
    if (m_animatorRuntime)
        return name.byName ? m_animatorRuntime->GetBool(name.name) : m_animatorRuntime->GetBool(name.hash);
    if (animator) return name.byName ? animator->GetBool(name.name) : animator->GetBool(name.hash);
    // A caller cannot tell this from a parameter that is really false; the float and integer
    // getters likewise end in 0.
    return false;
}

void RGUIAnimator::SetFloat(RGUIAnimatorKey name, float value) {
    if (m_animatorRuntime) {
        name.byName ? m_animatorRuntime->SetFloat(name.name, value) : m_animatorRuntime->SetFloat(name.hash, value);
    } else if (animator) {
        name.byName ? animator->SetFloat(name.name, value) : animator->SetFloat(name.hash, value);
    }
}

float RGUIAnimator::GetFloat(RGUIAnimatorKey name) {
    if (m_animatorRuntime)
        return name.byName ? m_animatorRuntime->GetFloat(name.name) : m_animatorRuntime->GetFloat(name.hash);
    if (animator) return name.byName ? animator->GetFloat(name.name) : animator->GetFloat(name.hash);
    return 0;
}

void RGUIAnimator::SetInteger(RGUIAnimatorKey name, int value) {
    if (m_animatorRuntime) {
        name.byName ? m_animatorRuntime->SetInteger(name.name, value) : m_animatorRuntime->SetInteger(name.hash, value);
    } else if (animator) {
        name.byName ? animator->SetInteger(name.name, value) : animator->SetInteger(name.hash, value);
    }
}

int RGUIAnimator::GetInteger(RGUIAnimatorKey name) {
    if (m_animatorRuntime)
        return name.byName ? m_animatorRuntime->GetInteger(name.name) : m_animatorRuntime->GetInteger(name.hash);
    if (animator) return name.byName ? animator->GetInteger(name.name) : animator->GetInteger(name.hash);
    return 0;
}

void RGUIAnimator::SetTrigger(RGUIAnimatorKey name) {
    if (m_animatorRuntime) {
        name.byName ? m_animatorRuntime->SetTrigger(name.name) : m_animatorRuntime->SetTrigger(name.hash);
    } else if (animator) {
        name.byName ? animator->SetTrigger(name.name) : animator->SetTrigger(name.hash);
    }
}

void RGUIAnimator::ResetTrigger(RGUIAnimatorKey name) {
    if (m_animatorRuntime) {
        name.byName ? m_animatorRuntime->ResetTrigger(name.name) : m_animatorRuntime->ResetTrigger(name.hash);
    } else if (animator) {
        name.byName ? animator->ResetTrigger(name.name) : animator->ResetTrigger(name.hash);
    }
}

void RGUIAnimator::GetParameters(std::vector<AnimParameter>& list) {
    list.clear();
    using Type = RGUIAnimatorParameterType;
    // Calls only the getter that matches the type, so an integer parameter holding 7 is listed
    // with `intValue` 7, `floatValue` 0 and `boolValue` false. A trigger matches none of the
    // three. Both engines' type numbers are compared with the same enumeration, so the two must
    // agree on the numbers.
    const auto add = [&](int type, int hash, auto getFloat, auto getInt, auto getBool) {
        AnimParameter& parameter = list.emplace_back(AnimParameter{type, hash});
        if (type == static_cast<int>(Type::Float)) parameter.floatValue = getFloat(hash);
        if (type == static_cast<int>(Type::Int)) parameter.intValue = getInt(hash);
        if (type == static_cast<int>(Type::Bool)) parameter.boolValue = getBool(hash);
    };
    if (m_animatorRuntime) {
        const std::vector<RGUIAnimatorParameterData>* parameters = m_animatorRuntime->GetParameters();
        // The list was already emptied, so the caller sees no parameters rather than those of an
        // earlier call.
        if (!parameters) return;
        for (const RGUIAnimatorParameterData& data : *parameters)
            add(
                data.paraType, data.nameHash, [&](int hash) { return runtime.GetFloat(hash); },
                [&](int hash) { return runtime.GetInteger(hash); }, [&](int hash) { return runtime.GetBool(hash); });
    } else if (animator) {
        for (const host::AnimatorControllerParameter& data : animator->GetParameters())
            add(
                static_cast<int>(data.type), data.nameHash, [&](int hash) { return animator->GetFloat(hash); },
                [&](int hash) { return animator->GetInteger(hash); },
                [&](int hash) { return animator->GetBool(hash); });
    }
}

// Layers and states.

void RGUIAnimator::SetLayerWeight(int layerIndex, float weight) {
    if (m_animatorRuntime) {
        m_animatorRuntime->SetLayerWeight(layerIndex, weight);
    } else if (animator) {
        animator->SetLayerWeight(layerIndex, weight);
    }
}

float RGUIAnimator::GetLayerWeight(int layerIndex) const {
    if (m_animatorRuntime) return m_animatorRuntime->GetLayerWeight(layerIndex);
    return animator ? animator->GetLayerWeight(layerIndex) : 0;
}

LayerRunStatus RGUIAnimator::GetLayerStatus(int layerIndex) const {
    // The host animator is not asked, so on that path the answer is `Init` whatever the layer is
    // doing; do not use it there to wait for a state.
    return m_animatorRuntime ? m_animatorRuntime->GetLayerStatus(layerIndex) : LayerRunStatus::Init;
}

int RGUIAnimator::GetLayerCount() const {
    if (m_animatorRuntime) return m_animatorRuntime->GetLayerCount();
    return animator ? animator->GetLayerCount() : 0;
}

bool RGUIAnimator::HasState(int layerIndex, int shortNameHash) const {
    if (m_animatorRuntime) return m_animatorRuntime->HasState(layerIndex, shortNameHash);
    return animator && animator->HasState(layerIndex, shortNameHash);
}

void RGUIAnimator::CrossFade(RGUIAnimatorKey state, float normalizedTransitionDuration, int layer) {
    if (m_animatorRuntime) {
        // The runtime takes the key whole and resolves it itself, while the host needs the
        // overload for a name or a hash.
        m_animatorRuntime->CrossFade(state, normalizedTransitionDuration, layer);
    } else if (animator) {
        state.byName ? animator->CrossFade(state.name, normalizedTransitionDuration, layer)
                     : animator->CrossFade(state.hash, normalizedTransitionDuration, layer);
    }
}

void RGUIAnimator::CrossFadeInFixedTime(RGUIAnimatorKey state, float time, int layer) {
    if (m_animatorRuntime) {
        m_animatorRuntime->CrossFadeInFixedTime(state, time, layer);
    } else if (animator) {
        state.byName ? animator->CrossFadeInFixedTime(state.name, time, layer)
                     : animator->CrossFadeInFixedTime(state.hash, time, layer);
    }
}

void RGUIAnimator::Play(RGUIAnimatorKey state, int layer, float /*normalizedTime*/) {
    if (m_animatorRuntime) {
        // The fixed 0 stands in place of the caller's time, so asking for 0.5 gives the same
        // result as asking for 0.
        m_animatorRuntime->Play(state, layer, 0, false);
    } else if (animator) {
        state.byName ? animator->Play(state.name, layer) : animator->Play(state.hash, layer);
    }
}

float RGUIAnimator::GetSpeed() const {
    if (m_animatorRuntime) return m_animatorRuntime->GetSpeed();
    // A speed of 0 can therefore mean a stopped animator or none at all.
    return animator ? animator->GetSpeed() : 0;
}

void RGUIAnimator::SetSpeed(float value) {
    if (m_animatorRuntime) {
        m_animatorRuntime->SetSpeed(value);
    } else if (animator) {
        animator->SetSpeed(value);
    }
}

RGUIAnimatorStateInfo RGUIAnimator::GetCurrentAnimatorStateInfo(int layerIndex) const {
    if (m_animatorRuntime) return m_animatorRuntime->GetCurrentAnimatorStateInfo(layerIndex);
    RGUIAnimatorStateInfo info;
    if (!animator) return info;
    const host::AnimatorStateInfo host = animator->GetCurrentAnimatorStateInfo(layerIndex);
    // Only hashes are copied from the host, so the name is present but empty. That sets this
    // result apart from the one returned without an animator, whose name is left as constructed.
    info.stateName.emplace();
    info.fullPathHash = host.fullPathHash;
    info.shortNameHash = host.shortNameHash;
    info.length = host.length;
    info.speed = host.speed;
    info.loop = host.loop;
    return info;
}

float RGUIAnimator::GetAnimationClipLength(std::string_view clipName) const {
    if (m_animatorRuntime) return m_animatorRuntime->GetAnimationClipLength(clipName);
    // The clip that the host animator plays under that name, which an override controller may have replaced.
    host::AnimationClip* clip =
        animator && WebGLBridge::GetAnimationClip ? WebGLBridge::GetAnimationClip(*animator, clipName) : nullptr;
    // Reached with null when there is no animator, when the bridge function is not set, or when it
    // finds no clip under that name.
    if (!clip) return 0;
    RGUICom* actorController = GetCom(ComType::ActorAnimController);
    // Both the controller on the same node and the hook are needed; otherwise the clip's own
    // length is returned. The in-house runtime answered earlier and never consults the hook.
    if (actorController && actorClipLengthHook) return actorClipLengthHook(*actorController, *clip);
    return clip->GetLength();
}

// Events.

RGUISignalHandle* RGUIAnimator::ListenEvent(std::string_view evt, RGUISignal::Callback callback) {
    if (m_animatorRuntime) return m_animatorRuntime->ListenEvent(evt, std::move(callback));
    if (animator && hostEventHooks.listenEvent) return hostEventHooks.listenEvent(*animator, evt, std::move(callback));
    // Nothing was registered and the callback is dropped, so callers have to expect a null handle.
    return nullptr;
}

void RGUIAnimator::WaitEvent(std::string_view evt, RGUISignal::Callback callback) {
    // With no runtime and no filled hook the callback is discarded and, as nothing is returned,
    // the caller gets no sign that it will not be called.
    if (m_animatorRuntime) {
        m_animatorRuntime->WaitEvent(evt, std::move(callback));
    } else if (animator && hostEventHooks.waitEvent) {
        hostEventHooks.waitEvent(*animator, evt, std::move(callback));
    }
}

RGUISignalHandle* RGUIAnimator::SetEventCallback(std::string_view evt, RGUISignal::Callback callback) {
    if (m_animatorRuntime) return m_animatorRuntime->SetEventCallback(evt, std::move(callback));
    if (animator && hostEventHooks.setEventCallback)
        return hostEventHooks.setEventCallback(*animator, evt, std::move(callback));
    return nullptr;
}

void RGUIAnimator::SetCullingMode(int mode) {
    // Compares with the mode recorded at reading, which both paths store, so repeating the current
    // mode does not touch the host animator.
    if (mode == animatorCullingMode) return;
    animatorCullingMode = mode;
    // `useHostAnimator` is tested as well because a UI animator may hold a disabled host animator,
    // which should keep its settings. The cast is unchecked, so `mode` has to be a value of the
    // host's enumeration.
    if (useHostAnimator && animator) animator->SetCullingMode(static_cast<host::AnimatorCullingMode>(mode));
}

}  // namespace skiff
