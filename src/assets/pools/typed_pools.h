#pragma once

#include "assets/pools/host_pools.h"
#include "assets/pools/object_pools.h"
#include "core/singleton.h"

namespace skiff {

/// The singleton that owns the pool of one type of asset. Its `Initialize` sets the pool up and registers it with the
/// load front, so that requests from scripts share it.
template <class Self, class Pools>
class TypedPools : public Singleton<Self> {
public:
    void Update() { pools.Update(); }
    void OnGameStop() { pools.Destroy(); }

    void TryChangeLoadPriority(std::string_view bundleName, std::string_view assetName, LoadPriority loadPriority) {
        pools.TryChangeLoadPriority(bundleName, assetName, loadPriority);
    }
    void TryCancleLoadAsset(std::string_view bundleName, std::string_view assetName) {
        pools.TryCancleLoadAsset(bundleName, assetName);
    }

    Pools pools;
};

/// The tighter budget of clips and atlases, which are slow to read.
inline void UseTightBudget(AssetPoolBase::CommonSetting& setting) {
    setting.maxTotalLoadCountInFrame = 7;
    setting.maxLoadCountInFrames = {1, 1, 3, 5, 8};
}

}  // namespace skiff
