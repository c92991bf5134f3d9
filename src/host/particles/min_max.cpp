/*
 * Turns a setting into the number or colour that one particle gets. The mode decides which fields
 * are read: constants ignore the time, curves and gradients are sampled at it, and the modes with
 * two bounds blend between them by the particle's random value. Burst keeps its least and greatest
 * count in the constants of such a setting.
 */
#include "host/particles/min_max.h"

#include <algorithm>
#include <cmath>

#include "host/base/numeric.h"

namespace skiff::host {

float MinMaxCurve::Evaluate(float time, float random) const {
    switch (mode) {
        case ParticleSystemCurveMode::Constant: return constantMax;
        // Bounds of 2 and 6 with a random value of 0.25 give 3.
        case ParticleSystemCurveMode::TwoConstants: return Lerp(constantMin, constantMax, random);
        case ParticleSystemCurveMode::Curve: return curveMax.Evaluate(time) * curveMultiplier;
        case ParticleSystemCurveMode::TwoCurves:
            // Both curves are sampled at the same time and the pick is made between the results,
            // so a particle keeps its relative place between them.
            return Lerp(curveMin.Evaluate(time), curveMax.Evaluate(time), random) * curveMultiplier;
    }
    // Reached only when the mode holds a value outside the enumeration.
    return constantMax;
}

float MinMaxCurve::GetMaxValue() const {
    const auto curvePeak = [&](const AnimationCurve& curve) {
        // Starts from the first key, not from 0, so that a curve wholly below zero keeps its
        // negative peak. A curve without keys counts as 0.
        float peak = curve.keys.empty() ? 0 : curve.keys.front().value;
        for (const Keyframe& key : curve.keys) peak = std::max(peak, key.value);
        return peak * curveMultiplier;
    };
    switch (mode) {
        case ParticleSystemCurveMode::Constant: return constantMax;
        case ParticleSystemCurveMode::TwoConstants: return std::max(constantMin, constantMax);
        case ParticleSystemCurveMode::Curve: return curvePeak(curveMax);
        case ParticleSystemCurveMode::TwoCurves: return std::max(curvePeak(curveMin), curvePeak(curveMax));
    }
    return constantMax;
}

float MinMaxCurve::GetMultiplier() const {
    return mode == ParticleSystemCurveMode::Constant ? constantMax : curveMultiplier;
}

void MinMaxCurve::SetMultiplier(float value) {
    // The same split as in GetMultiplier, so a value reads back as it was set while the mode
    // stays.
    if (mode == ParticleSystemCurveMode::Constant) {
        constantMax = value;
    } else {
        curveMultiplier = value;
    }
}

Color MinMaxGradient::Evaluate(float time, float random) const {
    switch (mode) {
        case ParticleSystemGradientMode::Color: return colorMax;
        case ParticleSystemGradientMode::Gradient: return gradientMax.Evaluate(time);
        case ParticleSystemGradientMode::TwoColors: return Lerp(colorMin, colorMax, random);
        case ParticleSystemGradientMode::TwoGradients:
            return Lerp(gradientMin.Evaluate(time), gradientMax.Evaluate(time), random);
        // A random point of the gradient, the same for the particle's whole life.
        case ParticleSystemGradientMode::RandomColor: return gradientMax.Evaluate(random);
    }
    return colorMax;
}

// A single constant serves as both bounds. The cast drops the fraction, so 2.7 counts as 2.
int16_t Burst::GetMinCount() const {
    return static_cast<int16_t>(count.mode == ParticleSystemCurveMode::TwoConstants ? count.constantMin
                                                                                    : count.constantMax);
}

void Burst::SetMinCount(int16_t value) {
    // GetMinCount reads `constantMin` in this mode alone. With the initial count of 30, setting 10
    // gives a range of 10 to 30.
    count.mode = ParticleSystemCurveMode::TwoConstants;
    count.constantMin = value;
}

int16_t Burst::GetMaxCount() const {
    return static_cast<int16_t>(count.constantMax);
}

void Burst::SetMaxCount(int16_t value) {
    count.mode = ParticleSystemCurveMode::TwoConstants;
    count.constantMax = value;
}

}  // namespace skiff::host
