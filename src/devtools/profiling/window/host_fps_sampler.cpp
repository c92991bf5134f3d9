/*
 * Steps the window by unscaled frame time; when a period ends, listeners get its rate, if any, and
 * the next starts.
 */
#include "devtools/profiling/window/host_fps_sampler.h"

#include "host/loop/time.h"

namespace skiff {

void FPSSampler::Update() {
    const std::optional<int> rate = window.Step(host::Time::GetUnscaledDeltaTime(), thresholdDeltaTime);
    if (window.sampleTimeLeft > 0) return;
    if (rate) FPSEvent.InvokeGuarded(*rate);
    window.Start(samplePeriod);
}

}  // namespace skiff
