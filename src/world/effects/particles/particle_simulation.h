#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/base/numeric.h"
#include "host/math/color.h"
#include "host/math/matrix.h"
#include "host/math/quaternion.h"
#include "host/math/vector.h"
#include "world/effects/particles/particle_setting.h"

namespace skiff {

class MulParticleRenderMesh;
struct LimitVelocityOverLifetime;

/// The indices of a system's module switches (`ParticleModuleSwitches`).
namespace ParticleModule {
inline constexpr int kColorOverLifetime = 0;
inline constexpr int kTextureSheet = 1;
inline constexpr int kUV0ZW = 2;
inline constexpr int kShape = 3;
inline constexpr int kVelocityOverLifetime = 4;
inline constexpr int kSizeOverLifetime = 5;
inline constexpr int kRotationOverLifetime = 6;
inline constexpr int kStartSize = 7;
inline constexpr int kStartRotation = 8;
inline constexpr int kStartSpeed = 9;
inline constexpr int kBursts = 10;
inline constexpr int kTrails = 11;
inline constexpr int kLimitVelocity = 12;
inline constexpr int kSubEmitters = 13;
}  // namespace ParticleModule

/// The simulation of the particle library: a new particle's birth state, one frame of a live particle in local or
/// world space, its orientation as a billboard, a stretched billboard or a velocity-aligned quad, and its vertices in
/// the render mesh of its system. It holds no state of a system: that lives in the setting, the render mesh and the
/// particle records, and the renderer decides when a particle is born, stepped and removed. Local space keeps `pos`
/// in the emitter's frame; world space keeps the birth position in `startPosition` and the offset travelled since in
/// `pos`. Euler angles are degrees applied z, then x, then y. Main thread only.
class ParticleCalcUtil {
public:
    /// Gives a record taken from its pool its birth state. `worldToLocalMatrix` is the inverse of
    /// `localToWorldMatrix`, both made by the renderer every frame; `inheritData` is the particle that gave birth
    /// through a sub-emitter link, whose `inherit` bits say what the new one takes over.
    static void SetStartData(float mainSystemProgress, MulParticleSetting& setting, const Matrix4x4& localToWorldMatrix,
                             const Matrix4x4& worldToLocalMatrix, SubParticleData& particle,
                             const ParticleModuleSwitches& enableFuncs, const SubParticleData* inheritData);

    /// What the live particles of a system drawn into one render mesh share in a frame: the emitter's frame and the
    /// camera, as `WorldSimulationSpace` and `LocalSimulationSpace` take them; `cameraRotation` is the one of the
    /// system's space.
    struct SystemFrame {
        const MulParticleSetting& setting;
        /// The system's module switches, which each of its particles points at.
        const ParticleModuleSwitches& switches;
        MulParticleRenderMesh& renderMesh;
        Vector3 worldScale;
        Quaternion rotation;
        Quaternion rotationInv;
        const Matrix4x4& worldToLocalMatrix;
        const Matrix4x4& localToWorldMatrix;
        Vector3 gravitySpeed;
        Quaternion cameraRotation;
        Vector3 cameraWorldPos;
        Vector3 cameraLocalPos;
    };

    /// Ages a live particle by `deltaTime`: false once its life has run out.
    static bool Age(SubParticleData& particle, float deltaTime) {
        particle.passTime += deltaTime;
        particle.progress = Clamp01(particle.passTime / particle.particleLife);
        return !(particle.passTime >= particle.particleLife);
    }
    /// Steps the live particles of a system that has neither sub-emitters nor trails, from the last one down, as the
    /// system steps them one at a time: ages each, moves a dead one's record to `stopped` (the last live one taking its
    /// place in `live`), and gives the others their frame's values, moves them and writes them into the render mesh.
    static void StepLiveParticles(const SystemFrame& frame, std::vector<SubParticleData*>& live,
                                  std::vector<SubParticleData*>& stopped, float deltaTime);

    // The modules' values of a frame. Where `switches` is given, it is the particle's own `enableFuncs`, passed by a
    // walk that holds it; otherwise those are read.
    static void UpdateTRS(const MulParticleSetting& setting, SubParticleData& particle, float deltaTime,
                          const ParticleModuleSwitches* switches = nullptr);
    static void UpdateUV(const MulParticleSetting& setting, SubParticleData& particle,
                         const ParticleModuleSwitches* switches = nullptr);
    static void UpdateVertColor(const MulParticleSetting& setting, SubParticleData& particle,
                                const ParticleModuleSwitches* switches = nullptr);
    /// The three above in that order, in one call: a system makes it for each live particle every frame.
    static void UpdateFrameValues(const MulParticleSetting& setting, SubParticleData& particle, float deltaTime,
                                  const ParticleModuleSwitches* switches = nullptr);

