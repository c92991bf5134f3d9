/*
 * Two independent decoders without shared state: one undoes percent escapes, the other strips a
 * filler prefix from Base64 data and XORs the rest with a repeating key.
 */
#include "loading/decode_utility.h"

#include <charconv>

#include "core/string_utility.h"
#include "host/base/log.h"
#include "host/base/unicode.h"

namespace skiff {

std::string DecodeUtility::UrlDecode(std::string_view text) {
    constexpr std::size_t kEscapeLength = 3;
    std::string decoded;
    while (!text.empty()) {
        uint8_t code = 0;
        // The end pointer shows that both digits were hexadecimal: "%41" gives "A", while "%4G"
        // stops after the 4 and its "%" is copied as it stands.
        if (text.size() >= kEscapeLength && text[0] == '%' &&
            std::from_chars(text.data() + 1, text.data() + kEscapeLength, code, 16).ptr ==
                text.data() + kEscapeLength) {
            // An escape stands for one character, not for one byte of a UTF-8 sequence.
            decoded += ToUtf8(std::u16string(1, code));
            text.remove_prefix(kEscapeLength);
        } else {
            decoded += text[0];
            text.remove_prefix(1);
        }
    }
    return decoded;
}

std::string DecodeUtility::DecodeBase64(std::string_view base64Str, std::string_view key) {
    std::u16string text = ToUtf16(StringUtil::FromBase64String(base64Str));
    if (text.empty() || text[0] < u'0' || text[0] > u'9') {
        Log::Error("Base64Decode fail:{0}", ToUtf8(text.substr(0, 1)));
        return "";
    }
    // A leading 3 drops 4 units, the digit and its filler. A text shorter than that becomes empty.
    text.erase(0, text[0] - u'0' + 1);

    const std::u16string keyUnits = ToUtf16(key);
    // Works on UTF-16 units, not bytes: with a key of 3 units, text unit 4 meets key unit 1.
    // Without the test, an empty key would mean a remainder by zero.
    if (!keyUnits.empty())
        for (std::size_t i = 0; i < text.size(); ++i) text[i] ^= keyUnits[i % keyUnits.size()];
    return ToUtf8(text);
}

}  // namespace skiff
