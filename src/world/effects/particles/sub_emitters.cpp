#include "world/effects/particles/sub_emitters.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/base/numeric.h"
#include "world/effects/particles/library_pools.h"
#include "world/effects/particles/particle_setting.h"
#include "world/effects/particles/random_source.h"

namespace skiff {

namespace {

/// The clock of a sub-emitter before its first rate emission, far enough back that the first frame may emit.
constexpr float kNeverEmitted = -999;

/// Whole steps of `step` in `distance`, from the float quotient. A step so small that the count passes int32 asks
/// for as many as int32 holds; the emission stops at the first particle the system cannot give anyway.
int32_t DistanceEmitCount(float distance, float step) {
    if (!(step > 0) || !(distance > 0)) return 0;
    const float steps = distance / step;
    return steps >= static_cast<float>(kIntMax) ? kIntMax : ToInt32(steps);
}

}  // namespace

void SubEmittersData::Clear() {
    subEmitterType = SubEmitterEvent::Birth;
    inherit = 0;
    emitProbability = 1;
    particleRenderer = {};
}

void SubEmitters::Clear() {
    for (SubEmittersData* data : datas) MulParticleMeshDataPool::Release(data);
    datas.clear();
}

void MainParticleSubEmitter::Init(MulParticleSetting& mainSetting, SubParticleData& particle,
                                  IParticleRenderer& mainRenderer, SubEmittersData& link) {
    mainParticleRenderer = &mainRenderer;
    subEmitterRenderer = link.particleRenderer;
    setting = &mainSetting;
    subSetting = subEmitterRenderer ? &subEmitterRenderer->GetSetting() : nullptr;
    subParticleData = &particle;
    subEmittersData = &link;
    enableBursts = subEmitterRenderer && subEmitterRenderer->EnableBursts();
    lastEmitTime = kNeverEmitted;
    passTime = 0;
    lastEmitPos = particle.pos;
    moveDistance = 0;
    subEmitterBurstEmitDatas.clear();
    if (enableBursts && subSetting->mulBursts) {
        // Left as made, not cleared: a particle's first burst comes one interval after its birth, without the delay.
        for (const BurstData& burst : subSetting->mulBursts->burstDatas) subEmitterBurstEmitDatas.emplace_back(burst);
    }
}

void MainParticleSubEmitter::UpdateTime(float deltaTime) {
    passTime += deltaTime;
    if (passTime >= subSetting->duration && subSetting->isLoop && subSetting->duration > 0) {
        passTime = TruncatedRemainder(passTime, subSetting->duration);
        lastEmitTime -= subSetting->duration;
    }
}

void MainParticleSubEmitter::Emit(int32_t count) {
    subParticleData->inherit = subEmittersData->inherit;
    for (int32_t i = 0; i < count; ++i) {
        // A full system gives none, and will give none for the rest of the frame.
        if (!subEmitterRenderer || !subEmitterRenderer->PopSubParticle(*subParticleData)) return;
    }
}

void MainParticleSubEmitter::Update(float deltaTime) {
    IParticleRenderer* linked = subEmitterRenderer.Get();
    if (!linked || !subParticleData || !linked->IsPlaying()) return;
    UpdateTime(deltaTime);
    const bool active = subSetting->isLoop || passTime < subSetting->duration;
    switch (subSetting->emitType) {
        case ParticleEmitType::Distance: {
            moveDistance += Distance(subParticleData->pos, lastEmitPos);
            lastEmitPos = subParticleData->pos;
            if (GPUParticleCore::GetRandomNumb() > subEmittersData->emitProbability) break;
            const float step = subSetting->rateOverDistance;
            const int32_t count = DistanceEmitCount(moveDistance, step);
            moveDistance -= step * static_cast<float>(count);
            Emit(count);
            break;
        }
        case ParticleEmitType::Stand: {
            if (!active) break;
            const float rate = subSetting->rateOverTime;
            if (rate > 0 && passTime - lastEmitTime >= 1 / rate) {
                lastEmitTime = passTime;
                if (GPUParticleCore::GetRandomNumb() <= subEmittersData->emitProbability) Emit(1);
            }
            if (!enableBursts) break;
            int32_t count = 0;
            for (BurstEmitData& burst : subEmitterBurstEmitDatas) count = WrapAdd(count, burst.EmitCount(deltaTime));
            if (count >= 1) Emit(count);
            break;
        }
        case ParticleEmitType::Curve: break;
    }
}

void MainParticleSubEmitter::Clear() {
    setting = nullptr;
    subSetting = nullptr;
    subParticleData = nullptr;
    subEmittersData = nullptr;
    mainParticleRenderer = {};
    subEmitterRenderer = {};
    subEmitterBurstEmitDatas.clear();
}

void MainParticleSubEmitters::Update(float deltaTime) {
    if (!std::exchange(firstFrameUpdate, true)) return;
    // A system that sub-emits into itself adds entries as it goes, and they are stepped in this walk too: the list
    // is read by place, as it grows.
    for (size_t i = 0; i < mainParticleSubEmitters.size(); ++i) mainParticleSubEmitters[i]->Update(deltaTime);
}

void MainParticleSubEmitters::ReleaseSubEmitter(const SubParticleData& subParticleData) {
    for (size_t i = mainParticleSubEmitters.size(); i-- > 0;) {
        if (mainParticleSubEmitters[i]->GetSubParticleData() != &subParticleData) continue;
        MulParticleMeshDataPool::Release(mainParticleSubEmitters[i]);
        mainParticleSubEmitters[i] = mainParticleSubEmitters.back();
        mainParticleSubEmitters.pop_back();
    }
}

void MainParticleSubEmitters::Clear() {
    for (MainParticleSubEmitter* entry : mainParticleSubEmitters) MulParticleMeshDataPool::Release(entry);
    mainParticleSubEmitters.clear();
    firstFrameUpdate = false;
}

}  // namespace skiff
