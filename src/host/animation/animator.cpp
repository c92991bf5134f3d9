/*
 * Plays the state machines of animator controllers and writes the resulting pose to the
 * transforms. A shared list of enabled animators is stepped from the loop's Animate and Fixed
 * phases; each Update advances the layers, fires clip events and behaviours, takes transitions,
 * then samples and blends the layers. Runtime layers and parameters are rebuilt lazily: a changed
 * controller only sets needsRestart, and the next write or update runs Restart before touching
 * them. Listeners may replay, swap or destroy the animator in mid-step, so each layer carries a
 * generation number, and code that has called out checks it before going on.
 */
#include "host/animation/animator.h"

#include <algorithm>
#include <cmath>

#include "host/base/log.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"

namespace skiff::host {

/// The animators that advance themselves, in the order they were enabled.
struct AnimatorsState {
    // Plain pointers that own nothing. OnEnable adds an animator, and OnDisable and OnRemoved both
    // erase it, so that no entry outlives its animator.
    std::vector<Animator*> enabled;
    // Kept between frames, so that stepping allocates nothing once warm.
    std::vector<Ref<Animator>> stepping;

    // The listeners capture this, which stays valid because the one instance is a function-local
    // static that is never moved. The fixed step passes 0 as unscaled time, since the animators it
    // lets through never read it.
    AnimatorsState() {
        Loop::On(FramePhase::Animate).Add([this] { Step(false, Time::GetDeltaTime(), Time::GetUnscaledDeltaTime()); });
        Loop::On(FramePhase::Fixed).Add([this] { Step(true, Time::GetFixedDeltaTime(), 0); });
    }

    /// A listener may enable, disable or destroy any animator, so the step walks a copy that holds each one.
    void Step(bool isFixed, float deltaTime, float unscaledDeltaTime) {
        stepping.assign(enabled.begin(), enabled.end());
        for (const Ref<Animator>& animator : stepping) {
            // An animator disabled by an earlier one in this same step is skipped here. One
            // enabled during the step is not in the copy and waits for the next.
            if (!animator || !animator->IsActiveAndEnabled()) continue;
            const AnimatorUpdateMode mode = animator->GetUpdateMode();
            // An animator is stepped by one of the two phases, never both: AnimatePhysics runs
            // only when isFixed is true, and the other modes only when it is false.
            if ((mode == AnimatorUpdateMode::AnimatePhysics) != isFixed) continue;
            animator->Update(mode == AnimatorUpdateMode::UnscaledTime ? unscaledDeltaTime : deltaTime);
        }
        // Drops the references at once, so that the list does not keep a destroyed animator alive
        // until the next frame, while the vector keeps its capacity.
        stepping.clear();
    }

