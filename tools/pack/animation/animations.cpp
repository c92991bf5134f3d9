/*
 * Turns clip and controller JSON into UI clip records, clips and controllers for the host
 * animator, and one animator section. A clip source, whether curves written out in JSON or a glTF
 * animation sampled frame by frame, first becomes a ClipSource, from which both the UI record and
 * the host clip are written. Clips go before controllers, because a state looks up its clip's
 * length and host form in the shared PackedClips. Each controller's JSON is then walked once for
 * the section's bytes and once for the host controller, and the first walk makes checks that the
 * second relies on. The bytes carry no field names, so the order of the writes is the format.
 */
#include "pack/animation/animations.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "host/animation/clip.h"
#include "host/animation/controller.h"
#include "host/base/format.h"
#include "host/math/curve.h"
#include "pack/animation/state_behaviours.h"
#include "pack/gltf/gltf_import.h"
#include "pack/package.h"
#include "world/animation/animator/controller_data.h"
#include "world/animation/clips/animation_clip.h"

namespace skiff::pack {
namespace {

constexpr std::string_view kClipSuffix = ".anim.json";
constexpr std::string_view kControllerSuffix = ".controller.json";
/// Records count their parts in one byte.
constexpr int kMaxCount = UINT8_MAX;

// Takes off the last extension alone, so "walk.anim.json" becomes "walk.anim". It cuts five
// characters without looking at them, so the name passed in must end in ".json".
std::string AssetNameOf(std::string_view fileName) {
    return std::string(fileName.substr(0, fileName.size() - std::string_view(".json").size()));
}

// Checks before the narrowing: 255 entries pass, while 256 fail with the list itself named as the
// culprit.
int CountOf(const Source& list, std::size_t count) {
    if (count > kMaxCount) list.Fail(Format("has {0} entries, and at most {1} fit", count, kMaxCount));
    return static_cast<int>(count);
}

// Clips.

struct Key {
    float time = 0;
    // A curve that is not a transform curve uses the first element of each array; what the other
    // two hold never reaches an output.
    std::array<float, 3> value{}, inTangent{}, outTangent{}, inWeight{}, outWeight{};
    int weightedMode = 0;
    // Set when the source gives at least one tangent, which keeps MakeLinearTangents away from
    // both.
    bool hasTangents = false;
};

/// A key is [time, value] or an object; a transform curve's values are three numbers.
Key ReadKey(const Source& source, bool isTransform) {
    Key key;
    // Brings both kinds of curve to one shape: a single number v becomes {v, 0, 0}, and an absent
    // field becomes the fallback, which is zeros unless the caller names another.
    const auto vector = [&](const Source& value, std::array<float, 3> fallback = {}) {
        if (!value) return fallback;
        if (isTransform) return value.Floats<3>();
        return std::array<float, 3>{value.Float(), 0, 0};
    };
    // The short form leaves tangents, weights and weightedMode at 0 and hasTangents false, so its
    // tangents come from the neighbouring keys later.
    if (source.IsArray()) {
        const std::vector<Source> items = source.Items();
        if (items.size() != 2) source.Fail("a key is [time, value]");
        key.time = items[0].Float();
        key.value = vector(items[1]);
        return key;
    }
    key.time = source["time"].Float();
    key.value = vector(source["value"]);
    // One tangent is enough: a key that gives "inTangent" alone keeps an outTangent of 0 and is
    // not made linear.
    key.hasTangents = source["inTangent"] || source["outTangent"];
    key.inTangent = vector(source["inTangent"]);
    key.outTangent = vector(source["outTangent"]);
    // In a cubic segment, handles a third of the way along give the same shape as unweighted
    // tangents, so a key without weights of its own is not bent by them.
    constexpr std::array<float, 3> kThird{1.0f / 3, 1.0f / 3, 1.0f / 3};
    key.inWeight = vector(source["inWeight"], kThird);
    key.outWeight = vector(source["outWeight"], kThird);
    key.weightedMode = static_cast<int>(source["weightedMode"].Enum<WeightedMode>(WeightedMode::None));
    return key;
}

/// Keys without tangents of their own go straight to their neighbours.
void MakeLinearTangents(std::vector<Key>& keys) {
    // The keys must already lie in order of time. With keys (0, 0), (0.5, 10) and (1, 10), the
    // middle one gets an inTangent of 10 / 0.5 = 20 and an outTangent of 0. The outer sides of the
    // first and last key have no neighbour and get 0. Only tangents change here, so a key already
    // handled does not affect the next.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].hasTangents) continue;
        for (int axis = 0; axis < 3; ++axis) {
            const auto slope = [&](const Key& from, const Key& to) {
                const float span = to.time - from.time;
                // Two keys may share a time, to make a step; the slope between them is 0 instead
                // of a division by zero.
                return span > 0 ? (to.value[axis] - from.value[axis]) / span : 0.0f;
            };
            keys[i].inTangent[axis] = i > 0 ? slope(keys[i - 1], keys[i]) : 0;
            keys[i].outTangent[axis] = i + 1 < keys.size() ? slope(keys[i], keys[i + 1]) : 0;
        }
    }
}

/// What a curve drives, and how it wraps.
struct CurveTarget {
    std::string path;
    AnimCurveType type = AnimCurveType::Float;
    AnimComponentType component = AnimComponentType::Invalid;
    AnimProperty property = AnimProperty::Invalid;
    WrapMode preWrapMode = WrapMode::ClampForever;
    WrapMode postWrapMode = WrapMode::ClampForever;
};

/// One curve of a UI clip record, whose keys lie in order of time with their tangents made.
void WriteCurveRecord(Package& package, const CurveTarget& target, const std::vector<Key>& keys, ByteWriter& out,
                      float& endTime) {
    // Sets the width of each value group below: three floats a key for a transform curve, one for
    // the others. ReadKey chose the shape of the keys by the same test.
    const bool isTransform = IsTransformCurve(target.type);
    out.Int(package.StringId(target.path)).Int(host::StringToHash(target.path));
    out.Byte(ToUnderlying(target.type)).Byte(ToUnderlying(target.component)).Byte(ToUnderlying(target.property));
    out.Byte(ToUnderlying(target.preWrapMode)).Byte(ToUnderlying(target.postWrapMode));
    // The cast loses nothing, because ReadCurve and ReadGltfClip both refuse a curve of more than
    // kMaxCount keys.
    out.Byte(static_cast<int>(keys.size()));
    // Seven bits, 127 in all, for the seven things written per key: the time, the five value
    // groups and the weighted mode. No key leaves a field out, so the mask is the same for each.
    constexpr int kAllFields = 1 | 2 | 4 | 8 | 16 | 32 | 64;
    for (const Key& key : keys) {
        out.Byte(kAllFields).Float(key.time);
        for (const auto* field : {&key.value, &key.inTangent, &key.outTangent, &key.inWeight, &key.outWeight})
            out.Floats(std::span<const float>(field->data(), isTransform ? 3 : 1));
        out.Byte(key.weightedMode);
    }
    // The last key is the latest, since keys are in order of time. The caller passes one endTime
    // through all its curves, so it ends as the latest time of the clip; a curve without keys
    // leaves it as it was.
    if (!keys.empty()) endTime = std::max(endTime, keys.back().time);
}

/// A curve of a clip: what it drives, and its keys with their tangents made.
struct CurveSource {
    CurveTarget target;
    // In order of time and at most kMaxCount long, which WriteCurveRecord takes for granted.
    std::vector<Key> keys;
};

/// What one clip source gives both engines.
struct ClipSource {
    WrapMode wrapMode = WrapMode::Once;
    // Each reader checks this against kMaxCount, so WriteUiClip can write the size as a byte
    // without a check.
    std::vector<CurveSource> curves;
};

// The type is read first, because it decides whether a key holds three numbers or one and which
// component is the default.
CurveSource ReadCurve(const Source& curve) {
    CurveSource read{.target = {.type = curve["type"].Enum<AnimCurveType>(AnimCurveType::Float)}};
    CurveTarget& target = read.target;
    // Leaving the type out gives Float; this stops a source that names Invalid outright.
    if (target.type == AnimCurveType::Invalid) curve["type"].Fail("a curve drives something");
    const bool isTransform = IsTransformCurve(target.type);
    target.path = curve["path"].String("");
    // A transform curve can go without "component", as its type already tells what it drives.
    target.component = curve["component"].Enum<AnimComponentType>(isTransform ? AnimComponentType::Orrin_Transform
                                                                              : AnimComponentType::Invalid);
    target.property = curve["property"].Enum<AnimProperty>(AnimProperty::Invalid);
    target.preWrapMode = curve["preWrapMode"].Enum<WrapMode>(WrapMode::ClampForever);
    target.postWrapMode = curve["postWrapMode"].Enum<WrapMode>(WrapMode::ClampForever);

    const Source keyList = curve["keys"];
    for (const Source& key : keyList.Items()) read.keys.push_back(ReadKey(key, isTransform));
    // Equal times pass, so a step made of two keys at one time is allowed. The test has to come
    // before the tangents, whose slopes run between neighbours in time.
    if (!std::ranges::is_sorted(read.keys, {}, &Key::time)) keyList.Fail("keys go in order of time");
    MakeLinearTangents(read.keys);
    // Called for its check alone; the count is written later from the size of the vector.
    CountOf(keyList, read.keys.size());
    return read;
}

ClipSource ReadJsonClip(const Source& clip) {
    ClipSource read{.wrapMode = clip["wrapMode"].Enum<WrapMode>(WrapMode::Once)};
    const Source curveList = clip["curves"];
    const std::vector<Source> curves = curveList.Items();
    CountOf(curveList, curves.size());
    for (const Source& curve : curves) read.curves.push_back(ReadCurve(curve));
    // Comes after the last lookup, so that a field nobody asked for, such as a misspelt one, is
    // reported. Lookups of new fields belong above it.
    clip.RejectUnreadFields();
    return read;
}

// Clips from glTF.

/// The frame rate at which a glTF animation becomes keys.
constexpr float kGltfFrameRate = 30;

using GltfKeys = std::vector<std::array<float, 5>>;

/// The value of sampled keys at `time`, straight between two keys; `fallback` where there are none.
std::array<float, 4> SampleKeys(const GltfKeys& keys, float time, std::array<float, 4> fallback) {
    // A key is its time followed by four values; positions and scales leave the fourth unused. The
    // keys must be in order of time for the search below.
    if (keys.empty()) return fallback;
    // Finds the first key strictly later than `time`. A time that falls exactly on a key therefore
    // makes that key `a`, with t = 0, and returns its value unchanged.
    const auto after = std::ranges::upper_bound(keys, time, {}, [](const std::array<float, 5>& key) { return key[0]; });
    // Outside the range of the keys the nearest end holds; nothing is extrapolated.
    if (after == keys.begin()) return {keys.front()[1], keys.front()[2], keys.front()[3], keys.front()[4]};
    if (after == keys.end()) return {keys.back()[1], keys.back()[2], keys.back()[3], keys.back()[4]};
    const std::array<float, 5>& a = *(after - 1);
    const std::array<float, 5>& b = *after;
    // With keys at 0 and 2 whose x is 10 and 20, time 0.5 gives t = 0.25 and x = 12.5. Rotations
    // are blended number by number in the same way, which shortens the quaternion, so the caller
    // has to normalise it.
    const float t = b[0] > a[0] ? (time - a[0]) / (b[0] - a[0]) : 0;
    return {a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t, a[3] + (b[3] - a[3]) * t, a[4] + (b[4] - a[4]) * t};
}

/// Euler angles nearest to `previous` turn for turn, so that the straight line between two keys is the short way.
Vector3 NearestTurn(Vector3 angles, Vector3 previous) {
    // Adds whole turns to each axis by itself. After 350, an angle of 10 gives round(340 / 360) =
    // 1 and becomes 370, so the line between the keys covers 20 degrees forward and not 340 back.
    for (int axis = 0; axis < 3; ++axis) angles[axis] += 360 * std::round((previous[axis] - angles[axis]) / 360);
    return angles;
}

/// One bone's or node's local pose, a key a frame.
struct PoseKeys {
    // The three lists grow together, one key each per call of Add.
    std::vector<Key> position, euler, scale;
    // Once one frame is scaled it stays true, so the scale curve is kept whole or left out whole.
    bool isScaled = false;

