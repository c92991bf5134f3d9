/*
 * Simulates particle systems on the CPU: once a frame it ages, moves, emits and spawns particles,
 * then has renderers build from the result. A loop callback steps a snapshot of the enabled
 * systems. Each step first works out how many particles are due, then updates the living ones,
 * then adds the new ones, so a newborn is not aged in the step that made it. Births and deaths can
 * trigger other systems, which emit at once inside the same call, so particle storage may grow
 * while a caller is still working. Positions and velocities are kept in simulation space and
 * converted where a setting is given in another space.
 */
#include "host/particles/particle_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/base/numeric.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"
#include "host/math/random.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"

namespace skiff::host {
namespace {

/// Sub-emitters may set each other off; past this depth a chain stops.
constexpr int kMaxSubEmitterDepth = 4;
/// Whole cycles that one step may run through; a longer step is the same picture as this many.
constexpr int kMaxCyclesPerStep = 4;
/// A cycle shorter than this would never end a step.
constexpr float kMinDuration = 0.0001f;
constexpr float kDegreesToRadians = std::numbers::pi_v<float> / 180;

// Which of a particle's random values a setting reads, so that each setting of a particle picks independently.
enum Salt : uint32_t {
    // These numbers feed the hash, so inserting or reordering entries changes how particles look
    // for an existing seed.
    kSaltLifetime = 1,
    kSaltSpeed,
    kSaltSize,
    kSaltRotation,
    kSaltColor,
    kSaltGravity,
    kSaltVelocity,
    kSaltOrbital,
    kSaltLimit,
    kSaltForce,
    kSaltColorOverLifetime,
    kSaltSizeOverLifetime,
    kSaltRotationOverLifetime,
    kSaltSheet,
    kSaltRow,
};

// One instance shared by all systems. Its constructor hooks the frame loop, so the hook is added
// once however many systems exist.
struct SystemsState {
    // Plain pointers that own nothing: OnEnable adds an entry and OnDisable takes it out. Each
    // system's registryIndex must match its slot here.
    std::vector<ParticleSystem*> enabled;
    // The snapshot that StepAll walks. It is filled and emptied within one call, and its storage
    // is reused.
    std::vector<Ref<ParticleSystem>> stepping;
    // Shared rather than kept per system, because a chain of sub-emitters runs across several
    // systems.
    int subEmitterDepth = 0;

    SystemsState() {
        Loop::On(FramePhase::BeforeCanvases).Add([] {
            ParticleSystem::StepAll(Time::GetDeltaTime(), Time::GetUnscaledDeltaTime());
        });
    }

