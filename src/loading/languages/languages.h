#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace skiff {

class MemStream;
class WebGLLanguagePackage;

/// The languages of this build and the one in use. Language 0 is the one that the content is written in; every other is
/// a downloaded package of differences.
class WebGLLanguages {
public:
    static void Initialize(bool isUseLanguage);
    static void OnGameStop();
    static void ReadDataInBuffer(MemStream& stream, int offset, int size = 0);

    /// The player's stored choice wins over `langType`.
    static void SetLangTypeOnGameStart(int langType);
    /// Settles the language, then downloads and applies its package. After a stop the callback does not come.
    static void LoadLanguagePackage(std::function<void(bool isSucc)> callback);

    static bool IsUseLang();
    static int GetUseLangType();
    static bool IsCnLang();
    static bool IsVaildLangType(int langType);
    static std::string GetLangName(int langType);
    /// The package that this start loaded for the language; null for language 0, before the load and after a failed
    /// one.
    static const WebGLLanguagePackage* GetLangPackage(int langType);
    /// `assetName` itself, unless the language in use has a variant of that asset.
    static std::string_view TryConvertToLangAssetName(std::string_view abName, std::string_view assetName);
};

}  // namespace skiff
