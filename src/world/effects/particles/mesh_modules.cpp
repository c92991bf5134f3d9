/*
 * Turns a progress value into the rotation, offset, scale and texture-sheet rectangle of an
 * animated particle mesh. Each getter is a pure function of progress and its module's settings, so
 * they can be called in any order. A disabled module gives the neutral result: zero, a scale of
 * one, or the whole sheet.
 */
#include "world/effects/particles/mesh_modules.h"

#include <algorithm>
#include <cmath>

#include "host/base/numeric.h"
#include "host/math/curve.h"

namespace skiff {

namespace {

/// A missing curve gives 0.
float At(const AnimationCurve* curve, float time) {
    return curve ? curve->Evaluate(time) : 0;
}

// Eases each axis by its own exponent: progress 0.5, power 2 and target 8 give 2. A power of 0
// gives the full target from the start.
Vector3 Powered(float progress, Vector3 power, Vector3 target) {
    return {std::pow(progress, power.x) * target.x, std::pow(progress, power.y) * target.y,
            std::pow(progress, power.z) * target.z};
}

}  // namespace

Vector3 Rotation::GetTrsRotation(float p) const {
    if (!enable) return {};
    if (type == ParticleRotationType::Curve) return Vector3(At(curveX, p), At(curveY, p), At(curveZ, p)) * curveScale;
    return Powered(p, axesVelocityPow, axesVelocity);
}

Vector3 Move::GetTrsMove(float p) const {
    if (!enable) return {};
    if (type == MoveType::TargetDistance) return Powered(p, moveAxesPow, moveDistance);
    // A square whose direction is none of these three is moved by the curves instead.
    const bool isSquare =
        type == MoveType::Square &&
        (squareMoveDir == SquareMoveDir::Z || squareMoveDir == SquareMoveDir::Y || squareMoveDir == SquareMoveDir::X);
    if (!isSquare) return Vector3(At(curveX, p), At(curveY, p), At(curveZ, p)) * curveDisScale;
    const float laps = moveSquareDistance.y * p;
    const float a = laps - std::trunc(laps);
    const float d = moveSquareDistance.x;
    const float h = d / 2;
    float u = 0, v = 0;
    // One lap starts at (-h, h) and takes a quarter for each side, through (h, h), (h, -h) and
    // (-h, -h). With d = 4, a = 0.125 gives (0, 2), halfway along the first side.
    if (a <= 0.25f) {
        u = 4 * d * a - h;
        v = h;
    } else if (a <= 0.5f) {
        u = h;
        v = d * (1 - 4 * (a - 0.25f)) - h;
    } else if (a <= 0.75f) {
        u = d * (1 - 4 * (a - 0.5f)) - h;
        v = -h;
    } else {
        u = -h;
        v = 4 * d * (a - 0.75f) - h;
    }
    switch (squareMoveDir) {
        case SquareMoveDir::Z: return {u, v, 0};
        case SquareMoveDir::Y: return {v, 0, u};
        case SquareMoveDir::X: return {0, u, v};
    }
    return {};
}

Vector3 Scale::GetTrsScale(float p) const {
    if (!enable) return Vector3::One();
    if (type == ParticleScaleType::TargetScale) return Powered(p, scaleAxesPow.XYZ(), scaleTarget) + scaleAxesOffset;
    const float x = At(curveX, p) * curveScale.x + scaleAxesOffset.x;
    // The other axes take x with its scale and offset already applied; their own curves, scales
    // and offsets are ignored.
    if (enableFollowCurveX) return {x, x, x};
    return {x, At(curveY, p) * curveScale.y + scaleAxesOffset.y, At(curveZ, p) * curveScale.z + scaleAxesOffset.z};
}

Vector4 UVAnimation::GetSheet(float progress) const {
    if (!enable) return {0, 0, 1, 1};
    const float cycle = cycles * progress;
    const float t = At(lifeCurve, cycle - std::floor(cycle));
    const int32_t tilesX = std::max(tiles.x, 1);
    const int32_t tilesY = std::max(tiles.y, 1);
    // A curve below 0, or a sheet of no frames, would name a row above the sheet.
    const int32_t frame = std::max(FloorToInt(t * static_cast<float>(count - 1)), 0);
    const int32_t row = FloorToInt(static_cast<float>(frame) / static_cast<float>(tilesX));
    const int32_t column = frame - row * tilesX;
    const auto x = static_cast<float>(tilesX);
    const auto y = static_cast<float>(tilesY);
    // Rows count from the top but the offset from the bottom, hence the flip. On a 4 by 4 sheet,
    // frame 7 is row 1, column 3, giving offset (0.75, 0.5).
    return {static_cast<float>(column) / x, static_cast<float>(tilesY - row - 1) / y, x, y};
}

}  // namespace skiff
