/*
 * Keeps the disk cache's mode and pacing numbers and passes them to the host through a hook.
 * SetInterval stores new values and sends them at once, and OnEnterGameScene sends the stored ones
 * again if the start asked for that. The hook and the pacing numbers outlive a stop.
 */
#include "loading/cache/disk_cache.h"

#include <array>
#include <deque>
#include <memory>
#include <string>

namespace skiff {
namespace {

constexpr int kWaitQueueCount = 8;
using WaitQueues = std::array<std::deque<std::string>, kWaitQueueCount>;

struct State {
    WebGLDiskCache::ModeHook setDiskCacheMode;
    bool useInterval = false;
    WebGLDiskCache::CacheMode curCacheMode = WebGLDiskCache::CacheMode::AllSave;
    float interval = 1;
    int maxCacheCount = 30;
    int maxCountPerFrame = 6;

    WebGLDiskCache::LoadState steaLoadState = WebGLDiskCache::LoadState::None;
    /// Made by each start, and gone between runs.
    std::unique_ptr<WaitQueues> waitCacheMap;
    /// When the host may fetch the next waiting file. The host paces its own fetches, so nothing here moves it.
    float nextDownloadTime = 0;
    int totalWaitCount = 0;
    int totalDownloadedCount = 0;
} state;

void TellHost() {
    // Without a hook the values are only stored, and nothing reaches the host.
    if (state.setDiskCacheMode)
        state.setDiskCacheMode(state.curCacheMode, state.interval, state.maxCacheCount, state.maxCountPerFrame);
}

}  // namespace

void WebGLDiskCache::Initialize(bool useInterval) {
    state.steaLoadState = LoadState::WaitLoad;
    state.totalWaitCount = 0;
    state.totalDownloadedCount = 0;
    // Each start returns to AllSave but keeps the interval and the limits, and the host isn't told
    // until the next send.
    state.curCacheMode = CacheMode::AllSave;
    state.useInterval = useInterval;
    state.waitCacheMap = std::make_unique<WaitQueues>();
}

void WebGLDiskCache::OnGameStop() {
    state.waitCacheMap.reset();
    state.totalWaitCount = 0;
    state.totalDownloadedCount = 0;
    state.steaLoadState = LoadState::None;
}

int WebGLDiskCache::GetWaitCount() {
    return state.totalWaitCount;
}
int WebGLDiskCache::GetTotalCount() {
    return state.totalDownloadedCount;
}
WebGLDiskCache::LoadState WebGLDiskCache::GetSteaLoadState() {
    return state.steaLoadState;
}

void WebGLDiskCache::SetDiskCacheModeHook(ModeHook setDiskCacheMode) {
    // Setting the hook sends nothing by itself; the host hears at the next SetInterval or scene
    // entry.
    state.setDiskCacheMode = std::move(setDiskCacheMode);
}

void WebGLDiskCache::SetInterval(CacheMode cacheMode, float interval, int cacheCount, int maxCountPerFrame) {
    // Stored before the host is told, because TellHost reads the shared state.
    state.curCacheMode = cacheMode;
    state.interval = interval;
    state.maxCacheCount = cacheCount;
    state.maxCountPerFrame = maxCountPerFrame;
    TellHost();
}

void WebGLDiskCache::OnEnterGameScene() {
    if (state.useInterval) TellHost();
}

}  // namespace skiff
