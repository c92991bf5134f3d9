#pragma once

#include <functional>

#include "host/base/enum_names.h"

namespace skiff {

/// The settings of a host that keeps a file cache of its own. The runtime's own cache is `WebGLLoadCache`.
class WebGLDiskCache {
public:
    /// Which kinds of resource the host should not keep.
    SKIFF_MEMBER_ENUM(CacheMode, int, AllSave, AllDonotSave, DonotSave_AllUI_Actor_Effect,
                      DonotSave_UIIcon_Actor_Effect, DonotSave_Actor_Effect, DonotSave_Effect);
    SKIFF_MEMBER_ENUM(LoadState, int, None, WaitLoad, Loading);
    using ModeHook = std::function<void(CacheMode cacheMode, float interval, int cacheCount, int maxCountPerFrame)>;

    static void Initialize(bool useInterval);
    /// Drops the wait queues and the counts; the settings stay for the next start.
    static void OnGameStop();
    static void SetDiskCacheModeHook(ModeHook setDiskCacheMode);
    static void SetInterval(CacheMode cacheMode, float interval, int cacheCount, int maxCountPerFrame);
    /// Tells the host the settings again, if it paces its writes.
    static void OnEnterGameScene();

    // The host does the caching, so there is nothing to step here.
    static void OnRoleLevelChange() {}
    static void Update() {}
    static int GetWaitCount();
    static int GetTotalCount();
    /// `WaitLoad` from a start to its stop, and `None` outside a run.
    static LoadState GetSteaLoadState();
};

}  // namespace skiff
