#include "world/animation/clips/animation_clip.h"

#include <algorithm>

#include "core/logs.h"
#include "core/streams/mem_stream.h"
#include "loading/string_pool.h"
#include "world/animation/clips/clip_runtime.h"

namespace skiff {
namespace {

constexpr int kLoopWrapMode = 2;

/// A key as the record stores it: x only for a single curve, x, y and z for a transform curve.
struct KeyFrameData {
    float time = 0;
    Vector3 value, inTangent, outTangent, inWeight, outWeight;
    int weightedMode = 0;
};

SKIFF_FLAGS(KeyFields, uint8_t, None = 0, Time = 1, Value = 2, InTangent = 4, OutTangent = 8, InWeight = 16,
            OutWeight = 32, WeightedMode = 64);

void ReadKeys(MemStream& stream, int count, bool isTransform, std::vector<KeyFrameData>& keys) {
    keys.assign(count, {});
    const auto readVector = [&](Vector3& into) {
        into = isTransform ? stream.ReadFloat3() : Vector3(stream.ReadFloat(), 0, 0);
    };
    for (KeyFrameData& key : keys) {
        const auto fields = static_cast<KeyFields>(stream.ReadByte());
        if (HasAny(fields, KeyFields::Time)) key.time = stream.ReadFloat();
        if (HasAny(fields, KeyFields::Value)) readVector(key.value);
        if (HasAny(fields, KeyFields::InTangent)) readVector(key.inTangent);
        if (HasAny(fields, KeyFields::OutTangent)) readVector(key.outTangent);
        if (HasAny(fields, KeyFields::InWeight)) readVector(key.inWeight);
        if (HasAny(fields, KeyFields::OutWeight)) readVector(key.outWeight);
        if (HasAny(fields, KeyFields::WeightedMode)) key.weightedMode = stream.ReadByte();
    }
}

RGUIAnimationCurve ReadCurve(MemStream& stream, std::vector<KeyFrameData>& keys) {
    RGUIAnimationCurve curve;
    curve.targetPath = StringPool::GetString(stream.ReadInt());
    curve.targetPathHash = stream.ReadInt();
    curve.curveType = static_cast<AnimCurveType>(stream.ReadByte());
    curve.compType = static_cast<AnimComponentType>(stream.ReadByte());
    curve.property = static_cast<AnimProperty>(stream.ReadByte());
    const auto preWrap = static_cast<WrapMode>(stream.ReadByte());
    const auto postWrap = static_cast<WrapMode>(stream.ReadByte());
    const int keyCount = stream.ReadByte();
    const bool isTransform = IsTransformCurve(curve.curveType);
    ReadKeys(stream, keyCount, isTransform, keys);
    curve.itemCount = isTransform ? 3 : 1;
    for (int axis = 0; axis < curve.itemCount; ++axis) {
        RGUIAnimationCurve::AnimationCurveItem& item = curve.items[axis];
        item.curve.preWrapMode = preWrap;
        item.curve.postWrapMode = postWrap;
        for (const KeyFrameData& key : keys)
            item.curve.keys.push_back({key.time, key.value[axis], key.inTangent[axis], key.outTangent[axis],
                                       key.inWeight[axis], key.outWeight[axis],
                                       static_cast<WeightedMode>(key.weightedMode & 3)});
        item.hasCurve = true;
        if (!keys.empty()) {
            item.firstKey = keys.front().time;
            item.firstValue = keys.front().value[axis];
            item.lastKey = keys.back().time;
            item.lastValue = keys.back().value[axis];
        }
    }
    if (!keys.empty()) {
        curve.beginTime = keys.front().time;
        curve.endTime = keys.back().time;
    }
    return curve;
}

struct ClipsState {
    std::vector<KeyFrameData> keys;
    Ref<RGUIAnimationClip> emptyClip;
};

ClipsState& State() {
    static ClipsState state;
    return state;
}

}  // namespace

float RGUIAnimationCurve::InternalEvaluate(const RGUIAnimationClipRuntime& owner, int index, float time) const {
    const AnimationCurveItem& item = items[index];
    if (owner.GetWrapMode() != kLoopWrapMode) {
        if (time <= item.firstKey) return item.firstValue;
        if (time >= item.lastKey) return item.lastValue;
    }
    if (time >= 0 && time <= item.firstKey) return item.firstValue;
    if (time >= item.lastKey && time <= owner.GetLength()) return item.lastValue;
    return item.hasCurve ? item.curve.Evaluate(time) : 0;
}

float RGUIAnimationCurve::EvaluateFloat(const RGUIAnimationClipRuntime& owner, float time) const {
    return itemCount >= 1 && items[0].hasCurve ? InternalEvaluate(owner, 0, time) : 0;
}

Vector3 RGUIAnimationCurve::EvaluateVector3(const RGUIAnimationClipRuntime& owner, float time) const {
    if (itemCount < 3 || !items[0].hasCurve || !items[1].hasCurve || !items[2].hasCurve) return {};
    return {InternalEvaluate(owner, 0, time), InternalEvaluate(owner, 1, time), InternalEvaluate(owner, 2, time)};
}

void RGUIAnimationClip::AddCurve(RGUIAnimationCurve curve) {
    beginTime = std::min(beginTime, curve.beginTime);
    endTime = std::max(endTime, curve.endTime);
    if (!(endTime > 0)) endTime = 1;
    curves.push_back(std::move(curve));
}

RGUIAnimationClip* RGUIAnimationClip::GetEmptyClip() {
    Ref<RGUIAnimationClip>& empty = State().emptyClip;
    if (!empty) {
        empty = MakeRef<RGUIAnimationClip>();
        empty->wrapMode = kLoopWrapMode;
        empty->beginTime = 0;
        empty->endTime = 1;
    }
    return empty.Get();
}

void RGUIAnimationClip::OnDestroy() {
    curves = {};
    wrapMode = 0;
    beginTime = std::numeric_limits<float>::infinity();
    endTime = -std::numeric_limits<float>::infinity();
}

Ref<RGUIAnimationClip> RGUIAnimationClips::CreateAnimationClip(ByteSpan buffer, int offset, std::string_view abName,
                                                               std::string_view assetName) {
    try {
        MemStream stream(buffer);
        stream.SetPosition(offset);
        auto clip = MakeRef<RGUIAnimationClip>();
        clip->SetName(StringPool::GetString(stream.ReadInt(), true));
        clip->SetWrapMode(stream.ReadByte());
        const int curveCount = stream.ReadByte();
        for (int i = 0; i < curveCount; ++i) clip->AddCurve(ReadCurve(stream, State().keys));
        return clip;
    } catch (const std::exception& failure) {
        WebGLLogs::LogError(WebGLLogType::Error,
                            Format("[RGUIRAnimationClip] CreateRAnimationClip BigBug!!!，反序列化失败: {0}, {1}, {2}, ",
                                   abName, assetName, failure.what()));
        return nullptr;
    }
}

void RGUIAnimationClips::OnGameStop() {
    RObject::Destroy(State().emptyClip);
    State().emptyClip = nullptr;
}

}  // namespace skiff
