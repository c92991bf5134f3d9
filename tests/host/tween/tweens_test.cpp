/*
 * Checks the tween library by stepping a manual clock and comparing the values written after each
 * frame. The fixture's helpers make a linear tween on one shared float, so a one-second tween
 * covers a quarter of its way per frame, and collect that float frame by frame. Callbacks append
 * to one string, which shows both their number and their order. Tweens live behind static
 * functions and not in the fixture, so the tests also count what is still running.
 */
#include "host/tween/tweens.h"

#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "support/frames.h"
#include "support/math_matchers.h"

namespace skiff::host {
namespace {

using test::IsNear;
using test::StepFrames;
using testing::ElementsAre;

/// Four frames to the second.
struct TweensTest : testing::Test {
    TweensTest() {
        Clock::UseManual(0.25);
        StepFrames();
    }

    // The start is read through the getter at the first step, not here. The tween is recycled when
    // it ends, so keep a Handle, not this pointer, beyond that.
    Tweener* MoveValue(float end, float duration = 1) {
        Tweener* tween = Tweens::To([this] { return value; }, [this](float next) { value = next; }, end, duration);
        tween->SetEase(Ease::Linear);
        return tween;
    }
    std::vector<float> Watch(int frames) {
        std::vector<float> seen;
        for (int frame = 0; frame < frames; ++frame) {
            StepFrames();
            seen.push_back(value);
        }
        return seen;
    }
    Tween::Callback Note(std::string what) {
        return [this, what] { notes += what; };
    }

