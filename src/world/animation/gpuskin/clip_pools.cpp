/*
 * Sets up the curve clip pool with managed-memory unloading and a tight budget, then registers it
 * with the load front under its object type.
 */
#include "world/animation/gpuskin/clip_pools.h"

#include "assets/load_pools.h"

namespace skiff {

void RGUIGPUSkinAnimationClipPools::Initialize() {
    RAssetPools::Setting setting(RAssetPools::UnloadMemType::Managed);
    setting.loadRequester = LoadRequester::GPUSkinAnimClipPool;
    UseTightBudget(setting);
    pools.Initialize(RObjectType::GPUSkinAnimationClip, setting);
    RAssetLoadPools::AddBuiltinAssetPool(RObjectType::GPUSkinAnimationClip, pools);
}

}  // namespace skiff
