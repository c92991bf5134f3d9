/*
 * Turns the game loop's frames for tests, either a set number, or until a clock time, a condition
 * or a real-time limit is reached. The waits all come down to StepFrames, which puts the clock in
 * manual mode first, so a test that wants another step must choose it beforehand.
 */
#include "support/frames.h"

#include <chrono>
#include <thread>

#include "host/loop/loop.h"
#include "host/loop/time.h"

namespace skiff::test {

void StepFrames(int count) {
    if (!host::Clock::IsManual()) host::Clock::UseManual(kFrameSeconds);
    for (int i = 0; i < count; ++i) host::Loop::Step();
}

void StepSeconds(double seconds) {
    // Turns no frame, but makes the clock manual before the end is reckoned from it.
    StepFrames(0);
    for (const double end = host::Clock::Now() + seconds; host::Clock::Now() < end;) {
        const double before = host::Clock::Now();
        StepFrames();
        // With a manual step of zero the frames leave the clock still, and this loop would not
        // end.
        if (host::Clock::Now() == before) host::Clock::Advance(kFrameSeconds);
    }
}

bool StepUntil(const std::function<bool()>& condition, int maxFrames) {
    // With maxFrames at 2, the condition is tested up to three times around two frames.
    for (; !condition(); --maxFrames) {
        if (maxFrames == 0) return false;
        StepFrames();
    }
    return true;
}

bool AwaitFrames(const std::function<bool()>& condition, double maxRealSeconds) {
    for (Patience patience(maxRealSeconds); !condition();) {
        if (patience.RunOut()) return false;
        StepFrames();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void StepFramesFor(double realSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (std::chrono::steady_clock::now() < end) {
        StepFrames();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

Patience::Patience(double realSeconds, int frames)
    : deadline(std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                      std::chrono::duration<double>(realSeconds))),
      framesLeft(frames) {}

bool Patience::RunOut() {
    if (framesLeft > 0) --framesLeft;
    return framesLeft == 0 && std::chrono::steady_clock::now() > deadline;
}

}  // namespace skiff::test