    float value = 0;
    std::string notes;
};

TEST(EaseTest, CodesGiveTheirCurves) {
    // Results may leave the range from 0 to 1, as code 26 does, and code 200 gives the same 0.4375
    // as 0 and 6.
    const std::pair<int, float> atAQuarter[] = {
        {0, 0.4375f},  {1, 0.25f},    {2, 0.0761f},  {6, 0.4375f},   {7, 0.125f},    {9, 0.5781f},
        {14, 0.0010f}, {18, 0.8232f}, {21, 0.6614f}, {24, 0.9116f},  {26, -0.0641f}, {29, 0.0273f},
        {30, 0.4727f}, {32, 0.75f},   {33, 0.5625f}, {200, 0.4375f},
    };
    for (const auto& [code, expected] : atAQuarter) {
        EXPECT_NEAR(EvaluateEase(static_cast<Ease>(code), 0.25f), expected, 1e-4f) << code;
    }
    for (const auto& [name, code] : GetEnumInfo<Ease>().GetEntries()) {
        // Sampled just inside the ends, so a special case at exactly 0 or 1 cannot stand in for
        // the curve.
        EXPECT_NEAR(EvaluateEase(static_cast<Ease>(code), 1e-9f), 0, 0.01f) << name;
        EXPECT_NEAR(EvaluateEase(static_cast<Ease>(code), 0.99999f), 1, 0.01f) << name;
    }
}

TEST_F(TweensTest, ItStartsFromTheValueAtItsFirstStepAndIsRecycledAtTheEnd) {
    // The second frame ends the delay, reads the start, 4, and counts as an update at position 0;
    // the next two write 8 and 12. That makes three updates, then complete, then kill.
    const Handle<Tween> tween =
        MoveValue(12, 0.5f)->SetDelay(0.5f)->OnUpdate(Note("u"))->OnComplete(Note("c"))->OnKill(Note("k"));
    Tween* const memory = tween.Get();
    StepFrames();
    value = 4;
    EXPECT_THAT(Watch(4), ElementsAre(4, 8, 12, 12));
    EXPECT_EQ(notes, "uuuck");

    // The new tween takes over the same memory, yet the old handle reads as empty and the old
    // callbacks are gone.
    EXPECT_EQ(MoveValue(0), memory);
    EXPECT_FALSE(tween);
    EXPECT_THAT(Watch(4), ElementsAre(9, 6, 3, 0));
    EXPECT_EQ(notes, "uuuck");
}

TEST_F(TweensTest, Loops) {
    // Each frame covers half a loop. A frame that lands on the end of a loop belongs to the next
    // one, so Restart shows 0 at 0.5 seconds, not 2; only the last loop rests at its end.
    const std::tuple<int, LoopType, std::vector<float>> cases[] = {
        {2, LoopType::Restart, {1, 0, 1, 2, 2}},
        {2, LoopType::Incremental, {1, 2, 3, 4, 4}},
        {2, LoopType::Yoyo, {1, 2, 1, 0, 0}},
        {Tween::kEndless, LoopType::Yoyo, {1, 2, 1, 0, 1}},
    };
    for (const auto& [count, type, expected] : cases) {
        value = 0;
        MoveValue(2, 0.5f)->SetLoops(count, type);
        EXPECT_EQ(Watch(5), expected) << EnumName(type);
    }
    // An endless tween has no end to jump to, so it is killed where it stands, at 1.
    EXPECT_EQ(Tweens::KillAll(true), 1);
    EXPECT_EQ(value, 1);
}

TEST_F(TweensTest, ValuesEndExactlyAndKeepToTheirAxes) {
    int64_t count = 0;
    Vector2 point;
    Color color = Color::White();
    // The end is 2^53 + 1, which a double cannot hold, so it has to be written as given. The
    // distance from INT64_MIN overflows int64_t, and this ease first swings below its start.
    Tweens::FromTo<int64_t>([&](int64_t next) { count = next; }, INT64_MIN, 9'007'199'254'740'993, 1)
        ->SetEase(Ease::InOutBack);
    Tweens::To([&] { return point; }, [&](Vector2 next) { point = next; }, Vector2(7, 7), 1)
        ->SetAxes(TweenAxes::X)
        ->SetSnapping(true)
        ->SetEase(Ease::Linear);
    Tweens::To([&] { return color; }, [&](Color next) { color = next; }, Color(), 1)->SetAxes(TweenAxes::W);
    MoveValue(3, NAN);
    StepFrames();
    // 7 * 0.25 = 1.75 snaps to 2, and Y is left alone. The NaN duration below finishes at the
    // first step.
    EXPECT_EQ(point, Vector2(2, 0));
    EXPECT_EQ(value, 3);
    // The write must keep the current Y, not the one read at the start.
    point.y = 50;
    StepFrames(3);
    EXPECT_EQ(count, 9'007'199'254'740'993);
    EXPECT_EQ(point, Vector2(7, 50));
    EXPECT_EQ(color, Color(1, 1, 1, 0));
}

TEST_F(TweensTest, TargetsAndIdsSelectWhatIsTurnedOrKilled) {
    MoveValue(8)->SetTarget(this)->SetId("fade")->OnComplete(Note("c"));
    Tweens::DelayedCall(100, Note("late"));
    StepFrames(2);
    EXPECT_EQ(Tweens::PlayBackwards(this), 1);
    // Going back from 4, the tween rests at 0 but stays alive, so it can still be turned forward.
    EXPECT_THAT(Watch(3), ElementsAre(2, 0, 0));
    EXPECT_EQ(Tweens::PlayForward("fade"), 1);
    EXPECT_THAT(Watch(1), ElementsAre(2));
    // An empty selector matches nothing, not even the delayed call, which was given neither target
    // nor id.
    EXPECT_EQ(Tweens::Kill({}), 0);
    EXPECT_EQ(Tweens::Kill(this, true), 1);
    EXPECT_EQ(value, 8);
    EXPECT_EQ(Tweens::KillAll(), 1);
    EXPECT_EQ(notes, "c");
}

TEST_F(TweensTest, CallbacksMayKillAndCreateTweens) {
    // This tween writes 4 in its only frame, but the update callback kills everything before
    // completion or the second tween's turn. The replacement takes its first step in the next
    // frame, from 4.
    MoveValue(4, 0.25f)->OnComplete(Note("first"))->OnUpdate([&] {
        Tweens::KillAll();
        MoveValue(8)->OnComplete(Note("next"));
    });
    MoveValue(100)->OnUpdate(Note("second"));
    EXPECT_THAT(Watch(6), ElementsAre(4, 5, 6, 7, 8, 8));
    EXPECT_EQ(notes, "next");

    const Handle<Tween> again = MoveValue(10, 0.5f);
    // The callback removes itself before restarting, or the tween would never end. Reaching 10
    // therefore shows 8 again, then 9 and 10.
    again->OnComplete([&] { again->OnComplete(nullptr)->Restart(); });
    // It would last 100 seconds, so the final count of 0 shows that the throw ended it.
    Tweens::FromTo([](float) { throw std::runtime_error("broken"); }, 0.0f, 1.0f, 100);
    EXPECT_THAT(Watch(4), ElementsAre(9, 8, 9, 10));
    EXPECT_EQ(Tweens::GetCount(), 0);
}

TEST_F(TweensTest, AFailedConditionKillsWithoutWritingOrCalling) {
    bool isValid = true;
    const Handle<Tween> tween =
        MoveValue(4)->KeepWhile([&] { return isValid; })->OnComplete(Note("c"))->OnKill(Note("k"));
    StepFrames();
    isValid = false;
    // Completing would write 4 and call back, but the condition is asked first and fails.
    tween->Kill(true);
    EXPECT_FALSE(tween);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(notes, "");
}

TEST_F(TweensTest, ASequencePlaysItsPartsInTurnInEveryLoop) {
    // Frame 4 falls on the end of the first loop: Restart already shows the next start, 0, while
    // Yoyo shows 10. Callbacks are not called on the way back, so Yoyo notes ab once.
    const std::pair<LoopType, std::vector<float>> cases[] = {
        {LoopType::Restart, {2, 4, 4, 0, 2, 4, 4, 10}},
        {LoopType::Yoyo, {2, 4, 4, 10, 4, 4, 2, 0}},
    };
    for (const auto& [type, expected] : cases) {
        value = 0;
        Sequence* inner = Tweens::CreateSequence()->Append(*MoveValue(10, 0.25f));
        Sequence* outer = Tweens::CreateSequence()->Append(*MoveValue(4, 0.5f))->AppendCallback(Note("a"));
        outer->AppendInterval(0.25f)->Append(*inner)->AppendCallback(Note("b"))->SetLoops(2, type);
        // This would make each sequence contain the other; the values and counts below show that
        // it changes nothing.
        inner->Append(*outer);
        EXPECT_EQ(Watch(8), expected);
        EXPECT_EQ(std::exchange(notes, {}), type == LoopType::Yoyo ? "ab" : "abab");
        EXPECT_EQ(Tweens::GetCount(), 0);
    }

    // Even a zero delay waits for the next step, while Complete() calls back at once, so end comes
    // before now.
    Tweens::DelayedCall(0, Note("now"));
    Tweens::CreateSequence()
        ->Append(*MoveValue(1, 0.1f))
        ->Append(*MoveValue(7, 0.7f)->OnComplete(Note("end")))
        ->Complete();
    StepFrames();
    EXPECT_EQ(value, 7);
    EXPECT_EQ(notes, "endnow");
}

TEST_F(TweensTest, TransformsTurnAndFollowPathsUntilTheyAreDestroyed) {
    Transform& transform = *GameObject::Create("mover")->GetTransform();
    // Halfway from 10 to 270: the short way is -100 degrees, giving -40, read as 320; unwrapped is
    // +260, giving 140; added is 10 + 135 = 145.
    for (const auto& [mode, halfway] :
         {std::pair(RotateMode::Shortest, 320.0f), {RotateMode::Unwrapped, 140.0f}, {RotateMode::AddLocal, 145.0f}}) {
        transform.SetLocalEulerAngles({0, 0, 10});
        Tweens::LocalRotate(transform, {0, 0, 270}, 1, mode)->SetEase(Ease::Linear)->Goto(0.5f);
        EXPECT_THAT(transform.GetLocalEulerAngles(), IsNear(Vector3(0, 0, halfway), 0.01f));
    }
    EXPECT_EQ(Tweens::Kill(&transform), 3);

    // Progress goes by length: half of 10 + 30 is 20, which is 10 along X and then 10 up.
    Tweens::Path(transform, {{10, 0, 0}, {10, 30, 0}}, 1, PathType::Linear, PathMode::FaceTopDown)
        ->SetEase(Ease::Linear);
    StepFrames(2);
    EXPECT_THAT(transform.GetPosition(), IsNear(Vector3(10, 10, 0)));
    EXPECT_THAT(transform.GetRight(), IsNear(Vector3::Up()));
    Tweens::KillAll();

    transform.SetPosition({});
    // The points are two controls, then the end. At one half, x = (3 * 8 + 8) / 8 = 4 and y = (3 *
    // 8 + 3 * 8) / 8 = 6.
    Tweens::Path(transform, {{0, 8, 0}, {8, 8, 0}, {8, 0, 0}}, 1, PathType::CubicBezier)->SetEase(Ease::Linear);
    StepFrames(2);
    EXPECT_THAT(transform.GetPosition(), IsNear(Vector3(4, 6, 0)));
    transform.Destroy();
    StepFrames();
    EXPECT_EQ(Tweens::GetCount(), 0);
}

}  // namespace
}  // namespace skiff::host
