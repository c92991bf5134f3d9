/*
 * Loads the clips of several `RGUIAnimation` components and starts them together, keeping their
 * renderers hidden until the last clip has arrived. Linking resolves the record's entries, the
 * first enable turns them into a load list, and `OnUpdate` polls the clip pools until that list is
 * complete, then adds the clips, shows the renderers and plays. Later enables replay at once.
 * Entries marked as GPU skin also start a layer of the one linked `RGUIGPUSkinAnimationPlayer`.
 * `OnDestroyInNodeTree` hands the clips back and must run before `Release`, which just empties the
 * list.
 */
#include "world/animation/legacy/animation_attach.h"

#include "assets/animation_pools.h"
#include "host/base/log.h"
#include "host/scene/game_object.h"
#include "loading/database.h"
#include "loading/string_pool.h"
#include "object/entity.h"
#include "object/node.h"
#include "object/runners.h"
#include "render/components/renderer.h"
#include "world/animation/gpuskin/ui_player.h"
#include "world/animation/legacy/animation.h"

namespace skiff {
namespace {

/// The bundle of the UI's own clips, which a view cannot show without.
constexpr std::string_view kUiAnimBundle = "anims/ui_anim";

}  // namespace

void RGUIAnimationAttach::ReadInPool(int index) {
    const Item& item = RGUIAnimationAttachComDataPool::GetItem(*this, index);
    // Points at the record's own list instead of copying it, so the pool's record has to outlive
    // the use in `OnLinkInNodeTree`.
    animationDatas = &item.animations;
    gpuskinLinkIDs = item.gpuSkinAnimationPlayerLinID;
}

void RGUIAnimationAttach::OnLinkInNodeTree() {
    animationLayerDic.clear();
    animations.clear();
    if (!animationDatas) return;
    int nextLayer = 0;
    for (const AnimationAttachAnimationItem& data : *animationDatas) {
        AnimationItem& item = animations.emplace_back();
        item.animation = node->GetLinkCom<RGUIAnimation>(data.animationLinkId);
        item.defaultNameId = data.defaultNameId;
        item.clips = data.clips;
        item.isGPUSkin = data.isGPUSkin;
        for (const int16_t linkId : data.rendererLinkIds) {
            const RGUINode* linked = node->GetLinkEntityNode(linkId);
            // A missing link still adds an empty handle, which `SetRenderersHidden` skips.
            item.renderers.emplace_back(linked ? linked->GetEntity()->TryGetRendererCom<RGUIRenderer>() : nullptr);
        }
        if (data.isGPUSkin) {
            isGPUSkin = true;
            // Layers count GPU-skin entries only: for plain, skin, skin the last two get layers 0
            // and 1. An entry whose animation is missing still uses up a number, so those after it
            // keep their layer.
            animationLayerDic[item.animation.Get()] = nextLayer++;
        }
    }
    if (!isGPUSkin) return;
    animationPlayer = node->GetLinkCom<RGUIGPUSkinAnimationPlayer>(gpuskinLinkIDs);
    if (!node->GetLinkEntityNode(gpuskinLinkIDs))
        Log::Error("RGUIGPUSkinAnimationPlayer link为空!!  gpuskinLinkIDs : {0}  abName : {1} assetName : {2}",
                   gpuskinLinkIDs, node->GetEntity()->GetAbName(), node->GetEntity()->GetAssetName());
}

void RGUIAnimationAttach::OnEnableInNodeTree() {
    if (!isInitialized) {
        // An enable that comes while clips are still loading takes neither branch; it just resumes
        // polling, and `OnUpdate` plays once the list is complete.
        Initialize();
    } else if (allClipLoadState == LoadState::Loaded) {
        PlayAll(false);
    }
    RGUIRunners::AddUpdate(this);
}

void RGUIAnimationAttach::OnDisableInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
}

void RGUIAnimationAttach::Initialize() {
    isInitialized = true;
    loadClipList.clear();
    for (int i = 0; i < std::ssize(animations); ++i) {
        AnimationItem& item = animations[i];
        item.defaultName = StringPool::GetString(item.defaultNameId, true);
        if (!item.animation) {
            Log::Error("[AnimationAttach] Animation missing {0}", GetGameObject()->GetName());
            continue;
        }
        for (const AnimationClipItem& clip : item.clips) {
            const auto path = WebGLDatabase::GuidToPath(clip.guidStrId);
            // A guid without a path gets no list item, so it cannot hold up the other clips.
            if (!path) continue;
            LoadClipItem& load = loadClipList.emplace_back();
            load.abName = path->abName;
            load.assetName = path->assetName;
            load.loadPriority = load.abName == kUiAnimBundle ? LoadPriority::Sync : LoadPriority::Normal;
            load.clipName = StringPool::GetString(clip.nameStrId, true);
            // An index into `animations`, which `AddClips` uses to find the owner again; the
            // entries must not be reordered after this.
            load.inAnimationIndex = i;
            // Recorded once because it selects the pool twice, for loading and for giving back,
            // and both must agree.
            load.isHostAnimation = item.animation->IsHostAnimation();
        }
    }
    SetRenderersHidden(true);
}

