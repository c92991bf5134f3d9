#include "host/font/text_generator.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "host/base/unicode.h"
#include "host/font/text_layout.h"

namespace skiff::host {
namespace {

constexpr int kQuadVertices = 4;
constexpr float kLargestPivot = 1e4f;

/// Shared by all generators, which is safe because no listener runs while it is in use.
struct Scratch {
    TextLayout layout;
    std::u16string text;
};

Scratch& GetScratch() {
    static Scratch& scratch = *new Scratch;
    return scratch;
}

TextLayout& BeginLayout(std::string_view bytes, bool isUtf16, const TextSettings& settings, GlyphSource& glyphs) {
    Scratch& scratch = GetScratch();
    if (isUtf16) {
        scratch.text.resize(bytes.size() / sizeof(char16_t));
        bytes.copy(reinterpret_cast<char*>(scratch.text.data()), bytes.size());
    } else if (IsAscii(bytes)) {
        // Labels are mostly numbers and Latin words, whose bytes are their units.
        scratch.layout.SetAsciiText(bytes, settings, glyphs);
        return scratch.layout;
    } else {
        AssignUtf16(scratch.text, bytes);
    }
    scratch.layout.SetText(scratch.text, settings, glyphs);
    return scratch.layout;
}

bool Wraps(const TextSettings& settings) {
    return settings.horizontalOverflow == HorizontalOverflow::Wrap;
}

/// The layout of a text that `TextLayout::TrySetAsciiLine` can take at the settings' own size, styled, arranged and
/// with its pictures, or else null.
TextLayout* TryLayOutAsciiLine(std::string_view bytes, const TextSettings& settings, GlyphSource& glyphs,
                               bool& hasRoom) {
    if (settings.bestFit && settings.font->IsDynamic()) return nullptr;
    TextLayout& layout = GetScratch().layout;
    return layout.TrySetAsciiLine(bytes, settings, glyphs, Wraps(settings), hasRoom) ? &layout : nullptr;
}

/// Gives the size that it used.
int Arrange(TextLayout& layout, const TextSettings& settings) {
    int size = settings.fontSize;
    if (settings.bestFit && settings.font->IsDynamic()) {
        size = layout.ArrangeToFit(settings.minSize, settings.maxSize, Wraps(settings));
    } else {
        layout.Arrange(size, Wraps(settings));
    }
    // The first line always stays, so a text of one line has nothing to drop.
    if (settings.verticalOverflow == VerticalOverflow::Truncate && !settings.generateOutOfBounds &&
        layout.GetLines().size() > 1)
        layout.Truncate();
    return size;
}

/// The share of the free room that goes to the left of the text, and above it, for each anchor in turn: a row of
/// three to each height.
constexpr Vector2 kAlignments[] = {{0, 0},    {0.5f, 0}, {1, 0},    {0, 0.5f}, {0.5f, 0.5f},
                                   {1, 0.5f}, {0, 1},    {0.5f, 1}, {1, 1}};

Vector2 AlignmentOf(TextAnchor anchor) {
    return kAlignments[anchor <= TextAnchor::LowerRight ? ToUnderlying(anchor) : 0];
}

/// From the pen; empty for a unit without a picture.
[[gnu::always_inline]] inline Rect InkOf(const TextUnit& unit) {
    if (!unit.picture) return {};
    if (unit.size == unit.pictureSize) return unit.picture->bounds;
    const float stretch = static_cast<float>(unit.size) / unit.pictureSize;
    return ScaleRect(unit.picture->bounds, {stretch, stretch});
}

/// A line's own box, from the top-left corner of its place.
Rect BoxOf(const TextLayout::Line& line) {
    return Rect::MinMax(0, static_cast<float>(-line.GetHeight()), static_cast<float>(line.width), 0);
}

/// The same for a line's ink, or its box if it has none.
Rect InkShapeOf(const TextLayout& layout, const TextLayout::Line& line) {
    Vector2 low = {kInfinity, kInfinity};
    Vector2 high = -low;
    Vector2 pen = {0, static_cast<float>(-line.metrics.ascent)};
    for (int i = line.start; i < line.end; ++i) {
        const TextUnit& unit = layout.GetUnits()[i];
        if (const Rect ink = InkOf(unit); ink.width > 0) {
            low = Min(low, pen + ink.GetMin());
            high = Max(high, pen + ink.GetMax());
        }
        pen.x += static_cast<float>(unit.advance);
    }
    if (low.x < high.x) return {low, high - low};
    return BoxOf(line);
}

/// What a line is aligned by, from the top-left corner of its place.
[[gnu::always_inline]] inline Rect ShapeOf(const TextLayout& layout, const TextLayout::Line& line, bool byInk) {
    return byInk ? InkShapeOf(layout, line) : BoxOf(line);
}

/// The y of the first line's top, from the shapes of the first line and the last.
float PlaceBlock(const TextLayout& layout, const Rect& box, float alignment, const Rect& firstShape,
                 const Rect& lastShape) {
    const TextLayout::Line& last = layout.GetLines().back();
    const float above = -firstShape.GetYMax();
    const float below = lastShape.GetYMin() + static_cast<float>(last.GetHeight());
    const float height = layout.Measure().y - above - below;
    return Round(box.GetYMax() - (box.height - height) * alignment + above);
}

/// Four floats in one register, so that a quad's 96 bytes go out as six stores.
using Lanes [[gnu::vector_size(16)]] = float;

/// A rectangle as its least and greatest corners, with the sums that `Rect::GetMax` makes.
[[gnu::always_inline]] inline Lanes CornersOf(Lanes rect) {
    const Lanes low = __builtin_shufflevector(rect, rect, 0, 1, 0, 1);
    const Lanes sum = low + __builtin_shufflevector(rect, rect, 2, 3, 2, 3);
    return __builtin_shufflevector(low, sum, 0, 1, 6, 7);
}

[[gnu::always_inline]] inline Lanes LanesOf(const Rect& rect) {
    return Lanes{rect.x, rect.y, rect.width, rect.height};
}

void WriteQuad(const TextUnit& unit, Vector2 pen, Vector2 uvScale, TextVertex* quad) {
    static_assert(sizeof(TextVertex) * kQuadVertices == 6 * sizeof(Lanes) && offsetof(TextVertex, color) == 12);
    if (!unit.picture) {
        // No ink: a point at the pen, without uv. Adding the empty ink keeps the sum's signed zeros.
        const Vector2 at = pen + Vector2();
        for (int corner = 0; corner < kQuadVertices; ++corner) quad[corner] = {{at.x, at.y, 0}, unit.color, {}};
        return;
    }
    // The ink's corners from the pen, and the uv's: the same products and sums as on the rectangles themselves.
    Lanes ink = LanesOf(unit.picture->bounds);
    if (unit.size != unit.pictureSize) ink *= static_cast<float>(unit.size) / unit.pictureSize;
    const Lanes box = Lanes{pen.x, pen.y, pen.x, pen.y} + CornersOf(ink);
    const Lanes uv = CornersOf(LanesOf(unit.picture->place) * Lanes{uvScale.x, uvScale.y, uvScale.x, uvScale.y});
    const Lanes zeroAndColor{0, std::bit_cast<float>(unit.color), 0, 0};
    // Top-left, top-right, bottom-right and bottom-left, each a position, a colour and a uv. Stored one register at a
    // time: a local array of the six would be written out a second time.
    auto* out = reinterpret_cast<std::byte*>(quad);
    const auto store = [&](int at, Lanes lanes) { std::memcpy(out + at * sizeof lanes, &lanes, sizeof lanes); };
    store(0, __builtin_shufflevector(box, zeroAndColor, 0, 3, 4, 5));
    store(1, __builtin_shufflevector(uv, box, 0, 3, 6, 7));
    store(2, __builtin_shufflevector(zeroAndColor, uv, 0, 1, 6, 7));
    store(3, __builtin_shufflevector(box, zeroAndColor, 2, 1, 4, 5));
    store(4, __builtin_shufflevector(uv, box, 2, 1, 4, 5));
    store(5, __builtin_shufflevector(zeroAndColor, uv, 0, 1, 4, 5));
}

}  // namespace

bool TextGenerator::Populate(std::string_view text, const TextSettings& settings) {
    return PopulateBytes(text, false, settings);
}

bool TextGenerator::Populate(std::u16string_view text, const TextSettings& settings) {
    return PopulateBytes({reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)}, true, settings);
}

