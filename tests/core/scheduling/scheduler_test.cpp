/*
 * Drives the engine's SRPScheduler and the framework's static Vantrel::Scheduler by stepping host
 * frames and comparing the order in which callbacks leave their marks. The engine's scheduler
 * loses its work when DIZEredor disposes the engine, while the framework's keeps running until it
 * is cleared or its scene object is destroyed. The remaining tests cover what depends on those
 * frames or on the engine's life: jobs split over frames, the time held for a frame, assets and
 * scene singletons. Much of this state is static, so a test has to put back what it changes.
 */
#include "core/scheduling/scheduler.h"

#include <gmock/gmock.h>

#include <stdexcept>
#include <thread>

#include "app/lua/binder.h"
#include "core/engine_behaviour.h"
#include "core/scene_singleton.h"
#include "core/scheduling/frame_time.h"
#include "core/scheduling/framework_scheduler.h"
#include "core/scheduling/jobs.h"
#include "host/base/process.h"
#include "host/loop/loop.h"
#include "host/scene/scene.h"
#include "support/allocations.h"
#include "support/frames.h"
#include "support/log_capture.h"
#include "support/script.h"

namespace skiff {
namespace {

using Vantrel::Scheduler;

// Starts the engine for each test and collects one-letter marks in trace. The log is a member, so
// it is already capturing when the constructor body loads the engine.
class Scheduling : public testing::Test {
protected:
    Scheduling() {
        DIZEredor::OnApplicationLoad();
        test::StepFrames(0);
    }
    // What is still scheduled points into this test.
    ~Scheduling() override {
        // The two schedulers are emptied separately: Clear drops the framework's work and
        // DisposeEngine the engine's.
        Scheduler::Clear();
        DIZEredor::DisposeEngine();
    }

    Action Note(char mark) {
        return [this, mark] { trace += mark; };
    }

    /// What ran in the next frames, each ended by '|'.
    std::string Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            test::StepFrames();
            trace += '|';
        }
        // Hands the marks over and leaves trace empty, so a later Run reports only what came after
        // this one. Marks made between two runs count toward the next.
        return std::exchange(trace, {});
    }

    Routine NoteForever(char mark) {
        while (true) {
            trace += mark;
            co_await Wait::NextFrame();
        }
    }

    test::LogCapture log;
    SRPScheduler& scheduler = SRPScheduler::Instance();
    std::string trace;
};

TEST_F(Scheduling, ListenersComeFirstThenPostedThenDelayedTasks) {
    scheduler.Delay(Note('d'));
    scheduler.PostTask([&] {
        scheduler.PostTask(Note('p'));
        scheduler.Delay(Note('e'));
    });
    scheduler.AddFrameListener([&] { scheduler.PostTask(Note('q')); });
    scheduler.AddFrameListener(Note('L'));
    // An engine Delay runs two frames after the one it is queued in: 'd', queued before the first
    // step, comes in the second, and 'e', queued in the first, comes in the third. A task posted
    // by a listener runs in the same frame, but 'p', posted by a task, waits for the next, where
    // it stands ahead of the new 'q'.
    EXPECT_EQ(Run(3), "Lq|Lpqd|Lqe|");
}

TEST_F(Scheduling, ListenersMayBeRemovedAndAddedDuringThePass) {
    FrameListenerHandle first, second, last;
    // Forty characters are too long for the string's inline buffer, so reading mark after the
    // listener has removed itself shows whether its closure is still alive.
    first = scheduler.AddFrameListener([&, mark = std::string(40, 'a')] {
        scheduler.RemoveFrameListener(first);
        scheduler.RemoveFrameListener(second);
        trace += mark[0];
    });
    second = scheduler.AddFrameListener(Note('b'));
    last = scheduler.AddFrameListener([&] {
        scheduler.RemoveFrameListener(last);
        scheduler.AddFrameListener(Note('d'));
        trace += 'c';
    });
    EXPECT_EQ(Run(2), "ac|d|");
    // This handle is already spent. Removing it again must not hit 'd', which was added later.
    scheduler.RemoveFrameListener(second);
    EXPECT_EQ(Run(1), "d|");
}

