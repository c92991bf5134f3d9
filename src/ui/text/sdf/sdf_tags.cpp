#include "ui/text/sdf/sdf_tags.h"

#include <algorithm>

#include "host/base/text.h"
#include "host/base/unicode.h"

namespace skiff {
namespace {

constexpr std::size_t kLongestTag = 128;
constexpr int kMaxAttributes = 8;
constexpr float kLargestSize = 32767;
/// Stands for a missing number, so a size of exactly this is none.
constexpr float kNoNumber = -32768;
constexpr std::string_view kNumberStarts = "+-.0123456789";
constexpr std::string_view kNumberEnds = " %ep";

constexpr std::pair<std::string_view, Color32> kColorNames[] = {
    {"red", {255, 0, 0}},           {"blue", {0, 0, 255}},      {"grey", {128, 128, 128}},  {"orange", {255, 128, 0}},
    {"black", {0, 0, 0}},           {"green", {0, 255, 0}},     {"white", {255, 255, 255}}, {"yellow", {255, 235, 4}},
    {"lightblue", {173, 216, 230}}, {"purple", {160, 32, 240}},
};

struct Attribute {
    std::string_view name;
    /// Without its quotes.
    std::string_view value;
    /// It has an equals sign, though perhaps nothing after it.
    bool hasValue = false;
};

/// Takes from `rest` what comes before the first of `ends`, and drops that end.
std::string_view TakeUntil(std::string_view& rest, std::string_view ends) {
    const std::string_view taken = rest.substr(0, rest.find_first_of(ends));
    rest.remove_prefix(std::min(taken.size() + 1, rest.size()));
    return taken;
}

std::string_view TakeValue(std::string_view& rest) {
    if (rest.empty()) return {};
    const char first = rest.front();
    const bool isQuoted = first == '"' || first == '\'';
    if (isQuoted) rest.remove_prefix(1);
    if (first == '\'') return TakeUntil(rest, "'");
    if (first == '#') return TakeUntil(rest, " ");
    return TakeUntil(rest, kNumberStarts.find(first) != std::string_view::npos ? kNumberEnds : "\"");
}

/// The tag's name and value. Further attributes mean nothing, but there are limits to what passes for a tag.
std::optional<Attribute> ReadFirstAttribute(std::string_view rest) {
    Attribute first;
    int bareNames = 0;
    for (int count = 0; !rest.empty(); ++count) {
        if (count == kMaxAttributes) return std::nullopt;
        const std::size_t nameEnd = rest.find_first_of("= ");
        const bool hasEnd = nameEnd != std::string_view::npos;
        const bool hasValue = hasEnd && rest[nameEnd] == '=';
        Attribute attribute{TakeUntil(rest, "= "), {}, hasValue};
        if (hasValue) {
            attribute.value = TakeValue(rest);
            TakeUntil(rest, " ");
        } else if (hasEnd && ++bareNames > 1) {
            return std::nullopt;
        }
        if (count == 0) first = attribute;
    }
    return first;
}

uint8_t HexToInt(char hex) {
    constexpr uint8_t kForOthers = 15;
    if (hex >= '0' && hex <= '9') return hex - '0';
    if (hex >= 'a' && hex <= 'f') return hex - 'a' + 10;
    return hex >= 'A' && hex <= 'F' ? hex - 'A' + 10 : kForOthers;
}

/// From three, four, six or eight digits.
Color32 HexCharsToColor(std::string_view digits) {
    const std::size_t perChannel = digits.size() > 4 ? 2 : 1;
    uint8_t channels[] = {255, 255, 255, 255};
    for (std::size_t i = 0; i < digits.size() / perChannel; ++i)
        channels[i] = HexToInt(digits[i * perChannel]) * 16 + HexToInt(digits[(i + 1) * perChannel - 1]);
    return {channels[0], channels[1], channels[2], channels[3]};
}

/// `written` is all that follows the equals sign.
std::optional<Color32> ReadColor(std::string_view written, std::string_view value) {
    if (written.empty()) return std::nullopt;
    const char first = written.front();
    if (const std::size_t count = written.size() - 1;
        first == '#' && (count == 3 || count == 4 || count == 6 || count == 8))
        return HexCharsToColor(written.substr(1));
    // Only by its '#' is a quoted colour told from a quoted name: "lightblue" has as many letters as eight digits.
    if (const std::size_t count = written.size() - 3;
        written.size() > 1 && written[1] == '#' &&
        ((first == '"' && count == 6) || ((first == '"' || first == '\'') && count == 8)))
        return HexCharsToColor(written.substr(2, count));
    for (const auto& [name, color] : kColorNames) {
        if (first != '\'' && value == name) return color;
    }
    return std::nullopt;
}

/// Passes over whatever is no digit, up to a comma.
std::optional<float> ConvertToFloat(std::string_view text) {
    float value = 0;
    float fraction = 0;
    for (const char c : text.substr(0, text.find(','))) {
        if (c == '.') fraction = 0.1f;
        if (c < '0' || c > '9') continue;
        const auto digit = static_cast<float>(c - '0');
        value = fraction > 0 ? value + digit * fraction : value * 10 + digit;
        fraction *= 0.1f;
    }
    if (text.starts_with('-')) value = -value;
    if (value > kLargestSize || value == kNoNumber) return std::nullopt;
    return value;
}

/// `written` is all that follows the equals sign. Single quotes are for colours: a number in them starts only at a
/// '#', the last one, as a colour's digits would. A value that is not there has no start either, but an empty one in
/// double quotes is 0.
std::optional<float> ReadSize(std::string_view written, const Attribute& tag) {
    if (written.starts_with('\'')) {
        const std::size_t start = tag.value.rfind('#');
        if (start == std::string_view::npos) return std::nullopt;
        return ConvertToFloat(tag.value.substr(start));
    }
    if (!tag.hasValue || (tag.value.empty() && !written.starts_with('"'))) return std::nullopt;
    return ConvertToFloat(tag.value);
}

}  // namespace

template <class T>
bool SdfTagReader::Nested<T>::Push(std::optional<T> value) {
    if (!value) return false;
    if (stack.GetIndex() == 0) {
        stack = RGUISdfTextProcessingStack<std::optional<T>>(kDeepest);
        stack.SetDefault(std::nullopt);
    }
    stack.Add(current = value);
    return true;
}

template <class T>
bool SdfTagReader::Nested<T>::Pop() {
    current = stack.Remove();
    return true;
}

int SdfTagReader::ValidateHtmlTag(std::u16string_view text) {
    const std::u16string_view reach = text.substr(1, kLongestTag);
    // A zero unit ends the scan as a '<' does: it is no part of a tag.
    constexpr std::u16string_view kScanEnds(u"<>\0", 3);
    const std::size_t length = reach.find_first_of(kScanEnds);
    if (length == std::u16string_view::npos || reach[length] != u'>') return 0;
    const std::string content = ToUtf8(reach.substr(0, length));
    const std::optional<Attribute> tag = ReadFirstAttribute(content);
    if (!tag) return 0;

    const auto isNamed = [&](std::string_view name) { return tag->name == name || tag->name == ToUpper(name); };
    const std::string_view written = std::string_view(content).substr(std::min(tag->name.size() + 1, content.size()));
    bool isTag = true;
    if (isNamed("b")) {
        ++bold;
    } else if (isNamed("/b")) {
        bold = std::max(bold - 1, 0);
    } else if (isNamed("i")) {
        ++italic;
    } else if (isNamed("/i")) {
        italic = std::max(italic - 1, 0);
    } else if (isNamed("color")) {
        isTag = color.Push(ReadColor(written, tag->value));
    } else if (isNamed("/color")) {
        isTag = color.Pop();
    } else if (isNamed("size")) {
        isTag = size.Push(ReadSize(written, *tag));
    } else {
        isTag = isNamed("/size") && size.Pop();
    }
    constexpr int kBrackets = 2;
    return isTag ? static_cast<int>(length) + kBrackets : 0;
}

SdfTagStyle SdfTagReader::GetStyle() const {
    using enum host::FontStyle;
    return {(bold > 0 ? Bold : Normal) | (italic > 0 ? Italic : Normal), color.current, size.current};
}

}  // namespace skiff
