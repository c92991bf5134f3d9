#include "core/string_utility.h"

#include <openssl/evp.h>

#include "core/native_string.h"
#include "host/base/unicode.h"

namespace skiff {
namespace {

constexpr std::string_view kBase64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kDigitsPerGroup = 4;
constexpr size_t kBytesPerGroup = 3;
constexpr size_t kMaxPadding = 2;

}  // namespace

std::string ConstStringPool::GetTimeIntern(int time) {
    return time >= 0 && time < 10 ? '0' + std::to_string(time) : std::to_string(time);
}

int StringUtiltiy::GetMatchStrCount(std::string_view content, std::string_view matchStr) {
    if (matchStr.empty()) return 0;
    int count = 0;
    for (size_t at = content.find(matchStr); at != content.npos; at = content.find(matchStr, at + matchStr.size())) {
        ++count;
    }
    return count;
}

int StringUtil::GetCharacterCount(std::string_view text) {
    return Utf16Length(text);
}

std::string StringUtil::ToBase64Str(std::string_view str) {
    std::string encoded((str.size() + kBytesPerGroup - 1) / kBytesPerGroup * kDigitsPerGroup, '\0');
    EVP_EncodeBlock(reinterpret_cast<uint8_t*>(encoded.data()), AsBytes(str).data(), static_cast<int>(str.size()));
    return encoded;
}

std::string StringUtil::FromBase64String(std::string_view base64Str) {
    const Bytes bytes = FromBase64Bytes(base64Str);
    return bytes.empty() ? std::string()
                         : RUnsafeStringUtiltiy::IntPtrToString(bytes.data(), static_cast<int>(bytes.size()));
}

Bytes StringUtil::FromBase64Bytes(std::string_view base64Str) {
    std::string digits(base64Str);
    std::erase_if(digits, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });

    // OpenSSL accepts padding anywhere and decodes it as zeros, so the form is checked here.
    const std::string_view padding =
        std::string_view(digits).substr(std::min(digits.find_first_not_of(kBase64Digits), digits.size()));
    if (digits.size() % kDigitsPerGroup != 0 || padding.size() > kMaxPadding ||
        padding.find_first_not_of('=') != padding.npos) {
        throw FormatError("the text is not valid Base64");
    }

    Bytes bytes(digits.size() / kDigitsPerGroup * kBytesPerGroup);
    EVP_DecodeBlock(bytes.data(), AsBytes(digits).data(), static_cast<int>(digits.size()));
    bytes.resize(bytes.size() - padding.size());
    return bytes;
}

}  // namespace skiff
