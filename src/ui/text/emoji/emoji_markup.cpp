#include "ui/text/emoji/emoji_markup.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>

#include "host/base/log.h"
#include "host/base/text.h"
#include "host/base/unicode.h"
#include "host/font/text_generator.h"

namespace skiff {
namespace {

constexpr char16_t kNoBreakSpace = 0x00A0;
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

/// What every parse reuses. Parsing happens on the main thread only.
struct Scratch {
    std::u16string content;
    std::u16string render;
    std::u16string tag;
    std::string name;
};

Scratch& GetScratch() {
    static auto& scratch = *new Scratch;
    return scratch;
}

void AppendNumber(std::u16string& text, int value) {
    char digits[12];
    const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), value);
    text.append(digits, end);
}

class Parser {
public:
    Parser(Scratch& scratch, const EmojiTextSetting& setting, EmojiMarkup& result)
        : rest(scratch.content), setting(setting), render(scratch.render), name(scratch.name), result(result) {
        render.clear();
    }

    void Parse() && {
        while (!rest.empty()) ReadNext();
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
        if (!(isTag ? ReadSpanTag(inner) : ReadBracket(inner))) Append(whole);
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
