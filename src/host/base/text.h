#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace skiff {

/// A text with its `StringHash` worked out once, for a holder that searches a table with the same text again and again.
struct HashedText {
    explicit HashedText(std::string_view text) : text(text), hash(std::hash<std::string_view>()(text)) {}
    HashedText(std::string_view text, std::size_t hash) : text(text), hash(hash) {}

    std::string_view text;
    std::size_t hash;
};

inline bool operator==(const HashedText& a, std::string_view b) {
    return a.text == b;
}

/// Lets a container with `std::string` keys be searched with a `std::string_view`, without a copy, or with a
/// `HashedText`, without hashing it again.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    std::size_t operator()(const HashedText& text) const { return text.hash; }
};

// For lookups only. A map that is iterated is an `OrderedMap`.
template <class Value>
using StringMap = std::unordered_map<std::string, Value, StringHash, std::equal_to<>>;
using StringSet = std::unordered_set<std::string, StringHash, std::equal_to<>>;

/// Keeps empty pieces, so there is always one more piece than there are separators. The pieces point into `text`.
std::vector<std::string_view> Split(std::string_view text, char separator);
std::string_view Trim(std::string_view text);
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// Only ASCII letters have a case here.
std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// The whole text must be a decimal number in range. A sign and surrounding white space are allowed.
std::optional<int> ParseInt(std::string_view text);
std::optional<int64_t> ParseInt64(std::string_view text);
std::optional<float> ParseFloat(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);

}  // namespace skiff
