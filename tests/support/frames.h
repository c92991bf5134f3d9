#pragma once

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

}  // namespace skiff::test
