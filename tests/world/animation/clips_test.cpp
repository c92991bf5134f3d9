/*
 * Builds binary clip and controller records byte by byte, reads them through the loaders and
 * checks what comes out. Records name their texts by id, so the string pool has to be filled
 * before a record is read. A clip holds the curves and their time span; a runtime refers to a
 * clip, adds its own wrap mode, length and speed, and turns accumulated time into the wrapped
 * time. The later tests cover the wrap formulas alone, the runtime over odd spans, and the
 * controller section with its lookups by name and by hash.
 */
#include <gmock/gmock.h>

#include "core/logs.h"
#include "core/streams/mem_stream.h"
#include "host/base/log.h"
#include "loading/string_pool.h"
#include "pack/byte_writer.h"
#include "pack/formats.h"
#include "support/log_capture.h"
#include "world/animation/animator/controller_data.h"
#include "world/animation/clips/clip_runtime.h"

namespace skiff {
namespace {

/// The texts that records name by id, in the order of their ids.
void UseStrings(std::initializer_list<std::string_view> texts) {
    pack::StringTable table;
    // Id is called for its effect: each new text takes the next id, from 0 up. The order of the
    // list is therefore part of the test data, and a text put in the middle would shift the ids
    // that the records below spell out as numbers.
    for (const std::string_view text : texts) table.Id(text);
    const Bytes bytes = table.Write();
    MemStream stream(bytes);
    StringPool::ReadDataInBuffer(stream, 0, static_cast<int>(bytes.size()));
}

/// A clip record: name id 0, one Float curve of path id 1 with the keys given as (time, value).
Bytes ClipRecord(int wrapMode, std::initializer_list<std::pair<float, float>> keys, uint8_t curveType = 8,
                 uint8_t outerWrapMode = 8) {
    pack::ByteWriter out;
    out.Int(0).Byte(wrapMode).Byte(1);
    // In order: path id, path hash, curve type, two bytes that name the component type and the
    // property, then the wrap modes before the first key and after the last.
    out.Int(1).Int(77).Byte(curveType).Byte(6).Byte(1).Byte(outerWrapMode).Byte(outerWrapMode);
    out.Byte(static_cast<int>(keys.size()));
    // The flag byte says which fields follow: 1 is the time and 2 the value. The tangents are left
    // out and so read as 0, which makes the curve ease between its keys instead of running
    // straight.
    for (const auto& [time, value] : keys) out.Byte(1 | 2).Float(time).Float(value);
    return Bytes(out.View().begin(), out.View().end());
}

struct Clips : testing::Test {
    // The ids run from 0 for "pulse" to 6 for "go". ClipRecord relies on 0 and 1, Section on most
    // of the others.
    Clips() { UseStrings({"pulse", "panel", "ui", "sail", "Base", "Idle", "go"}); }
    test::LogCapture log;
};

TEST_F(Clips, ReadsRecordsAndHoldsTheEndKeysUnlessLooping) {
    const Ref<RGUIAnimationClip> clip =
        RGUIAnimationClips::CreateAnimationClip(ClipRecord(1, {{0.2f, 5}, {0.8f, 9}}), 0, "ui", "pulse");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->GetName(), "pulse");
    ASSERT_EQ(clip->GetCurves().size(), 1u);
    const RGUIAnimationCurve& curve = clip->GetCurves()[0];
    EXPECT_EQ(curve.targetPath, "panel");
    EXPECT_EQ(curve.targetPathHash, 77);
    RGUIAnimationClipRuntime runtime;
    // A runtime without a clip has no curves, so callers may ask before Initialize.
    EXPECT_TRUE(runtime.GetCurves().empty());
    runtime.Initialize(clip);
    EXPECT_EQ(runtime.GetName(), "pulse");
    // The runtime shows the clip's own curves at the same address, not a copy.
    EXPECT_EQ(runtime.GetCurves().data(), &curve);
    EXPECT_EQ(runtime.GetCurves().size(), 1u);
    EXPECT_FLOAT_EQ(curve.EvaluateFloat(runtime, 0.1f), 5);
    EXPECT_FLOAT_EQ(curve.EvaluateFloat(runtime, 0.9f), 9);
    // Now the runtime loops over 1 s, while the keys cover only 0.2 to 0.8. Both times lie within
    // that length but outside the keys, and there the end keys are still held.
    runtime.SetOverrideWrapMode(2);
    runtime.SetOverrideLength(1);
    EXPECT_FLOAT_EQ(curve.EvaluateFloat(runtime, 0.1f), 5);
    EXPECT_FLOAT_EQ(curve.EvaluateFloat(runtime, 0.9f), 9);
    // The overrides belong to the runtime; the clip, which others may share, keeps its span.
    EXPECT_FLOAT_EQ(clip->GetBeginTime(), 0.2f);
    EXPECT_FLOAT_EQ(clip->GetEndTime(), 0.8f);

