/*
 * Evaluates curves through keyframes. `Evaluate` first brings a time outside the keys back
 * according to the wrap mode, then looks for the two keys around it and hands them to
 * `EvaluateSegment`, which treats them as a cubic Bezier over value. When a weight is not a third,
 * `SolveParameter` first inverts a second Bezier, over time, to find the parameter.
 */
#include "host/math/curve.h"

#include "host/base/numeric.h"

namespace skiff {
namespace {

constexpr float kUnweighted = 1.0f / 3;

float Bezier(float p0, float p1, float p2, float p3, float u) {
    const float v = 1 - u;
    return v * v * v * p0 + 3 * v * v * u * p1 + 3 * v * u * u * p2 + u * u * u * p3;
}

/// The parameter at which a weighted segment has used up `share` of its duration.
float SolveParameter(float outWeight, float inWeight, float share) {
    // Weights within 0 to 1 keep the time Bezier from running backwards, so halving closes in on
    // one answer. 24 halvings leave an interval of 2^-24, about as fine as a float near 1.
    constexpr int kHalvings = 24;
    float low = 0, high = 1;
    for (int i = 0; i < kHalvings; ++i) {
        const float middle = (low + high) / 2;
        (Bezier(0, outWeight, 1 - inWeight, 1, middle) < share ? low : high) = middle;
    }
    return (low + high) / 2;
}

float EvaluateSegment(const Keyframe& from, const Keyframe& to, float time) {
    const float duration = to.time - from.time;
    // Written as a negation so that a NaN duration is caught too. An infinite tangent must not
    // reach the Bezier, where infinity times zero would give NaN.
    if (!(duration > 0) || std::isinf(from.outTangent) || std::isinf(to.inTangent)) return from.value;

    const float outWeight = HasAny(from.weightedMode, WeightedMode::Out) ? Clamp01(from.outWeight) : kUnweighted;
    const float inWeight = HasAny(to.weightedMode, WeightedMode::In) ? Clamp01(to.inWeight) : kUnweighted;
    const float share = (time - from.time) / duration;
    // With both weights a third, the time Bezier reduces to u itself, so the share is already the
    // parameter.
    const bool isHermite = outWeight == kUnweighted && inWeight == kUnweighted;
    // From (0, 0) to (2, 4) with slopes of 2, the control values are 0, 4/3, 8/3 and 4, and time 1
    // gives 2.
    return Bezier(from.value, from.value + from.outTangent * outWeight * duration,
                  to.value - to.inTangent * inWeight * duration, to.value,
                  isHermite ? share : SolveParameter(outWeight, inWeight, share));
}

float Wrap(float time, WrapMode mode, float start, float end) {
    if (mode == WrapMode::Loop) return start + Repeat(time - start, end - start);
    if (mode == WrapMode::PingPong) return start + PingPong(time - start, end - start);
    return time;
}

}  // namespace

AnimationCurve AnimationCurve::Linear(float startTime, float startValue, float endTime, float endValue) {
    const float slope = endTime == startTime ? 0 : (endValue - startValue) / (endTime - startTime);
    return {{{startTime, startValue, slope, slope}, {endTime, endValue, slope, slope}}};
}

AnimationCurve AnimationCurve::EaseInOut(float startTime, float startValue, float endTime, float endValue) {
    // The tangents stay 0, so the curve is level at both ends.
    return {{{startTime, startValue}, {endTime, endValue}}};
}

float AnimationCurve::Evaluate(float time) const {
    if (keys.empty()) return 0;
    const float start = keys.front().time, end = keys.back().time;
    if (time < start || time > end) time = Wrap(time, time < start ? preWrapMode : postWrapMode, start, end);
    // Also takes a NaN time, and one before the first key that wrapping left alone.
    if (!(time > start)) return keys.front().value;

    // The comparison is strict, so a time exactly on an inner key starts the next segment, and of
    // several keys at that time the last one counts.
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (time < keys[i].time) return EvaluateSegment(keys[i - 1], keys[i], time);
    }
    return keys.back().value;
}

}  // namespace skiff
