#pragma once

#include <cstdint>
#include <vector>

#include "host/base/enum_names.h"

namespace skiff {

/// What a curve gives outside its keys. Everything but `Loop` and `PingPong` holds the nearest key's value.
SKIFF_ENUM(WrapMode, uint8_t, Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8);
/// Which of a key's two weights count. One that does not is a third, which makes the segment a Hermite spline.
SKIFF_FLAGS(WeightedMode, uint8_t, None = 0, In = 1, Out = 2, Both = 3);

struct Keyframe {
    float time = 0;
    float value = 0;
    /// Slopes. An infinite one makes its segment a step.
    float inTangent = 0;
    float outTangent = 0;
    /// How far each tangent reaches, as a share of its segment's duration.
    float inWeight = 0;
    float outWeight = 0;
    WeightedMode weightedMode = WeightedMode::None;
};

/// A value over time. The keys should be in order of time; if they are not, the values are merely meaningless.
struct AnimationCurve {
    static AnimationCurve Linear(float startTime, float startValue, float endTime, float endValue);
    static AnimationCurve EaseInOut(float startTime, float startValue, float endTime, float endValue);

    /// 0 for a curve without keys.
    float Evaluate(float time) const;

    std::vector<Keyframe> keys;
    WrapMode preWrapMode = WrapMode::ClampForever;
    WrapMode postWrapMode = WrapMode::ClampForever;
};

}  // namespace skiff
