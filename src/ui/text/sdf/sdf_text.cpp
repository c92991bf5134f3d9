#include "ui/text/sdf/sdf_text.h"

#include <algorithm>
#include <cmath>

#include "host/base/unicode.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/rect_transform.h"
#include "ui/text/alignment.h"
#include "ui/text/glyph_marks.h"

namespace skiff {
namespace {

constexpr char16_t kEndOfText = 3;
constexpr char16_t kNoBreakSpace = 0x00A0;
constexpr char16_t kSoftHyphen = 0x00AD;
constexpr char16_t kFigureSpace = 0x2007;
constexpr char16_t kZeroWidthSpace = 0x200B;
constexpr char16_t kNarrowNoBreakSpace = 0x202F;
constexpr char16_t kIdeographicSpace = 0x3000;

constexpr float kHundredth = 0.01f;
/// Lets a text fit a rect of exactly its size.
constexpr float kSlack = 0.0001f;
/// Texels around a glyph's ink, for its soft edge.
constexpr float kGlyphPadding = 1.25f;
// A vertex carries its glyph's scale plus this much for each channel. The scale must neither vanish nor run over.
constexpr float kChannelStep = 1000;
constexpr float kLeastVertexScale = 0.001f;
// Best fit halves its range, in steps of a twentieth.
constexpr float kSizeSteps = 20;
constexpr float kLeastSizeRange = 0.051f;
constexpr int kMaxFitPasses = 100;
/// Measuring counts each of its passes twice against the same limit.
constexpr int kMaxMeasuringFitPasses = kMaxFitPasses / 2;
/// Below this, a line's taller characters leave it where its step put it.
constexpr float kLeastLineRise = 0.01f;

bool IsLineBreak(char16_t code) {
    return code == u'\n' || code == u'\v' || code == 0x2028 || code == 0x2029;
}

bool IsWhiteSpace(char16_t code) {
    return code == u' ' || (code >= u'\t' && code <= u'\r') || code == 0x0085 || code == kNoBreakSpace ||
           code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || IsLineBreak(code) || code == kNarrowNoBreakSpace ||
           code == 0x205F || code == kIdeographicSpace;
}

/// A line would rather end elsewhere, but does end at one of these before it splits a word.
bool IsSoftBreak(char16_t code) {
    return code == kFigureSpace || code == kNarrowNoBreakSpace;
}

bool IsSolidSpace(char16_t code) {
    return code == kNoBreakSpace || code == kIdeographicSpace;
}

bool IsBreaking(char16_t code) {
    return (IsWhiteSpace(code) && !IsSolidSpace(code) && !IsSoftBreak(code)) || code == kSoftHyphen ||
           code == kZeroWidthSpace;
}

bool IsVisible(char16_t code) {
    return IsSolidSpace(code) || (!IsWhiteSpace(code) && code != kSoftHyphen && code != kZeroWidthSpace);
}

/// Whether it has to fit on its line; other spaces may hang over the edge.
bool TakesRoom(char16_t code) {
    return IsVisible(code) || code == u'\t';
}

const RGUISdfFont::FaceInfo& GetFace() {
    return RGUISdfFont::currentSdfFont->faceInfo;
}

float GetScale(float fontSize) {
    return GetFace().scale * fontSize / static_cast<float>(GetFace().pointSize);
}

float GetScale(const SdfTagStyle& look, float fontSize) {
    return GetScale(look.size.value_or(fontSize));
}

bool IsBold(const SdfTagStyle& look) {
    return HasAny(look.style, host::FontStyle::Bold);
}

float GetNextTabStop(float x, float scale) {
    const float tab = GetFace().tabWidth * RGUISdfFont::tabSize * scale;
    return tab > 0 ? (std::floor(x / tab) + 1) * tab : x;
}

float GetOwnSize(const host::TextSettings& settings) {
    return static_cast<float>(Clamp(settings.fontSize, settings.minSize, settings.maxSize));
}

float GetMeasuringSize(const host::TextSettings& settings) {
    return settings.bestFit ? static_cast<float>(settings.maxSize) : GetOwnSize(settings);
}

bool Wraps(const host::TextSettings& settings) {
    return settings.horizontalOverflow == host::HorizontalOverflow::Wrap;
}

/// To the next hundredth, so that the text fits a rect of the size that it asks for.
float RoundUp(float size) {
    return std::trunc(size * 100 + 1) / 100;
}

float GetWorldScale(RGUINode& node) {
    const RGUICanvas* canvas = node.GetCanvas();
    const float scale = std::abs(node.canvasRenderer->GetLossyScaleY());
    if (!canvas || !std::isfinite(scale)) return 1;
    return canvas->GetRenderMode() == RenderMode::ScreenSpaceOverlay ? scale / canvas->GetScaleFactor() : scale;
}

}  // namespace

void RGUISdfText::SetText(std::string_view text, const host::TextSettings& settings, TextFontType fontType) {
    textFontType = fontType;
    characters.clear();
    SetLayoutDirty();

    static std::u16string units;
    AssignUtf16(units, text);
    // Tags are read in the text as drawn: carriage returns mean nothing, and nothing past a zero counts. Characters
    // still tell where they stand in the text as given.
    static std::u16string drawn;
    static std::vector<int> positions;
    drawn.clear();
    positions.clear();
    for (int position = 0; position < std::ssize(units) && units[position] != 0; ++position) {
        if (units[position] == u'\r') continue;
        drawn.push_back(units[position]);
        positions.push_back(position);
    }
    isBlank = drawn.empty();
    SdfTagReader tags;
    for (int index = 0; index < std::ssize(drawn) && drawn[index] != kEndOfText; ++index) {
        const char16_t code = drawn[index];
        if (code == u'<' && settings.richText) {
            if (const int length = tags.ValidateHtmlTag(std::u16string_view(drawn).substr(index))) {
                index += length - 1;
                continue;
            }
        }
        const RGUISdfFont* font = RGUISdfFont::currentSdfFont;
        if (!font->GetCharacterGlyph(code)) font = RGUISdfFont::currentSdfRareFont;
        Character& character = characters.emplace_back(
            Character{code, positions[index], font->GetCharacterGlyph(code), font, tags.GetStyle()});
        character.look.style |= settings.fontStyle;
    }
}

void RGUISdfText::Release() {
    characters.clear();
    isBlank = true;
    quadSources.clear();
    textFontType = TextFontType::None;
    SetLayoutDirty();
}

// Lines

float RGUISdfText::GetSpacing(const Character& character, const Arrangement& how) {
    return IsBold(character.look) ? RGUISdfFont::boldSpacing * kHundredth * how.fontSize : 0;
}

RGUISdfText::Line RGUISdfText::BreakLine(int start, const Arrangement& how, LineEnd lineEnd,
                                         bool areSoftHyphensIgnored) {
    Line line{.start = start, .end = static_cast<int>(characters.size())};
    const bool wraps = lineEnd == LineEnd::AtBreak;
    // Where the line could end: after a space, or failing that after a soft break. 0 for nowhere.
    int wordBreak = 0;
    int softBreak = 0;
    // Whether a line that ends at `wordBreak` draws the soft hyphen there.
    bool isHyphenAtBreak = false;
    // Once a soft hyphen in a line's first word has no room for its hyphen, soft hyphens stay unseen until a line
    // wraps.
    float x = 0;
    int firstNeedingRoom = -1;
    for (int index = start; index < line.end; ++index) {
        Character& character = characters[index];
        const char16_t code = character.code;
        const bool isSoftHyphen = code == kSoftHyphen;
        const float scale = GetScale(character.look, how.fontSize);
        const float advance = character.glyph->metrics.horizontalAdvance * scale;
        const bool overflows = std::abs(x) + advance > how.widthLimit;
        character.x = x;

        // A soft hyphen needs room for the hyphen that it may become, except when a cut line is filled.
        const bool needsRoom =
            TakesRoom(code) || (isSoftHyphen && !areSoftHyphensIgnored && lineEnd != LineEnd::AtLastCharacter);
        if (needsRoom && firstNeedingRoom < 0) firstNeedingRoom = index;
        if (overflows && needsRoom) {
            if (isSoftHyphen && wraps && index > start && !wordBreak) {
                areSoftHyphensIgnored = true;
            } else {
                line.isTooNarrow = !wraps || !wordBreak;
                if (lineEnd == LineEnd::AtLastCharacter && index > start) {
                    line.end = index;
                    line.ending = index;
                    break;
                }
                if (wraps && index > start) {
                    line.end = wordBreak ? wordBreak : softBreak ? softBreak : index;
                    line.endsInHyphen = line.end == wordBreak && isHyphenAtBreak;
                    // A line that draws its hyphen ends at the hyphen; any other at the character that did not fit.
                    if (!line.endsInHyphen) {
                        line.ending = index;
                        line.endsAtWrap = true;
                    }
                    break;
                }
            }
        }
        if (IsLineBreak(code)) line.end = index + 1;
        // A soft hyphen is of no use where its hyphen would not fit.
        if (IsBreaking(code) && !(isSoftHyphen && overflows && !areSoftHyphensIgnored)) {
            wordBreak = index + 1;
            isHyphenAtBreak = isSoftHyphen && !areSoftHyphensIgnored;
        }
        if (IsSoftBreak(code)) softBreak = index + 1;

        x = code == u'\t' ? GetNextTabStop(x, scale) : x + (isSoftHyphen ? 0 : advance) + GetSpacing(character, how);
    }
    if (line.ending < 0) line.ending = line.end - 1;
    line.holdsRoom = firstNeedingRoom >= 0 && firstNeedingRoom < line.end;
    line.leavesSoftHyphensIgnored = areSoftHyphensIgnored && IsLineBreak(characters[line.end - 1].code);
    MeasureLine(line, how);
    return line;
}

void RGUISdfText::MeasureLine(Line& line, const Arrangement& how) const {
    // The last character that is drawn, or a tab.
    int last = -1;
    for (int index = line.start; index < line.end; ++index) {
        const Character& character = characters[index];
        const bool isDrawnHyphen = line.endsInHyphen && index == line.end - 1;
        const float scale = GetScale(character.look, how.fontSize);
        // An unseen soft hyphen has no height.
        if ((index == line.start || !IsWhiteSpace(character.code)) &&
            (character.code != kSoftHyphen || isDrawnHyphen)) {
            line.ascender = std::max(line.ascender, GetFace().ascentLine * scale);
            line.descender = std::min(line.descender, GetFace().descentLine * scale);
        }
        if (TakesRoom(character.code) || isDrawnHyphen) last = index;
    }
    if (last < 0) return;
    // A line that ends after a tab, not at a wrap, reaches as far as its last character does.
    const bool reachesToItsEnd = characters[last].code == u'\t' && !line.endsAtWrap;
    if (reachesToItsEnd) last = line.end - 1;
    const Character& character = characters[last];
    const float scale = GetScale(character.look, how.fontSize);
    const float advance = character.code == u'\t' ? GetNextTabStop(character.x, scale) - character.x
                          : character.code == kSoftHyphen && !line.endsInHyphen
                              ? 0
                              : character.glyph->metrics.horizontalAdvance * scale;
    const float spacing = character.code == u'\t' ? 0 : GetSpacing(character, how);
    // The spacing after the character that ends the line is not part of it. A cut line ends at the end of text that
    // takes the place of the character cut, and that reaches just as far as its spacing.
    const float endingSpacing =
        reachesToItsEnd && line.ending >= line.end ? 0 : GetSpacing(characters[line.ending], how);
    line.width = character.x + advance + spacing - endingSpacing;
}

void RGUISdfText::PlaceBelow(Line& line, const Line& above, const Arrangement& how) const {
    const RGUISdfFont::FaceInfo& face = GetFace();
    const float lineGap = GetScale(how.fontSize) * (face.lineHeight - (face.ascentLine - face.descentLine));
    // Line spacing stretches the step to where the line begins; taller characters then push it further down.
    const float startAscender = IsLineBreak(characters[line.start - 1].code)
                                    ? above.ascender
                                    : face.ascentLine * GetScale(characters[line.start].look, how.fontSize);
    line.offset = above.offset + how.lineSpacing * (lineGap + startAscender - above.descender);
    // A line that the step moved down is pushed further by its taller characters; one that stays level with the first
    // line (no line spacing) keeps its place.
    const float rise = line.ascender - startAscender;
    if (line.offset > 0 && std::abs(rise) > kLeastLineRise) line.offset += rise;
}

void RGUISdfText::Arrange(const Arrangement& how) {
    lines.clear();
    for (int start = 0; start < std::ssize(characters); start = lines.back().end) {
        const bool areSoftHyphensIgnored = !lines.empty() && lines.back().leavesSoftHyphensIgnored;
        Line line = BreakLine(start, how, how.wraps ? LineEnd::AtBreak : LineEnd::AtLineFeed, areSoftHyphensIgnored);
        if (!lines.empty()) PlaceBelow(line, lines.back(), how);
        lines.push_back(line);
    }
}

void RGUISdfText::Truncate(const Arrangement& how, float heightLimit) {
    const auto isTooLow = [&](const Line& line) { return GetHeightDownTo(line) > heightLimit; };
    // The first line stays even when it is too tall, so that a text is never blank for want of room.
    const auto cut = std::find_if(lines.begin() + 1, lines.end(), isTooLow);
    if (cut == lines.end()) return;
    lines.erase(cut, lines.end());
    // The last line that fits takes what fits of the next one, a word cut short rather than a hyphen.
    Line& last = lines.back();
    if (IsLineBreak(characters[last.end - 1].code)) return;
    Line filled = BreakLine(last.start, how, LineEnd::AtLastCharacter,
                            lines.size() > 1 && lines.end()[-2].leavesSoftHyphensIgnored);
    if (lines.size() > 1) PlaceBelow(filled, lines.end()[-2], how);
    last = filled;
}

bool RGUISdfText::IsTooTall(float heightLimit) const {
    // Only what takes room is measured against the height: lines of spaces and line feeds at the end may hang below.
    const auto last = std::ranges::find_if(lines.rbegin(), lines.rend(), &Line::holdsRoom);
    return last != lines.rend() && GetHeightDownTo(*last) > heightLimit;
}

void RGUISdfText::ArrangeToFit(Arrangement& how, const host::TextSettings& settings, float heightLimit, int fitPasses) {
    const auto minSize = static_cast<float>(settings.minSize);
    const auto maxSize = static_cast<float>(settings.maxSize);
    float low = minSize;
    float high = maxSize;
    float& size = how.fontSize;
    for (int pass = 0;; ++pass) {
        Arrange(how);
        if (!settings.bestFit || pass == fitPasses) return;
        const bool isTooLarge = IsTooTall(heightLimit) || std::ranges::any_of(lines, &Line::isTooNarrow);
        if (isTooLarge && size > minSize) {
            high = size;
            size = std::max(SnapFontSize(size - std::max((size - low) / 2, 1 / kSizeSteps)), minSize);
        } else if (!isTooLarge && high - low > kLeastSizeRange && size < maxSize) {
            low = size;
            size = std::min(SnapFontSize(size + std::max((high - size) / 2, 1 / kSizeSteps)), maxSize);
        } else {
            return;
        }
    }
}

// Sizes

// Like any measured size, the nothing that tags draw is raised to the next hundredth.
float RGUISdfText::GetPreferredSizeOfNothing() const {
    return isBlank ? 0 : RoundUp(0);
}

float RGUISdfText::GetPreferredWidth(const host::TextSettings& settings) {
    if (characters.empty()) return GetPreferredSizeOfNothing();
    if (!preferredWidth) {
        Arrange({GetMeasuringSize(settings), kInfinity, false, settings.lineSpacing});
        preferredWidth = RoundUp(std::ranges::max(lines, {}, &Line::width).width);
    }
    return *preferredWidth;
}

float RGUISdfText::GetPreferredHeight(const host::TextSettings& settings, float width) {
    if (characters.empty()) return GetPreferredSizeOfNothing();
    if (std::exchange(measuredAtWidth, width) != width || !preferredHeight) {
        const bool wraps = Wraps(settings);
        Arrangement how{GetMeasuringSize(settings), wraps ? width + kSlack : kInfinity, wraps, settings.lineSpacing};
        ArrangeToFit(how, settings, kInfinity, kMaxMeasuringFitPasses);
        preferredHeight = RoundUp(GetHeightDownTo(lines.back()));
    }
    return *preferredHeight;
}

// Vertices

float RGUISdfText::GetAlignedHeight(const Arrangement& how, bool isTruncated) const {
    const Line& last = lines.back();
    const float height = GetHeightDownTo(last);
    // A last line feed opens a line that holds nothing, and the text is aligned with it; truncation ends the text at
    // that line feed instead.
    if (isTruncated || !IsLineBreak(characters[last.end - 1].code)) return height;
    const RGUISdfFont::FaceInfo& face = GetFace();
    const float lineGap = GetScale(how.fontSize) * (face.lineHeight - (face.ascentLine - face.descentLine));
    const float step = how.lineSpacing * (lineGap + last.ascender - last.descender);
    return std::max(height, height + step);
}

void RGUISdfText::UpdateMesh(const host::TextSettings& settings, RGUINode& node, std::vector<RGUIVertex>& verts) {
    verts.clear();
    quadSources.clear();
    // A game stop drops the fonts; a layout that outlives them draws nothing.
    if (characters.empty() || !RGUISdfFont::currentSdfFont) return;

    const Rect rect = node.rectTransform->GetRect();
    const Vector2 limit = Max(rect.GetSize(), Vector2()) + Vector2(kSlack, kSlack);
    Arrangement how{GetOwnSize(settings), limit.x, Wraps(settings), settings.lineSpacing};
    ArrangeToFit(how, settings, limit.y, kMaxFitPasses);
    const bool isTruncated = how.wraps && settings.verticalOverflow == host::VerticalOverflow::Truncate;
    if (isTruncated) Truncate(how, limit.y);

    const Vector2 alignment = GetAlignmentFactors(settings.anchor);
    const float top = rect.GetYMax() - (rect.height - GetAlignedHeight(how, isTruncated)) * alignment.y;
    const float worldScale = GetWorldScale(node);
    const Color32 color(settings.color);
    for (int lineIndex = 0; lineIndex < std::ssize(lines); ++lineIndex) {
        const Line& line = lines[lineIndex];
        const Vector2 origin{rect.x + (limit.x - line.width) * alignment.x, top - lines.front().ascender - line.offset};
        for (int index = line.start; index < line.end; ++index) {
            const Character& character = characters[index];
            if (!IsVisible(character.code) && !(line.endsInHyphen && index == line.end - 1)) continue;
            AppendQuad(character, origin + Vector2(character.x, 0), how.fontSize, color, worldScale, verts);
            quadSources.push_back({character.index, lineIndex});
        }
    }
}

void RGUISdfText::AppendQuad(const Character& character, Vector2 pen, float fontSize, Color32 textColor,
                             float worldScale, std::vector<RGUIVertex>& verts) const {
    const RGUISdfFont& mainFont = *RGUISdfFont::currentSdfFont;
    const RGUIGlyph::Metrics& metrics = character.glyph->metrics;
    const float scale = GetScale(character.look, fontSize);
    const bool isBold = IsBold(character.look);
    // Bold widens the field's edge, so a bold quad takes more of the atlas around its glyph: at its sides, and in its
    // texture coordinates, which squeeze that margin into the glyph's own height.
    const float stylePadding = isBold ? mainFont.gradientScale / 4 * RGUISdfFont::boldStyle * mainFont.scaleRatioA : 0;
    const float padding = std::min(kGlyphPadding, mainFont.gradientScale - stylePadding);
    const float sidePadding = padding + stylePadding;

    const float baseline = pen.y + scale * GetFace().baseline * GetFace().scale;
    const float left = pen.x + scale * (metrics.horizontalBearingX - sidePadding);
    const float right = left + scale * (metrics.width + 2 * sidePadding);
    const float top = baseline + scale * (metrics.horizontalBearingY + padding);
    const float bottom = baseline + scale * (metrics.horizontalBearingY - metrics.height - padding);
    // Italic leans each edge by its height over the baseline, measured to the padded field, then moves the whole quad
    // back by half of the lean.
    float topLean = 0;
    float bottomLean = 0;
    if (HasAny(character.look.style, host::FontStyle::Italic)) {
        const float shear = RGUISdfFont::italicStyle * kHundredth;
        const float topShear = shear * scale * (metrics.horizontalBearingY + sidePadding);
        const float bottomShear = shear * scale * (metrics.horizontalBearingY - metrics.height - sidePadding);
        const float half = (topShear - bottomShear) / 2;
        topLean = topShear - half;
        bottomLean = bottomShear - half;
    }

    const RGUIGlyph::AtlasRect& place = character.glyph->glyphRect;
    const Vector2 atlasSize = Vector2Int{character.font->m_AtlasWidth, character.font->m_AtlasHeight}.ToVector2();
    const Vector2 corner = Vector2Int{place.x, place.y}.ToVector2();
    const Vector2 margin{sidePadding, sidePadding};
    const Vector2 uvMin = (corner - margin) / atlasSize;
    const Vector2 uvMax = (corner + Vector2Int{place.width, place.height}.ToVector2() + margin) / atlasSize;

    const float vertexScale = GetVertexScale(scale * worldScale, character.glyph->channelIndex, isBold);
    const float mark = textFontType == TextFontType::All && character.font != &mainFont ? GlyphMark::kRare : 0;
    Color32 bytes = character.look.color.value_or(textColor);
    bytes.a = std::min(bytes.a, textColor.a);
    const Color color = RGUICore::ConvertColor(bytes.ToColor());

    verts.insert(verts.end(), {{{left + topLean, top, 0, 0}, color, {uvMin.x, uvMax.y, vertexScale, mark}},
                               {{right + topLean, top, 0, 0}, color, {uvMax.x, uvMax.y, vertexScale, mark}},
                               {{right + bottomLean, bottom, 0, 0}, color, {uvMax.x, uvMin.y, vertexScale, mark}},
                               {{left + bottomLean, bottom, 0, 0}, color, {uvMin.x, uvMin.y, vertexScale, mark}}});
}

float RGUISdfText::SnapFontSize(float size) {
    // Towards zero, as sizes are stored.
    return std::trunc(size * kSizeSteps + 0.5f) / kSizeSteps;
}

float RGUISdfText::GetVertexScale(float scale, int channelIndex, bool isBold) {
    // The shader reads the channel from the thousands and boldness from the sign, and takes a zero for a picture: so
    // a glyph's scale must stay clear of zero and below one channel step.
    const float magnitude =
        Clamp(std::abs(scale), kLeastVertexScale, kChannelStep - 1) + kChannelStep * static_cast<float>(channelIndex);
    return isBold ? -magnitude : magnitude;
}

}  // namespace skiff