    // Looping, past the clip's length the keys' own wrap answers, here a loop over them; so it does before 0.
    const Ref<RGUIAnimationClip> looped =
        RGUIAnimationClips::CreateAnimationClip(ClipRecord(2, {{0.2f, 5}, {0.8f, 9}}, 8, 2), 0, "ui", "round");
    ASSERT_TRUE(looped);
    const RGUIAnimationCurve& round = looped->GetCurves()[0];
    RGUIAnimationClipRuntime loop;
    loop.Initialize(looped);
    loop.SetOverrideLength(1);
    EXPECT_FLOAT_EQ(round.EvaluateFloat(loop, 0.9f), 9);
    for (const float time : {1.2f, -0.3f}) {
        // The keys span 0.6 s, so 1.2 wraps to 0.6 and -0.3 to 0.3. Both fall strictly between the
        // keys, so a value held at 5 or 9 would miss the bounds below.
        const float own = round.items[0].curve.Evaluate(time);
        EXPECT_GT(own, 5.1f) << time;
        EXPECT_LT(own, 8.9f) << time;
        EXPECT_FLOAT_EQ(round.EvaluateFloat(loop, time), own) << time;
    }
}

TEST_F(Clips, AKeyStoresOnlyTheFieldsItsFlagsName) {
    pack::ByteWriter out;
    out.Int(0).Byte(1).Byte(2);
    // A scale curve: its vectors take three floats each. The first key names nothing, so it sits at 0 with value 0.
    out.Int(1).Int(11).Byte(4).Byte(6).Byte(0).Byte(8).Byte(8).Byte(2);
    out.Byte(0);
    // Bits 1, 2 and 4 announce the time, the value and the in tangent: time 1, value (2, 3, 4), in
    // tangent (5, 6, 7). The out tangent is not named and stays 0.
    out.Byte(1 | 2 | 4).Float(1).Float(2).Float(3).Float(4).Float(5).Float(6).Float(7);
    // Then a float curve, whose fields take one float each and which must be read from where the scale curve ended.
    out.Int(3).Int(22).Byte(8).Byte(15).Byte(4).Byte(8).Byte(8).Byte(1);
    // Bit 4 is missing, so -1 is the out tangent and not the in tangent; bit 64 adds the weighted
    // mode as a single byte.
    out.Byte(1 | 2 | 8 | 64).Float(0.5f).Float(0.25f).Float(-1).Byte(3);
    const Ref<RGUIAnimationClip> clip =
        RGUIAnimationClips::CreateAnimationClip(Bytes(out.View().begin(), out.View().end()), 0, "ui", "pulse");
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->GetCurves().size(), 2u);
    // The span is taken over both curves: the scale keys at 0 and 1 enclose the float key at 0.5.
    EXPECT_FLOAT_EQ(clip->GetBeginTime(), 0);
    EXPECT_FLOAT_EQ(clip->GetEndTime(), 1);