    // Built on first use, so the loop listeners are added when the first animator is enabled or
    // taken away.
    static AnimatorsState& Get() {
        static AnimatorsState state;
        return state;
    }
};

namespace {

// The tolerance grows with the numbers: 1000 and 1000.0005 are equal, as the allowance is 0.001,
// but 0 and 1e-7 are not. The tiny floor is what makes two zeros equal, since 0 < 0 would fail.
bool Approximately(float a, float b) {
    constexpr float kRelative = 1e-6f;
    return std::abs(a - b) < std::max(kRelative * std::max(std::abs(a), std::abs(b)), 8 * 1.401298e-45f);
}

/// A looping clip passes its events once a round; beyond this many rounds in one step they are not worth firing.
constexpr int kMostRoundsOfEvents = 4;

}  // namespace

// Accepts the full path or the short name, so two states that share a short name both match it;
// only the path tells them apart.
bool AnimatorStateInfo::IsName(std::string_view name) const {
    const int hash = StringToHash(name);
    return hash == fullPathHash || hash == shortNameHash;
}

bool AnimatorStateInfo::IsTag(std::string_view tag) const {
    return StringToHash(tag) == tagHash;
}

Animator::Animator() = default;

Animator::~Animator() = default;

void Animator::SetRuntimeAnimatorController(Ref<RuntimeAnimatorController> value) {
    // The references must match both as they compare and in the pointers underneath before the
    // call counts as no change.
    if (controller == value && controller.GetEvenIfDestroyed() == value.GetEvenIfDestroyed()) return;
    controller = std::move(value);
    controllerVersion = controller ? controller->GetVersion() : 0;
    // Layers and parameters still have the old controller's shape, so they must not be indexed by
    // the new one until Restart has run.
    needsRestart = true;
    // A behaviour may be the one that changed the controller, so the old ones are kept until the update is over.
    for (OwnedBehaviour& owned : behaviours) retiredBehaviours.push_back(std::move(owned.instance));
    behaviours.clear();
    // Must follow both the new assignment and the clear, as it reads the current controller and
    // appends to the list.
    MakeBehaviours();
    Rebind();
}

void Animator::SetAvatar(Ref<Avatar> value) {
    avatar = std::move(value);
    Rebind();
}

// Touches only the link to the transforms; states, times and parameters carry on. It has to run
// again whenever the avatar changes, as the avatar is one of its inputs.
void Animator::Rebind() {
    binding.Bind(GetTransform(), avatar.Get());
}

namespace {

/// A controller made in code skips the load's check of its behaviours' fields: one that cannot be read is logged and
/// left out, rather than stopping the animator.
std::unique_ptr<StateMachineBehaviour> MakeBehaviour(const AnimatorState& state, std::size_t index) {
    try {
        return StateMachineBehaviour::Create(state.behaviours[index], state.FieldsOfBehaviour(index));
    } catch (const DamagedAsset& error) {
        Log::Error("behaviour {0} of state {1}: {2}", state.behaviours[index], state.name, error.what());
        // Null makes the caller add no entry, so the entries in behaviours can be called without a
        // check. Other kinds of exception are not caught.
        return nullptr;
    }
}

}  // namespace

// Makes one instance per listed behaviour for this animator alone, tagged with the layer and state
// indices that the notify loops compare. The list order is also the call order among behaviours of
// one state.
void Animator::MakeBehaviours() {
    const AnimatorController* data = Data();
    if (!data) return;
    const std::span<const AnimatorControllerLayer> controllerLayers = data->GetLayers();
    for (std::size_t layer = 0; layer < controllerLayers.size(); ++layer) {
        const std::vector<AnimatorState>& states = controllerLayers[layer].states;
        for (std::size_t state = 0; state < states.size(); ++state) {
            const AnimatorState& source = states[state];
            for (std::size_t i = 0; i < source.behaviours.size(); ++i) {
                if (auto instance = MakeBehaviour(source, i))
                    behaviours.push_back({static_cast<int>(layer), static_cast<int>(state), std::move(instance)});
            }
        }
    }
}

std::span<const AnimatorControllerParameter> Animator::GetParameters() const {
    const AnimatorController* data = Data();
    return data ? data->GetParameters() : std::span<const AnimatorControllerParameter>();
}

// The index found serves both the controller's definitions and the runtime values, which
// ResetParameters builds in the same order. The second bound matters before the first Restart: the
// values are still empty, so the lookup gives -1 instead of an index past the end. With equal
// hashes the first wins.
int Animator::FindParameter(int hash) const {
    const std::span<const AnimatorControllerParameter> definitions = GetParameters();
    for (std::size_t i = 0; i < definitions.size() && i < parameters.size(); ++i)
        if (definitions[i].nameHash == hash) return static_cast<int>(i);
    return -1;
}

// An unknown parameter reads as 0. The type is not checked: a float, an int and a bool have
// separate slots, and nothing is converted between them.
float Animator::GetFloat(int hash) const {
    const int index = FindParameter(hash);
    return index < 0 ? 0 : parameters[index].floatValue;
}

void Animator::SetFloat(int hash, float value) {
    // Restart resets the parameters to their defaults, so it must come before the write; otherwise
    // the next Update would run it and wipe the new value.
    if (needsRestart) Restart();
    if (const int index = FindParameter(hash); index >= 0) parameters[index].floatValue = value;
}

int Animator::GetInteger(int hash) const {
    const int index = FindParameter(hash);
    return index < 0 ? 0 : parameters[index].intValue;
}

void Animator::SetInteger(int hash, int value) {
    if (needsRestart) Restart();
    if (const int index = FindParameter(hash); index >= 0) parameters[index].intValue = value;
}

bool Animator::GetBool(int hash) const {
    const int index = FindParameter(hash);
    return index >= 0 && parameters[index].boolValue;
}

// Triggers live in the same bool slot, which is where ConditionsHold reads them and
// ConsumeTriggers clears them.
void Animator::SetBool(int hash, bool value) {
    if (needsRestart) Restart();
    if (const int index = FindParameter(hash); index >= 0) parameters[index].boolValue = value;
}

// Counted from the controller, not from the runtime layers, so it is right even while a restart is
// pending.
int Animator::GetLayerCount() const {
    const AnimatorController* data = Data();
    return data ? static_cast<int>(data->GetLayers().size()) : 0;
}

// The view points into the controller's own data and must not be kept beyond it. A layer inside
// the count implies that Data() is not null.
std::string_view Animator::GetLayerName(int layer) const {
    return layer >= 0 && layer < GetLayerCount() ? std::string_view(Data()->GetLayers()[layer].name) : "";
}

int Animator::GetLayerIndex(std::string_view name) const {
    for (int i = 0; i < GetLayerCount(); ++i)
        if (Data()->GetLayers()[i].name == name) return i;
    return -1;
}

float Animator::GetLayerWeight(int layer) const {
    if (layer < 0 || layer >= GetLayerCount()) return 0;
    if (layer == 0) return 1;
    // While a restart is pending the runtime weights are missing or belong to the previous
    // controller, so the default that Restart will apply is given instead.
    return layer < std::ssize(layers) && !needsRestart ? layers[layer].weight
                                                       : Data()->GetLayers()[layer].defaultWeight;
}

void Animator::SetLayerWeight(int layer, float weight) {
    // Layer 0 is refused because it always counts as weight 1. The weight is stored unclamped; at
    // 0 or below the layer is neither stepped nor blended.
    if (layer <= 0 || layer >= GetLayerCount()) return;
    if (needsRestart) Restart();
    layers[layer].weight = weight;
}

// Null for an index out of range, which includes the negative state of an empty Playback, so
// callers can pass current or next without a check.
const AnimatorState* Animator::StateOf(int layer, int state) const {
    const AnimatorController* data = Data();
    if (!data || layer < 0 || layer >= std::ssize(data->GetLayers())) return nullptr;
    const std::vector<AnimatorState>& states = data->GetLayers()[layer].states;
    return state >= 0 && state < std::ssize(states) ? &states[state] : nullptr;
}

AnimationClip* Animator::ClipOf(int layer, int state) const {
    const AnimatorState* found = StateOf(layer, state);
    // The name is looked up through the assigned controller, not through Data(), so that an
    // override controller's clips can take effect. It cannot be null here, as StateOf found a
    // state in it.
    return found ? controller->GetClip(found->clip) : nullptr;
}

float Animator::LengthOf(int layer, int state) const {
    const AnimationClip* clip = ClipOf(layer, state);
    return clip ? clip->GetLength() : 0;
}

float Animator::StateSpeed(const AnimatorState& state) const {
    // A speed of 2 with a parameter at 0.5 plays at 1. A speed parameter that cannot be found
    // reads as 0, and the state then stands still.
    return state.speed * (state.speedParameterActive ? GetFloat(state.speedParameterHash) : 1);
}

// A layer of 0 or more is checked for range only, so callers must still make sure that the state
// is in it. A layer of -1 gives the first layer that has the state, and other negative numbers
// give -1.
int Animator::ResolveLayer(int layer, int stateHash) const {
    const AnimatorController* data = Data();
    if (!data) return -1;
    const std::span<const AnimatorControllerLayer> controllerLayers = data->GetLayers();
    if (layer >= 0) return layer < std::ssize(controllerLayers) ? layer : -1;
    if (layer != -1) return -1;
    for (std::size_t i = 0; i < controllerLayers.size(); ++i)
        if (controllerLayers[i].FindState(stateHash)) return static_cast<int>(i);
    return -1;
}

bool Animator::HasState(int layer, int stateHash) const {
    const int resolved = ResolveLayer(layer, stateHash);
    return resolved >= 0 && Data()->GetLayers()[resolved].FindState(stateHash);
}

// Puts the runtime data back to the controller's defaults. The fresh layers have no current state,
// which is what makes StepLayer enter the default state on the next update. The loop starts at 1
// because layer 0's weight is not read.
void Animator::Restart() {
    needsRestart = false;
    const AnimatorController* data = Data();
    layers.assign(data ? data->GetLayers().size() : 0, Layer());
    for (std::size_t i = 1; i < layers.size(); ++i) layers[i].weight = data->GetLayers()[i].defaultWeight;
    ResetParameters();
}

void Animator::ResetParameters() {
    parameters.clear();
    // One value per definition, in the same order, as FindParameter relies on. A trigger starts
    // unset even if its default is true.
    for (const AnimatorControllerParameter& definition : GetParameters())
        parameters.push_back({definition.defaultFloat, definition.defaultInt,
                              definition.type != AnimatorControllerParameterType::Trigger && definition.defaultBool});
}

void Animator::Play(int stateHash, int layer, float normalizedTime) {
    const int resolved = ResolveLayer(layer, stateHash);
    if (resolved < 0) return;
    // Comes before StartState, as it replaces the layers and would wipe a state that had just been
    // started.
    if (needsRestart) Restart();
    const int state = Data()->GetLayers()[resolved].IndexOfState(stateHash);
    if (state < 0) return;
    // A time of 0.25 on a 2 second clip starts at 0.5 seconds, and 1.5 starts at 3, which is not
    // wrapped until sampling. A negative time becomes 0.
    StartState(resolved, state, std::max(0.0f, normalizedTime) * LengthOf(resolved, state), 0);
}

void Animator::CrossFade(int stateHash, float normalizedDuration, int layer, float normalizedTimeOffset) {
    const int resolved = ResolveLayer(layer, stateHash);
    if (resolved < 0) return;
    if (needsRestart) Restart();
    const int state = Data()->GetLayers()[resolved].IndexOfState(stateHash);
    if (state < 0) return;
    // The share is of the state being left, as the fade runs over its clip.
    const int from = layers[resolved].current.state;
    // Leaving a 2 second clip, a share of 0.25 gives 0.5 seconds. If the state being left has no
    // clip, the fade comes to 0 and the switch is immediate.
    const float fromLength = from >= 0 ? LengthOf(resolved, from) : LengthOf(resolved, state);
    StartState(resolved, state, std::max(0.0f, normalizedTimeOffset) * LengthOf(resolved, state),
               normalizedDuration * fromLength);
}

void Animator::CrossFadeInFixedTime(int stateHash, float seconds, int layer, float fixedTimeOffset) {
    const int resolved = ResolveLayer(layer, stateHash);
    if (resolved < 0) return;
    if (needsRestart) Restart();
    const int state = Data()->GetLayers()[resolved].IndexOfState(stateHash);
    if (state < 0) return;
    // Offset and fade are already in seconds, so no clip length is involved.
    StartState(resolved, state, std::max(0.0f, fixedTimeOffset), seconds);
}

AnimatorStateInfo Animator::InfoOf(int layer, const Playback& playback) const {
    AnimatorStateInfo info;
    const AnimatorState* state = StateOf(layer, playback.state);
    if (!state) return info;
    info.fullPathHash = state->fullPathHash;
    info.shortNameHash = state->nameHash;
    info.tagHash = state->tagHash;
    info.speed = state->speed;
    info.speedMultiplier = state->speedParameterActive ? GetFloat(state->speedParameterHash) : 1;
    if (const AnimationClip* clip = ClipOf(layer, playback.state)) {
        info.length = clip->GetLength();
        info.loop = clip->IsLooping();
        // Whole rounds are counted, as the time is never wrapped: 5 seconds into a 2 second
        // looping clip gives 2.5.
        info.normalizedTime = info.length > 0 ? playback.time / info.length : 0;
    }
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= std::ssize(layers) || needsRestart) return {};
    return InfoOf(layer, layers[layer].current);
}

