#include "pack/animation/animations.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "host/animation/controller.h"
#include "host/base/format.h"
#include "host/math/curve.h"
#include "pack/package.h"
#include "world/animation/animator/controller_data.h"
#include "world/animation/clips/animation_clip.h"

namespace skiff::pack {
namespace {

constexpr std::string_view kClipSuffix = ".anim.json";
constexpr std::string_view kControllerSuffix = ".controller.json";
/// Records count their parts in one byte.
constexpr int kMaxCount = UINT8_MAX;

std::string AssetNameOf(std::string_view fileName) {
    return std::string(fileName.substr(0, fileName.size() - std::string_view(".json").size()));
}

int CountOf(const Source& list, std::size_t count) {
    if (count > kMaxCount) list.Fail(Format("has {0} entries, and at most {1} fit", count, kMaxCount));
    return static_cast<int>(count);
}

// Clips.

struct Key {
    float time = 0;
    std::array<float, 3> value{}, inTangent{}, outTangent{}, inWeight{}, outWeight{};
    int weightedMode = 0;
    bool hasTangents = false;
};

/// A key is [time, value] or an object; a transform curve's values are three numbers.
Key ReadKey(const Source& source, bool isTransform) {
    Key key;
    const auto vector = [&](const Source& value, std::array<float, 3> fallback = {}) {
        if (!value) return fallback;
        if (isTransform) return value.Floats<3>();
        return std::array<float, 3>{value.Float(), 0, 0};
    };
    if (source.IsArray()) {
        const std::vector<Source> items = source.Items();
        if (items.size() != 2) source.Fail("a key is [time, value]");
        key.time = items[0].Float();
        key.value = vector(items[1]);
        return key;
    }
    key.time = source["time"].Float();
    key.value = vector(source["value"]);
    key.hasTangents = source["inTangent"] || source["outTangent"];
    key.inTangent = vector(source["inTangent"]);
    key.outTangent = vector(source["outTangent"]);
    constexpr std::array<float, 3> kThird{1.0f / 3, 1.0f / 3, 1.0f / 3};
    key.inWeight = vector(source["inWeight"], kThird);
    key.outWeight = vector(source["outWeight"], kThird);
    key.weightedMode = static_cast<int>(source["weightedMode"].Enum<WeightedMode>(WeightedMode::None));
    return key;
}

/// Keys without tangents of their own go straight to their neighbours.
void MakeLinearTangents(std::vector<Key>& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].hasTangents) continue;
        for (int axis = 0; axis < 3; ++axis) {
            const auto slope = [&](const Key& from, const Key& to) {
                const float span = to.time - from.time;
                return span > 0 ? (to.value[axis] - from.value[axis]) / span : 0.0f;
            };
            keys[i].inTangent[axis] = i > 0 ? slope(keys[i - 1], keys[i]) : 0;
            keys[i].outTangent[axis] = i + 1 < keys.size() ? slope(keys[i], keys[i + 1]) : 0;
        }
    }
}

void WriteCurve(Package& package, const Source& curve, ByteWriter& out, float& endTime) {
    const auto type = curve["type"].Enum<AnimCurveType>(AnimCurveType::Float);
    if (type == AnimCurveType::Invalid) curve["type"].Fail("a curve drives something");
    const bool isTransform = IsTransformCurve(type);
    const std::string path = curve["path"].String("");
    out.Int(package.StringId(path)).Int(host::StringToHash(path));
    out.Byte(ToUnderlying(type));
    out.Byte(ToUnderlying(curve["component"].Enum<AnimComponentType>(isTransform ? AnimComponentType::Orrin_Transform
                                                                                 : AnimComponentType::Invalid)));
    out.Byte(ToUnderlying(curve["property"].Enum<AnimProperty>(AnimProperty::Invalid)));
    out.Byte(ToUnderlying(curve["preWrapMode"].Enum<WrapMode>(WrapMode::ClampForever)));
    out.Byte(ToUnderlying(curve["postWrapMode"].Enum<WrapMode>(WrapMode::ClampForever)));

    const Source keyList = curve["keys"];
    std::vector<Key> keys;
    for (const Source& key : keyList.Items()) keys.push_back(ReadKey(key, isTransform));
    if (!std::ranges::is_sorted(keys, {}, &Key::time)) keyList.Fail("keys go in order of time");
    MakeLinearTangents(keys);
    out.Byte(CountOf(keyList, keys.size()));
    constexpr int kAllFields = 1 | 2 | 4 | 8 | 16 | 32 | 64;
    for (const Key& key : keys) {
        out.Byte(kAllFields).Float(key.time);
        for (const auto* field : {&key.value, &key.inTangent, &key.outTangent, &key.inWeight, &key.outWeight})
            out.Floats(std::span<const float>(field->data(), isTransform ? 3 : 1));
        out.Byte(key.weightedMode);
    }
    if (!keys.empty()) endTime = std::max(endTime, keys.back().time);
}

