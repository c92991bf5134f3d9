#pragma once

#include <string_view>

namespace skiff {

class MemStream;
class RGUIEmojiText;
class RMaterial;

/// What all emoji texts share: the table, the material, and the atlas, which is fetched when the first emoji is shown.
class RGUIEmojiTexts {
public:
    static constexpr std::string_view kTableRecord = "emoji.txt";
    static constexpr std::string_view kAtlasBundle = "uis/emoji_atlas";
    static constexpr std::string_view kPictures = "emoji_tex.png";
    static constexpr std::string_view kFrameCounts = "emoji_data.png";

    /// The table stays until it is read again.
    static void OnGameStop();
    /// Reads the table's record of the settings bundle.
    static void ReadSetting(MemStream& stream);
    static void LoadAndBuildEmojiSetting(std::string_view emojiTxt);

    /// Null until the table has been read.
    static RMaterial* TryGetEmojiMat();
    static bool HasTexture();
    /// After a failure, the next call tries again.
    static void TryLoadEmojiTexture();
    static void CopyEmojiProperties(const RMaterial& from, RMaterial& to);

    // From awake to destroy, so that a text hears of the atlas's arrival.
    static void AddEmojiText(RGUIEmojiText* text);
    static void RemoveEmojiText(RGUIEmojiText* text);
};

}  // namespace skiff