// Outside a fade the next playback is empty, and InfoOf then returns a default info.
AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= std::ssize(layers) || needsRestart) return {};
    return InfoOf(layer, layers[layer].next);
}

bool Animator::IsInTransition(int layer) const {
    return layer >= 0 && layer < std::ssize(layers) && !needsRestart && layers[layer].next.state >= 0;
}

std::vector<AnimatorClipInfo> Animator::GetCurrentAnimatorClipInfo(int layer) const {
    std::vector<AnimatorClipInfo> infos;
    if (layer < 0 || layer >= std::ssize(layers) || needsRestart) return infos;
    const Layer& playing = layers[layer];
    if (AnimationClip* clip = ClipOf(layer, playing.current.state)) {
        // The two clip infos of a fade add up to 1: after 0.1 of 0.4 seconds the state being left
        // has 0.75 and the next one 0.25.
        const float fade = playing.next.state >= 0 && playing.fadeDuration > 0
                               ? Clamp01(playing.fadeElapsed / playing.fadeDuration)
                               : 0;
        infos.push_back({clip, 1 - fade});
    }
    return infos;
}

std::vector<AnimatorClipInfo> Animator::GetNextAnimatorClipInfo(int layer) const {
    std::vector<AnimatorClipInfo> infos;
    if (layer < 0 || layer >= std::ssize(layers) || needsRestart) return infos;
    const Layer& playing = layers[layer];
    if (AnimationClip* clip = ClipOf(layer, playing.next.state))
        infos.push_back({clip, playing.fadeDuration > 0 ? Clamp01(playing.fadeElapsed / playing.fadeDuration) : 1});
    return infos;
}

