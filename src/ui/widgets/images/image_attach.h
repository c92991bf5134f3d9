#pragma once

#include <functional>
#include <memory>

#include "assets/sprites/sprite_pools.h"
#include "object/data/data_pool.h"
#include "ui/widgets/images/attach_poller.h"

namespace skiff {

class RGUIImage;

struct ImageAttachItem {
    static constexpr std::string_view kPoolName = "RGUIImageAttachComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.AssetPath("sprite", abNameStrId, assetNameStrId, fields::AssetCheck::AtlasPicture);
        f.Enum("useAliasAtlasType", useAliasAtlasType, AliasAtlasType::None);
    }

    int abNameStrId = -1;
    int assetNameStrId = -1;
    AliasAtlasType useAliasAtlasType = AliasAtlasType::None;
};
using RGUIImageAttachComDataPool = ComDataPool<ImageAttachItem>;

/// Loads an atlas sprite for the image on its node, and holds it while enabled. Until it comes, the image shows a
/// low-resolution stand-in if there is one, and else nothing. Without an image it only has the atlas loaded.
class RGUIImageAttach final : public RGUICom, public IRGUIImageAttach {
public:
    static constexpr ComType kComType = ComType::ImageAttach;
    enum class LoadState { None, Loading, LoadedAndNeedRelease, LoadedAndDonotRelease };
    using Callback = std::function<void()>;

    void ReadInPool(int index) override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void Release() override;
    void ReloadAliasAtlas() override;

    /// The load starts with the next poll. With a callback it goes on even while the component is disabled.
    /// An earlier callback is dropped.
    void LoadSprite(std::string_view bundleName, std::string_view assetName, Callback complete = {});
    // By ids of the init config's string pool.
    void LoadSpriteInId(int bundleNameId, int assetNameId, Callback complete = {});
    void LoadNativeSizeSpriteInId(int bundleNameId, int assetNameId, Callback complete = {});
    /// From here on, a finished load no longer enables the image.
    void SetImageEnabled(bool enabled);
    /// Counts from the next load.
    void SetUseAliasType(AliasAtlasType type) { useAliasAtlasType = type; }
    void Clear() {}

    /// One step of the load. True when nothing is left to do.
    bool UpdateLoadSprite(bool isRetryDownloadAgain);
    LoadState GetLoadState() const { return loadState; }

    PollTicket pollTicket;

    struct InspectorInfo {
        std::string bundleName;
        std::string assetName;
    };
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = {GetLoadedName().bundleName, GetLoadedName().assetName}; }

private:
    struct SpriteName {
        bool IsComplete() const { return !bundleName.empty() && !assetName.empty(); }
        bool operator==(const SpriteName&) const = default;

        std::string bundleName;
        std::string assetName;
    };

    SpriteName TryUseAliasAtlasName(const SpriteName& asked) const;
    /// Replaces the names in use by their alias, if they have one now.
    void MapAliasOfNameInUse();
    bool UpdateImage(bool isRetryDownloadAgain);
    bool UpdatePreload(bool isRetryDownloadAgain);
    void BeginWaiting();
    void Show(RGUISprite* sprite);
    void HideWhileMissing();
    void CallBack();
    void TryReleaseSprite();
    /// The same, even if a callback is waiting for the load.
    void AbandonLoad();
    void RegisterForAliasReload();

    /// What is loaded: what was asked for, or its copy in an alias atlas.
    const SpriteName& GetLoadedName() const { return alias ? *alias : original; }
    void SetLoadedName(SpriteName loaded);

    /// What was asked for.
    SpriteName original;
    /// The copy in an alias atlas that is loaded instead, if any. Apart, as most images have none and thousands live
    /// at once.
    std::unique_ptr<SpriteName> alias;
    AliasAtlasType useAliasAtlasType = AliasAtlasType::None;
    /// On the same node.
    RGUIImage* image = nullptr;
    Callback loadComplete;
    LoadState loadState = LoadState::None;
    bool isDynamicLoad = false;
    bool isActive = false;
    bool isUseNativeSize = false;
    bool isHadSetImageEnableState = false;
};

/// Polls, once a frame, the image attachments whose sprite has not come yet.
class RGUIImageAttachs {
public:
    static void AddImageAttach(RGUIImageAttach& attach);
    static void RemoveImageAttach(RGUIImageAttach& attach);
    static void Update();
    static void OnGameStop();
};

}  // namespace skiff
