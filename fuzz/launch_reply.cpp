// The launch query's coded fields: the input's first byte gives the length of the key that follows it, and the rest
// is the coded text, decoded both as a URL's and as the Base64 form.

#include <algorithm>
#include <string_view>

#include "core/string_utility.h"
#include "fuzz/harness.h"
#include "loading/decode_utility.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    fuzz::Quiet();
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string_view key = input.substr(0, std::min<size_t>(data[0], input.size()));
    const std::string_view text = input.substr(key.size());
    DecodeUtility::UrlDecode(text);
    try {
        DecodeUtility::DecodeBase64(text, key);
    } catch (const FormatError&) {
    }
    return 0;
}
