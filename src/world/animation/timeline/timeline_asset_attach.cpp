/*
 * Loads a cut-scene's timeline and the clips and textures its tracks need, then fills them into
 * the director below the node. Enabling builds a list of distinct assets; each update polls the
 * unfinished ones and requests the timeline once. When the timeline has come and no asset is still
 * loading, ApplyAllAssets binds scene objects and fills tracks, matching them to the record by
 * position. What was loaded is given back when the node is destroyed. This loading applies to
 * asset bundles only; otherwise the template's own timeline stays.
 */
#include "world/animation/timeline/timeline_asset_attach.h"

#include <algorithm>

#include "assets/animation_pools.h"
#include "assets/load_pools.h"
#include "core/logs.h"
#include "core/system_infos.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "host/timeline/director.h"
#include "loading/database.h"
#include "loading/string_pool.h"
#include "object/com_core.h"
#include "object/node.h"
#include "object/runners.h"
#include "render/batch/batch_engine.h"
#include "world/animation/animator/controller_data.h"
#include "world/animation/gpuskin/clip_pools.h"
#include "world/animation/timeline/timeline_tracks.h"

namespace skiff {
namespace {

constexpr LoadPriority kLoadPriority = LoadPriority::WxSync;

// Joins both names into one map key: cg and run give cg/run. Initialize and ItemOf must build it
// alike, or lookups miss.
std::string NameKey(std::string_view abName, std::string_view assetName) {
    return Format("{0}/{1}", abName, assetName);
}

bool IsCustom(const host::TrackAsset& track, std::string_view typeName) {
    return track.GetKind() == host::TrackKind::Custom && track.GetTypeName() == typeName;
}

}  // namespace

void RGUITimelineAssetAttach::ReadInPool(int index) {
    const Item& item = RGUITimelineAssetAttachComDataPool::GetItem(*this, index);
    playableAssetGuidStrId = item.playableAssetGuidStrId;
    tracks = item.trackItems;
    // Known from the read on, loose files or bundles, so that the inspector shows them. The nodes of the whole
    // template are in its link table before any of them reads its record.
    bindingObjects.clear();
    // A link without a node still adds a null entry, because ApplyAllAssets matches objects to
    // outputs by position and a gap would shift the later ones.
    for (const int16_t linkId : item.bindingObjectLinkIds) {
        const RGUINode* linked = node->GetLinkEntityNode(linkId);
        bindingObjects.emplace_back(linked ? linked->GetGameObject() : nullptr);
    }
}

// Runs at each enabling, but the list is built once: isInitialized holds until the node is
// destroyed or released.
void RGUITimelineAssetAttach::OnEnableInNodeTree() {
    Initialize();
    RGUIRunners::AddUpdate(this);
}

void RGUITimelineAssetAttach::OnDisableInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
}

void RGUITimelineAssetAttach::Initialize() {
    // Outside bundles the template's own timeline plays as it was made.
    if (isInitialized || !SystemInfos::GetIsAssetBundle()) return;
    isInitialized = true;

    // If the id gives no path, no timeline item is set up here, and without one OnUpdate loads
    // nothing.
    if (const auto path = WebGLDatabase::GuidToPath(playableAssetGuidStrId)) {
        hasPlayableAssetLoadItem = true;
        playableAssetLoadItem = {};
        playableAssetLoadItem.abName = path->abName;
        playableAssetLoadItem.assetName = path->assetName;
    }

    loadAssets.clear();
    itemByGuid.clear();
    itemByName.clear();
    for (const TrackItem& track : tracks) {
        for (const TrackItemData& data : track.trackItemDatas) {
            // While the batch renderer draws, animation clips are not loaded, and
            // ApplyAnimationClips returns early in the same mode.
            if (RBatchEngine::isUseRBatchDraw && data.dataType == DataType::AnimationClip) continue;
            std::string abName, assetName;
            if (data.IsByName()) {
                abName = StringPool::GetString(data.clipAbNameId, true);
                assetName = StringPool::GetString(data.clipAssetNameId, true);
            } else if (const auto path = WebGLDatabase::GuidToPath(data.assetGuidStrId)) {
                abName = path->abName;
                assetName = path->assetName;
            } else {
                continue;
            }
            // An asset used by several entries is loaded once: ids 7, 7 and 9 give two items, with
            // 7 at index 0 and 9 at index 1. Names and ids have separate maps, so an asset reached
            // both ways gets two items, each polled and released for itself.
            const bool isKnown = data.IsByName() ? itemByName.contains(NameKey(abName, assetName))
                                                 : itemByGuid.contains(data.assetGuidStrId);
            if (isKnown) continue;
            // The maps keep an index rather than a pointer, since loadAssets may move its items as
            // it grows.
            const int index = static_cast<int>(loadAssets.size());
            if (data.IsByName()) {
                itemByName.emplace(NameKey(abName, assetName), index);
            } else {
                itemByGuid.emplace(data.assetGuidStrId, index);
            }
            AssetLoadItem& item = loadAssets.emplace_back();
            item.abName = std::move(abName);
            item.assetName = std::move(assetName);
            item.dataType = data.dataType;
            // Decides which pool serves the item. It is fixed here so that polling, the failure
            // test and the release all go to the same pool.
            item.isHostAsset = data.dataType == DataType::AnimationClip && !RGUICore::isUseRAnimator;
        }
    }
}

