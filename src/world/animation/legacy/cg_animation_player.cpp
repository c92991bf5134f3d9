/*
 * Shows clips by state name and lets the caller set their time, for playback driven from outside.
 * ReadInPool fills the table of states and takes one node table that all their clip runtimes
 * share. CGShow goes through PlayState to PrepareCurrentClip, which loads a clip on first use, and
 * CGProgress then samples the current clip. Release returns the clip runtimes and the node table.
 */
#include "world/animation/legacy/cg_animation_player.h"

#include <cmath>

#include "assets/animation_pools.h"
#include "world/animation/animator/controller_data.h"
#include "world/animation/clips/clip_runtime.h"

namespace skiff {
namespace {

constexpr int kOnce = 1;

}  // namespace

void RGUICGAnimationPlayer::ReadInPool(int index) {
    const Item& item = RGUICGAnimationPlayerComDataPool::GetItem(*this, index);
    // When two records share an asset name, the first one stays.
    for (const ClipItem& clip : item.clips)
        clipDic.try_emplace(rguiData->GetString(clip.clipAssetNameStrId),
                            CGClipItem{rguiData->GetString(clip.clipAbNameStrId)});
    targetNodes = RGUIAnimators::TakeNodeDic();
}

void RGUICGAnimationPlayer::Release() {
    for (auto& [name, clip] : clipDic)
        if (clip.runtimeClip) RGUIAnimationClips::ReturnRuntime(clip.runtimeClip);
    clipDic.clear();
    if (targetNodes) RGUIAnimators::ReturnNodeDic(std::exchange(targetNodes, nullptr));
    // This pointed at one of the runtimes just returned, so it must not outlive them.
    currClip = nullptr;
    currentAssetName.clear();
    cgEnable = false;
}

void RGUICGAnimationPlayer::CGShow(std::string_view stateName, float progress) {
    if (cgEnable) return;
    cgEnable = true;
    PlayState(stateName, progress);
}

void RGUICGAnimationPlayer::CGProgress(std::string_view stateName, float progress, float t) {
    if (!cgEnable) return;
    // Once a clip is current the state name is ignored here; changing state takes PlayState.
    // Without a clip, each call tries the load again.
    if (currClip) {
        const float length = currClip->GetLength();
        // Rounding down wraps negative times too: with a length of 2, t = 5 gives 5 - 2 * 2 = 1,
        // and t = -0.5 gives -0.5 + 2 = 1.5. A clip of no length is sampled at 0, which avoids the
        // division.
        currClip->SetWrappedTime(length > 0 ? t - length * std::floor(t / length) : 0);
        currClip->UpdateCurves();
    } else if (!stateName.empty()) {
        PlayState(stateName, progress);
    }
}

void RGUICGAnimationPlayer::PlayState(std::string_view stateName, float progress) {
    // Asking for the current state again does not move it to the new progress; the next CGProgress
    // sets its time.
    if (currClip && currentAssetName == stateName) return;
    RGUIAnimationClipRuntime* clip = PrepareCurrentClip(stateName);
    if (!clip) return;
    currClip = clip;
    currentAssetName = stateName;
    clip->SetOverrideWrapMode(kOnce);
    clip->JumpToFrame(progress);
}

RGUIAnimationClipRuntime* RGUICGAnimationPlayer::PrepareCurrentClip(std::string_view stateName) {
    if (stateName.empty()) return nullptr;
    const auto found = clipDic.find(stateName);
    if (found == clipDic.end()) return nullptr;
    CGClipItem& entry = found->second;
    if (entry.runtimeClip) return entry.runtimeClip;
    Ref<RGUIAnimationClip> clip = static_cast<RGUIAnimationClip*>(
        RGUIAnimationClipPools::Instance().TryGetOrLoadClip(entry.abName, stateName, LoadPriority::RenderSync, true));
    // The entry stays without a runtime, so a later call asks for the clip again.
    if (!clip) return nullptr;
    RGUIAnimationClipRuntime* runtime = RGUIAnimationClips::TakeRuntime();
    runtime->Initialize(clip);
    runtime->speed = 1;
    // So that giving the runtime back releases the clip reference taken above.
    runtime->abName = entry.abName;
    runtime->assetName = stateName;
    if (RGUINode* root = GetNode()) targetNodes->Search(*clip, *root);
    runtime->SetTargetNodes(targetNodes);
    entry.runtimeClip = runtime;
    return runtime;
}

}  // namespace skiff
