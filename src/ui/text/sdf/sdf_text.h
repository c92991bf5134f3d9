#pragma once

#include <optional>
#include <vector>

#include "ui/text/sdf/sdf_font.h"
#include "ui/text/sdf/sdf_tags.h"
#include "ui/text/text_graphic.h"

namespace skiff {

/// Lays one text out with the current distance-field fonts. The main font's face serves every character.
///
/// Sizes are clamped to the bounds of best fit even when that is off. Lines wrap after a space, and anywhere within a
/// line's first word. Truncation cuts the last line that fits after its last character that fits; as with the
/// generator, it spares the first line.
class RGUISdfText {
public:
    /// `RGUISdfFont::CanUseSdfText` must have accepted the text, and given the font type.
    void SetText(std::string_view text, const host::TextSettings& settings, TextFontType fontType);
    void Release();
    /// Drops the remembered sizes.
    void SetLayoutDirty() { preferredWidth = preferredHeight = std::nullopt; }

    /// Replaces `verts` by a quad for each visible character, placed in the node's rect.
    void UpdateMesh(const host::TextSettings& settings, RGUINode& node, std::vector<RGUIVertex>& verts);
    /// Of the last `UpdateMesh`.
    const std::vector<QuadSource>& GetQuadSources() const { return quadSources; }
    TextFontType GetTextFontType() const { return textFontType; }

    /// What a vertex carries for the shader: the glyph's scale on screen, its atlas channel and whether it is bold.
    static float GetVertexScale(float scale, int channelIndex, bool isBold);
    /// A size that best fit tries: to a twentieth, halves rounded up and the rest cut towards zero.
    static float SnapFontSize(float size);

    float GetPreferredWidth(const host::TextSettings& settings);
    /// When wrapped, if the settings wrap, at `width`.
    float GetPreferredHeight(const host::TextSettings& settings, float width);

private:
    struct Character {
        char16_t code = 0;
        /// In the text, tags included.
        int index = 0;
        const RGUIGlyph* glyph = nullptr;
        const RGUISdfFont* font = nullptr;
        SdfTagStyle look;
        /// From the start of its line, as of the last arrangement.
        float x = 0;
    };
    struct Line {
        int start = 0;
        int end = 0;
        float ascender = 0;
        float descender = 0;
        /// How far its baseline is below the first one.
        float offset = 0;
        /// To the end of its last visible character.
        float width = 0;
        /// It wrapped at a soft hyphen, which is then drawn.
        bool endsInHyphen = false;
        /// A word did not fit on it.
        bool isTooNarrow = false;
        /// The character that ended it: its last one, or the one that did not fit on it.
        int ending = -1;
        /// It ended where a character did not fit, and draws no hyphen there.
        bool endsAtWrap = false;
        /// It ends at a line feed with its soft hyphens unseen, and so are those of the next line.
        bool leavesSoftHyphensIgnored = false;
        /// It holds a character that takes room: a visible one, a tab, or a soft hyphen while they are seen.
        bool holdsRoom = false;
    };
    struct Arrangement {
        float fontSize = 0;
        float widthLimit = 0;
        bool wraps = false;
        float lineSpacing = 0;
    };

    enum class LineEnd {
        /// At a line feed only.
        AtLineFeed,
        /// After the last space that fits, or within a first word that does not.
        AtBreak,
        /// After the last character that fits, mid-word if need be.
        AtLastCharacter,
    };

    /// What bold adds after a character's advance.
    static float GetSpacing(const Character& character, const Arrangement& how);
    Line BreakLine(int start, const Arrangement& how, LineEnd lineEnd, bool areSoftHyphensIgnored);
    void MeasureLine(Line& line, const Arrangement& how) const;
    /// Sets the offset of a line that follows `above`.
    void PlaceBelow(Line& line, const Line& above, const Arrangement& how) const;
    void Arrange(const Arrangement& how);
    /// Drops the lines below the height, and fills the last one that stays.
    void Truncate(const Arrangement& how, float heightLimit);
    /// Whether the arrangement reaches below the height, by what it draws.
    bool IsTooTall(float heightLimit) const;
    /// Leaves in `how` the size that best fit chooses, and the text arranged at it. After `fitPasses` passes the size
    /// stays as it is.
    void ArrangeToFit(Arrangement& how, const host::TextSettings& settings, float heightLimit, int fitPasses);
    /// Of a text that draws no character.
    float GetPreferredSizeOfNothing() const;
    float GetHeightDownTo(const Line& line) const { return lines.front().ascender + line.offset - line.descender; }
    /// Down to the bottom of the text, as its vertical alignment places it.
    float GetAlignedHeight(const Arrangement& how, bool isTruncated) const;
    void AppendQuad(const Character& character, Vector2 pen, float fontSize, Color32 textColor, float worldScale,
                    std::vector<RGUIVertex>& verts) const;

    std::vector<Character> characters;
    std::vector<Line> lines;
    std::vector<QuadSource> quadSources;
    TextFontType textFontType = TextFontType::None;
    /// Nothing is left of the text once carriage returns and all after a zero are gone.
    bool isBlank = true;
    std::optional<float> preferredWidth;
    std::optional<float> preferredHeight;
    /// The width that `preferredHeight` holds for.
    float measuredAtWidth = 0;
};

}  // namespace skiff
