/*
 * Turns a module's settings into one particle's numbers. The over-lifetime modules work in two
 * steps that share the particle's record: `SetStartData` runs once at birth and stores either a
 * finished value or the random weights for a pair of curves, then `SetData` runs each frame and
 * evaluates the curves at `particle.progress` with those weights. Birth must therefore come first,
 * and both steps must see the same modes. The start modules need a single call, which evaluates
 * and may draw a random number. The texture modules return their result and touch no record.
 */
#include "world/effects/particles/particle_modules.h"

#include <algorithm>
#include <cmath>

#include "host/base/numeric.h"
#include "host/math/curve.h"
#include "world/effects/particles/particle_setting.h"
#include "world/effects/particles/random_source.h"

namespace skiff {

namespace {

using Curve = ParticleCurveMode;

// Takes no fixed-random settings, unlike the draws of the start modules below. Adding, dropping or
// reordering calls changes the numbers that later draws receive.
float OwnDraw() {
    return GPUParticleCore::GetRandomNumb();
}

/// Three values of one group, whose Z decides the form of all three.
struct AxisValues {
    // References into the module's own fields: the group is built inside a call's argument list
    // and must not outlive the module.
    const ParticleMinMaxCurveValue& x;
    const ParticleMinMaxCurveValue& y;
    const ParticleMinMaxCurveValue& z;

    Curve Mode() const { return z.mode; }
    const ParticleMinMaxCurveValue& operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }
};

/// The birth value of a group of three axes, each axis on its own: a constant, a pick between two constants with
/// an own draw, or an own draw kept as the weight of two curves. A group of one curve has nothing to draw.
void StartAxes(const AxisValues& values, Vector3& value, Vector3& weights) {
    switch (values.Mode()) {
        case Curve::Constant:
            for (int axis = 0; axis < 3; ++axis) value[axis] = values[axis].minMaxValue.x;
            break;
        case Curve::TwoCurves:
            // Nothing goes to `value` here. The weights stay in the record, so each frame mixes
            // the two curves in the same proportion and the particle follows one steady path
            // between them.
            for (int axis = 0; axis < 3; ++axis) weights[axis] = OwnDraw();
            break;
        case Curve::TwoConstants:
            for (int axis = 0; axis < 3; ++axis) value[axis] = values[axis].EvaluateTwoConstants();
            break;
        case Curve::Curve: break;
    }
}

/// The frame's value of a group of curves; other forms keep their birth value. True when it was evaluated.
bool FrameAxes(const AxisValues& values, float progress, const Vector3& weights, Vector3& value) {
    switch (values.Mode()) {
        case Curve::TwoCurves:
            for (int axis = 0; axis < 3; ++axis) value[axis] = values[axis].EvaluateTwoCurves(progress, weights[axis]);
            return true;
        case Curve::Curve:
            for (int axis = 0; axis < 3; ++axis) value[axis] = values[axis].EvaluateCurve(progress);
            return true;
        // Constant and TwoConstants end here. The false tells `VelocityOverLifeTime::SetData` that
        // the velocity did not move, so it leaves the delta as it was.
        default: return false;
    }
}

/// One value of its own, as the speed modifier, the radial speed and the drag are.
void StartSingle(const ParticleMinMaxCurveValue& source, float& value, float& weight) {
    switch (source.mode) {
        case Curve::Constant: value = source.minMaxValue.x; break;
        case Curve::TwoCurves: weight = OwnDraw(); break;
        case Curve::TwoConstants: value = source.EvaluateTwoConstants(); break;
        case Curve::Curve: break;
    }
}

/// The frame's value of a curve in the form `mode` gives, which is the group's and not always the value's own.
void FrameSingle(Curve mode, const ParticleMinMaxCurveValue& source, float progress, float weight, float& value) {
    // A mode that matches neither test leaves `value` alone, which is how a constant written at
    // birth lasts for the particle's whole life.
    if (mode == Curve::TwoCurves) value = source.EvaluateTwoCurves(progress, weight);
    if (mode == Curve::Curve) value = source.EvaluateCurve(progress);
}

// For a value that stands alone, so its own mode is the right one to follow.
void FrameSingle(const ParticleMinMaxCurveValue& source, float progress, float weight, float& value) {
    FrameSingle(source.mode, source, progress, weight, value);
}

/// The birth value of a size-like group: three axes when they are separate, else Z's value on all three.
void StartScaled(const AxisValues& values, bool separateAxes, Vector3& value, Vector3& weights) {
    if (separateAxes) return StartAxes(values, value, weights);
    switch (values.Mode()) {
        case Curve::Constant: value = Vector3::One() * values.z.minMaxValue.x; break;
        // One draw fills all three weights, which keeps the result uniform and lets `FrameScaled`
        // read only `weights.z`.
        case Curve::TwoCurves: weights = Vector3::One() * OwnDraw(); break;
        case Curve::TwoConstants: value = Vector3::One() * values.z.EvaluateTwoConstants(); break;
        case Curve::Curve: break;
    }
}

void FrameScaled(const AxisValues& values, bool separateAxes, float progress, const Vector3& weights, Vector3& value) {
    if (separateAxes) {
        FrameAxes(values, progress, weights, value);
        return;
    }
    // Only a curve moves the value; any other form keeps what the birth gave.
    const Curve mode = values.Mode();
    if (mode != Curve::TwoCurves && mode != Curve::Curve) return;
    // Just a starting value: past the check above the mode is one of the two curve forms, so
    // `FrameSingle` overwrites it.
    float single = value.z;
    FrameSingle(values.z, progress, weights.z, single);
    value = Vector3::One() * single;
}

// Also wraps negative input upwards into the same range: 1.25 gives 0.25, and -0.25 gives 0.75.
float Fraction(float value) {
    return value - std::floor(value);
}

}  // namespace