// Finds the load item of a record entry, by the same key Initialize used. The result is -1 for an
// entry that Initialize passed over, such as one whose id has no path.
int RGUITimelineAssetAttach::ItemOf(const TrackItemData& data) const {
    if (!data.IsByName()) {
        const auto found = itemByGuid.find(data.assetGuidStrId);
        return found == itemByGuid.end() ? -1 : found->second;
    }
    const auto found = itemByName.find(
        NameKey(StringPool::GetString(data.clipAbNameId, true), StringPool::GetString(data.clipAssetNameId, true)));
    return found == itemByName.end() ? -1 : found->second;
}

// Asks the item's pool for the asset, starting the load if needed, and returns true once the asset
// is there. It is called again at each update until then, so it must not be called for an item
// already loaded.
bool RGUITimelineAssetAttach::PollItem(AssetLoadItem& item) {
    switch (item.dataType) {
        case DataType::AnimationClip:
            if (item.isHostAsset) {
                item.asset =
                    AnimationClipPools::Instance().TryGetOrLoadClip(item.abName, item.assetName, kLoadPriority, true);
                return item.asset;
            }
            // A clip that is not a host asset is served by the same pool as an RAnimationClip.
            [[fallthrough]];
        case DataType::RAnimationClip:
            item.rasset =
                RGUIAnimationClipPools::Instance().TryGetOrLoadClip(item.abName, item.assetName, kLoadPriority, true);
            return item.rasset;
        case DataType::GPUSkinAnimTex:
            // Straight from the texture pool, under the default tag like every other asset of a cut-scene: the bone
            // texture pool's own load would count it as a skinned character's.
            item.texture = GPUSkinAnimPools::Instance().pools.TryGetOrLoadTexture(
                item.abName, item.assetName, kLoadPriority, true, MemoryTag::Default);
            return static_cast<bool>(item.texture);
        case DataType::GPUSkinAnimClip: {
            RGUIGPUSkinAnimationClipPools& pools = RGUIGPUSkinAnimationClipPools::Instance();
            // This pool has separate calls for looking up and loading. The lookup comes first, and
            // a load started here is seen by a later poll, as the result is not read again in this
            // one.
            item.rasset = pools.TryGetData(item.abName, item.assetName);
            if (!item.rasset) pools.TryLoadClip(item.abName, item.assetName, kLoadPriority, true, MemoryTag::Default);
            return item.rasset;
        }
    }
    return false;
}

bool RGUITimelineAssetAttach::HasFailed(const AssetLoadItem& item) {
    // A bundle that failed to download is fetched again by the next poll; these say so only of an asset that could
    // not be read, or of a bundle that was refused within the poll.
    const std::string_view abName = item.abName, assetName = item.assetName;
    // The cases mirror those of PollItem: a failure must be asked of the pool that was polled.
    switch (item.dataType) {
        case DataType::AnimationClip:
            if (item.isHostAsset) return AnimationClipPools::Instance().pools.IsLoadAssetFail(abName, assetName);
            [[fallthrough]];
        case DataType::RAnimationClip:
            return RGUIAnimationClipPools::Instance().pools.IsLoadAssetFail(abName, assetName);
        case DataType::GPUSkinAnimTex:
            return GPUSkinAnimPools::Instance().pools.pools.IsLoadAssetFail(abName, assetName);
        case DataType::GPUSkinAnimClip:
            return RGUIGPUSkinAnimationClipPools::Instance().pools.IsLoadAssetFail(abName, assetName);
    }
    return false;
}

