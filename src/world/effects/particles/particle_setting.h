#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/math/color.h"
#include "host/math/geometry.h"
#include "host/math/quaternion.h"
#include "host/math/vector.h"
#include "world/effects/particles/emission.h"
#include "world/effects/particles/particle_types.h"
#include "world/effects/particles/particle_values.h"
#include "world/effects/particles/shape.h"

namespace skiff {

namespace host {
class Material;
}  // namespace host

/// The module switches of a system, in this order: colour over lifetime, texture sheet, uv0 zw, shape, velocity
/// over lifetime, size over lifetime, rotation over lifetime, start size, start rotation, start speed, bursts,
/// trails, limit velocity, sub-emitters.
using ParticleModuleSwitches = std::array<bool, 14>;

struct StartSize;
struct StartRotation;
struct StartSpeed;
struct StartLife;
struct VelocityOverLifeTime;
struct SizeOverLifeTime;
struct RotationOverLifeTime;
struct ColorOverLifeTime;
struct LimitVelocityOverLifetime;
struct MulUVAnimation;
struct MulUV0ZWAnimation;
struct SubEmitters;
class RGUIMulMeshParticle;

/// The settings of one particle system, owned by its renderer and filled from its record. It owns the modules it
/// refers to, which come from the library's pools and go back there; a module that is none is absent from the
/// record, and one present is on only while its own `enable` and the renderer's switch say so. `Clear` gives the
/// modules back and puts every field to its creation value (the start colour to white), so that a pooled renderer
/// never hands one effect's settings to the next.
struct MulParticleSetting {
    MulParticleSetting() = default;
    MulParticleSetting(const MulParticleSetting&) = delete;
    MulParticleSetting& operator=(const MulParticleSetting&) = delete;
    ~MulParticleSetting() { ReleaseModules(); }

    /// Random from the start-colour table on the shared cursor when that is on, else `startColor`.
    Color GetStartColor() const;
    /// How many particle records the system needs before bursts, when a particle lives at most `maxLife` seconds
    /// (the longest that its start life gives).
    int32_t MaxParticleCount(float maxLife) const;
    void Clear();
    /// Hands each module back to its pool, and leaves none.
    void ReleaseModules();

    SimulationSpace simulationSpace = SimulationSpace::Local;
    bool isLoop = true;
    bool enableGammaCorrection = false;
    bool enableUnscaled = false;
    /// Seconds of one cycle.
    float duration = 2;
    /// Carried from the record, and not read.
    float startTime = 0;
    float startDelay = 0;
    /// Particles per second of emit type Stand.
    float rateOverTime = 5;
    /// No automatic emission: the system is sized for `limitParticleCount` at least.
    bool disableAutoEmit = false;
    int32_t limitParticleCount = 40;
    float lengthScale = 1;
    /// Carried from the record, and not read.
    bool enableStretchDir = false;
    ParticleEmitType emitType = ParticleEmitType::Stand;
    /// The distance the emitter travels per particle of emit type Distance, and the most such particles.
    float rateOverDistance = 1;
    int32_t rateOverDistanceMaxCount = 20;
    MulParticleRenderMode renderMode = MulParticleRenderMode::None;
    /// Applied only when above 0.
    float gravity = 0;
    bool forceInvisiblesUpdate = false;
    Bounds runTimeBounds;
    /// Not read.
    host::Material* material = nullptr;
    int32_t sortingOrder = 0;
    bool enableTrailRenderer = false;
    std::vector<int32_t> trailRendererLinkIDArray;
    std::string meshGUID;
    /// Where the particle mesh comes from.
    std::string abName;
    std::string assetName;
    /// The fixed random cursors of the shape and of the start size, rotation and speed.
    int32_t fixedPosEmitterRandomIndex = 0;
    int32_t fixedSizeEmitterRandomIndex = 0;
    int32_t fixedRotEmitterRandomIndex = 0;
    int32_t fixedSpeedEmitterRandomIndex = 0;
    Color startColor;
    bool enableRandomStartColor = false;
    ParticleColorArrayValue randomStartColorRGUI;
    MulParticleShape* mulParticleShape = nullptr;
    MulUVAnimation* uvAnimation = nullptr;
    MulUV0ZWAnimation* uv0ZWAnimation = nullptr;
    MulBursts* mulBursts = nullptr;
    StartSize* startSize = nullptr;
    StartRotation* startRotation = nullptr;
    StartSpeed* startSpeed = nullptr;
    /// Every filled setting has one.
    StartLife* startLife = nullptr;
    VelocityOverLifeTime* velocityOverLifeTime = nullptr;
    SizeOverLifeTime* sizeOverLifeTime = nullptr;
    RotationOverLifeTime* rotationOverLifeTime = nullptr;
    ColorOverLifeTime* colorOverLifeTime = nullptr;
    LimitVelocityOverLifetime* limitVelocityOverLifetime = nullptr;
    SubEmitters* subEmitters = nullptr;
    RateOverTime* rateOverTimeCurve = nullptr;
    bool isInit = false;
    /// Not read: the renderer keeps its own capacity.
    int32_t maxParticleCount = 0;
};

/// The state of one live particle. The simulation's start step sets every field that a particle uses, so a record
/// taken again from its pool needs nothing reset beyond what `Clear` does. `enableFuncs` points at its renderer's
/// switches, which outlive it; it is invalid while that is none.
struct alignas(64) SubParticleData {
    /// Also gives the mesh object, if any, back to its pool.
    void Clear();

