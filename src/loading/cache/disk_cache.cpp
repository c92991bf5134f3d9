#include "loading/cache/disk_cache.h"

namespace skiff {
namespace {

struct State {
    WebGLDiskCache::ModeHook setDiskCacheMode;
    bool useInterval = false;
    WebGLDiskCache::CacheMode curCacheMode = WebGLDiskCache::CacheMode::AllSave;
    float interval = 1;
    int maxCacheCount = 30;
    int maxCountPerFrame = 6;
} state;

void TellHost() {
    if (state.setDiskCacheMode)
        state.setDiskCacheMode(state.curCacheMode, state.interval, state.maxCacheCount, state.maxCountPerFrame);
}

}  // namespace

void WebGLDiskCache::Initialize(bool useInterval) {
    state.useInterval = useInterval;
    state.curCacheMode = CacheMode::AllSave;
}

void WebGLDiskCache::SetDiskCacheModeHook(ModeHook setDiskCacheMode) {
    state.setDiskCacheMode = std::move(setDiskCacheMode);
}

void WebGLDiskCache::SetInterval(CacheMode cacheMode, float interval, int cacheCount, int maxCountPerFrame) {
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
