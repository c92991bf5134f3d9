#pragma once

#include <span>
#include <string>
#include <vector>

#include "host/bundle/asset_type.h"
#include "host/math/curve.h"
#include "host/math/quaternion.h"
#include "host/scene/object.h"

namespace skiff::host {

/// What one curve of a clip drives on the transform at its path. Euler angles are degrees; `Active` is on at 0.5 and
/// above.
SKIFF_ENUM(AnimatedChannel, uint8_t, PositionX, PositionY, PositionZ, EulerX, EulerY, EulerZ, ScaleX, ScaleY, ScaleZ,
           Active);

/// One curve, and the transform below the animated object that it drives, as a path of names joined by '/'. The
/// empty path is the animated object itself.
struct ClipCurve {
    std::string path;
    AnimatedChannel channel = AnimatedChannel::PositionX;
    AnimationCurve curve;

    template <class Archive>
    void Transfer(Archive& archive) {
        archive(path, channel, curve);
    }
};

/// A named moment of a clip, handed to whoever listens for the player's events.
struct AnimationEvent {
    float time = 0;
    std::string functionName;
    std::string stringParameter;
    float floatParameter = 0;
    int intParameter = 0;

    template <class Archive>
    void Transfer(Archive& archive) {
        archive(time, functionName, stringParameter, floatParameter, intParameter);
    }
};

/// The values that a clip, or a blend of clips, gives one transform. `driven` says which of them were set: a channel
/// that no curve drives keeps what the transform had when it was bound.
SKIFF_FLAGS(PoseParts, uint8_t, None = 0, Position = 1, Rotation = 2, Scale = 4, Active = 8);

struct TransformPose {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::One();
    bool isActive = true;
    PoseParts driven = PoseParts::None;
};

/// Curves over time on the transforms below an object: the shared, read-only data of a host animation. Every player
/// of a clip holds a `Ref` to it and keeps its own time; nothing here changes once the clip is built, so a clip may be
/// sampled by many players in one frame.
///
/// The length is the last key of any curve (at least the frame time), unless the source gave one.
class AnimationClip final : public NamedObject {
public:
    static const AssetType kAssetType;

    AnimationClip() = default;
    AnimationClip(std::string_view name, float length, WrapMode wrapMode, std::vector<ClipCurve> curves,
                  std::vector<AnimationEvent> events = {});

    float GetLength() const { return length; }
    float GetFrameRate() const { return frameRate; }
    void SetFrameRate(float value) { frameRate = value > 0 ? value : frameRate; }
    WrapMode GetWrapMode() const { return wrapMode; }
    void SetWrapMode(WrapMode value) { wrapMode = value; }
    bool IsLooping() const { return wrapMode == WrapMode::Loop || wrapMode == WrapMode::PingPong; }
    std::span<const ClipCurve> GetCurves() const { return curves; }
    std::span<const AnimationEvent> GetEvents() const { return events; }

    /// The bytes that `kAssetType` reads back into an equal clip.
    Bytes Serialize() const;

private:
    void FreeResources() override;

    float length = 0;
    float frameRate = 60;
    WrapMode wrapMode = WrapMode::Default;
    std::vector<ClipCurve> curves;
    std::vector<AnimationEvent> events;
};

/// The time in a clip at which a player `time` seconds in samples it: looped, bounced or held at the ends.
float WrapClipTime(float time, float length, WrapMode mode);

/// Writes the clip at `time` (already wrapped) into `poses`. `targets[i]` is the pose that curve i drives, or -1 where
/// its transform was not found. The caller seeds `poses` with the bound transforms' own values; `eulers` is scratch
/// space of one entry per pose, seeded from those rotations.
void SampleClip(const AnimationClip& clip, float time, std::span<const int> targets, std::span<TransformPose> poses,
                std::span<Vector3> eulers);

/// `to` over `from` by `weight` in [0, 1], for the parts that `to` drives; the result drives what either drives.
void BlendPoses(std::span<const TransformPose> from, std::span<const TransformPose> to, float weight,
                std::span<TransformPose> out);

}  // namespace skiff::host
