#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/base/enum_names.h"
#include "host/base/ref.h"
#include "scene/data/scene_data.h"

namespace skiff {

class IRScenePart;
class RTexture2D;

/// A scene's baked lightmaps and shadow masks, loaded in two passes from the texture pool: first the reduced ones
/// that the scene needs before it may be shown, then the full ones. While the scene is active they are the host's
/// lightmaps; the batch draw is told whenever a pass is applied.
///
/// It holds one texture reference for each item that loaded, until `Release`, the reduced ones included. An item
/// whose texture can never load, or that is not 2D, is done without one: its index stays empty and its pass reports
/// false. Indices follow the common data's lightmap count, so one missing texture leaves the others in place.
class RSceneLightmap {
public:
    SKIFF_MEMBER_ENUM(LoadState, int, None, WaitLoad, Loading, LoadSucc);
    using Completion = std::function<void(bool isSucc)>;

    struct LoadItem {
        std::string abName;
        std::string assetName;
        LoadState loadState = LoadState::None;
        int lightmapIndex = 0;
        /// Holds the item's reference on the texture pool's texture while it lasts.
        Ref<RTexture2D> texture;
        bool isShadowMask = false;
        /// Done, but nothing came: the pass then reports false.
        bool isFailed = false;
    };

    RSceneLightmap() = default;
    RSceneLightmap(const RSceneLightmap&) = delete;
    RSceneLightmap& operator=(const RSceneLightmap&) = delete;
    ~RSceneLightmap() { Release(); }

    void Initialize(const RSceneDataRef& sceneData, IRScenePart* batchDraw);
    /// The reduced pass (`isUseLod`) or the full one, which waits for the reduced pass to have ended.
    void LoadLightmaps(bool isUseLod, Completion complete);
    void Update();
    void SetActive(bool isActive);
    void Release();

    bool IsUseLightmap() const { return isUseLightmap; }
    bool IsUseShadowmask() const { return isUseShadowmask; }
    /// None for an index outside the last applied pass, or before one.
    RTexture2D* GetLightmapForBatchDraw(int index) const;
    RTexture2D* GetShadowMaskForBatchDraw(int index) const;

    LoadState GetLoadState() const { return loadState; }
    bool IsUseLod() const { return isUseLod; }
    const std::vector<LoadItem>& GetLoadAssetList() const { return loadAssetList; }
    const std::vector<LoadItem>& GetLoadLodAssetList() const { return loadLodAssetList; }

private:
    void UpdateLoadLightmaps();
    void PollItem(LoadItem& item);
    void ApplyLightmaps(const std::vector<LoadItem>& list);
    void InstallHostLightmaps() const;

    RSceneDataRef sceneData;
    IRScenePart* sceneBatchDraw = nullptr;
    bool isUseLod = false;
    LoadState loadState = LoadState::None;
    Completion loadCompleteCallback;
    std::vector<LoadItem> loadAssetList;
    std::vector<LoadItem> loadLodAssetList;
    std::vector<Ref<RTexture2D>> shadowMasks;
    std::vector<Ref<RTexture2D>> lightmaps;
    bool hasApplied = false;
    bool isActive = false;
    bool isUseLightmap = false;
    bool isUseShadowmask = false;
};

}  // namespace skiff
