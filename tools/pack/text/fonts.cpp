/*
 * Decides which TrueType fonts go into the package, finds a file for each in each language, and
 * reports used art fonts that were not packed. Callers register names through UseFont, and
 * PackFonts later reads them together with the fonts that game.json lists. ReadFontFile also
 * serves the baking of SDF fonts.
 */
#include "pack/text/fonts.h"

#include "host/base/format.h"
#include "host/font/font.h"

namespace skiff::pack {
namespace {

/// For every font that the game gives no file for. It has Latin and Chinese.
constexpr std::string_view kStandInFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Each font name in use with the first place that named it, which takes the blame if the font does
// not exist.
struct UsedFonts {
    std::map<std::string, Source, std::less<>> origins;
};

}  // namespace

void UseFont(Package& package, std::string_view fontName, const Source& origin) {
    if (!fontName.empty()) package.Shared<UsedFonts>().origins.try_emplace(std::string(fontName), origin);
}

std::vector<FontNames> ListFontLanguages(const Package& package) {
    const std::vector<Source> languages = package.game["languages"].Items();
    // The source language is the default entry, present even if no languages are listed, so the
    // loop starts at the second one.
    std::vector<FontNames> names(1);
    for (std::size_t i = 1; i < languages.size(); ++i) names.push_back({languages[i]["name"].String()});
    return names;
}

Bytes ReadFontFile(const Package& package, std::string_view fontName, const FontNames& language) {
    const Source files = package.game["fonts"];
    const std::string path =
        files[language.GetLangFontName(fontName, FontType::Regular)].String(files[fontName].String(kStandInFont));
    if (path == kStandInFont && !package.content.Exists(path)) {
        throw PackError(path, Format("is missing, and stands in for {0}: install Debian's fonts-wqy-microhei, or give "
                                     "game.json \"fonts\": {{\"{0}\": \"<a font file of the game>\"}}",
                                     fontName));
    }
    Bytes file = package.content.ReadBytes(path);
    // The font is built only to learn whether the host can read the file, and then dropped, so
    // that a bad file is reported by its path.
    try {
        if (path != kStandInFont) MakeRef<host::Font>(fontName, file);
    } catch (const std::runtime_error& error) {
        throw PackError(path, error.what());
    }
    return file;
}

void PackFonts(Package& package) {
    const auto& used = package.Shared<UsedFonts>().origins;
    const auto isWanted = [&](std::string_view name) { return used.contains(name) || package.game["fonts"][name]; };
    const std::string_view type = host::Font::kAssetType.name;

    const bool wantsMinFont = isWanted(FontNames::kMinFont);
    if (wantsMinFont)
        package.AddBuiltin(FontNames::kMinFontResource, type, ReadFontFile(package, FontNames::kMinFont, {}));
    for (const FontNames& language : ListFontLanguages(package)) {
        for (const std::string_view name : FontNames::kTrueTypeFonts) {
            // The built-in min font is read once, for the source language. Each other language
            // therefore gets its default font even if nothing names it.
            const bool replacesMinFont = wantsMinFont && name == FontNames::kDefaultFont && !language.langName.empty();
            if (!isWanted(name) && !replacesMinFont) continue;
            package.AddHostAsset(language.GetAbName(name, FontType::Regular),
                                 language.GetLangFontName(name, FontType::Regular), type,
                                 ReadFontFile(package, name, language));
        }
    }
    for (const auto& [name, origin] : used) {
        if (FontNames::IsArtFont(name) && !package.HasAsset(FontNames::kArtBundle, name))
            origin.Fail("there is no font \"" + name + "\"");
    }
    package.game["fonts"].RejectUnreadFields();
}

}  // namespace skiff::pack