TEST_F(Scheduling, AnExceptionEndsOnlyItsOwnCall) {
    scheduler.AddFrameListener([] { throw std::runtime_error("listener"); });
    scheduler.PostTask([] { throw std::runtime_error("task"); });
    scheduler.PostTask(Note('p'));
    log.Clear();
    EXPECT_EQ(Run(1), "p|");
    Run(20);
    EXPECT_EQ(log.Count("task"), 1);
    // The listener is there for 1 + 20 = 21 frames, yet its error is logged no more than ten
    // times.
    EXPECT_EQ(log.Count("listener"), 10);
}

TEST_F(Scheduling, TasksFromManyThreadsRunOnceInOrderOnTheMainThread) {
    constexpr int kThreads = 4, kTasksEach = 2000;
    std::array<int, kThreads> ranCounts{};
    int total = 0;
    std::vector<std::jthread> threads;
    for (int& ran : ranCounts) {
        threads.emplace_back([&] {
            for (int i = 0; i < kTasksEach; ++i) {
                // The index is copied because the loop has moved on by the time the task runs. The
                // counters are plain ints, since the tasks touch them only on the main thread.
                SRPScheduler::Instance().PostTask([&, i] {
                    EXPECT_TRUE(host::IsMainThread());
                    EXPECT_EQ(ran++, i);
                    ++total;
                });
            }
        });
    }
    EXPECT_TRUE(test::AwaitFrames([&] { return total >= kThreads * kTasksEach; }));
    // One more frame gives a task that was wrongly kept the chance to run again and push a count
    // past 2000.
    test::StepFrames();
    EXPECT_THAT(ranCounts, testing::Each(kTasksEach));
}

TEST_F(Scheduling, WarmStepsAllocateNothing) {
    int calls = 0;
    const auto count = [&calls] { ++calls; };
    scheduler.AddFrameListener(count);
    const auto steps = [&] {
        for (int i = 0; i < 4; ++i) {
            scheduler.PostTask(count);
            scheduler.Delay(count);
            Scheduler::Delay(count, 0);
            test::StepFrames();
        }
    };
    steps();
    EXPECT_EQ(test::CountAllocations(steps), 0);
    // Each of the 8 frames runs the listener, the posted task and the framework's delayed task, 24
    // calls. The engine's Delay comes a frame later, so the one queued before the last step has
    // not run: 24 + 7 = 31.
    EXPECT_EQ(calls, 4 * 8 - 1);
}

TEST_F(Scheduling, ARestartDropsEngineWorkAndKeepsFrameworkWork) {
    scheduler.RunCoroutine(NoteForever('r'));
    scheduler.AddFrameListener(Note('L'));
    // Runs in the middle of the pass, so 'p' behind it in the queue is dropped along with the
    // listener and the coroutine.
    scheduler.PostTask(&DIZEredor::DisposeEngine);
    scheduler.PostTask(Note('p'));
    EXPECT_EQ(Run(1), "rL|");

    const int frame = SRPTime::frameCount;
    scheduler.PostTask(Note('x'));
    scheduler.Delay(Note('y'));
    // With the engine disposed, frames pass without running its tasks or moving its frame count.
    // Neither 'x' nor 'y' turns up after the restart below.
    EXPECT_EQ(Run(2), "||");
    EXPECT_EQ(SRPTime::frameCount, frame);

    Scheduler::Delay([&] {
        DIZEredor::StartUpEngine();
        scheduler.Delay(Note('d'));
    });
    host::Scene::Load([] {});
    // The framework's task starts the engine in the first frame, and 'd' follows two frames later.
    // The scene load in between does not lose the framework's task.
    EXPECT_EQ(Run(4), "||d||");
}

TEST_F(Scheduling, AManualStepReplacesTheAutomaticOne) {
    scheduler.AddFrameListener(Note('L'));
    DIZEredor::ExecuteUpdate();
    DIZEredor::isAutoUpdate = false;
    DIZEredor::ExecuteUpdate();
    EXPECT_EQ(Run(1), "LL|");
    // The flag is static and would otherwise stay off for later tests, whose listeners are called
    // by the automatic step.
    DIZEredor::isAutoUpdate = true;
    EXPECT_EQ(log.Count("必须关掉isAutoUpdate"), 1);
}

