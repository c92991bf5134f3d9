#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/base/prefetch.h"
#include "object/signal.h"
#include "world/animation/animator/controller_data.h"
#include "world/animation/clips/clip_runtime.h"

namespace skiff {

class RGUIAnimator;
class RGUIAnimatorRuntime;
class RGUINode;
class RGUISignalHandle;

SKIFF_ENUM(LayerRunStatus, int, Init = 0, Running = 1, End = 2);

/// A state as a caller names it: by its short name hash, or by its name.
struct RGUIAnimatorKey {
    RGUIAnimatorKey(int hash) : hash(hash) {}  // NOLINT: a hash or a name, as callers have them
    RGUIAnimatorKey(std::string_view name) : name(name), byName(true) {}  // NOLINT

    const RGUIAnimatorStateData* Find(const RGUIAnimatorStateMachineData& machine) const {
        return byName ? machine.GetStateData(name) : machine.GetStateData(hash);
    }

    int hash = 0;
    std::string_view name;
    bool byName = false;
};

/// One parameter's live value. `boolValue` is whether a trigger is set.
struct RGUIAnimatorParameter {
    void SetParameterData(std::string_view paraName, int hash, int type, float fval, int ival, bool bval);

    std::string name;
    int nameHash = 0;
    float floatValue = 0;
    int intValue = 0;
    bool boolValue = false;
    int paraType = 0;
};

/// One layer's state machine. It plays its current state's clip through a clip runtime kept per state, tests the
/// state's transitions each evaluation, and reports what it enters and leaves as the state's actions and to the
/// GPU-skin hooks. Layers do not blend: a layer above weight 0 writes its clip fully.
///
/// The clip runtime of the first state that it plays (as a rule its default state, where a figure spends most of its
/// time) is its own, on the line after the fields that every evaluation reads, so that stepping that state reads two
/// neighbouring lines rather than waiting on one line for the address of the next; the other states take theirs from
/// the pool. Either stays with its state until `Clear`.
class RGUIAnimatorLayer {
public:
    void SetLayerData(RGUIAnimatorRuntime* owner, const RGUIAnimatorLayerData* layerData, int indexInList);
    /// Returns every clip runtime to its pool.
    void Clear();
    /// Back to Init without giving anything back.
    void OnReset();

    /// True while the start waits for the state's clip to load.
    bool StartState(RGUIAnimatorKey state, float crossFadeTime, bool isNormalizeTime);
    void EvaluateStateMachine(float deltaTime);

    LayerRunStatus GetStatus() const { return stateMachineStatus; }
    float GetLayerWeight() const { return weight; }
    void SetLayerWeight(float value);
    bool HasState(int shortNameHash) const;
    float GetAnimationClipLength(std::string_view clipName) const;
    const RGUIAnimatorStateData* GetCurrentStateCfg() const {
        return stateMachineStatus == LayerRunStatus::End ? nullptr : currStateCfg;
    }
    const RGUIAnimationClipRuntime* GetCurrentStateClip() const {
        return stateMachineStatus == LayerRunStatus::End ? nullptr : currClip;
    }

private:
    void TryPerformState();
    RGUIAnimationClipRuntime* PrepareCurrentClip();
    bool CheckTransition(const RGUIAnimatorTransitionData& transition, float normalizedTime);
    void TriggerAction(const std::vector<RGUIAnimatorAction>& actions);
    float GetSpeedMultiplier() const;
    const RGUIAnimatorParameterData* FindParameterCfg(const RGUIAnimatorConditionData& condition) const;
    float OverrideLengthOr(const RGUIAnimatorStateData& state, float fallback) const;
    /// The layer's own clip runtime while no state holds it, else one from the pool.
    RGUIAnimationClipRuntime* TakeClipRuntime();