void StartSpeed::RandomSpeed(float& result, int32_t& cursor, float progress) const {
    if (!enable) return;
    // Only the two modes with a pair of values make a draw; a constant or a single curve leaves
    // `cursor` where it was.
    switch (minMaxCurveValue.mode) {
        case Curve::Constant: result = minMaxCurveValue.minMaxValue.x; break;
        case Curve::Curve: result = minMaxCurveValue.EvaluateCurve(progress); break;
        case Curve::TwoCurves:
            result = minMaxCurveValue.Evaluate(
                progress, GPUParticleCore::GetRandomNumb(enableFixedRandom, randomLinearRange, cursor));
            break;
        case Curve::TwoConstants:
            result = minMaxCurveValue.EvaluateTwoConstants(
                GPUParticleCore::GetRandomNumb(enableFixedRandom, randomLinearRange, cursor));
            break;
    }
}

void StartRotation::CalcRotation(Vector3& result, int32_t& cursor, float progress) const {
    if (!enable) return;
    // Drawn before any mode is looked at, in the order x, y, z, so changing one axis from a
    // constant to a pair does not shift the numbers that the other axes or later particles get.
    const float x = GPUParticleCore::GetRandomNumb(enableFixedRandom, randomLinearRange, cursor);
    const float y = GPUParticleCore::GetRandomNumb(enableFixedRandom, randomLinearRange, cursor);
    const float z = GPUParticleCore::GetRandomNumb(enableFixedRandom, randomLinearRange, cursor);
    result = {minMaxCurveValueX.Evaluate(progress, x), minMaxCurveValueY.Evaluate(progress, y),
              minMaxCurveValueZ.Evaluate(progress, z)};
}

void StartSize::CalcSize(SubParticleData& particle, int32_t& cursor, float progress) {
    if (!enable) return;
    // This is why the method is not const: a range of 3 becomes 1 and stays 1 until the module is
    // cleared or written again, while 0.4 is kept.
    randomLinearRange = std::min(randomLinearRange, 1.0f);
    const float random = GPUParticleCore::GetRandomNumb(enableFixedRandom, randomLinearRange, cursor);
    if (separateAxes) {
        particle.startScale = {minMaxCurveValueX.Evaluate(progress, random),
                               minMaxCurveValueY.Evaluate(progress, random),
                               minMaxCurveValueZ.Evaluate(progress, random)};
    } else {
        // Without separate axes only Z's value counts; those of X and Y are ignored.
        particle.startScale = Vector3::One() * minMaxCurveValueZ.Evaluate(progress, random);
    }
}

void StartLife::RandomlLife(float& result, float progress) const {
    // The draw is made even for a constant, so each call moves the shared cursor whatever the
    // mode.
    result = minMaxCurveValue.Evaluate(progress, OwnDraw());
}

