#pragma once

#include "host/math/vector.h"
#include "world/effects/particles/particle_modules.h"
#include "world/effects/particles/particle_types.h"

namespace skiff {

struct AnimationCurve;
struct Gradient;

// The modules of the single-mesh particle renderer, each animating one object over a progress p from 0 to 1 (the
// renderer's clock over its duration). Their curves and gradient belong to the UI data file, which outlives the
// renderer. `Clear` puts each back to its creation values; a module switched off gives its neutral value.

/// Euler degrees: a curve per axis, or p to a power times a target.
struct Rotation {
    Vector3 GetTrsRotation(float progress) const;
    void Clear() { *this = {}; }

    bool enable = false;
    ParticleRotationType type = ParticleRotationType::TargetEuler;
    Vector3 axesVelocity;
    Vector3 axesVelocityPow = Vector3::One();
    const AnimationCurve* curveX = nullptr;
    const AnimationCurve* curveY = nullptr;
    const AnimationCurve* curveZ = nullptr;
    Vector3 curveScale = Vector3::One();
    /// Not read.
    float durationTime = 0;
};

/// An offset: p to a power times a distance, laps around a square, or a curve per axis.
struct Move {
    Vector3 GetTrsMove(float progress) const;
    void Clear() { *this = {}; }

    bool enable = false;
    MoveType type = MoveType::Curve;
    Vector3 moveDistance;
    Vector3 moveAxesPow = Vector3::One();
    /// The square's side, and its laps over the progress.
    Vector2 moveSquareDistance;
    SquareMoveDir squareMoveDir = SquareMoveDir::Z;
    const AnimationCurve* curveX = nullptr;
    const AnimationCurve* curveY = nullptr;
    const AnimationCurve* curveZ = nullptr;
    Vector3 curveDisScale;
};

/// A scale: a curve per axis (or x's for all three), or p to a power times a target, plus an offset.
struct Scale {
    Vector3 GetTrsScale(float progress) const;
    void Clear() { *this = {}; }

    bool enable = false;
    ParticleScaleType type = ParticleScaleType::Curve;
    Vector3 scaleTarget = Vector3::One();
    /// The fourth is not read.
    Vector4 scaleAxesPow{1, 1, 1, 0};
    Vector3 scaleAxesOffset;
    bool enableFollowCurveX = true;
    const AnimationCurve* curveX = nullptr;
    const AnimationCurve* curveY = nullptr;
    const AnimationCurve* curveZ = nullptr;
    Vector3 curveScale = Vector3::One();
};

/// A colour over the progress, which the renderer evaluates.
struct ColorGradient {
    void Clear() { *this = {}; }

    bool enable = true;
    ColorGradientType type = ColorGradientType::life;
    const Gradient* gradient = nullptr;
};

/// A cell of a sheet, always through its curve. Unlike the particle systems' sheet it scales by `count` − 1 and
/// does not clamp the frame; tiles below 1 count as 1.
struct UVAnimation {
    Vector4 GetSheet(float progress) const;
    void Clear() { *this = {}; }

    Vector2Int tiles{1, 1};
    const AnimationCurve* lifeCurve = nullptr;
    int32_t count = 1;
    float cycles = 1;
    bool enable = false;
};

/// The single-mesh renderer's uv0 zw curves are the particle systems' own.
using UV0ZWAnimation = MulUV0ZWAnimation;

}  // namespace skiff