// True while the layer is still in the run that the caller began with. Each StartState raises the
// generation, so a listener that starts another state in the same layer is noticed even if the
// state index is the same. The layer bound is tested before the layer is read.
bool Animator::IsStillThere(int layer, int generation) const {
    return !IsBeingDestroyed() && !needsRestart && Data() && layer < std::ssize(layers) &&
           layers[layer].generation == generation;
}

// The event goes first, then the behaviours of that state, with a check before each call because
// one may swap the controller and empty the list being walked. All of them get the info taken
// beforehand. False means that the caller must leave the layer alone.
bool Animator::NotifyEnter(int layer, const Playback& playback) {
    const int generation = layers[layer].generation;
    const AnimatorStateInfo info = InfoOf(layer, playback);
    stateEntered.Invoke(*this, info, layer);
    for (std::size_t i = 0; i < behaviours.size() && IsStillThere(layer, generation); ++i) {
        if (behaviours[i].layer == layer && behaviours[i].state == playback.state)
            behaviours[i].instance->OnStateEnter(*this, info, layer);
    }
    return IsStillThere(layer, generation);
}

bool Animator::NotifyExit(int layer, const Playback& playback) {
    const int generation = layers[layer].generation;
    const AnimatorStateInfo info = InfoOf(layer, playback);
    stateExited.Invoke(*this, info, layer);
    for (std::size_t i = 0; i < behaviours.size() && IsStillThere(layer, generation); ++i) {
        if (behaviours[i].layer == layer && behaviours[i].state == playback.state)
            behaviours[i].instance->OnStateExit(*this, info, layer);
    }
    return IsStillThere(layer, generation);
}