// Controllers.

using ParameterType = RGUIAnimatorParameterType;

ParameterType ReadParameterType(const Source& type) {
    switch (type.Choice({"Float", "Int", "Bool", "Trigger"})) {
        case 0: return ParameterType::Float;
        case 1: return ParameterType::Int;
        case 2: return ParameterType::Bool;
        default: return ParameterType::Trigger;
    }
}

void WriteParameters(Package& package, const Source& list, ByteWriter& out) {
    const std::vector<Source> parameters = list.Items();
    out.Byte(CountOf(list, parameters.size()));
    for (const Source& parameter : parameters) {
        const std::string name = parameter["name"].String();
        const ParameterType type = ReadParameterType(parameter["type"]);
        out.Int(package.StringId(name)).Int(host::StringToHash(name)).Byte(ToUnderlying(type));
        const Source fallback = parameter["default"];
        if (type == ParameterType::Float) out.Float(fallback.Float(0));
        if (type == ParameterType::Int) out.Int(fallback.Int(0));
        if (type == ParameterType::Bool) out.Bool(fallback.Bool(false));
    }
}

void WriteActions(Package& package, const Source& list, ByteWriter& out) {
    const std::vector<Source> actions = list.Items();
    out.Byte(CountOf(list, actions.size()));
    for (const Source& action : actions)
        out.Int(package.StringId(action["event"].String())).Int(package.StringId(action["param"].String("")));
}

void WriteTransitions(Package& package, const Source& list, ByteWriter& out, const std::vector<std::string>& states) {
    const std::vector<Source> transitions = list.Items();
    out.Byte(CountOf(list, transitions.size()));
    for (const Source& transition : transitions) {
        const bool isExit = transition["exit"].Bool(false);
        const Source to = transition["to"];
        if (!isExit && std::ranges::find(states, to.String()) == states.end()) to.Fail("names no state of its layer");
        out.Int(isExit ? 0 : host::StringToHash(to.String()));
        out.Float(transition["duration"].Float(0));
        const Source exitTime = transition["exitTime"];
        out.Float(exitTime.Float(0));
        out.Bool(transition["hasExitTime"].Bool(exitTime.Exists()));
        out.Bool(isExit);
        const Source conditionList = transition["conditions"];
        const std::vector<Source> conditions = conditionList.Items();
        out.Byte(CountOf(conditionList, conditions.size()));
        for (const Source& condition : conditions) {
            out.Int(package.StringId(condition["parameter"].String()));
            out.Byte(ToUnderlying(condition["mode"].Enum<RGUIAnimatorConditionMode>()));
            out.Float(condition["threshold"].Float(0));
        }
    }
}

