/*
 * Routes each call to one of two clip backends, which `ReadInPool` picks once and
 * `useHostAnimation` remembers. On the host path this component only configures and forwards, so
 * it never joins the update list; on the runtime path, enabling adds it there and `OnUpdate` steps
 * the runtime by the frame's delta time. `Release` undoes either path and clears the fields, so
 * the next `ReadInPool` starts clean.
 */
#include "world/animation/legacy/animation.h"

#include "assets/animation_pools.h"
#include "assets/load_pools.h"
#include "core/scheduling/frame_time.h"
#include "host/animation/animation.h"
#include "host/scene/game_object.h"
#include "object/com_core.h"
#include "object/runners.h"
#include "world/animation/animator/controller_data.h"
#include "world/animation/legacy/animation_runtime.h"

namespace skiff {

void RGUIAnimation::ReadInPool(int index) {
    const Item& item = RGUIAnimationComDataPool::GetItem(*this, index);
    const std::string& abName = rguiData->GetString(item.clipAbNameStrId);
    const std::string& assetName = rguiData->GetString(item.clipAssetNameStrId);
    if (!item.isUIAnimation) {
        // Only a record that is not a UI animation, with `isUseRAnimator` off, stays on the host;
        // with the switch on it falls through to the runtime below.
        useHostAnimation = !RGUICore::isUseRAnimator;
        if (useHostAnimation) {
            animation = GetGameObject()->GetComponent<host::Animation>();
            // `useHostAnimation` stays true here with no backend at all, so later calls to `Play`,
            // `AddClip` and `SetHostClip` do nothing.
            if (!animation) return;
            animation->SetEnabled(isEnabled);
            if (!abName.empty() && !assetName.empty()) {
                animationClip = AssetLoadPools::TryGetAsset(abName, assetName, &kAnimationClipType);
                if (auto* clip = dynamic_cast<host::AnimationClip*>(animationClip)) {
                    // Registered under the clip's own name, because `Release` removes it by that
                    // name.
                    animation->AddClip(clip, clip->GetName());
                    animation->SetClip(clip);
                }
            }
            animation->SetPlayAutomatically(item.playAutomatically);
            animation->SetCullingType(static_cast<host::AnimationCullingType>(item.cullingType));
            animation->SetWrapMode(static_cast<WrapMode>(item.wrapMode));
            return;
        }
    }
    useHostAnimation = false;
    // The host animation must not animate the node beside the runtime.
    if (item.isUIAnimation && !RGUICore::isUseRAnimator) {
        if (auto* host = GetGameObject()->GetComponent<host::Animation>()) host->SetEnabled(false);
    }
    runtimeAnimation = RGUIAnimators::CreateAnimationRuntime();
    runtimeAnimation->Initialize(this, abName, assetName, item.wrapMode, item.playAutomatically);
}

void RGUIAnimation::OnAwakeInNodeTree() {
    if (runtimeAnimation) runtimeAnimation->Awake();
}

void RGUIAnimation::OnEnableInNodeTree() {
    if (runtimeAnimation) RGUIRunners::AddUpdate(this);
}

void RGUIAnimation::OnDisableInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
}

void RGUIAnimation::OnUpdate() {
    if (runtimeAnimation) runtimeAnimation->Update(SRPTime::GetDeltaTime());
}

void RGUIAnimation::Release() {
    RGUIRunners::RemoveUpdate(this);
    useHostAnimation = false;
    // The member is emptied before the runtime goes back, so nothing can reach it through this
    // component afterwards.
    if (RGUIAnimationRuntime* runtime = std::exchange(runtimeAnimation, nullptr))
        RGUIAnimators::ReleaseAnimationRuntime(runtime);
    if (const Ref<host::Animation> host = std::exchange(animation, nullptr)) {
        host->Stop();
        // The clip's name is read from the asset, so the host must let go of the clip before the
        // asset is released below.
        if (auto* clip = dynamic_cast<host::AnimationClip*>(animationClip)) host->RemoveClip(clip->GetName());
        host->SetClip(nullptr);
    }
    // Also covers an asset that was loaded but is not a host clip: it was never added, yet still
    // has to be returned.
    if (host::Object* clip = std::exchange(animationClip, nullptr)) AssetLoadPools::ReleaseInObj(clip);
}

host::Component* RGUIAnimation::GetComponent() const {
    return animation.Get();
}

void RGUIAnimation::Play(std::string_view name) {
    if (!useHostAnimation) {
        if (runtimeAnimation) runtimeAnimation->Play(name);
    } else if (animation) {
        animation->Play(name);
    }
}

void RGUIAnimation::Play() {
    if (!useHostAnimation) {
        if (runtimeAnimation) runtimeAnimation->Play();
    } else if (animation) {
        animation->Play();
    }
}

// Both overloads test their own backend's pointer rather than the flag, so a clip meant for the
// other backend is dropped.
void RGUIAnimation::AddClip(Ref<RGUIAnimationClip> clip, std::string_view clipName) {
    if (runtimeAnimation) runtimeAnimation->AddClip(std::move(clip), clipName);
}

void RGUIAnimation::AddClip(Ref<host::AnimationClip> clip, std::string_view clipName) {
    if (animation) animation->AddClip(std::move(clip), clipName);
}

// Null on the runtime path, and also when the host component was not found.
host::AnimationClip* RGUIAnimation::GetHostClip(std::string_view clipName) const {
    return useHostAnimation && animation ? animation->GetClip(clipName) : nullptr;
}

void RGUIAnimation::SetHostClip(Ref<host::AnimationClip> clip) {
    if (useHostAnimation && animation) animation->SetClip(std::move(clip));
}

}  // namespace skiff
