/*
 * Turns a font's file name, its type and the language into the names of its asset or table entry,
 * its bundle and its texture; all but the art fonts' names grow from one stem, so a change to the
 * stem moves them together.
 */
#include "ui/text/fonts/font_names.h"

#include "host/base/format.h"
#include "host/base/text.h"

namespace skiff {
namespace {

std::string WithLanguage(const std::string& stem, const std::string& langName) {
    return langName.empty() ? stem : Format("{0}_{1}", stem, langName);
}

std::string GetStem(std::string_view fontName, FontType fontType, const std::string& langName) {
    std::string stem = ReplaceAll(fontName, FontNames::kExtension, "");
    if (fontType != FontType::Regular) stem.insert(0, FontNames::kSdfPrefix);
    if (fontType == FontType::SdfTextRare) stem += "_rare";
    return WithLanguage(stem, langName);
}

}  // namespace

std::string FontNames::GetLangFontName(std::string_view fontName, FontType fontType) const {
    return fontType == FontType::Art ? std::string(fontName) : GetStem(fontName, fontType, langName).append(kExtension);
}

std::string FontNames::GetAbName(std::string_view fontName, FontType fontType) const {
    if (fontType == FontType::Art) return std::string(kArtBundle);
    // A rare distance-field fzbwksk.ttf with the language name en has the stem
    // sdf_fzbwksk_rare_en, so its bundle is uis/sdffont/sdf_fzbwksk_rare_en_en.
    const std::string stem = GetStem(fontName, fontType, langName);
    // Published distance-field bundles have the language in their names twice.
    return fontType == FontType::Regular ? "ttfs/" + stem : "uis/sdffont/" + WithLanguage(stem, langName);
}

std::string FontNames::GetSdfFontAssetName(std::string_view fontName, FontType fontType) const {
    return GetStem(fontName, fontType, langName) + "_tex.png";
}

}  // namespace skiff