    void Add(float time, const Matrix4x4& pose) {
        Add(time, pose.GetPosition(), pose.GetRotation(), pose.GetLossyScale());
    }
    void Add(float time, Vector3 p, Quaternion r, Vector3 s) {
        Vector3 angles = r.GetEulerAngles();
        // Compares with the stored angles, which already carry their added turns, so turns add up:
        // 350, 10, 20 is stored as 350, 370, 380. This needs the calls to come in order of time.
        if (!euler.empty())
            angles = NearestTurn(angles, Vector3(euler.back().value[0], euler.back().value[1], euler.back().value[2]));
        const auto key = [time](Vector3 v) { return Key{.time = time, .value = {v.x, v.y, v.z}}; };
        position.push_back(key(p));
        euler.push_back(key(angles));
        scale.push_back(key(s));
        // A scale within a thousandth of one counts as unscaled, so rounding noise from the
        // matrices does not cost a curve.
        isScaled = isScaled || Magnitude(s - Vector3::One()) > 1e-3f;
    }
    // Moves the keys out into the clip, so it can be called once for each PoseKeys.
    void AddTo(ClipSource& clip, const std::string& path) {
        const auto add = [&](AnimCurveType type, std::vector<Key>& keys) {
            MakeLinearTangents(keys);
            clip.curves.push_back(
                {.target = {.path = path, .type = type, .component = AnimComponentType::Orrin_Transform},
                 .keys = std::move(keys)});
        };
        add(AnimCurveType::TransformPosition, position);
        add(AnimCurveType::TransformEuler, euler);
        // Without this curve the clip leaves the scale of the node alone.
        if (isScaled) add(AnimCurveType::TransformScale, scale);
    }
};

/// {"gltf": "actors/deckhand/deckhand.glb", "animation": "walk", "bones": "Skeleton", "nodes": {"hand_r": "Hand"}}:
/// one animation of a glTF file, as curves on the nodes that stand for its skin's bones, which lie below "bones" as
/// the bones lie in the skin, named as they are; and on each node of "nodes", which takes the model-space pose of
/// the bone that names it. Every bone takes its whole local pose each frame, its rest pose where the animation does
/// not move it, so the nodes need no pose of their own.
ClipSource ReadGltfClip(Package& package, const Source& clip) {
    const Source file = clip["gltf"];
    const std::string path = Format("assets/{0}", file.String());
    // Checked ahead of the import so that the error points at the "gltf" field.
    if (!package.content.Exists(path)) file.Fail(Format("there is no file \"{0}\"", path));
    const GltfImport import = ImportGltf(package.content, path, kGltfFrameRate);
    const Source animation = clip["animation"];
    const auto keys = std::ranges::find(import.clips, animation.String(), &GltfImport::Clip::name);
    // Here and below the code relies on Fail not returning: `keys` is dereferenced further down
    // without another test.
    if (keys == import.clips.end()) animation.Fail("the glTF file has no animation of this name");
    const std::vector<GltfImport::Bone>& bones = import.bones;
    if (bones.empty()) file.Fail("the file has no skin");

    const std::string root = clip["bones"].String();
    std::vector<std::string> paths(bones.size());
    for (std::size_t b = 0; b < bones.size(); ++b) {
        // Walks from the bone to the top of the skin and puts each name in front. For a bone Leg
        // under Hips with the root "Skeleton", it goes "/Leg", "/Hips/Leg", then
        // "Skeleton/Hips/Leg".
        for (int up = static_cast<int>(b); up >= 0; up = bones[up].parent) paths[b] = "/" + bones[up].name + paths[b];
        paths[b] = root + paths[b];
    }
    std::vector<std::pair<int, std::string>> nodes;
    // The key of a member is the name of the bone, and its value is the path of the node. Where
    // two bones share a name, the first in the skin is taken.
    for (const Source& node : clip["nodes"].Members()) {
        const auto bone = std::ranges::find(bones, node.Key(), &GltfImport::Bone::name);
        if (bone == bones.end()) node.Fail("the skin has no bone of this name");
        nodes.emplace_back(static_cast<int>(bone - bones.begin()), node.String());
    }

    std::vector<PoseKeys> bonePoses(bones.size()), nodePoses(nodes.size());
    // Model-space poses of the current frame, overwritten in the next one.
    std::vector<Matrix4x4> model(bones.size());
    // Counts the steps between keys, so there is one key more: a second at 30 frames gives 30
    // steps and 31 keys. The minimum of 1 keeps the division for `time` valid when an animation
    // has no length.
    const int frames = std::max(1, RoundToInt(keys->length * kGltfFrameRate));
    // At most 254 steps pass, which is about eight and a half seconds. Checking here avoids
    // sampling an animation that could not be written.
    if (frames + 1 > kMaxCount)
        animation.Fail(Format("lasts {0} frames, and a curve holds at most {1}", frames + 1, kMaxCount));
    for (int frame = 0; frame <= frames; ++frame) {
        // Spreads the keys evenly over the real length instead of stepping by 1/30, so the last
        // key lies at the end of the animation even when the length is no whole number of frames.
        const float time = keys->length * static_cast<float>(frame) / static_cast<float>(frames);
        for (std::size_t b = 0; b < bones.size(); ++b) {
            const GltfImport::Bone& bone = bones[b];
            const GltfImport::Clip::Keys& channels = keys->bones[b];
            const Vector3& rest = bone.position;
            const Quaternion& turn = bone.rotation;
            // A channel without keys gives the bone's rest value, which is how a bone that the
            // animation does not move still gets a full pose.
            const std::array<float, 4> p = SampleKeys(channels.position, time, {rest.x, rest.y, rest.z, 0});
            const std::array<float, 4> r = SampleKeys(channels.rotation, time, {turn.x, turn.y, turn.z, turn.w});
            const std::array<float, 4> s =
                SampleKeys(channels.scale, time, {bone.scale.x, bone.scale.y, bone.scale.z, 0});
            // SampleKeys blends the four numbers separately, so the result has to be brought back
            // to unit length before it is used as a rotation.
            const Quaternion rotation = Quaternion(r[0], r[1], r[2], r[3]).Normalized();
            bonePoses[b].Add(time, {p[0], p[1], p[2]}, rotation, {s[0], s[1], s[2]});
            const Matrix4x4 local = Matrix4x4::TRS({p[0], p[1], p[2]}, rotation, {s[0], s[1], s[2]});
            // The skin lists a bone after the bones above it.
            model[b] = bone.parent >= 0 ? model[bone.parent] * local : local;
        }
        // Has to follow the loop over the bones, which fills `model` for this frame.
        for (std::size_t n = 0; n < nodes.size(); ++n) nodePoses[n].Add(time, model[nodes[n].first]);
    }

    ClipSource read{.wrapMode = clip["wrapMode"].Enum<WrapMode>(WrapMode::Once)};
    for (std::size_t b = 0; b < bones.size(); ++b) bonePoses[b].AddTo(read, paths[b]);
    for (std::size_t n = 0; n < nodes.size(); ++n) nodePoses[n].AddTo(read, nodes[n].second);
    // Each bone or node gives two curves, or three if it is scaled, so the limit is reached at 127
    // targets without scale or 85 with it.
    if (std::ssize(read.curves) > kMaxCount)
        file.Fail(Format("gives {0} curves, and a clip holds at most {1}", read.curves.size(), kMaxCount));
    clip.RejectUnreadFields();
    return read;
}

// Controllers.

using ParameterType = RGUIAnimatorParameterType;

ParameterType ReadParameterType(const Source& type) {
    // Choice gives a position in this list, so the names and the case numbers must change
    // together. Both the section and the host controller read their types through here.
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
        // A name goes out twice, as a string id and as a hash.
        out.Int(package.StringId(name)).Int(host::StringToHash(name)).Byte(ToUnderlying(type));
        const Source fallback = parameter["default"];
        // The size of the default depends on the type, and a trigger has none, so a reader must go
        // by the type byte before it.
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

// `states` holds the names of all states of the layer, so a transition may lead to a state that is
// written after its own.
void WriteTransitions(Package& package, const Source& list, ByteWriter& out, const std::vector<std::string>& states) {
    const std::vector<Source> transitions = list.Items();
    out.Byte(CountOf(list, transitions.size()));
    for (const Source& transition : transitions) {
        const bool isExit = transition["exit"].Bool(false);
        const Source to = transition["to"];
        // An exit transition needs no "to" and skips the check; its destination is written as 0.
        if (!isExit && std::ranges::find(states, to.String()) == states.end()) to.Fail("names no state of its layer");
        out.Int(isExit ? 0 : host::StringToHash(to.String()));
        out.Float(transition["duration"].Float(0));
        const Source exitTime = transition["exitTime"];
        out.Float(exitTime.Float(0));
        // Giving an "exitTime", even 0, switches it on unless "hasExitTime" says otherwise.
        out.Bool(transition["hasExitTime"].Bool(exitTime.Exists()));
        out.Bool(isExit);
        const Source conditionList = transition["conditions"];
        const std::vector<Source> conditions = conditionList.Items();
        out.Byte(CountOf(conditionList, conditions.size()));
        for (const Source& condition : conditions) {
            // The parameter is named by string id here, while the host controller refers to it by
            // hash.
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
    // The length of a state that plays no clip.
    float length = 1;
    if (clip) {
        // The keys are those that PackAnimations builds, with ".anim" still in them:
        // "ui/fade.anim" finds assets/ui/fade.anim.json. The clips must all be packed by now.
        const auto found = clips.lengths.find(clip.String());
        if (found == clips.lengths.end()) clip.Fail("names no clip assets/<bundle>/<name>.anim.json");
        length = found->second;
    }
    out.Int(package.StringId(name)).Int(package.StringId(clipBundle)).Int(package.StringId(clipAsset));
    // The first hash is of the layer and state together, such as "Base.Idle", and the second of
    // the state alone. Transitions and default states use the second.
    out.Int(host::StringToHash(Format("{0}.{1}", layerName, name))).Int(host::StringToHash(name));
    out.Float(state["speed"].Float(1));
    const Source speedParameter = state["speedParameter"];
    // Here and for the clip below, 0 stands for none.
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
        // Collects the names before any state is written, because the default state and the
        // transitions are checked against the full list.
        for (const Source& state : stateList.Items()) states.push_back(state["name"].String());
        const Source defaultState = layer["defaultState"];
        const std::string defaultName = defaultState.String(states.empty() ? "" : states.front());
        // A layer without states passes whatever its default is, since there is nothing to match.
        if (!states.empty() && std::ranges::find(states, defaultName) == states.end())
            defaultState.Fail("names no state of its layer");
        // The first layer has full weight by default and the others none, so an added layer shows
        // nothing until it is given a weight.
        out.Int(package.StringId(name)).Float(layer["weight"].Float(index == 0 ? 1 : 0));
        out.Byte(static_cast<int>(index)).Int(host::StringToHash(defaultName));
        out.Byte(CountOf(stateList, states.size()));
        for (const Source& state : stateList.Items()) WriteState(package, clips, name, state, out, states);
    }
}

Bytes WriteUiClip(Package& package, const ClipSource& clip, std::string_view name, float& length) {
    ByteWriter out;
    out.Int(package.StringId(name)).Byte(ToUnderlying(clip.wrapMode)).Byte(static_cast<int>(clip.curves.size()));
    // Lower than any key time, so the first key always replaces it. If there are no keys, it stays
    // below 0 and the clip gets the length of a second.
    float endTime = -std::numeric_limits<float>::infinity();
    for (const CurveSource& curve : clip.curves) WriteCurveRecord(package, curve.target, curve.keys, out, endTime);
    // As the client has it: a clip whose keys all lie at 0 or before lasts a second.
    length = endTime > 0 ? endTime : 1;
    return out.Take();
}

/// The first of the host's channels that a curve drives, and how many; none for what only UI components have.
std::pair<host::AnimatedChannel, int> HostChannelsOf(const CurveTarget& target) {
    using host::AnimatedChannel;
    // The whole-vector types go by type alone, whatever their component says; the others are
    // matched by component and property.
    switch (target.type) {
        case AnimCurveType::TransformPosition: return {AnimatedChannel::PositionX, 3};
        case AnimCurveType::TransformEuler: return {AnimatedChannel::EulerX, 3};
        case AnimCurveType::TransformScale: return {AnimatedChannel::ScaleX, 3};
        default: break;
    }
    if (target.component == AnimComponentType::Orrin_Transform) {
        if (target.property == AnimProperty::m_LocalPosition_x) return {AnimatedChannel::PositionX, 1};
        if (target.property == AnimProperty::m_LocalPosition_y) return {AnimatedChannel::PositionY, 1};
        if (target.property == AnimProperty::m_LocalPosition_z) return {AnimatedChannel::PositionZ, 1};
    }
    if (target.component == AnimComponentType::Orrin_GameObject && target.property == AnimProperty::m_IsActive)
        return {AnimatedChannel::Active, 1};
    // The count of 0 is what matters: WriteHostClip then makes no curve and never uses the
    // channel.
    return {AnimatedChannel::PositionX, 0};
}

/// The host animator's form of the clip: a curve a channel, on the transforms that the host animates. Curves on UI
/// components stay with the UI clip, since UI animators never use the host animator.
Bytes WriteHostClip(const ClipSource& clip, std::string_view name, float length) {
    std::vector<host::ClipCurve> curves;
    for (const CurveSource& source : clip.curves) {
        const auto [first, count] = HostChannelsOf(source.target);
        for (int axis = 0; axis < count; ++axis) {
            host::ClipCurve& curve = curves.emplace_back();
            curve.path = source.target.path;
            // Counts on from the first channel, so X, Y and Z of a group must stay next to each
            // other in AnimatedChannel.
            curve.channel = static_cast<host::AnimatedChannel>(ToUnderlying(first) + axis);
            curve.curve.preWrapMode = source.target.preWrapMode;
            curve.curve.postWrapMode = source.target.postWrapMode;
            // Splits a vector key into one scalar key for each axis: a position curve of 31 keys
            // becomes three curves of 31. The tangents were made by the reader and are copied as
            // they are.
            for (const Key& key : source.keys) {
                curve.curve.keys.push_back({.time = key.time,
                                            .value = key.value[axis],
                                            .inTangent = key.inTangent[axis],
                                            .outTangent = key.outTangent[axis],
                                            .inWeight = key.inWeight[axis],
                                            .outWeight = key.outWeight[axis],
                                            .weightedMode = static_cast<WeightedMode>(key.weightedMode)});
            }
        }
    }
    return host::AnimationClip(name, length, clip.wrapMode, std::move(curves), {}).Serialize();
}

/// The host clips that a bundle holds, by name, and the clip source each came from.
using HostClipNames = std::map<std::string, std::string, std::less<>>;

/// The host animator's form of a controller, which frames without batch drawing play, with the host form of each
/// clip that its states play: all in the controller's own bundle, where the host animator looks for them. A bundle
/// that holds native data (UI clips beside the controller) cannot hold them, and its controllers play only in the
/// in-house animator.
void AddHostController(Package& package, const PackedClips& clips, const Source& controller, const std::string& bundle,
                       const std::string& name, HostClipNames& held) {
    // Gives the right answer because PackAnimations adds all UI clips before it comes to the first
    // controller.
    if (package.HoldsNativeData(bundle)) {
        for (const Source& layer : controller["layers"].Items()) {
            for (const Source& state : layer["states"].Items()) {
                // Behaviours exist only in the host form, so returning quietly would lose them;
                // the source fails instead.
                if (const Source behaviours = state["behaviours"])
                    behaviours.Fail(
                        "state behaviours play in the host animator, whose controllers need a bundle "
                        "without UI clips: move the clips to a folder of their own");
            }
        }
        return;
    }
    host::AnimatorController::Data data;
    for (const Source& source : controller["parameters"].Items()) {
        // Reads the same fields as WriteParameters, with the same fallbacks. A default changed in
        // one has to change in the other, or the two animators start from different values.
        host::AnimatorControllerParameter& parameter = data.parameters.emplace_back();
        parameter.name = source["name"].String();
        parameter.nameHash = host::StringToHash(parameter.name);
        const Source fallback = source["default"];
        switch (ReadParameterType(source["type"])) {
            case ParameterType::Float:
                parameter.type = host::AnimatorControllerParameterType::Float;
                parameter.defaultFloat = fallback.Float(0);
                break;
            case ParameterType::Int:
                parameter.type = host::AnimatorControllerParameterType::Int;
                parameter.defaultInt = fallback.Int(0);
                break;
            case ParameterType::Bool:
                parameter.type = host::AnimatorControllerParameterType::Bool;
                parameter.defaultBool = fallback.Bool(false);
                break;
            default: parameter.type = host::AnimatorControllerParameterType::Trigger; break;
        }
    }
    const std::vector<Source> layers = controller["layers"].Items();
    for (std::size_t index = 0; index < layers.size(); ++index) {
        const Source& source = layers[index];
        host::AnimatorControllerLayer& layer = data.layers.emplace_back();
        layer.name = source["name"].String();
        layer.defaultWeight = source["weight"].Float(index == 0 ? 1 : 0);
        const std::vector<Source> states = source["states"].Items();
        // Not checked against the states here, since WriteLayers has already refused a name that
        // is not among them.
        const std::string defaultName =
            source["defaultState"].String(states.empty() ? "" : states.front()["name"].String());
        layer.defaultStateHash = host::StringToHash(defaultName);
        for (const Source& stateSource : states) {
            host::AnimatorState& state = layer.states.emplace_back();
            state.name = stateSource["name"].String();
            state.nameHash = host::StringToHash(state.name);
            state.fullPathHash = host::StringToHash(Format("{0}.{1}", layer.name, state.name));
            state.speed = stateSource["speed"].Float(1);
            if (const Source speedParameter = stateSource["speedParameter"]) {
                state.speedParameterHash = host::StringToHash(speedParameter.String());
                state.speedParameterActive = true;
            }
            if (const Source clip = stateSource["clip"]) {
                const std::string asset = SplitAssetName(clip).second;
                // `held` is keyed by the asset name without its bundle, because the host clip is
                // stored in the controller's bundle. Clips "a/walk.anim" and "b/walk.anim" would
                // both become "walk.anim" there, so the second one fails.
                const auto [found, isNew] = held.try_emplace(asset, clip.String());
                if (found->second != clip.String())
                    clip.Fail(Format("another clip of the name {0} plays in this bundle's controllers", asset));
                // The first state to play the clip stores it; later states, also those of other
                // controllers in the bundle, share it.
                if (isNew)
                    package.AddHostAsset(bundle, asset, host::AnimationClip::kAssetType.name,
                                         clips.hostClips.at(clip.String()));
                // States refer to clips by their place in clipNames. For a new name the search
                // ends at the size of the list, which is just the index that the push_back below
                // gives it; the index is taken first because push_back can invalidate `named`.
                const auto named = std::ranges::find(data.clipNames, asset);
                state.clip = static_cast<int>(named - data.clipNames.begin());
                if (named == data.clipNames.end()) data.clipNames.push_back(asset);
            }
            WriteStateBehaviours(package, bundle, stateSource["behaviours"], state);
            for (const Source& transitionSource : stateSource["transitions"].Items()) {
                host::AnimatorStateTransition& transition = state.transitions.emplace_back();
                transition.isExit = transitionSource["exit"].Bool(false);
                // Exit transitions keep the default destination, as they have no target state.
                if (!transition.isExit)
                    transition.destinationHash = host::StringToHash(transitionSource["to"].String());
                transition.duration = transitionSource["duration"].Float(0);
                const Source exitTime = transitionSource["exitTime"];
                transition.hasExitTime = transitionSource["hasExitTime"].Bool(exitTime.Exists());
                // As the in-house animator reads it: an exit time of 0 is the end of the state.
                const float exit = exitTime.Float(0);
                // WriteTransitions writes the 0 as it is; the host form has to spell out the 1.
                transition.exitTime = exit == 0 ? 1 : exit;
                for (const Source& condition : transitionSource["conditions"].Items()) {
                    transition.conditions.push_back(
                        {.mode = condition["mode"].Enum<host::AnimatorConditionMode>(),
                         .parameterHash = host::StringToHash(condition["parameter"].String()),
                         .threshold = condition["threshold"].Float(0)});
                }
            }
        }
    }
    package.AddHostAsset(bundle, name, host::AnimatorController::kAssetType.name,
                         host::AnimatorController(name, std::move(data), {}).Serialize());
}

}  // namespace

// For a clip whose source lies elsewhere than in an asset file of its own. It reads curves written
// in JSON, not "gltf", and leaves storing the record and entering it in PackedClips to the caller.
Bytes WriteUiClipRecord(Package& package, const Source& clip, std::string_view name, float& length) {
    return WriteUiClip(package, ReadJsonClip(clip), name, length);
}

void PackAnimations(Package& package) {
    PackedClips& clips = package.Shared<PackedClips>();
    for (const AssetFile& file : package.content.Assets(kClipSuffix)) {
        const std::string name = AssetNameOf(file.name);
        float length = 0;
        const Source source = package.content.ReadJson(file.path);
        const ClipSource clip = source["gltf"] ? ReadGltfClip(package, source) : ReadJsonClip(source);
        // Sets `length`, which WriteHostClip needs below, so the UI record has to be written
        // first.
        const Bytes record = WriteUiClip(package, clip, name, length);
        package.AddNativeAsset(file.bundle, name, NativeType::RAnimationClip, record);
        const std::string key = Format("{0}/{1}", file.bundle, name);
        // Both maps get the same key together, so a clip that WriteState finds in `lengths` is
        // also there for AddHostController in `hostClips`.
        clips.lengths.emplace(key, length);
        clips.hostClips.emplace(key, WriteHostClip(clip, name, length));
    }

    // The map puts the bundles in order of name and gathers the controllers of each, since a group
    // begins with its count.
    std::map<std::string, std::vector<AssetFile>> byBundle;
    for (const AssetFile& file : package.content.Assets(kControllerSuffix)) byBundle[file.bundle].push_back(file);
    // Without controllers the section is not set at all, rather than set with a count of 0.
    if (byBundle.empty()) return;
    ByteWriter out;
    out.Short(static_cast<int>(byBundle.size()));
    for (const auto& [bundle, files] : byBundle) {
        // Lives as long as the bundle's group, so its controllers share their host clips and
        // clashes of names show up between them.
        HostClipNames held;
        out.Int(package.StringId(bundle)).Short(static_cast<int>(files.size()));
        for (const AssetFile& file : files) {
            const Source controller = package.content.ReadJson(file.path);
            const std::string name = AssetNameOf(file.name);
            out.Int(package.StringId(name));
            WriteParameters(package, controller["parameters"], out);
            // Goes before AddHostController, which uses clips and default states without checking
            // them again.
            WriteLayers(package, clips, controller["layers"], out);
            AddHostController(package, clips, controller, bundle, name, held);
            // Waits for AddHostController, which is the one to look up "behaviours"; any earlier,
            // that field would count as unread.
            controller.RejectUnreadFields();
            package.DeclareAsset(bundle, name);
        }
    }
    package.SetSection(Section::RGUIAnimator, out.Take());
}

}  // namespace skiff::pack
