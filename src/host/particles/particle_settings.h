/*
 * Holds the settings of a particle system as plain values, one struct for each module, gathered in
 * ParticleSystemModules. There are no methods here: other code sets the fields and reads them.
 * Numbers written as initial values become constant-mode MinMaxCurves through that type's implicit
 * constructor. Emission and shape start switched on, the other modules with an `enabled` field
 * start switched off, and the main module has no switch.
 */
#pragma once

#include <vector>

#include "host/base/ref.h"
#include "host/math/vector.h"
#include "host/particles/min_max.h"

namespace skiff::host {

// Named only as arguments of Ref in this header, so declarations are enough and their own headers
// need not be included.
class Mesh;
class ParticleSystem;
class Transform;

SKIFF_ENUM(ParticleSystemSimulationSpace, uint8_t, Local, World, Custom);
SKIFF_ENUM(ParticleSystemScalingMode, uint8_t, Hierarchy, Local, Shape);
SKIFF_ENUM(ParticleSystemEmitterVelocityMode, uint8_t, Transform, Rigidbody, Custom);
SKIFF_ENUM(ParticleSystemStopAction, uint8_t, None, Disable, Destroy, Callback);
SKIFF_ENUM(ParticleSystemRingBufferMode, uint8_t, Disabled, PauseUntilReplaced, LoopUntilReplaced);
SKIFF_ENUM(ParticleSystemCullingMode, uint8_t, Automatic, PauseAndCatchup, Pause, AlwaysSimulate);
SKIFF_ENUM(ParticleSystemShapeType, uint8_t, Sphere, SphereShell, Hemisphere, HemisphereShell, Cone, Box, Mesh,
           ConeShell, ConeVolume, ConeVolumeShell, Circle, CircleEdge, SingleSidedEdge, MeshRenderer,
           SkinnedMeshRenderer, BoxShell, BoxEdge, Donut, Rectangle, Sprite, SpriteRenderer);
SKIFF_ENUM(ParticleSystemMeshShapeType, uint8_t, Vertex, Edge, Triangle);
SKIFF_ENUM(ParticleSystemShapeMultiModeValue, uint8_t, Random, Loop, PingPong, BurstSpread);
SKIFF_ENUM(ParticleSystemInheritVelocityMode, uint8_t, Initial, Current);
SKIFF_ENUM(ParticleSystemGameObjectFilter, uint8_t, LayerMask, List, LayerMaskAndList);
SKIFF_ENUM(ParticleSystemCollisionQuality, uint8_t, High, Medium, Low);
SKIFF_ENUM(ParticleSystemCollisionMode, uint8_t, Collision3D, Collision2D);
SKIFF_ENUM(ParticleSystemCollisionType, uint8_t, Planes, World);
SKIFF_ENUM(ParticleSystemAnimationRowMode, uint8_t, Custom, Random, MeshIndex);
SKIFF_ENUM(ParticleSystemAnimationType, uint8_t, WholeSheet, SingleRow);
SKIFF_ENUM(ParticleSystemAnimationTimeMode, uint8_t, Lifetime, Speed, FPS);
SKIFF_ENUM(ParticleSystemAnimationMode, uint8_t, Grid, Sprites);
SKIFF_ENUM(ParticleSystemCustomDataMode, uint8_t, Disabled, Vector, Color);
SKIFF_ENUM(ParticleSystemSubEmitterType, uint8_t, Birth, Collision, Death, Trigger, Manual);
// Each single property has a bit of its own, so they combine by or: colour and size make 1 + 2 =
// 3. The last value is the sum of the five bits, 1 + 2 + 4 + 8 + 16 = 31, and must grow with any
// new one. The byte has room for three more: 32, 64 and 128.
SKIFF_FLAGS(ParticleSystemSubEmitterProperties, uint8_t, InheritNothing = 0, InheritColor = 1, InheritSize = 2,
            InheritRotation = 4, InheritLifetime = 8, InheritDuration = 16, InheritEverything = 31);

// The modules of a particle system: plain settings, read back as they were set. Each field's initial value is the
// system's creation value. Rotations are in radians, angles of shapes in degrees.

struct ParticleMainModule {
    // The length of one cycle, within which the `time` of a Burst is counted: a burst at 2 comes 2
    // into these 5.
    float duration = 5;
    bool loop = true;
    bool prewarm = false;
    // A constant 0, which Evaluate returns whatever the time and the random value.
    MinMaxCurve startDelay = 0;
    MinMaxCurve startLifetime = 5;
    MinMaxCurve startSpeed = 5;
    // Tells one size for the whole particle from a size for each axis. The four sizes below are
    // separate fields that start at the same value, so turning this on at first leaves the
    // proportions alone.
    bool startSize3D = false;
    MinMaxCurve startSize = 1;
    MinMaxCurve startSizeX = 1;
    MinMaxCurve startSizeY = 1;
    MinMaxCurve startSizeZ = 1;
    bool startRotation3D = false;
    /// Turns about the view axis; the same as `startRotationZ` when rotations are not 3D.
    MinMaxCurve startRotation = 0;
    MinMaxCurve startRotationX = 0;
    MinMaxCurve startRotationY = 0;
    // A field apart from `startRotation`: assigning one of them here leaves the other as it was.
    MinMaxCurve startRotationZ = 0;
    /// The share of particles, from 0 to 1, that turn the other way.
    float flipRotation = 0;
    // White in the plain colour mode, by the defaults of MinMaxGradient.
    MinMaxGradient startColor;
    MinMaxCurve gravityModifier = 0;
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    /// Particles live in this transform's space when the space is `Custom`; in the world's without one.
    Ref<Transform> customSimulationSpace;
    // A factor: 1 is normal speed.
    float simulationSpeed = 1;
    bool useUnscaledTime = false;
    // Not the first enumerator, so this initial value has to be spelled out; a value-initialised
    // enum would not give it.
    ParticleSystemScalingMode scalingMode = ParticleSystemScalingMode::Local;
    /// Off here: the runtime starts its systems itself.
    bool playOnAwake = false;
    /// The host lives with `ParticleSystem::kParticleCap` at most, whatever this says.
    int maxParticles = 1000;
    ParticleSystemEmitterVelocityMode emitterVelocityMode = ParticleSystemEmitterVelocityMode::Transform;
    // Zero by the default of Vector3.
    Vector3 emitterVelocity;
    ParticleSystemStopAction stopAction = ParticleSystemStopAction::None;
    ParticleSystemRingBufferMode ringBufferMode = ParticleSystemRingBufferMode::Disabled;
    // The lower end in x and the upper end in y, as in the other ranges here.
    Vector2 ringBufferLoopRange{0, 1};
    ParticleSystemCullingMode cullingMode = ParticleSystemCullingMode::Automatic;
};

struct ParticleEmissionModule {
    bool enabled = true;
    // A curve and not a bare number, so the rate can change over the cycle or be picked between
    // two bounds.
    MinMaxCurve rateOverTime = 10;
    MinMaxCurve rateOverDistance = 0;
    // Empty at first, so a new system has only its rates to emit by. Each entry carries its own
    // time, count and repeats.
    std::vector<Burst> bursts;
};

struct ParticleShapeModule {
    bool enabled = true;
    // Also not the first enumerator. The fields below serve many shapes at once, so a change of
    // shape leaves the values of the others in place.
    ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
    // For the cone that is the initial shape.
    float angle = 25;
    float radius = 1;
    float radiusThickness = 1;
    // The radius, the arc and the spawning on a mesh each have a mode of this same type, with a
    // spread and a speed of their own.
    ParticleSystemShapeMultiModeValue radiusMode = ParticleSystemShapeMultiModeValue::Random;
    float radiusSpread = 0;
    MinMaxCurve radiusSpeed = 0;
    float donutRadius = 0.2f;
    float length = 5;
    // In degrees, so this is the full circle.
    float arc = 360;
    ParticleSystemShapeMultiModeValue arcMode = ParticleSystemShapeMultiModeValue::Random;
    float arcSpread = 0;
    MinMaxCurve arcSpeed = 1;
    Vector3 boxThickness;
    Vector3 position;
    /// Euler angles, in degrees.
    Vector3 rotation;
    // Written out because a default Vector3 is zero, which would shrink the shape to a point.
    Vector3 scale{1, 1, 1};
    bool alignToDirection = false;
    float randomDirectionAmount = 0;
    float sphericalDirectionAmount = 0;
    float randomPositionAmount = 0;
    /// Particles start on this mesh's vertices, along their normals.
    Ref<Mesh> mesh;
    ParticleSystemMeshShapeType meshShapeType = ParticleSystemMeshShapeType::Vertex;
    // The mesh counterpart of `radiusMode` and `arcMode`.
    ParticleSystemShapeMultiModeValue meshSpawnMode = ParticleSystemShapeMultiModeValue::Random;
    float meshSpawnSpread = 0;
    MinMaxCurve meshSpawnSpeed = 1;
    bool useMeshMaterialIndex = false;
    int meshMaterialIndex = 0;
    bool useMeshColors = true;
    // A distance along the normal; 0 leaves the starting point on the surface.
    float normalOffset = 0;
    /// Red, green, blue or alpha.
    uint8_t textureClipChannel = 3;
    float textureClipThreshold = 0;
    bool textureColorAffectsParticles = true;
    bool textureAlphaAffectsParticles = true;
    bool textureBilinearFiltering = false;
    int textureUVChannel = 0;
};

struct ParticleVelocityOverLifetimeModule {
    bool enabled = false;
    // The linear part, one curve an axis. With 0 here and in the orbital and radial curves, and a
    // speed factor of 1, the initial values are neutral.
    MinMaxCurve x = 0;
    MinMaxCurve y = 0;
    MinMaxCurve z = 0;
    /// Radians a second about each axis of the space, around `orbitalOffset…`.
    MinMaxCurve orbitalX = 0;
    MinMaxCurve orbitalY = 0;
    MinMaxCurve orbitalZ = 0;
    // The centre of the orbit, 0 on the three axes at first.
    MinMaxCurve orbitalOffsetX = 0;
    MinMaxCurve orbitalOffsetY = 0;
    MinMaxCurve orbitalOffsetZ = 0;
    /// Away from the centre.
    MinMaxCurve radial = 0;
    // A factor and not an addition, hence 1 where the curves above have 0.
    MinMaxCurve speedModifier = 1;
    ParticleSystemSimulationSpace space = ParticleSystemSimulationSpace::Local;
};

struct ParticleLimitVelocityOverLifetimeModule {
    bool enabled = false;
    // Tells the one `limit` from the three per axis. They are stored apart, so switching back
    // finds the earlier value.
    bool separateAxes = false;
    MinMaxCurve limit = 1;
    MinMaxCurve limitX = 1;
    MinMaxCurve limitY = 1;
    MinMaxCurve limitZ = 1;
    /// The share of the speed above the limit that goes in a frame.
    float dampen = 1;
    // Starts at 0, and as the two switches below only scale the drag, they make no difference
    // until it is raised.
    MinMaxCurve drag = 0;
    bool multiplyDragByParticleSize = true;
    bool multiplyDragByParticleVelocity = true;
    ParticleSystemSimulationSpace space = ParticleSystemSimulationSpace::Local;
};

struct ParticleInheritVelocityModule {
    bool enabled = false;
    ParticleSystemInheritVelocityMode mode = ParticleSystemInheritVelocityMode::Initial;
    // Starts at 0, unlike the factor in ParticleLifetimeByEmitterSpeedModule, which starts at 1.
    MinMaxCurve curve = 0;
};

struct ParticleLifetimeByEmitterSpeedModule {
    bool enabled = false;
    // A factor on the lifetime, so 1 leaves it unchanged.
    MinMaxCurve curve = 1;
    // The emitter speeds that the curve is spread over.
    Vector2 range{0, 1};
};

struct ParticleForceOverLifetimeModule {
    bool enabled = false;
    // Constant 0 on the three axes, so switching the module on adds no force by itself.
    MinMaxCurve x = 0;
    MinMaxCurve y = 0;
    MinMaxCurve z = 0;
    ParticleSystemSimulationSpace space = ParticleSystemSimulationSpace::Local;
    /// Picks a new force every frame instead of once a particle.
    bool randomized = false;
};

struct ParticleColorOverLifetimeModule {
    bool enabled = false;
    // White at any time until a gradient or another colour is set.
    MinMaxGradient color;
};

struct ParticleSizeOverLifetimeModule {
    bool enabled = false;
    bool separateAxes = false;
    // Used for the whole particle unless `separateAxes` is set. The curves hold factors, so 1
    // keeps the starting size.
    MinMaxCurve size = 1;
    MinMaxCurve x = 1;
    MinMaxCurve y = 1;
    MinMaxCurve z = 1;
};

// Takes its switch, its axes and their initial values from the module over lifetime, so a change
// there reaches both. Passing this by value as its base type would lose `range`.
struct ParticleSizeBySpeedModule : ParticleSizeOverLifetimeModule {
    Vector2 range{0, 1};
};

struct ParticleRotationOverLifetimeModule {
    bool enabled = false;
    bool separateAxes = false;
    /// Radians a second.
    MinMaxCurve x = 0;
    MinMaxCurve y = 0;
    // A quarter of pi, which is 45 degrees a second. The other two axes start still, so the
    // initial turn is about z alone.
    MinMaxCurve z = 0.7853982f;
};

// Shares fields and initial values with its base, including the turn of 45 degrees a second about
// z, and adds the speeds that the curves are spread over.
struct ParticleRotationBySpeedModule : ParticleRotationOverLifetimeModule {
    Vector2 range{0, 1};
};

struct ParticleExternalForcesModule {
    bool enabled = false;
    float multiplier = 1;
    // Stored apart from `multiplier`, and with a `curveMultiplier` of its own besides, so take
    // care which of the scales is being set.
    MinMaxCurve multiplierCurve = 1;
    ParticleSystemGameObjectFilter influenceFilter = ParticleSystemGameObjectFilter::LayerMask;
    // All 32 bits set, so no layer is left out at first.
    uint32_t influenceMask = ~0u;
};

/// Switches only: the host keeps these modules' state and simulates nothing for them.
struct ParticleSwitchOnlyModule {
    bool enabled = false;
};

struct ParticleCollisionModule {
    bool enabled = false;
    ParticleSystemCollisionType type = ParticleSystemCollisionType::Planes;
    ParticleSystemCollisionMode mode = ParticleSystemCollisionMode::Collision3D;
    ParticleSystemCollisionQuality quality = ParticleSystemCollisionQuality::High;
    // Initially nothing is damped, the bounce is full and no lifetime is lost.
    MinMaxCurve dampen = 0;
    MinMaxCurve bounce = 1;
    MinMaxCurve lifetimeLoss = 0;
    // The lower end of a range of speeds whose upper end is `maxKillSpeed`; keep it the smaller of
    // the two.
    float minKillSpeed = 0;
    float maxKillSpeed = 10000;
    float radiusScale = 1;
    float voxelSize = 0.5f;
    float colliderForce = 0;
    bool multiplyColliderForceByParticleSize = false;
    bool multiplyColliderForceByParticleSpeed = false;
    bool multiplyColliderForceByCollisionAngle = true;
    bool sendCollisionMessages = false;
    bool enableDynamicColliders = true;
    int maxCollisionShapes = 256;
    // All 32 bits set, as in `influenceMask`.
    uint32_t collidesWith = ~0u;
    // Starts empty, although `Planes` is the initial type, so there is nothing to collide with
    // until a transform is added.
    std::vector<Ref<Transform>> planes;
};

struct ParticleSubEmitter {
    // Another system, held through Ref because ParticleSystem is an incomplete type here and
    // cannot be a member by value.
    Ref<ParticleSystem> system;
    ParticleSystemSubEmitterType type = ParticleSystemSubEmitterType::Birth;
    // Nothing is handed on unless bits are set; several can be combined.
    ParticleSystemSubEmitterProperties properties = ParticleSystemSubEmitterProperties::InheritNothing;
    // From 0 to 1, where 1 means that it happens each time.
    float probability = 1;
};

struct ParticleSubEmittersModule {
    bool enabled = false;
    std::vector<ParticleSubEmitter> subEmitters;
};

struct ParticleTextureSheetAnimationModule {
    bool enabled = false;
    ParticleSystemAnimationMode mode = ParticleSystemAnimationMode::Grid;
    ParticleSystemAnimationTimeMode timeMode = ParticleSystemAnimationTimeMode::Lifetime;
    // One tile by one is the whole texture as a single frame. With 4 by 2 tiles the sheet has 8
    // frames, and the initial `frameOverTime`, at a quarter of the life, gives 0.25 of the sheet,
    // or frame 2 counted from 0.
    int numTilesX = 1;
    int numTilesY = 1;
    ParticleSystemAnimationType animation = ParticleSystemAnimationType::WholeSheet;
    // Not the first enumerator; `rowIndex` goes with `Custom`.
    ParticleSystemAnimationRowMode rowMode = ParticleSystemAnimationRowMode::Random;
    int rowIndex = 0;
    /// Over the particle's life, from 0 to 1 of the sheet.
    MinMaxCurve frameOverTime = MinMaxCurve::FromCurve(AnimationCurve::Linear(0, 0, 1, 1));
    MinMaxCurve startFrame = 0;
    int cycleCount = 1;
    // Goes with the `FPS` time mode, as `speedRange` goes with `Speed`.
    float fps = 30;
    Vector2 speedRange{0, 1};
    /// Bit n for UV channel n.
    uint8_t uvChannelMask = 0xF;
};

/// Two extra streams of values a particle, which shaders may read.
struct ParticleCustomDataModule {
    bool enabled = false;
    // Chooses what the first stream carries: nothing, the numbers `x1` to `w1`, or `color1`. The
    // fields of the unused kinds keep their values.
    ParticleSystemCustomDataMode mode1 = ParticleSystemCustomDataMode::Disabled;
    // How many of the four curves below count, taken from `x1` on; there are no more than 4 to
    // take.
    uint8_t vecComponentCount1 = 4;
    MinMaxCurve x1 = 0;
    MinMaxCurve y1 = 0;
    MinMaxCurve z1 = 0;
    MinMaxCurve w1 = 0;
    MinMaxGradient color1;
    // The second stream repeats the first field by field, so a change to the layout of one belongs
    // in the other too.
    ParticleSystemCustomDataMode mode2 = ParticleSystemCustomDataMode::Disabled;
    uint8_t vecComponentCount2 = 4;
    MinMaxCurve x2 = 0;
    MinMaxCurve y2 = 0;
    MinMaxCurve z2 = 0;
    MinMaxCurve w2 = 0;
    MinMaxGradient color2;
};

/// Every module of a system, in one value that can be copied, compared and reset.
struct ParticleSystemModules {
    // Each module brings its own initial values, so a default-made ParticleSystemModules is a
    // system as created, and assigning one resets the whole. A new module needs initial values for
    // its fields to keep this true.
    ParticleMainModule main;
    ParticleEmissionModule emission;
    ParticleShapeModule shape;
    ParticleVelocityOverLifetimeModule velocityOverLifetime;
    ParticleLimitVelocityOverLifetimeModule limitVelocityOverLifetime;
    ParticleInheritVelocityModule inheritVelocity;
    ParticleLifetimeByEmitterSpeedModule lifetimeByEmitterSpeed;
    ParticleForceOverLifetimeModule forceOverLifetime;
    ParticleColorOverLifetimeModule colorOverLifetime;
    ParticleSizeOverLifetimeModule sizeOverLifetime;
    ParticleSizeBySpeedModule sizeBySpeed;
    ParticleRotationOverLifetimeModule rotationOverLifetime;
    ParticleRotationBySpeedModule rotationBySpeed;
    ParticleExternalForcesModule externalForces;
    // Shares its type with `trigger`, `lights` and `trails`. A field added to that type would
    // appear in all four, so a module that needs real settings should get a struct of its own.
    ParticleSwitchOnlyModule noise;
    ParticleCollisionModule collision;
    ParticleSwitchOnlyModule trigger;
    ParticleSubEmittersModule subEmitters;
    ParticleTextureSheetAnimationModule textureSheetAnimation;
    ParticleSwitchOnlyModule lights;
    ParticleSwitchOnlyModule trails;
    ParticleCustomDataModule customData;
};

}  // namespace skiff::host
