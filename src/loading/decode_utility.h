#pragma once

#include <string>
#include <string_view>

namespace skiff {

/// Decodes what the launch-query server sends.
class DecodeUtility {
public:
    /// Replaces each "%" and two hexadecimal digits by the character of that code.
    static std::string UrlDecode(std::string_view text);
    /// Base64 of: a digit N, N filler characters, then the text combined with the key. Logs and gives the empty text
    /// if it does not begin with a digit; throws FormatError if it is not Base64.
    static std::string DecodeBase64(std::string_view base64Str, std::string_view key);
};

}  // namespace skiff
