#include "ui/text/emoji/emoji_markup.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>
#include <ranges>

#include "host/base/log.h"
#include "host/base/text.h"
#include "host/base/unicode.h"
#include "host/font/text_generator.h"

namespace skiff {
namespace {

constexpr char16_t kNoBreakSpace = 0x00A0;
/// Put after the '<' of a tag that is to show as written: neither layout reads a tag through it, and both give it no
/// width and no line break.
constexpr char16_t kTagBreaker = 0x200E;
/// The names that a layout reads as tags, before any '=' or space.
constexpr std::u16string_view kLayoutTagNames[] = {u"b", u"i", u"size", u"color", u"material"};
constexpr int kLargestEmojiSize = 999;
/// Each line feed before a long emoji costs a layout of the whole text, and chat can hold thousands of them.
constexpr int kPaddingWorkLimit = 200'000;

std::optional<StringMap<EmojiInfo>> emojiLookup;

bool AddTableRow(std::string_view line) {
    enum Cell { Unused, Name, Count, X, Y, Width, Height, Kind, CellCount };
    const std::vector<std::string_view> cells = Split(line, '\t');
    if (cells.size() < CellCount) return false;
    const auto count = ParseInt(cells[Count]), kind = ParseInt(cells[Kind]);
    const auto x = ParseFloat(cells[X]), y = ParseFloat(cells[Y]);
    const auto width = ParseFloat(cells[Width]), height = ParseFloat(cells[Height]);
    if (!count || !kind || !x || !y || !width || !height) return false;
    const int cellCount = std::clamp(*count, 1, RGUIEmojiTextUtil::kMaxEmojiCells);
    const EmojiInfo info{*x, *y, *width, *height, cellCount, static_cast<EmojiKind>(*kind)};
    return emojiLookup->try_emplace(std::string(cells[Name]), info).second;
}

int CountCells(const EmojiInfo& info) {
    return HasAny(info.advanced, EmojiKind::Long) ? info.emojiCount : 1;
}

/// None for an emoji that is as large as the text around it.
std::optional<int> GetEmojiSize(const EmojiTextSetting& setting, const EmojiInfo& info) {
    if (HasAny(info.advanced, EmojiKind::IgnoreScale) || !setting.layout.richText) return std::nullopt;
    const std::pair<EmojiKind, float> scales[] = {{EmojiKind::Normal, setting.emojiScale},
                                                  {EmojiKind::Big, setting.bigEmojiScale},
                                                  {EmojiKind::Long, setting.longEmojiScale}};
    for (const auto& [kind, scale] : scales) {
        if (!HasAny(info.advanced, kind) || scale == 1) continue;
        // A size below zero asks for none.
        const int size = FloorToInt(scale * static_cast<float>(setting.layout.fontSize));
        return size >= 0 ? std::optional(std::min(size, kLargestEmojiSize)) : std::nullopt;
    }
    return std::nullopt;
}

/// A tag that is no span of ours, from its opening until it is resolved.
struct HostTag {
    /// Where its '<' is in the render text.
    std::size_t start = 0;
    std::u16string_view inner;
    bool isClosed = false;
    /// Closed, or passed over by a closing tag: a closing tag looks no further at it.
    bool isResolved = false;
};

/// What every parse reuses. Parsing happens on the main thread only.
struct Scratch {
    std::u16string content;
    std::u16string render;
    std::u16string tag;
    std::string name;
    std::vector<HostTag> openTags;
    /// The tags that are to show as written.
    std::vector<HostTag> shownTags;
};

Scratch& GetScratch() {
    static auto& scratch = *new Scratch;
    return scratch;
}

/// What comes before a tag's value, as "color" of "color=red".
std::u16string_view TagName(std::u16string_view inner) {
    return inner.substr(0, inner.find_first_of(u"= "));
}

/// A closing tag closes an opening tag of its name, whatever its value, but not one whose name merely starts with it:
/// "</b>" leaves "<br>" alone.
bool IsSameTag(std::u16string_view opening, std::u16string_view closing) {
    return !closing.empty() && TagName(opening) == closing;
}

/// Whether a layout could take the tag with this text between its brackets for markup.
bool MayBeLayoutTag(std::u16string_view inner) {
    if (inner.starts_with(u'/')) inner.remove_prefix(1);
    inner = TagName(inner);
    return std::ranges::any_of(kLayoutTagNames, [&](std::u16string_view name) {
        return std::ranges::equal(name, inner, [](char16_t a, char16_t b) { return a == (b | 0x20); });
    });
}

void AppendNumber(std::u16string& text, int value) {
    char digits[12];
    const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), value);
    text.append(digits, end);
}

