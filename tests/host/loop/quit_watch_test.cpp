/*
 * Checks that a request to quit reaches code that is holding the frame, whether it comes from a
 * signal, a time limit or a closed window. The tests start the watch, register an interrupt and a
 * resume callback under an owner's address, provoke a quit or let the frame end in time, then stop
 * the watch and forget the owner. The callbacks count into a Held, and its counts show whether the
 * holder was interrupted and later resumed.
 */
#include "host/loop/quit_watch.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <SDL.h>

#include "host/loop/time.h"

namespace skiff::host {
namespace {

using std::chrono::steady_clock;

struct Held {
    // The holding loop makes no call into the watch, so the increment has to arrive from outside
    // it while the loop reads the count; hence the atomic.
    std::atomic<int> interrupts = 0;
    int resumes = 0;

    /// Holds the thread, as a script that never returns would, until the watch interrupts it; the seconds it took.
    double HoldUntilInterrupted() {
        const auto start = steady_clock::now();
        // The five second cap turns a missing interrupt into a failed expectation instead of a
        // test that hangs.
        while (interrupts == 0 && steady_clock::now() - start < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::chrono::duration<double>(steady_clock::now() - start).count();
    }
};

TEST(QuitWatch, InterruptsWhatHoldsTheFrameAfterASignalOrAtTheRunsEnd) {
    for (const int signal : {SIGTERM, SIGINT, 0}) {
        Held held;
        // Zero stands for the pass without a signal: it gets an end 0.2 s ahead, while the signal
        // passes get none, so a pass has a single cause to quit.
        QuitWatch::Start(signal ? std::nullopt : std::optional(Clock::Now() + 0.2));
        QuitWatch::SetInterrupt(
            &held, [&] { ++held.interrupts; }, [&] { ++held.resumes; });
        EXPECT_FALSE(QuitWatch::IsQuitAsked());
        if (signal) std::raise(signal);
        EXPECT_LT(held.HoldUntilInterrupted(), 1.0) << signal;
        EXPECT_TRUE(QuitWatch::IsQuitAsked());
        EXPECT_EQ(held.resumes, 0);
        // Stop resumes an owner that was interrupted, taking the count from 0 to 1, and the Forget
        // after it must not resume it again.
        QuitWatch::Stop();
        EXPECT_EQ(held.resumes, 1);
        QuitWatch::ForgetInterrupt(&held);
        EXPECT_EQ(held.resumes, 1);
    }
}

TEST(QuitWatch, LeavesAFrameThatEndsInTimeAlone) {
    Held held, replaced;
    QuitWatch::Start(Clock::Now() + 0.05);
    QuitWatch::SetInterrupt(
        &replaced, [&] { ++replaced.interrupts; }, [&] { ++replaced.resumes; });
    QuitWatch::SetInterrupt(
        &held, [&] { ++held.interrupts; }, [&] { ++held.resumes; });
    QuitWatch::ForgetInterrupt(&replaced);
    while (!QuitWatch::IsQuitAsked()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QuitWatch::Stop();
    // Leaves time for an interrupt that Stop failed to call off, which would show in the counts.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(held.interrupts + held.resumes + replaced.interrupts + replaced.resumes, 0);
    QuitWatch::ForgetInterrupt(&held);
}

TEST(QuitWatch, AWindowClosedWhileAScriptHoldsTheFrameIsSeenFromInsideIt) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    for (const bool isClosed : {false, true}) {
        Held held;
        QuitWatch::Start(std::nullopt);
        QuitWatch::SetInterrupt(
            &held, [&] { ++held.interrupts; }, [&] { ++held.resumes; });
        QuitWatch::BeginFrame();
        SDL_FlushEvent(SDL_QUIT);
        if (isClosed) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            ASSERT_EQ(SDL_PushEvent(&quit), 1);
        }
        // A frame that is not yet held that long is left to see the close itself.
        QuitWatch::LookWhileHeld();
        EXPECT_FALSE(QuitWatch::IsQuitAsked());
        std::this_thread::sleep_for(std::chrono::milliseconds(1050));
        QuitWatch::LookWhileHeld();
        EXPECT_EQ(QuitWatch::IsQuitAsked(), isClosed);
        if (isClosed) {
            EXPECT_LT(held.HoldUntilInterrupted(), 1.0);
            // The close stays in the queue, for the loop's own handling of it.
            EXPECT_EQ(SDL_HasEvent(SDL_QUIT), SDL_TRUE);
        }
        QuitWatch::Stop();
        QuitWatch::ForgetInterrupt(&held);
        EXPECT_EQ(held.interrupts > 0, isClosed);
    }
    // The pass with a close leaves its event queued, so it is removed here before the subsystem
    // shuts down.
    SDL_FlushEvent(SDL_QUIT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

}  // namespace
}  // namespace skiff::host
