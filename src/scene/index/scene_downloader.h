#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/enum_names.h"
#include "host/base/ref.h"
#include "scene/data/scene_data.h"

namespace skiff {

/// Brings what one scene needs before it can be switched to within a frame: its data file, through the scene index,
/// and the bundles of its base resources, on which it holds a reference in the bundle cache for as long as it lives.
/// The facade caches one per scene name and releases it when it is evicted or the game stops.
///
/// It owns its bundle references and shares the scene data with the index. After `Release` it holds neither, and an
/// answer that arrives then takes nothing. Answers hold a `Ref`, so the facade may drop it while they are on the way.
class RSceneDownloader final : public RefCounted {
public:
    SKIFF_MEMBER_ENUM(LoadState, int, None, Loading, LoadFail, LoadSucc);
    using Completion = std::function<void(bool isSucc)>;

    RSceneDownloader() = default;

    /// Completes before it returns once the download has succeeded. A failed one starts over.
    void DownloadScene(std::string_view sceneName, Completion complete);
    /// Gives back the bundle references and the scene data; the state and the bundle names stay.
    void Release();

    const std::string& GetSceneName() const { return sceneName; }
    bool IsDownloaded() const { return loadState == LoadState::LoadFail || loadState == LoadState::LoadSucc; }
    bool IsLoading() const { return loadState == LoadState::Loading; }
    LoadState GetLoadState() const { return loadState; }
    /// In the order the names were collected, which is the order they are asked for.
    const std::vector<std::string>& GetAbNameSet() const { return abNameSet; }
    const std::vector<std::string>& GetCachedBundles() const { return cacheAssetBundleNameList; }

private:
    void OnSceneData(bool isSucc, const RSceneDataRef& data);
    void CollectBaseBundles(const RSceneData& data);
    void AddAbName(std::string_view name);
    void OnBundleAnswered(std::string_view bundleName, bool hasArrived);
    void OnDownloadComplete(bool isSucc);

    LoadState loadState = LoadState::None;
    std::string sceneName;
    RSceneDataRef sceneData;
    std::vector<std::string> abNameSet;
    std::vector<Completion> completes;
    std::vector<std::string> cacheAssetBundleNameList;
    int waitBundleCount = 0;
    /// Moves on with each release, so that answers to an earlier round find another value.
    int generation = 0;
};

}  // namespace skiff