class Parser {
public:
    Parser(Scratch& scratch, const EmojiTextSetting& setting, EmojiMarkup& result)
        : rest(scratch.content),
          setting(setting),
          render(scratch.render),
          name(scratch.name),
          openTags(scratch.openTags),
          shownTags(scratch.shownTags),
          result(result) {
        render.clear();
        openTags.clear();
        shownTags.clear();
    }

    void Parse() && {
        while (!rest.empty()) ReadNext();
        ShowTagsAsWritten();
        if (hasLongEmoji) AutoPadding();
        AssignUtf8(result.renderText, render);
        if (!result.hasEmoji && !hasSpans) result.characters.clear();
    }

private:
    std::u16string_view Take(std::size_t count) {
        const std::u16string_view taken = rest.substr(0, count);
        rest.remove_prefix(taken.size());
        return taken;
    }

    /// A tag or a bracket reaches to its closing character, unless another one opens first.
    void ReadNext() {
        const bool isTag = rest.front() == u'<';
        if (!isTag && rest.front() != u'[') return Append(Take(rest.find_first_of(u"<[")));
        const std::size_t end = rest.find_first_of(isTag ? u"<[>" : u"<[]", 1);
        if (end == rest.npos || rest[end] == u'<' || rest[end] == u'[') return Append(Take(end));
        const std::u16string_view whole = Take(end + 1);
        const std::u16string_view inner = whole.substr(1, end - 1);
        if (isTag && !ReadSpanTag(inner)) return AppendHostTag(inner, whole);
        if (!isTag && !ReadBracket(inner)) Append(whole);
    }

    // Another tag is markup only where it is closed in order: a closing tag pairs with the innermost open tag of its
    // name, and the tags that it passes over on the way show as written, as do tags never closed and closing tags
    // that find none open. The layouts pair tags by name alone, so those that are to show are broken for them.

    void AppendHostTag(std::u16string_view inner, std::u16string_view whole) {
        const std::size_t start = render.size();
        Append(whole);
        if (!setting.layout.richText) return;
        if (!inner.starts_with(u'/')) return openTags.push_back({start, inner});
        if (!CloseHostTag(inner.substr(1))) shownTags.push_back({start, inner});
    }

    bool CloseHostTag(std::u16string_view closing) {
        const auto matching = std::ranges::find_if(openTags | std::views::reverse, [&](const HostTag& tag) {
            return !tag.isResolved && IsSameTag(tag.inner, closing);
        });
        if (matching == openTags.rend()) return false;
        for (auto passed = openTags.rbegin(); passed != matching; ++passed) passed->isResolved = true;
        matching->isClosed = matching->isResolved = true;
        return true;
    }

    void ShowTagsAsWritten() {
        std::ranges::copy_if(openTags, std::back_inserter(shownTags), [](const HostTag& tag) { return !tag.isClosed; });
        std::erase_if(shownTags, [](const HostTag& tag) { return !MayBeLayoutTag(tag.inner); });
        // From the last, so that the places of the others stay.
        std::ranges::sort(shownTags, std::greater(), &HostTag::start);
        for (const HostTag& tag : shownTags) {
            const std::size_t after = tag.start + 1;
            render.insert(after, 1, kTagBreaker);
            result.characters.insert(result.characters.begin() + static_cast<std::ptrdiff_t>(after),
                                     result.characters[tag.start]);
        }
    }

    bool ReadSpanTag(std::u16string_view name) {
        const bool opens = !name.starts_with(u'/');
        if (!opens) name.remove_prefix(1);
        const int step = opens ? 1 : -1;
        if (name == u"button") {
            openButtons += step;
            curButtonIndex = opens ? TakeButtonIndex() : -1;
        } else if (name == u"line") {
            openLines += step;
            curUnderLineIndex += opens;
        } else if (name == u"flash") {
            openFlashes += step;
        } else {
            return false;
        }
        hasSpans = true;
        return true;
    }

    int TakeButtonIndex() {
        if (!rest.starts_with(u'<')) return -1;
        const std::size_t end = std::min(rest.find_first_not_of(u"0123456789", 1), rest.size());
        if (end == 1 || (end < rest.size() && rest[end] != u'>')) return -1;
        int index = 0;
        for (const char16_t digit : Take(end + 1).substr(1, end - 1)) {
            if (index > (std::numeric_limits<int>::max() - 9) / 10) return -1;
            index = index * 10 + (digit - u'0');
        }
        return index;
    }

