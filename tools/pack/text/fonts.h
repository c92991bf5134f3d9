#pragma once

#include "pack/package.h"
#include "ui/text/fonts/font_names.h"

/// Fonts and emoji. docs/content.md describes their sources.
namespace skiff::pack {

/// Fonts are large, so only those that something names are packed. `origin` is blamed if there is no such font.
void UseFont(Package& package, std::string_view fontName, const Source& origin = {});

void PackEmoji(Package& package);
void PackArtFonts(Package& package);
void PackSdfFonts(Package& package);
/// The TrueType fonts. It comes after the art fonts, and after the templates, which say what is used.
void PackFonts(Package& package);

/// One for each language of the game, the source language first.
std::vector<FontNames> ListFontLanguages(const Package& package);
/// The TrueType file that a font has in a language.
Bytes ReadFontFile(const Package& package, std::string_view fontName, const FontNames& language);

}  // namespace skiff::pack
