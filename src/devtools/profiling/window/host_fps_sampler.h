#pragma once

#include "host/base/event.h"
#include "host/scene/component.h"
#include "ui/widgets/effects/fps_sampler.h"

namespace skiff {

/// `FPSSampler`: the host component that reports the average frame rate of one period after another to its
/// listeners, as the engine's sampler does on engine nodes. The root object carries one for scripts
/// (`GameRoot.GetFPSSampler`). A new period applies from the next sample.
class FPSSampler final : public host::Behaviour {
public:
    static constexpr float kDefaultSamplePeriod = 60;
    static constexpr float kDefaultThresholdDeltaTime = 0.1f;

    FPSSampler() : Behaviour(Ticking::Yes) {}

    float GetSamplePeriod() const { return samplePeriod; }
    void SetSamplePeriod(float seconds) { samplePeriod = seconds; }
    float GetThresholdDeltaTime() const { return thresholdDeltaTime; }
    void SetThresholdDeltaTime(float seconds) { thresholdDeltaTime = seconds; }

    /// Given the frames per second.
    Event<int> FPSEvent;

protected:
    void Awake() override { window.Start(samplePeriod); }
    void Update() override;
    void OnDestroy() override { FPSEvent.Clear(); }

private:
    float samplePeriod = kDefaultSamplePeriod;
    float thresholdDeltaTime = kDefaultThresholdDeltaTime;
    FPSSampleWindow window;
};

}  // namespace skiff