    bool ReadBracket(std::u16string_view name) {
        if (name.starts_with(u'!')) {
            for (const std::u16string_view part :
                 {std::u16string_view(u"["), name.substr(1), std::u16string_view(u"]")})
                Append(part);
            return true;
        }
        AssignUtf8(this->name, name);
        const auto found = emojiLookup->find(this->name);
        if (found == emojiLookup->end()) return false;
        AppendEmoji(found->second);
        return true;
    }

    void Append(std::u16string_view text) {
        CharInfo info;
        if (openButtons > 0) info.buttonIndex = curButtonIndex;
        if (openLines > 0) info.lineIndex = curUnderLineIndex;
        info.isFlash = openFlashes > 0;
        result.hasUnderLine |= openLines > 0;
        result.characters.insert(result.characters.end(), text.size(), info);
        for (const char16_t unit : text) render += unit == u' ' ? kNoBreakSpace : unit;
    }

    void AppendEmoji(const EmojiInfo& info) {
        const std::optional<int> size = GetEmojiSize(setting, info);
        if (size) AppendSizeTag(*size);
        for (int cell = 0; cell < CountCells(info); ++cell) {
            Append({&RGUIEmojiTextUtil::emojiChar, 1});
            CharInfo& added = result.characters.back();
            added.emoji = info;
            added.startsEmoji = cell == 0;
            added.lineIndex.reset();
        }
        if (size) Append(u"</size>");
        result.hasEmoji = true;
        hasLongEmoji |= CountCells(info) > 1;
    }

    void AppendSizeTag(int size) {
        std::u16string& tag = GetScratch().tag;
        tag = u"<size=";
        AppendNumber(tag, size);
        tag += u'>';
        Append(tag);
    }

    /// The start of the first long emoji that begins within a line and ends on another.
    std::optional<int> FindSplitEmoji(std::span<const host::TextLine> lines) const {
        for (std::size_t line = 1; line < lines.size() && lines[line].start < std::ssize(render); ++line) {
            int start = lines[line].start;
            while (result.characters[start].emoji && !result.characters[start].startsEmoji) --start;
            if (start < lines[line].start && start > lines[line - 1].start) return start;
        }
        return std::nullopt;
    }

    void AutoPadding() {
        host::TextGenerator generator;
        for (auto work = std::ssize(render); work <= kPaddingWorkLimit; work += std::ssize(render)) {
            generator.Populate(render, setting.layout);
            const std::optional<int> start = FindSplitEmoji(generator.GetLines());
            if (!start) return;
            render.insert(*start, 1, u'\n');
            result.characters.emplace(result.characters.begin() + *start);
        }
    }

    std::u16string_view rest;
    const EmojiTextSetting& setting;
    std::u16string& render;
    std::string& name;
    std::vector<HostTag>& openTags;
    std::vector<HostTag>& shownTags;
    EmojiMarkup& result;
    // A closing tag that comes first takes these below zero.
    int openButtons = 0;
    int openLines = 0;
    int openFlashes = 0;
    int curButtonIndex = -1;
    int curUnderLineIndex = -1;
    bool hasSpans = false;
    bool hasLongEmoji = false;
};

}  // namespace

void RGUIEmojiTextUtil::BuildEmojiLookUp(std::string_view emojiContent) {
    emojiLookup.emplace();
    const std::vector<std::string_view> lines = Split(emojiContent, '\n');
    for (const std::string_view line : std::span(lines).subspan(1)) {
        if (!line.empty() && !AddTableRow(line)) Log::Error("[EmojiTexts] cannot read the emoji \"{0}\"", line);
    }
}

void EmojiMarkup::Clear() {
    renderText.clear();
    characters.clear();
    hasEmoji = hasUnderLine = false;
}

void RGUIEmojiTextUtil::ParseText(std::string_view content, const EmojiTextSetting& setting, EmojiMarkup& markup) {
    if (!emojiLookup) {
        markup.renderText.assign(content);
        markup.characters.clear();
        markup.hasEmoji = markup.hasUnderLine = false;
        return;
    }
    // The content is read before the markup is cleared, since it may be the markup's own render text.
    Scratch& scratch = GetScratch();
    AssignUtf16(scratch.content, content);
    markup.Clear();
    Parser(scratch, setting, markup).Parse();
}

EmojiMarkup RGUIEmojiTextUtil::ParseText(std::string_view content, const EmojiTextSetting& setting) {
    EmojiMarkup markup;
    ParseText(content, setting, markup);
    return markup;
}

}  // namespace skiff
