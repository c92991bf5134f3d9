#include "assets/animation_pools.h"

#include "assets/load_pools.h"

namespace skiff {
namespace {

Ref<host::Object> RefuseAnimation(host::AssetStream&, host::AssetBundle&) {
    throw host::DamagedAsset("the host cannot read animation assets");
}

}  // namespace

const host::AssetType kAnimationClipType{"animationclip", RefuseAnimation};
const host::AssetType kAvatarType{"avatar", RefuseAnimation};
const host::AssetType kPlayableAssetType{"playable", RefuseAnimation};

void AnimationClipPools::Initialize() {
    WebGLAssetPools::Setting setting;
    setting.loadRequester = LoadRequester::AnimationPool;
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

void AvatarPools::Initialize() {
    WebGLAssetPools::Setting setting;
    setting.loadRequester = LoadRequester::AvatarPool;
    pools.Initialize(&kAvatarType, setting);
    AssetLoadPools::AddBuiltinAssetPool(&kAvatarType, pools);
}

}  // namespace skiff
