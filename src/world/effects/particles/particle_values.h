#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "host/base/enum_names.h"
#include "host/base/numeric.h"
#include "host/math/color.h"
#include "host/math/vector.h"

namespace skiff {

SKIFF_ENUM(ParticleCurveMode, int32_t, Constant = 0, Curve = 1, TwoCurves = 2, TwoConstants = 3);

/// Where time `t` (0 to 1) falls in a table of `count` equal segments: the segment, and how far into it, as a share
/// of one segment. Past the last segment the share grows beyond 1. `count` is at least 1.
struct CurveSegment {
    int32_t index = 0;
    float fraction = 0;
};
// Inline, with the evaluations below: every live particle reads a few of them every frame.
inline CurveSegment FindCurveSegment(int32_t count, float t) {
    const float x = static_cast<float>(count) * t;
    int32_t index = ToInt32(x);
    if (index >= count) index = count - 1;
    return {index, x - static_cast<float>(index)};
}

/// The same, where a time below 0 or not a number, which never comes, would still pick the first segment.
inline CurveSegment FindSafeCurveSegment(int32_t count, float t) {
    CurveSegment segment = FindCurveSegment(count, t);
    if (segment.index < 0) segment.index = 0;
    return segment;
}

/// A number that a particle module reads: a constant, a random pick between two constants, or one or two curves over
/// the particle's progress. Curves arrive already sampled into equal segments of (start value, slope), so one
/// evaluation is one table read and one multiply-add. It owns its segment table; an empty table is valid, and a curve
/// over it evaluates to 1. The `length` of the data is the size of the table.
struct ParticleMinMaxCurveValue {
    /// Given a weight r from 0 to 1 where the mode needs one: TwoConstants picks x + y × r, TwoCurves blends
    /// the first curve by r and the second by 1 − r.
    float Evaluate(float time, float randomValue) const;
    float EvaluateCurve(float time) const {
        if (curveValueMinMAX.empty()) return 1;
        const auto [index, fraction] = FindSafeCurveSegment(static_cast<int32_t>(curveValueMinMAX.size()), time);
        const Vector4& segment = curveValueMinMAX[static_cast<std::size_t>(index)];
        return segment.x + fraction * segment.y;
    }
    float EvaluateTwoCurves(float time, float randomValue) const;
    /// Draws its own weight from the shared random cursor.
    float EvaluateTwoConstants() const;
    float EvaluateTwoConstants(float randomValue) const { return minMaxValue.y * randomValue + minMaxValue.x; }

    /// Never read by the evaluation.
    int32_t id = 0;
    ParticleCurveMode mode = ParticleCurveMode::Constant;
    /// Constant: x. TwoConstants: the least value x and the span y.
    Vector2 minMaxValue;
    /// Per segment: the first curve's start value and slope in x and y, the second curve's in z and w.
    std::vector<Vector4> curveValueMinMAX;
};

/// A colour sampled into equal steps over a particle's progress, blended between steps unless `isFixed`. It owns
/// its table; an empty table is valid and gives white.
struct ParticleColorArrayValue {
    Color GetColor(float time) const {
        if (value.empty()) return Color::White();
        const int32_t count = static_cast<int32_t>(value.size());
        const auto [index, fraction] = FindSafeCurveSegment(count, time);
        if (isFixed) return value[static_cast<std::size_t>(index)];
        const Color from = value[static_cast<std::size_t>(index)];
        const Color to = value[static_cast<std::size_t>(std::min(index + 1, count - 1))];
        return from + (to - from) * Clamp(fraction, 0.0f, 1.0f);
    }

    /// Never read by the evaluation.
    int32_t id = 0;
    std::vector<Color> value;
    bool isFixed = false;
};

}  // namespace skiff
