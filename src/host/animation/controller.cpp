/*
 * Loads, checks and stores animator controllers, swaps their clips through override controllers,
 * and keeps the table of factories for state behaviours. A stored controller passes from
 * ReadController through Check, and its clips are then loaded by name into a list that the states
 * index. An override controller keeps a parallel list of replacements and asks its base for
 * whatever it does not replace, so overrides can be stacked.
 */
#include "host/animation/controller.h"

#include <algorithm>
#include <array>
#include <map>

#include "host/animation/asset_archive.h"
#include "host/base/format.h"
#include "host/bundle/asset_bundle.h"

namespace skiff::host {
namespace {

constexpr uint32_t kCrcPolynomial = 0xEDB88320u;

// Entry i is the CRC remainder of the byte i, worked out low bit first. For i = 128, seven shifts
// bring the value to 1 and the eighth XORs in the polynomial, so entry 128 is 0xEDB88320.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ kCrcPolynomial : value >> 1;
        table[i] = value;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

using ControllerRecord = NamedRecord<AnimatorController::Data>;

Ref<Object> ReadController(AssetStream& stream, AssetBundle& bundle) {
    ControllerRecord record = ReadRecord<ControllerRecord>(stream);
    // The check runs before the first clip is loaded, so a damaged record throws without loading
    // one.
    AnimatorController::Check(record.data);
    std::vector<Ref<AnimationClip>> clips;
    // Each name yields one clip or an exception, which keeps clips parallel to clipNames and the
    // indexes that Check accepted valid for both.
    for (const std::string& name : record.data.clipNames) {
        Ref<AnimationClip> clip = RefCast<AnimationClip>(bundle.LoadAsset(name, &AnimationClip::kAssetType));
        if (!clip) throw DamagedAsset(Format("the bundle lacks its clip {0}", name));
        clips.push_back(std::move(clip));
    }
    return MakeRef<AnimatorController>(record.name, std::move(record.data), std::move(clips));
}

// The map is made at the first call, so a Register that runs during static initialisation
// elsewhere still finds it constructed. The transparent std::less<> lets Create look up a
// string_view without building a string.
std::map<std::string, StateMachineBehaviour::Factory, std::less<>>& Behaviours() {
    static std::map<std::string, StateMachineBehaviour::Factory, std::less<>> factories;
    return factories;
}

}  // namespace

int StringToHash(std::string_view text) {
    if (text.empty()) return 0;
    uint32_t crc = 0xFFFFFFFFu;
    // Each byte picks a table entry through the low eight bits of the running value. The text "a"
    // gives 0xE8B7BE43, which is returned as -390611389.
    for (const char c : text) crc = kCrcTable[(crc ^ static_cast<uint8_t>(c)) & 0xFF] ^ (crc >> 8);
    return static_cast<int>(~crc);
}

const AnimatorState* AnimatorControllerLayer::FindState(int hash) const {
    const int index = IndexOfState(hash);
    return index < 0 ? nullptr : &states[index];
}

// Compares both hashes of each state in one pass, so the first state in stored order that matches
// by either one wins.
int AnimatorControllerLayer::IndexOfState(int hash) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].nameHash == hash || states[i].fullPathHash == hash) return static_cast<int>(i);
    return -1;
}

// Takes the count from the underlying controller but each clip from the virtual GetClip, which is
// how overrides get in. Nulls are left out, so positions in the result can differ from clip
// indexes.
std::vector<Ref<AnimationClip>> RuntimeAnimatorController::GetAnimationClips() const {
    std::vector<Ref<AnimationClip>> result;
    const AnimatorController* controller = GetController();
    if (!controller) return result;
    for (int i = 0; i < controller->GetClipCount(); ++i)
        if (AnimationClip* clip = GetClip(i)) result.emplace_back(clip);
    return result;
}

const AssetType AnimatorController::kAssetType{"animatorcontroller", ReadController};

AnimatorController::AnimatorController(std::string_view name, Data data, std::vector<Ref<AnimationClip>> clips)
    : RuntimeAnimatorController(name), data(std::move(data)), clips(std::move(clips)) {}

AnimationClip* AnimatorController::GetClip(int index) const {
    return index >= 0 && index < std::ssize(clips) ? clips[index].Get() : nullptr;
}

void AnimatorController::Check(const Data& data) {
    const int clipCount = static_cast<int>(data.clipNames.size());
    for (const AnimatorControllerParameter& parameter : data.parameters) {
        if (GetEnumInfo<AnimatorControllerParameterType>().FindName(ToUnderlying(parameter.type)).empty())
            throw DamagedAsset(Format("parameter {0} has an unknown type", parameter.name));
    }
    for (const AnimatorControllerLayer& layer : data.layers) {
        for (const AnimatorState& state : layer.states) {
            // -1 passes as the state without a clip; with 3 clips, -1 to 2 pass and 3 throws.
            if (state.clip < -1 || state.clip >= clipCount)
                throw DamagedAsset(Format("state {0} names clip {1} of {2}", state.name, state.clip, clipCount));
            if (state.behaviourFields.size() > state.behaviours.size())
                throw DamagedAsset(Format("state {0} has fields for more behaviours than it names", state.name));
            for (std::size_t i = 0; i < state.behaviours.size(); ++i) {
                // Read once here, so that a damaged record fails the load rather than an animator; a behaviour that
                // nobody registered is passed over, as animators pass it over.
                try {
                    StateMachineBehaviour::Create(state.behaviours[i], state.FieldsOfBehaviour(i));
                } catch (const DamagedAsset& error) {
                    throw DamagedAsset(
                        Format("behaviour {0} of state {1}: {2}", state.behaviours[i], state.name, error.what()));
                }
            }
            for (const AnimatorStateTransition& transition : state.transitions) {
                if (!transition.isExit && !layer.FindState(transition.destinationHash))
                    throw DamagedAsset(Format("a transition of state {0} leads nowhere", state.name));
                for (const AnimatorCondition& condition : transition.conditions)
                    if (GetEnumInfo<AnimatorConditionMode>().FindName(ToUnderlying(condition.mode)).empty())
                        throw DamagedAsset(Format("a condition of state {0} has an unknown mode", state.name));
            }
        }
    }
}