void RGUIAnimationAttach::SetRenderersHidden(bool isHidden) {
    for (const AnimationItem& item : animations) {
        for (const Handle<RGUIRenderer>& renderer : item.renderers) {
            if (renderer) renderer->SetForceRenderingOff(isHidden, RGUIRenderer::RenderingReason::Anim);
        }
    }
}

void RGUIAnimationAttach::OnUpdate() {
    if (!isInitialized || allClipLoadState == LoadState::Loaded) return;
    bool isAllLoaded = true;
    for (LoadClipItem& item : loadClipList) {
        // A loaded clip is not requested again, so each item pairs with the single `ReleaseClip`
        // in `OnDestroyInNodeTree`.
        if (item.loadState == LoadState::Loaded) continue;
        if (item.isHostAnimation) {
            host::Object* clip =
                AnimationClipPools::Instance().TryGetOrLoadClip(item.abName, item.assetName, item.loadPriority, true);
            item.clip = dynamic_cast<host::AnimationClip*>(clip);
            // Tests the asset as the pool returned it, not the cast result, so an asset of another
            // type still counts as loaded and does not block the rest.
            if (clip) item.loadState = LoadState::Loaded;
        } else {
            RObject* clip = RGUIAnimationClipPools::Instance().TryGetOrLoadClip(item.abName, item.assetName,
                                                                                item.loadPriority, true);
            item.rclip = dynamic_cast<RGUIAnimationClip*>(clip);
            if (clip) item.loadState = LoadState::Loaded;
        }
        // The loop does not stop at the first pending clip, so all loads are requested in the same
        // frame. An empty list leaves this true, and the first update shows and plays straight
        // away.
        isAllLoaded = isAllLoaded && item.loadState == LoadState::Loaded;
    }
    if (!isAllLoaded) return;
    allClipLoadState = LoadState::Loaded;
    // Clips go in before `PlayAll`, which looks up the default clip by name.
    AddClips();
    SetRenderersHidden(false);
    PlayAll(true);
}

void RGUIAnimationAttach::AddClips() {
    for (const LoadClipItem& item : loadClipList) {
        RGUIAnimation* animation = animations[item.inAnimationIndex].animation.Get();
        if (!animation) continue;
        if (item.isHostAnimation) {
            animation->AddClip(item.clip, item.clipName);
        } else {
            animation->AddClip(item.rclip, item.clipName);
        }
    }
}

void RGUIAnimationAttach::PlayAll(bool isAfterLoading) {
    for (const AnimationItem& item : animations) {
        RGUIAnimation* animation = item.animation.Get();
        if (!animation) continue;
        // `Play()` without a name uses the host's default clip, so that is set once, right after
        // loading; replays on later enables find it already in place.
        if (isAfterLoading && animation->IsHostAnimation())
            animation->SetHostClip(animation->GetHostClip(item.defaultName));
        animation->Play();
        if (!isGPUSkin || !animationPlayer) continue;
        const int layer = GetLayerIndex(animation);
        // A plain entry has layer -1 and plays only its own animation, even when others in the
        // list are GPU skin.
        if (layer >= 0) animationPlayer->PlayState(layer, item.defaultName);
    }
}

int RGUIAnimationAttach::GetLayerIndex(const RGUIAnimation* animation) const {
    const auto found = animationLayerDic.find(animation);
    return found == animationLayerDic.end() ? -1 : found->second;
}

void RGUIAnimationAttach::OnDestroyInNodeTree() {
    if (!isInitialized) return;
    isInitialized = false;
    for (const LoadClipItem& item : loadClipList) {
        // Items still loading are not given back, only those whose clip the pool has delivered.
        if (item.loadState != LoadState::Loaded) continue;
        if (item.isHostAnimation) {
            AnimationClipPools::Instance().ReleaseClip(item.abName, item.assetName);
        } else {
            RGUIAnimationClipPools::Instance().ReleaseClip(item.abName, item.assetName);
        }
    }
    loadClipList.clear();
}

void RGUIAnimationAttach::Release() {
    RGUIRunners::RemoveUpdate(this);
    animations.clear();
    loadClipList.clear();
    animationDatas = nullptr;
    // Without this reset a reused component would return early from `OnUpdate` and never load its
    // new clips.
    allClipLoadState = LoadState::None;
    isInitialized = false;
    isGPUSkin = false;
    gpuskinLinkIDs = 0;
    animationLayerDic.clear();
    animationPlayer = nullptr;
}

void RGUIAnimationAttach::GetInspectorInfo(InspectorInfo& info) const {
    info = {};
    for (const AnimationItem& item : animations) {
        InspectorInfo::Animation& shown =
            info.animations.emplace_back(item.animation.Get(), item.defaultName, item.clips);
        // Empty handles are passed on as null, so positions match the record's renderer links.
        for (const Handle<RGUIRenderer>& renderer : item.renderers) shown.renderers.push_back(renderer.Get());
    }
}

}  // namespace skiff
