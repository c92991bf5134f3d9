#include "host/font/text_layout.h"

#include <algorithm>
#include <cstring>

#include "host/font/glyph_atlas.h"

namespace skiff::host {
namespace {

constexpr int kSpacesPerTab = 4;
constexpr float kLargestFactor = 1000;
constexpr float kLargestExtent = 1e7f;
/// Lets a text fit a box that was made from its preferred size through a scale and back.
constexpr double kFitTolerance = 0.01;
/// The share of the atlas that one text may take at full sharpness.
constexpr int64_t kTexelsPerText = GlyphAtlas::kLargestSize * GlyphAtlas::kLargestSize / 4;

/// Ideographs, kana, hangul and their punctuation, which need no space to wrap at.
bool IsWide(char32_t code) {
    return code >= 0x2E80 && (code <= 0xD7AF || (code >= 0xF900 && code <= 0xFFEF) || code >= 0x1F000);
}

bool IsClosingMark(char32_t code) {
    return std::u32string_view(U"!),.:;?]}’”…、。〉》」』】！），．：；？").find(code) != std::u32string_view::npos;
}

bool IsOpeningMark(char32_t code) {
    return std::u32string_view(U"([{‘“〈《「『【（").find(code) != std::u32string_view::npos;
}

bool MayBreakBetween(const TextUnit& before, const TextUnit& after) {
    if (before.kind != UnitKind::Glyph) return true;
    return (IsWide(before.code) || IsWide(after.code)) && !IsClosingMark(after.code) && !IsOpeningMark(before.code);
}

bool TakesRoom(const TextUnit& unit) {
    return unit.kind != UnitKind::Markup && unit.kind != UnitKind::Blank;
}

/// The last place up to `overflow` at which a line from `start` may end, or else `overflow` itself.
int FindBreak(std::span<const TextUnit> units, int start, int overflow) {
    int after = overflow;
    for (int before = overflow - 1; before >= start; --before) {
        if (!TakesRoom(units[before])) continue;
        if (units[after].kind == UnitKind::Glyph && MayBreakBetween(units[before], units[after])) return after;
        after = before;
    }
    return overflow;
}

/// Keeps the table of the size and style met last at hand, for a walk over units that mostly keep to one.
template <class Entry, Entry* (GlyphSource::*GetTable)(int, FontStyle)>
struct TableAtHand {
    template <class Ask>
    [[gnu::always_inline]] Entry Of(GlyphSource& glyphs, char32_t code, int size, FontStyle style, Entry empty,
                                    Ask ask) {
        if (code >= GlyphSource::kTabled) return ask();
        if (size != tableSize || style != tableStyle) {
            table = (glyphs.*GetTable)(size, style);
            tableSize = size;
            tableStyle = style;
        }
        Entry& entry = table[code];
        if (entry == empty) entry = ask();
        return entry;
    }

