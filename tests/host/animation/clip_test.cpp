/*
 * Checks that a clip survives serialization, that its length and wrapped time follow its keys and
 * mode, and that sampling and blending touch only the driven parts of a pose. Most tests start
 * from one small clip of three curves, whose values at half its length are easy to work out.
 * Serialized bytes go through a real bundle and come back as an asset, so both layers take part in
 * accepting or refusing them.
 */
#include "host/animation/clip.h"

#include <gmock/gmock.h>

#include "host/animation/asset_archive.h"
#include "host/bundle/asset_bundle.h"
#include "pack/formats.h"
#include "support/math_matchers.h"

namespace skiff::host {
namespace {

using test::IsNear;

ClipCurve Curve(std::string path, AnimatedChannel channel, std::vector<Keyframe> keys) {
    ClipCurve curve{std::move(path), channel, {}};
    curve.curve.keys = std::move(keys);
    return curve;
}

Ref<AnimationClip> MoveClip() {
    return MakeRef<AnimationClip>(
        "move", 0, WrapMode::Loop,
        std::vector{Curve("arm", AnimatedChannel::PositionX, {{0, 0, 10, 10}, {1, 10, 10, 10}}),
                    Curve("arm", AnimatedChannel::EulerZ, {{0, 0}, {1, 90}}),
                    Curve("", AnimatedChannel::Active, {{0, 1, 0, INFINITY}, {0.5f, 0, INFINITY, 0}})},
        std::vector<AnimationEvent>{{0.5f, "hit", "left", 2, 3}});
}

Ref<Object> ReadBack(ByteSpan bytes) {
    const pack::HostAsset assets[] = {{"clip", "animationclip", Bytes(bytes.begin(), bytes.end())}};
    const Ref<AssetBundle> bundle = AssetBundle::LoadFromBytes(pack::WriteHostBundle("clips", assets));
    // Null stands for a refusal at either stage, the bundle or the clip in it.
    return bundle ? bundle->LoadAsset("clip", &AnimationClip::kAssetType) : nullptr;
}

TEST(AnimationClip, ReadsBackWhatItWrites) {
    const Ref<AnimationClip> clip = MoveClip();
    const Ref<AnimationClip> read = RefCast<AnimationClip>(ReadBack(clip->Serialize()));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetName(), "move");
    EXPECT_EQ(read->GetWrapMode(), WrapMode::Loop);
    EXPECT_FLOAT_EQ(read->GetLength(), 1);
    ASSERT_EQ(read->GetCurves().size(), 3u);
    EXPECT_EQ(read->GetCurves()[1].channel, AnimatedChannel::EulerZ);
    EXPECT_FLOAT_EQ(read->GetCurves()[0].curve.Evaluate(0.25f), 2.5f);
    ASSERT_EQ(read->GetEvents().size(), 1u);
    EXPECT_EQ(read->GetEvents()[0].stringParameter, "left");
}

TEST(AnimationClip, DamagedBytesGiveNoClip) {
    const Bytes good = MoveClip()->Serialize();
    // Every cut leaves a count or a field short; a count past the end must not size anything.
    for (std::size_t size = 0; size < good.size(); size += 7)
        EXPECT_FALSE(ReadBack(ByteSpan(good).first(size))) << size;
    Bytes huge = good;
    huge[3] = 0x7F;  // the name's length, past everything
    EXPECT_FALSE(ReadBack(huge));
    // Bytes left over after a complete clip are refused as well, so the reader has to end exactly
    // at the end.
    Bytes longer = good;
    longer.push_back(0);
    EXPECT_FALSE(ReadBack(longer));
}

TEST(AnimationClip, LengthComesFromTheLastKeyUnlessGiven) {
    const auto curves = std::vector{Curve("", AnimatedChannel::ScaleX, {{0.5f, 1}, {2.5f, 2}})};
    EXPECT_FLOAT_EQ(AnimationClip("a", 0, WrapMode::Once, curves).GetLength(), 2.5f);
    EXPECT_FLOAT_EQ(AnimationClip("b", 4, WrapMode::Once, curves).GetLength(), 4);
    EXPECT_GT(AnimationClip("c", 0, WrapMode::Once, {}).GetLength(), 0);
}

TEST(AnimationClip, WrapsTimeByMode) {
    struct Case {
        float time;
        WrapMode mode;
        float expected;
    };
    // With a length of 1, PingPong turns back at the end, so 1.25 becomes 2 - 1.25 = 0.75. Default
    // holds the end as Once does.
    const Case cases[] = {{1.25f, WrapMode::Loop, 0.25f}, {1.25f, WrapMode::PingPong, 0.75f},
                          {1.25f, WrapMode::Once, 1},     {-1, WrapMode::ClampForever, 0},
                          {2.5f, WrapMode::Default, 1},   {0.5f, WrapMode::Loop, 0.5f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(WrapClipTime(c.time, 1, c.mode), c.expected) << c.time;
    EXPECT_EQ(WrapClipTime(3, 0, WrapMode::Loop), 0) << "a clip of no length divides nothing";
}

TEST(AnimationClip, SamplesOntoPosesAndBlendsThem) {
    const Ref<AnimationClip> clip = MoveClip();
    std::vector<TransformPose> poses(2);
    poses[1].position = {0, 5, 0};
    std::vector<Vector3> eulers(2);
    // One entry per curve, in curve order, giving the index of its pose: both arm curves drive
    // pose 1 and Active drives pose 0.
    const int targets[] = {1, 1, 0};
    SampleClip(*clip, 0.5f, targets, poses, eulers);
    EXPECT_EQ(poses[1].driven, PoseParts::Position | PoseParts::Rotation);
    EXPECT_THAT(poses[1].position, IsNear(Vector3(5, 5, 0))) << "undriven axes keep their values";
    EXPECT_THAT(poses[1].rotation.GetEulerAngles(), IsNear(Vector3(0, 0, 45)));
    EXPECT_EQ(poses[0].driven, PoseParts::Active);
    EXPECT_FALSE(poses[0].isActive);

    std::vector<TransformPose> other(2);
    other[1].position = {10, 5, 0};
    other[1].driven = PoseParts::Position;
    std::vector<TransformPose> out(2);
    // A weight of 0.25 moves x from 5 a quarter of the way to 10, giving 6.25.
    BlendPoses(poses, other, 0.25f, out);
    EXPECT_THAT(out[1].position, IsNear(Vector3(6.25f, 5, 0)));
    EXPECT_THAT(out[1].rotation.GetEulerAngles(), IsNear(Vector3(0, 0, 45))) << "what `to` leaves alone is kept";
}

TEST(AnimationClip, SkipsCurvesWithoutTargets) {
    const Ref<AnimationClip> clip = MoveClip();
    std::vector<TransformPose> poses(1);
    std::vector<Vector3> eulers(1);
    // The three curves cover three ways to have no target: a negative index, an index past the
    // single pose, and no entry at all.
    const int targets[] = {-1, 7};
    SampleClip(*clip, 0.5f, targets, poses, eulers);
    EXPECT_EQ(poses[0].driven, PoseParts::None);
}

}  // namespace
}  // namespace skiff::host
