#include "world/effects/particles/emission.h"

#include <algorithm>
#include <cmath>

#include "host/base/numeric.h"
#include "world/effects/particles/particle_types.h"
#include "world/effects/particles/random_source.h"

namespace skiff {

namespace {

/// Rate of a value in a mode that the data should never hold: slow enough to show that something is wrong.
constexpr float kUnknownModeRate = 0.001f;
/// Taken off the interval, so that a cycle landing right at the end of a life still counts.
constexpr float kIntervalMargin = 0.001f;

}  // namespace

void RateOverTime::SetStartData() {
    rateOverTime_Lerp = GPUParticleCore::GetRandomNumb();
}

float RateOverTime::GetRate(float progress) const {
    switch (minMaxCurveValue.mode) {
        case ParticleCurveMode::Constant: return minMaxCurveValue.minMaxValue.x;
        case ParticleCurveMode::Curve: return minMaxCurveValue.EvaluateCurve(progress);
        case ParticleCurveMode::TwoCurves: return minMaxCurveValue.Evaluate(progress, rateOverTime_Lerp);
        case ParticleCurveMode::TwoConstants: return minMaxCurveValue.EvaluateTwoConstants(rateOverTime_Lerp);
    }
    return kUnknownModeRate;
}

int32_t BurstData::CalcMaxCount(float lifeTime) const {
    // An interval at or below the margin would divide by zero or less: no entry fires more than once a margin.
    const float interval = std::max(this->interval - kIntervalMargin, kIntervalMargin);
    // The quotient is a float one: a life that is a whole number of intervals in float gives that many cycles.
    const double cyclesInLife = std::ceil(lifeTime / interval);
    double cycles = cyclesInLife;
    if (!isLoop && interval * static_cast<float>(cyclesCount) < lifeTime && cyclesCount < cyclesInLife) {
        cycles = cyclesCount;
    }
    return ClampParticleCount(cycles * std::max(emitCount, 0));
}

int32_t MulBursts::GetMaxCount(float lifeTime) const {
    double count = 0;
    for (const BurstData& burst : burstDatas) count += burst.CalcMaxCount(lifeTime);
    return ClampParticleCount(count);
}

int32_t BurstEmitData::EmitCount(float deltaTime) {
    if (!burstData->isLoop && emitCount >= burstData->cyclesCount) return 0;
    if (delayTime > 0) {
        delayTime -= deltaTime;
        if (delayTime > 0) return 0;
        passTime -= delayTime;
    } else {
        passTime += deltaTime;
    }
    if (passTime < burstData->interval) return 0;
    passTime -= burstData->interval;
    ++emitCount;
    return std::max(burstData->emitCount, 0);
}

void BurstEmitData::Clear() {
    passTime = burstData->interval;
    emitCount = 0;
    delayTime = burstData->delayTime;
}

}  // namespace skiff
