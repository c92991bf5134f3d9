#pragma once

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "host/font/glyph_source.h"
#include "host/font/styled_text.h"

namespace skiff::host {

/// The work between a text and its quads: sizes, lines, then pictures. It calls nobody back, and is used again and
/// again for its memory. All lengths are pixels.
class TextLayout {
public:
    struct Line {
        int start = 0;
        int end = 0;
        /// Without the spaces at which it was wrapped.
        int64_t width = 0;
        LineMetrics metrics;
        /// Down to the top of the next line.
        int pitch = 0;

        int GetHeight() const { return metrics.ascent + metrics.descent; }
    };

    /// `glyphs` is the source of the settings' font, and must outlast the calls that follow.
    void SetText(std::u16string_view text, const TextSettings& settings, GlyphSource& glyphs);
    /// The same for a text of ASCII bytes, which need no widening.
    void SetAsciiText(std::string_view ascii, const TextSettings& settings, GlyphSource& glyphs);
    /// Breaks the text into lines at a size in the settings' terms.
    void Arrange(int fontSize, bool wraps);
    /// `SetAsciiText`, `Arrange` at the settings' size and `FindPictures`, in one walk for the lines and one for the
    /// pictures, for the commonest label: one line of printable ASCII without spaces or tags that needs no wrapping.
    /// `hasRoom` is what `FindPictures` answers. False for any other text, which those then lay out from the start.
    bool TrySetAsciiLine(std::string_view ascii, const TextSettings& settings, GlyphSource& glyphs, bool wraps,
                         bool& hasRoom);
    /// The same at the largest size in the range that fits the box, or else the smallest. Gives the size.
    int ArrangeToFit(int minSize, int maxSize, bool wraps);
    /// Drops the lines below the box, but never the first.
    void Truncate();
    /// Finds a picture for each glyph of the lines. False if the atlas had no room for some, which stay without.
    bool FindPictures();
    /// The units with a quad among those that `FindPictures` went through.
    int GetQuadCount() const { return quadCount; }

    std::span<const TextUnit> GetUnits() const { return units; }
    std::span<const Line> GetLines() const { return lines; }
    const GlyphSource& GetGlyphs() const { return *glyphs; }
    /// The settings' extents, scaled.
    Vector2 GetBox() const { return box; }
    /// The widest line, and all of them down to the last one's bottom.
    Vector2 Measure() const {
        int64_t width = 0;
        int64_t height = lines.back().GetHeight() - lines.back().pitch;
        for (const Line& line : lines) {
            width = std::max(width, line.width);
            height += line.pitch;
        }
        return {static_cast<float>(width), static_cast<float>(height)};
    }

private:
    void TakeSettings(const TextSettings& settings, GlyphSource& glyphs);
    int ToPixelSize(int fontSize) const;
    /// Sets where the line that begins at `line.start` ends, its width and its metrics. The units from `sized` on
    /// have no size yet.
    void FindEnd(Line& line, double maxWidth, int baseSize, int& sized);
    int ChoosePictureLimit(std::span<const TextUnit> shown);
    /// The same for a text too long for the first look.
    int ChooseCoarserPictureLimit(std::span<const TextUnit> shown);

    GlyphSource* glyphs = nullptr;
    bool isDynamic = false;
    float scale = 1;
    float lineSpacing = 1;
    Vector2 box;
    std::vector<TextUnit> units;
    std::vector<Line> lines;
    std::vector<uint64_t> distinctGlyphs;
    int quadCount = 0;
    // The last colour of a line taken in one walk, and its bytes: labels laid out one after another mostly share one.
    Color lineColor = Color::Clear();
    Color32 lineColor32 = Color32(Color::Clear());
};

/// For numbers from content and scripts: clamped to ±`limit`, and `fallback` for what is not a number.
inline float Tame(float value, float limit, float fallback = 0) {
    return std::isnan(value) ? fallback : Clamp(value, -limit, limit);
}

}  // namespace skiff::host