    Entry* table = nullptr;
    int tableSize = -1;
    FontStyle tableStyle = FontStyle::Normal;
};
using AdvancesAtHand = TableAtHand<int, &GlyphSource::GetAdvanceTable>;
using PicturesAtHand = TableAtHand<const GlyphPicture*, &GlyphSource::GetPictureTable>;

int64_t TexelsOf(int pictureSize) {
    return int64_t{pictureSize} * pictureSize;
}

}  // namespace

void TextLayout::SetText(std::u16string_view text, const TextSettings& settings, GlyphSource& source) {
    TakeSettings(settings, source);
    StyleText(text, settings, units);
}

void TextLayout::SetAsciiText(std::string_view ascii, const TextSettings& settings, GlyphSource& source) {
    TakeSettings(settings, source);
    StyleText(ascii, settings, units);
}

[[gnu::always_inline]] inline void TextLayout::TakeSettings(const TextSettings& settings, GlyphSource& source) {
    glyphs = &source;
    isDynamic = settings.font->IsDynamic();
    scale = settings.scaleFactor > 0 ? Tame(settings.scaleFactor, kLargestFactor) : 1;
    lineSpacing = Tame(settings.lineSpacing, kLargestFactor, 1);
    box = Vector2(Tame(settings.extents.x, kLargestExtent), Tame(settings.extents.y, kLargestExtent)) * scale;
}

inline int TextLayout::ToPixelSize(int fontSize) const {
    if (!isDynamic) return glyphs->GetOwnSize();
    const float size = static_cast<float>(fontSize > 0 ? fontSize : glyphs->GetOwnSize()) * scale;
    return RoundToInt(Clamp<float>(size, 1, TextSettings::kMaxFontSize));
}

void TextLayout::Arrange(int fontSize, bool wraps) {
    const int baseSize = ToPixelSize(fontSize);
    const double maxWidth = wraps ? box.x + kFitTolerance : kInfinity;
    lines.clear();
    int sized = 0;
    for (int start = 0;;) {
        Line& line = lines.emplace_back();
        line.start = start;
        FindEnd(line, maxWidth, baseSize, sized);
        line.pitch = RoundToInt(static_cast<float>(line.GetHeight()) * lineSpacing);
        const bool endsInFeed = line.end > start && units[line.end - 1].kind == UnitKind::LineFeed;
        if (line.end == std::ssize(units) && !endsInFeed) return;
        start = line.end;
    }
}

void TextLayout::FindEnd(Line& line, double maxWidth, int baseSize, int& sized) {
    // Units are sized as the lines first reach them, and a line's metrics come from its tallest unit that takes
    // room, or else from its line feed. The walk keeps its counts in locals, which the stores into units, some of
    // them ints, would otherwise make it read back at every step.
    TextUnit* const all = units.data();
    const int count = static_cast<int>(units.size());
    int end = line.start;
    int64_t width = 0;
    int reached = sized;
    int largest = 0;
    int feedSize = baseSize;
    AdvancesAtHand advances;
    for (; end < count; ++end) {
        TextUnit& unit = all[end];
        if (end == reached) {
            unit.size = static_cast<uint16_t>(unit.tagSize > 0 ? ToPixelSize(unit.tagSize) : baseSize);
            if (unit.kind == UnitKind::Glyph || unit.kind == UnitKind::Space || unit.kind == UnitKind::Tab) {
                const char32_t code = unit.kind == UnitKind::Tab ? U' ' : unit.code;
                const int advance = advances.Of(*glyphs, code, unit.size, unit.style, -1,
                                                [&] { return glyphs->GetAdvance(code, unit.size, unit.style); });
                unit.advance = unit.kind == UnitKind::Tab ? advance * kSpacesPerTab : advance;
            }
            ++reached;
        }
        if (unit.kind == UnitKind::LineFeed) {
            feedSize = unit.size;
            ++end;
            break;
        }
        // Spaces hang over the edge, and a line keeps its first glyph however wide that is.
        const bool overflows = static_cast<double>(width + unit.advance) > maxWidth;
        if (overflows && unit.kind == UnitKind::Glyph && unit.advance > 0 && width > 0) {
            const int overflow = std::exchange(end, FindBreak(units, line.start, end));
            for (int i = overflow - 1; i >= line.start && (i >= end || all[i].kind != UnitKind::Glyph); --i) {
                width -= all[i].advance;
            }
            // What was tallied may have gone with the units after the break.
            largest = 0;
            for (int i = line.start; i < end; ++i) {
                if (TakesRoom(all[i])) largest = std::max<int>(largest, all[i].size);
            }
            break;
        }
        if (TakesRoom(unit)) largest = std::max<int>(largest, unit.size);
        width += unit.advance;
    }
    line.end = end;
    line.width = width;
    sized = reached;
    line.metrics = glyphs->GetLineMetrics(largest > 0 ? largest : feedSize);
}

bool TextLayout::TrySetAsciiLine(std::string_view ascii, const TextSettings& settings, GlyphSource& source, bool wraps,
                                 bool& hasRoom) {
    // Printable ASCII is a glyph as it stands, and only a "<" may begin a tag.
    const auto isPlain = [&](char byte) { return byte > ' ' && byte < 0x7F && (byte != '<' || !settings.richText); };
    if (ascii.empty() || !std::ranges::all_of(ascii, isPlain)) return false;
    TakeSettings(settings, source);
    // As styling and `FindEnd` make them: one size, style and colour for every unit.
    const int baseSize = ToPixelSize(settings.fontSize);
    const double maxWidth = wraps ? box.x + kFitTolerance : kInfinity;
    const auto size = static_cast<uint16_t>(baseSize);
    const FontStyle style = settings.fontStyle & FontStyle::BoldAndItalic;
    // Bits are exact enough to reuse the bytes by: the zeros convert alike, and so does each NaN.
    if (std::memcmp(&settings.color, &lineColor, sizeof lineColor) != 0) {
        lineColor = settings.color;
        lineColor32 = Color32(settings.color);
    }
    const Color32 color = lineColor32;
    units.resize(ascii.size());
    AdvancesAtHand advances;
    int64_t width = 0;
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        const char32_t code = static_cast<unsigned char>(ascii[i]);
        const int advance =
            advances.Of(*glyphs, code, size, style, -1, [&] { return glyphs->GetAdvance(code, size, style); });
        // A line keeps its first glyph however wide that is. A text that wraps is left to the whole arrangement.
        if (static_cast<double>(width + advance) > maxWidth && advance > 0 && width > 0) return false;
        units[i] = {.code = code, .color = color, .style = style, .size = size, .advance = advance};
        width += advance;
    }
    // The text before was mostly one line too, whose place is kept.
    if (lines.size() != 1) lines.resize(1);
    Line& line = lines.front();
    line.start = 0;
    line.end = static_cast<int>(ascii.size());
    line.width = width;
    line.metrics = glyphs->GetLineMetrics(size > 0 ? size : baseSize);
    line.pitch = RoundToInt(static_cast<float>(line.GetHeight()) * lineSpacing);

