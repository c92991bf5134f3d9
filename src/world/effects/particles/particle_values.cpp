/*
 * Works out the less simple modes of a particle curve value and picks the formula for the value's
 * mode.
 */
#include "world/effects/particles/particle_values.h"

#include <algorithm>

#include "host/base/numeric.h"
#include "world/effects/particles/random_source.h"

namespace skiff {

float ParticleMinMaxCurveValue::EvaluateTwoCurves(float time, float randomValue) const {
    if (curveValueMinMAX.empty()) return 1;
    const auto [index, fraction] = FindSafeCurveSegment(static_cast<int32_t>(curveValueMinMAX.size()), time);
    const Vector4& segment = curveValueMinMAX[index];
    // With a weight of 0.25, a first curve at 2 and a second at 6 give 2 × 0.25 + 0.75 × 6 = 5.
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
    // Reached only when `mode` holds a number outside the enum.
    return 0;
}

}  // namespace skiff
