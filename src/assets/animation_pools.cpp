/*
 * Sets up the pools for animation clips, in the host's and the engine's form, and for avatars.
 * Each `Initialize` fills a setting, starts its pools with it and only then registers them as the
 * builtin pool for their type.
 */
#include "assets/animation_pools.h"

#include "assets/load_pools.h"
#include "host/animation/avatar.h"
#include "host/animation/clip.h"
#include "host/animation/controller.h"
#include "host/timeline/timeline_asset.h"

namespace skiff {

// References, so `&kAnimationClipType` is the address of the host's own type object, not of a
// copy.
const host::AssetType& kAnimationClipType = host::AnimationClip::kAssetType;
const host::AssetType& kAvatarType = host::Avatar::kAssetType;
const host::AssetType& kPlayableAssetType = host::TimelineAsset::kAssetType;
const host::AssetType& kAnimatorControllerType = host::AnimatorController::kAssetType;

void AnimationClipPools::Initialize() {
    WebGLAssetPools::Setting setting;
    setting.loadRequester = LoadRequester::AnimationPool;
    // Has to come before `pools.Initialize`, which receives the setting.
    UseTightBudget(setting);
    pools.Initialize(&kAnimationClipType, setting);
    AssetLoadPools::AddBuiltinAssetPool(&kAnimationClipType, pools);
}

void RGUIAnimationClipPools::Initialize() {
    RAssetPools::Setting setting(RAssetPools::UnloadMemType::Managed);
    setting.loadRequester = LoadRequester::RGUIAnimationPool;
    UseTightBudget(setting);
    pools.Initialize(RObjectType::AnimationClip, setting);
    RAssetLoadPools::AddBuiltinAssetPool(RObjectType::AnimationClip, pools);
}

// Unlike the clip pools, keeps the setting's default budget.
void AvatarPools::Initialize() {
    WebGLAssetPools::Setting setting;
    setting.loadRequester = LoadRequester::AvatarPool;
    pools.Initialize(&kAvatarType, setting);
    AssetLoadPools::AddBuiltinAssetPool(&kAvatarType, pools);
}

}  // namespace skiff
