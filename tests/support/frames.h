#pragma once

#include <chrono>
#include <functional>

namespace skiff::test {

/// A frame's length on the manual clock, which the functions below switch to unless a test already has.
constexpr double kFrameSeconds = 1.0 / 60;

void StepFrames(int count = 1);
/// Turns frames until this much has passed on the clock.
void StepSeconds(double seconds);
/// Turns frames until the condition holds; false if it did not within `maxFrames`.
bool StepUntil(const std::function<bool()>& condition, int maxFrames = 1000);
/// The same for what depends on sockets or threads: bounded by real time, and leaving them the processor in between.
/// The manual clock still moves with each frame; `host::Clock::UseManual(0)` keeps time-outs from running meanwhile.
bool AwaitFrames(const std::function<bool()>& condition, double maxRealSeconds = 60);
/// Turns frames for this much real time, leaving sockets and threads the processor in between: a test that stops
/// something at a moment of its choice, not a wait for a condition.
void StepFramesFor(double realSeconds);

/// A wait's bound that a loaded machine does not shorten: it runs out once both the real time has passed and so many
/// frames have been counted, so that what takes a number of frames is not cut short by slow frames, nor what takes
/// real time by fast ones.
class Patience {
public:
    explicit Patience(double realSeconds, int frames = 3600);
    /// Counts a frame; true once the wait should give up.
    bool RunOut();

private:
    std::chrono::steady_clock::time_point deadline;
    int framesLeft;
};

}  // namespace skiff::test
