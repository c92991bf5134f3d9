#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "host/base/bytes.h"

namespace skiff {

class ConstStringPool {
public:
    /// 0 to 99 as two digits, anything else in plain decimal. Nothing is allocated: such texts fit inside the string.
    static std::string GetTimeIntern(int time);
};

class StringUtiltiy {
public:
    /// Occurrences that do not overlap; 0 for an empty `matchStr`.
    static int GetMatchStrCount(std::string_view content, std::string_view matchStr);
};

/// A text that is not in the encoding it should be in.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class StringUtil {
public:
    /// The length in UTF-16 units.
    static int GetCharacterCount(std::string_view text);

    static std::string ToBase64Str(std::string_view str);
    /// Both skip white space, need the padding, and throw FormatError for anything that is not Base64.
    static std::string FromBase64String(std::string_view base64Str);
    static Bytes FromBase64Bytes(std::string_view base64Str);
};

}  // namespace skiff