// Makes a state current at once, or starts a fade to it. Playing C halfway through a fade from A
// to B exits B, exits A and enters C; fading to C exits B and enters C while A goes on as the
// current state. Returns false if a listener took the layer over.
bool Animator::StartState(int layer, int state, float time, float fadeDuration) {
    // A listener may drop the last other reference to this animator, and the code below still uses
    // its members.
    const Ref<Animator> hold(this);
    // Raised before any listener runs, so that callers further up can tell their run is over.
    const int generation = ++layers[layer].generation;
    Layer& playing = layers[layer];
    if (playing.next.state >= 0) {
        // A fade that another replaces leaves its target unfinished.
        const Playback dropped = std::exchange(playing.next, Playback());
        // A listener that started another state here made the newer request, so this one gives
        // way.
        if (!NotifyExit(layer, dropped) || !IsStillThere(layer, generation)) return false;
    }
    // Looked up again, as the listener may have caused the layers to be rebuilt.
    Layer& now = layers[layer];
    // With nothing playing there is nothing to fade from, so the state starts at once whatever the
    // duration.
    if (fadeDuration > 0 && now.current.state >= 0) {
        now.next = {state, time};
        now.fadeDuration = fadeDuration;
        now.fadeElapsed = 0;
        // Enter is announced as the fade begins; the exit of the state being left follows in
        // StepLayer, when the fade ends.
        return NotifyEnter(layer, now.next);
    }
    const Playback left = std::exchange(now.current, Playback{state, time});
    now.fadeDuration = now.fadeElapsed = 0;
    if (left.state >= 0 && !NotifyExit(layer, left)) return false;
    return NotifyEnter(layer, layers[layer].current);
}