// Writes the same ControllerRecord that ReadController reads; the clips go out as names alone.
Bytes AnimatorController::Serialize() const {
    return WriteRecord(ControllerRecord{GetName(), data});
}

void AnimatorController::FreeResources() {
    clips = {};
    data = {};
    RuntimeAnimatorController::FreeResources();
}

AnimatorOverrideController::AnimatorOverrideController(Ref<RuntimeAnimatorController> base) {
    SetRuntimeAnimatorController(std::move(base));
}

void AnimatorOverrideController::SetRuntimeAnimatorController(Ref<RuntimeAnimatorController> value) {
    // An override of itself would ask itself for its clips for ever.
    if (value.Get() == this) return;
    base = std::move(value);
    const AnimatorController* controller = GetController();
    // One empty slot for each clip of the new base. Replacements made for the former base are
    // dropped, as their indexes refer to its clips.
    overrides.assign(controller ? controller->GetClipCount() : 0, nullptr);
    ++version;
}

const AnimatorController* AnimatorOverrideController::GetController() const {
    return !IsDestroyed() && base ? base->GetController() : nullptr;
}

AnimationClip* AnimatorOverrideController::GetClip(int index) const {
    if (!GetController()) return nullptr;
    // A replacement destroyed since then gives null from Get, so the base clip shows again.
    if (index >= 0 && index < std::ssize(overrides))
        if (AnimationClip* clip = overrides[index].Get()) return clip;
    return base->GetClip(index);
}

// Adds up the versions along the chain of bases, so a change to an override further down also
// shows here.
int AnimatorOverrideController::GetVersion() const {
    return version + (base ? base->GetVersion() : 0);
}

// Names are compared with the clips that the base gives, so when the base is itself an override,
// the names of its replacements count. The first match wins.
int AnimatorOverrideController::IndexOf(std::string_view originalName) const {
    const AnimatorController* controller = GetController();
    if (!controller) return -1;
    for (int i = 0; i < controller->GetClipCount(); ++i) {
        const AnimationClip* clip = base->GetClip(i);
        if (clip && clip->GetName() == originalName) return i;
    }
    return -1;
}

AnimationClip* AnimatorOverrideController::GetClip(std::string_view originalName) const {
    const int index = IndexOf(originalName);
    return index < 0 ? nullptr : GetClip(index);
}

void AnimatorOverrideController::SetClip(std::string_view originalName, Ref<AnimationClip> clip) {
    // Every clip of the base with that name is replaced: one clip may back several states.
    const AnimatorController* controller = GetController();
    if (!controller) return;
    bool isChanged = false;
    for (int i = 0; i < controller->GetClipCount(); ++i) {
        const AnimationClip* original = base->GetClip(i);
        // A slot that already holds the clip is skipped, so setting the same clip twice leaves the
        // version alone and animators have nothing to pick up.
        if (!original || original->GetName() != originalName || overrides[i] == clip) continue;
        overrides[i] = clip;
        isChanged = true;
    }
    if (isChanged) ++version;
}

std::vector<std::pair<Ref<AnimationClip>, Ref<AnimationClip>>> AnimatorOverrideController::GetOverrides() const {
    std::vector<std::pair<Ref<AnimationClip>, Ref<AnimationClip>>> result;
    if (!GetController()) return result;
    for (std::size_t i = 0; i < overrides.size(); ++i)
        result.emplace_back(base->GetClip(static_cast<int>(i)), overrides[i]);
    return result;
}

// Matches originals by identity, where SetClip goes by name. Of two pairs with the same original
// the later one wins, and a null original is ignored, as it would otherwise match empty base
// clips. The version rises once for the whole batch.
void AnimatorOverrideController::ApplyOverrides(
    std::span<const std::pair<Ref<AnimationClip>, Ref<AnimationClip>>> pairs) {
    if (!GetController()) return;
    for (const auto& [original, replacement] : pairs) {
        for (std::size_t i = 0; i < overrides.size(); ++i)
            if (original && base->GetClip(static_cast<int>(i)) == original.Get()) overrides[i] = replacement;
    }
    ++version;
}

int AnimatorOverrideController::GetOverridesCount() const {
    return static_cast<int>(overrides.size());
}

void AnimatorOverrideController::FreeResources() {
    base = nullptr;
    overrides = {};
    RuntimeAnimatorController::FreeResources();
}

void StateMachineBehaviour::Register(std::string_view name, Factory factory) {
    Behaviours().insert_or_assign(std::string(name), std::move(factory));
}

std::unique_ptr<StateMachineBehaviour> StateMachineBehaviour::Create(std::string_view name, ByteSpan fields) {
    const auto found = Behaviours().find(name);
    // An empty factory counts as an unregistered name, since calling an empty std::function
    // throws.
    if (found == Behaviours().end() || !found->second) return nullptr;
    std::unique_ptr<StateMachineBehaviour> behaviour = found->second();
    if (behaviour && !fields.empty()) {
        AssetStream stream(fields);
        ReadFields(stream, [&](FieldArchive& archive) { behaviour->Describe(archive); });
    }
    return behaviour;
}

}  // namespace skiff::host
