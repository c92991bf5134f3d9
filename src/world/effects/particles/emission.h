#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "world/effects/particles/particle_values.h"

namespace skiff {

/// The rate of emit type Curve: particles per second over the system's progress, with one random weight per play.
struct RateOverTime {
    /// Draws the weight of a new play from the shared random cursor.
    void SetStartData();
    float GetRate(float progress) const;
    void Clear() { *this = {}; }

    ParticleMinMaxCurveValue minMaxCurveValue;
    /// The highest rate the value reaches, which sizes the system.
    float maxValue = 0;
    float rateOverTime_Lerp = 0;
};

/// One entry of a burst list: `emitCount` particles every `interval` seconds after `delayTime`, `cyclesCount` times
/// unless it loops.
struct BurstData {
    /// The most particles of this entry alive at once when each lives `lifeTime` seconds.
    int32_t CalcMaxCount(float lifeTime) const;

    bool isLoop = true;
    float interval = 0.1f;
    int32_t cyclesCount = 1;
    int32_t emitCount = 5;
    float delayTime = 0;
};

/// The burst module of a system. It owns its entries.
struct MulBursts {
    int32_t GetMaxCount(float lifeTime) const;
    /// Keeps the list's storage for the next record.
    void Clear() {
        enable = false;
        burstDatas.clear();
    }

    bool enable = false;
    std::vector<BurstData> burstDatas;
};

/// What one emitter has done of one burst entry. It reads the entry, which it does not own and which must outlive
/// it; one state per entry and emitter, so that sub-emitters keep their own.
class BurstEmitData {
public:
    explicit BurstEmitData(const BurstData& burstData) : burstData(&burstData) {}

    /// The particles due this frame, never below 0: at most one cycle fires per call, and time beyond an interval
    /// carries over.
    int32_t EmitCount(float deltaTime);
    /// Ready to play again: the first cycle fires as soon as the delay has run out.
    void Clear();

    const BurstData& GetBurstData() const { return *burstData; }
    int32_t BurstDataEmitCount() const { return burstData->emitCount; }
    float PassTime() const { return passTime; }
    /// Cycles fired since the last `Clear`.
    int32_t GetCyclesFired() const { return emitCount; }
    float GetDelayTime() const { return delayTime; }

private:
    const BurstData* burstData;
    float passTime = 0;
    int32_t emitCount = 0;
    float delayTime = 0;
};

}  // namespace skiff
