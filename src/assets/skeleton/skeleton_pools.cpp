/*
 * Sets up the pool of skeleton data assets, then registers that same pool with the load front
 * under the same object type.
 */
#include "assets/skeleton/skeleton_pools.h"

#include "assets/load_pools.h"

namespace skiff {

void SkeletonDataAssetPools::Initialize() {
    RAssetPools::Setting setting(RAssetPools::UnloadMemType::Managed);
    setting.loadRequester = LoadRequester::SkeletonPool;
    setting.isLog = false;
    pools.Initialize(RObjectType::SkeletonData, setting);
    RAssetLoadPools::AddBuiltinAssetPool(RObjectType::SkeletonData, pools);
}

}  // namespace skiff
