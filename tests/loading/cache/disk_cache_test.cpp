/*
 * Registers a recording hook and checks how often the disk cache's settings reach the host, then
 * follows the load state from start to stop. The class is static, so each test leaves it stopped
 * or without its hook.
 */
#include "loading/cache/disk_cache.h"

#include <gmock/gmock.h>

#include <tuple>
#include <vector>

namespace skiff::test {
namespace {

using CacheMode = WebGLDiskCache::CacheMode;

TEST(HostDiskCache, TellsTheHostItsSettingsAndAgainInTheGameSceneWhenItPacesWrites) {
    using Told = std::tuple<CacheMode, float, int, int>;
    std::vector<Told> told;
    WebGLDiskCache::SetDiskCacheModeHook([&](CacheMode mode, float interval, int cacheCount, int maxCountPerFrame) {
        told.emplace_back(mode, interval, cacheCount, maxCountPerFrame);
    });
    for (const bool useInterval : {false, true}) {
        told.clear();
        WebGLDiskCache::Initialize(useInterval);
        WebGLDiskCache::SetInterval(CacheMode::DonotSave_Effect, 2.5f, 40, 3);
        WebGLDiskCache::OnEnterGameScene();
        const Told settings{CacheMode::DonotSave_Effect, 2.5f, 40, 3};
        // One report is expected without pacing and two equal ones with it, so the later report
        // must repeat all four settings unchanged.
        EXPECT_EQ(told, std::vector<Told>(useInterval ? 2 : 1, settings)) << useInterval;
    }
    // The hook refers to a local vector and must be gone before the test returns.
    WebGLDiskCache::SetDiskCacheModeHook(nullptr);
}

TEST(HostDiskCache, IsWaitingFromAStartToItsStopWithNothingCounted) {
    using LoadState = WebGLDiskCache::LoadState;
    for (int run = 0; run < 2; ++run) {
        WebGLDiskCache::Initialize(run == 1);
        EXPECT_EQ(WebGLDiskCache::GetSteaLoadState(), LoadState::WaitLoad) << run;
        EXPECT_EQ(WebGLDiskCache::GetWaitCount(), 0);
        EXPECT_EQ(WebGLDiskCache::GetTotalCount(), 0);
        WebGLDiskCache::OnGameStop();
        EXPECT_EQ(WebGLDiskCache::GetSteaLoadState(), LoadState::None) << run;
    }
}

}  // namespace
}  // namespace skiff::test
