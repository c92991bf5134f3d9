#pragma once

#include <optional>

#include "host/base/event.h"
#include "object/data/data_pool.h"

namespace skiff {

/// One sampling period of a frame-rate sampler: its frames and their time, each frame counted at most as long as a
/// threshold, so that one stall does not spoil the average. The engine's sampler and the host's share it.
struct FPSSampleWindow {
    /// How the frames are divided by their time. The host's sampler keeps to single precision, as the rest of the
    /// frame's arithmetic; the engine's divides in double, so a rate just above a half rounds up.
    enum class Division { Single, Double };

    void Start(float samplePeriod);
    /// Counts a frame. When the period is over, the rate rounded half to even (none for a period of no time); the
    /// caller starts the next period then.
    std::optional<int> Step(float unscaledDeltaTime, float thresholdDeltaTime, Division division = Division::Single);

    float sampleTimeLeft = 0;
    float sampleAccumTime = 0;
    int sampleFrameCount = 0;
};

/// Reports the average frame rate of one period after another. While it is disabled, the period stands still.
class RGUIFPSSampler final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::FPSSampler;

    struct Item {
        static constexpr std::string_view kPoolName = "RGUIFPSSamplerComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.Float("samplePeriod", samplePeriod, 60);
            f.Float("thresholdDeltaTime", thresholdDeltaTime, 0.1f);
        }

        float samplePeriod = 60;
        /// A longer frame counts as this long, so that one stall does not spoil the average.
        float thresholdDeltaTime = 0.1f;
    };

    void ReadInPool(int index) override;
    void OnAwakeInNodeTree() override { StartSample(); }
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnLateUpdate() override;
    void Release() override;

    float GetSamplePeriod() const { return settings.samplePeriod; }
    /// Applies from the next sample.
    void SetSamplePeriod(float seconds) { settings.samplePeriod = seconds; }
    float GetThresholdDeltaTime() const { return settings.thresholdDeltaTime; }
    void SetThresholdDeltaTime(float seconds) { settings.thresholdDeltaTime = seconds; }

    using InspectorInfo = Item;
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = settings; }

    /// Given the frames per second.
    Event<int> FPSEvent;

private:
    void StartSample();

    Item settings;
    FPSSampleWindow window;
};
using RGUIFPSSamplerComDataPool = ComDataPool<RGUIFPSSampler::Item>;

}  // namespace skiff
