/*
 * Checks the frame loop, the clock behind it and the coroutines that run on it. Components, phase
 * listeners and routines write to a `Trace`, whose order shows how a frame ran; counters show
 * whether a routine still lives. Most tests step a manual clock, so the times are exact. Clock,
 * time scale, focus and pause are shared by the whole process, so the tests that change them put
 * them back for the next one.
 */
#include "host/loop/loop.h"

#include <gmock/gmock.h>

#include <thread>

#include "host/base/format.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "support/frames.h"
#include "support/log_capture.h"

namespace skiff::host {
namespace {

using Trace = std::vector<std::string>;
using testing::ElementsAre;

class Ticker final : public Behaviour {
public:
    explicit Ticker(Trace& trace) : Behaviour(Ticking::Yes), trace(trace) {}

private:
    void Start() override { trace.push_back("start"); }
    void FixedUpdate() override { trace.push_back(Format("fixed {0}", Time::GetDeltaTime())); }
    // Notes first and throws afterwards. That "late" and the later phases still follow in the
    // trace shows that the exception stops neither the frame nor this component.
    void Update() override {
        trace.push_back("update");
        throw std::runtime_error("a broken update");
    }
    void LateUpdate() override { trace.push_back("late"); }
    void OnApplicationPause(bool isPaused) override { trace.push_back(Format("paused {0}", isPaused)); }