    // What every frame of a live particle reads and writes comes first, in the first three cache lines, so that a
    // walk over a system's particles fetches those alone; the state of the modules that few systems turn on follows.
    // Of those three, the first two hold what every frame writes, so that the third, which only a sheet or uv
    // animation writes, is not written back after a frame of a system without them.

    /// Age in seconds, age over lifetime, and lifetime.
    float passTime = 0;
    float progress = 0;
    float particleLife = 0;
    MulParticleRenderMode renderMode = MulParticleRenderMode::None;
    Color vertColor;
    Color startColor;
    Vector3 pos;
    Vector3 velocity;
    Vector3 scale;
    Vector3 sizeLifetime = Vector3::One();
    Vector3 startPosition;
    Vector3 startScale;
    /// Euler degrees.
    Vector3 euler;
    SimulationSpace simulationSpace = SimulationSpace::Local;
    const ParticleModuleSwitches* enableFuncs = nullptr;
    /// The trail given to the particle, or -1.
    int32_t trailID = -1;
    Vector3 sizeLifetime_lerp;
    /// The texture-sheet cell: u and v offsets, tiles in x and y.
    Vector4 sheetData;
    Vector2 uv0_ZW;

    int32_t particleID = 0;
    /// The first vertex of the particle in the render mesh.
    int32_t offset = 0;
    float startSpeed = 1;
    // Velocity over lifetime; a `_lerp` field is the particle's random weight for a module of two curves.
    Vector3 velLifetime_linear;
    /// Degrees per second, turning the velocity.
    Vector3 velLifetime_orbital;
    Vector3 velLifetime_orbital_calc;
    float velLifetime_speed = 1;
    Vector3 velLifetime_linear_lerp;
    Vector3 velLifetime_linear_delta;
    Vector3 velLifetime_orbital_lerp;
    float velLifetime_speed_lerp = 0;
    /// Degrees per second, turning the position about the origin.
    Vector3 velLifetime_axis;
    Vector3 velLifetime_axis_lerp;
    Vector3 velLifetime_axis_calc;
    float velLifetime_radial = 0;
    float velLifetime_radial_lerp = 0;
    Vector3 limitVelocity;
    float limitVelocityDragSize = 0;
    float limitVelocityDrag = 0;
    Vector3 limitVelocitydampenRate = Vector3::One();
    Vector3 limitVelocity_lerp;
    float limitVelocityDragSize_lerp = 0;
    /// Degrees per second, and the rotation gathered from it.
    Vector3 rotationLifetime;
    Vector3 rotationLifetime_calc;
    Vector3 rotationLifetime_lerp;
    Vector3 resultWSPos;
    Quaternion resultWSRot;
    Vector3 resultWSScale;
    /// Not read.
    Quaternion dirWSRot;
    /// Inherit bits handed over by a sub-emitter link.
    int32_t inherit = 0;
    /// A mesh-variant particle's own mesh object, from the library's pool, which goes back there when the particle
    /// dies or its record is released.
    RGUIMulMeshParticle* rguiMulMeshParticle = nullptr;
};

/// The bytes of a particle that every frame touches.
inline constexpr std::size_t kParticleHotBytes = offsetof(SubParticleData, particleID);
static_assert(kParticleHotBytes <= 192, "a particle's frame reads three cache lines");
static_assert(offsetof(SubParticleData, startPosition) <= 128, "a particle's frame writes two cache lines");

/// How many particles ahead of its turn a record is fetched: enough for a fetch from memory to land in time.
inline constexpr int kParticlePrefetchAhead = 10;

/// Asks for the lines of a record that every frame reads; a module that reads the rest fetches it itself.
inline void PrefetchParticle(const SubParticleData* particle) {
    constexpr std::size_t kLine = 64;
    const auto* bytes = reinterpret_cast<const char*>(particle);
    for (std::size_t at = 0; at < kParticleHotBytes; at += kLine) __builtin_prefetch(bytes + at);
}

}  // namespace skiff
