/*
 * Counts frames and hands out clock values that hold still within a frame. Update moves the
 * counter, which makes the cached values stale: the next read of a clock samples it, and later
 * reads in that frame return the copy. The time stamp is built from the cached local time, so the
 * two agree.
 */
#include "core/scheduling/frame_time.h"

#include "core/string_utility.h"
#include "host/base/format.h"
#include "host/base/numeric.h"

namespace skiff {
namespace {

constexpr float kLongFrameSeconds = 0.2f;
constexpr int kToleratedLongFrames = 180;
constexpr int kStampFrameModulus = 999;

template <class T>
struct PerFrame {
    const T& Get(T (*sample)()) {
        if (frame != SRPTime::frameCount) {
            frame = SRPTime::frameCount;
            value = sample();
        }
        return value;
    }

    // Equal to the counter's starting value, so nothing is sampled before the first Update.
    int frame = 0;
    T value{};
};

struct State {
    int exceptionDeltaTimeCount = 0;
    PerFrame<float> realtimeSinceStartup;
    PerFrame<host::LocalTime> dateTimeNow;
    PerFrame<std::string> logerTimeStr;
};
State state;

std::string BuildTimeStamp() {
    const host::LocalTime now = SRPTime::GetFrameDateTimeNow();
    constexpr auto digits = &ConstStringPool::GetTimeIntern;
    // Frame 1234 ends the stamp with 235.
    return Format("【{0}:{1}:{2}.{3}-{4}】", digits(now.hour), digits(now.minute), digits(now.second),
                  digits(now.millisecond), SRPTime::frameCount % kStampFrameModulus);
}

}  // namespace

void SRPTime::Update() {
    frameCount = WrapAdd(frameCount, 1);
    // One frame of 0.2 s or less starts the count over, so 181 long ones in a row are needed.
    state.exceptionDeltaTimeCount = GetDeltaTime() > kLongFrameSeconds ? state.exceptionDeltaTimeCount + 1 : 0;
}

bool SRPTime::GetIsExceptionDeltaTime() {
    return state.exceptionDeltaTimeCount > kToleratedLongFrames;
}

float SRPTime::GetFrameTime() {
    return state.realtimeSinceStartup.Get(&host::Time::GetRealtimeSinceStartup);
}

host::LocalTime SRPTime::GetFrameDateTimeNow() {
    return state.dateTimeNow.Get(&host::Clock::GetLocalTime);
}

const std::string& SRPTime::GetLogerTimeStr() {
    return state.logerTimeStr.Get(&BuildTimeStamp);
}

}  // namespace skiff
