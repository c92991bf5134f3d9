#pragma once

#include <cstdint>

#include "host/base/enum_names.h"

// The particle library's vocabulary, shared by its records, modules and simulation.
namespace skiff {

SKIFF_ENUM(SimulationSpace, int32_t, Local = 0, World = 1);
/// Stand emits at a rate over time, Distance one particle per stretch the emitter travels, Curve at the rate of the
/// rate curve.
SKIFF_ENUM(ParticleEmitType, int32_t, Stand = 0, Distance = 1, Curve = 2);
SKIFF_ENUM(MulParticleRenderMode, int32_t, None = 0, Billboard = 1, StretchBillboard = 2, VelocityDirBillboard = 3);
SKIFF_ENUM(ShapeType, int32_t, Sphere = 0, HemiSphere = 1, Cone = 2, Circle = 3, Edge = 4, Box = 5);
SKIFF_ENUM(ShapeMode, int32_t, Random = 0, Loop = 1, Pingpong = 2);
SKIFF_ENUM(EmitFrom, int32_t, Volume = 0, Shell = 1, Edge = 2);
SKIFF_ENUM(SubEmitterEvent, int32_t, Birth = 0, Death = 1);
SKIFF_ENUM(UVAnimationType, int32_t, WholeSheet = 0, SingleRow = 1);
SKIFF_ENUM(ParticleRotationType, int32_t, TargetEuler = 0, Curve = 1);
SKIFF_ENUM(ParticleScaleType, int32_t, TargetScale = 0, Curve = 1);
SKIFF_ENUM(MoveType, int32_t, TargetDistance = 0, Square = 1, Curve = 2);
SKIFF_ENUM(SquareMoveDir, int32_t, Z = 0, Y = 1, X = 2);
SKIFF_ENUM(ColorGradientType, int32_t, life = 0);
SKIFF_ENUM(ParticlePlayState, int32_t, Stop = 0, Waiting = 1, Playing = 2, Pause = 3);
SKIFF_ENUM(ParticleType, int32_t, Mesh = 0, LoopMesh = 1, Particle = 2);

/// The most particle records a system may need: each has at least one vertex, and the render mesh indexes its
/// vertices with 16 bits.
inline constexpr int32_t kMaxParticleCapacity = 65536;

/// A count of particles brought into 0 to the capacity cap; not a number gives 0. It takes the count as a double,
/// so that rates and lives far beyond int32 still land on the cap instead of wrapping.
constexpr int32_t ClampParticleCount(double count) {
    if (!(count > 0)) return 0;
    return count >= kMaxParticleCapacity ? kMaxParticleCapacity : static_cast<int32_t>(count);
}

}  // namespace skiff