TEST_F(Scheduling, JobsRunAFewIndicesEachFrame) {
    struct Job final : IWebGLJobParallelFor {
        explicit Job(std::string& trace) : trace(trace) {}
        void Execute(int index) override {
            if (index == failingIndex) {
                // Reset before the throw, so the retry of the same index succeeds.
                failingIndex = -1;
                throw std::runtime_error("not ready");
            }
            trace += std::to_string(index);
            // The exchange empties the member first, so the indices that follow do not schedule
            // the successor again.
            if (then) WebGLJobs::Instance().Schedule(std::exchange(then, nullptr), 2, 2);
        }
        std::string& trace;
        /// Scheduled by the first index that runs.
        Ref<IWebGLJobParallelFor> then;
        /// Throws once, the first time it is run.
        int failingIndex = -1;
    };
    const Ref<Job> job = MakeRef<Job>(trace);
    WebGLJobs::Instance().Schedule(job, 10, 4);
    EXPECT_EQ(Run(3), "0123|4567|89|");
    // Only the test's own reference is left: a finished job is let go.
    EXPECT_EQ(job->GetHolderCount(), 1);

    // A restart of the engine drops what is unfinished.
    WebGLJobs::Instance().Schedule(job, 10, 4);
    EXPECT_EQ(Run(1), "0123|");
    DIZEredor::DisposeEngine();
    DIZEredor::StartUpEngine();
    EXPECT_EQ(Run(2), "||");
    EXPECT_EQ(job->GetHolderCount(), 1);

    // Each job's successor is taken before its indices run, so a job that the last one schedules begins a frame later.
    job->then = MakeRef<Job>(trace);
    WebGLJobs::Instance().Schedule(job, 1, 1);
    EXPECT_EQ(Run(2), "0|01|");

    // An index that throws has not run: the next frame starts with it again.
    job->failingIndex = 1;
    WebGLJobs::Instance().Schedule(job, 3, 3);
    EXPECT_EQ(Run(2), "0|12|");
    EXPECT_EQ(log.Count("not ready"), 1);
}

TEST_F(Scheduling, FrameworkTimedTasksRunInQueueOrder) {
    Scheduler::Delay(Note('2'), 2);
    Scheduler::Delay(Note('9'), 9);
    Scheduler::Delay(Note('1'), 1);
    Scheduler::Delay([&] { Scheduler::Delay(Note('0'), 0); });
    EXPECT_EQ(Run(2), "|0|");
    host::Clock::Advance(3);
    // Both tasks are due after three seconds and run in the order they were queued, not by due
    // time, so '2' precedes '1'. The nine-second task is still waiting when the test ends.
    EXPECT_EQ(Run(2), "21||");
}

TEST_F(Scheduling, WhatAFrameworkListenerQueuesRunsInTheSamePassAndWhatATaskQueuesInTheNext) {
    Scheduler::AddFrameListener([&, isFirst = true]() mutable {
        if (!std::exchange(isFirst, false)) return;
        Scheduler::Delay(Note('t'), 0);
        Scheduler::Delay(Note('n'));
        Scheduler::PostTask(Note('p'));
        Scheduler::Delay([&] {
            Scheduler::Delay(Note('T'), 0);
            Scheduler::PostTask(Note('P'));
        });
        trace += 'L';
    });
    // Within a pass, posted tasks come first, then delays without a time, then timed ones,
    // whatever the order of queueing. 'T' is queued before the timed tasks are run and has no time
    // to wait, yet it is left for the next pass.
    EXPECT_EQ(Run(3), "Lpnt|PT||");
}

TEST_F(Scheduling, FrameworkPassSurvivesClearAndTheLossOfItsObject) {
    Scheduler::AddFrameListener(Note('a'));
    Scheduler::AddFrameListener(&Scheduler::Clear);
    Scheduler::AddFrameListener(Note('b'));
    Scheduler::Delay(Note('d'));
    // Clear is called between the two other listeners and takes effect at once: 'b' is not
    // reached, 'd' is dropped, and the second frame has no listener left.
    EXPECT_EQ(Run(2), "a||");

    Scheduler::RunCoroutine(NoteForever('r'));
    Scheduler::Delay(Note('x'));
    host::GameObject::Find("Scheduler")->Destroy();
    Scheduler::Delay(Note('y'));
    // The waiting 'x' is lost with the object, while 'y', queued after the loss, still runs in the
    // next pass.
    EXPECT_EQ(Run(1), "ry|");
}