    static SystemsState& Get() {
        static SystemsState state;
        return state;
    }
};

// Zero maps to zero and no other input does, since every operation here is reversible. Restart
// relies on knowing this.
uint32_t Hash(uint32_t value) {
    value ^= value >> 16;
    value *= 0x7feb352dU;
    value ^= value >> 15;
    value *= 0x846ca68bU;
    value ^= value >> 16;
    return value;
}

/// In [0, 1).
float ToUnit(uint32_t bits) {
    // Keeping 24 bits lets the integer convert to float exactly. All 32 bits could round up and
    // give 1, which callers that scale the result to an index do not expect.
    constexpr float kScale = 1.0f / 16777216.0f;
    return static_cast<float>(bits >> 8) * kScale;
}

// Nothing is stored per setting: the same particle and salt give the same value at every step, so
// a particle keeps its pick for life instead of flickering.
float ParticleRandom(const Particle& particle, Salt salt) {
    return ToUnit(Hash(particle.randomSeed + static_cast<uint32_t>(salt) * 0x9e3779b9U));
}

// One random value serves all three axes, so they vary together.
Vector3 Evaluate3(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, float time, float random) {
    return {x.Evaluate(time, random), y.Evaluate(time, random), z.Evaluate(time, random)};
}

/// A finite value no larger than `limit`, for counts that data may have made huge or not a number.
float Bounded(float value, float limit) {
    // Not-a-number fails the comparison and becomes 0, as negatives do, while infinity becomes the
    // limit. Callers depend on this before converting to int, where an out-of-range float is
    // undefined.
    return value >= 0 ? std::min(value, limit) : 0.0f;
}

}  // namespace

ParticleSystem::ParticleSystem() {
    // Called for its side effect: the first system built sets up the shared state and with it the
    // frame callback.
    SystemsState::Get();
}

ParticleSystem::~ParticleSystem() = default;

std::span<ParticleSystem* const> ParticleSystem::GetAllSystems() {
    // A view of the live registry. Enabling a system can move the storage, and disabling one
    // reorders it, so do not hold the span across either.
    return SystemsState::Get().enabled;
}

void ParticleSystem::StepAll(float deltaTime, float unscaledDeltaTime) {
    SystemsState& state = SystemsState::Get();
    // Stepping works on a copy, so a change to the registry on the way cannot upset the loop. A
    // system enabled meanwhile waits for the next frame.
    state.stepping.assign(state.enabled.begin(), state.enabled.end());
    for (const Ref<ParticleSystem>& system : state.stepping)
        if (system && system->IsActiveAndEnabled())
            system->Step(system->main.useUnscaledTime ? unscaledDeltaTime : deltaTime);
    // Building waits until every system has stepped, because a later system may still emit
    // sub-particles into an earlier one.
    for (const Ref<ParticleSystem>& system : state.stepping)
        if (system && system->IsActiveAndEnabled() && system->GetRenderer()) system->renderer->Build(*system);
    state.stepping.clear();
}

void ParticleSystem::Awake() {
    GetRenderer();
    if (main.playOnAwake) Play();
}

void ParticleSystem::OnEnable() {
    std::vector<ParticleSystem*>& enabled = SystemsState::Get().enabled;
    registryIndex = static_cast<int>(enabled.size());
    enabled.push_back(this);
    // Movement made while the system was disabled must not count towards emission over distance.
    hasLastPosition = false;
}

void ParticleSystem::OnDisable() {
    std::vector<ParticleSystem*>& enabled = SystemsState::Get().enabled;
    if (registryIndex < 0 || registryIndex >= std::ssize(enabled) || enabled[registryIndex] != this) return;
    // Removes in constant time by moving the last entry into the gap. With A, B, C and A leaving
    // slot 0, C moves to slot 0, its index becomes 0 and the list is C, B.
    enabled[registryIndex] = enabled.back();
    enabled[registryIndex]->registryIndex = registryIndex;
    enabled.pop_back();
    // Must come last: when this system is itself the final entry, the lines above write its old
    // index back.
    registryIndex = -1;
}

void ParticleSystem::OnDestroy() {
    particles.clear();
    particles.shrink_to_fit();
    // Assigning through the base type resets the module settings alone and drops whatever
    // references they hold.
    static_cast<ParticleSystemModules&>(*this) = {};
    renderer = nullptr;
}

// Finds or adds the renderer on first need and remembers it. The result is null while there is no
// game object.
ParticleSystemRenderer* ParticleSystem::GetRenderer() {
    if (!renderer && GetGameObject()) renderer = GetGameObject()->GetOrAddComponent<ParticleSystemRenderer>();
    return renderer.Get();
}

void ParticleSystem::CopyOnto(GameObject& copy) const {
    ParticleSystem* other = copy.GetOrAddComponent<ParticleSystem>();
    // The assignment goes through the module base, so the seed settings have to follow one by one.
    // The copy is not started here.
    static_cast<ParticleSystemModules&>(*other) = *this;
    other->useAutoRandomSeed = useAutoRandomSeed;
    other->randomSeed = randomSeed;
}

// Particles are stored in the space this matrix maps from. In Local they follow the transform, in
// World they stay behind, and Custom without a transform acts like World.
Matrix4x4 ParticleSystem::GetSimulationToWorld() const {
    switch (main.simulationSpace) {
        case ParticleSystemSimulationSpace::Local:
            return GetTransform() ? GetTransform()->GetLocalToWorldMatrix() : Matrix4x4::Identity();
        case ParticleSystemSimulationSpace::World: return Matrix4x4::Identity();
        case ParticleSystemSimulationSpace::Custom:
            return main.customSimulationSpace ? main.customSimulationSpace->GetLocalToWorldMatrix()
                                              : Matrix4x4::Identity();
    }
    return Matrix4x4::Identity();
}

// Resumes a paused system where it stood and leaves an emitting one alone. A system that has
// stopped emitting starts its clock again, even if old particles are still alive.
void ParticleSystem::Play() {
    if (isPaused) {
        isPaused = false;
        return;
    }
    if (isPlaying && isEmitting) return;
    Restart();
}

// Resets the clock, the debt and the burst counters but leaves living particles in place. The
// generator has to be seeded before the delay is evaluated, since that already draws from it.
void ParticleSystem::Restart() {
    isPlaying = true;
    isEmitting = true;
    isPaused = false;
    time = 0;
    emissionDebt = 0;
    randomState = useAutoRandomSeed ? Hash(static_cast<uint32_t>(Random::Range(1, INT32_MAX))) : Hash(randomSeed);
    // A xorshift generator stuck at zero returns zero forever, and a seed of 0 hashes to exactly
    // that.
    if (randomState == 0) randomState = 1;
    delayLeft = Bounded(main.startDelay.Evaluate(0, NextRandom()), 1e9f);
    burstCyclesDone.assign(emission.bursts.size(), 0);
    hasLastPosition = false;
}

void ParticleSystem::Pause() {
    // Pausing an idle system would make the next Play merely clear the flag and start nothing.
    if (isPlaying) isPaused = true;
}

// Without clear, living particles carry on and isPlaying stays true until Step sees the last one
// gone.
void ParticleSystem::Stop(bool clear) {
    isEmitting = false;
    isPaused = false;
    if (clear) {
        particles.clear();
        isPlaying = false;
    }
}

// Works on a system that is not playing too: Step updates particles whether or not it is, so these
// still move and age. A count of zero or less does nothing.
void ParticleSystem::Emit(int count) {
    EmitParticles(count, nullptr);
}

// Every call advances the state, so the number and order of draws are part of what a seed
// produces. An added draw shifts all that follow.
float ParticleSystem::NextRandom() {
    // xorshift32: cheap, and the same sequence for the same seed.
    randomState ^= randomState << 13;
    randomState ^= randomState >> 17;
    randomState ^= randomState << 5;
    return ToUnit(randomState);
}

int ParticleSystem::GetCapacity() const {
    return std::clamp(main.maxParticles, 0, kParticleCap);
}

void ParticleSystem::Step(float deltaTime) {
    // Written as a negated comparison so that not-a-number is turned away along with negative
    // times. A step of zero still runs.
    if (isPaused || !(deltaTime >= 0)) return;
    const float dt = deltaTime * std::max(main.simulationSpeed, 0.0f);

    int toEmit = 0;
    if (isPlaying && isEmitting) {
        const Vector3 position = GetTransform()->GetPosition();
        if (emission.enabled && hasLastPosition) {
            const float rate =
                emission.rateOverDistance.Evaluate(time / std::max(main.duration, kMinDuration), NextRandom());
            // Distance feeds the same debt as time. At 2 particles per unit, moving 3.25 units
            // adds 6.5, and the half is carried over.
            emissionDebt += Bounded(rate * Distance(position, lastWorldPosition), static_cast<float>(kParticleCap));
        }
        lastWorldPosition = position;
        hasLastPosition = true;
        toEmit = CountEmission(time, dt);
    }
    // Updating first frees the places of dead particles, so emission can fill them in the same
    // step.
    UpdateParticles(dt);
    EmitParticles(toEmit, nullptr);
    // Checked after emission, so particles born in the final step keep the system playing.
    if (isPlaying && !isEmitting && particles.empty()) isPlaying = false;
}

int ParticleSystem::CountEmission(float /*startTime*/, float deltaTime) {
    const float duration = std::max(main.duration, kMinDuration);
    float left = std::min(deltaTime, kMaxCyclesPerStep * duration);
    if (delayLeft > 0) {
        const float waited = std::min(delayLeft, left);
        delayLeft -= waited;
        // The part of the step left after the delay still emits: 0.25 of delay in a step of 0.5
        // leaves 0.25.
        left -= waited;
        if (delayLeft > 0) return 0;
    }
    const float capacity = static_cast<float>(GetCapacity());
    float bursts = 0;
    while (left > 0 && isEmitting) {
        const float step = std::min(left, duration - time);
        const float from = time;
        const float to = time + step;
        if (emission.enabled) {
            const float rate = emission.rateOverTime.Evaluate(from / duration, NextRandom());
            // The rate is bounded before the multiplication and the sum after it, so a wild curve
            // cannot leave a backlog larger than the system can hold.
            emissionDebt = Bounded(emissionDebt + Bounded(rate, capacity / kMinDuration) * step, capacity);
            // Bursts may be added while playing. Known counters keep their values and new ones
            // start at 0.
            burstCyclesDone.resize(emission.bursts.size());
            for (std::size_t i = 0; i < emission.bursts.size(); ++i) {
                const Burst& burst = emission.bursts[i];
                // A burst without a usable interval fires once.
                const int cycles = burst.repeatInterval > 0 ? burst.cycleCount : std::min(burst.cycleCount, 1);
                int& done = burstCyclesDone[i];
                // Catches up on all repeats due in this stretch. From 0 to 0.6 with an interval of
                // 0.25, repeats at 0, 0.25 and 0.5 fall due and 0.75 waits. With a positive
                // interval, a cycle count of 0 or less repeats until the cycle ends.
                while ((cycles <= 0 || done < cycles) && bursts < capacity) {
                    const float at = burst.time + static_cast<float>(done) * std::max(burst.repeatInterval, 0.0f);
                    // A repeat due at the end of a stretch belongs to the next one, except at the
                    // end of the cycle, where no later stretch would reach it.
                    if (at >= to && !(to >= duration && at <= duration)) break;
                    if (at > duration) break;
                    // Counted before the probability roll, so a repeat that fails its roll is used
                    // up and not tried again next step.
                    ++done;
                    if (NextRandom() < burst.probability)
                        bursts += std::round(Bounded(burst.count.Evaluate(from / duration, NextRandom()), capacity));
                    if (burst.repeatInterval <= 0) break;
                }
            }
        }
        time = to;
        left -= step;
        if (time >= duration) {
            if (main.loop) {
                time = 0;
                std::ranges::fill(burstCyclesDone, 0);
            } else {
                time = duration;
                isEmitting = false;
            }
        }
    }
    // Whole particles are emitted and the fraction stays owed. At 20 per second and steps of
    // 0.125, the debt is 2.5, giving 2 and keeping 0.5, then 3.0, giving 3.
    const float owed = std::floor(emissionDebt);
    emissionDebt -= owed;
    return static_cast<int>(std::min(owed + bursts, capacity));
}

void ParticleSystem::UpdateParticles(float dt) {
    if (particles.empty()) return;
    const Matrix4x4 simToWorld = GetSimulationToWorld();
    const Matrix4x4 worldToSim = simToWorld.Inverse();
    const Matrix4x4 localToSim = worldToSim * GetTransform()->GetLocalToWorldMatrix();
    // World vectors are turned straight into simulation space. Any other space, Custom included,
    // is read as the system's local space.
    const auto toSim = [&](Vector3 value, ParticleSystemSimulationSpace space) {
        return space == ParticleSystemSimulationSpace::World ? worldToSim.MultiplyVector(value)
                                                             : localToSim.MultiplyVector(value);
    };
    const Vector3 gravity = worldToSim.MultiplyVector(kGravity);
    const float systemTime = time / std::max(main.duration, kMinDuration);

    // Deaths are collected and handled after the loop, because a sub-emitter chain can lead back
    // here and append to particles while they are being compacted.
    dying.clear();
    // Survivors are moved down over the dead in place. Their order is kept, and kept never passes
    // i, so no unread particle is overwritten.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        Particle p = particles[i];
        p.remainingLifetime -= dt;
        // The negated test also removes a particle whose lifetime is not a number, which would
        // otherwise live forever.
        if (!(p.remainingLifetime > 0)) {
            if (subEmitters.enabled) dying.push_back(p);
            continue;
        }
        const float age = p.GetAge();
        p.velocity += gravity * (main.gravityModifier.Evaluate(systemTime, ParticleRandom(p, kSaltGravity)) * dt);
        if (forceOverLifetime.enabled) {
            // Randomized draws a new value each step, so the force jitters. Otherwise the
            // particle's fixed pick is used.
            const float random = forceOverLifetime.randomized ? NextRandom() : ParticleRandom(p, kSaltForce);
            const Vector3 force = Evaluate3(forceOverLifetime.x, forceOverLifetime.y, forceOverLifetime.z, age, random);
            p.velocity += toSim(force, forceOverLifetime.space) * dt;
        }
        if (limitVelocityOverLifetime.enabled) {
            const ParticleLimitVelocityOverLifetimeModule& limit = limitVelocityOverLifetime;
            const float random = ParticleRandom(p, kSaltLimit);
            const float dampen = Clamp01(limit.dampen);
            if (limit.separateAxes) {
                const Vector3 bound = Evaluate3(limit.limitX, limit.limitY, limit.limitZ, age, random);
                for (int axis = 0; axis < 3; ++axis) {
                    const float speed = std::abs(p.velocity[axis]);
                    // Dampen is the share of the excess removed in one step: speed 10, limit 4 and
                    // dampen 0.5 give 7. The sign is put back afterwards.
                    if (speed > bound[axis])
                        p.velocity[axis] =
                            std::copysign(Lerp(speed, std::max(bound[axis], 0.0f), dampen), p.velocity[axis]);
                }
            } else {
                const float bound = std::max(limit.limit.Evaluate(age, random), 0.0f);
                const float speed = Magnitude(p.velocity);
                // The bound is at least 0, so speed is above zero here and the division holds.
                if (speed > bound) p.velocity *= Lerp(speed, bound, dampen) / speed;
            }
            // The floor at 0 stops strong drag from reversing the motion: drag 4 over a step of
            // 0.5 would give a factor of -1.
            p.velocity *= std::max(0.0f, 1 - limit.drag.Evaluate(age, random) * dt);
        }

        // Curve-driven velocity is kept apart from p.velocity. Adding it there would make it pile
        // up step after step.
        Vector3 animated;
        float speedModifier = 1;
        if (velocityOverLifetime.enabled) {
            const ParticleVelocityOverLifetimeModule& velocity = velocityOverLifetime;
            const float random = ParticleRandom(p, kSaltVelocity);
            animated = toSim(Evaluate3(velocity.x, velocity.y, velocity.z, age, random), velocity.space);
            const float orbitalRandom = ParticleRandom(p, kSaltOrbital);
            const Vector3 spin = Evaluate3(velocity.orbitalX, velocity.orbitalY, velocity.orbitalZ, age, orbitalRandom);
            const Vector3 centre = Evaluate3(velocity.orbitalOffsetX, velocity.orbitalOffsetY, velocity.orbitalOffsetZ,
                                             age, orbitalRandom);
            const Vector3 fromCentre = p.position - centre;
            // The cross product gives the speed along the circle: a spin of 2 about Z at 3 units
            // along X moves the particle at 6 along Y.
            animated += Cross(spin, fromCentre);
            animated += Normalized(fromCentre) * velocity.radial.Evaluate(age, random);
            speedModifier = velocity.speedModifier.Evaluate(age, random);
        }
        p.totalVelocity = (p.velocity + animated) * speedModifier;
        p.position += p.totalVelocity * dt;

        // Colour and size are worked out afresh from their start values each step, so the curves
        // do not compound.
        p.color = p.startColor;
        if (colorOverLifetime.enabled)
            p.color = p.color * colorOverLifetime.color.Evaluate(age, ParticleRandom(p, kSaltColorOverLifetime));
        p.size = p.startSize;
        if (sizeOverLifetime.enabled) {
            const ParticleSizeOverLifetimeModule& size = sizeOverLifetime;
            const float random = ParticleRandom(p, kSaltSizeOverLifetime);
            p.size = size.separateAxes ? (p.startSize) * (Evaluate3(size.x, size.y, size.z, age, random))
                                       : p.startSize * size.size.Evaluate(age, random);
        }
        if (rotationOverLifetime.enabled) {
            const ParticleRotationOverLifetimeModule& rotation = rotationOverLifetime;
            const float random = ParticleRandom(p, kSaltRotationOverLifetime);
            // Unlike size, rotation adds up: the curve gives a turning rate, not an angle.
            p.rotation += (rotation.separateAxes ? Evaluate3(rotation.x, rotation.y, rotation.z, age, random)
                                                 : Vector3{0, 0, rotation.z.Evaluate(age, random)}) *
                          dt;
        }
        particles[kept++] = p;
    }
    particles.resize(kept);
    // By now particles is whole again. Nested emission may append to it but does not touch dying,
    // so these references hold.
    for (const Particle& p : dying) TriggerSubEmitters(ParticleSystemSubEmitterType::Death, p);
}

