#pragma once

#include <string>
#include <string_view>

namespace skiff {

namespace host {
class Font;
}

class MemStream;
class RGUIText;
class RGUITextMesh;
class RMaterial;
class RTexture;

/// Turns the font names of texts into loaded fonts, language by language, and owns the distance-field fonts. A font is
/// downloaded when it is first asked for, and stays until the game stops. `FontNames` says where each one is stored.
class RGUIFonts {
public:
    static void Initialize();
    static void Update();
    static void OnGameStop();
    /// Reads the descriptions of the distance-field fonts, if those are switched on.
    static void ReadDataInBuffer(MemStream& stream, int offset, int size);
    /// Until this is called, requests only queue up.
    static void StartDownload();
    /// Starts the countdown to the download of the main distance-field atlas.
    static void OnEnterGameScene();

    // Null while the font is on its way; the component, which may be null, is then given it through `SetFont`.
    static host::Font* GetOrLoadFont(RGUIText* text, std::string_view fontName, int langType);
    static host::Font* GetOrLoadFont(RGUITextMesh* textMesh, std::string_view fontName, int langType);
    /// Asks for the rare or the main distance-field atlas. The text, which may be null, then chooses its path again.
    static void TryLoadSdfRareFont(RGUIText* text, std::string_view fontName, int langType, bool isRareFont);
    /// Whether a font that was asked for has neither arrived nor failed.
    static bool IsLoading();

    /// Null unless it is loaded.
    static host::Font* GetDefaultFont(int langType);
    static std::string GetUseDefaultTTFAbName();
    /// The minimum font has only the source language's characters; elsewhere the default font stands in.
    static std::string_view ConvertToLoadFontName(std::string_view fontName);
    /// What the font's glyphs are drawn from, or null.
    static RTexture* GetFontTexture(const host::Font& font);
    static void SyncSdfEmojiMaterialProperties(const RMaterial& emojiMat);
};

}  // namespace skiff