void TextGenerator::Invalidate() {
    if (result) result->settings.font = nullptr;
}

void TextGenerator::DropLayout() {
    result.reset();
}

bool TextGenerator::PopulateBytes(std::string_view bytes, bool isUtf16, const TextSettings& settings,
                                  bool mayMakeRoom) {
    if (!settings.font) {
        *this = {};
        return false;
    }
    Font& font = *settings.font;
    if (const Result* made = result.get(); made && font.glyphs->version == made->atlasVersion &&
                                           isUtf16 == made->isUtf16 && bytes == made->bytes &&
                                           settings == made->settings) {
        return true;
    }

    // One line of a text at its own size needs no truncating.
    bool hasRoom = true;
    TextLayout* const line = isUtf16 ? nullptr : TryLayOutAsciiLine(bytes, settings, *font.glyphs, hasRoom);
    TextLayout& layout = line ? *line : BeginLayout(bytes, isUtf16, settings, *font.glyphs);
    const int size = line ? settings.fontSize : Arrange(layout, settings);
    if (!line) hasRoom = layout.FindPictures();
    if (!hasRoom && mayMakeRoom && font.MakeRoom()) layout.FindPictures();

    // Most texts find the atlas as the listeners last heard of it, with nothing to tell them.
    if (font.glyphs->version != font.announcedVersion || font.glyphs->isCrowded) {
        if (font.MustAnnounce()) {
            // The listeners reuse the layout, and may change what the arguments point to.
            const std::string keptBytes(bytes);
            const TextSettings keptSettings = settings;
            font.AnnounceRebuild();
            return PopulateBytes(keptBytes, isUtf16, keptSettings, false);
        }
        // Within a notice this only books another one.
        font.AnnounceRebuild();
    }

    Result& made = result ? *result : *(result = std::make_unique<Result>());
    Emit(layout, settings, made);
    made.usedFontSize = size;
    made.bytes = bytes;
    made.isUtf16 = isUtf16;
    made.settings = settings;
    made.atlasVersion = font.glyphs->version;
    return true;
}