    // As `FindPictures` finds them, once every unit has its size: all are glyphs, of one size and style.
    const auto pictureSize =
        static_cast<uint16_t>(std::min<int>(size, isDynamic ? ChoosePictureLimit(units) : glyphs->GetOwnSize()));
    hasRoom = true;
    PicturesAtHand pictures;
    for (TextUnit& unit : units) {
        unit.pictureSize = pictureSize;
        unit.picture = pictures.Of(*glyphs, unit.code, pictureSize, style, nullptr,
                                   [&] { return glyphs->GetPicture(unit.code, pictureSize, style); });
        hasRoom &= unit.picture != nullptr;
    }
    quadCount = static_cast<int>(units.size());
    return true;
}

int TextLayout::ArrangeToFit(int minSize, int maxSize, bool wraps) {
    int low = Clamp(minSize, 1, TextSettings::kMaxFontSize);
    int high = Clamp(maxSize, low, TextSettings::kMaxFontSize);
    // Most texts fit at the largest size, so that is tried first.
    for (int size = high;; size = (low + high + 1) / 2) {
        Arrange(size, wraps);
        if (low == high) return size;
        const Vector2 excess = Measure() - box;
        if (excess.x > kFitTolerance || excess.y > kFitTolerance) {
            high = size - 1;
        } else if (size == high) {
            return size;
        } else {
            low = size;
        }
    }
}

void TextLayout::Truncate() {
    double top = lines[0].pitch;
    std::size_t kept = 1;
    while (kept < lines.size() && top + lines[kept].GetHeight() <= box.y + kFitTolerance) top += lines[kept++].pitch;
    lines.resize(kept);
}

bool TextLayout::FindPictures() {
    const std::span<TextUnit> shown(units.data(), lines.back().end);
    const int limit = isDynamic ? ChoosePictureLimit(shown) : glyphs->GetOwnSize();
    bool hasRoom = true;
    // Counted in a local, which the stores into units would otherwise make the walk read back at every step.
    int quads = 0;
    PicturesAtHand pictures;
    for (TextUnit& unit : shown) {
        quads += unit.HasQuad();
        if (unit.kind != UnitKind::Glyph) continue;
        unit.pictureSize = static_cast<uint16_t>(std::min<int>(unit.size, limit));
        // One that found no room is asked for again.
        unit.picture = pictures.Of(*glyphs, unit.code, unit.pictureSize, unit.style, nullptr,
                                   [&] { return glyphs->GetPicture(unit.code, unit.pictureSize, unit.style); });
        hasRoom &= unit.picture != nullptr;
    }
    quadCount = quads;
    return hasRoom;
}

/// A text with very many different glyphs gets coarser pictures, so that it cannot push the others out of the atlas.
inline int TextLayout::ChoosePictureLimit(std::span<const TextUnit> shown) {
    const int limit = glyphs->pictureLimit;
    // No unit takes more than the limit's square: most texts are short enough to need no count.
    if (std::ssize(shown) * TexelsOf(limit) <= kTexelsPerText) return limit;
    return ChooseCoarserPictureLimit(shown);
}

int TextLayout::ChooseCoarserPictureLimit(std::span<const TextUnit> shown) {
    constexpr int kSizeBits = 16;
    int limit = glyphs->pictureLimit;
    int64_t texels = 0;
    for (const TextUnit& unit : shown) texels += TexelsOf(std::min<int>(unit.size, limit));
    if (texels <= kTexelsPerText) return limit;

    for (; limit > GlyphSource::kCoarsestPicture; limit /= 2) {
        distinctGlyphs.clear();
        for (const TextUnit& unit : shown) {
            if (unit.kind != UnitKind::Glyph) continue;
            const uint64_t glyph = uint64_t{unit.code} << 2 | ToUnderlying(unit.style);
            distinctGlyphs.push_back(glyph << kSizeBits | std::min<int>(unit.size, limit));
        }
        std::ranges::sort(distinctGlyphs);
        distinctGlyphs.erase(std::ranges::unique(distinctGlyphs).begin(), distinctGlyphs.end());
        texels = 0;
        for (const uint64_t glyph : distinctGlyphs) texels += TexelsOf(static_cast<uint16_t>(glyph));
        if (texels <= kTexelsPerText) break;
    }
    return limit;
}

}  // namespace skiff::host
