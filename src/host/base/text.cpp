/*
 * Splits, trims, replaces, changes case and parses numbers without regard to locale. `Split` and
 * `Trim` return views into the caller's characters, which must outlive the results, while
 * `ReplaceAll` and the case functions build new strings. The parsers share one template, which
 * trims first.
 */
#include "host/base/text.h"

#include <algorithm>
#include <charconv>

namespace skiff {
namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";

char LowerCase(char c) {
    // Only ASCII letters change, so the bytes of multi-byte UTF-8 characters pass through intact.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char UpperCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string MapCharacters(std::string_view text, char (*map)(char)) {
    std::string result(text);
    for (char& c : result) c = map(c);
    return result;
}

template <class Number>
std::optional<Number> ParseNumber(std::string_view text) {
    text = Trim(text);
    // `from_chars` takes no leading plus. The one in "+-5" stays, so that it fails instead of
    // giving -5.
    if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The number must fill the whole text: "12px" gives nothing, as does a value out of range.
    return error == std::errc() && stop == end ? std::optional(value) : std::nullopt;
}

}  // namespace

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    // Empty pieces are kept: "a,,b" gives three, and an empty text gives one.
    for (std::size_t end; (end = text.find(separator)) != text.npos; text.remove_prefix(end + 1)) {
        pieces.push_back(text.substr(0, end));
    }
    pieces.push_back(text);
    return pieces;
}

std::string_view Trim(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(kWhiteSpace), text.size()));
    // For blank text the search gives `npos`, and adding 1 wraps to 0, a length of nothing.
    return text.substr(0, text.find_last_not_of(kWhiteSpace) + 1);
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    // Goes on after each match and never rescans `to`: "aaa" with "aa" made "b" gives "ba". An
    // empty `from` changes nothing.
    for (std::size_t at; !from.empty() && (at = text.find(from)) != text.npos; text.remove_prefix(at + from.size())) {
        result.append(text.substr(0, at)).append(to);
    }
    return result.append(text);
}

std::string ToLower(std::string_view text) {
    return MapCharacters(text, LowerCase);
}

std::string ToUpper(std::string_view text) {
    return MapCharacters(text, UpperCase);
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, LowerCase, LowerCase);
}

std::optional<int> ParseInt(std::string_view text) {
    return ParseNumber<int>(text);
}

std::optional<int64_t> ParseInt64(std::string_view text) {
    return ParseNumber<int64_t>(text);
}

std::optional<float> ParseFloat(std::string_view text) {
    return ParseNumber<float>(text);
}

std::optional<double> ParseDouble(std::string_view text) {
    return ParseNumber<double>(text);
}

}  // namespace skiff