void ParticleSystem::EmitParticles(int count, const Inherited* inherited) {
    // Requests beyond the free room are dropped, not queued.
    count = std::min(count, GetCapacity() - GetParticleCount());
    if (count <= 0) return;
    const std::size_t first = particles.size();
    // Reserving just what is needed would move the whole array on almost every emission, so growth
    // at least doubles.
    if (particles.capacity() < first + count) particles.reserve(std::max<std::size_t>(first + count, 2 * first));
    for (int i = 0; i < count; ++i) particles.push_back(MakeParticle(inherited));
    if (!subEmitters.enabled) return;
    for (std::size_t i = first; i < first + count && i < particles.size(); ++i) {
        // A copy, because the chain can come back to this system and move the array. Particles
        // added that way lie past this range and have had their birth handled by the nested call.
        const Particle born = particles[i];
        TriggerSubEmitters(ParticleSystemSubEmitterType::Birth, born);
    }
}

Particle ParticleSystem::MakeParticle(const Inherited* inherited) {
    Particle p;
    // The seed from which ParticleRandom derives this particle's fixed picks, so it must be set
    // before any of them is read.
    p.randomSeed = Hash(static_cast<uint32_t>(NextRandom() * 16777216.0f) ^ randomState);
    const float systemTime = time / std::max(main.duration, kMinDuration);
    p.startLifetime = main.startLifetime.Evaluate(systemTime, ParticleRandom(p, kSaltLifetime));
    const float sizeRandom = ParticleRandom(p, kSaltSize);
    p.startSize = main.startSize3D
                      ? Evaluate3(main.startSizeX, main.startSizeY, main.startSizeZ, systemTime, sizeRandom)
                      : Vector3::One() * main.startSize.Evaluate(systemTime, sizeRandom);
    const float rotationRandom = ParticleRandom(p, kSaltRotation);
    p.rotation = main.startRotation3D ? Evaluate3(main.startRotationX, main.startRotationY, main.startRotationZ,
                                                  systemTime, rotationRandom)
                                      : Vector3{0, 0, main.startRotation.Evaluate(systemTime, rotationRandom)};
    // flipRotation is a chance: 0 flips none and 1 flips every particle.
    if (NextRandom() < main.flipRotation) p.rotation = -p.rotation;
    p.startColor = main.startColor.Evaluate(systemTime, ParticleRandom(p, kSaltColor));

    Vector3 position;
    Vector3 direction{0, 0, 1};
    if (shape.enabled) PlaceOnShape(position, direction);
    const Matrix4x4 shapeToLocal = Matrix4x4::TRS(shape.position, Quaternion::Euler(shape.rotation), shape.scale);
    position = shapeToLocal.MultiplyPoint3x4(position);
    direction = Normalized(shapeToLocal.MultiplyVector(direction));

    const Matrix4x4& localToWorld = GetTransform()->GetLocalToWorldMatrix();
    const Matrix4x4 worldToSim = GetSimulationToWorld().Inverse();
    // A sub-emitted particle starts around its parent's position. The system's own transform then
    // only turns and scales the offset, without its translation.
    const Vector3 worldStart = inherited ? inherited->worldPosition + localToWorld.MultiplyVector(position)
                                         : localToWorld.MultiplyPoint3x4(position);
    p.position = worldToSim.MultiplyPoint3x4(worldStart);
    const float speed = main.startSpeed.Evaluate(systemTime, ParticleRandom(p, kSaltSpeed));
    // Normalizing after both transforms keeps their scale out of the speed, so startSpeed alone
    // sets it.
    p.velocity = Normalized(worldToSim.MultiplyVector(localToWorld.MultiplyVector(direction))) * speed;

    if (inherited && inherited->parent) {
        const Particle& parent = *inherited->parent;
        const auto inherits = [&](ParticleSystemSubEmitterProperties property) {
            return HasAny(inherited->properties, property);
        };
        // Takes the parent's current colour, with its colour over lifetime applied, rather than
        // its start colour. Size and rotation are current values too.
        if (inherits(ParticleSystemSubEmitterProperties::InheritColor)) p.startColor = p.startColor * parent.color;
        if (inherits(ParticleSystemSubEmitterProperties::InheritSize)) p.startSize = (p.startSize) * (parent.size);
        if (inherits(ParticleSystemSubEmitterProperties::InheritRotation)) p.rotation += parent.rotation;
        if (inherits(ParticleSystemSubEmitterProperties::InheritLifetime) && parent.remainingLifetime > 0)
            p.startLifetime *= parent.remainingLifetime;
    }
    // Set after inheritance, which may have changed startLifetime.
    p.remainingLifetime = p.startLifetime;
    p.totalVelocity = p.velocity;
    p.color = p.startColor;
    // New particles are built for drawing before their first update, so colour and size need their
    // age 0 values here. The formulas must match those in UpdateParticles.
    if (colorOverLifetime.enabled)
        p.color = p.color * colorOverLifetime.color.Evaluate(0, ParticleRandom(p, kSaltColorOverLifetime));
    p.size = p.startSize;
    if (sizeOverLifetime.enabled) {
        const float random = ParticleRandom(p, kSaltSizeOverLifetime);
        p.size =
            sizeOverLifetime.separateAxes
                ? (p.startSize) * (Evaluate3(sizeOverLifetime.x, sizeOverLifetime.y, sizeOverLifetime.z, 0, random))
                : p.startSize * sizeOverLifetime.size.Evaluate(0, random);
    }
    return p;
}

