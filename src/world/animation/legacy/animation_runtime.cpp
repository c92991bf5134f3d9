/*
 * Plays one clip at a time from a set keyed by name, through a single clip runtime that is kept
 * from one play to the next. Initialize comes first, since it takes the node table that PlayClip
 * fills and passes on. Both Play overloads end in PlayClip, and Update does nothing until one of
 * them has found a clip. Clear hands the clip runtime, the node table and the default clip's
 * reference back, after which the object can be initialized again.
 */
#include "world/animation/legacy/animation_runtime.h"

#include "assets/animation_pools.h"
#include "core/containers/object_pool.h"
#include "object/com.h"
#include "world/animation/animator/controller_data.h"
#include "world/animation/clips/clip_runtime.h"

namespace skiff {
namespace {

ObjectPool<RGUIAnimationRuntime>& RuntimeAnimationsPool() {
    // Never destroyed: components give their runtimes back while the process exits.
    static auto* const pool = new ObjectPool<RGUIAnimationRuntime>(&RGUIAnimationRuntime::Clear);
    return *pool;
}

}  // namespace

RGUIAnimationRuntime* RGUIAnimators::CreateAnimationRuntime() {
    return RuntimeAnimationsPool().Get();
}

void RGUIAnimators::ReleaseAnimationRuntime(RGUIAnimationRuntime* runtime) {
    RuntimeAnimationsPool().Release(runtime);
}

// Expects a new or cleared runtime: the default clip and the node table are overwritten here
// without giving earlier ones back.
void RGUIAnimationRuntime::Initialize(RGUICom* owner, std::string_view abName, std::string_view assetName, int mode,
                                      bool autoPlay) {
    animation = owner;
    wrapMode = mode;
    defaultAbName = abName;
    defalutAssetName = assetName;
    if (!abName.empty() && !assetName.empty())
        defaultClip = static_cast<RGUIAnimationClip*>(RGUIAnimationClipPools::Instance().TryGetClip(abName, assetName));
    isAutoPlay = autoPlay;
    targetNodes = RGUIAnimators::TakeNodeDic();
}

void RGUIAnimationRuntime::Awake() {
    if (isAutoPlay) Play();
}

void RGUIAnimationRuntime::Play() {
    const Ref<RGUIAnimationClip>& clip = defaultClip ? defaultClip : firstClip;
    if (!clip) return;
    PlayClip(clip);
    rguiClip->JumpToFrame(0);
}

void RGUIAnimationRuntime::Play(std::string_view name) {
    if (name.empty()) return;
    // A name that was added with a null clip is treated like an unknown one, and the clip playing
    // now goes on.
    const auto found = clipDict.find(name);
    if (found != clipDict.end() && found->second) PlayClip(found->second);
}

void RGUIAnimationRuntime::PlayClip(const Ref<RGUIAnimationClip>& clip) {
    isPlaying = true;
    if (!rguiClip) rguiClip = RGUIAnimationClips::TakeRuntime();
    // The runtime holds no clip reference: the names stay empty, so clearing it gives none back.
    rguiClip->Clear();
    rguiClip->Initialize(clip);
    rguiClip->SetOverrideWrapMode(wrapMode);
    // The search has to come before the table is handed over, so that the clip's nodes are in it.
    // Without an owner node the table is passed on as it stands.
    if (RGUINode* root = animation ? animation->GetNode() : nullptr) targetNodes->Search(*clip, *root);
    rguiClip->SetTargetNodes(targetNodes);
}

void RGUIAnimationRuntime::Update(float deltaTime) {
    if (isPlaying && rguiClip) rguiClip->EvaluateAnimation(deltaTime, 1);
}

void RGUIAnimationRuntime::AddClip(Ref<RGUIAnimationClip> clip, std::string_view clipName) {
    // Must run before the insertion, which makes the map non-empty and may move the clip away.
    if (clipDict.empty()) firstClip = clip;
    clipDict.try_emplace(std::string(clipName), std::move(clip));
}

void RGUIAnimationRuntime::Clear() {
    clipDict.clear();
    isPlaying = false;
    isAutoPlay = false;
    if (rguiClip) RGUIAnimationClips::ReturnRuntime(std::exchange(rguiClip, nullptr));
    // Only a default clip that was really obtained is released, and under the names stored with
    // it, so this has to precede the clearing of those names.
    if (std::exchange(defaultClip, nullptr))
        RGUIAnimationClipPools::Instance().ReleaseClip(defaultAbName, defalutAssetName);
    firstClip = nullptr;
    wrapMode = 0;
    defaultAbName.clear();
    defalutAssetName.clear();
    animation = nullptr;
    if (targetNodes) RGUIAnimators::ReturnNodeDic(std::exchange(targetNodes, nullptr));
}

}  // namespace skiff
