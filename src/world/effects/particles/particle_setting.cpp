/*
 * Sizes, empties and recycles the settings of a particle system and the record of a particle.
 * Modules are held by raw pointers, and both the destructor and a reset go through one release
 * step that nulls each pointer.
 */
#include "world/effects/particles/particle_setting.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "host/base/numeric.h"
#include "world/effects/particles/library_pools.h"
#include "world/effects/particles/random_source.h"

namespace skiff {

Color MulParticleSetting::GetStartColor() const {
    return enableRandomStartColor ? randomStartColorRGUI.GetColor(GPUParticleCore::GetRandomNumb()) : startColor;
}

int32_t MulParticleSetting::MaxParticleCount(float maxLife) const {
    float count = 0;
    switch (emitType) {
        // Already a count, not a rate: it skips the lifetime scaling and the `limitParticleCount`
        // floor below.
        case ParticleEmitType::Distance: return ClampParticleCount(rateOverDistanceMaxCount);
        case ParticleEmitType::Curve: count = rateOverTimeCurve ? rateOverTimeCurve->maxValue : 0; break;
        case ParticleEmitType::Stand:
        default: count = rateOverTime; break;
    }
    // A system that stops emitting before its particles die never holds more than one cycle's worth.
    count *= isLoop || duration > maxLife ? maxLife : duration;
    // Rate 5 with a longest life of 3 gives 15 when looping, but 10 for a single cycle of 2
    // seconds.
    const int32_t capacity = ClampParticleCount(std::ceil(count));
    return disableAutoEmit ? std::max(ClampParticleCount(limitParticleCount), capacity) : capacity;
}

void MulParticleSetting::ReleaseModules() {
    // The pointer is null before the pool gets the module, so the destructor's second pass during
    // `Clear` cannot return it twice.
    const auto give = [](auto*& module) { MulParticleMeshDataPool::Release(std::exchange(module, nullptr)); };
    give(mulParticleShape);
    give(uvAnimation);
    give(mulBursts);
    give(startSize);
    give(startRotation);
    give(startSpeed);
    give(startLife);
    give(velocityOverLifeTime);
    give(sizeOverLifeTime);
    give(rotationOverLifeTime);
    give(colorOverLifeTime);
    give(uv0ZWAnimation);
    give(limitVelocityOverLifetime);
    give(subEmitters);
    give(rateOverTimeCurve);
}

void MulParticleSetting::Clear() {
    ReleaseModules();
    // Every field back to its creation value, except that a cleared setting starts white.
    this->~MulParticleSetting();
    // Rebuilt in place, so the setting's address stays the same for its holders.
    new (this) MulParticleSetting();
    startColor = Color::White();
}

void SubParticleData::Clear() {
    // `On` answers false for null switches.
    enableFuncs = nullptr;
    MulParticleMeshDataPool::Release(std::exchange(rguiMulMeshParticle, nullptr));
}

}  // namespace skiff