// Writes a point and direction in the shape's own space, which MakeParticle then transforms. Cases
// that place nothing leave the caller's defaults standing.
void ParticleSystem::PlaceOnShape(Vector3& position, Vector3& direction) {
    using Type = ParticleSystemShapeType;
    const float radius = shape.radius;
    const float thickness = Clamp01(shape.radiusThickness);
    const auto randomUnit = [&] {
        // Picking the height evenly and then the angle spreads points evenly over the sphere. Two
        // random angles would crowd the poles.
        const float z = NextRandom() * 2 - 1;
        const float angle = NextRandom() * 2 * std::numbers::pi_v<float>;
        const float ring = std::sqrt(std::max(0.0f, 1 - z * z));
        return Vector3{ring * std::cos(angle), ring * std::sin(angle), z};
    };
    const auto arcAngle = [&] { return NextRandom() * shape.arc * kDegreesToRadians; };
    // The share of the radius: uniform over the disc or ball for a thickness of 1, on the rim for 0.
    const auto radial = [&](bool isShell, float power) {
        // The power offsets the growth of area or volume with radius. On a disc, a draw of 0.25
        // gives 0.5, which a thickness of 0.5 blends to 0.75 of the radius.
        return isShell ? 1.0f : Lerp(1.0f, std::pow(NextRandom(), power), thickness);
    };

    switch (shape.shapeType) {
        case Type::Sphere:
        case Type::SphereShell:
        case Type::Hemisphere:
        case Type::HemisphereShell: {
            direction = randomUnit();
            if (shape.shapeType == Type::Hemisphere || shape.shapeType == Type::HemisphereShell)
                direction.z = std::abs(direction.z);
            const bool isShell = shape.shapeType == Type::SphereShell || shape.shapeType == Type::HemisphereShell;
            position = direction * (radius * radial(isShell, 1.0f / 3));
            break;
        }
        case Type::Cone:
        case Type::ConeShell:
        case Type::ConeVolume:
        case Type::ConeVolumeShell: {
            const float theta = arcAngle();
            const bool isShell = shape.shapeType == Type::ConeShell || shape.shapeType == Type::ConeVolumeShell;
            const float share = radial(isShell, 0.5f);
            const float spread = std::sin(std::clamp(shape.angle, 0.0f, 90.0f) * kDegreesToRadians);
            const Vector3 rim{std::cos(theta), std::sin(theta), 0};
            position = rim * (radius * share);
            // The tilt grows from the axis to the rim. At an angle of 30 a particle on the rim
            // leaves at 30 degrees, one halfway out at about 16, and one in the centre straight
            // ahead.
            direction = Normalized(Vector3{rim.x * spread * share, rim.y * spread * share,
                                           std::cos(std::clamp(shape.angle, 0.0f, 90.0f) * kDegreesToRadians)});
            if (shape.shapeType == Type::ConeVolume || shape.shapeType == Type::ConeVolumeShell)
                position += direction * (shape.length * NextRandom());
            break;
        }
        case Type::Box:
        case Type::BoxShell:
        case Type::BoxEdge: {
            // A cube of side 1 around the origin, which shape.scale later stretches to size.
            position = {NextRandom() - 0.5f, NextRandom() - 0.5f, NextRandom() - 0.5f};
            const int faces = shape.shapeType == Type::BoxShell ? 1 : shape.shapeType == Type::BoxEdge ? 2 : 0;
            const int first = static_cast<int>(NextRandom() * 3) % 3;
            // Pinning one axis puts the point on a face, pinning two puts it on an edge. If first
            // is 2, an edge pins Z and X and leaves Y free.
            for (int i = 0; i < faces; ++i) position[(first + i) % 3] = NextRandom() < 0.5f ? -0.5f : 0.5f;
            direction = {0, 0, 1};
            break;
        }
        case Type::Circle:
        case Type::CircleEdge: {
            const float theta = arcAngle();
            direction = {std::cos(theta), std::sin(theta), 0};
            position = direction * (radius * radial(shape.shapeType == Type::CircleEdge, 0.5f));
            break;
        }
        case Type::SingleSidedEdge:
            position = {(NextRandom() * 2 - 1) * radius, 0, 0};
            direction = {0, 1, 0};
            break;
        case Type::Mesh:
        case Type::MeshRenderer:
        case Type::SkinnedMeshRenderer: {
            // Vertices and normals are cached and read again when the shape refers to another
            // mesh, not for every particle.
            if (shapeMesh.Get() != shape.mesh.Get()) {
                shapeMesh = shape.mesh;
                shapePositions = shapeMesh ? shapeMesh->GetVertices() : std::vector<Vector3>{};
                shapeNormals.clear();
                if (shapeMesh && shapeMesh->HasVertexAttribute(VertexAttribute::Normal))
                    for (const Vector4& normal : shapeMesh->GetAttributeValues(VertexAttribute::Normal))
                        shapeNormals.push_back(normal.XYZ());
            }
            if (shapePositions.empty()) break;
            const std::size_t count = shapePositions.size();
            std::size_t vertex = static_cast<std::size_t>(NextRandom() * static_cast<float>(count)) % count;
            // Loop walks the vertices in order across calls. The random draw above happens either
            // way, so both modes use up the same number of draws.
            if (shape.meshSpawnMode == ParticleSystemShapeMultiModeValue::Loop) vertex = nextMeshVertex++ % count;
            position = shapePositions[vertex];
            // A missing or zero normal has no direction to offer, so the particle stays on the
            // vertex and keeps the default direction.
            if (vertex < shapeNormals.size() && SqrMagnitude(shapeNormals[vertex]) > 0) {
                direction = Normalized(shapeNormals[vertex]);
                position += direction * shape.normalOffset;
            }
            break;
        }
        default: break;
    }
    if (shape.randomDirectionAmount > 0)
        direction = Normalized(Lerp(direction, randomUnit(), Clamp01(shape.randomDirectionAmount)));
    // A point at the origin has no outward direction to blend towards.
    if (shape.sphericalDirectionAmount > 0 && SqrMagnitude(position) > 0)
        direction = Normalized(Lerp(direction, Normalized(position), Clamp01(shape.sphericalDirectionAmount)));
    // Comes last so that the scatter does not influence the outward direction above.
    if (shape.randomPositionAmount > 0) position += randomUnit() * (shape.randomPositionAmount * NextRandom());
}

