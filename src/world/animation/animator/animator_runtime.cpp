/*
 * Plays animator controllers as layered state machines. SetUpRuntime attaches controller data to a
 * runtime, which builds its layers and parameters; Evaluate then advances the layers, and each one
 * plays its current clip and tests that state's transitions against the runtime's parameters. Play
 * requests and transitions meet in StartState, which leaves a state pending until its clip is
 * available. Entering and leaving states sends events to listeners on the animator's node, and
 * these may call back and reset or clear the runtime, so the code checks its state again after
 * each dispatch. Extra layers, parameters and override maps come from shared pools, and Clear
 * gives them back.
 */
#include "world/animation/animator/animator_runtime.h"

#include <algorithm>

#include "assets/animation_pools.h"
#include "core/containers/object_pool.h"
#include "host/base/log.h"
#include "host/base/numeric.h"
#include "object/node.h"
#include "world/animation/animator/animator.h"
#include "world/animation/animator/event_dispatcher.h"
#include "world/animation/animator/gpu_skin_state_hooks.h"

namespace skiff {
namespace {

// One set of pools serves every runtime. Parameters need no reset function because
// SetParameterData writes the name, hash, type and all three values again whenever one is taken.
struct RuntimePools {
    ObjectPool<RGUIAnimatorLayer> layerPool{&RGUIAnimatorLayer::Clear};
    ObjectPool<RGUIAnimatorParameter> parameterPool;
    ObjectPool<std::unordered_map<int, RGUIOverrideClipItem>> overrideClipDicPool{
        [](std::unordered_map<int, RGUIOverrideClipItem>& map) { map.clear(); }};
    ObjectPool<RGUITargetNodes> nodeDicPool{&RGUITargetNodes::Clear};
    /// Filled by by-name parameter operations that found their parameter, for every runtime; never emptied.
    std::unordered_map<std::string, int> paramStrToHashDict;
};

RuntimePools& Pools() {
    // Never destroyed: components give their runtimes back while the process exits.
    static auto* const pools = new RuntimePools;
    return *pools;
}

}  // namespace

bool RGUIAnimators::SetUpRuntime(RGUIAnimatorRuntime& runtime, std::string_view abName, std::string_view assetName,
                                 RGUIAnimator* animator) {
    const RGUIAnimatorControllerData* data = FindController(abName, assetName);
    if (!data) {
        // The message separates the two causes: "Asset" when the bundle is known but holds no such
        // controller, "Bundle" when the bundle itself is not found. The runtime is left untouched
        // in both cases.
        Log::Error(Format("[RGUIAnimatorPool] CreateRuntime no {0} {1} {2}", HasBundle(abName) ? "Asset" : "Bundle",
                          abName, assetName));
        return false;
    }
    runtime.animator = animator;
    // The runtime and its layers keep pointers into this data, so it has to stay alive until the
    // runtime is cleared. A controller without layers still counts as success here, but the
    // runtime stays uninitialized and Evaluate does nothing.
    runtime.SetControllerData(data);
    return true;
}

// The caller holds the table until it passes it to ReturnNodeDic. A runtime's own targetNodes is a
// member and does not come from this pool.
RGUITargetNodes* RGUIAnimators::TakeNodeDic() {
    return Pools().nodeDicPool.Get();
}

void RGUIAnimators::ReturnNodeDic(RGUITargetNodes* nodes) {
    Pools().nodeDicPool.Release(nodes);
}

void RGUIAnimatorParameter::SetParameterData(std::string_view paraName, int hash, int type, float fval, int ival,
                                             bool bval) {
    name = paraName;
    nameHash = hash;
    paraType = type;
    floatValue = fval;
    intValue = ival;
    // Triggers share boolValue with bools but start unset, whatever default the data gives: a
    // trigger with bval true is stored as false.
    boolValue = type == static_cast<int>(RGUIAnimatorParameterType::Trigger) ? false : bval;
}

// The layer.

void RGUIAnimatorLayer::SetLayerData(RGUIAnimatorRuntime* owner, const RGUIAnimatorLayerData* layerData,
                                     int indexInList) {
    ownerAnimator = owner;
    layerCfg = layerData;
    layerIndex = indexInList;
    // The layer that the data numbers 0 has weight 1 even if its configured weight is 0, and
    // SetLayerWeight refuses to change it. The test uses the index in the data, not indexInList.
    weight = layerData->stateMachineData.layerIndex == 0 ? 1 : layerData->weight;
}

void RGUIAnimatorLayer::Clear() {
    stateMachineStatus = LayerRunStatus::Init;
    currStateCfg = nullptr;
    nextStateCfg = nullptr;
    layerCfg = nullptr;
    currTime = 0;
    nextStateCrossFadeTime = 0;
    currClip = nullptr;
    // ownClip is a member of the layer, so it is cleared in place; the other runtimes were taken
    // from RGUIAnimationClips and go back there. This has to come before the map is emptied, as
    // the map is the layer's record of what it holds.
    for (const auto& [hash, clip] : stateClipDic)
        clip == &ownClip ? ownClip.Clear() : RGUIAnimationClips::ReturnRuntime(clip);
    stateClipDic.clear();
    // A null owner also tells TriggerAction and TryPerformState, if they are still running further
    // up the call stack, that the layer was released by a listener.
    ownerAnimator = nullptr;
    weight = 0;
    layerIndex = 0;
}

// Unlike Clear, this keeps the owner, configuration, weight and prepared clips. With no current
// state left, the next evaluation enters the default state again and can reuse its cached clip.
void RGUIAnimatorLayer::OnReset() {
    stateMachineStatus = LayerRunStatus::Init;
    nextStateCfg = nullptr;
    if (currClip) currClip->OnRest();
    currTime = 0;
    nextStateCrossFadeTime = 0;
    currStateCfg = nullptr;
    currClip = nullptr;
}

void RGUIAnimatorLayer::SetLayerWeight(float value) {
    if (layerCfg && layerCfg->stateMachineData.layerIndex != 0) weight = value;
}

bool RGUIAnimatorLayer::HasState(int shortNameHash) const {
    // A state without a clip asset is reported as absent here, although StartState can still enter
    // it with the empty clip.
    const RGUIAnimatorStateData* state = layerCfg ? layerCfg->stateMachineData.GetStateData(shortNameHash) : nullptr;
    return state && !state->clipAssetName.empty();
}

float RGUIAnimatorLayer::OverrideLengthOr(const RGUIAnimatorStateData& state, float fallback) const {
    // Overrides are keyed by the hash of the original clip's GUID. With an override length of 2.5
    // and a fallback of 1, the result is 2.5.
    const RGUIOverrideClipItem* item = ownerAnimator->FindOverride(state.clipGUIDHash);
    return item ? item->overrideLength : fallback;
}

float RGUIAnimatorLayer::GetAnimationClipLength(std::string_view clipName) const {
    const RGUIAnimatorStateData* state = layerCfg->stateMachineData.GetStateDataByClipName(clipName);
    // A result of 0 means the clip is not in this layer; the runtime's search relies on that to
    // move on to the next one.
    return state ? OverrideLengthOr(*state, state->clipLength) : 0;
}

bool RGUIAnimatorLayer::StartState(RGUIAnimatorKey state, float crossFadeTime, bool isNormalizeTime) {
    // This replaces any state still pending. If the key is not found in this layer, the pending
    // state is dropped and the current one plays on.
    nextStateCfg = state.Find(layerCfg->stateMachineData);
    nextStateCrossFadeTime = crossFadeTime;
    if (isNormalizeTime && nextStateCfg)
        nextStateCrossFadeTime *= OverrideLengthOr(*nextStateCfg, nextStateCfg->clipLength);
    TryPerformState();
    // True means the state is still waiting for its clip. False covers both a state that has
    // started and one the layer does not have, so it is not a sign of failure.
    return nextStateCfg != nullptr;
}

void RGUIAnimatorLayer::TryPerformState() {
    RGUIAnimationClipRuntime* clip = PrepareCurrentClip();
    // Without a clip nextStateCfg stays set, and EvaluateStateMachine tries again on its next call
    // while the old state keeps playing.
    if (!clip) return;
    // The request is taken out before any event is sent. If it were cleared afterwards, a state
    // requested by a listener would be lost.
    const RGUIAnimatorStateData* state = std::exchange(nextStateCfg, nullptr);
    currClip = clip;
    currStateCfg = state;
    currTime = 0;
    // The clip may come from the cache and have been played before, so it is rewound.
    clip->JumpToFrame(0);
    stateMachineStatus = LayerRunStatus::Running;
    TriggerAction(state->enterActions);
    // A listener may have released or reset the animator.
    if (!ownerAnimator || !ownerAnimator->animator || currStateCfg != state) return;
    // currClip is already the new clip here, so the multiplier belongs to the new state: a
    // parameter value of 1.5 and a state speed of 2 pass 3. The fade time is handed on here as
    // well, which is why it is reset only afterwards.
    RGUIGPUSkinStateMachineBehaviours::OnStateEnter(*ownerAnimator->animator, state->fullNameHash, layerIndex,
                                                    nextStateCrossFadeTime, GetSpeedMultiplier() * state->speed);
    nextStateCrossFadeTime = 0;
}

RGUIAnimationClipRuntime* RGUIAnimatorLayer::PrepareCurrentClip() {
    if (!nextStateCfg) return nullptr;
    const RGUIAnimatorStateData& state = *nextStateCfg;
    // Each state has one clip runtime per layer, so entering a state again neither loads nor
    // searches for nodes.
    if (const auto cached = stateClipDic.find(state.shortNameHash); cached != stateClipDic.end()) return cached->second;

    Ref<RGUIAnimationClip> clip;
    // If either name is missing, the state gets the empty clip, so it can still be entered, send
    // its events and test its transitions.
    const bool isEmpty = state.clipABName.empty() || state.clipAssetName.empty();
    if (isEmpty) {
        clip = RGUIAnimationClip::GetEmptyClip();
    } else {
        clip = static_cast<RGUIAnimationClip*>(RGUIAnimationClipPools::Instance().TryGetOrLoadClip(
            state.clipABName, state.clipAssetName, LoadPriority::RenderSync, true));
    }
    if (!clip) return nullptr;

    // Taken only once the clip is there, so the early return above has nothing to give back.
    RGUIAnimationClipRuntime* runtime = TakeClipRuntime();
    runtime->Initialize(clip);
    runtime->speed = state.speed;
    runtime->speedMultiplierHashName = state.speedMultiplierHashName;
    if (!isEmpty) {
        // So that returning the runtime gives back the clip reference taken above.
        runtime->abName = state.clipABName;
        runtime->assetName = state.clipAssetName;
    }
    RGUINode* root = ownerAnimator->GetTargetNode();
    // The node table belongs to the runtime and is shared by its layers; each newly prepared clip
    // is searched for under the animator's node.
    if (root) ownerAnimator->targetNodes.Search(*clip, *root);
    runtime->SetTargetNodes(&ownerAnimator->targetNodes);
    // Overrides reach a clip runtime only when it is created. Data set after a state was first
    // prepared does not change that state's cached clip.
    if (const RGUIOverrideClipItem* item = ownerAnimator->FindOverride(state.clipGUIDHash)) {
        runtime->SetOverrideLength(item->overrideLength);
        runtime->SetOverrideWrapMode(item->overrideWrapMode);
    }
    stateClipDic.emplace(state.shortNameHash, runtime);
    return runtime;
}

RGUIAnimationClipRuntime* RGUIAnimatorLayer::TakeClipRuntime() {
    // The first state prepared uses the layer's own clip runtime and later ones take theirs from
    // RGUIAnimationClips, so a layer with one state needs no extra runtime. The map alone shows
    // whether ownClip is in use.
    const bool isOwnHeld =
        std::ranges::any_of(stateClipDic, [&](const auto& entry) { return entry.second == &ownClip; });
    return isOwnHeld ? RGUIAnimationClips::TakeRuntime() : &ownClip;
}

float RGUIAnimatorLayer::GetSpeedMultiplier() const {
    // A hash of 0 means the state has no multiplier parameter. A non-zero hash that matches no
    // parameter yields 0 from GetFloat, not 1.
    if (!currClip || currClip->speedMultiplierHashName == 0) return 1;
    return ownerAnimator->GetFloat(currClip->speedMultiplierHashName);
}

void RGUIAnimatorLayer::EvaluateStateMachine(float deltaTime) {
    if (nextStateCfg) TryPerformState();
    // An ended layer stays idle until a state is started on it or it is reset. Pending states are
    // tried first, so a Play request can revive it.
    if (stateMachineStatus == LayerRunStatus::End) return;
    if (!currStateCfg) {
        // While a requested state waits for its clip, the default state must not start, as
        // StartState would overwrite the request.
        if (nextStateCfg || !layerCfg) return;
        StartState(layerCfg->stateMachineData.defaultStateNameHash, 0, false);
        if (!currStateCfg) return;
    }
    if (!currClip) return;

    currClip->EvaluateAnimation(deltaTime, GetSpeedMultiplier());
    // deltaTime already includes the runtime's speed, while the state's speed multiplier is passed
    // to the clip alone and does not advance currTime.
    currTime += deltaTime;
    // Kept in a local because exit listeners may change currStateCfg, while the configuration it
    // points to stays in place.
    const RGUIAnimatorStateData* state = currStateCfg;
    if (state->transitionDatas.empty()) return;

    // Not wrapped: after two rounds of a looping clip it is 2.
    const float length = currClip->GetLength();
    // With a clip length of 2 and a currTime of 5 this is 2.5, so an exit time above 1 waits for
    // later rounds.
    const float normalizedTime = currTime / length;
    // List order is priority: the first transition that passes is taken, and at most one is taken
    // per call.
    for (const RGUIAnimatorTransitionData& transition : state->transitionDatas) {
        if (!CheckTransition(transition, normalizedTime)) continue;
        TriggerAction(state->exitActions);
        if (ownerAnimator && ownerAnimator->animator)
            RGUIGPUSkinStateMachineBehaviours::OnStateExit(*ownerAnimator->animator, state->fullNameHash, layerIndex);
        // A listener may have reset the layer; a state it played gives way to the transition's own destination.
        if (stateMachineStatus != LayerRunStatus::Running) return;
        if (transition.isDestExit) {
            // With the status End, GetCurrentAnimatorStateInfo returns an empty record for this
            // layer.
            stateMachineStatus = LayerRunStatus::End;
            currStateCfg = nullptr;
            currClip = nullptr;
        } else {
            StartState(transition.destStateNameHash, transition.duration, false);
        }
        return;
    }
}

const RGUIAnimatorParameterData* RGUIAnimatorLayer::FindParameterCfg(const RGUIAnimatorConditionData& condition) const {
    const std::vector<RGUIAnimatorParameterData>& parameters = ownerAnimator->controllerCfg->parameterDatas;
    const int index = condition.parameterIndex;
    // An index outside the list gives null, which CheckTransition treats as a condition to skip.
    return index >= 0 && index < std::ssize(parameters) ? &parameters[index] : nullptr;
}

bool RGUIAnimatorLayer::CheckTransition(const RGUIAnimatorTransitionData& transition, float normalizedTime) {
    // An exit time of 0.9 blocks at 0.5 and passes at 1.2. A transition with neither exit time nor
    // conditions passes on the first check.
    if (transition.hasExitTime && transition.exitTime > normalizedTime) return false;
    if (transition.conditionDatas.empty() || ownerAnimator->controllerCfg->parameterDatas.empty()) return true;
    using Mode = RGUIAnimatorConditionMode;
    using Type = RGUIAnimatorParameterType;
    for (const RGUIAnimatorConditionData& condition : transition.conditionDatas) {
        const RGUIAnimatorParameterData* parameter = FindParameterCfg(condition);
        if (!parameter) continue;
        const auto mode = static_cast<Mode>(condition.mode);
        const float threshold = condition.threshold;
        // A mode that does not apply to the parameter's type leaves this true, so Greater on a
        // bool parameter does not block the transition.
        bool holds = true;
        switch (static_cast<Type>(parameter->paraType)) {
            case Type::Float: {
                // The configuration supplies the type and hash; the value comes from the runtime's
                // live parameter.
                const float value = ownerAnimator->GetFloat(parameter->nameHash);
                if (mode == Mode::Greater) holds = value > threshold;
                if (mode == Mode::Less) holds = value < threshold;
                if (mode == Mode::Equals) holds = Approximately(value, threshold);
                if (mode == Mode::NotEqual) holds = !Approximately(value, threshold);
                break;
            }
            case Type::Int: {
                // Compared as float because thresholds are floats: 3 is greater than 2.5. Integers
                // beyond 16777216 may be rounded by the conversion.
                const auto value = static_cast<float>(ownerAnimator->GetInteger(parameter->nameHash));
                if (mode == Mode::Greater) holds = value > threshold;
                if (mode == Mode::Less) holds = value < threshold;
                if (mode == Mode::Equals) holds = value == threshold;
                if (mode == Mode::NotEqual) holds = value != threshold;
                break;
            }
            case Type::Bool: {
                const bool value = ownerAnimator->GetBool(parameter->nameHash);
                if (mode == Mode::If) holds = value;
                if (mode == Mode::IfNot) holds = !value;
                break;
            }
            case Type::Trigger: {
                // Reading a trigger clears it, whether or not the transition then holds.
                const bool value = ownerAnimator->GetTrigger(parameter->nameHash);
                if (mode == Mode::If) holds = value;
                if (mode == Mode::IfNot) holds = !value;
                break;
            }
        }
        // Stopping here leaves later triggers unread and still set. With a failing float condition
        // before a trigger the trigger survives; in the opposite order it is used up.
        if (!holds) return false;
    }
    return true;
}

void RGUIAnimatorLayer::TriggerAction(const std::vector<RGUIAnimatorAction>& actions) {
    for (const RGUIAnimatorAction& action : actions) {
        // Checked before each action because the listener of the previous one may have cleared
        // this layer.
        if (!ownerAnimator) return;
        ownerAnimator->DispatchEvent(action.eventName, action.eventParam);
    }
}

// The runtime.

void RGUIAnimatorRuntime::SetControllerData(const RGUIAnimatorControllerData* data) {
    controllerCfg = data;
    if (!data || data->layerDatas.empty()) return;
    for (const RGUIAnimatorLayerData& layerData : data->layerDatas) {
        // The first layer is the embedded baseLayer, so a controller with one layer takes none
        // from the pool. This expects an empty layer list, as Clear leaves it.
        RGUIAnimatorLayer* layer = layers.empty() ? &baseLayer : Pools().layerPool.Get();
        // Layers store this address, so a runtime must not be moved or copied while it holds
        // layers.
        layer->SetLayerData(this, &layerData, static_cast<int>(layers.size()));
        layers.push_back(layer);
    }
    BuildParameters();
    speed = 1;
    initialized = true;
}

void RGUIAnimatorRuntime::BuildParameters() {
    for (const RGUIAnimatorParameterData& data : controllerCfg->parameterDatas) {
        RGUIAnimatorParameter* parameter = Pools().parameterPool.Get();
        parameter->SetParameterData(data.paraName, data.nameHash, data.paraType, data.defaultFloat, data.defaultInt,
                                    data.defaultBool);
        cachedParams.push_back(parameter);
        // On a duplicate hash the first parameter answers lookups. The duplicate stays in
        // cachedParams, the list from which parameters are released, so it is still returned to
        // the pool.
        cachedParamDic.try_emplace(data.nameHash, parameter);
    }
}

void RGUIAnimatorRuntime::ReleaseParameters() {
    for (RGUIAnimatorParameter* parameter : cachedParams) Pools().parameterPool.Release(parameter);
    cachedParams.clear();
    cachedParamDic.clear();
}

void RGUIAnimatorRuntime::SetOverrideData(const std::vector<RGUIOverrideClipItem>& overrideDatas) {
    if (overrideDatas.empty()) return;
    if (!overrideItemDic) overrideItemDic = Pools().overrideClipDicPool.Get();
    // The first override for a clip wins, across calls too; a later item with the same
    // originGUIDHash is ignored.
    for (const RGUIOverrideClipItem& item : overrideDatas) overrideItemDic->try_emplace(item.originGUIDHash, item);
}

const RGUIOverrideClipItem* RGUIAnimatorRuntime::FindOverride(int clipGUIDHash) const {
    if (!overrideItemDic) return nullptr;
    const auto found = overrideItemDic->find(clipGUIDHash);
    return found == overrideItemDic->end() ? nullptr : &found->second;
}

RGUINode* RGUIAnimatorRuntime::GetTargetNode() const {
    return animator ? animator->GetNode() : nullptr;
}

void RGUIAnimatorRuntime::Evaluate(float deltaTime) {
    if (!initialized) return;
    // From the last layer down, so that where two layers drive one property the first writes last.
    for (int i = GetLayerCount() - 1; i >= 0; --i) {
        // A listener may have cleared this runtime.
        if (i >= GetLayerCount()) break;
        RGUIAnimatorLayer* layer = i == 0 ? &baseLayer : layers[i];
        // A layer at weight 0 is frozen: its time stands still and it neither changes state nor
        // sends events. At speed 0.5, a deltaTime of 0.1 advances the others by 0.05.
        if (layer->GetLayerWeight() > 0) layer->EvaluateStateMachine(speed * deltaTime);
    }
}

void RGUIAnimatorRuntime::OnReset() {
    for (RGUIAnimatorLayer* layer : layers) layer->OnReset();
    if (!controllerCfg) return;
    // Rebuilding puts parameters back to their defaults but may use different objects, so pointers
    // from FindParameter must not be kept across a reset. Speed, layer weights and overrides are
    // not touched.
    ReleaseParameters();
    BuildParameters();
}

void RGUIAnimatorRuntime::Clear() {
    initialized = false;
    speed = 1;
    controllerCfg = nullptr;
    animator = nullptr;
    // The list is emptied before its layers are released, so an Evaluate loop further up the stack
    // finds none left. baseLayer is a member and must not enter the pool.
    for (RGUIAnimatorLayer* layer : std::exchange(layers, {}))
        layer == &baseLayer ? baseLayer.Clear() : Pools().layerPool.Release(layer);
    ReleaseParameters();
    if (overrideItemDic) Pools().overrideClipDicPool.Release(std::exchange(overrideItemDic, nullptr));
    // Clip runtimes hold a pointer to this table, so it is cleared after the layers have given
    // them up.
    targetNodes.Clear();
}

void RGUIAnimatorRuntime::Play(RGUIAnimatorKey state, int layer, float time, bool isNormalizeTime) {
    if (layer < 0) {
        // Up to the first layer that has to wait for the state's clip.
        for (int i = 0; i < GetLayerCount(); ++i)
            if (layers[i]->StartState(state, time, isNormalizeTime)) break;
    } else if (layer < GetLayerCount()) {
        layers[layer]->StartState(state, 0, false);
    }
}

RGUIAnimatorParameter* RGUIAnimatorRuntime::FindParameter(int hash) const {
    const auto found = cachedParamDic.find(hash);
    // Setters ignore an unknown hash, and getters then return false or 0.
    return found == cachedParamDic.end() ? nullptr : found->second;
}

void RGUIAnimatorRuntime::SetBool(int hash, bool value) {
    if (RGUIAnimatorParameter* parameter = FindParameter(hash)) parameter->boolValue = value;
}
void RGUIAnimatorRuntime::SetFloat(int hash, float value) {
    if (RGUIAnimatorParameter* parameter = FindParameter(hash)) parameter->floatValue = value;
}
void RGUIAnimatorRuntime::SetInteger(int hash, int value) {
    if (RGUIAnimatorParameter* parameter = FindParameter(hash)) parameter->intValue = value;
}
void RGUIAnimatorRuntime::SetTrigger(int hash) {
    // By hash the parameter's type is not checked; triggers and bools are the same flag, and what
    // differs is that GetTrigger clears it.
    SetBool(hash, true);
}
void RGUIAnimatorRuntime::ResetTrigger(int hash) {
    SetBool(hash, false);
}
bool RGUIAnimatorRuntime::GetBool(int hash) const {
    const RGUIAnimatorParameter* parameter = FindParameter(hash);
    return parameter && parameter->boolValue;
}
float RGUIAnimatorRuntime::GetFloat(int hash) const {
    const RGUIAnimatorParameter* parameter = FindParameter(hash);
    return parameter ? parameter->floatValue : 0;
}
int RGUIAnimatorRuntime::GetInteger(int hash) const {
    const RGUIAnimatorParameter* parameter = FindParameter(hash);
    return parameter ? parameter->intValue : 0;
}
bool RGUIAnimatorRuntime::GetTrigger(int hash) {
    RGUIAnimatorParameter* parameter = FindParameter(hash);
    // Set once, a trigger reads true the first time and false after that, until it is set again.
    return parameter && std::exchange(parameter->boolValue, false);
}

RGUIAnimatorParameter* RGUIAnimatorRuntime::FindParameter(std::string_view name, RGUIAnimatorParameterType kind) {
    // The table is shared by all runtimes, so a name is expected to have the same hash in every
    // controller.
    auto& known = Pools().paramStrToHashDict;
    // A name known from any runtime goes by its hash, whatever the kind here.
    if (const auto found = known.find(std::string(name)); found != known.end()) return FindParameter(found->second);
    for (RGUIAnimatorParameter* parameter : cachedParams) {
        // The kind matters only until the name is known. Once "Jump" has been found as a trigger,
        // a by-name float call reaches that same parameter and uses its floatValue. Names not
        // found are not remembered and are searched for again on each call.
        if (parameter->paraType != static_cast<int>(kind) || parameter->name != name) continue;
        known.emplace(std::string(name), parameter->nameHash);
        return parameter;
    }
    return nullptr;
}

void RGUIAnimatorRuntime::SetBool(std::string_view name, bool value) {
    if (RGUIAnimatorParameter* parameter = FindParameter(name, RGUIAnimatorParameterType::Bool))
        parameter->boolValue = value;
}
void RGUIAnimatorRuntime::SetFloat(std::string_view name, float value) {
    if (RGUIAnimatorParameter* parameter = FindParameter(name, RGUIAnimatorParameterType::Float))
        parameter->floatValue = value;
}
void RGUIAnimatorRuntime::SetInteger(std::string_view name, int value) {
    if (RGUIAnimatorParameter* parameter = FindParameter(name, RGUIAnimatorParameterType::Int))
        parameter->intValue = value;
}
void RGUIAnimatorRuntime::SetTrigger(std::string_view name) {
    if (RGUIAnimatorParameter* parameter = FindParameter(name, RGUIAnimatorParameterType::Trigger))
        parameter->boolValue = true;
}
void RGUIAnimatorRuntime::ResetTrigger(std::string_view name) {
    if (RGUIAnimatorParameter* parameter = FindParameter(name, RGUIAnimatorParameterType::Trigger))
        parameter->boolValue = false;
}
bool RGUIAnimatorRuntime::GetBool(std::string_view name) {
    const RGUIAnimatorParameter* parameter = FindParameter(name, RGUIAnimatorParameterType::Bool);
    return parameter && parameter->boolValue;
}
float RGUIAnimatorRuntime::GetFloat(std::string_view name) {
    const RGUIAnimatorParameter* parameter = FindParameter(name, RGUIAnimatorParameterType::Float);
    return parameter ? parameter->floatValue : 0;
}
int RGUIAnimatorRuntime::GetInteger(std::string_view name) {
    const RGUIAnimatorParameter* parameter = FindParameter(name, RGUIAnimatorParameterType::Int);
    return parameter ? parameter->intValue : 0;
}

void RGUIAnimatorRuntime::SetLayerWeight(int layer, float weight) {
    // A layer index out of range is ignored; the getters below answer 0 and Init for one.
    if (layer >= 0 && layer < GetLayerCount()) layers[layer]->SetLayerWeight(weight);
}

float RGUIAnimatorRuntime::GetLayerWeight(int layer) const {
    return layer >= 0 && layer < GetLayerCount() ? layers[layer]->GetLayerWeight() : 0;
}

LayerRunStatus RGUIAnimatorRuntime::GetLayerStatus(int layer) const {
    return layer >= 0 && layer < GetLayerCount() ? layers[layer]->GetStatus() : LayerRunStatus::Init;
}

bool RGUIAnimatorRuntime::HasState(int layerIndex, int shortNameHash) const {
    // A negative index means the first layer here, whereas in Play it means trying several layers.
    const int layer = std::max(layerIndex, 0);
    return layer < GetLayerCount() && layers[layer]->HasState(shortNameHash);
}

RGUIAnimatorStateInfo RGUIAnimatorRuntime::GetCurrentAnimatorStateInfo(int layerIndex) const {
    const int index = std::max(layerIndex, 0);
    RGUIAnimatorStateInfo info;
    // For a missing or ended layer the record keeps its default values. While a new state waits
    // for its clip, the one still playing is reported.
    if (index >= GetLayerCount() || layers[index]->GetStatus() == LayerRunStatus::End) return info;
    const RGUIAnimatorLayer& layer = *layers[index];
    if (const RGUIAnimatorStateData* state = layer.GetCurrentStateCfg()) {
        info.stateName = state->stateName;
        info.fullPathHash = state->fullNameHash;
        info.shortNameHash = state->shortNameHash;
    }
    if (const RGUIAnimationClipRuntime* clip = layer.GetCurrentStateClip()) {
        constexpr int kLoop = 2;
        info.length = clip->GetLength();
        // This is the state's own speed, without the multiplier parameter or the runtime's speed.
        info.speed = clip->speed;
        info.loop = clip->GetWrapMode() == kLoop;
    }
    return info;
}

float RGUIAnimatorRuntime::GetAnimationClipLength(std::string_view clipName) const {
    for (const RGUIAnimatorLayer* layer : layers)
        if (const float length = layer->GetAnimationClipLength(clipName); length > 0) return length;
    return 0;
}

RGUISignalHandle* RGUIAnimatorRuntime::ListenEvent(std::string_view evt, RGUISignal::Callback complete) {
    RGUINode* node = GetTargetNode();
    // The dispatcher is added to the node on the first subscription. Without an animator or node
    // there is nothing to listen on and the result is null.
    auto* dispatcher = node ? node->GetOrAddCom<RGUIAnimatorEventDispatcher>() : nullptr;
    return dispatcher ? dispatcher->ListenEvent(evt, std::move(complete), false) : nullptr;
}

void RGUIAnimatorRuntime::WaitEvent(std::string_view evt, RGUISignal::Callback complete) {
    RGUINode* node = GetTargetNode();
    if (auto* dispatcher = node ? node->GetOrAddCom<RGUIAnimatorEventDispatcher>() : nullptr)
        dispatcher->WaitEvent(evt, std::move(complete));
}

RGUISignalHandle* RGUIAnimatorRuntime::SetEventCallback(std::string_view evt, RGUISignal::Callback complete) {
    RGUINode* node = GetTargetNode();
    auto* dispatcher = node ? node->GetOrAddCom<RGUIAnimatorEventDispatcher>() : nullptr;
    return dispatcher ? dispatcher->SetEventCallback(evt, std::move(complete)) : nullptr;
}

void RGUIAnimatorRuntime::DispatchEvent(std::string_view evtName, std::string_view evtParam) {
    RGUINode* node = GetTargetNode();
    // Listeners are given a state record as the host's events give one; here it is all zero.
    static const host::AnimatorStateInfo kNoState;
    // Uses GetCom rather than GetOrAddCom: a node without a dispatcher has had no subscription
    // through this runtime, so the event is dropped and no component is created.
    if (auto* dispatcher = node ? node->GetCom<RGUIAnimatorEventDispatcher>() : nullptr)
        dispatcher->DispatchEvent(evtName, evtParam, &kNoState);
}

}  // namespace skiff