void VelocityOverLifeTime::SetStartData(SubParticleData& particle) const {
    // Zeroed whatever the record held before. With constant linear values the delta is not written
    // again, so it stays zero for life.
    particle.velLifetime_orbital_calc = {};
    particle.velLifetime_linear_delta = {};
    StartAxes({linearValueX, linearValueY, linearValueZ}, particle.velLifetime_linear,
              particle.velLifetime_linear_lerp);
    StartAxes({orbitalValueX, orbitalValueY, orbitalValueZ}, particle.velLifetime_orbital,
              particle.velLifetime_orbital_lerp);
    StartAxes({axisValueX, axisValueY, axisValueZ}, particle.velLifetime_axis, particle.velLifetime_axis_lerp);
    StartSingle(speedModifierValue, particle.velLifetime_speed, particle.velLifetime_speed_lerp);
    // With the radial part off no draw is made for it, and the record's radial value and weight
    // are not written here.
    if (enableRadial) StartSingle(radialValue, particle.velLifetime_radial, particle.velLifetime_radial_lerp);
}

void VelocityOverLifeTime::SetData(SubParticleData& particle) const {
    const float progress = particle.progress;
    // Must be read before `FrameAxes` overwrites it. The delta is this frame's curve value less
    // the last one: going from 2 to 2.5 stores 0.5.
    const Vector3 previous = particle.velLifetime_linear;
    if (FrameAxes({linearValueX, linearValueY, linearValueZ}, progress, particle.velLifetime_linear_lerp,
                  particle.velLifetime_linear)) {
        particle.velLifetime_linear_delta = particle.velLifetime_linear - previous;
    }
    FrameAxes({orbitalValueX, orbitalValueY, orbitalValueZ}, progress, particle.velLifetime_orbital_lerp,
              particle.velLifetime_orbital);
    FrameAxes({axisValueX, axisValueY, axisValueZ}, progress, particle.velLifetime_axis_lerp,
              particle.velLifetime_axis);
    // The speed factor and the radial speed each follow their own mode, not that of a group's Z.
    FrameSingle(speedModifierValue, progress, particle.velLifetime_speed_lerp, particle.velLifetime_speed);
    FrameSingle(radialValue, progress, particle.velLifetime_radial_lerp, particle.velLifetime_radial);
}

void SizeOverLifeTime::SetStartData(SubParticleData& particle) const {
    if (!enable) return;
    StartScaled({minMaxCurveValueX, minMaxCurveValueY, minMaxCurveValueZ}, separateAxes, particle.sizeLifetime,
                particle.sizeLifetime_lerp);
}

void SizeOverLifeTime::SetData(SubParticleData& particle) const {
    if (!enable) return;
    FrameScaled({minMaxCurveValueX, minMaxCurveValueY, minMaxCurveValueZ}, separateAxes, particle.progress,
                particle.sizeLifetime_lerp, particle.sizeLifetime);
}

void RotationOverLifeTime::SetStartData(SubParticleData& particle) const {
    if (!enable) return;
    particle.rotationLifetime_calc = {};
    Vector3& speed = particle.rotationLifetime;
    // Without separate axes nothing writes x and y again, so they must be zero for a turn about z
    // only. z needs no reset: the cases below set it, or `SetData` does when it is a curve.
    speed.x = speed.y = 0;
    switch (minMaxCurveValueZ.mode) {
        case Curve::Constant:
            // The 0 for z is a filler that the next line replaces.
            if (separateAxes) speed = {minMaxCurveValueX.minMaxValue.x, minMaxCurveValueY.minMaxValue.x, 0};
            speed.z = minMaxCurveValueZ.minMaxValue.x;
            break;
        case Curve::TwoCurves:
            if (separateAxes) {
                // Drawn only for separate axes, so a z-only rotation uses one number of the shared
                // cursor instead of three.
                particle.rotationLifetime_lerp.x = OwnDraw();
                particle.rotationLifetime_lerp.y = OwnDraw();
            }
            particle.rotationLifetime_lerp.z = OwnDraw();
            break;
        case Curve::TwoConstants:
            if (separateAxes) {
                speed.x = minMaxCurveValueX.EvaluateTwoConstants();
                speed.y = minMaxCurveValueY.EvaluateTwoConstants();
            }
            speed.z = minMaxCurveValueZ.EvaluateTwoConstants();
            break;
        case Curve::Curve: break;
    }
}

