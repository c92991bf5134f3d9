#pragma once

#include <string>
#include <string_view>

namespace skiff {

// Malformed input is never an error: each bad sequence or lone surrogate becomes U+FFFD.

std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);

// These reuse the buffer of `out`.
void AssignUtf16(std::u16string& out, std::string_view utf8);
void AssignUtf8(std::string& out, std::u16string_view utf16);

/// Whether every byte is below 0x80, looked at a word at a time.
bool IsAscii(std::string_view bytes);

/// Whether the bytes are UTF-8 without a bad sequence. Runs of ASCII, which most texts are, are passed over a word at
/// a time.
bool IsValidUtf8(std::string_view bytes);

/// The length in UTF-16 units, which is what text limits and indices count.
int Utf16Length(std::string_view utf8);

constexpr bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

constexpr bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

constexpr char32_t CombineSurrogates(char16_t high, char16_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

}  // namespace skiff
