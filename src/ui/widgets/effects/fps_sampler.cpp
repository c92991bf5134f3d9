/*
 * Averages the frame rate over a period and reports it to listeners. Each late update feeds one
 * frame to the window, and when the period has run out the sampler reports the rate and starts the
 * next one.
 */
#include "ui/widgets/effects/fps_sampler.h"

#include "host/base/numeric.h"
#include "host/loop/time.h"
#include "object/runners.h"

namespace skiff {

void FPSSampleWindow::Start(float samplePeriod) {
    sampleTimeLeft = samplePeriod;
    sampleAccumTime = 0;
    sampleFrameCount = 0;
}

std::optional<int> FPSSampleWindow::Step(float unscaledDeltaTime, float thresholdDeltaTime, Division division) {
    // The capped time is used for both the countdown and the average: with a threshold of 0.1, a
    // stall of 2 seconds takes 0.1 from the period.
    const float deltaTime = std::min(unscaledDeltaTime, thresholdDeltaTime);
    sampleTimeLeft -= deltaTime;
    sampleAccumTime += deltaTime;
    sampleFrameCount = WrapAdd(sampleFrameCount, 1);
    // A period that is not a number ends at every frame, as one of no length does.
    if (sampleTimeLeft > 0) return std::nullopt;
    if (!(sampleAccumTime > 0)) return std::nullopt;
    // For example, 30 frames in 0.5 seconds give 60.
    if (division == Division::Double) return RoundToInt(static_cast<double>(sampleFrameCount) / sampleAccumTime);
    // A rate that rounds to a half in single precision is a half.
    return RoundToInt(static_cast<float>(sampleFrameCount) / sampleAccumTime);
}

void RGUIFPSSampler::ReadInPool(int index) {
    settings = RGUIFPSSamplerComDataPool::GetItem(*this, index);
}

void RGUIFPSSampler::OnEnableInNodeTree() {
    RGUIRunners::AddLateUpdate(this);
}

void RGUIFPSSampler::OnDisableInNodeTree() {
    RGUIRunners::RemoveLateUpdate(this);
}

void RGUIFPSSampler::OnLateUpdate() {
    const std::optional<int> rate =
        window.Step(host::Time::GetUnscaledDeltaTime(), settings.thresholdDeltaTime, FPSSampleWindow::Division::Double);
    // The end is judged by the time left, not by the rate, because a finished period of no time
    // has no rate and must still be restarted. The negated test also catches a value that is not a
    // number.
    if (!(window.sampleTimeLeft > 0)) {
        if (rate) FPSEvent.InvokeGuarded(*rate);
        StartSample();
    }
}

void RGUIFPSSampler::StartSample() {
    window.Start(settings.samplePeriod);
}

void RGUIFPSSampler::Release() {
    FPSEvent.Clear();
    settings = {};
    window = {};
}

}  // namespace skiff
