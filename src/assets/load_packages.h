#pragma once

#include <functional>
#include <string_view>

#include "loading/load_types.h"

namespace skiff {

class MemStream;

/// Named lists of downloads, each of which the start-up loader fetches as one step.
class LoadPackages {
public:
    SKIFF_MEMBER_ENUM(AssetType, uint8_t, SceneData, NativeDataBundle);

    static constexpr std::string_view gamebasePackageName = "gamebase";
    static constexpr std::string_view xinshouScenePackageName = "xinshouscene";
    /// Set once the setting has been read; a stop clears it with the packages.
    static inline bool isInitialized = false;

    /// Reads "loadpackagesetting.asset" at the stream's position, in place of the packages known so far.
    static void ReadSetting(MemStream& stream);
    /// Completions that are still due never come.
    static void OnGameStop();

    /// Completes when every entry has arrived or failed; at once for a package that is unknown, empty or loaded.
    static void LoadPackage(std::string_view name, std::function<void()> complete, LoadPriority loadPriority);
};

}  // namespace skiff