    /// Moves a local particle and writes it into the next slot of the render mesh. `gravitySpeed` is the world's up
    /// in the emitter's frame; the camera is given in that frame too.
    static void LocalSimulationSpace(const MulParticleSetting& setting, MulParticleRenderMesh& renderMesh,
                                     SubParticleData& particle, const Matrix4x4& localToWorldMatrix,
                                     Vector3 gravitySpeed, Quaternion cameraRotationLocal, Vector3 cameraLocalPos,
                                     float deltaTime, const ParticleModuleSwitches* switches = nullptr);
    /// The same for a world particle, brought into the emitter's frame for drawing. `worldScale` is the emitter's
    /// lossy scale, `rotation` its world rotation and `rotationInv` that rotation's inverse. A walk over one system's
    /// particles gives `isTurnKept`, false at its start, so that the emitter's frame is compared only once.
    static void WorldSimulationSpace(const MulParticleSetting& setting, MulParticleRenderMesh& renderMesh,
                                     SubParticleData& particle, Vector3 worldScale, Quaternion rotation,
                                     Quaternion rotationInv, const Matrix4x4& worldToLocalMatrix,
                                     Quaternion cameraRotation, Vector3 cameraWorldPos, float deltaTime,
                                     bool* isTurnKept = nullptr, const ParticleModuleSwitches* switches = nullptr);

    /// Moves a local particle of the mesh variant and places its mesh object in the world. `localToWorldMatrix` is
    /// the emitter's; the other arguments are those of `LocalSimulationSpace`.
    static void LocalSimulationSpaceMulMesh(const MulParticleSetting& setting, SubParticleData& particle,
                                            const Matrix4x4& localToWorldMatrix, Vector3 gravitySpeed, float deltaTime,
                                            Quaternion cameraRotationLocal, Vector3 cameraLocalPos);
    /// The same for a world particle, placed straight in the world. Its radial centre is `trsWSPos`, the emitter's
    /// world position; the second inverse rotation is not read.
    static void WorldSimulationSpaceMulMesh(const MulParticleSetting& setting, SubParticleData& particle,
                                            Vector3 worldScale, Quaternion rotation, Quaternion roattaionInv,
                                            float deltaTime, Quaternion cameraRotation, Vector3 cameraWorldPos,
                                            Quaternion rotationInv, Vector3 trsWSPos);

    // A slot's vertices, from its first vertex `offset`.
    static void CalcVertPosColor(MulParticleRenderMesh& renderMesh, int32_t offset, const Matrix4x4& rotMatrix,
                                 Vector3 pos, Vector3 scale, Color vertColor);
    static void CalcVertUV(MulParticleRenderMesh& renderMesh, int32_t offset, Vector4 sheetData);
    static void CalcVertUVFloat4(MulParticleRenderMesh& renderMesh, int32_t offset, Vector4 sheetData, Vector2 uv0_ZW);
    static void CalcVertUVOnlyUV0ZW(MulParticleRenderMesh& renderMesh, int32_t offset, Vector2 uv0_ZW);

    /// Moves `pos` away from `center` at `speed`, or towards it when negative; never past it.
    static void RadialToCenter(Vector3& pos, Vector3 center, float speed, float deltaTime);
    static void CalcLimitVelocityOverLifeTime(SubParticleData& particle, const LimitVelocityOverLifetime& limit,
                                              Vector3& moveVelocity, float deltaTime);

    /// qY · qX · qZ.
    static Quaternion EulerToQuaternion(Vector3 euler);
    /// Translation · Ry · Rx · Rz · scale, in closed form.
    static Matrix4x4 TRS(Vector3 pos, Vector3 euler, Vector3 scale);
    /// The exact inverse of `TRS` with the same arguments.
    static Matrix4x4 Inverse(Vector3 pos, Vector3 euler, Vector3 scale);
    static void Decompose(const Matrix4x4& m, Vector3& position, Quaternion& rotation, Vector3& scale);

    // The library's own vector and matrix operations, for effects code that works in the particle frames.
    static void EulerToQuaternion(Vector3 euler, Quaternion& result) { result = EulerToQuaternion(euler); }
    /// `a` · (b, 1).
    static void Transform(const Matrix4x4& a, Vector3 b, Vector3& result) { result = a.MultiplyPoint3x4(b); }
    static void Transform(const Matrix4x4& a, Vector3& b) { b = a.MultiplyPoint3x4(b); }
    static Vector3 TransformCPY(const Matrix4x4& a, Vector3 b) { return a.MultiplyPoint3x4(b); }
    /// The 3×3 part of `a` times `b`, in place.
    static void TransformVector(const Matrix4x4& a, Vector3& b) { b = a.MultiplyVector(b); }
    /// `a_Result` = `b` · `a_Result`.
    static void MulMatrix_StoreA(Matrix4x4& a_Result, const Matrix4x4& b) { a_Result = b * a_Result; }
    static float dot(Vector3 x, Vector3 y) { return Dot(x, y); }
    static Vector3 Cross(Vector3 x, Vector3 y) { return skiff::Cross(x, y); }
    /// Divides by the length: a zero vector gives not-a-numbers, so callers keep it away.
    static void Normalize(Vector3& x) { x = x / Magnitude(x); }