void RotationOverLifeTime::SetData(SubParticleData& particle) const {
    if (!enable) return;
    const float progress = particle.progress;
    const Vector3& weights = particle.rotationLifetime_lerp;
    Vector3& speed = particle.rotationLifetime;
    // X and Y are evaluated in Z's form, matching the choice made at birth, when Z's mode decided
    // which weights were drawn.
    const Curve mode = minMaxCurveValueZ.mode;
    if (separateAxes) {
        FrameSingle(mode, minMaxCurveValueX, progress, weights.x, speed.x);
        FrameSingle(mode, minMaxCurveValueY, progress, weights.y, speed.y);
    }
    FrameSingle(minMaxCurveValueZ, progress, weights.z, speed.z);
}

void LimitVelocityOverLifetime::SetStartData(SubParticleData& particle) const {
    if (!enable) return;
    StartScaled({minMaxCurveValueX, minMaxCurveValueY, minMaxCurveValueZ}, separateAxes, particle.limitVelocity,
                particle.limitVelocity_lerp);
    // The drag has a mode of its own, so it can be a curve while the limits are constants. Its
    // draw, if it needs one, comes after those of the limits.
    StartSingle(minMaxCurveValueDrag, particle.limitVelocityDragSize, particle.limitVelocityDragSize_lerp);
}

void LimitVelocityOverLifetime::SetData(SubParticleData& particle) const {
    if (!enable) return;
    FrameScaled({minMaxCurveValueX, minMaxCurveValueY, minMaxCurveValueZ}, separateAxes, particle.progress,
                particle.limitVelocity_lerp, particle.limitVelocity);
    FrameSingle(minMaxCurveValueDrag, particle.progress, particle.limitVelocityDragSize_lerp,
                particle.limitVelocityDragSize);
}

Vector4 MulUVAnimation::GetSheet(float progress) const {
    if (!enable) return {0, 0, 1, 1};
    // Keeps the place within the current run: 2 cycles at progress 0.75 give 1.5, so 0.5. At
    // progress 1 a whole number of cycles comes back to 0.
    float t = Fraction(cycles * progress);
    // The curve reshapes the place within one run, so it is evaluated after the wrap and repeats
    // in each cycle. Its result is not wrapped again and may leave the range 0 to 1.
    if (enableCurve && lifeCurve) t = lifeCurve->Evaluate(t);
    const int32_t tilesX = std::max(tiles.x, 1);
    const int32_t tilesY = std::max(tiles.y, 1);
    int32_t frame = FloorToInt(t * static_cast<float>(count));
    // A curve that reaches 1 would name the cell after the last: with a count of 16, 1 gives 16,
    // brought back to 15.
    if (frame >= count) frame = count - 1;
    // Must follow the upper limit, since a count of 0 leaves -1 there. A negative curve value ends
    // on cell 0 as well.
    frame = std::max(frame, 0);
    // The particles of a system, taken one after another, mostly stand on the cell of the one before.
    LastCell& last = lastCell;
    // The key holds everything the sheet depends on, so changed tiles miss the cache without a
    // reset. The initial frame of -1 cannot match, because `frame` is at least 0 by now.
    if (frame == last.frame && tilesX == last.tilesX && tilesY == last.tilesY) return last.sheet;
    // With 4 by 4 tiles, frame 5 is row 1, column 1.
    const int32_t row = frame / tilesX;
    const int32_t column = frame - row * tilesX;
    const float x = static_cast<float>(tilesX);
    const float y = static_cast<float>(tilesY);
    // Rows count down from the top while the v offset grows upwards, hence the flip. Frame 5 of 4
    // by 4 tiles gives u = 1/4 = 0.25 and v = (4 - 1 - 1)/4 = 0.5.
    last = {frame, tilesX, tilesY, {static_cast<float>(column) / x, static_cast<float>(tilesY - row - 1) / y, x, y}};
    return last.sheet;
}

Vector4 MulUVAnimation::GetSingleRow() const {
    // The draw stands in for progress, so the cycles, the curve and the frame limits apply to it
    // too.
    return GetSheet(OwnDraw());
}

Vector4 MulUV0ZWAnimation::GetUV(float progress) const {
    if (!enable) return {};
    // Progress goes to the curves as it is, with no cycles and no wrap. Either curve may be absent
    // without affecting the other.
    return {uvZCurve ? uvZCurve->Evaluate(progress) : 0, uvWCurve ? uvWCurve->Evaluate(progress) : 0, 0, 0};
}

}  // namespace skiff