// Counts failed clips and textures; a failed timeline is kept in playableAssetLoadItem and is not
// included.
int RGUITimelineAssetAttach::GetFailedAssetCount() const {
    return static_cast<int>(
        std::ranges::count(loadAssets, LoadState::Failed, [](const AssetLoadItem& item) { return item.loadState; }));
}

void RGUITimelineAssetAttach::RequestTimeline() {
    TimelineLoadItem& item = playableAssetLoadItem;
    // One request, kept until it answers: each one is a reference, and destroy gives back the one it knows.
    if (item.loadState == LoadState::Loading || item.loadState == LoadState::Failed) return;
    // Set before the request because the answer may come inside LoadAsset. The callback then moves
    // the state on to Loaded or Failed, and the check after the call leaves the id it stored
    // alone.
    item.loadState = LoadState::Loading;
    // The callback may run after this component is gone; the handle lets it notice and touch
    // nothing.
    const Handle<RGUITimelineAssetAttach> self(this);
    const int id = AssetLoadPools::LoadAsset(
        item.abName, item.assetName, &kPlayableAssetType,
        [self](int loadId, host::Object* asset) {
            if (!self) return;
            TimelineLoadItem& answered = self->playableAssetLoadItem;
            auto* timeline = dynamic_cast<host::TimelineAsset*>(asset);
            if (!timeline) {
                // The front answers without an asset only for good: a bundle that is not to be had, or one that has
                // no timeline of that name. Nothing plays without it, so neither it nor the clips are asked again.
                AssetLoadPools::Release(loadId);
                answered.loadId = 0;
                answered.loadState = self->timelineAssetsLoadState = LoadState::Failed;
                Log::Error("[TimelineAssetAttach] {0} {1} (Timeline) cannot be loaded; {2} has nothing to play",
                           answered.abName, answered.assetName, self->GetGameObject()->GetName());
                return;
            }
            // The timeline is only stored here. The next pass through OnUpdate, or the rest of the
            // current one, finds the state Loaded and applies it.
            answered.timeline = timeline;
            answered.loadId = loadId;
            answered.loadState = LoadState::Loaded;
        },
        kLoadPriority, true, false);
    // The answer may have come already, the asset with it or not.
    if (item.loadState == LoadState::Loading) item.loadId = id;
}

// Runs from the update list and also from the controller's AddActor, which wants finished loads
// applied before it binds. Once the whole is Loaded or Failed it returns at once, so the assets
// are applied a single time.
void RGUITimelineAssetAttach::OnUpdate() {
    const bool isSettled = timelineAssetsLoadState == LoadState::Loaded || timelineAssetsLoadState == LoadState::Failed;
    if (!SystemInfos::GetIsAssetBundle() || isSettled || !hasPlayableAssetLoadItem) return;
    int settled = 0;
    for (AssetLoadItem& item : loadAssets) {
        if (item.loadState == LoadState::None || item.loadState == LoadState::Loading) {
            item.loadState = timelineAssetsLoadState = LoadState::Loading;
            if (PollItem(item)) {
                item.loadState = LoadState::Loaded;
            } else if (HasFailed(item)) {
                item.loadState = LoadState::Failed;
                Log::Error("[TimelineAssetAttach] {0} {1} ({2}) cannot be loaded; {3} plays without it", item.abName,
                           item.assetName, EnumName(item.dataType), GetGameObject()->GetName());
            }
        }
        // A failed item counts as settled, so one missing clip does not hold up the cut-scene: two
        // loaded and one failed out of three give 3, and the timeline can be applied.
        if (item.loadState != LoadState::Loading) ++settled;
    }
    if (playableAssetLoadItem.loadState != LoadState::Loaded) {
        // Set before the request, so that a failure answered inside RequestTimeline is not
        // overwritten with Loading.
        timelineAssetsLoadState = LoadState::Loading;
        RequestTimeline();
    }
    if (settled == std::ssize(loadAssets) && playableAssetLoadItem.loadState == LoadState::Loaded) {
        timelineAssetsLoadState = LoadState::Loaded;
        if (!loadAssets.empty()) ApplyAllAssets();
    }
}

