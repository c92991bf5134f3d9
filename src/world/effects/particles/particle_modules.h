#pragma once

#include <cstdint>

#include "host/math/color.h"
#include "host/math/vector.h"
#include "world/effects/particles/particle_types.h"
#include "world/effects/particles/particle_values.h"

namespace skiff {

struct AnimationCurve;
struct SubParticleData;

// The modules of a particle system. One module object serves every particle of its system: what varies per
// particle (the random weights drawn at birth, the values of the frame) lives in the particle's record, so a module
// holds settings only. The record reader takes a module from its pool and writes the fields its record carries;
// `Clear` puts every field back to its creation value, so that a pooled module never hands one effect's settings to
// the next. Progress is a number from 0 to 1: the system's clock over its duration for the start modules, the
// particle's age over its lifetime for the rest.
//
// In an over-lifetime module the mode of the Z value decides the form of all three axes of its group; the modes of X
// and Y are not read. A draw that the text calls "own" comes from the shared random cursor.

/// The speed a particle starts with, drawn on the setting's start-speed cursor when fixed random is on.
struct StartSpeed {
    /// Leaves `result` alone when off, or for a mode the data should never hold.
    void RandomSpeed(float& result, int32_t& fixedSpeedEmitterRandomIndex, float progress) const;
    void Clear() { *this = {}; }

    bool enable = false;
    bool enableFixedRandom = false;
    float randomLinearRange = 0;
    /// Where the setting's cursor starts when the renderer initialises.
    int32_t fixedEmitterRandomSeek = 0;
    ParticleMinMaxCurveValue minMaxCurveValue;
};

/// The Euler angles, in degrees, a particle starts with. It always makes three draws, whatever the modes.
struct StartRotation {
    void CalcRotation(Vector3& result, int32_t& fixedRotEmitterRandomIndex, float progress) const;
    void Clear() { *this = {}; }

    bool enable = false;
    ParticleMinMaxCurveValue minMaxCurveValueX;
    ParticleMinMaxCurveValue minMaxCurveValueY;
    ParticleMinMaxCurveValue minMaxCurveValueZ;
    bool enableFixedRandom = false;
    float randomLinearRange = 0;
    int32_t fixedEmitterRandomSeek = 0;
};

/// The size a particle starts with. One draw serves all three axes.
struct StartSize {
    /// Writes `startScale`. A range above 1 is brought down to 1 in the module itself.
    void CalcSize(SubParticleData& particle, int32_t& fixedSizeEmitterRandomIndex, float progress);
    void Clear() { *this = {}; }

    bool enable = false;
    bool separateAxes = false;
    bool enableFixedRandom = false;
    float randomLinearRange = 0;
    int32_t fixedEmitterRandomSeek = 0;
    ParticleMinMaxCurveValue minMaxCurveValueX;
    ParticleMinMaxCurveValue minMaxCurveValueY;
    ParticleMinMaxCurveValue minMaxCurveValueZ;
};

/// How long a particle lives, in seconds. Every system has one; it has no switch.
struct StartLife {
    void RandomlLife(float& result, float progress) const;
    void Clear() { *this = {}; }

    ParticleMinMaxCurveValue minMaxCurveValue;
    /// The longest life the value can give, which sizes the system.
    float maxLife = 0;
};

/// Linear velocity, an orbital turn of the velocity, a turn of the position about the emitter's origin, a speed
/// factor of those turns, and a radial speed away from the origin.
struct VelocityOverLifeTime {
    /// No switch check: the caller runs it only when the module is on.
    void SetStartData(SubParticleData& particle) const;
    void SetData(SubParticleData& particle) const;
    void Clear() { *this = {}; }