    const RGUIAnimationCurve& scale = clip->GetCurves()[0];
    // A vector curve is split into one item per axis, each with its own keys, which is why the
    // values below differ by the axis number.
    ASSERT_EQ(scale.itemCount, 3);
    for (int axis = 0; axis < 3; ++axis) {
        const std::vector<Keyframe>& keys = scale.items[axis].curve.keys;
        ASSERT_EQ(keys.size(), 2u) << axis;
        EXPECT_EQ(std::tuple(keys[0].time, keys[0].value, keys[0].inTangent), std::tuple(0.0f, 0.0f, 0.0f)) << axis;
        EXPECT_EQ(std::tuple(keys[1].time, keys[1].value, keys[1].inTangent, keys[1].outTangent),
                  std::tuple(1.0f, 2.0f + axis, 5.0f + axis, 0.0f))
            << axis;
        EXPECT_EQ(std::tuple(scale.items[axis].firstValue, scale.items[axis].lastValue), std::tuple(0.0f, 2.0f + axis));
    }

    const RGUIAnimationCurve& alpha = clip->GetCurves()[1];
    EXPECT_EQ(std::tuple(alpha.targetPath, alpha.targetPathHash, alpha.compType, alpha.property),
              std::tuple("sail", 22, AnimComponentType::Orrin_CanvasGroup, AnimProperty::m_Alpha));
    ASSERT_EQ(alpha.itemCount, 1);
    const Keyframe& key = alpha.items[0].curve.keys.at(0);
    EXPECT_EQ(std::tuple(key.time, key.value, key.inTangent, key.outTangent, key.weightedMode),
              std::tuple(0.5f, 0.25f, 0.0f, -1.0f, WeightedMode::Both));

    // One item is no vector; a once clip holds the first and last keys.
    RGUIAnimationClipRuntime runtime;
    runtime.Initialize(clip);
    EXPECT_EQ(alpha.EvaluateVector3(runtime, 0.5f), Vector3());
    EXPECT_EQ(scale.EvaluateVector3(runtime, 2), Vector3(2, 3, 4));
    // Asked for a float, a vector curve answers with its first item, here x.
    EXPECT_FLOAT_EQ(scale.EvaluateFloat(runtime, 2), 2);

    // Without curves a clip has no span at all.
    pack::ByteWriter none;
    none.Int(0).Byte(2).Byte(0);
    const Ref<RGUIAnimationClip> empty =
        RGUIAnimationClips::CreateAnimationClip(Bytes(none.View().begin(), none.View().end()), 0, "ui", "none");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->GetCurves().empty());
    // Begin and end are the untouched starting values of a minimum and a maximum, so begin lies
    // above end. Code that takes end minus begin has to expect this.
    EXPECT_EQ(std::tuple(empty->GetBeginTime(), empty->GetEndTime()),
              std::tuple(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()));
}

TEST_F(Clips, DamagedRecordsGiveNoClip) {
    const Bytes good = ClipRecord(2, {{0, 1}, {1, 2}});
    // Each shorter prefix, the empty one included, ends inside a field or before one that is still
    // due, so the reader must refuse it instead of returning a clip with part of its keys.
    for (std::size_t size = 0; size < good.size(); ++size)
        EXPECT_FALSE(RGUIAnimationClips::CreateAnimationClip(ByteSpan(good).first(size), 0, "ui", "cut")) << size;
    // The record itself is whole, but the offset points far beyond its 38 bytes.
    EXPECT_FALSE(RGUIAnimationClips::CreateAnimationClip(good, 1000, "ui", "far"));
    EXPECT_TRUE(log.Has("CreateRAnimationClip BigBug!!!"));
}