// All conditions must hold, and an empty list does. A condition on an unknown parameter, or one
// whose mode does not suit the type, such as Greater on a bool, is passed over as if it held.
bool Animator::ConditionsHold(const AnimatorStateTransition& transition) const {
    const std::span<const AnimatorControllerParameter> definitions = GetParameters();
    for (const AnimatorCondition& condition : transition.conditions) {
        const int index = FindParameter(condition.parameterHash);
        if (index < 0) continue;
        const ParameterValue& value = parameters[index];
        const AnimatorControllerParameterType type = definitions[index].type;
        const float number =
            type == AnimatorControllerParameterType::Int ? static_cast<float>(value.intValue) : value.floatValue;
        const bool isNumber =
            type == AnimatorControllerParameterType::Float || type == AnimatorControllerParameterType::Int;
        bool holds = true;
        switch (condition.mode) {
            case AnimatorConditionMode::If: holds = isNumber || value.boolValue; break;
            case AnimatorConditionMode::IfNot: holds = isNumber || !value.boolValue; break;
            case AnimatorConditionMode::Greater: holds = !isNumber || number > condition.threshold; break;
            case AnimatorConditionMode::Less: holds = !isNumber || number < condition.threshold; break;
            case AnimatorConditionMode::Equals:
                // An int is compared exactly and a float with tolerance: 0.3 and 0.3000001 count
                // as equal.
                holds = !isNumber ||
                        (type == AnimatorControllerParameterType::Int ? number == condition.threshold
                                                                      : Approximately(number, condition.threshold));
                break;
            case AnimatorConditionMode::NotEqual:
                holds = !isNumber ||
                        (type == AnimatorControllerParameterType::Int ? number != condition.threshold
                                                                      : !Approximately(number, condition.threshold));
                break;
        }
        if (!holds) return false;
    }
    return true;
}

void Animator::ConsumeTriggers(const AnimatorStateTransition& transition) {
    // A trigger is spent by the transition that it fires, and only by that one.
    const std::span<const AnimatorControllerParameter> definitions = GetParameters();
    // Called once all conditions have held, so a trigger whose transition failed on another
    // condition stays set for later.
    for (const AnimatorCondition& condition : transition.conditions) {
        const int index = FindParameter(condition.parameterHash);
        if (index >= 0 && definitions[index].type == AnimatorControllerParameterType::Trigger)
            parameters[index].boolValue = false;
    }
}

bool Animator::FireClipEvents(int layer, const Playback& playback, float from, float to) {
    const AnimationClip* clip = ClipOf(layer, playback.state);
    if (!clip || clip->GetEvents().empty() || !(to > from)) return true;
    const int generation = layers[layer].generation;
    const float length = clip->GetLength();
    // Keeps the event list alive while it is walked, as a listener may let go of the clip.
    const Ref<AnimationClip> holdClip(const_cast<AnimationClip*>(clip));
    const bool isLooping = clip->IsLooping() && length > 0;
    const int firstRound = isLooping ? static_cast<int>(std::floor(from / length)) : 0;
    // A step from round 2 to round 50 looks at rounds 2 to 6 and drops the events of the rest. A
    // clip that does not loop has the single round 0.
    const int lastRound =
        isLooping ? std::min(static_cast<int>(std::floor(to / length)), firstRound + kMostRoundsOfEvents) : 0;
    for (int round = firstRound; round <= lastRound; ++round) {
        const float offset = isLooping ? round * length : 0;
        for (const AnimationEvent& event : clip->GetEvents()) {
            const float at = event.time + offset;
            if (!(at > from && at <= to)) continue;
            animationEvent.Invoke(*this, event);
            if (!IsStillThere(layer, generation)) return false;
        }
    }
    return true;
}