// Walks the outputs with two counters. Each output that is not a control track uses up a binding
// object; a record entry is used up only by a track of its own type. For example, with outputs
// animation, control, another kind and replace, and entries for animation and replace, the
// animation takes object 0 and entry 0, the other kind object 1, and the replace track object 2
// and entry 1.
void RGUITimelineAssetAttach::ApplyAllAssets() {
    auto* director =
        dynamic_cast<host::PlayableDirector*>(node->GetComponentInChildren(ComType::PlayableDirector, false));
    if (!director) return;
    host::TimelineAsset* timeline = playableAssetLoadItem.timeline.Get();
    director->SetPlayableAsset(timeline);

    std::size_t bindingIndex = 0;
    std::size_t trackIndex = 0;
    for (const host::PlayableBinding& output : timeline->GetOutputs()) {
        host::TrackAsset& track = *output.sourceObject;
        if (track.GetKind() == host::TrackKind::Control) continue;
        if (bindingIndex < bindingObjects.size()) director->SetGenericBinding(&track, bindingObjects[bindingIndex]);
        ++bindingIndex;
        // The loop goes on without entries, as later outputs still need their binding objects.
        if (trackIndex >= tracks.size()) continue;
        const TrackItem& entry = tracks[trackIndex];
        if (track.GetKind() == host::TrackKind::Animation && entry.trackType == TrackType::AnimationTrack) {
            ApplyAnimationClips(track, entry);
            ++trackIndex;
        } else if (IsCustom(track, kGPUSkinAnimTrack) && entry.trackType == TrackType::GPUSkinSimplePlayerTrack) {
            // Nothing is filled into such a track here, but its entry must be stepped over or the
            // entries after it would never match their tracks.
            ++trackIndex;
        } else if (IsCustom(track, kGPUSkinReplaceAnimTrack) && entry.trackType == TrackType::GPUSkinReplaceTrack) {
            ApplyReplaceClips(track, entry);
            ++trackIndex;
        } else if (IsCustom(track, kRAnimationTrack) && entry.trackType == TrackType::RAnimationTrack) {
            ++trackIndex;
        }
    }
    // The director is restarted so that it plays the timeline just set with its new bindings.
    // Without play on awake it waits for a call to Play.
    if (director->GetPlayOnAwake()) {
        director->Stop();
        director->Play();
    }
}

// Sets the clips of one animation track from the entry's items, first to first. More clips than
// items is logged and leaves the track as it was; surplus items are ignored.
void RGUITimelineAssetAttach::ApplyAnimationClips(host::TrackAsset& track, const TrackItem& entry) {
    if (RBatchEngine::isUseRBatchDraw) return;
    const std::string& objectName = GetGameObject()->GetName();
    const std::size_t clipCount = track.GetClips().size();
    if (clipCount > entry.trackItemDatas.size()) {
        WebGLLogs::LogError(
            WebGLLogType::Error_One,
            Format("[TrimelineAssetAttach] 1 ApplyAllAssets，animtionClip使用出错，请重新收集资源, {0}", objectName));
        return;
    }
    for (std::size_t i = 0; i < clipCount; ++i) {
        const int index = ItemOf(entry.trackItemDatas[i]);
        // An entry without a load item ends the filling; the clips set before it keep their new
        // animation.
        if (index < 0) {
            WebGLLogs::LogError(
                WebGLLogType::Error_One,
                Format("[TrimelineAssetAttach] 2 ApplyAllAssets，animtionClip使用出错，请重新收集资源, {0}",
                       objectName));
            return;
        }
        // A clip whose load failed has a null asset here, so its place on the track is set to
        // null.
        track.SetAnimationClip(static_cast<int>(i), dynamic_cast<host::AnimationClip*>(loadAssets[index].asset));
    }
}