void ParticleSystem::TriggerSubEmitters(ParticleSystemSubEmitterType type, const Particle& particle) {
    SystemsState& state = SystemsState::Get();
    // The depth is 0 for a first trigger and grows by one per nested emission, so triggers at
    // depths 0 to 3 emit and one at 4 returns.
    if (state.subEmitterDepth >= kMaxSubEmitterDepth) return;
    // World space is the common ground, since the sub-emitter may simulate in a different space.
    const Vector3 worldPosition = GetSimulationToWorld().MultiplyPoint3x4(particle.position);
    for (std::size_t i = 0; i < subEmitters.subEmitters.size(); ++i) {
        const ParticleSubEmitter entry = subEmitters.subEmitters[i];
        // A system cannot trigger itself directly. Loops through another system are possible and
        // are ended by the depth limit.
        if (entry.type != type || !entry.system || entry.system.Get() == this) continue;
        // Draws lie below 1, so a probability of 1 passes every time and 0 never does.
        if (NextRandom() >= entry.probability) continue;
        ParticleSystem& sub = *entry.system;
        // A sub-emitter gives what its bursts would, or a single particle without any.
        int count = sub.emission.bursts.empty() ? 1 : 0;
        for (const Burst& burst : sub.emission.bursts)
            count += static_cast<int>(std::round(Bounded(burst.count.Evaluate(0, NextRandom()), kParticleCap)));
        // Holds a pointer to the caller's particle, so it must not outlive this call. Both callers
        // pass one that stays put during nested emission.
        const Inherited inherited{worldPosition, &particle, entry.properties};
        ++state.subEmitterDepth;
        sub.EmitParticles(count, &inherited);
        --state.subEmitterDepth;
    }
}

}  // namespace skiff::host
