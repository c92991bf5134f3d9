/*
 * Runs one process-wide clock on real time or by hand, and derives frame and fixed-step times from
 * it. A reading is an offset plus, unless the clock is manual, the steady clock's seconds.
 * `BeginFrame` samples it once and stores the result, from which the frame getters answer.
 * `BeginFixedStep` is then called until it gives false, which also turns `GetTime` and
 * `GetDeltaTime` back to the frame's own values. `Stopwatch` reads the same clock, so it halts and
 * jumps with it.
 */
#include "host/loop/time.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>

namespace skiff::host {
namespace {

constexpr float kMaxTimeScale = 100;
constexpr float kMinFixedDeltaTime = 0.001f;
constexpr float kMaxFixedDeltaTime = 10;
constexpr double kFirstFrameSeconds = 0.02;

struct ClockState {
    std::atomic<bool> isManual = false;
    std::atomic<double> offset = 0;  // the whole reading while manual
    double manualFrameSeconds = 0;
    // What `Advance` moved the clock by since the last frame began, that frame's own manual step included.
    std::atomic<double> advancedSinceFrame = 0;
    // Set by a takeover until the next frame: the real time before it belongs to no frame, so that frame counts only
    // what was advanced, a stall that a test makes right after the takeover included.
    bool isTakenOver = false;
};
constinit ClockState clockState;

struct FrameState {
    int frameCount = 0;
    double time = 0;
    double unscaledTime = 0;
    double fixedTime = 0;
    double sceneLoadedAt = 0;
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1;
    bool isInFixedStep = false;
};
constinit FrameState frame;

double RealSeconds() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes the first reading as the process starts.
[[maybe_unused]] const double kFirstReading = RealSeconds();

}  // namespace

double Clock::Now() {
    return clockState.offset + (clockState.isManual ? 0 : RealSeconds());
}

int64_t Clock::GetUnixMilliseconds() {
    using Milliseconds = std::chrono::duration<double, std::milli>;
    const double wallClock = Milliseconds(std::chrono::system_clock::now().time_since_epoch()).count();
    // The difference is how far the clock has been shifted from real time: after `Advance(60)` the
    // calendar reads 60000 ms ahead too.
    return static_cast<int64_t>(wallClock + (Now() - RealSeconds()) * 1000);
}

LocalTime Clock::GetLocalTime() {
    const int64_t milliseconds = GetUnixMilliseconds();
    const std::time_t seconds = milliseconds / 1000;
    std::tm t{};
    localtime_r(&seconds, &t);
    return {t.tm_year + 1900,
            t.tm_mon + 1,
            t.tm_mday,
            t.tm_hour,
            t.tm_min,
            t.tm_sec,
            static_cast<int>(milliseconds % 1000)};
}

void Clock::UseManual(double frameSeconds) {
    // `Now` has to be read while the old mode still holds, so that the reading carries on: at 12
    // real seconds with no offset, the offset becomes 12 and the clock stands there.
    clockState.offset = Now();
    clockState.isManual = true;
    clockState.manualFrameSeconds = frameSeconds;
    clockState.isTakenOver = true;
}

void Clock::UseReal() {
    // The inverse of the takeover: a manual reading of 50 at 12 real seconds leaves an offset of
    // 38, and 38 + 12 is 50 again.
    clockState.offset = Now() - RealSeconds();
    clockState.isManual = false;
}

bool Clock::IsManual() {
    return clockState.isManual;
}

void Clock::Advance(double seconds) {
    clockState.offset += seconds;
    clockState.advancedSinceFrame += seconds;
}

int Time::GetFrameCount() {
    return frame.frameCount;
}

float Time::GetTime() {
    return static_cast<float>(frame.isInFixedStep ? frame.fixedTime : frame.time);
}

float Time::GetUnscaledTime() {
    return static_cast<float>(frame.unscaledTime);
}

float Time::GetTimeSinceSceneLoad() {
    return static_cast<float>(frame.time - frame.sceneLoadedAt);
}

float Time::GetRealtimeSinceStartup() {
    return static_cast<float>(Clock::Now());
}

float Time::GetDeltaTime() {
    return frame.isInFixedStep ? frame.fixedDeltaTime : frame.deltaTime;
}

float Time::GetUnscaledDeltaTime() {
    return frame.unscaledDeltaTime;
}

float Time::GetTimeScale() {
    return frame.timeScale;
}

void Time::SetTimeScale(float scale) {
    // NaN fails the comparison as well, so it becomes 0 like a negative scale; 250 becomes 100.
    frame.timeScale = scale > 0 ? std::min(scale, kMaxTimeScale) : 0;
}

float Time::GetFixedDeltaTime() {
    return frame.fixedDeltaTime;
}

void Time::SetFixedDeltaTime(float seconds) {
    frame.fixedDeltaTime = seconds > kMinFixedDeltaTime ? std::min(seconds, kMaxFixedDeltaTime) : kMinFixedDeltaTime;
}

void Time::BeginFrame() {
    // Goes through `Advance` so that the step also counts in `advancedSinceFrame`.
    if (Clock::IsManual()) Clock::Advance(clockState.manualFrameSeconds);
    const double now = Clock::Now();
    double unscaledDeltaTime = now - frame.unscaledTime;
    // Comes before the first-frame case: `UseManual(0.1)` and `Advance(5)` before any frame give a
    // first delta of 5.1.
    if (clockState.isTakenOver && Clock::IsManual()) {
        unscaledDeltaTime = clockState.advancedSinceFrame;
    } else if (frame.frameCount == 0) {
        // The stored time is still 0 here, so the plain difference would be the whole start-up.
        unscaledDeltaTime = kFirstFrameSeconds;
    }
    clockState.isTakenOver = false;
    clockState.advancedSinceFrame = 0;

    frame.unscaledDeltaTime = static_cast<float>(unscaledDeltaTime);
    frame.unscaledTime = now;
    // A stall of 2 s at scale 0.5 adds about 0.167 s of scaled time, while the unscaled delta
    // stays 2.
    frame.deltaTime = std::min(frame.unscaledDeltaTime, kMaximumDeltaTime) * frame.timeScale;
    frame.time += frame.deltaTime;
    ++frame.frameCount;
}

bool Time::BeginFixedStep() {
    // With steps of 0.02 and a frame time of 0.05, two steps run; the remaining 0.01 waits for a
    // later frame.
    frame.isInFixedStep = frame.fixedTime + frame.fixedDeltaTime <= frame.time;
    if (frame.isInFixedStep) frame.fixedTime += frame.fixedDeltaTime;
    return frame.isInFixedStep;
}

void Time::MarkSceneLoaded() {
    frame.sceneLoadedAt = frame.time;
}

Stopwatch Stopwatch::StartNew() {
    Stopwatch stopwatch;
    stopwatch.Start();
    return stopwatch;
}

void Stopwatch::Start() {
    if (!isRunning) startedAt = Clock::Now();
    isRunning = true;
}

void Stopwatch::Stop() {
    // Has to be read before the flag is cleared, or the running stretch would be lost. Stopping
    // twice adds nothing.
    earlierSeconds = GetElapsedSeconds();
    isRunning = false;
}

double Stopwatch::GetElapsedSeconds() const {
    return earlierSeconds + (isRunning ? Clock::Now() - startedAt : 0);
}

}  // namespace skiff::host