// Runs one layer in a fixed order: enter the default state if none is playing, advance the times,
// fire clip events, update behaviours, then either finish a fade or look for a transition. False
// means that a listener took the layer over or the animator went away.
bool Animator::StepLayer(int layer, float deltaTime) {
    if (layers[layer].current.state < 0) {
        const AnimatorControllerLayer& definition = Data()->GetLayers()[layer];
        const int state = definition.IndexOfState(definition.defaultStateHash);
        // A layer without a usable default state stays empty, which is no failure, and is asked
        // again on the next update.
        if (state < 0) return true;
        if (!StartState(layer, state, 0, 0)) return false;
    }
    // Read only now, since entering the default state has just raised it.
    const int generation = layers[layer].generation;
    Layer& playing = layers[layer];
    const AnimatorState* state = StateOf(layer, playing.current.state);
    const float from = playing.current.time;
    playing.current.time += deltaTime * StateSpeed(*state);
    if (playing.next.state >= 0) {
        playing.next.time += deltaTime * StateSpeed(*StateOf(layer, playing.next.state));
        // Fades run on the animator's own step, not on either state's speed, and by its size, so
        // that a fade also ends while playing backwards.
        playing.fadeElapsed += std::abs(deltaTime);
    }
    // During a fade only the clip being left fires events.
    if (!FireClipEvents(layer, layers[layer].current, from, layers[layer].current.time)) return false;

    for (std::size_t i = 0; i < behaviours.size() && IsStillThere(layer, generation); ++i) {
        const OwnedBehaviour& owned = behaviours[i];
        if (owned.layer != layer) continue;
        const Layer& now = layers[layer];
        // In a fade from a state to itself both playbacks have the same index; the behaviour is
        // then updated once, with the current one.
        if (owned.state == now.current.state)
            owned.instance->OnStateUpdate(*this, InfoOf(layer, now.current), layer);
        else if (owned.state == now.next.state)
            owned.instance->OnStateUpdate(*this, InfoOf(layer, now.next), layer);
    }
    if (!IsStillThere(layer, generation)) return false;

    Layer& now = layers[layer];
    if (now.next.state >= 0) {
        // Transitions are not looked at during a fade, so only a direct Play or CrossFade can cut
        // one short.
        if (now.fadeElapsed < now.fadeDuration) return true;
        // The inner exchange empties next, and the outer one makes it current and yields the state
        // that was left.
        const Playback left = std::exchange(now.current, std::exchange(now.next, Playback()));
        now.fadeDuration = now.fadeElapsed = 0;
        return NotifyExit(layer, left);
    }
    const float length = LengthOf(layer, now.current.state);
    // Not wrapped, so an exit time of 0.75 on a looping clip stays met in later rounds. A state
    // without length stays at 0.
    const float normalizedTime = length > 0 ? now.current.time / length : 0;
    // The first transition in list order whose conditions hold is taken.
    for (const AnimatorStateTransition& transition : state->transitions) {
        if (transition.hasExitTime && normalizedTime < transition.exitTime) continue;
        // Without an exit time or a condition a transition would fire at once, every update, for ever.
        if (!transition.hasExitTime && transition.conditions.empty()) continue;
        if (!ConditionsHold(transition)) continue;
        ConsumeTriggers(transition);
        const AnimatorControllerLayer& definition = Data()->GetLayers()[layer];
        const int destination =
            definition.IndexOfState(transition.isExit ? definition.defaultStateHash : transition.destinationHash);
        if (destination < 0) return true;
        // A duration of 0.25 is a quarter of a second when fixed; otherwise it is a quarter of the
        // current clip, 0.5 seconds for a 2 second one.
        const float duration = transition.hasFixedDuration ? transition.duration : transition.duration * length;
        return StartState(layer, destination, 0, duration);
    }
    return true;
}

// Samples one layer into poses, starting from seed, and mixes in the target of a fade. The fade
// buffer is shared by the layers and must already have the size that WritePose gives it.
void Animator::SampleLayer(int layer, std::span<const TransformPose> seed, std::span<TransformPose> poses) {
    const Layer& playing = layers[layer];
    // Compares addresses, not contents: only the base layer is given the rest pose itself, and its
    // angles are stored ready-made. For other seeds they have to be worked out from the rotations.
    const bool isSeededAtRest = seed.data() == binding.GetRestPoses().data();
    const auto sample = [&](const Playback& playback, std::span<TransformPose> into) {
        // Parts that the clip does not drive keep the seed's pose, and a state without a clip
        // yields the seed unchanged.
        std::copy(seed.begin(), seed.end(), into.begin());
        const AnimationClip* clip = ClipOf(layer, playback.state);
        if (!clip) return;
        // The angles of axes that the clip leaves alone come from the pose underneath.
        if (isSeededAtRest) {
            const std::span<const Vector3> restEulers = binding.GetRestEulers();
            eulers.assign(restEulers.begin(), restEulers.end());
        } else {
            eulers.resize(seed.size());
            for (std::size_t i = 0; i < seed.size(); ++i) eulers[i] = seed[i].rotation.GetEulerAngles();
        }
        const WrapMode wrap = clip->IsLooping() ? clip->GetWrapMode() : WrapMode::ClampForever;
        SampleClip(*clip, WrapClipTime(playback.time, clip->GetLength(), wrap), binding.TargetsOf(*clip), into, eulers);
    };
    sample(playing.current, poses);
    if (playing.next.state < 0) return;
    sample(playing.next, fadePose);
    const float weight = playing.fadeDuration > 0 ? playing.fadeElapsed / playing.fadeDuration : 1;
    BlendPoses(poses, fadePose, weight, poses);
}

