#include "world/effects/particles/particle_simulation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "core/scheduling/frame_time.h"
#include "host/loop/time.h"
#include "host/math/lanes.h"
#include "world/effects/particles/mesh_particle.h"
#include "world/effects/particles/particle_modules.h"
#include "world/effects/particles/render_mesh.h"
#include "world/effects/particles/shape.h"
#include "world/effects/particles/sub_emitters.h"

namespace skiff {

namespace {

/// The squared frame velocity above which stretched and velocity-aligned particles turn.
constexpr float kTurnSqrVelocity = 0.00001f;
/// A drawn world scale component whose square is below this is replaced, keeping the decomposition defined.
constexpr float kTinySqrScale = 0.000001f;
constexpr float kTinyScale = 0.001f;
/// Squared distance from the radial centre inside which nothing moves radially.
constexpr double kRadialDeadZone = 0.0001;
constexpr float kHalfDegreeToRadian = 0.008726646f;
constexpr float kDegreeToRadian = 0.017453292f;

/// A velocity-aligned mesh particle this close to straight up builds its frame from the right axis instead.
constexpr float kStraightUpDot = 0.99f;

bool On(const ParticleModuleSwitches* switches, int module) {
    return switches && (*switches)[module];
}

/// The switches that a particle's frame reads: `given` where a walk over its system's particles gives them (its own,
/// as every particle of a system points at them), else the particle's.
const ParticleModuleSwitches* SwitchesOf(const SubParticleData& particle, const ParticleModuleSwitches* given) {
    return given ? given : particle.enableFuncs;
}

/// `value.Equals({})`, from the bits: each component is 0 or -0 exactly when its bits but the sign are clear, and a
/// not-a-number never is.
bool IsZero(Vector3 value) {
    const auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    return ((bits(value.x) | bits(value.y) | bits(value.z)) << 1) == 0;
}

/// `rotation.Equals(Quaternion::Identity())`, from the bits as `IsZero` does; only 1 itself equals 1.
bool IsIdentity(Quaternion rotation) {
    return IsZero({rotation.x, rotation.y, rotation.z}) && std::bit_cast<uint32_t>(rotation.w) == 0x3f800000u;
}

Vector3 Normalized(Vector3 value) {
    const float length = Magnitude(value);
    return length > 0 ? value / length : Vector3();
}

/// The rotation matrix of the rotation that `m.GetRotation()` gives, built from its axes without a quaternion on
/// the way.
Matrix4x4 RotationOf(const Matrix4x4& m) {
    const Vector3 forward = Normalized(m.GetColumn(2).XYZ());
    // The up axis's length changes only the cross product's length, which is normalised away.
    const Vector3 right = Normalized(Cross(m.GetColumn(1).XYZ(), forward));
    // Degenerate axes take the quaternion's own fallbacks.
    if (forward.Equals({}) || right.Equals({})) return Matrix4x4::Rotate(m.GetRotation());
    return {Vector4(right), Vector4(Cross(forward, right)), Vector4(forward), {0, 0, 0, 1}};
}

/// `a * b` for two affine matrices, leaving out the products with their constant last rows.
Matrix4x4 AffineProduct(const Matrix4x4& a, const Matrix4x4& b) {
    const Vector3 x = a.GetColumn(0).XYZ(), y = a.GetColumn(1).XYZ(), z = a.GetColumn(2).XYZ();
    const auto axis = [&](Vector4 c) { return x * c.x + y * c.y + z * c.z; };
    const Vector4 p = b.GetColumn(3);
    return {Vector4(axis(b.GetColumn(0))), Vector4(axis(b.GetColumn(1))), Vector4(axis(b.GetColumn(2))),
            Vector4(axis(p) + a.GetPosition() * p.w, p.w)};
}

/// A world particle's rotation seen from the emitter's space, and the lengths of its axes there (the first signed
/// by the frame's handedness), as `RotationOf` and `GetLossyScale` give them for a unit scale. A billboard system's
/// particles share one rotation in a frame, so the frame is made once for as long as both inputs stay the same.
struct LocalFrame {
    /// `isTurnKept`, where given, says that the last call had this `worldToLocal`, and is set.
    static const LocalFrame& Of(const Matrix4x4& worldToLocal, Quaternion rotation, bool* isTurnKept) {
        static thread_local LocalFrame last = Make(Matrix4x4::Identity(), Quaternion::Identity());
        const bool isSameTurn = (isTurnKept && *isTurnKept) || IsSameTurn(last.worldToLocal, worldToLocal);
        if (!isSameTurn || !IsSame(last.rotation, rotation)) last = Make(worldToLocal, rotation);
        if (isTurnKept) *isTurnKept = true;
        return last;
    }