TEST_F(Clips, KeysAllAtZeroLastOneSecondAndTheEmptyClipComesBack) {
    const Ref<RGUIAnimationClip> clip =
        RGUIAnimationClips::CreateAnimationClip(ClipRecord(2, {{0, 3}}), 0, "ui", "flat");
    // The only key is at 0, which would give a length of 0; the end is set to 1 instead, so there
    // is a span to loop over.
    EXPECT_FLOAT_EQ(clip->GetEndTime(), 1);
    RGUIAnimationClip* empty = RGUIAnimationClip::GetEmptyClip();
    EXPECT_EQ(empty->GetWrapMode(), 2);
    EXPECT_FLOAT_EQ(empty->GetEndTime(), 1);
    // The empty clip is shared by its callers. After one of them destroys it, the next request
    // must hand out a live one.
    empty->Destroy();
    EXPECT_NE(RGUIAnimationClip::GetEmptyClip(), nullptr);
    EXPECT_FALSE(RGUIAnimationClip::GetEmptyClip()->IsDestroyed());
}

TEST(ClipWrap, WrapsOverTheClipsSpan) {
    EXPECT_FLOAT_EQ(RepeatClip(2.5f, 1), 0.5f);
    EXPECT_NEAR(RepeatClipD(1.1, 1), 0.1, 1e-9);
    // The quotient is floored in single precision, as the wrap over a span is: just below a whole number of lengths
    // it rounds up, and the time comes out a little below 0 rather than a whole length on.
    EXPECT_LT(RepeatClipD(2.99999999, 1), 0);
    EXPECT_FLOAT_EQ(PingPongClip(1.25f, 1), 0.75f);
    EXPECT_FLOAT_EQ(PingPongClip(2.5f, 1), 0.5f);
    EXPECT_NEAR(RepeatClipD(1.1, 0, 1), 0.1, 1e-6);
    EXPECT_FLOAT_EQ(PingPongClip(1.25f, 0, 1), 0.75f);
    // With a begin, the wrap is measured from there: 2.5 is 2 s past 0.5, the span is 1.5 long, so
    // the time has turned back by 0.5 and stands at 1.5.
    EXPECT_FLOAT_EQ(PingPongClip(2.5f, 0.5f, 2), 1.5f);
    // A flag stored as a float curve counts as on only very close to 1, with a little room for
    // rounding.
    EXPECT_TRUE(IsCurveOn(0.9999995f));
    EXPECT_FALSE(IsCurveOn(0.99f));
}

TEST(ClipRuntime, ASpanOfNothingHoldsItsBeginInsteadOfNaN) {
    // Every key at 2 s: the clip runs from 2 to 2, which a loop cannot go round.
    UseStrings({"still", "panel"});
    const Ref<RGUIAnimationClip> clip =
        RGUIAnimationClips::CreateAnimationClip(ClipRecord(2, {{2, 4}}), 0, "ui", "still");
    RGUIAnimationClipRuntime runtime;
    runtime.Initialize(clip);
    // 2 loops and 4 goes back and forth; both formulas divide by the length, which is 0 here.
    for (const int wrap : {2, 4}) {
        runtime.SetOverrideWrapMode(wrap);
        runtime.EvaluateAnimation(0.5f, 1);
        EXPECT_FLOAT_EQ(runtime.GetWrappedTime(), 2) << wrap;
    }
    // A length before the begin is a span turned round, which the wrap formulas still go over.
    runtime.SetOverrideLength(1);
    for (const auto& [wrap, wrapped] : {std::pair{2, 1.5f}, std::pair{4, 0.5f}}) {
        runtime.SetOverrideWrapMode(wrap);
        // Resets the accumulated time, so that each mode starts from 0 and does not carry on from
        // the one before.
        runtime.OnRest();
        runtime.EvaluateAnimation(0.5f, 1);
        EXPECT_FLOAT_EQ(runtime.GetWrappedTime(), wrapped) << wrap;
    }
    runtime.SetOverrideWrapMode(1);
    runtime.SetOverrideLength(2);
    runtime.OnRest();
    runtime.EvaluateAnimation(0.2f, 1);
    EXPECT_FLOAT_EQ(runtime.GetWrappedTime(), 2) << "clamped to its begin";
    runtime.SetOverrideWrapMode(2);
    runtime.SetOverrideLength(1);
    runtime.OnRest();
    runtime.SetWrappedTime(0.9f);
    // Wrapping again would have replaced the 0.9 set by hand, so a zero step must return before
    // that.
    runtime.EvaluateAnimation(0, 1);
    EXPECT_FLOAT_EQ(runtime.GetWrappedTime(), 0.9f) << "a step of nothing does nothing";
    runtime.speed = -1;
    runtime.JumpToFrame(0);
    EXPECT_FLOAT_EQ(runtime.GetWrappedTime(), 1) << "backwards from the end of its length";
}

