#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "loading/native_data/native_data.h"

namespace skiff {

class MemStream;

/// A container as the init config lists it.
struct LzmaItem {
    std::string lzmaName;
    std::string md5;
    int size = 0;
    std::vector<std::string> abNameList;
    /// Cleared once the container has been read; its members are then fetched one by one.
    bool valid = false;
};

/// Containers: small bundles that are needed together, shipped as one file. The names say LZMA; the payload is Brotli.
class WebGLLzmaBundles {
public:
    static constexpr std::string_view initResLzma = "lzmas/initres_brotli";
    static constexpr std::string_view loginBaseresLzma = "lzmas/login_baseres_brotli";
    static constexpr std::string_view loginAttachresLzma = "lzmas/login_attachres_brotli";
    static constexpr std::string_view gameBaseres_lzma = "lzmas/game_baseres_brotli";
    static constexpr std::string_view gameBaseResXinshou_lzma = "lzmas/game_baseres_xinshou_brotli";
    static constexpr std::string_view gameAttachres_lzma = "lzmas/game_attachres_brotli";
    static constexpr std::string_view gameAttachresXinshou_lzma = "lzmas/game_attachres_xinshou_brotli";
    static constexpr std::string_view xinshouscene_lzma = "lzmas/xinshouscene_brotli";
    static constexpr std::string_view xinshou0_lzma = "lzmas/xinshou0_brotli";
    static constexpr std::string_view xinshou1_lzma = "lzmas/xinshou1_brotli";

    static void Initialize();
    static void OnGameStop();
    static void Update();

    static void ReadLzmaInfoInBuffer(MemStream& stream, int offset, int size);
    static void ReadUILodLzmaInfoInBuffer(MemStream& stream, int offset, int size);

    /// Puts every member into the bundle cache. False if the container is damaged: nothing is loaded, and its copy in
    /// the disk cache is deleted. `filePath` names the file in the host's cache.
    static bool ReadLzmaAndLoadAB(std::string_view lzmaName, std::string_view md5, WebGLNativeData nativeData,
                                  std::string_view filePath);
    /// The same, a few members each frame. The callback never comes after a result of false, or after a stop.
    static bool AsyncReadLzmaAndLoadAB(std::string_view lzmaName, std::string_view md5, WebGLNativeData nativeData,
                                       std::string_view filePath, std::function<void()> readCompleteCallback);

    // An unknown container gives empty texts, 0, null or false.
    static const LzmaItem* Find(std::string_view lzmaName);
    static std::string GetLzmaMd5(std::string_view lzmaName);
    static int GetLzmaSize(std::string_view lzmaName);
    static std::string GetFirstABName(std::string_view lzmaName);
    static const std::vector<std::string>* GetAllABName(std::string_view lzmaName);
    static bool IsValid(std::string_view lzmaName);

    static void InvalidLzmaItem(std::string_view lzmaName);
    static void TryChangeLzmaManifestForLang(std::string_view lzmaName, std::string_view md5, int byteSize);
    /// Puts another container, usually a reserve, in the place of a configured one.
    static void SetOverrideLzmaName(std::string_view oldLzmaName, std::string_view newLzmaName);
    static std::optional<std::string> TryGettOverrideLzmaName(std::string_view lzmaName);
};

}  // namespace skiff
