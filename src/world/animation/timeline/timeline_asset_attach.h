#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "host/scene/game_object.h"
#include "host/timeline/timeline_asset.h"
#include "object/data/data_pool.h"
#include "render/objects/texture_object.h"

namespace skiff {

class RObject;

/// Which kind of output a track entry fills.
SKIFF_ENUM(TimelineTrackType, uint8_t, AnimationTrack, GPUSkinSimplePlayerTrack, GPUSkinReplaceTrack, RAnimationTrack);
/// What a track entry's asset is, which picks the pool that loads it.
SKIFF_ENUM(TimelineDataType, uint8_t, AnimationClip, GPUSkinAnimTex, GPUSkinAnimClip, RAnimationClip);
/// `Failed`: an asset that its pool will never give. The whole is loaded once every asset has come or failed, and
/// plays without the failed ones; it fails only with its timeline, and then asks for nothing more.
SKIFF_ENUM(TimelineLoadState, uint8_t, None, Loading, Loaded, Failed);

/// On the root of a cut-scene template, when the game runs from bundles: loads the timeline and every clip that its
/// tracks need through the pools, then gives the timeline to the director below, binds the template's objects to
/// its outputs, puts the loaded clips into the tracks' clips, and restarts the director when it plays on awake.
///
/// Each asset is loaded once however many entries name it: entries by guid share the guid's item, entries by name
/// share the item of their bundle and asset name. An asset that cannot be read, or whose bundle is not to be had, is
/// logged and left out, so that its tracks play without it. The references taken are given back at destroy.
class RGUITimelineAssetAttach final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::TimelineAssetAttach;
    using TrackType = TimelineTrackType;
    using DataType = TimelineDataType;
    using LoadState = TimelineLoadState;

    struct TrackItemData {
        template <class Fields>
        void Describe(Fields& f) {
            f.Enum("type", dataType, DataType::AnimationClip);
            f.Guid("asset", assetGuidStrId, false, kByName);
            f.ConfigStringId("bundle", clipAbNameId);
            f.ConfigStringId("name", clipAssetNameId);
        }
        /// The guid id of an entry that names its asset by bundle and asset name instead.
        static constexpr int kByName = -1;
        /// Any other guid id is looked up, and an entry whose guid does not resolve is passed over.
        bool IsByName() const { return assetGuidStrId == kByName; }

        DataType dataType = DataType::AnimationClip;
        int assetGuidStrId = kByName;
        int clipAbNameId = 0;
        int clipAssetNameId = 0;
    };
    struct TrackItem {
        template <class Fields>
        void Describe(Fields& f) {
            f.Enum("type", trackType, TrackType::AnimationTrack);
            f.List("assets", trackItemDatas, fields::Width::Byte);
        }
        TrackType trackType = TrackType::AnimationTrack;
        std::vector<TrackItemData> trackItemDatas;
    };
    struct Item {
        static constexpr std::string_view kPoolName = "RGUITimelineAssetAttachComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.Guid("timeline", playableAssetGuidStrId);
            f.List("tracks", trackItems, fields::Width::Byte);
            f.Links("bindings", bindingObjectLinkIds, fields::Width::Byte);
        }
        int playableAssetGuidStrId = 0;
        std::vector<TrackItem> trackItems;
        std::vector<int16_t> bindingObjectLinkIds;
    };

    void Release() override;
    void ReadInPool(int index) override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    /// Also called by the cut-scene controller, so that what has loaded is applied before it rebinds.
    void OnUpdate() override;

    int GetPlayableAssetGuidStrId() const { return playableAssetGuidStrId; }
    std::span<const TrackItem> GetTracks() const { return tracks; }
    LoadState GetLoadState() const { return timelineAssetsLoadState; }
    host::TimelineAsset* GetTimelineAsset() const { return playableAssetLoadItem.timeline.Get(); }
    int GetAssetItemCount() const { return static_cast<int>(loadAssets.size()); }
    int GetFailedAssetCount() const;

    struct InspectorInfo {
        int playableAssetGuidStrId = 0;
        std::vector<TrackItem> tracks;
        /// Null for an object gone.
        std::vector<host::GameObject*> bindingObjects;
    };
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const;

private:
    struct AssetLoadItem {
        std::string abName;
        std::string assetName;
        DataType dataType = DataType::AnimationClip;
        /// Which of the two kinds of pool loads it.
        bool isHostAsset = false;
        LoadState loadState = LoadState::None;
        host::Object* asset = nullptr;
        RObject* rasset = nullptr;
        Ref<RTexture> texture;
    };
    struct TimelineLoadItem {
        std::string abName;
        std::string assetName;
        LoadState loadState = LoadState::None;
        Ref<host::TimelineAsset> timeline;
        /// The request's item at the front, 0 while nothing is asked.
        int loadId = 0;
    };

    void Initialize();
    /// The entry's item, or -1.
    int ItemOf(const TrackItemData& data) const;
    bool PollItem(AssetLoadItem& item);
    /// After a poll that brought nothing: whether its pool has given up on the item.
    static bool HasFailed(const AssetLoadItem& item);
    void RequestTimeline();
    void ReleaseItem(AssetLoadItem& item);
    void ApplyAllAssets();
    void ApplyAnimationClips(host::TrackAsset& track, const TrackItem& entry);
    void ApplyReplaceClips(host::TrackAsset& track, const TrackItem& entry);

    int playableAssetGuidStrId = 0;
    std::vector<TrackItem> tracks;
    std::vector<Ref<host::GameObject>> bindingObjects;
    /// In the order that the entries first name them.
    std::vector<AssetLoadItem> loadAssets;
    /// Item indices by guid, and by "<bundle>/<asset>" for entries given by name.
    std::map<int, int> itemByGuid;
    std::map<std::string, int, std::less<>> itemByName;
    TimelineLoadItem playableAssetLoadItem;
    bool hasPlayableAssetLoadItem = false;
    LoadState timelineAssetsLoadState = LoadState::None;
    bool isInitialized = false;
    /// The replace clips given loaded assets, which forget them at destroy.
    std::vector<const host::TimelineClip*> filledReplaceClips;
};
using RGUITimelineAssetAttachComDataPool = ComDataPool<RGUITimelineAssetAttach::Item>;

}  // namespace skiff
