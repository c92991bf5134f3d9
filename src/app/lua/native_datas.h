#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skiff {

class MemStream;

/// The bundles of compiled Lua: chooses a variant of each, downloads, verifies and joins its parts, hands out each of
/// its files once, and gives back the memory of those that were read.
class WebGLLuaNativeDatas {
public:
    using Completion = std::function<void(bool isSucc)>;

    /// Bundles are then replaced by their twins under "lua/profile/".
    static inline bool isOpenProfile = false;
    /// Whether a bundle's JIT build may be chosen.
    static inline bool isUseJit = false;
    /// What scripts last asked for. It does not decide anything.
    static inline bool pcIsUseJit = true;

    static void Initialize();
    static void Update();
    /// Loads under way are never answered.
    static void OnGameStop();

    /// The bundle list of the init config.
    static void ReadDataInBuffer(MemStream& stream, int offset, int size);
    static bool IsListed(std::string_view abName);
    static void TryChangeLuaManifestForLang(std::string_view subAbName, std::string_view md5, int byteSize);

    /// Completes with false if the bundle is not listed (then at once), a part fails, or its file table is damaged.
    static void LoadLuaAb(std::string_view abName, Completion completion);
    /// In table order; none before the bundle is loaded.
    static std::vector<std::string> GetAllAssetNames(std::string_view abName);
    /// The file's bytes, valid until the end of the frame or the next compaction. A refusal is logged.
    static std::optional<std::string_view> LoadLuaBytes(std::string_view abName, std::string_view luaName,
                                                        bool ignoreRepectCheck);
    static bool IsCanRequireLuaFile(std::string_view fileName);

    /// Compacts the bundles of which more than a tenth has been read.
    static void TryCompactionAllBuffer();
    static int GetTotalNativeMemSize();

    // From a role level on, and after a delay, other variants of the bundles are fetched in the background.
    static void OnEnterGameScene(int roleLevel);
    static void OnRoleLevelChange(int roleLevel);
    static void SetStealDownloadLevel(int level);
    static void SetIsUseJit(bool value) { pcIsUseJit = value; }
};

}  // namespace skiff