    Matrix4x4 worldToLocal;
    Quaternion rotation;
    Matrix4x4 rotationMatrix;
    Vector3 axisLengths;

private:
    static LocalFrame Make(const Matrix4x4& worldToLocal, Quaternion rotation) {
        const Matrix4x4 frame = AffineProduct(worldToLocal, Matrix4x4::TRS({}, rotation, Vector3::One()));
        return {worldToLocal, rotation, RotationOf(frame), frame.GetLossyScale()};
    }
    static bool IsSameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
    /// Bit for bit: the translation plays no part in the frame.
    static bool IsSameTurn(const Matrix4x4& a, const Matrix4x4& b) {
        for (int column = 0; column < 3; ++column) {
            for (int row = 0; row < 3; ++row) {
                if (!IsSameBits(a(row, column), b(row, column))) return false;
            }
        }
        return true;
    }
    /// Bit for bit, the four components in two words each.
    static bool IsSame(Quaternion a, Quaternion b) {
        using Words = std::array<uint64_t, 2>;
        const Words x = std::bit_cast<Words>(a), y = std::bit_cast<Words>(b);
        return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
    }
};

/// The birth frame of the shape: the emitter's, moved to the parent's world position for a sub-emitter's child.
Matrix4x4 EmitterFrame(bool isWorld, const Matrix4x4& localToWorld, const Matrix4x4& worldToLocal,
                       const SubParticleData* parent) {
    if (isWorld) {
        if (!parent) return localToWorld;
        Matrix4x4 frame = localToWorld;
        const Vector4 column = frame.GetColumn(3);
        frame.SetColumn(3, {parent->resultWSPos.x, parent->resultWSPos.y, parent->resultWSPos.z, column.w});
        return frame;
    }
    Matrix4x4 frame = Matrix4x4::Identity();
    if (parent) frame.SetColumn(3, Vector4(worldToLocal.MultiplyPoint3x4(parent->resultWSPos), 1));
    return frame;
}

/// Keeps each drawn scale component away from zero, so that the matrix stays invertible.
void FloorScale(Vector3& scale) {
    for (int axis = 0; axis < 3; ++axis) {
        float& s = scale[axis];
        if (s * s < kTinySqrScale) s = s < 0 ? -kTinyScale : kTinyScale;
    }
}

/// A turn of the velocity's direction that keeps its speed; a zero velocity stays zero.
void TurnVelocity(Vector3& velocity, Vector3 euler) {
    const float speed = Magnitude(velocity);
    if (speed == 0) return;
    velocity = ParticleCalcUtil::EulerToQuaternion(euler) * (velocity / speed) * speed;
}

}  // namespace

void ParticleCalcUtil::SetStartData(float mainSystemProgress, MulParticleSetting& setting,
                                    const Matrix4x4& localToWorldMatrix, const Matrix4x4& worldToLocalMatrix,
                                    SubParticleData& particle, const ParticleModuleSwitches& enableFuncs,
                                    const SubParticleData* inheritData) {
    particle.enableFuncs = &enableFuncs;
    particle.simulationSpace = setting.simulationSpace;
    particle.renderMode = setting.renderMode;
    const bool isWorld = setting.simulationSpace == SimulationSpace::World;

    particle.vertColor = ALPHA_ZERO;
    particle.startSpeed = 1;
    particle.sheetData = SHEET_DATA;
    particle.uv0_ZW = {};
    particle.pos = {};
    particle.scale = Vector3::One();
    particle.velocity = VELOCITY_DIR;
    particle.passTime = particle.progress = 0;
    particle.velLifetime_linear = particle.velLifetime_orbital = {};
    particle.velLifetime_linear_delta = particle.velLifetime_orbital_calc = particle.velLifetime_axis_calc = {};
    particle.velLifetime_speed = 1;
    particle.velLifetime_radial = 0;
    particle.sizeLifetime = Vector3::One();
    particle.rotationLifetime_calc = {};
    particle.limitVelocityDrag = 0;
    particle.limitVelocitydampenRate = Vector3::One();
    particle.startPosition = START_POSITION;
    particle.startColor = setting.GetStartColor();
    particle.startScale = Vector3::One();
    particle.euler = {};
    particle.particleLife = setting.startLife ? setting.startLife->maxLife : 0;

    const int32_t inherit = inheritData ? inheritData->inherit : 0;
    if (inherit & SubEmitterInherit::kColor) particle.startColor = inheritData->vertColor;
    if (inherit & SubEmitterInherit::kSize) particle.startScale = inheritData->scale;
    if (inherit & SubEmitterInherit::kRotation)
        particle.euler = inheritData->euler + inheritData->rotationLifetime_calc;
    if (inherit & SubEmitterInherit::kLifetime) {
        particle.particleLife = inheritData->particleLife;
    } else if (setting.startLife) {
        setting.startLife->RandomlLife(particle.particleLife, mainSystemProgress);
    }

    if (enableFuncs[ParticleModule::kShape] && setting.mulParticleShape) {
        const Matrix4x4 frame = EmitterFrame(isWorld, localToWorldMatrix, worldToLocalMatrix, inheritData);
        ShapEmitter::SetEmitterData(setting, particle, *setting.mulParticleShape, frame);
    } else if (inheritData) {
        // A child of a shape-less system starts where its parent is, not at the origin.
        particle.startPosition =
            isWorld ? inheritData->resultWSPos : worldToLocalMatrix.MultiplyPoint3x4(inheritData->resultWSPos);
    } else if (isWorld) {
        particle.startPosition = localToWorldMatrix.GetPosition();
    }
    particle.pos = isWorld ? Vector3() : particle.startPosition;

    if (enableFuncs[ParticleModule::kStartSpeed] && setting.startSpeed)
        setting.startSpeed->RandomSpeed(particle.startSpeed, setting.fixedSpeedEmitterRandomIndex, mainSystemProgress);
    if (enableFuncs[ParticleModule::kStartSize] && setting.startSize && !(inherit & SubEmitterInherit::kSize))
        setting.startSize->CalcSize(particle, setting.fixedSizeEmitterRandomIndex, mainSystemProgress);
    if (enableFuncs[ParticleModule::kStartRotation] && setting.startRotation &&
        !(inherit & SubEmitterInherit::kRotation)) {
        setting.startRotation->CalcRotation(particle.euler, setting.fixedRotEmitterRandomIndex, mainSystemProgress);
    }
    if (enableFuncs[ParticleModule::kTextureSheet] && setting.uvAnimation &&
        setting.uvAnimation->animationType == UVAnimationType::SingleRow) {
        particle.sheetData = setting.uvAnimation->GetSingleRow();
    }
    if (enableFuncs[ParticleModule::kLimitVelocity] && setting.limitVelocityOverLifetime)
        setting.limitVelocityOverLifetime->SetStartData(particle);
    if (enableFuncs[ParticleModule::kRotationOverLifetime] && setting.rotationOverLifeTime)
        setting.rotationOverLifeTime->SetStartData(particle);
    if (enableFuncs[ParticleModule::kSizeOverLifetime] && setting.sizeOverLifeTime)
        setting.sizeOverLifeTime->SetStartData(particle);
    particle.velocity = particle.velocity * particle.startSpeed;
    if (enableFuncs[ParticleModule::kVelocityOverLifetime] && setting.velocityOverLifeTime) {
        setting.velocityOverLifeTime->SetStartData(particle);
        particle.velocity = particle.velocity + particle.velLifetime_linear;
    }
}

void ParticleCalcUtil::UpdateTRS(const MulParticleSetting& setting, SubParticleData& particle, float deltaTime,
                                 const ParticleModuleSwitches* given) {
    const ParticleModuleSwitches* switches = SwitchesOf(particle, given);
    if (On(switches, ParticleModule::kVelocityOverLifetime) && setting.velocityOverLifeTime) {
        setting.velocityOverLifeTime->SetData(particle);
        particle.velLifetime_orbital_calc = particle.velLifetime_orbital * deltaTime * particle.velLifetime_speed;
        particle.velLifetime_axis_calc = particle.velLifetime_axis * deltaTime * particle.velLifetime_speed;
    }
    if (On(switches, ParticleModule::kSizeOverLifetime) && setting.sizeOverLifeTime) {
        const SizeOverLifeTime& size = *setting.sizeOverLifeTime;
        // The usual form, one curve for all three axes, is read here as the module reads it; the module gives the rest.
        if (size.enable && !size.separateAxes && size.minMaxCurveValueZ.mode == ParticleCurveMode::Curve) {
            particle.sizeLifetime = Vector3::One() * size.minMaxCurveValueZ.EvaluateCurve(particle.progress);
        } else {
            size.SetData(particle);
        }
    }
    if (On(switches, ParticleModule::kRotationOverLifetime) && setting.rotationOverLifeTime) {
        setting.rotationOverLifeTime->SetData(particle);
        particle.rotationLifetime_calc = particle.rotationLifetime_calc + particle.rotationLifetime * deltaTime;
    }
    if (On(switches, ParticleModule::kLimitVelocity) && setting.limitVelocityOverLifetime)
        setting.limitVelocityOverLifetime->SetData(particle);
}

void ParticleCalcUtil::UpdateUV(const MulParticleSetting& setting, SubParticleData& particle,
                                const ParticleModuleSwitches* given) {
    const ParticleModuleSwitches* switches = SwitchesOf(particle, given);
    if (On(switches, ParticleModule::kTextureSheet) && setting.uvAnimation &&
        setting.uvAnimation->animationType == UVAnimationType::WholeSheet) {
        particle.sheetData = setting.uvAnimation->GetSheet(particle.progress);
    }
    if (On(switches, ParticleModule::kUV0ZW) && setting.uv0ZWAnimation)
        particle.uv0_ZW = setting.uv0ZWAnimation->GetUV(particle.progress).XY();
}

void ParticleCalcUtil::UpdateVertColor(const MulParticleSetting& setting, SubParticleData& particle,
                                       const ParticleModuleSwitches* given) {
    particle.vertColor = particle.startColor;
    if (On(SwitchesOf(particle, given), ParticleModule::kColorOverLifetime) && setting.colorOverLifeTime)
        particle.vertColor = particle.vertColor * setting.colorOverLifeTime->GetColor(particle.progress);
    if (setting.enableGammaCorrection) {
        Color& color = particle.vertColor;
        color = {GammaToLinear(color.r), GammaToLinear(color.g), GammaToLinear(color.b), color.a};
    }
}

[[gnu::flatten]] void ParticleCalcUtil::UpdateFrameValues(const MulParticleSetting& setting, SubParticleData& particle,
                                                          float deltaTime, const ParticleModuleSwitches* switches) {
    UpdateTRS(setting, particle, deltaTime, switches);
    UpdateUV(setting, particle, switches);
    UpdateVertColor(setting, particle, switches);
}

void ParticleCalcUtil::Orient(const MulParticleSetting& setting, MulParticleRenderMode renderMode, bool isWorld,
                              Vector3 tempPos, Vector3 updateStartPos, Vector3 cameraPos, Quaternion cameraRotation,
                              float deltaTime, Quaternion& tempQuaternion, Vector3& tempScale) {
    switch (renderMode) {
        case MulParticleRenderMode::None: return;
        case MulParticleRenderMode::Billboard:
            // The product with the identity is the camera's rotation, bit for bit.
            tempQuaternion = IsIdentity(tempQuaternion) ? cameraRotation : cameraRotation * tempQuaternion;
            return;
        default: break;
    }
    const Vector3 velocity = (tempPos - updateStartPos) / deltaTime;
    // Not a number with a frame time of 0, which compares false: no turn for that frame.
    const bool isMoving = SqrMagnitude(velocity) > kTurnSqrVelocity;
    switch (renderMode) {
        case MulParticleRenderMode::StretchBillboard: {
            const Vector3 dir = isMoving ? velocity / Magnitude(velocity) : Vector3();
            const Vector3 right = Normalized(Cross(dir, Normalized(cameraPos - tempPos)));
            // A particle at rest, or right at the camera, has no direction to stretch along.
            if (!isMoving || SqrMagnitude(right) == 0) {
                tempQuaternion = Quaternion::Identity();
                tempScale = {};
                break;
            }
            const Vector3 forward = Normalized(Cross(right, dir));
            Matrix4x4 basis = Matrix4x4::Identity();
            basis.SetColumn(0, Vector4(right));
            basis.SetColumn(1, Vector4(dir));
            basis.SetColumn(2, Vector4(forward));
            tempScale.y *= setting.lengthScale;
            tempQuaternion = isWorld ? tempQuaternion * basis.GetRotation() : basis.GetRotation() * tempQuaternion;
            break;
        }
        case MulParticleRenderMode::VelocityDirBillboard:
            if (isMoving)
                tempQuaternion =
                    Quaternion::FromToRotation(Vector3::Forward(), velocity / Magnitude(velocity)) * tempQuaternion;
            break;
        default: break;
    }
}

void ParticleCalcUtil::WriteSlot(MulParticleRenderMesh& renderMesh, const SubParticleData& particle, Vector3 pos,
                                 Quaternion rotation, Vector3 scale, const ParticleModuleSwitches* switches) {
    if (renderMesh.updateParticleCount >= renderMesh.maxParticleCount) return;
    // The particles of a billboard system share one rotation in a frame: its matrix is made once.
    static thread_local Quaternion lastRotation;
    static thread_local Matrix4x4 lastMatrix = Matrix4x4::Identity();
    if (!rotation.Equals(lastRotation)) {
        lastRotation = rotation;
        lastMatrix = Matrix4x4::Rotate(rotation);
    }
    WriteSlot(renderMesh, particle, pos, lastMatrix, scale, switches);
}

/// Flattened: for a quad, the calls that write its four vertices would cost about as much as the writing.
[[gnu::flatten]] void ParticleCalcUtil::WriteSlot(MulParticleRenderMesh& renderMesh, const SubParticleData& particle,
                                                  Vector3 pos, const Matrix4x4& rotation, Vector3 scale,
                                                  const ParticleModuleSwitches* switches) {
    if (renderMesh.updateParticleCount >= renderMesh.maxParticleCount) return;
    const int32_t offset = renderMesh.vertexCount * renderMesh.updateParticleCount++;
    CalcVertPosColor(renderMesh, offset, rotation, pos, scale, particle.vertColor);
    const bool sheet = On(switches, ParticleModule::kTextureSheet);
    const bool zw = On(switches, ParticleModule::kUV0ZW);
    if (sheet && zw) {
        CalcVertUVFloat4(renderMesh, offset, particle.sheetData, particle.uv0_ZW);
    } else if (sheet) {
        CalcVertUV(renderMesh, offset, particle.sheetData);
    } else if (zw) {
        CalcVertUVOnlyUV0ZW(renderMesh, offset, particle.uv0_ZW);
    }
}

Vector3 ParticleCalcUtil::MoveLocal(const MulParticleSetting& setting, SubParticleData& particle, Vector3 gravitySpeed,
                                    float deltaTime, const ParticleModuleSwitches* switches) {
    particle.scale = On(switches, ParticleModule::kSizeOverLifetime) ? particle.startScale * particle.sizeLifetime
                                                                     : particle.startScale;
    if (setting.gravity > 0) particle.velocity = particle.velocity - gravitySpeed * setting.gravity * deltaTime;
    const Vector3 updateStartPos = particle.pos;
    if (On(switches, ParticleModule::kVelocityOverLifetime)) {
        TurnVelocity(particle.velocity, particle.velLifetime_orbital_calc);
        particle.velocity = particle.velocity + particle.velLifetime_linear_delta;
        particle.pos = EulerToQuaternion(particle.velLifetime_axis_calc) * particle.pos;
        if (particle.velLifetime_radial != 0) RadialToCenter(particle.pos, {}, particle.velLifetime_radial, deltaTime);
    }
    if (On(switches, ParticleModule::kLimitVelocity) && setting.limitVelocityOverLifetime && deltaTime != 0)
        CalcLimitVelocityOverLifeTime(particle, *setting.limitVelocityOverLifetime, particle.velocity, deltaTime);
    particle.pos = particle.pos + particle.velocity * deltaTime;
    return updateStartPos;
}

template <class RadialCenter>
Vector3 ParticleCalcUtil::MoveWorld(const MulParticleSetting& setting, SubParticleData& particle, Quaternion rotation,
                                    Quaternion rotationInv, RadialCenter radialCenter, float deltaTime,
                                    const ParticleModuleSwitches* switches) {
    particle.scale = On(switches, ParticleModule::kSizeOverLifetime) ? particle.startScale * particle.sizeLifetime
                                                                     : particle.startScale;
    if (setting.gravity > 0) particle.velocity.y -= setting.gravity * deltaTime;
    const Vector3 updateStartPos = particle.pos + particle.startPosition;
    if (On(switches, ParticleModule::kVelocityOverLifetime)) {
        TurnVelocity(particle.velocity, particle.velLifetime_orbital_calc);
        particle.velocity = particle.velocity + particle.velLifetime_linear_delta;
        if (!IsZero(particle.velLifetime_axis_calc))
            particle.pos =
                rotation * (EulerToQuaternion(particle.velLifetime_axis_calc) * (rotationInv * particle.pos));
        if (particle.velLifetime_radial != 0) {
            Vector3 world = particle.pos + particle.startPosition;
            RadialToCenter(world, radialCenter(), particle.velLifetime_radial, deltaTime);
            particle.pos = world - particle.startPosition;
        }
    }
    if (On(switches, ParticleModule::kLimitVelocity) && setting.limitVelocityOverLifetime && deltaTime != 0)
        CalcLimitVelocityOverLifeTime(particle, *setting.limitVelocityOverLifetime, particle.velocity, deltaTime);
    particle.pos = particle.pos + particle.velocity * deltaTime;
    return updateStartPos;
}

Quaternion ParticleCalcUtil::DrawnRotation(const SubParticleData& particle, const ParticleModuleSwitches* switches) {
    Vector3 euler = particle.euler;
    if (On(switches, ParticleModule::kRotationOverLifetime)) euler = euler + particle.rotationLifetime_calc;
    // Most particles never turn: the identity, exactly what the angles 0 give.
    return IsZero(euler) ? Quaternion::Identity() : EulerToQuaternion(euler);
}

[[gnu::flatten]] void ParticleCalcUtil::LocalSimulationSpace(const MulParticleSetting& setting,
                                                             MulParticleRenderMesh& renderMesh,
                                                             SubParticleData& particle,
                                                             const Matrix4x4& localToWorldMatrix, Vector3 gravitySpeed,
                                                             Quaternion cameraRotationLocal, Vector3 cameraLocalPos,
                                                             float deltaTime, const ParticleModuleSwitches* given) {
    const ParticleModuleSwitches* switches = SwitchesOf(particle, given);
    const Vector3 updateStartPos = MoveLocal(setting, particle, gravitySpeed, deltaTime, switches);
    const Vector3 tempPos = particle.pos;
    Vector3 tempScale = particle.scale;
    Quaternion tempQuaternion = DrawnRotation(particle, switches);
    Orient(setting, particle.renderMode, false, tempPos, updateStartPos, cameraLocalPos, cameraRotationLocal, deltaTime,
           tempQuaternion, tempScale);
    WriteSlot(renderMesh, particle, tempPos, tempQuaternion, tempScale, switches);
    if (On(switches, ParticleModule::kSubEmitters)) {
        const Matrix4x4 world = localToWorldMatrix * Matrix4x4::TRS(tempPos, tempQuaternion, tempScale);
        Decompose(world, particle.resultWSPos, particle.resultWSRot, particle.resultWSScale);
    }
}

[[gnu::flatten]] void ParticleCalcUtil::WorldSimulationSpace(
    const MulParticleSetting& setting, MulParticleRenderMesh& renderMesh, SubParticleData& particle, Vector3 worldScale,
    Quaternion rotation, Quaternion rotationInv, const Matrix4x4& worldToLocalMatrix, Quaternion cameraRotation,
    Vector3 cameraWorldPos, float deltaTime, bool* isTurnKept, const ParticleModuleSwitches* given) {
    const ParticleModuleSwitches* switches = SwitchesOf(particle, given);
    // The emitter's world position, taken as the inverse's negated translation as effects were tuned to it.
    const Vector3 updateStartPos = MoveWorld(
        setting, particle, rotation, rotationInv, [&] { return -worldToLocalMatrix.GetPosition(); }, deltaTime,
        switches);
    const Vector3 tempPos = particle.pos + particle.startPosition;
    Quaternion tempQuaternion = DrawnRotation(particle, switches);
    Vector3 tempScale = particle.scale * worldScale;
    Orient(setting, particle.renderMode, true, tempPos, updateStartPos, cameraWorldPos, cameraRotation, deltaTime,
           tempQuaternion, tempScale);
    if (On(switches, ParticleModule::kSubEmitters)) {
        particle.resultWSPos = tempPos;
        particle.resultWSRot = tempQuaternion;
        particle.resultWSScale = tempScale;
    }
    FloorScale(tempScale);
    // The render mesh is drawn with the emitter's transform.
    if (tempScale.x > 0 && tempScale.y > 0 && tempScale.z > 0) {
        // A positive scale only lengthens the axes of the particle's frame, which the rotation normalises away: the
        // frame of the bare rotation serves, scaled by the axes' lengths.
        const LocalFrame& frame = LocalFrame::Of(worldToLocalMatrix, tempQuaternion, isTurnKept);
        WriteSlot(renderMesh, particle, MultiplyPoint3x4(worldToLocalMatrix, tempPos), frame.rotationMatrix,
                  frame.axisLengths * tempScale, switches);
        return;
    }
    const Matrix4x4 local = AffineProduct(worldToLocalMatrix, Matrix4x4::TRS(tempPos, tempQuaternion, tempScale));
    WriteSlot(renderMesh, particle, local.GetPosition(), RotationOf(local), local.GetLossyScale(), switches);
}

template <bool kIsWorld, bool kIsPlain>
[[gnu::flatten]] void ParticleCalcUtil::WalkLiveParticles(const SystemFrame& frame, std::vector<SubParticleData*>& live,
                                                          std::vector<SubParticleData*>& stopped, float deltaTime) {
    const MulParticleSetting& setting = frame.setting;
    const int count = static_cast<int>(live.size());
    // Every particle of the walk sees the emitter from the same frame. Its values are taken out first: a particle's
    // stores could, for all the compiler knows, reach them, and they would be read again for every particle.
    bool isTurnKept = false;
    const Vector3 worldScale = frame.worldScale, gravitySpeed = frame.gravitySpeed;
    const Quaternion rotation = frame.rotation, rotationInv = frame.rotationInv, cameraRotation = frame.cameraRotation;
    const Vector3 cameraWorldPos = frame.cameraWorldPos, cameraLocalPos = frame.cameraLocalPos;
    // The system's switches, which every particle of it points at, read from a copy of the walk's own. A plain
    // system has none of the modules that turn, limit or animate its particles: they are known off here, so that
    // their tests and the values they keep live leave the walk.
    ParticleModuleSwitches switches = frame.switches;
    if constexpr (kIsPlain) {
        switches[ParticleModule::kVelocityOverLifetime] = switches[ParticleModule::kRotationOverLifetime] = false;
        switches[ParticleModule::kLimitVelocity] = switches[ParticleModule::kTextureSheet] = false;
        switches[ParticleModule::kUV0ZW] = switches[ParticleModule::kSubEmitters] = false;
    }
    // The records lie apart on the heap, where the systems took them in turn, so each is fetched a few steps ahead.
    for (int index = count - 1; index >= std::max(count - kParticlePrefetchAhead, 0); --index)
        PrefetchParticle(live[index]);
    for (int index = count - 1; index >= 0; --index) {
        if (index >= kParticlePrefetchAhead) PrefetchParticle(live[index - kParticlePrefetchAhead]);
        SubParticleData& particle = *live[index];
        if (!Age(particle, deltaTime)) {
            live[index] = live.back();
            live.pop_back();
            stopped.push_back(&particle);
            continue;
        }
        UpdateFrameValues(setting, particle, deltaTime, &switches);
        if constexpr (kIsWorld) {
            WorldSimulationSpace(setting, frame.renderMesh, particle, worldScale, rotation, rotationInv,
                                 frame.worldToLocalMatrix, cameraRotation, cameraWorldPos, deltaTime, &isTurnKept,
                                 &switches);
        } else {
            LocalSimulationSpace(setting, frame.renderMesh, particle, frame.localToWorldMatrix, gravitySpeed,
                                 cameraRotation, cameraLocalPos, deltaTime, &switches);
        }
    }
}

void ParticleCalcUtil::StepLiveParticles(const SystemFrame& frame, std::vector<SubParticleData*>& live,
                                         std::vector<SubParticleData*>& stopped, float deltaTime) {
    const bool isWorld = frame.setting.simulationSpace == SimulationSpace::World;
    const bool isPlain = std::ranges::none_of(kTurningModules, [&](int module) { return frame.switches[module]; });
    if (isWorld) {
        isPlain ? WalkLiveParticles<true, true>(frame, live, stopped, deltaTime)
                : WalkLiveParticles<true, false>(frame, live, stopped, deltaTime);
    } else {
        isPlain ? WalkLiveParticles<false, true>(frame, live, stopped, deltaTime)
                : WalkLiveParticles<false, false>(frame, live, stopped, deltaTime);
    }
}

void ParticleCalcUtil::LocalSimulationSpaceMulMesh(const MulParticleSetting& setting, SubParticleData& particle,
                                                   const Matrix4x4& localToWorldMatrix, Vector3 gravitySpeed,
                                                   float deltaTime, Quaternion cameraRotationLocal,
                                                   Vector3 cameraLocalPos) {
    const Vector3 updateStartPos = MoveLocal(setting, particle, gravitySpeed, deltaTime, particle.enableFuncs);
    Vector3 tempPos = particle.pos;
    Vector3 tempScale = particle.scale;
    Quaternion tempQuaternion = DrawnRotation(particle, particle.enableFuncs);
    if (particle.renderMode == MulParticleRenderMode::VelocityDirBillboard) {
        // A mesh particle keeps the world's up as its own, even where that is not perpendicular to its motion.
        const Vector3 velocity = (tempPos - updateStartPos) / deltaTime;
        if (SqrMagnitude(velocity) > kTurnSqrVelocity) {
            const Vector3 dir = velocity / Magnitude(velocity);
            const Vector3 up = std::abs(Dot(dir, Vector3::Up())) > kStraightUpDot ? Vector3::Right() : Vector3::Up();
            const Vector3 side = Normalized(Cross(up, dir));
            Matrix4x4 basis = Matrix4x4::Identity();
            basis.SetColumn(0, Vector4(side));
            basis.SetColumn(1, Vector4(up));
            basis.SetColumn(2, Vector4(dir));
            tempQuaternion = basis.GetRotation() * tempQuaternion;
        }
    } else {
        Orient(setting, particle.renderMode, false, tempPos, updateStartPos, cameraLocalPos, cameraRotationLocal,
               deltaTime, tempQuaternion, tempScale);
    }
    FloorScale(tempScale);
    // The world position is the last column of the product with the particle's matrix, reckoned alone.
    tempPos = (localToWorldMatrix * Vector4(tempPos, 1)).XYZ();
    ToWorldFrame(localToWorldMatrix, tempQuaternion, tempScale);
    PlaceMeshParticle(particle, tempPos, tempQuaternion, tempScale);
}

void ParticleCalcUtil::ToWorldFrame(const Matrix4x4& localToWorldMatrix, Quaternion& rotation, Vector3& scale) {
    // The particles of a system mostly share their rotation and scale (billboards that do not spin), and so their
    // frame in the world, which the product's first three columns alone decide: the last one is kept.
    struct Frame {
        Matrix4x4 localToWorld;
        Quaternion rotation;
        Vector3 scale;
        Quaternion worldRotation;
        Vector3 worldScale;
    };
    static thread_local std::optional<Frame> last;
    // Bit for bit, so that the kept frame is exactly the one that would be reckoned.
    const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
    if (!last || !same(last->rotation, rotation) || !same(last->scale, scale) ||
        !same(last->localToWorld, localToWorldMatrix)) {
        Vector3 unusedPosition, unsignedScale;
        Frame frame{localToWorldMatrix, rotation, scale, {}, {}};
        const Matrix4x4 world = localToWorldMatrix * Matrix4x4::TRS({}, rotation, scale);
        Decompose(world, unusedPosition, frame.worldRotation, unsignedScale);
        // The lossy scale, signed by a mirror, so that with the rotation it gives the product again.
        frame.worldScale = world.GetLossyScale();
        last = frame;
    }
    rotation = last->worldRotation;
    scale = last->worldScale;
}

void ParticleCalcUtil::WorldSimulationSpaceMulMesh(const MulParticleSetting& setting, SubParticleData& particle,
                                                   Vector3 worldScale, Quaternion rotation, Quaternion roattaionInv,
                                                   float deltaTime, Quaternion cameraRotation, Vector3 cameraWorldPos,
                                                   Quaternion /*rotationInv*/, Vector3 trsWSPos) {
    const Vector3 updateStartPos = MoveWorld(
        setting, particle, rotation, roattaionInv, [trsWSPos] { return trsWSPos; }, deltaTime, particle.enableFuncs);
    const Vector3 tempPos = particle.pos + particle.startPosition;
    Quaternion tempQuaternion = DrawnRotation(particle, particle.enableFuncs);
    Vector3 tempScale = particle.scale * worldScale;
    Orient(setting, particle.renderMode, true, tempPos, updateStartPos, cameraWorldPos, cameraRotation, deltaTime,
           tempQuaternion, tempScale);
    // Placed straight in the world: no floor under the scale, and a zero one is handed over as it is.
    PlaceMeshParticle(particle, tempPos, tempQuaternion, tempScale);
}

void ParticleCalcUtil::PlaceMeshParticle(SubParticleData& particle, Vector3 position, Quaternion rotation,
                                         Vector3 scale) {
    if (On(particle.enableFuncs, ParticleModule::kSubEmitters)) {
        particle.resultWSPos = position;
        particle.resultWSRot = rotation;
        particle.resultWSScale = scale;
    }
    if (particle.rguiMulMeshParticle) {
        particle.rguiMulMeshParticle->SetParticleData(position, rotation, scale, particle.vertColor, particle.sheetData,
                                                      {particle.uv0_ZW.x, particle.uv0_ZW.y, 0, 0});
    }
}

void ParticleCalcUtil::CalcVertPosColor(MulParticleRenderMesh& renderMesh, int32_t offset, const Matrix4x4& rotMatrix,
                                        Vector3 pos, Vector3 scale, Color vertColor) {
    const MulParticleMeshData* source = renderMesh.meshData;
    if (!source || !source->posPtr || !renderMesh.dataPosPtr) return;
    // Taken out first: the vertices are written through pointers that could, for all the compiler knows, reach them.
    // A vertex's colour lies a fixed distance after its position, in the source and in the render mesh alike: one
    // pointer into each walks the vertices, and the colour is reached from it.
    const float* from = source->posPtr;
    float* to = renderMesh.dataPosPtr + offset * renderMesh.dataStride;
    const std::ptrdiff_t toColor = renderMesh.dataColorPtr - renderMesh.dataPosPtr;
    const int32_t fromStride = source->stride, toStride = renderMesh.dataStride, count = renderMesh.vertexCount;
    // A vertex's three coordinates and four colour channels a register each, every lane taking the products and sums
    // of `MultiplyVector`, the offset and the tint in their order, so that the bits are those of the scalar formula:
    // the coordinates are scaled side by side, then each is spread over a register for its column.
    const Lanes column0 = LoadLanes(rotMatrix.columns[0]), column1 = LoadLanes(rotMatrix.columns[1]);
    const Lanes column2 = LoadLanes(rotMatrix.columns[2]);
    const Lanes origin{pos.x, pos.y, pos.z, 0};
    const Lanes scaling{scale.x, scale.y, scale.z, 0};
    const Lanes tint{vertColor.r, vertColor.g, vertColor.b, vertColor.a};
    const auto writePosition = [&] {
        // Four floats at once: every source layout has its uv0 after the position, so the fourth is the vertex's own.
        Lanes coordinates;
        std::memcpy(&coordinates, from, sizeof(coordinates));
        const Lanes scaled = coordinates * scaling;
        const Lanes turned = column0 * __builtin_shufflevector(scaled, scaled, 0, 0, 0, 0) +
                             column1 * __builtin_shufflevector(scaled, scaled, 1, 1, 1, 1) +
                             column2 * __builtin_shufflevector(scaled, scaled, 2, 2, 2, 2);
        const Lanes point = origin + turned;
        // Only the three coordinates: what follows them in the vertex is another attribute.
        std::memcpy(to, &point, 2 * sizeof(float));
        to[2] = point[2];
    };
    // A mesh with colours or without, each walked with no test in its loop.
    if (source->colorPtr) {
        const std::ptrdiff_t fromColor = source->colorPtr - source->posPtr;
        for (int32_t v = count; v > 0; --v, from += fromStride, to += toStride) {
            writePosition();
            Lanes own;
            std::memcpy(&own, from + fromColor, sizeof(own));
            const Lanes color = tint * own;
            std::memcpy(to + toColor, &color, sizeof(color));
        }
        return;
    }
    for (int32_t v = count; v > 0; --v, from += fromStride, to += toStride) {
        writePosition();
        std::memcpy(to + toColor, &tint, sizeof(tint));
    }
}

void ParticleCalcUtil::CalcVertUV(MulParticleRenderMesh& renderMesh, int32_t offset, Vector4 sheetData) {
    const MulParticleMeshData* source = renderMesh.meshData;
    if (!source || !source->uv0Ptr || !renderMesh.dataUV0Ptr) return;
    for (int32_t v = 0; v < renderMesh.vertexCount; ++v) {
        const float* from = source->uv0Ptr + v * source->stride;
        float* to = renderMesh.dataUV0Ptr + (offset + v) * renderMesh.dataStride;
        to[0] = from[0] / sheetData.z + sheetData.x;
        to[1] = from[1] / sheetData.w + sheetData.y;
    }
}

void ParticleCalcUtil::CalcVertUVFloat4(MulParticleRenderMesh& renderMesh, int32_t offset, Vector4 sheetData,
                                        Vector2 uv0_ZW) {
    CalcVertUV(renderMesh, offset, sheetData);
    CalcVertUVOnlyUV0ZW(renderMesh, offset, uv0_ZW);
}

void ParticleCalcUtil::CalcVertUVOnlyUV0ZW(MulParticleRenderMesh& renderMesh, int32_t offset, Vector2 uv0_ZW) {
    // Only the float4 layouts have the two channels.
    using Type = MulParticleRenderMesh::MulVertexStructType;
    const bool hasZW = renderMesh.structType == Type::MulMeshVertex_POS_COLOR_UV0FLOAT4 ||
                       renderMesh.structType == Type::MulMeshVertex_POS_NORMAL_COLOR_UV0FLOAT4;
    if (!renderMesh.dataUV0Ptr || !hasZW) return;
    for (int32_t v = 0; v < renderMesh.vertexCount; ++v) {
        float* to = renderMesh.dataUV0Ptr + (offset + v) * renderMesh.dataStride;
        to[2] = uv0_ZW.x;
        to[3] = uv0_ZW.y;
    }
}

void ParticleCalcUtil::RadialToCenter(Vector3& pos, Vector3 center, float speed, float deltaTime) {
    const Vector3 away = pos - center;
    // The squared distance is a float's, only its comparison is made in double.
    if (static_cast<double>(SqrMagnitude(away)) < kRadialDeadZone) return;
    const float distance = Magnitude(away);
    if (speed * deltaTime > distance) {
        pos = center;
        return;
    }
    pos = pos + away / distance * speed * deltaTime;
}

void ParticleCalcUtil::CalcLimitVelocityOverLifeTime(SubParticleData& particle, const LimitVelocityOverLifetime& limit,
                                                     Vector3& velocity, float deltaTime) {
    for (int axis = 0; axis < 3; ++axis) {
        const float most = particle.limitVelocity[axis];
        const float speed = std::abs(velocity[axis]);
        if (!(speed > most)) continue;
        float& rate = particle.limitVelocitydampenRate[axis];
        rate = std::max(rate - limit.dampen * deltaTime, 0.0f);
        const float limited = most + (speed - most) * rate;
        velocity[axis] = velocity[axis] > 0 ? limited : -limited;
    }
    if (!(particle.limitVelocityDragSize > 0)) return;
    float drag = particle.limitVelocityDragSize;
    if (limit.multipleyBySize) drag *= particle.scale.x + particle.scale.y + particle.scale.z;
    // The signed sum, as effects were tuned to it.
    particle.limitVelocityDrag +=
        (limit.multipleyByVelocity ? drag * (velocity.x + velocity.y + velocity.z) : drag) * deltaTime;
    const float speed = Magnitude(velocity);
    velocity = speed > 0 ? velocity / speed * std::max(speed - particle.limitVelocityDrag, 0.0f) : Vector3();
}

Quaternion ParticleCalcUtil::EulerToQuaternion(Vector3 euler) {
    const Vector3 half = euler * kHalfDegreeToRadian;
    const float cx = std::cos(half.x), sx = std::sin(half.x);
    const float cy = std::cos(half.y), sy = std::sin(half.y);
    const float cz = std::cos(half.z), sz = std::sin(half.z);
    return {sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz, cx * cy * sz - sx * sy * cz,
            cx * cy * cz + sx * sy * sz};
}

Matrix4x4 ParticleCalcUtil::TRS(Vector3 pos, Vector3 euler, Vector3 scale) {
    const Vector3 a = euler * kDegreeToRadian;
    const float cx = std::cos(a.x), sx = std::sin(a.x);
    const float cy = std::cos(a.y), sy = std::sin(a.y);
    const float cz = std::cos(a.z), sz = std::sin(a.z);
    Matrix4x4 m;
    m.SetColumn(0, Vector4(cy * cz + sx * sy * sz, cx * sz, sx * cy * sz - sy * cz, 0) * scale.x);
    m.SetColumn(1, Vector4(sx * sy * cz - cy * sz, cx * cz, sy * sz + sx * cy * cz, 0) * scale.y);
    m.SetColumn(2, Vector4(cx * sy, -sx, cx * cy, 0) * scale.z);
    m.SetColumn(3, Vector4(pos, 1));
    return m;
}

Matrix4x4 ParticleCalcUtil::Inverse(Vector3 pos, Vector3 euler, Vector3 scale) {
    const Matrix4x4 rotation = TRS({}, euler, Vector3::One());
    Matrix4x4 m;
    // The transposed rotation, each row divided by its scale.
    for (int row = 0; row < 3; ++row) {
        const Vector4 axis = rotation.GetColumn(row) / scale[row];
        for (int column = 0; column < 3; ++column) m(row, column) = axis[column];
        m(row, 3) = 0;
    }
    const Vector3 moved = m.MultiplyVector(pos);
    m.SetColumn(3, Vector4(-moved, 1));
    return m;
}

void ParticleCalcUtil::Decompose(const Matrix4x4& m, Vector3& position, Quaternion& rotation, Vector3& scale) {
    position = m.GetPosition();
    scale = {Magnitude(m.GetColumn(0).XYZ()), Magnitude(m.GetColumn(1).XYZ()), Magnitude(m.GetColumn(2).XYZ())};
    Matrix4x4 unit = Matrix4x4::Identity();
    for (int column = 0; column < 3; ++column) {
        if (scale[column] != 0) unit.SetColumn(column, Vector4(m.GetColumn(column).XYZ() / scale[column]));
    }
    rotation = unit.GetRotation();
}

float ParticleCalcUtil::GetTime() {
    if (timeFrameCount != SRPTime::GetFrameCount()) {
        timeFrameCount = SRPTime::GetFrameCount();
        // The client always plays, so the game clock serves.
        frameTime = host::Time::GetTime();
    }
    return frameTime;
}

}  // namespace skiff
