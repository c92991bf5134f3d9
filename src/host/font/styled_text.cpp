/*
 * Gives each unit of a text the style, size and colour that the tags around it ask for. A first
 * pass collects the tags and pairs them. A second walks the pairs in text order with a pen, which
 * opening and closing tags change and which is copied to the text between them. Nothing is
 * removed: the units of a paired tag become Markup, so a unit keeps its index in the text. Both
 * passes use the same stacks of open tags, which each must leave empty.
 */
#include "host/font/styled_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <ranges>
#include <type_traits>

#include "host/base/text.h"
#include "host/base/unicode.h"

namespace skiff::host {
namespace {

// The values index both the table of names and the stacks in Scratch, so the order must match.
// Names from kSize on take a value.
enum TagName : uint8_t { kBold, kItalic, kSize, kColor, kMaterial, kTagNameCount };
constexpr std::array<std::u16string_view, kTagNameCount> kTagNames = {u"b", u"i", u"size", u"color", u"material"};
// Counts the units after the "<", the ">" included, so a value always fits the buffer in Open.
constexpr std::size_t kLongestTag = 64;

/// A text's own unit as a code: a byte of ASCII, or a UTF-16 unit.
template <class Unit>
char16_t CodeOf(Unit unit) {
    // Without the unsigned step, byte 0xE9 would widen to 0xFFE9 where char is signed.
    return static_cast<char16_t>(static_cast<std::make_unsigned_t<Unit>>(unit));
}

template <class Unit>
struct Tag {
    std::size_t start = 0;
    std::size_t end = 0;
    TagName name = kBold;
    bool isClosing = false;
    // Set on both tags of a pair; a tag without a partner is shown as ordinary text.
    bool isMatched = false;
    // Points into the caller's text, so it is good only during the call that read it.
    std::basic_string_view<Unit> value;
    /// What an opening tag replaced, which its closing tag brings back.
    TextUnit outer;
};

/// Kept between calls for its memory.
template <class Unit>
struct Scratch {
    std::vector<Tag<Unit>> tags;
    // Indices, since the tags may move as their vector grows. With a stack for each name, pairs of
    // different names may overlap.
    std::array<std::vector<std::size_t>, kTagNameCount> open;
    // The last base colour and its bytes: texts laid out one after another mostly share one.
    Color baseColor = Color::Clear();
    Color32 baseColor32 = Color32(Color::Clear());
};

/// Colours compare by distance, which is too loose for reusing converted bytes. Bits are exact enough: the zeros
/// convert alike, and so does each NaN.
bool IsExactly(const Color& a, const Color& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

/// The tag that starts at the "<" at `start`, if there is one.
template <class Unit>
std::optional<Tag<Unit>> ReadTag(std::basic_string_view<Unit> text, std::size_t start) {
    std::basic_string_view<Unit> inside = text.substr(start + 1, kLongestTag);
    constexpr Unit kEnds[] = {'<', '>', '\n'};
    const std::size_t length = inside.find_first_of(kEnds, 0, std::size(kEnds));
    // Another "<" or a line feed before the ">" means that this one is plain text.
    if (length == inside.npos || inside[length] != Unit('>')) return std::nullopt;

    Tag<Unit> tag;
    tag.start = start;
    // For a bold tag at 1, length is 1 and the end is 4, just past the ">".
    tag.end = start + length + 2;
    tag.isClosing = inside.starts_with(Unit('/'));
    inside = inside.substr(tag.isClosing, length - tag.isClosing);
    const std::size_t equals = inside.find(Unit('='));
    const std::basic_string_view<Unit> written = inside.substr(0, equals);
    const auto name = std::ranges::find_if(kTagNames, [&](std::u16string_view known) {
        return std::ranges::equal(known, written, [](char16_t a, Unit b) { return a == CodeOf(b); });
    });
    if (name == kTagNames.end()) return std::nullopt;
    tag.name = static_cast<TagName>(name - kTagNames.begin());

    const bool needsValue = !tag.isClosing && tag.name >= kSize;
    // An opening size, color or material tag must have an equals sign, and no other tag may.
    if (needsValue != (equals != inside.npos)) return std::nullopt;
    if (needsValue) tag.value = inside.substr(equals + 1);
    return tag;
}

template <class Unit>
void FindTags(std::basic_string_view<Unit> text, Scratch<Unit>& scratch) {
    for (std::size_t at = text.find(Unit('<')); at != text.npos; at = text.find(Unit('<'), at + 1)) {
        std::optional<Tag<Unit>> tag = ReadTag(text, at);
        if (!tag) continue;
        std::vector<std::size_t>& open = scratch.open[tag->name];
        if (!tag->isClosing) {
            open.push_back(scratch.tags.size());
        } else if (!open.empty()) {
            tag->isMatched = scratch.tags[open.back()].isMatched = true;
            open.pop_back();
        }
        scratch.tags.push_back(*tag);
    }
    // Only a tag leaves anything open.
    if (!scratch.tags.empty()) {
        for (auto& open : scratch.open) open.clear();
    }
}

template <class Unit>
void Open(const Tag<Unit>& tag, float baseAlpha, TextUnit& pen) {
    // Values are ASCII, and may be quoted.
    std::array<char, kLongestTag> letters;
    std::size_t count = 0;
    for (const char16_t unit : tag.value | std::views::transform(CodeOf<Unit>)) {
        // Plain narrowing would turn U+0131 into the digit 1.
        if (unit != u'"' && unit != u'\'') letters[count++] = unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    const std::string_view value(letters.data(), count);

    if (tag.name == kBold) pen.style |= FontStyle::Bold;
    if (tag.name == kItalic) pen.style |= FontStyle::Italic;
    if (tag.name == kSize) {
        const double size = ParseDouble(value).value_or(0);
        // Truncates, so 20.7 gives 20. A size below 1 or unreadable leaves the outer one in force.
        if (size >= 1) pen.tagSize = static_cast<uint16_t>(std::min<double>(size, TextSettings::kMaxFontSize));
    }
    if (tag.name == kColor) {
        if (const std::optional<Color> color = Color::Parse(value)) {
            // The tag's alpha multiplies the text's own: 0.5 within 0.5 gives 0.25.
            pen.color = Color32(color->WithAlpha(color->a * baseAlpha));
        }
    }
}

template <class Unit>
void Close(const Tag<Unit>& opening, TextUnit& pen) {
    if (opening.name == kBold || opening.name == kItalic) {
        const FontStyle bit = opening.name == kBold ? FontStyle::Bold : FontStyle::Italic;
        // Puts back this one bit and not the whole style, as an italic pair opened inside a bold
        // one may outlast it.
        pen.style = (pen.style & ~bit) | (opening.outer.style & bit);
    }
    if (opening.name == kSize) pen.tagSize = opening.outer.tagSize;
    if (opening.name == kColor) pen.color = opening.outer.color;
}

/// Controls, joiners, direction marks and variation selectors.
bool IsInvisible(char16_t unit) {
    return unit < u' ' || (unit >= 0x7F && unit < 0xA0) || (unit >= 0x200B && unit <= 0x200F) ||
           (unit >= 0xFE00 && unit <= 0xFE0F) || unit == 0xFEFF;
}

template <class Unit>
void StyleRun(std::basic_string_view<Unit> run, const TextUnit& pen, TextUnit* units) {
    constexpr char16_t kNoBreakSpace = 0xA0, kWideSpace = 0x3000, kReplacement = 0xFFFD;
    for (std::size_t i = 0; i < run.size(); ++i) {
        const char16_t code = CodeOf(run[i]);
        TextUnit& unit = units[i] = pen;
        unit.code = code;
        // Printable ASCII, most of any label, is a glyph as it stands.
        if (code > u' ' && code < 0x7F) continue;
        if (code == u' ' || code == kWideSpace) {
            unit.kind = UnitKind::Space;
        } else if (IsInvisible(code)) {
            unit.kind = code == u'\n' ? UnitKind::LineFeed : code == u'\t' ? UnitKind::Tab : UnitKind::Blank;
        } else if (code == kNoBreakSpace) {
            // Takes the space's code but stays a Glyph, unlike the spaces above.
            unit.code = u' ';
        } else if (IsHighSurrogate(code) && i + 1 < run.size() && IsLowSurrogate(CodeOf(run[i + 1]))) {
            // The first unit carries the whole character; the second is a Blank, which keeps one
            // unit for each of the text's.
            unit.code = CombineSurrogates(code, CodeOf(run[++i]));
            units[i] = pen;
            units[i].kind = UnitKind::Blank;
        } else if (IsHighSurrogate(code) || IsLowSurrogate(code)) {
            unit.code = kReplacement;
        }
    }
}

template <class Unit>
void StyleUnits(std::basic_string_view<Unit> text, const TextSettings& settings, std::vector<TextUnit>& units) {
    // One for each unit type serves all calls, so calls must not overlap. It is never destroyed.
    static Scratch<Unit>& scratch = *new Scratch<Unit>;
    // Needed without rich text too, since the loop below would otherwise walk the last text's
    // tags.
    scratch.tags.clear();
    if (settings.richText) FindTags(text, scratch);

    // Old units may remain here, but the runs and the Markup between them overwrite every one.
    units.resize(text.size());
    TextUnit pen;
    if (!IsExactly(settings.color, scratch.baseColor)) {
        scratch.baseColor = settings.color;
        scratch.baseColor32 = Color32(settings.color);
    }
    pen.color = scratch.baseColor32;
    pen.style = settings.fontStyle & FontStyle::BoldAndItalic;
    std::size_t done = 0;
    for (Tag<Unit>& tag : scratch.tags) {
        if (!tag.isMatched) continue;
        StyleRun(text.substr(done, tag.start - done), pen, units.data() + done);
        for (done = tag.start; done < tag.end; ++done) units[done] = {.kind = UnitKind::Markup};

        std::vector<std::size_t>& open = scratch.open[tag.name];
        if (tag.isClosing) {
            // Only paired tags reach the stacks in this pass, so the top one is this tag's
            // partner.
            Close(scratch.tags[open.back()], pen);
            open.pop_back();
        } else {
            open.push_back(&tag - scratch.tags.data());
            // Must come before Open changes the pen, or closing would bring back the tag's own
            // style.
            tag.outer = pen;
            Open(tag, settings.color.a, pen);
        }
    }
    // The text after the last paired tag, or all of it if there is none.
    StyleRun(text.substr(done), pen, units.data() + done);
}

}  // namespace

void StyleText(std::u16string_view text, const TextSettings& settings, std::vector<TextUnit>& units) {
    StyleUnits(text, settings, units);
}

void StyleText(std::string_view ascii, const TextSettings& settings, std::vector<TextUnit>& units) {
    StyleUnits(ascii, settings, units);
}

}  // namespace skiff::host
