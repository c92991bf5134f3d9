#pragma once

#include <string>

#include "host/scene/component.h"
#include "loading/load_types.h"

namespace skiff {

/// `RGUIPrefabIdentifier` makes a scene object stand for a template: instantiating the object builds that template from
/// its UI data file.
class RGUIPrefabIdentifier final : public host::Component {
public:
    std::string abName;
    std::string assetName;
    /// Whether the object has taken the pose of the template's root, which it does at the first instantiation.
    bool isTransformInitialized = false;
};

/// `RGUIPrefabPools` hands out the templates of UI data files, counts their uses, and drops what has lain unused.
///
/// Requests are polled: ask each frame until a template comes or `IsLoadAssetFail` says that none will. Every template
/// that is handed out is one use, to be given back once. The objects stay the pool's.
class RGUIPrefabPools {
public:
    using RGUIPrefabIdentifier = skiff::RGUIPrefabIdentifier;
    SKIFF_MEMBER_ENUM(LoadState, uint8_t, None, Loading, LoadSucc, LoadFail);

    static void Initialize();
    static void OnGameStop();
    static void Update();

    /// A small object that stands for the template, once its file and its low-resolution textures are loaded.
    static host::GameObject* TryGetPrefabIdentifier(std::string_view abName, std::string_view assetName,
                                                    LoadPriority loadPriority, bool isRetryDownloadAgain);
    static void ReleasePrefabIdentifier(std::string_view abName, std::string_view assetName);

    /// A hidden instance of the template, built over frames, and kept for a minute after its last use.
    static host::GameObject* TryGetOrLoadPrefab(std::string_view abName, std::string_view assetName,
                                                LoadPriority loadPriority, bool isRetryDownloadAgain);
    static void TryCancelLoadPrefab(std::string_view abName, std::string_view assetName);
    /// Cancels the building if it is not finished.
    static void ReleasePrefab(std::string_view abName, std::string_view assetName);

    /// `isPrefab` asks about the hidden instance rather than the identifier.
    static bool IsLoadAssetFail(std::string_view abName, std::string_view assetName, bool isPrefab);

    static int GetTotalPrefabIdentifierCount();
    static int GetTotalPrefabCount();
};

}  // namespace skiff
