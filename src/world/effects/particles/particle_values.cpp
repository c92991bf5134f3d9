#include "world/effects/particles/particle_values.h"

#include <algorithm>

#include "host/base/numeric.h"
#include "world/effects/particles/random_source.h"

namespace skiff {

CurveSegment FindCurveSegment(int32_t count, float t) {
    const float x = static_cast<float>(count) * t;
    int32_t index = ToInt32(x);
    if (index >= count) index = count - 1;
    return {index, x - static_cast<float>(index)};
}

namespace {

// A time below 0 never comes, nor does one that is not a number; either would still pick the first segment.
CurveSegment SafeSegment(int32_t count, float t) {
    CurveSegment segment = FindCurveSegment(count, t);
    if (segment.index < 0) segment.index = 0;
    return segment;
}

}  // namespace

float ParticleMinMaxCurveValue::EvaluateCurve(float time) const {
    if (curveValueMinMAX.empty()) return 1;
    const auto [index, fraction] = SafeSegment(static_cast<int32_t>(curveValueMinMAX.size()), time);
    const Vector4& segment = curveValueMinMAX[index];
    return segment.x + fraction * segment.y;
}

float ParticleMinMaxCurveValue::EvaluateTwoCurves(float time, float randomValue) const {
    if (curveValueMinMAX.empty()) return 1;
    const auto [index, fraction] = SafeSegment(static_cast<int32_t>(curveValueMinMAX.size()), time);
    const Vector4& segment = curveValueMinMAX[index];
    return (segment.x + fraction * segment.y) * randomValue + (1 - randomValue) * (segment.z + fraction * segment.w);
}

float ParticleMinMaxCurveValue::EvaluateTwoConstants() const {
    return EvaluateTwoConstants(GPUParticleCore::GetRandomNumb());
}

float ParticleMinMaxCurveValue::Evaluate(float time, float randomValue) const {
    switch (mode) {
        case ParticleCurveMode::Constant: return minMaxValue.x;
        case ParticleCurveMode::Curve: return EvaluateCurve(time);
        case ParticleCurveMode::TwoCurves: return EvaluateTwoCurves(time, randomValue);
        case ParticleCurveMode::TwoConstants: return EvaluateTwoConstants(randomValue);
    }
    return 0;
}

Color ParticleColorArrayValue::GetColor(float time) const {
    if (value.empty()) return Color::White();
    const int32_t count = static_cast<int32_t>(value.size());
    const auto [index, fraction] = SafeSegment(count, time);
    if (isFixed) return value[index];
    const Color from = value[index];
    const Color to = value[std::min(index + 1, count - 1)];
    return from + (to - from) * Clamp(fraction, 0.0f, 1.0f);
}

}  // namespace skiff
