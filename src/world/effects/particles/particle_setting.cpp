#include "world/effects/particles/particle_setting.h"

#include <algorithm>

#include "host/base/numeric.h"
#include "world/effects/particles/random_source.h"

namespace skiff {

namespace {

constexpr int32_t kDefaultLimitParticleCount = 40;

}  // namespace

Color MulParticleSetting::GetStartColor() const {
    return enableRandomStartColor ? randomStartColorRGUI.GetColor(GPUParticleCore::GetRandomNumb()) : startColor;
}

int32_t MulParticleSetting::MaxParticleCount(float maxLife) const {
    float count = 0;
    switch (emitType) {
        case ParticleEmitType::Distance: return rateOverDistanceMaxCount;
        case ParticleEmitType::Curve: count = rateOverTimeCurve ? rateOverTimeCurve->maxValue : 0; break;
        case ParticleEmitType::Stand:
        default: count = rateOverTime; break;
    }
    // A system that stops emitting before its particles die never holds more than one cycle's worth.
    count *= isLoop || duration > maxLife ? maxLife : duration;
    const int32_t capacity = CeilToInt(count);
    return disableAutoEmit ? std::max(limitParticleCount, capacity) : capacity;
}

void MulParticleSetting::Clear() {
    disableAutoEmit = false;
    limitParticleCount = kDefaultLimitParticleCount;
    enableStretchDir = false;
    sortingOrder = 0;
    enableTrailRenderer = false;
    trailRendererLinkIDArray.clear();
    meshGUID.clear();
    abName.clear();
    assetName.clear();
    fixedPosEmitterRandomIndex = 0;
    fixedSizeEmitterRandomIndex = 0;
    fixedRotEmitterRandomIndex = 0;
    fixedSpeedEmitterRandomIndex = 0;
    startColor = Color::White();
    enableRandomStartColor = false;
    mulParticleShape.reset();
    mulBursts.reset();
    rateOverTimeCurve.reset();
    isInit = false;
}

}  // namespace skiff
