#pragma once

#include <cstdint>

#include "host/math/matrix.h"
#include "host/math/vector.h"
#include "world/effects/particles/particle_types.h"

namespace skiff {

struct MulParticleSetting;
struct SubParticleData;

/// The emission shape of a system: where a new particle starts and which way it goes. The arc around the shape's
/// axis is quantised into at most `MAX_COUNTER` evenly spaced positions, so that Loop and Pingpong are a counter and
/// Random picks one of the same positions. The record fills the plain fields; `Init` derives the rest, and must run
/// before any emission. `spread` and `arc` of 0 are stored back as 0.001. It holds no buffers.
struct MulParticleShape {
    static constexpr int32_t MAX_COUNTER = 36;

    void Init();
    /// Back to the start of the arc, for a new play.
    void Reset();
    void Clear() { *this = {}; }

    /// Arc positions of Loop and Pingpong: each call moves along the arc by `speed` positions.
    int32_t GetBetaRamdomLoop();
    int32_t GetBetaRanomPingpong();
    /// The arc position of a new particle by `shapeMode`, drawing on the setting's shape cursor in Random mode.
    int32_t GetArcIndex(MulParticleSetting& setting);

    /// The angle of arc position `index`.
    float GetBetaRad(int32_t index) const;
    /// Where arc position `index` lies along the edge, from 0 to 1 (1 itself never).
    float GetEdge(int32_t index) const;
    float GetThetaRad(float random) const;
    float GetTheta180Rad(float random) const;
    float GetTheta90Rad(float random) const;
    float GetRadiusDistance(float random) const;
    /// The distance from the axis at height `height01` (0 at the base, 1 at the top) of the cone.
    float GetConeRadiusDistance(float random, float height01) const;

    bool enable = false;
    ShapeType shape = ShapeType::Sphere;
    float emitterRadius = 0;
    /// Half-angle of the cone, in degrees.
    float emitterAngle = 0;
    /// The share of the radius and of the cone angle emitted from: 0 the outer shell only, 1 the whole volume.
    float radiusThickness = 0;
    /// Degrees.
    float arc = 0;
    ShapeMode shapeMode = ShapeMode::Random;
    /// The step between arc positions, as a share of the arc.
    float spread = 0;
    float speed = 0;
    float length = 0;
    Vector3 position;
    /// Euler degrees.
    Vector3 rotation;
    /// Zero at creation, like every field; the packer writes the unit size for a shape that names none.
    Vector3 scale;
    Matrix4x4 shapeMatrix = Matrix4x4::Zero();
    /// Draws come from the setting's shape cursor instead of the shared one.
    bool enableFixdEmitter = false;
    /// How far the fixed float draws stray from their even steps.
    float randomLinearRange = 0;
    /// Where the setting's shape cursor starts when the renderer initialises.
    int32_t fixdEmitterRandomSeek = 0;
    EmitFrom emitFrom = EmitFrom::Volume;
    /// Carried from the record, and not read.
    Vector3 radiusThicknessVec3;
    /// Box only: the chance of a random direction, and of a direction away from the centre.
    float randomizeDirection = 0;
    float spherizeDirection = 0;
    /// Box only: how far a start strays across its face.
    float randomizePosition = 0;

    // Derived by `Init`, and the running arc position.
    float deltaAngle = 0;
    float loopOrPingpong = 0;
    /// 1 until `Init`, so that an arc position is always defined.
    // One position, not none, so that an arc operation before `Init` has something to divide by.
    int32_t loopOrPingpongCounter = 1;
    int32_t pingpongDir = 0;
    float thicknessStart = 0;
    float thicknessEdge = 0;
    float thicknessAngleMin = 0;
    float thicknessAngleDetla = 0;
    float coneTopEXRadius = 0;
};

/// Places new particles on their shape. Each writes the particle's `startPosition` and a unit `velocity`, through
/// the shape's matrix and then the emitter's, and draws on the setting's shape cursor in the order the shape needs.
namespace ShapEmitter {

void SetEmitterData(MulParticleSetting& setting, SubParticleData& particle, MulParticleShape& shape,
                    const Matrix4x4& emitterPosRS);

void SphereEmitter(MulParticleSetting& setting, MulParticleShape& shape, SubParticleData& particle,
                   const Matrix4x4& emitterPosRS);
void HemiSphereEmitter(MulParticleSetting& setting, MulParticleShape& shape, SubParticleData& particle,
                       const Matrix4x4& emitterPosRS);
void Cone(MulParticleSetting& setting, MulParticleShape& shape, SubParticleData& particle,
          const Matrix4x4& emitterPosRS);
void Circle(MulParticleSetting& setting, MulParticleShape& shape, SubParticleData& particle,
            const Matrix4x4& emitterPosRS);
void Edge(MulParticleSetting& setting, MulParticleShape& shape, SubParticleData& particle,
          const Matrix4x4& emitterPosRS);
void Box(MulParticleSetting& setting, MulParticleShape& shape, SubParticleData& particle,
         const Matrix4x4& emitterPosRS);

/// In place; a vector of no length stays zero.
void Normalize(Vector3& value);
/// Angles in radians: `theta` from +y, `beta` around it from +x towards +z. `startPosDir` is the direction's
/// projection on the xz plane, normalised.
void GetDirMoveAndStartPosByPtchYaw(float theta, float beta, Vector3& moveDir, Vector3& startPosDir);
void GetMoveDirByPtchYaw(float theta, float beta, Vector3& moveDir);
void GetMoveDirWithoutYByPtchYaw(float beta, Vector3& moveDir);

}  // namespace ShapEmitter

}  // namespace skiff
