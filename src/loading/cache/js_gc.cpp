/*
 * Adds up the bytes that downloads and graphics buffers report, and calls back into a script host
 * once enough bytes or enough time have gathered since the last collection. The reports only raise
 * counters; the decision falls in `Update`, which does nothing unless the device counts as low on
 * memory.
 */
#include "loading/cache/js_gc.h"

#include "core/scheduling/frame_time.h"
#include "host/base/numeric.h"
#include "host/scene/scene.h"
#include "loading/cache/memory_pressure.h"

namespace skiff {
namespace {

constexpr int kMiB = 1024 * 1024;
constexpr float kMinGCTime = 5;
constexpr int kLowestGcInterval = 10;
constexpr int kLowestGcMemThreshold = 80 * kMiB;
constexpr int kFailedDownloadSize = 512000;
constexpr double kMillionths = 1e6;

struct State {
    std::function<void()> startAction;
    std::function<void(int)> triggerGCAction;
    int gcInterval = 60;
    int gcMemThreshold = 125 * kMiB;

    /// Downloaded, or sent to graphics buffers, since the last collection; and each of the two on its own.
    int64_t totalAllocateMem = 0;
    int64_t allocateGlBufferMem = 0;
    int64_t allocateDownloadBufferMem = 0;
    float lastGCTime = 0;
    int gcCount = 0;
    float gcTime = 0;
} state;

// The share is worked out before the counters are cleared, and the callback comes last, so bytes
// that it reports count toward the next round. 100 MiB against a threshold of 125 MiB is passed on
// as 800000.
void TriggerGC() {
    // A script may set the threshold to 0; the share is then out of range and goes as the least integer.
    const int share = RoundToInt(static_cast<double>(state.totalAllocateMem) / state.gcMemThreshold * kMillionths);
    ++state.gcCount;
    state.gcTime = SRPTime::GetFrameTime() - state.lastGCTime;
    state.lastGCTime = SRPTime::GetFrameTime();
    state.totalAllocateMem = state.allocateGlBufferMem = state.allocateDownloadBufferMem = 0;
    if (state.triggerGCAction) state.triggerGCAction(share);
}

}  // namespace

void WebGLJSGC::Initialize(std::function<void()> startAction, std::function<void(int)> triggerGCAction) {
    // Replaces limits that were set earlier, so on such devices a caller's own limits must be set
    // after this.
    if (WebGLMemory::memoryCapacity == MemoryCapacity::Lowest) SetGcThreshold(kLowestGcMemThreshold, kLowestGcInterval);
    state.startAction = std::move(startAction);
    state.triggerGCAction = std::move(triggerGCAction);
    state.totalAllocateMem = state.allocateGlBufferMem = state.allocateDownloadBufferMem = 0;
    // Starts the clock that `Update` measures from, and needs the callback to be stored already.
    TriggerGC();
}

void WebGLJSGC::Update() {
    if (!WebGLMemory::IsLowCapacity()) return;
    const float elapsed = SRPTime::GetFrameTime() - state.lastGCTime;
    // Bytes alone cannot trigger two collections within 5 seconds, while the interval needs no
    // bytes. With the defaults, 125 MiB reached after 3 seconds waits for the fifth, and a quiet
    // game collects at 60.
    if ((state.totalAllocateMem >= state.gcMemThreshold && elapsed >= kMinGCTime) ||
        elapsed >= static_cast<float>(state.gcInterval))
        TriggerGC();
}

void WebGLJSGC::SetGcThreshold(int gcMemThreshold, int gcInterval) {
    state.gcMemThreshold = gcMemThreshold;
    state.gcInterval = gcInterval;
}

void WebGLJSGC::OnDownloadComplete(bool isSucc, int downloadSize) {
    // The size reported for a failed download is ignored, and a fixed amount is counted in its
    // place.
    const int size = isSucc ? downloadSize : kFailedDownloadSize;
    state.allocateDownloadBufferMem += size;
    state.totalAllocateMem += size;
}

void WebGLJSGC::OnRecordGLBufferData(int glBufferDataSize) {
    state.allocateGlBufferMem += glBufferDataSize;
    state.totalAllocateMem += glBufferDataSize;
}

void WebGLJSGC::OnEnterGameScene() {
    if (!WebGLMemory::IsLowCapacity()) return;
    host::Scene::UnloadUnusedAssets();
    if (state.startAction) state.startAction();
}

int WebGLJSGC::GetGcCount() {
    return state.gcCount;
}
float WebGLJSGC::GetGcTime() {
    return state.gcTime;
}

}  // namespace skiff
