#include "host/loop/quit_watch.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "host/loop/time.h"

namespace skiff::host {
namespace {

using std::chrono::steady_clock;

struct Held {
    std::atomic<int> interrupts = 0;
    int resumes = 0;

    /// Holds the thread, as a script that never returns would, until the watch interrupts it; the seconds it took.
    double HoldUntilInterrupted() {
        const auto start = steady_clock::now();
        while (interrupts == 0 && steady_clock::now() - start < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::chrono::duration<double>(steady_clock::now() - start).count();
    }
};

TEST(QuitWatch, InterruptsWhatHoldsTheFrameAfterASignalOrAtTheRunsEnd) {
    for (const int signal : {SIGTERM, SIGINT, 0}) {
        Held held;
        QuitWatch::Start(signal ? std::nullopt : std::optional(Clock::Now() + 0.2));
        QuitWatch::SetInterrupt(
            &held, [&] { ++held.interrupts; }, [&] { ++held.resumes; });
        EXPECT_FALSE(QuitWatch::IsQuitAsked());
        if (signal) std::raise(signal);
        EXPECT_LT(held.HoldUntilInterrupted(), 1.0) << signal;
        EXPECT_TRUE(QuitWatch::IsQuitAsked());
        EXPECT_EQ(held.resumes, 0);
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
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(held.interrupts + held.resumes + replaced.interrupts + replaced.resumes, 0);
    QuitWatch::ForgetInterrupt(&held);
}

}  // namespace
}  // namespace skiff::host
