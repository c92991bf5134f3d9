/*
 * Picks a start point and a direction for each new particle from its emission shape. Init first
 * turns the configured fields into a matrix, an arc step and thickness ranges. SetEmitterData then
 * picks the routine for the shape, which builds a point and a direction in the shape's own space
 * and hands them to Place for the two matrices. Loop and Pingpong keep their running position in
 * the shape, while random draws are given a cursor held in the setting, so the order of the draws
 * is part of the result.
 */
#include "world/effects/particles/shape.h"

#include <cmath>

#include "host/base/numeric.h"
#include "world/effects/particles/particle_setting.h"
#include "world/effects/particles/random_source.h"

namespace skiff {

namespace {

/// What a `spread` or `arc` of 0 is stored back as, so that neither divides by zero.
constexpr float kLeastArcStep = 0.001f;
/// Below this squared length a direction has none.
constexpr float kLeastSqrLength = 0.00001f;

}  // namespace

// Everything here is computed from the fields as they stand, so a later change to position,
// spread, arc, thickness or angle has no effect until Init runs again. It also restarts the
// running arc position.
void MulParticleShape::Init() {
    shapeMatrix = Matrix4x4::TRS(position, Quaternion::Euler(rotation), scale);
    loopOrPingpong = 0;
    if (spread == 0) {
        spread = kLeastArcStep;
        // A second Init finds the stored 0.001, which is below 1/36, and takes the next branch to
        // the same count of 36.
        loopOrPingpongCounter = MAX_COUNTER;
    } else if (spread <= 1.0f / MAX_COUNTER) {
        loopOrPingpongCounter = MAX_COUNTER;
    } else {
        // A spread above 1 would leave no position at all.
        loopOrPingpongCounter = std::max(ToInt32(1 / spread), 1);
    }
    if (arc == 0) arc = kLeastArcStep;
    // With a spread of 0.25 and an arc of 360 there are 4 positions, 90 degrees apart.
    deltaAngle = arc / static_cast<float>(loopOrPingpongCounter);
    pingpongDir = 1;
    const float inner = 1 - radiusThickness;
    // A radius of 2 with a thickness of 0.25 gives a start of 1.5 and an edge of 0.5, so draws
    // from 0 to 1 cover distances from 1.5 to 2. The cone angle is split the same way below.
    thicknessStart = inner * emitterRadius;
    thicknessEdge = emitterRadius - thicknessStart;
    thicknessAngleMin = inner * emitterAngle;
    thicknessAngleDetla = emitterAngle - thicknessAngleMin;
    // How much wider the cone is at its top than at its base: at 45 degrees the tangent is 1, so
    // the radius grows by the full length.
    if (shape == ShapeType::Cone) coneTopEXRadius = std::tan(emitterAngle * kDeg2Rad) * length;
}

void MulParticleShape::Reset() {
    loopOrPingpong = 0;
    pingpongDir = 1;
}

// The running position is stepped before it is read, so at speed 1 the first result after Reset is
// 1. It keeps its fraction and is not wrapped itself; only the result is, so a speed of 0.5 moves
// on one position every second call.
int32_t MulParticleShape::GetBetaRamdomLoop() {
    loopOrPingpong += speed;
    return ToInt32(loopOrPingpong) % loopOrPingpongCounter;
}

// The direction turns after the step that reaches an end, so neither end is repeated: with 4
// positions and speed 1 the results run 1, 2, 3, 2, 1, 0, 1.
int32_t MulParticleShape::GetBetaRanomPingpong() {
    loopOrPingpong += speed * static_cast<float>(pingpongDir);
    if (loopOrPingpong <= 0 || loopOrPingpong >= static_cast<float>(loopOrPingpongCounter - 1)) {
        pingpongDir = loopOrPingpong <= 0 ? 1 : -1;
    }
    return ToInt32(loopOrPingpong) % loopOrPingpongCounter;
}

int32_t MulParticleShape::GetArcIndex(MulParticleSetting& setting) {
    switch (shapeMode) {
        case ShapeMode::Random:
            // The raw integer is returned without reducing it to the arc; GetBetaRad and GetEdge
            // do that with their modulo.
            return GPUParticleCore::GetRandomNumbInt(enableFixdEmitter, setting.fixedPosEmitterRandomIndex);
        case ShapeMode::Loop: return GetBetaRamdomLoop();
        case ShapeMode::Pingpong: return GetBetaRanomPingpong();
    }
    return 0;
}

float MulParticleShape::GetBetaRad(int32_t index) const {
    // The last position stops one step short of the arc, so a full circle does not emit twice at
    // its seam: with 4 positions over 360 degrees, index 3 gives 270 and index 4 is back at 0.
    return deltaAngle * static_cast<float>(index % loopOrPingpongCounter) * kDeg2Rad;
}

float MulParticleShape::GetEdge(int32_t index) const {
    return static_cast<float>(index % loopOrPingpongCounter) / static_cast<float>(loopOrPingpongCounter);
}

float MulParticleShape::GetThetaRad(float random) const {
    return (thicknessAngleMin + thicknessAngleDetla * random) * kDeg2Rad;
}

float MulParticleShape::GetTheta180Rad(float random) const {
    return random * 180 * kDeg2Rad;
}

float MulParticleShape::GetTheta90Rad(float random) const {
    return random * 90 * kDeg2Rad;
}

float MulParticleShape::GetRadiusDistance(float random) const {
    return thicknessStart + thicknessEdge * random;
}

// The thickness range from Init holds only for the base radius, so the inner limit is worked out
// again for this height. With a base radius of 1, a widening of 2 and a thickness of 0.25, height
// 0.5 gives a radius of 2 and an inner limit of 1.5; a draw of 0.5 then lands at 1.75.
float MulParticleShape::GetConeRadiusDistance(float random, float height01) const {
    const float radius = emitterRadius + coneTopEXRadius * height01;
    const float inner = (1 - radiusThickness) * radius;
    return inner + (radius - inner) * random;
}

namespace ShapEmitter {

namespace {

// Takes a point and a direction in the shape's space. The start goes through as a point and so
// picks up translation; the direction goes through as a vector and does not. Scale in either
// matrix can change the direction's length, hence the normalising at the end.
void Place(const MulParticleShape& shape, SubParticleData& particle, const Matrix4x4& emitterPosRS, Vector3 position,
           Vector3 direction) {
    particle.startPosition = emitterPosRS.MultiplyPoint3x4(shape.shapeMatrix.MultiplyPoint3x4(position));
    particle.velocity = emitterPosRS.MultiplyVector(shape.shapeMatrix.MultiplyVector(direction));
    Normalize(particle.velocity);
}

float JitteredDraw(MulParticleSetting& setting, const MulParticleShape& shape) {
    return GPUParticleCore::GetRandomNumb(shape.enableFixdEmitter, shape.randomLinearRange,
                                          setting.fixedPosEmitterRandomIndex);
}

float PlainDraw(MulParticleSetting& setting, const MulParticleShape& shape) {
    return GPUParticleCore::GetRandomNumb(shape.enableFixdEmitter, setting.fixedPosEmitterRandomIndex);
}

int32_t IntDraw(MulParticleSetting& setting, const MulParticleShape& shape) {
    return GPUParticleCore::GetRandomNumbInt(shape.enableFixdEmitter, setting.fixedPosEmitterRandomIndex);
}

// A sphere's polar angle comes from the same draw as its radius, so the outer particles lean furthest from +y.
void SphereOf(MulParticleSetting& setting, MulParticleShape& shape, SubParticleData& particle,
              const Matrix4x4& emitterPosRS, float degreesFromUp) {
    const int32_t index = shape.GetArcIndex(setting);
    const float random = JitteredDraw(setting, shape);
    const float beta = shape.GetBetaRad(index);
    const float theta = random * degreesFromUp * kDeg2Rad;
    const float distance = shape.GetRadiusDistance(random);
    Vector3 direction{std::cos(beta) * std::sin(theta), std::cos(theta), std::sin(beta) * std::sin(theta)};
    Normalize(direction);
    Place(shape, particle, emitterPosRS, direction * distance, direction);
}

/// Across the face of the unit cube by up to `randomizePosition` either way.
float FaceJitter(MulParticleSetting& setting, const MulParticleShape& shape) {
    // A setting of 0 makes no draw at all, so turning the jitter on also shifts the draws that
    // follow. With 0.1, a draw of 0.75 gives 0.05.
    return shape.randomizePosition > 0 ? shape.randomizePosition * (PlainDraw(setting, shape) - 0.5f) * 2 : 0;
}

/// The point (a, b) of face `face` of the unit cube, moved off it along its normal by `jitter`.
Vector3 OnFace(int32_t face, float a, float b, float jitter) {
    // Faces 0 and 1 lie at the ends of y, 2 and 3 of x, 4 and 5 of z. The jitter is added along
    // the positive axis on both faces of a pair, so 0.1 moves face 0 out to 0.6 and face 1 in to
    // -0.4.
    switch (face) {
        case 0: return {a, 0.5f + jitter, b};
        case 1: return {a, -0.5f + jitter, b};
        case 2: return {0.5f + jitter, b, a};
        case 3: return {-0.5f + jitter, b, a};
        case 4: return {a, b, 0.5f + jitter};
        default: return {a, b, -0.5f + jitter};
    }
}

Vector3 BoxVolume(MulParticleSetting& setting, const MulParticleShape& shape, int32_t face) {
    Vector3 position;
    position.x = PlainDraw(setting, shape) - 0.5f;
    position.y = PlainDraw(setting, shape) - 0.5f;
    position.z = PlainDraw(setting, shape) - 0.5f;
    // The faces come in pairs along y, x and z.
    constexpr int32_t kFaceAxis[3] = {1, 0, 2};
    // The face matters here only for the axis that is jittered: face 3 halves to 1, which selects
    // x.
    position[kFaceAxis[face / 2]] += FaceJitter(setting, shape);
    return position;
}

Vector3 BoxShell(MulParticleSetting& setting, const MulParticleShape& shape, int32_t face) {
    // The two draws are separate statements because C++ leaves the evaluation order of function
    // arguments open, and a and b could otherwise swap their draws.
    const float a = PlainDraw(setting, shape) - 0.5f;
    const float b = PlainDraw(setting, shape) - 0.5f;
    return OnFace(face, a, b, FaceJitter(setting, shape));
}

// Pins one coordinate of the face to 0.5 or -0.5 and draws the other. Face 0 with edge 1 and along
// 0.2 gives (0.5, 0.5, 0.2) before jitter.
Vector3 BoxEdge(MulParticleSetting& setting, const MulParticleShape& shape, int32_t face) {
    const int32_t edge = IntDraw(setting, shape) % 4;
    const float along = PlainDraw(setting, shape) - 0.5f;
    const float jitter = FaceJitter(setting, shape);
    switch (edge) {
        case 0: return OnFace(face, along, 0.5f, jitter);
        case 1: return OnFace(face, 0.5f, along, jitter);
        case 2: return OnFace(face, along, -0.5f, jitter);
        default: return OnFace(face, -0.5f, along, jitter);
    }
}

}  // namespace

void SetEmitterData(MulParticleSetting& setting, SubParticleData& particle, MulParticleShape& shape,
                    const Matrix4x4& emitterPosRS) {
    switch (shape.shape) {
        case ShapeType::HemiSphere: return HemiSphereEmitter(setting, shape, particle, emitterPosRS);
        case ShapeType::Cone: return Cone(setting, shape, particle, emitterPosRS);
        case ShapeType::Circle: return Circle(setting, shape, particle, emitterPosRS);
        case ShapeType::Edge: return Edge(setting, shape, particle, emitterPosRS);
        case ShapeType::Box: return Box(setting, shape, particle, emitterPosRS);
        case ShapeType::Sphere: break;
    }
    // Reached for Sphere and also for a shape value that matches no case, so a particle is always
    // placed.
    SphereEmitter(setting, shape, particle, emitterPosRS);
}

void SphereEmitter(MulParticleSetting& setting, MulParticleShape& shape, SubParticleData& particle,
                   const Matrix4x4& emitterPosRS) {
    SphereOf(setting, shape, particle, emitterPosRS, 180);
}

void HemiSphereEmitter(MulParticleSetting& setting, MulParticleShape& shape, SubParticleData& particle,
                       const Matrix4x4& emitterPosRS) {
    SphereOf(setting, shape, particle, emitterPosRS, 90);
}

void Cone(MulParticleSetting& setting, MulParticleShape& shape, SubParticleData& particle,
          const Matrix4x4& emitterPosRS) {
    const int32_t index = shape.GetArcIndex(setting);
    const float random = JitteredDraw(setting, shape);
    const float beta = shape.GetBetaRad(index);
    const float theta = shape.GetThetaRad(random);
    // Height has a draw of its own, whereas the tilt and the distance share one: particles nearer
    // the axis also fly closer to it.
    const float height = JitteredDraw(setting, shape);
    const float distance = shape.GetConeRadiusDistance(random, height);
    Vector3 direction, outward;
    GetDirMoveAndStartPosByPtchYaw(theta, beta, direction, outward);
    Place(shape, particle, emitterPosRS, {distance * outward.x, height * shape.length, distance * outward.z},
          direction);
}

void Circle(MulParticleSetting& setting, MulParticleShape& shape, SubParticleData& particle,
            const Matrix4x4& emitterPosRS) {
    const int32_t index = shape.GetArcIndex(setting);
    const float random = JitteredDraw(setting, shape);
    const float beta = shape.GetBetaRad(index);
    const float distance = shape.GetRadiusDistance(random);
    Vector3 direction;
    GetMoveDirWithoutYByPtchYaw(beta, direction);
    Place(shape, particle, emitterPosRS, direction * distance, direction);
}

void Edge(MulParticleSetting& setting, MulParticleShape& shape, SubParticleData& particle,
          const Matrix4x4& emitterPosRS) {
    const float along = shape.GetEdge(shape.GetArcIndex(setting));
    // The emitter radius serves as the whole length of the edge, centred on the origin. A radius
    // of 4 with 4 positions starts particles at x = -2, -1, 0 and 1.
    Place(shape, particle, emitterPosRS, {shape.emitterRadius * (along - 0.5f), 0, 0}, Vector3::Forward());
}

void Box(MulParticleSetting& setting, MulParticleShape& shape, SubParticleData& particle,
         const Matrix4x4& emitterPosRS) {
    // Positions are picked on a unit cube; the box gets its real size from the scale in the
    // shape's matrix, applied in Place.
    const int32_t face = IntDraw(setting, shape) % 6;
    Vector3 position;
    switch (shape.emitFrom) {
        case EmitFrom::Shell: position = BoxShell(setting, shape, face); break;
        case EmitFrom::Edge: position = BoxEdge(setting, shape, face); break;
        case EmitFrom::Volume:
        default: position = BoxVolume(setting, shape, face); break;
    }
    Vector3 direction = Vector3::Up();
    if (shape.randomizeDirection > 0 && PlainDraw(setting, shape) <= shape.randomizeDirection) {
        // The arc plays no part in a box, so the random direction keeps to the xy plane.
        GetMoveDirByPtchYaw(shape.GetTheta180Rad(JitteredDraw(setting, shape)), 0, direction);
    }
    // Tested after the random direction, so when both chances hit, this one replaces it. As above,
    // the chance is drawn only when its setting is above 0.
    if (shape.spherizeDirection > 0 && PlainDraw(setting, shape) <= shape.spherizeDirection) {
        // From the centre through the point, of unit length before the matrices: left at the point's length, a small
        // emitter would bring it below what normalising takes whole. A start at the very centre has none.
        const float length = Magnitude(position);
        direction = length > 0 ? position / length : Vector3();
    }
    Place(shape, particle, emitterPosRS, position, direction);
}

void Normalize(Vector3& value) {
    // The floor on the squared length avoids a division by zero, at the price that very short
    // vectors come out below unit length: 0.01 becomes 1, but 0.001 becomes about 0.32.
    value = value / std::sqrt(std::max(Dot(value, value), kLeastSqrLength));
}

void GetDirMoveAndStartPosByPtchYaw(float theta, float beta, Vector3& moveDir, Vector3& startPosDir) {
    GetMoveDirByPtchYaw(theta, beta, moveDir);
    startPosDir = {std::sin(theta) * std::cos(beta), 0, std::sin(theta) * std::sin(beta)};
    Normalize(startPosDir);
}

void GetMoveDirByPtchYaw(float theta, float beta, Vector3& moveDir) {
    moveDir = {std::sin(theta) * std::cos(beta), std::cos(theta), std::sin(theta) * std::sin(beta)};
    Normalize(moveDir);
}

void GetMoveDirWithoutYByPtchYaw(float beta, Vector3& moveDir) {
    moveDir = {std::cos(beta), 0, std::sin(beta)};
    Normalize(moveDir);
}

}  // namespace ShapEmitter

}  // namespace skiff
