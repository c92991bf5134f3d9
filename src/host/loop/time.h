#pragma once

#include <cstdint>

namespace skiff::host {

/// The calendar in the machine's time zone.
struct LocalTime {
    int year, month, day, hour, minute, second, millisecond;
};

/// The one source of time. It can be taken over, so that a long time-out is tested without waiting for it.
class Clock {
public:
    /// Seconds since the process started. It never runs backwards, and any thread may ask.
    static double Now();
    static int64_t GetUnixMilliseconds();
    static LocalTime GetLocalTime();

    /// Stops the clock. From here on it moves by `frameSeconds` as each frame begins, and by `Advance`;
    /// frames are not paced. The next frame's delta is what the clock moved by since the takeover, without the real
    /// time since the frame before.
    static void UseManual(double frameSeconds);
    static void UseReal();
    static bool IsManual();
    /// Jumps ahead, whichever clock is in use.
    static void Advance(double seconds);
};

/// Time as the frame sees it, in seconds. Only `GetRealtimeSinceStartup` changes during a frame.
class Time {
public:
    /// A longer frame counts as this long in scaled time, so that a stall does not fling things.
    static constexpr float kMaximumDeltaTime = 1.0f / 3;

    /// 0 before the first frame.
    static int GetFrameCount();
    static float GetTime();
    static float GetUnscaledTime();
    static float GetTimeSinceSceneLoad();
    static float GetRealtimeSinceStartup();
    /// The fixed delta during a fixed step.
    static float GetDeltaTime();
    static float GetUnscaledDeltaTime();

    // Values that would stall the loop (a negative scale, a step of nothing) are clamped.
    static float GetTimeScale();
    static void SetTimeScale(float scale);
    static float GetFixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);

private:
    friend class Loop;
    friend class Scene;

    static void BeginFrame();
    /// False once the fixed steps have caught up with the frame.
    static bool BeginFixedStep();
    static void MarkSceneLoaded();
};

/// Measures stretches of `Clock` time. It starts out stopped.
class Stopwatch {
public:
    static Stopwatch StartNew();

    void Start();
    void Stop();
    void Reset() { *this = {}; }
    void Restart() { *this = StartNew(); }
    bool IsRunning() const { return isRunning; }
    double GetElapsedSeconds() const;
    int64_t GetElapsedMilliseconds() const { return static_cast<int64_t>(GetElapsedSeconds() * 1000); }

private:
    double earlierSeconds = 0;
    double startedAt = 0;
    bool isRunning = false;
};

}  // namespace skiff::host