void TextGenerator::Emit(const TextLayout& layout, const TextSettings& settings, Result& out) {
    std::vector<TextVertex>& vertices = out.vertices;
    std::vector<TextLine>& lines = out.lines;
    std::vector<TextCharacter>& characters = out.characters;
    Rect& extents = out.extents;
    int& visibleCount = out.visibleCount;
    const std::span<const TextUnit> units = layout.GetUnits();
    visibleCount = layout.GetLines().back().end;
    vertices.resize(static_cast<std::size_t>(layout.GetQuadCount()) * kQuadVertices);
    characters.resize(units.size() + 1);
    lines.clear();

    const Vector2 pivot = {Tame(settings.pivot.x, kLargestPivot), Tame(settings.pivot.y, kLargestPivot)};
    const Vector2 boxSize = settings.updateBounds ? layout.Measure() : layout.GetBox();
    extents = {-pivot * boxSize, boxSize};
    const Vector2 alignment = AlignmentOf(settings.anchor);
    const Vector2 uvScale = layout.GetGlyphs().GetUvScale();

    // Lines start on whole pixels, where glyphs are sharp. Most texts are one line, whose shape serves all three.
    const std::span<const TextLayout::Line> layoutLines = layout.GetLines();
    const bool byInk = settings.alignByGeometry;
    const Rect firstShape = ShapeOf(layout, layoutLines.front(), byInk);
    const Rect lastShape = layoutLines.size() == 1 ? firstShape : ShapeOf(layout, layoutLines.back(), byInk);
    float top = PlaceBlock(layout, extents, alignment.y, firstShape, lastShape);
    Vector2 cursor;
    int quad = 0;
    TextVertex* quadVertices = vertices.data();
    for (const TextLayout::Line& line : layoutLines) {
        const bool isFirst = &line == &layoutLines.front(), isLast = &line == &layoutLines.back();
        const Rect shape = isFirst ? firstShape : isLast ? lastShape : ShapeOf(layout, line, byInk);
        cursor = {Round(extents.x + (extents.width - shape.width) * alignment.x - shape.x), top};
        const float baseline = top - static_cast<float>(line.metrics.ascent);
        TextCharacter* character = characters.data() + line.start;
        for (const TextUnit& unit : units.subspan(line.start, line.end - line.start)) {
            const auto advance = static_cast<float>(unit.advance);
            if (unit.HasQuad()) {
                *character++ = {cursor, advance, quad};
                WriteQuad(unit, {cursor.x, baseline}, uvScale, quadVertices);
                quadVertices += kQuadVertices;
                ++quad;
            } else {
                *character++ = {cursor, advance, -1};
            }
            cursor.x += advance;
        }
        lines.push_back({line.start, line.pitch, top, static_cast<float>(line.pitch - line.GetHeight())});
        top -= static_cast<float>(line.pitch);
    }
    std::fill(characters.begin() + visibleCount, characters.end(), TextCharacter{cursor});
}

float TextGenerator::GetPreferredWidth(std::string_view text, const TextSettings& settings) {
    return Measure(text, settings, false).x;
}

float TextGenerator::GetPreferredHeight(std::string_view text, const TextSettings& settings) {
    return Measure(text, settings, Wraps(settings)).y;
}

Vector2 TextGenerator::Measure(std::string_view text, const TextSettings& settings, bool wraps) {
    if (!settings.font) return {};
    TextLayout& layout = BeginLayout(text, false, settings, *settings.font->glyphs);
    layout.Arrange(settings.fontSize, wraps);
    return layout.Measure();
}

}  // namespace skiff::host