void WriteState(Package& package, const PackedClips& clips, std::string_view layerName, const Source& state,
                ByteWriter& out, const std::vector<std::string>& states) {
    const std::string name = state["name"].String();
    const Source clip = state["clip"];
    const auto [clipBundle, clipAsset] = clip ? SplitAssetName(clip) : Package::AssetName();
    float length = 1;
    if (clip) {
        const auto found = clips.lengths.find(clip.String());
        if (found == clips.lengths.end()) clip.Fail("names no clip assets/<bundle>/<name>.anim.json");
        length = found->second;
    }
    out.Int(package.StringId(name)).Int(package.StringId(clipBundle)).Int(package.StringId(clipAsset));
    out.Int(host::StringToHash(Format("{0}.{1}", layerName, name))).Int(host::StringToHash(name));
    out.Float(state["speed"].Float(1));
    const Source speedParameter = state["speedParameter"];
    out.Int(speedParameter ? host::StringToHash(speedParameter.String()) : 0);
    // Overrides in animator records name a state's clip by this hash.
    out.Int(clip ? host::StringToHash(clip.String()) : 0);
    out.Float(length);
    out.Byte(ToUnderlying(state["wrapMode"].Enum<WrapMode>(WrapMode::Default)));
    WriteActions(package, state["enter"], out);
    WriteActions(package, state["exit"], out);
    WriteTransitions(package, state["transitions"], out, states);
}

void WriteLayers(Package& package, const PackedClips& clips, const Source& list, ByteWriter& out) {
    const std::vector<Source> layers = list.Items();
    out.Byte(CountOf(list, layers.size()));
    for (std::size_t index = 0; index < layers.size(); ++index) {
        const Source& layer = layers[index];
        const std::string name = layer["name"].String();
        const Source stateList = layer["states"];
        std::vector<std::string> states;
        for (const Source& state : stateList.Items()) states.push_back(state["name"].String());
        const Source defaultState = layer["defaultState"];
        const std::string defaultName = defaultState.String(states.empty() ? "" : states.front());
        if (!states.empty() && std::ranges::find(states, defaultName) == states.end())
            defaultState.Fail("names no state of its layer");
        out.Int(package.StringId(name)).Float(layer["weight"].Float(index == 0 ? 1 : 0));
        out.Byte(static_cast<int>(index)).Int(host::StringToHash(defaultName));
        out.Byte(CountOf(stateList, states.size()));
        for (const Source& state : stateList.Items()) WriteState(package, clips, name, state, out, states);
    }
}

}  // namespace

Bytes WriteUiClipRecord(Package& package, const Source& clip, std::string_view name, float& length) {
    ByteWriter out;
    out.Int(package.StringId(name)).Byte(ToUnderlying(clip["wrapMode"].Enum<WrapMode>(WrapMode::Once)));
    const Source curveList = clip["curves"];
    const std::vector<Source> curves = curveList.Items();
    out.Byte(CountOf(curveList, curves.size()));
    float endTime = -std::numeric_limits<float>::infinity();
    for (const Source& curve : curves) WriteCurve(package, curve, out, endTime);
    // As the client has it: a clip whose keys all lie at 0 or before lasts a second.
    length = endTime > 0 ? endTime : 1;
    clip.RejectUnreadFields();
    return out.Take();
}

void PackAnimations(Package& package) {
    PackedClips& clips = package.Shared<PackedClips>();
    for (const AssetFile& file : package.content.Assets(kClipSuffix)) {
        const std::string name = AssetNameOf(file.name);
        float length = 0;
        const Bytes record = WriteUiClipRecord(package, package.content.ReadJson(file.path), name, length);
        package.AddNativeAsset(file.bundle, name, NativeType::RAnimationClip, record);
        clips.lengths.emplace(Format("{0}/{1}", file.bundle, name), length);
    }

    std::map<std::string, std::vector<AssetFile>> byBundle;
    for (const AssetFile& file : package.content.Assets(kControllerSuffix)) byBundle[file.bundle].push_back(file);
    if (byBundle.empty()) return;
    ByteWriter out;
    out.Short(static_cast<int>(byBundle.size()));
    for (const auto& [bundle, files] : byBundle) {
        out.Int(package.StringId(bundle)).Short(static_cast<int>(files.size()));
        for (const AssetFile& file : files) {
            const Source controller = package.content.ReadJson(file.path);
            const std::string name = AssetNameOf(file.name);
            out.Int(package.StringId(name));
            WriteParameters(package, controller["parameters"], out);
            WriteLayers(package, clips, controller["layers"], out);
            controller.RejectUnreadFields();
            package.DeclareAsset(bundle, name);
        }
    }
    package.SetSection(Section::RGUIAnimator, out.Take());
}

}  // namespace skiff::pack