// Looping repeats and ping-pong mirrors the span from the first key to the last; once and clamp-forever hold its ends.
TEST_F(Clips, EachWrapModeMapsTheAccumulatedTimeOntoTheClipsSpan) {
    struct Case {
        int wrapMode;
        float begin, end;
        float start;
        float step;
        float wrapped;
    };
    // The third case: 1.8 + 0.5 is 2.3, which is 1.8 past the begin; one span of 1.5 comes off,
    // and 0.5 + 0.3 gives 0.8. The last one, mode 0, lets the time run past the end to 1.5.
    constexpr Case kCases[] = {
        {2, 0, 1, 0.9f, 0.2f, 0.1f}, {2, 0, 1, 0.3f, 0.2f, 0.5f}, {2, 0.5f, 2, 1.8f, 0.5f, 0.8f},
        {1, 0.5f, 2, 0, 0.2f, 0.5f}, {1, 0.5f, 2, 0, 2.5f, 2},    {8, 0.5f, 2, 1, 0.5f, 1.5f},
        {8, 0.5f, 2, 1.5f, 2, 2},    {4, 0, 1, 0, 1.25f, 0.75f},  {4, 0.5f, 2, 0, 2.5f, 1.5f},
        {0, 0, 1, 0.9f, 0.6f, 1.5f},
    };
    for (const Case& each : kCases) {
        const Ref<RGUIAnimationClip> clip = RGUIAnimationClips::CreateAnimationClip(
            ClipRecord(each.wrapMode, {{each.begin, 0}, {each.end, 1}}), 0, "ui", "pulse");
        ASSERT_TRUE(clip);
        RGUIAnimationClipRuntime runtime;
        runtime.Initialize(clip);
        // The jump takes a fraction of the end time, not of the span between the keys, so start /
        // end lands on start even when the first key is later than 0.
        runtime.JumpToFrame(each.start / each.end);
        // Half the step at twice the rate: the two arguments are multiplied.
        runtime.EvaluateAnimation(each.step / 2, 2);
        EXPECT_NEAR(runtime.GetWrappedTime(), each.wrapped, 1e-5f)
            << "mode " << each.wrapMode << " from " << each.start << " by " << each.step;
    }

    // A mode that names no wrap goes on unwrapped, and says so once a run.
    WebGLLogs::OnGameStop();
    const Ref<RGUIAnimationClip> clip =
        RGUIAnimationClips::CreateAnimationClip(ClipRecord(2, {{0, 0}, {1, 1}}), 0, "ui", "pulse");
    RGUIAnimationClipRuntime runtime;
    runtime.Initialize(clip);
    runtime.SetOverrideWrapMode(3);
    for (int step = 0; step < 3; ++step) runtime.EvaluateAnimation(0.5f, 1);
    EXPECT_FLOAT_EQ(runtime.GetWrappedTime(), 1.5f);
    EXPECT_EQ(log.Count("[RGUIAnimationClip] Unknown WrapMode 3"), 1);
    runtime.JumpToFrame(0);
    EXPECT_FLOAT_EQ(runtime.GetWrappedTime(), 0) << "forwards from its first frame";
}