    // What every evaluation reads comes first, on one cache line; the map of clip runtimes last.
    LayerRunStatus stateMachineStatus = LayerRunStatus::Init;
    float weight = 0;
    RGUIAnimationClipRuntime* currClip = nullptr;
    const RGUIAnimatorStateData* currStateCfg = nullptr;
    const RGUIAnimatorStateData* nextStateCfg = nullptr;
    /// Time in the current state, in layer time: the state's speed does not enter it.
    float currTime = 0;
    int layerIndex = 0;
    RGUIAnimatorRuntime* ownerAnimator = nullptr;
    const RGUIAnimatorLayerData* layerCfg = nullptr;
    float nextStateCrossFadeTime = 0;
    /// Held by a state when it has a clip.
    RGUIAnimationClipRuntime ownClip;
    std::unordered_map<int, RGUIAnimationClipRuntime*> stateClipDic;
};

/// The engine's own animator: one per animator component that runs in-house, built on one controller of the init
/// config, which it shares read-only with every other runtime of that controller. Each lies inside its animator
/// component, set up at the component's `ReadInPool` and cleared at its `Release`; components, the layers above the
/// first and parameters are pooled, so opening a view again allocates none of them.
///
/// Listeners of the state actions are called inside `Evaluate` and `Play`; they may reset, release or play on their
/// animator, after which the step that called them stops. Line-aligned, so that an evaluation of one layer in its first
/// state reads three neighbouring lines: the runtime's first, its first layer's, and that layer's clip runtime.
class alignas(kCacheLineSize) RGUIAnimatorRuntime {
public:
    void SetControllerData(const RGUIAnimatorControllerData* data);
    void SetOverrideData(const std::vector<RGUIOverrideClipItem>& overrideDatas);
    void Evaluate(float deltaTime);
    void OnReset();
    void Clear();

    void Play(RGUIAnimatorKey state, int layer, float time, bool isNormalizeTime);
    void CrossFade(RGUIAnimatorKey state, float normalizedTransitionDuration, int layer) {
        Play(state, layer, normalizedTransitionDuration, true);
    }
    void CrossFadeInFixedTime(RGUIAnimatorKey state, float time, int layer) { Play(state, layer, time, false); }

    // Parameters by hash: the kind is not checked; a hash without a parameter reads 0 and takes nothing.
    void SetBool(int hash, bool value);
    void SetFloat(int hash, float value);
    void SetInteger(int hash, int value);
    void SetTrigger(int hash);
    void ResetTrigger(int hash);
    bool GetBool(int hash) const;
    float GetFloat(int hash) const;
    int GetInteger(int hash) const;
    /// Reads and clears.
    bool GetTrigger(int hash);
    // By name: the first parameter of the operation's kind with that name, remembered by name for every runtime.
    void SetBool(std::string_view name, bool value);
    void SetFloat(std::string_view name, float value);
    void SetInteger(std::string_view name, int value);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool GetBool(std::string_view name);
    float GetFloat(std::string_view name);
    int GetInteger(std::string_view name);
    /// Null before set-up.
    const std::vector<RGUIAnimatorParameterData>* GetParameters() const {
        return controllerCfg ? &controllerCfg->parameterDatas : nullptr;
    }

    int GetLayerCount() const { return static_cast<int>(layers.size()); }
    void SetLayerWeight(int layer, float weight);
    float GetLayerWeight(int layer) const;
    LayerRunStatus GetLayerStatus(int layer) const;
    void SetSpeed(float value) { speed = value; }
    float GetSpeed() const { return speed; }

    bool HasState(int layerIndex, int shortNameHash) const;
    RGUIAnimatorStateInfo GetCurrentAnimatorStateInfo(int layerIndex) const;
    float GetAnimationClipLength(std::string_view clipName) const;

    RGUISignalHandle* ListenEvent(std::string_view evt, RGUISignal::Callback complete);
    void WaitEvent(std::string_view evt, RGUISignal::Callback complete);
    RGUISignalHandle* SetEventCallback(std::string_view evt, RGUISignal::Callback complete);
    void DispatchEvent(std::string_view evtName, std::string_view evtParam);

    RGUIAnimator* animator = nullptr;
    RGUINode* GetTargetNode() const;
    const RGUIOverrideClipItem* FindOverride(int clipGUIDHash) const;
    const RGUIAnimatorControllerData* GetControllerData() const { return controllerCfg; }

private:
    friend class RGUIAnimatorLayer;

    RGUIAnimatorParameter* FindParameter(int hash) const;
    /// The parameter for a by-name operation of one kind, remembering its hash by name on success.
    RGUIAnimatorParameter* FindParameter(std::string_view name, RGUIAnimatorParameterType kind);
    void BuildParameters();
    void ReleaseParameters();

    // What an evaluation reads comes first: a runtime of one layer evaluates without the list's buffer or a pooled
    // layer, and its clip finds the nodes it writes from this line.
    std::vector<RGUIAnimatorLayer*> layers;
    float speed = 1;
    bool initialized = false;
    RGUITargetNodes targetNodes;
    /// Layer 0, which `layers` lists first; the layers above it are pooled.
    RGUIAnimatorLayer baseLayer;
    std::vector<RGUIAnimatorParameter*> cachedParams;
    std::unordered_map<int, RGUIAnimatorParameter*> cachedParamDic;
    const RGUIAnimatorControllerData* controllerCfg = nullptr;
    std::unordered_map<int, RGUIOverrideClipItem>* overrideItemDic = nullptr;
};

}  // namespace skiff
