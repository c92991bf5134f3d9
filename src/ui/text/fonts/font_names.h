#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace skiff {

enum class FontType { Regular, Art, SdfText, SdfTextRare };

/// Where the fonts of one language are stored. The client and the packer both go by it.
struct FontNames {
    static constexpr std::string_view kDefaultFont = "fzbwksk.ttf";
    static constexpr std::string_view kTrueTypeFonts[] = {kDefaultFont, "title_ttf.ttf"};
    /// It ships with the client, so the source language has text before any download.
    static constexpr std::string_view kMinFont = "fzbwksk_min.ttf";
    static constexpr std::string_view kMinFontResource = "TTF/FZBWKSK_MIN";
    // All art fonts share these, in every language.
    static constexpr std::string_view kArtBundle = "uis/fonts_bundle";
    static constexpr std::string_view kArtTextureBundle = "uis/fonts_texture";
    static constexpr std::string_view kArtTexture = "fontatlas.png";
    static constexpr std::string_view kExtension = ".ttf";
    static constexpr std::string_view kSdfPrefix = "sdf_";

    static bool IsMiniTTF(std::string_view fontName) { return fontName == kMinFont; }
    static bool IsArtFont(std::string_view fontName) {
        return !IsMiniTTF(fontName) && std::ranges::count(kTrueTypeFonts, fontName) == 0;
    }

    /// The asset of a TrueType or art font, or the table entry of a distance-field one.
    std::string GetLangFontName(std::string_view fontName, FontType fontType) const;
    std::string GetAbName(std::string_view fontName, FontType fontType) const;
    /// The texture of a distance-field font.
    std::string GetSdfFontAssetName(std::string_view fontName, FontType fontType) const;

    /// Empty for the source language.
    std::string langName;
};

}  // namespace skiff