    Trace& trace;
};

// Shows where in a frame the two waits resume: `NextFrame` after the updates, and `EndOfFrame`
// after "Render" but before the "End" phase.
Routine TraceOneFrame(Trace& trace) {
    co_await Wait::NextFrame();
    trace.push_back("routine");
    co_await Wait::EndOfFrame();
    trace.push_back("routine's end");
}

TEST(Loop, TurnsAFrameInOrderWhateverThrows) {
    Trace trace;
    for (const auto& [name, value] : GetEnumInfo<FramePhase>().GetEntries()) {
        // The address of `trace` is the listener's owner, by which `RemoveAll` finds it again
        // below.
        Loop::On(FramePhase(value)).Add(&trace, [&trace, name = name] { trace.emplace_back(name); });
    }
    GameObject* ticker = GameObject::Create("ticker");
    ticker->AddComponent<Ticker>(trace)->StartRoutine(TraceOneFrame(trace));

    const test::LogCapture log;
    // 0.045 seconds hold two fixed steps of 0.02, with 0.005 left over, hence two "fixed" entries
    // in one frame. "start" has to come before the first of them.
    Clock::UseManual(0.045);
    Loop::Step();
    Application::SetPaused(true);
    EXPECT_THAT(
        trace, ElementsAre("Begin", "start", "fixed 0.02", "Fixed", "fixed 0.02", "Fixed", "Input", "update", "routine",
                           "Animate", "late", "BeforeCanvases", "Render", "routine's end", "End", "paused True"));
    EXPECT_EQ(log.Count("a broken update"), 1);

    // The listeners refer to the local `trace`, so they must be gone before it is. The ticker
    // holds a reference to it too.
    for (const auto& entry : GetEnumInfo<FramePhase>().GetEntries())
        Loop::On(FramePhase(entry.value)).RemoveAll(&trace);
    ticker->Destroy();
    Application::SetPaused(false);
    Clock::UseManual(test::kFrameSeconds);
}

TEST(Loop, StaysBehindWithoutTheFocusOnlyWhenItIsNotToRunInTheBackground) {
    const auto framesAfterAStep = [] {
        Loop::Step();
        return Time::GetFrameCount();
    };
    int frames = framesAfterAStep();
    Application::SetFocused(false);
    // Losing the focus alone changes nothing. Only together with `SetRunInBackground(false)` does
    // a step leave the frame count as it was.
    EXPECT_EQ(framesAfterAStep(), ++frames);
    Application::SetRunInBackground(false);
    EXPECT_EQ(framesAfterAStep(), frames);
    Application::SetFocused(true);
    EXPECT_EQ(framesAfterAStep(), ++frames);
    Application::SetRunInBackground(true);
}

TEST(Time, ScalesAndCapsTheDeltaButNotRealTime) {
    test::StepFrames();
    const float start = Time::GetUnscaledTime();
    Time::SetTimeScale(0.5f);
    Clock::Advance(300);
    test::StepFrames();
    // The cap comes before the scale: a stall of 300 seconds is cut to the maximum and then
    // halved. The unscaled time keeps all 300 seconds and the frame itself.
    EXPECT_FLOAT_EQ(Time::GetDeltaTime(), Time::kMaximumDeltaTime / 2);
    EXPECT_NEAR(Time::GetUnscaledTime() - start, 300 + test::kFrameSeconds, 1e-3);
    Time::SetTimeScale(1);
}

TEST(Time, AFrameAfterATakeoverCountsWhatWasAdvancedButNotTheRealTimeBefore) {
    // Real time that passes between a frame on the real clock and the takeover, as between one test and the next in
    // one process, belongs to no frame; a stall made with `Advance` right after the takeover is kept.
    const auto realFrameThenAPause = [] {
        Clock::UseReal();
        Loop::Step();
        // Spins for 0.03 seconds of real time, about what must not turn up in the next delta.
        for (const double start = Clock::Now(); Clock::Now() < start + 0.03;) std::this_thread::yield();
    };
    realFrameThenAPause();
    Clock::UseManual(test::kFrameSeconds);
    Loop::Step();
    EXPECT_FLOAT_EQ(Time::GetUnscaledDeltaTime(), static_cast<float>(test::kFrameSeconds));

    realFrameThenAPause();
    // One advance comes before the takeover and one after it, and both count: 2 + 0.5 and one
    // frame. The next step is back to a single frame, so nothing is counted twice.
    Clock::Advance(2);
    Clock::UseManual(test::kFrameSeconds);
    Clock::Advance(0.5);
    Loop::Step();
    EXPECT_FLOAT_EQ(Time::GetUnscaledDeltaTime(), static_cast<float>(2.5 + test::kFrameSeconds));
    Loop::Step();
    EXPECT_FLOAT_EQ(Time::GetUnscaledDeltaTime(), static_cast<float>(test::kFrameSeconds));

    // A takeover of the manual clock counts the same way.
    Clock::Advance(1);
    Clock::UseManual(1.0 / 30);
    Loop::Step();
    EXPECT_FLOAT_EQ(Time::GetUnscaledDeltaTime(), static_cast<float>(1 + 1.0 / 30));
    Loop::Step();
    EXPECT_FLOAT_EQ(Time::GetUnscaledDeltaTime(), static_cast<float>(1.0 / 30));
}

Routine Sleep(float seconds, bool shouldThrow) {
    co_await Wait::Seconds(seconds);
    if (shouldThrow) throw std::runtime_error("from the child");
}

// `flag` is a reference, which a coroutine does not copy, so the caller's variable has to outlive
// the routine. `Until` reads it afresh through the lambda. The exception of the last child passes
// through its `co_await` and ends this routine as well.
Routine WaitForEverything(Trace& trace, const bool& flag) {
    trace.push_back("began");
    co_await Sleep(1, false);
    trace.push_back("slept");
    co_await Wait::Until([&] { return flag; });
    trace.push_back("flagged");
    co_await Sleep(0, true);
    trace.push_back("unreachable");
}

TEST(Routine, WaitsNestsAndEndsOnAnException) {
    Trace trace;
    bool flag = false;
    const test::LogCapture log;
    // At half speed a sleep of 1 second takes 2 on the clock. After 1.9 seconds only 0.95 have
    // passed, and after 2.9 it is 1.45, so the sleep is over.
    Time::SetTimeScale(0.5f);
    const RoutineId id = Routines::Start(nullptr, WaitForEverything(trace, flag));
    test::StepSeconds(1.9);
    EXPECT_THAT(trace, ElementsAre("began"));
    test::StepSeconds(1);
    EXPECT_THAT(trace, ElementsAre("began", "slept"));

    flag = true;
    test::StepFrames(3);
    EXPECT_THAT(trace, ElementsAre("began", "slept", "flagged"));
    EXPECT_FALSE(Routines::IsRunning(id));
    EXPECT_EQ(log.Count("from the child"), 1);
    Time::SetTimeScale(1);
}

// The parameters are taken by value and live in the coroutine's frame. The use count of `frames`
// therefore tells whether that frame has been freed.
Routine CountFrames(std::shared_ptr<int> frames, Ref<GameObject> destroyOnSecond) {
    for (;;) {
        if (++*frames == 2 && destroyOnSecond) destroyOnSecond->Destroy();
        co_await Wait::NextFrame();
    }
}

TEST(Routine, StopsWithItsOwnerEvenFromInside) {
    struct Owner final : Behaviour {};
    GameObject* deactivated = GameObject::Create("deactivated");
    GameObject* destroyed = GameObject::Create("destroyed");
    const auto first = std::make_shared<int>(), second = std::make_shared<int>();
    deactivated->AddComponent<Owner>()->StartRoutine(CountFrames(first, nullptr));
    destroyed->AddComponent<Owner>()->StartRoutine(CountFrames(second, destroyed));
    // Deactivating ends the routine for good, and activating again does not bring it back. It had
    // run to its first wait when it was started, so its count stays 1.
    deactivated->SetActive(false);
    deactivated->SetActive(true);

    test::StepFrames(5);
    EXPECT_EQ(*first, 1);
    // The second routine counts 1 at its start and 2 in the first step, where it destroys its own
    // owner while running. It gets to its next wait but is not resumed.
    EXPECT_EQ(*second, 2);
    // One reference each is left, the test's own, so both coroutine frames are gone.
    EXPECT_EQ(first.use_count() + second.use_count(), 2);
}

Routine EndAtOnce() {
    co_return;
}

TEST(Routine, AStartAfterOthersEndedAnswersOnlyToItsOwnIdAndOwner) {
    // Entries of ended routines are used again: an old id or owner must not reach the routine that now holds one.
    const int ownerOfEnded = 0, ownerOfLive = 0;
    std::vector<RoutineId> ended;
    for (int i = 0; i < 3; ++i) ended.push_back(Routines::Start(&ownerOfEnded, EndAtOnce()));
    test::StepFrames(1);
    const auto frames = std::make_shared<int>();
    const RoutineId live = Routines::Start(&ownerOfLive, CountFrames(frames, nullptr));
    for (const RoutineId id : ended) {
        EXPECT_FALSE(Routines::IsRunning(id));
        Routines::Stop(id);
    }
    // Neither the old ids nor the old owner may stop the live routine. It counts once at its start
    // and once in each of three steps, which makes 4.
    Routines::StopAll(&ownerOfEnded);
    test::StepFrames(3);
    EXPECT_TRUE(Routines::IsRunning(live));
    EXPECT_EQ(*frames, 4);

    Routines::StopAll(&ownerOfLive);
    test::StepFrames(1);
    EXPECT_FALSE(Routines::IsRunning(live));
    EXPECT_EQ(*frames, 4);
    EXPECT_EQ(frames.use_count(), 1);
}

}  // namespace
}  // namespace skiff::host
