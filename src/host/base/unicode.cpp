#include "host/base/unicode.h"

#include <utf8cpp/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace skiff {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

/// The top bit of each byte of a word: none is set in a word of ASCII.
constexpr uint64_t kNonAsciiBits = 0x8080808080808080;

/// Where the first byte that is not ASCII is, or the size.
size_t SkipAscii(std::string_view text) {
    size_t at = 0;
    for (uint64_t word; at + sizeof word <= text.size(); at += sizeof word) {
        std::memcpy(&word, text.data() + at, sizeof word);
        if (word & kNonAsciiBits) break;
    }
    // Labels are mostly shorter than a word: their bytes are looked at four at a time too.
    if (uint32_t half; at + sizeof half <= text.size()) {
        std::memcpy(&half, text.data() + at, sizeof half);
        if ((half & static_cast<uint32_t>(kNonAsciiBits)) == 0) at += sizeof half;
    }
    while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
    return at;
}

}  // namespace

bool IsAscii(std::string_view text) {
    return SkipAscii(text) == text.size();
}

bool IsValidUtf8(std::string_view text) {
    // A byte below 0x80 is a whole code point, so the full check may start at the first byte that is not one.
    return utf8::is_valid(text.begin() + static_cast<std::ptrdiff_t>(SkipAscii(text)), text.end());
}

void AssignUtf16(std::u16string& out, std::string_view text) {
    std::string repaired;
    if (!IsValidUtf8(text)) {
        utf8::unchecked::replace_invalid(text.begin(), text.end(), std::back_inserter(repaired));
        text = repaired;
    }
    out.resize(text.size());
    const char16_t* end = utf8::unchecked::utf8to16(text.begin(), text.end(), out.data());
    out.resize(static_cast<std::size_t>(end - out.data()));
}

void AssignUtf8(std::string& out, std::u16string_view text) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t codePoint = text[i];
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            codePoint = CombineSurrogates(text[i], text[i + 1]);
            ++i;
        } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
            codePoint = kReplacement;
        }
        utf8::unchecked::append(codePoint, std::back_inserter(out));
    }
}

std::u16string ToUtf16(std::string_view text) {
    std::u16string result;
    AssignUtf16(result, text);
    return result;
}

std::string ToUtf8(std::u16string_view text) {
    std::string result;
    AssignUtf8(result, text);
    return result;
}

int Utf16Length(std::string_view text) {
    // Plain ASCII, most of what scripts pass, has a unit for each byte.
    if (IsAscii(text)) return static_cast<int>(text.size());
    static thread_local std::u16string scratch;
    AssignUtf16(scratch, text);
    return static_cast<int>(scratch.size());
}

}  // namespace skiff