/// Section 20: groups of bundles, with their controllers.
Bytes Section(bool duplicate, float exitTime, uint8_t boolDefault) {
    pack::ByteWriter out;
    // Both groups carry the same bundle id, which is what makes the reader merge them.
    out.Short(2);
    for (int group = 0; group < 2; ++group) {
        out.Int(2);  // "ui"
        const int count = group == 1 && duplicate ? 2 : 1;
        out.Short(count);
        for (int c = 0; c < count; ++c) {
            out.Int(group == 0 ? 3 : c == 0 ? 0 : 3);  // "sail", then "pulse" and a second "sail"
            out.Byte(2);
            out.Int(6).Int(host::StringToHash("go")).Byte(9);
            // The type byte of a bool is followed by its default; the parameter before it ends
            // with its type.
            out.Int(6).Int(5).Byte(4).Byte(boolDefault);
            out.Byte(1).Int(4).Float(0.5f).Byte(0).Int(host::StringToHash("Idle"));
            out.Byte(1).Int(5).Int(2).Int(0).Int(host::StringToHash("Base.Idle")).Int(host::StringToHash("Idle"));
            out.Float(3).Int(0).Int(9).Float(2).Byte(2).Byte(0).Byte(0);
            out.Byte(1).Int(host::StringToHash("Idle")).Float(0.1f).Float(exitTime).Byte(1).Byte(0).Byte(0);
        }
    }
    return Bytes(out.View().begin(), out.View().end());
}

TEST_F(Clips, ReadsSection20AndMergesGroupsOfOneBundle) {
    // The controllers are static, so any left by another test are dropped first.
    RGUIAnimators::OnGameStop();
    // An exit time of 0 and a bool stored as 2 are the odd inputs whose results are checked below.
    const Bytes section = Section(true, 0, 2);
    MemStream stream(section);
    RGUIAnimators::ReadDataInBuffer(stream, 0, static_cast<int>(section.size()));
    const RGUIAnimatorControllerData* sail = RGUIAnimators::FindController("ui", "sail");
    ASSERT_NE(sail, nullptr);
    EXPECT_NE(RGUIAnimators::FindController("ui", "pulse"), nullptr) << "the second group merged into the first";
    // "sail" comes again in the second group and is reported as a duplicate.
    EXPECT_TRUE(log.Has("Exception: ui, strID:"));
    EXPECT_FALSE(sail->parameterDatas[1].defaultBool) << "a bool is true only for 1";
    const RGUIAnimatorStateMachineData& machine = sail->layerDatas[0].stateMachineData;
    const RGUIAnimatorStateData* idle = machine.GetStateData(host::StringToHash("Idle"));
    ASSERT_NE(idle, nullptr);
    // The stored exit time of 0 is read as 1.
    EXPECT_FLOAT_EQ(idle->transitionDatas[0].exitTime, 1);
    EXPECT_FLOAT_EQ(idle->speed, 3);
    // A clip name has to match whole; its first letter finds nothing.
    EXPECT_EQ(machine.GetStateDataByClipName("p"), nullptr);
    EXPECT_EQ(machine.GetStateData("Idle"), idle);

    // The three bytes removed are the last fields of the final transition, so the reader gets
    // almost through before it runs out and throws.
    const Bytes cut(section.begin(), section.end() - 3);
    MemStream shortStream(cut);
    EXPECT_ANY_THROW(RGUIAnimators::ReadDataInBuffer(shortStream, 0, static_cast<int>(cut.size())));
    RGUIAnimators::OnGameStop();
    EXPECT_EQ(RGUIAnimators::FindController("ui", "sail"), nullptr);
}

TEST(AnimatorStateInfo, MatchesByNameOrByHash) {
    RGUIAnimatorStateInfo named{"Idle", 1, 2};
    EXPECT_TRUE(named.IsName("Idle"));
    // The third field holds the hash of "Walk", and this is what the name asked for is compared
    // with, after hashing.
    RGUIAnimatorStateInfo hashed{"", 0, host::StringToHash("Walk")};
    EXPECT_TRUE(hashed.IsName("Walk"));
    EXPECT_FALSE(hashed.IsName("Idle"));
}

}  // namespace
}  // namespace skiff
