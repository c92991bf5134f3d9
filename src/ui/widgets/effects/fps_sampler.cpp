#include "ui/widgets/effects/fps_sampler.h"

#include "host/base/numeric.h"
#include "host/loop/time.h"
#include "object/runners.h"

namespace skiff {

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
    const float deltaTime = std::min(host::Time::GetUnscaledDeltaTime(), settings.thresholdDeltaTime);
    sampleTimeLeft -= deltaTime;
    sampleAccumTime += deltaTime;
    sampleFrameCount = WrapAdd(sampleFrameCount, 1);
    if (sampleTimeLeft > 0) return;

    if (sampleAccumTime > 0)
        FPSEvent.InvokeGuarded(RoundToInt(sampleFrameCount / static_cast<double>(sampleAccumTime)));
    StartSample();
}

void RGUIFPSSampler::StartSample() {
    sampleTimeLeft = settings.samplePeriod;
    sampleAccumTime = 0;
    sampleFrameCount = 0;
}

void RGUIFPSSampler::Release() {
    FPSEvent.Clear();
    settings = {};
    StartSample();
}

}  // namespace skiff
