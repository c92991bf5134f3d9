#pragma once

#include <cstdint>
#include <string_view>

#include "loading/load_types.h"

namespace skiff {

class MemStream;
class RGUICom;
class RGUISprite;
class RTexture;

/// Low-resolution stand-ins for the pictures of a view. They come in small packs ahead of its template, are shown until
/// the full pictures arrive, and stay for the rest of the run, up to a limit on their memory.
class UILods {
public:
    static inline bool isUse = false;

    /// Reads "uilodssetting.asset" at the stream's position, and starts with it.
    static void ReadSetting(MemStream& stream);
    /// The limits are in MiB.
    static void Initialize(bool isUse, int lowMemSizeLimit, int normalMemSizeLimit, int bigMemSizeLimit);
    static void OnGameStop();
    static void Update();
    /// Lets the packs of the background list download, one at a time.
    static void StartSteal();
    static void SetIsUse(bool value) { isUse = value; }

    /// Whether a view is waiting for a pack, which other downloads then give way to.
    static bool IsUILodSyncLoading();
    static bool IsNeedLoadPrefabLod(std::string_view bundleName, std::string_view assetName);
    /// A pack that fails, or that another template has asked for, is not waited for.
    static void TryLoadPrefabLod(std::string_view bundleName, std::string_view assetName, LoadPriority loadPriority);
    /// Never true while `isUse` is off, so whoever waits for it must watch that too.
    static bool IsPrefabLodLoadComplete(std::string_view bundleName, std::string_view assetName);

    // Null if there is none. They take no reference, and last until the game stops.
    static RTexture* TryGetLodTexture(std::string_view assetName);
    static RGUISprite* TryGetLodSprite(std::string_view bundleName, std::string_view assetName);

    /// In debug mode, tells of a large texture that a raw image loaded without a stand-in.
    static void OnCollectLoadTexture(const RGUICom& imageAttach, std::string_view bundleName,
                                     std::string_view assetName, const RTexture* texture);

    static int GetTotalTextureCount();
    static int64_t GetTotalTextureSize();
};

}  // namespace skiff