void Animator::WritePose() {
    if (!binding.IsBound()) return;
    // Clips bind their transforms the first time they are sampled, so every clip that will play is asked first.
    for (std::size_t layer = 0; layer < layers.size(); ++layer) {
        for (const int state : {layers[layer].current.state, layers[layer].next.state})
            if (const AnimationClip* clip = ClipOf(static_cast<int>(layer), state)) binding.TargetsOf(*clip);
    }
    // Taken after the loop above, since binding a clip may add targets and the buffers have to
    // cover them.
    const std::size_t count = binding.GetTargetCount();
    pose.resize(count);
    layerPose.resize(count);
    fadePose.resize(count);
    bool hasBase = false;
    for (std::size_t layer = 0; layer < layers.size(); ++layer) {
        const float weight = layer == 0 ? 1 : layers[layer].weight;
        if (!(weight > 0) || layers[layer].current.state < 0) continue;
        // The first layer that plays is laid whole over the rest pose; each later one is blended
        // on top by its weight.
        if (!hasBase) {
            SampleLayer(static_cast<int>(layer), binding.GetRestPoses(), pose);
            hasBase = true;
            continue;
        }
        // A layer above sees the pose below it where it drives only some axes of a part.
        SampleLayer(static_cast<int>(layer), pose, layerPose);
        BlendPoses(pose, layerPose, weight, pose);
    }
    // With no layer playing, the transforms are left as they are.
    if (hasBase) binding.Apply(pose);
}

void Animator::Update(float deltaTime) {
    const Ref<Animator> hold(this);
    // Behaviours may call Update again. Only the outermost call may free the retired ones, as an
    // inner call can come from a method of one of them.
    if (callDepth == 0) retiredBehaviours.clear();
    if (!IsInitialized()) return;
    if (!binding.IsBound()) Rebind();
    if (needsRestart) Restart();
    // New override clips are bound when first sampled; the layers keep their states and times.
    controllerVersion = controller->GetVersion();
    ++callDepth;
    const float step = deltaTime * speed;
    // The size is read on each round, because a listener may change the layers.
    for (std::size_t layer = 0; layer < layers.size(); ++layer) {
        const float weight = layer == 0 ? 1 : layers[layer].weight;
        if (!(weight > 0)) continue;
        // False alone means that only this layer moved on, so the others still step. The loop ends
        // when the layers can no longer be trusted to match the controller.
        if (!StepLayer(static_cast<int>(layer), step) && (IsBeingDestroyed() || needsRestart || !Data())) break;
    }
    --callDepth;
    if (!IsBeingDestroyed() && !needsRestart && Data()) WritePose();
}

void Animator::OnEnable() {
    AnimatorsState& state = AnimatorsState::Get();
    // A second entry would step the animator twice in a frame.
    if (std::ranges::find(state.enabled, this) == state.enabled.end()) state.enabled.push_back(this);
    if (!binding.IsBound()) Rebind();
}

void Animator::OnDisable() {
    std::erase(AnimatorsState::Get().enabled, this);
    // The next update then starts from the default states and the default parameters.
    if (!keepStateOnDisable) needsRestart = true;
}

void Animator::OnRemoved() {
    std::erase(AnimatorsState::Get().enabled, this);
    controller = nullptr;
    avatar = nullptr;
    binding.Clear();
    layers.clear();
    parameters.clear();
    // Retired rather than deleted, since the removal may come from inside one of these behaviours,
    // whose method is still running.
    for (OwnedBehaviour& owned : behaviours) retiredBehaviours.push_back(std::move(owned.instance));
    behaviours.clear();
    stateEntered.Clear();
    stateExited.Clear();
    animationEvent.Clear();
}

}  // namespace skiff::host
