/*
 * Turns stored curves into transform values: bytes are read and checked into a clip, a player's
 * time is wrapped into its length, the curves are sampled into poses, and two sets of poses are
 * blended by weight. Sampling and blending keep no state; they work in the caller's spans, and
 * each pose's driven flags tell the next step which parts count. Wrapping comes before sampling,
 * which evaluates the curves at the time it is given.
 */
#include "host/animation/clip.h"

#include <algorithm>
#include <cmath>

#include "host/animation/asset_archive.h"
#include "host/base/format.h"

namespace skiff::host {
namespace {

/// The stored form: what the constructor takes, in that order.
struct ClipRecord {
    std::string name;
    float length = 0;
    float frameRate = 60;
    WrapMode wrapMode = WrapMode::Default;
    std::vector<ClipCurve> curves;
    std::vector<AnimationEvent> events;

    template <class Archive>
    void Transfer(Archive& archive) {
        archive(name, length, frameRate, wrapMode, curves, events);
    }
};

bool IsKnownWrapMode(WrapMode mode) {
    return !GetEnumInfo<WrapMode>().FindName(ToUnderlying(mode)).empty();
}

Ref<Object> ReadClip(AssetStream& stream, AssetBundle&) {
    ClipRecord record = ReadRecord<ClipRecord>(stream);
    if (!IsKnownWrapMode(record.wrapMode)) throw DamagedAsset("its wrap mode is unknown");
    for (const ClipCurve& curve : record.curves) {
        // Active is the last channel, and this bound keeps PlaceOf inside its table: a stored 10
        // would give index 10 / 3 = 3, past the three parts.
        if (ToUnderlying(curve.channel) > ToUnderlying(AnimatedChannel::Active))
            throw DamagedAsset(Format("curve {0} drives an unknown channel", curve.path));
        if (!IsKnownWrapMode(curve.curve.preWrapMode) || !IsKnownWrapMode(curve.curve.postWrapMode))
            throw DamagedAsset(Format("curve {0} has an unknown wrap mode", curve.path));
    }
    auto clip = MakeRef<AnimationClip>(record.name, record.length, record.wrapMode, std::move(record.curves),
                                       std::move(record.events));
    clip->SetFrameRate(record.frameRate);
    return clip;
}

/// Where curve values of each channel go in a pose, and which part they drive.
struct ChannelPlace {
    PoseParts part;
    int axis;
};

// Relies on the channels being declared in threes, x, y and z for each part: EulerY is 4, so 4 / 3
// = 1 picks Rotation and 4 % 3 = 1 the y axis. Active, at 9, would divide to 3, so it is answered
// first.
constexpr ChannelPlace PlaceOf(AnimatedChannel channel) {
    const int index = ToUnderlying(channel);
    if (channel == AnimatedChannel::Active) return {PoseParts::Active, 0};
    constexpr PoseParts kParts[] = {PoseParts::Position, PoseParts::Rotation, PoseParts::Scale};
    return {kParts[index / 3], index % 3};
}

/// Activity is a float curve; at half way it counts as on, so a step from 0 to 1 switches in the middle of a blend.
constexpr float kActiveThreshold = 0.5f;

}  // namespace

const AssetType AnimationClip::kAssetType{"animationclip", ReadClip};

AnimationClip::AnimationClip(std::string_view name, float length, WrapMode wrapMode, std::vector<ClipCurve> curves,
                             std::vector<AnimationEvent> events)
    : NamedObject(name), length(length), wrapMode(wrapMode), curves(std::move(curves)), events(std::move(events)) {
    // Zero, negative and NaN lengths all land here and give way to the latest final key. frameRate
    // still holds its default of 60, so a clip without keys lasts 1/60 second.
    if (!(this->length > 0)) {
        float last = 0;
        for (const ClipCurve& curve : this->curves)
            if (!curve.curve.keys.empty()) last = std::max(last, curve.curve.keys.back().time);
        this->length = std::max(last, 1 / frameRate);
    }
    // Stable, so events at the same time keep the order they were given in.
    std::ranges::stable_sort(this->events, {}, &AnimationEvent::time);
}

void AnimationClip::FreeResources() {
    curves = {};
    events = {};
    Object::FreeResources();
}

Bytes AnimationClip::Serialize() const {
    const ClipRecord record{GetName(), length, frameRate, wrapMode, curves, events};
    return WriteRecord(record);
}

float WrapClipTime(float time, float length, WrapMode mode) {
    // A length that is not positive leaves nothing to wrap in, and clamping to a negative upper
    // bound would be undefined. With length 2, a time of 5 loops to 1, or is held at 2 by the
    // default case.
    if (!(length > 0)) return 0;
    switch (mode) {
        case WrapMode::Loop: return Repeat(time, length);
        case WrapMode::PingPong: return PingPong(time, length);
        default: return std::clamp(time, 0.0f, length);
    }
}

void SampleClip(const AnimationClip& clip, float time, std::span<const int> targets, std::span<TransformPose> poses,
                std::span<Vector3> eulers) {
    const std::span<const ClipCurve> curves = clip.GetCurves();
    const std::size_t count = std::min(curves.size(), targets.size());
    for (std::size_t i = 0; i < count; ++i) {
        const int target = targets[i];
        if (target < 0 || target >= std::ssize(poses)) continue;
        const ClipCurve& curve = curves[i];
        const float value = curve.curve.Evaluate(time);
        TransformPose& pose = poses[target];
        const auto [part, axis] = PlaceOf(curve.channel);
        pose.driven |= part;
        switch (part) {
            case PoseParts::Position: pose.position[axis] = value; break;
            case PoseParts::Rotation: eulers[target][axis] = value; break;
            case PoseParts::Scale: pose.scale[axis] = value; break;
            default: pose.isActive = value >= kActiveThreshold; break;
        }
    }
    // Angles are kept apart until every axis is in, since a rotation cannot take one axis at a time.
    for (std::size_t i = 0; i < poses.size() && i < eulers.size(); ++i)
        if (HasAny(poses[i].driven, PoseParts::Rotation)) poses[i].rotation = Quaternion::Euler(eulers[i]);
}

void BlendPoses(std::span<const TransformPose> from, std::span<const TransformPose> to, float weight,
                std::span<TransformPose> out) {
    const std::size_t count = std::min({from.size(), to.size(), out.size()});
    const float t = Clamp01(weight);
    for (std::size_t i = 0; i < count; ++i) {
        const TransformPose& a = from[i];
        const TransformPose& b = to[i];
        // Starting from a copy of the lower pose keeps the parts that the upper one does not
        // drive, whatever the weight. The output entry is written last, so it may be the same
        // element as either input.
        TransformPose blended = a;
        if (HasAny(b.driven, PoseParts::Position)) blended.position = LerpUnclamped(a.position, b.position, t);
        if (HasAny(b.driven, PoseParts::Rotation)) blended.rotation = Quaternion::Slerp(a.rotation, b.rotation, t);
        if (HasAny(b.driven, PoseParts::Scale)) blended.scale = LerpUnclamped(a.scale, b.scale, t);
        // Fading from on to off at weight 0.25 gives 0.75, still on; at 0.5 it gives exactly 0.5,
        // which also counts as on, so it switches off only beyond half way.
        if (HasAny(b.driven, PoseParts::Active))
            blended.isActive = LerpUnclamped(a.isActive ? 1.0f : 0.0f, b.isActive ? 1.0f : 0.0f, t) >= kActiveThreshold;
        blended.driven = a.driven | b.driven;
        out[i] = blended;
    }
}

}  // namespace skiff::host
