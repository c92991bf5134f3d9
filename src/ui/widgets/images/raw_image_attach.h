#pragma once

#include <functional>

#include "object/data/data_pool.h"
#include "ui/widgets/images/attach_poller.h"

namespace skiff {

class RGUIRawImage;
class RTexture;

struct RawImageAttachItem {
    static constexpr std::string_view kPoolName = "RGUIRawImageAttachDatas";
    template <class Fields>
    void Describe(Fields& f) {
        f.AssetPath("texture", abNameStrId, assetNameStrId);
        f.Bool("isSyncLoad", isSyncLoad, false);
        f.Bool("isResolutionImageAdapter", isResolutionImageAdapter, false);
        f.Bool("isLimitScale", isLimitScale, false);
    }

    int abNameStrId = -1;
    int assetNameStrId = -1;
    /// Loads at a higher priority.
    bool isSyncLoad = false;
    /// Gives the image its texture's size, and scales it up until it covers its parent.
    bool isResolutionImageAdapter = false;
    /// Scales it down too.
    bool isLimitScale = false;
};
using RGUIRawImageAttachComDataPool = ComDataPool<RawImageAttachItem>;

/// Loads a texture for the raw image on its node, and holds it while enabled. Until it comes, the image shows a
/// low-resolution stand-in if there is one, and else nothing. Without a raw image it only has the texture loaded.
class RGUIRawImageAttach final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::RawImageAttach;
    enum class LoadState { None, Loading, LoadedAndNeedRelease, LoadedAndDonotRelease };
    using Callback = std::function<void()>;
    using RenderingCallback = std::function<void(std::string_view key)>;

    void ReadInPool(int index) override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void Release() override;

    /// The load starts with the next poll. With a callback it goes on even while the component is disabled.
    /// An earlier callback is dropped.
    void LoadTexture(std::string_view bundle, std::string_view asset, Callback complete = {});
    /// By ids of the init config's string pool.
    void LoadTextureInId(int bundleNameId, int assetNameId, Callback complete = {});
    /// Called with the key whenever the texture is shown.
    void SetRenderingCallback(RenderingCallback callback, std::string_view key);

    /// One step of the load. True when nothing is left to do.
    bool UpdateLoadTexture(bool isRetryDownloadAgain);
    LoadState GetLoadState() const { return loadState; }

    PollTicket pollTicket;

    struct InspectorInfo {
        std::string bundleName;
        std::string assetName;
    };
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = {bundleName, assetName}; }

private:
    bool HasNames() const { return !bundleName.empty() && !assetName.empty(); }
    bool UpdateImage(bool isRetryDownloadAgain);
    bool UpdatePreload(bool isRetryDownloadAgain);
    void Show(RTexture* texture);
    void TryAdaptResolution();
    void HideWhileMissing();
    void MarkFullScreen();
    /// Makes the rendering callback if `isShown`, then the load's. Either may start the next load.
    void Finish(bool isShown);
    void ReportRendering() const;
    void TryReleaseTexture();
    /// The same, even if a callback is waiting for the load.
    void AbandonLoad();

    RawImageAttachItem settings;
    std::string bundleName;
    std::string assetName;
    /// On the same node.
    RGUIRawImage* rawImage = nullptr;
    Callback loadComplete;
    RenderingCallback renderingCallback;
    std::string callbackKey;
    LoadState loadState = LoadState::None;
    bool isDynamicLoad = false;
    bool isActive = false;
};

/// Polls, once a frame, the raw image attachments whose texture has not come yet.
class RGUIRawImageAttachs {
public:
    static void Update();
    static void OnGameStop();
};

}  // namespace skiff