// Gathers the assets of all clips in a local list and stores them at the end, so that textures and
// clips may come in any order in the entry.
void RGUITimelineAssetAttach::ApplyReplaceClips(host::TrackAsset& track, const TrackItem& entry) {
    std::span<const host::TimelineClip> clips = std::as_const(track).GetClips();
    std::vector<GPUSkinReplaceClipAssets> assets(clips.size());
    for (std::size_t i = 0; i < clips.size(); ++i) {
        // Starts from what the clips already hold, so a clip the entry does not reach keeps its
        // assets.
        if (const GPUSkinReplaceClipAssets* held = RGUITimelineTracks::FindReplaceAssets(clips[i])) assets[i] = *held;
    }
    // Advances on animation clip items only, while a texture goes to all clips. With items clip A,
    // texture T and clip B on a track of three, the first gets A, the second B, the third keeps
    // its own, and all three get T.
    std::size_t nextClip = 0;
    for (const TrackItemData& data : entry.trackItemDatas) {
        const int index = ItemOf(data);
        if (index < 0) {
            WebGLLogs::LogError(
                WebGLLogType::Error_One,
                Format("[TimelineAssetAttach] 2 ApplyAllAssets，ReplaceTrack BoneTex使用出错，请重新收集资源, {0}",
                       GetGameObject()->GetName()));
            break;
        }
        const AssetLoadItem& item = loadAssets[index];
        if (data.dataType == DataType::GPUSkinAnimClip) {
            // The item of these names may be a UI clip that another entry asked for.
            const bool isCurveClip = item.rasset && item.rasset->GetObjectType() == RObjectType::GPUSkinAnimationClip;
            if (nextClip < clips.size())
                assets[nextClip++].animClip = isCurveClip ? static_cast<GPUSkinAnimationClip*>(item.rasset) : nullptr;
        } else if (data.dataType == DataType::GPUSkinAnimTex) {
            for (GPUSkinReplaceClipAssets& clipAssets : assets) clipAssets.animTex = item.texture;
        }
    }
    // What was filled before a damaged entry stays, as a clip's fields would.
    for (std::size_t i = 0; i < clips.size(); ++i) {
        RGUITimelineTracks::SetReplaceAssets(clips[i], assets[i]);
        // Keeps the clip's address so that its assets can be forgotten later, which must happen
        // while the timeline that owns the clip is still alive.
        filledReplaceClips.push_back(&clips[i]);
    }
}

// Gives one loaded asset back to the pool it came from. Items in any other state are left alone.
void RGUITimelineAssetAttach::ReleaseItem(AssetLoadItem& item) {
    if (item.loadState != LoadState::Loaded) return;
    switch (item.dataType) {
        case DataType::AnimationClip:
            if (item.isHostAsset) {
                AnimationClipPools::Instance().ReleaseClip(item.abName, item.assetName);
                break;
            }
            [[fallthrough]];
        case DataType::RAnimationClip:
            RGUIAnimationClipPools::Instance().ReleaseClip(item.abName, item.assetName);
            break;
        case DataType::GPUSkinAnimTex: GPUSkinAnimPools::Instance().ReleaseTexture(item.abName, item.assetName); break;
        case DataType::GPUSkinAnimClip:
            RGUIGPUSkinAnimationClipPools::Instance().ReleaseClip(item.abName, item.assetName);
            break;
    }
    // After the reset the item no longer counts as loaded, so a second call cannot release the
    // asset twice.
    item = {};
}

// Undoes the loading in order: the replace assets are forgotten first, as they point to pool
// assets and belong to clips of the timeline; then the items go back to their pools, and the
// timeline's load goes last.
void RGUITimelineAssetAttach::OnDestroyInNodeTree() {
    if (!isInitialized) return;
    isInitialized = false;
    for (const host::TimelineClip* clip : std::exchange(filledReplaceClips, {}))
        RGUITimelineTracks::ForgetReplaceAssets(*clip);
    for (AssetLoadItem& item : loadAssets) ReleaseItem(item);
    // An id of 0 means there is nothing to give back: a failed request was already released in its
    // callback. The exchange keeps a second call from releasing the same load.
    if (const int loadId = std::exchange(playableAssetLoadItem.loadId, 0); loadId > 0) AssetLoadPools::Release(loadId);
    playableAssetLoadItem.timeline = nullptr;
}

void RGUITimelineAssetAttach::Release() {
    RGUIRunners::RemoveUpdate(this);
    // Repeated here for a release without a destroy before it; after one the list is already empty
    // and the loop does nothing.
    for (const host::TimelineClip* clip : std::exchange(filledReplaceClips, {}))
        RGUITimelineTracks::ForgetReplaceAssets(*clip);
    playableAssetGuidStrId = 0;
    tracks.clear();
    bindingObjects.clear();
    loadAssets.clear();
    itemByGuid.clear();
    itemByName.clear();
    playableAssetLoadItem = {};
    hasPlayableAssetLoadItem = false;
    timelineAssetsLoadState = LoadState::None;
    isInitialized = false;
}

// Hands out a copy of the record's tracks, and plain pointers to the binding objects, null where a
// link found no node.
void RGUITimelineAssetAttach::GetInspectorInfo(InspectorInfo& info) const {
    info = {playableAssetGuidStrId, tracks, {}};
    for (const Ref<host::GameObject>& object : bindingObjects) info.bindingObjects.push_back(object.Get());
}

}  // namespace skiff