    static float GetParticleMinMaxCurveValueValue(const ParticleMinMaxCurveValue& value, float randomValue,
                                                  float progress) {
        return value.Evaluate(progress, randomValue);
    }
    /// The game clock, the same all through a frame.
    static float GetTime();

    static constexpr Vector3 START_POSITION{0, 0, 0.001f};
    static constexpr Vector3 VELOCITY_DIR{0, 1, 0};
    static constexpr Color ALPHA_ZERO{1, 1, 1, 0};
    static constexpr Vector4 SHEET_DATA{0, 0, 1, 1};
    static constexpr Vector3 ZERO{0, 0, 0};
    static constexpr Vector3 ONE{1, 1, 1};
    static constexpr Vector3 UP{0, 1, 0};
    static constexpr Vector3 FORWARD{0, 0, 1};
    static constexpr Vector3 RIGHT{1, 0, 0};
    static constexpr Color WHITE{1, 1, 1, 1};
    static constexpr Quaternion QUATERNION_IDENTITY{0, 0, 0, 1};
    static constexpr Vector4 VECTOR4_ZERO{0, 0, 0, 0};
    static constexpr Vector2 UV0_ZW{0, 0};
    static constexpr Quaternion QUATERNION_ZERO{0, 0, 0, 0};
    static constexpr Matrix4x4 IDENTITY_FLOAT4X4 = Matrix4x4::Identity();

private:
    /// Turns the drawn rotation by the render mode. `tempPos` and `updateStartPos` are where the particle is drawn
    /// and where it was before this frame's move, in the space of the step, as the camera is.
    static void Orient(const MulParticleSetting& setting, MulParticleRenderMode renderMode, bool isWorld,
                       Vector3 tempPos, Vector3 updateStartPos, Vector3 cameraPos, Quaternion cameraRotation,
                       float deltaTime, Quaternion& tempQuaternion, Vector3& tempScale);
    /// The frame's move of a particle: size, gravity, velocity over lifetime, limit and step. It gives where the
    /// particle was before it, in the space of the step.
    static Vector3 MoveLocal(const MulParticleSetting& setting, SubParticleData& particle, Vector3 gravitySpeed,
                             float deltaTime, const ParticleModuleSwitches* switches);
    /// `radialCenter()` gives the centre of a radial velocity, asked for only by a particle that moves radially.
    template <class RadialCenter>
    static Vector3 MoveWorld(const MulParticleSetting& setting, SubParticleData& particle, Quaternion rotation,
                             Quaternion rotationInv, RadialCenter radialCenter, float deltaTime,
                             const ParticleModuleSwitches* switches);
    /// Its start angles with the rotation over lifetime gathered so far.
    static Quaternion DrawnRotation(const SubParticleData& particle, const ParticleModuleSwitches* switches);
    /// A mesh particle's world transform: kept for its sub-emitters and handed to its mesh object.
    static void PlaceMeshParticle(SubParticleData& particle, Vector3 position, Quaternion rotation, Vector3 scale);
    /// The rotation and scale in the world of a frame in the emitter's space: the rotation that `Decompose` of the
    /// product gives, and its lossy scale.
    static void ToWorldFrame(const Matrix4x4& localToWorldMatrix, Quaternion& rotation, Vector3& scale);
    static void WriteSlot(MulParticleRenderMesh& renderMesh, const SubParticleData& particle, Vector3 pos,
                          Quaternion rotation, Vector3 scale, const ParticleModuleSwitches* switches);
    static void WriteSlot(MulParticleRenderMesh& renderMesh, const SubParticleData& particle, Vector3 pos,
                          const Matrix4x4& rotation, Vector3 scale, const ParticleModuleSwitches* switches);

    /// The modules that a plain system has none of: those that turn, limit or animate a particle after its birth,
    /// with the sub-emitters that read its world frame.
    static constexpr std::array<int, 6> kTurningModules{ParticleModule::kVelocityOverLifetime,
                                                        ParticleModule::kRotationOverLifetime,
                                                        ParticleModule::kLimitVelocity,
                                                        ParticleModule::kTextureSheet,
                                                        ParticleModule::kUV0ZW,
                                                        ParticleModule::kSubEmitters};
    /// `StepLiveParticles` for a system of one space, plain or not.
    template <bool kIsWorld, bool kIsPlain>
    static void WalkLiveParticles(const SystemFrame& frame, std::vector<SubParticleData*>& live,
                                  std::vector<SubParticleData*>& stopped, float deltaTime);

    static inline int32_t timeFrameCount = -1;
    static inline float frameTime = 0;
};

}  // namespace skiff