TEST_F(Scheduling, ScriptsDelayByAPassOrBySecondsAndClearTheFrameworkTasks) {
    lua::State state;
    LuaBinder::Bind(state);
    ASSERT_EQ(test::RunLua(state, R"(
        trace = ''
        function Note(mark) return function() trace = trace .. mark end end
        Vantrel.Scheduler.Delay(Note('n'))
        Vantrel.Scheduler.Delay(Note('t'), 2)
    )"),
              "");
    test::StepFrames();
    EXPECT_EQ(test::EvalLua(state, "trace"), "n");
    host::Clock::Advance(3);
    test::StepFrames();
    EXPECT_EQ(test::EvalLua(state, "trace"), "nt");
    // Without the Clear, both marks would show within the next two frames. It also leaves no Lua
    // function scheduled when the state goes.
    ASSERT_EQ(test::RunLua(state,
                           "Vantrel.Scheduler.Delay(Note('x'), 0) Vantrel.Scheduler.Delay(Note('y')) "
                           "Vantrel.Scheduler.Clear()"),
              "");
    test::StepFrames(2);
    EXPECT_EQ(test::EvalLua(state, "trace"), "nt");
}

TEST_F(Scheduling, FrameTimeStandsStillWithinAFrame) {
    host::Clock::Advance(5);
    // Only a process that has not turned a frame yet reads zero; a program run whole has.
    if (SRPTime::frameCount == 0) {
        EXPECT_EQ(SRPTime::GetFrameTime(), 0);
        EXPECT_EQ(SRPTime::GetLogerTimeStr(), "");
    }

    // A four-digit count shows that the stamp carries only three digits: one step after 1233 it
    // ends in 235.
    SRPTime::frameCount = 1233;
    test::StepFrames();
    const float time = SRPTime::GetFrameTime();
    const std::string stamp = SRPTime::GetLogerTimeStr();
    EXPECT_GE(time, 5);
    EXPECT_THAT(stamp, testing::MatchesRegex("【[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{2,3}-235】"));
    // The clock moves on, but the time and the stamp stay as they were until the next frame.
    host::Clock::Advance(1);
    EXPECT_EQ(SRPTime::GetFrameTime(), time);
    EXPECT_EQ(SRPTime::GetLogerTimeStr(), stamp);
    test::StepFrames();
}

TEST_F(Scheduling, The181stLongFrameMarksAStall) {
    test::StepFrames();
    // Each frame now takes a quarter of a second. 180 of them in a row are tolerated, the next one
    // reports the stall, and a single shorter frame ends it.
    host::Clock::UseManual(0.25);
    test::StepFrames(180);
    EXPECT_FALSE(SRPTime::GetIsExceptionDeltaTime());
    test::StepFrames();
    EXPECT_TRUE(SRPTime::GetIsExceptionDeltaTime());
    host::Clock::UseManual(0.125);
    test::StepFrames();
    EXPECT_FALSE(SRPTime::GetIsExceptionDeltaTime());
}

TEST(DIZEredor, UnloadsEachSetAtItsOwnTime) {
    struct Asset final : host::NamedObject {};
    const Ref<host::Object> ofScene = MakeRef<Asset>(), ofRun = MakeRef<Asset>(), withdrawn = MakeRef<Asset>();
    DIZEredor::AddAsset(ofScene, true);
    DIZEredor::AddAsset(ofRun, false);
    DIZEredor::AddAsset(withdrawn, true);
    DIZEredor::RemoveAsset(withdrawn);
    DIZEredor::OnPrepareChangeScene();
    // The Ref is const and was never reset: it reads as null because the object it points to has
    // been destroyed. The flag passed to AddAsset chose the set, true for the one that goes with
    // the scene.
    EXPECT_TRUE(!ofScene && ofRun);
    DIZEredor::UnloadAllAssets();
    EXPECT_TRUE(!ofRun && withdrawn);
}

TEST(SceneSingleton, IsMadeOnDemandAndGoesAtQuit) {
    struct Jukebox final : Vantrel::SceneSingleton<Jukebox> {};
    EXPECT_FALSE(Jukebox::InstanceExisted());
    // Instance() makes the object and InstanceExisted() only looks, so a destroyed singleton
    // counts as absent until someone asks for it again.
    Jukebox::Instance().GetGameObject()->Destroy();
    EXPECT_FALSE(Jukebox::InstanceExisted());

    EXPECT_EQ(Jukebox::Instance().GetName(), "Jukebox");
    host::Scene::Load([] {});
    test::StepFrames();
    EXPECT_TRUE(Jukebox::InstanceExisted());
    host::Application::NotifyQuit();
    EXPECT_EQ(host::GameObject::Find("Jukebox"), nullptr);
}

}  // namespace
}  // namespace skiff
