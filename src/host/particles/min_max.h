#pragma once

#include <utility>

#include "host/base/enum_names.h"
#include "host/math/color.h"
#include "host/math/curve.h"
#include "host/math/gradient.h"

namespace skiff::host {

SKIFF_ENUM(ParticleSystemCurveMode, uint8_t, Constant, Curve, TwoCurves, TwoConstants);
SKIFF_ENUM(ParticleSystemGradientMode, uint8_t, Color, Gradient, TwoColors, TwoGradients, RandomColor);

/// A number that a particle setting takes: a constant, a curve over a normalised time (the particle's age, or the
/// system's cycle), or a pick between two of either. Each particle draws its pick from a random value of its own, so
/// that the pick holds over its life.
struct MinMaxCurve {
    MinMaxCurve() = default;
    // Written as a plain number wherever a setting defaults to a constant.
    MinMaxCurve(float constant) : constantMax(constant) {}  // NOLINT(google-explicit-constructor)

    static MinMaxCurve FromCurve(AnimationCurve curve, float multiplier = 1) {
        MinMaxCurve value;
        value.mode = ParticleSystemCurveMode::Curve;
        value.curveMax = std::move(curve);
        value.curveMultiplier = multiplier;
        return value;
    }

    /// `random` in [0, 1) chooses between the two bounds.
    float Evaluate(float time, float random = 1) const;
    /// What the largest pick can be, for capacities and bounds.
    float GetMaxValue() const;

    /// The constant in the constant mode, the scale of the curves otherwise: the form in which the modules'
    /// `…Multiplier` settings read and write a value.
    float GetMultiplier() const;
    void SetMultiplier(float value);

    ParticleSystemCurveMode mode = ParticleSystemCurveMode::Constant;
    float curveMultiplier = 1;
    AnimationCurve curveMax;
    AnimationCurve curveMin;
    float constantMin = 0;
    float constantMax = 0;
};

/// A colour that a particle setting takes, in the manner of `MinMaxCurve`.
struct MinMaxGradient {
    MinMaxGradient() = default;
    MinMaxGradient(Color color) : colorMax(color) {}  // NOLINT(google-explicit-constructor)

    Color Evaluate(float time, float random = 1) const;

    ParticleSystemGradientMode mode = ParticleSystemGradientMode::Color;
    Gradient gradientMax;
    Gradient gradientMin;
    Color colorMin = Color::Black();
    Color colorMax = Color::White();
};

/// Particles emitted at once, at `time` into the cycle and again every `repeatInterval` for `cycleCount` times (0:
/// for as long as the system emits).
struct Burst {
    /// The two constants of `count`.
    int16_t GetMinCount() const;
    void SetMinCount(int16_t value);
    int16_t GetMaxCount() const;
    void SetMaxCount(int16_t value);

    float time = 0;
    MinMaxCurve count = 30;
    int cycleCount = 1;
    float repeatInterval = 0.01f;
    float probability = 1;
};

}  // namespace skiff::host
