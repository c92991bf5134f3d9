#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "host/base/enum_names.h"
#include "host/base/ref.h"

namespace skiff {

class MemStream;
class RMaterial;
class RTexture;

/// Which of the two distance-field fonts a text draws from.
SKIFF_FLAGS(TextFontType, int, None = 0, Common = 1, Rare = 2, All = 3);

/// One character of a distance-field font. The two structs are stored as they are.
struct RGUIGlyph {
    /// At the font's point size.
    struct Metrics {
        float width = 0, height = 0, horizontalBearingX = 0, horizontalBearingY = 0, horizontalAdvance = 0;
    };
    /// Texels from the atlas's lower left corner, without the padding.
    struct AtlasRect {
        int32_t x = 0, y = 0, width = 0, height = 0;
    };

    Metrics metrics;
    AtlasRect glyphRect;
    int channelIndex = 0;
};

/// The description of a baked font. Its atlas is a download of its own; `RGUIFonts` owns both.
class RGUISdfFont {
public:
    explicit RGUISdfFont(std::string fontName = {}) : fontName(std::move(fontName)) {}

    /// Stored as it is.
    struct FaceInfo {
        int32_t pointSize = 0;
        float scale = 0, lineHeight = 0, ascentLine = 0, capLine = 0, meanLine = 0, baseline = 0, descentLine = 0;
        float underlineOffset = 0, underlineThickness = 0, strikethroughOffset = 0;
        float superscriptOffset = 0, superscriptSize = 0, subscriptOffset = 0, subscriptSize = 0, tabWidth = 0;
    };

    static constexpr float boldStyle = 0.75f;
    // In hundredths: of the font size, and of a glyph's height.
    static constexpr float boldSpacing = 7;
    static constexpr float italicStyle = 35;
    /// In tab widths.
    static constexpr float tabSize = 10;

    // Those of the language in use; either may be null.
    static inline RGUISdfFont* currentSdfFont = nullptr;
    static inline RGUISdfFont* currentSdfRareFont = nullptr;
    /// The TrueType font that they stand in for.
    static inline std::string ttfFontName;

    static bool IsSdfFontValid() { return currentSdfFont && currentSdfFont->IsValid(); }
    /// 0 if the text can be drawn now, and -1 if not; or else the position, from 1, of a character that waits for the
    /// rare font's atlas.
    static int CanUseSdfText(std::string_view fontName, std::string_view text, TextFontType& textFontType);

    /// Throws ReadError. A description without sizes is kept as it is; only the texts that need it fail.
    void ReadDataInBuffer(MemStream& stream, bool isRGBAAtlas);
    /// Null if it has none.
    const RGUIGlyph* GetCharacterGlyph(char32_t unicode) const;
    /// Gives a character that the font lacks an empty glyph, which draws nothing and takes no room.
    void AddSynthesizedCharacter(char32_t unicode);
    /// Gives a character that the font lacks the glyph of another, when it has that one.
    void AddMissingCharacter(char32_t missingUnicode, char32_t replaceUnicode);
    bool IsValid() const { return static_cast<bool>(fontTexture); }
    /// Whether texts can be laid out and mapped with it: it has a point size and an atlas size. Says once which
    /// font lacks them.
    bool HasSize() const;
    /// Drops the atlas and the glyphs, and destroys the emoji material.
    void Release();

    std::string fontName;
    int version = 0;
    int m_AtlasWidth = 0;
    int m_AtlasHeight = 0;
    int m_AtlasPadding = 0;
    float gradientScale = 0;
    float scaleRatioA = 0;
    FaceInfo faceInfo;
    Ref<RTexture> fontTexture;
    Ref<RMaterial> emojiMaterial;

private:
    std::unordered_map<char32_t, RGUIGlyph> glyphDict;
    mutable bool isSizeMissingReported = false;
};

/// The ids of the properties that the emoji material of distance-field text shares with the emoji text's own.
struct RGUISdfShaderUtilities {
    static inline int ID_EmojiTex = 0;
    static inline int ID_EmojiDataTex = 0;
    static inline int ID_EmojiSize = 0;
    static inline int ID_FrameSpeed = 0;
    static inline bool isInitialized = false;

    /// Looks them up the first time only.
    static void GetShaderPropertyIDs();
};

}  // namespace skiff
