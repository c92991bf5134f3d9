#pragma once

#include <string>

#include "host/loop/time.h"

namespace skiff {

/// The engine's frame counter, and clocks that are read once in a frame and then stand still until the next. Before the
/// first Update they all read zero. A restart resets nothing. Main thread only.
class SRPTime {
public:
    static inline int frameCount = 0;

    static void Update();

    static int GetFrameCount() { return frameCount; }
    static float GetDeltaTime() { return host::Time::GetDeltaTime(); }
    /// Whether the game has been crawling: more than 180 frames running, each longer than 0.2 s.
    static bool GetIsExceptionDeltaTime();
    /// Real seconds since start-up.
    static float GetFrameTime();
    static host::LocalTime GetFrameDateTimeNow();
    /// "【09:05:03.42-235】": the local time, and the frame counter modulo 999.
    static const std::string& GetLogerTimeStr();
};

}  // namespace skiff