    bool enable = false;
    /// Carried from the record, and not read.
    bool enableCorrectCalc = false;
    /// Units per second.
    ParticleMinMaxCurveValue linearValueX;
    ParticleMinMaxCurveValue linearValueY;
    ParticleMinMaxCurveValue linearValueZ;
    /// Degrees per second, turning the velocity.
    ParticleMinMaxCurveValue orbitalValueX;
    ParticleMinMaxCurveValue orbitalValueY;
    ParticleMinMaxCurveValue orbitalValueZ;
    /// Degrees per second, turning the position about the origin.
    ParticleMinMaxCurveValue axisValueX;
    ParticleMinMaxCurveValue axisValueY;
    ParticleMinMaxCurveValue axisValueZ;
    ParticleMinMaxCurveValue speedModifierValue;
    /// Decides only the birth value: the radial curve runs every frame either way.
    bool enableRadial = false;
    ParticleMinMaxCurveValue radialValue;
};

/// The switch and the three curves that the over-lifetime modules of one value per axis start with.
struct OverLifetimeAxes {
    bool enable = false;
    bool separateAxes = false;
    ParticleMinMaxCurveValue minMaxCurveValueX;
    ParticleMinMaxCurveValue minMaxCurveValueY;
    ParticleMinMaxCurveValue minMaxCurveValueZ;
};

/// A factor of the start size.
struct SizeOverLifeTime : OverLifetimeAxes {
    void SetStartData(SubParticleData& particle) const;
    void SetData(SubParticleData& particle) const;
    void Clear() { *this = {}; }
};

/// An angular velocity in degrees per second; about z only unless the axes are separate.
struct RotationOverLifeTime : OverLifetimeAxes {
    void SetStartData(SubParticleData& particle) const;
    void SetData(SubParticleData& particle) const;
    void Clear() { *this = {}; }
};

/// A factor of the start colour; white while off.
struct ColorOverLifeTime {
    Color GetColor(float time) const { return enable ? gradientValue.GetColor(time) : Color::White(); }
    void Clear() { *this = {}; }

    bool enable = true;
    ParticleColorArrayValue gradientValue;
};

/// A speed limit per axis with a falling dampen factor, and a drag. How they act on the velocity is the
/// simulation's; this gives the values.
struct LimitVelocityOverLifetime : OverLifetimeAxes {
    void SetStartData(SubParticleData& particle) const;
    void SetData(SubParticleData& particle) const;
    void Clear() { *this = {}; }

    /// Carried from the record, and not read.
    SimulationSpace simulationSpace = SimulationSpace::Local;
    /// How much the dampen factor falls per second.
    float dampen = 0;
    ParticleMinMaxCurveValue minMaxCurveValueDrag;
    bool multipleyBySize = false;
    bool multipleyByVelocity = false;
    /// Not read.
    Vector3 absMoveVelocity;
};

/// Texture-sheet animation: a cell of a sheet of `tiles` cells, counted left to right and down from the top row.
/// The curve belongs to the UI data file, which outlives every system read from it.
struct MulUVAnimation {
    /// The cell as (u offset, v offset, tiles in x, tiles in y); the whole texture while off. Tiles below 1 count
    /// as 1, so a record that leaves them out still names a cell.
    Vector4 GetSheet(float progress) const;
    /// A cell at a progress drawn from the shared cursor, which a particle keeps for its life.
    Vector4 GetSingleRow() const;
    void Clear() { *this = {}; }

    Vector2Int tiles;
    UVAnimationType animationType = UVAnimationType::WholeSheet;
    const AnimationCurve* lifeCurve = nullptr;
    /// Frames of the sheet that are used.
    int32_t count = 0;
    /// Runs through the frames over a particle's life.
    float cycles = 0;
    bool enable = false;
    bool enableCurve = false;

private:
    /// The cell that `GetSheet` gave last, with what it was worked out from.
    struct LastCell {
        int32_t frame = -1;
        int32_t tilesX = 0;
        int32_t tilesY = 0;
        Vector4 sheet;
    };
    mutable LastCell lastCell;
};

/// Curves for the z and w channels of the first texture coordinate, owned by the UI data file.
struct MulUV0ZWAnimation {
    /// (z, w, 0, 0); zero while off. A missing curve gives 0.
    Vector4 GetUV(float progress) const;
    void Clear() { *this = {}; }

    bool enable = false;
    const AnimationCurve* uvZCurve = nullptr;
    const AnimationCurve* uvWCurve = nullptr;
};

}  // namespace skiff
