#include "core/streams/md5.h"

#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "host/base/files.h"
#include "host/base/format.h"

namespace skiff {
namespace {

using Digest = std::array<uint8_t, 16>;

/// Fetched once and kept: `EVP_md5` would have every digest search the providers for it again, and the first search
/// builds OpenSSL's whole table of digests, which costs more than thousands of small digests.
const EVP_MD* GetMethod() {
    static EVP_MD* const method = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return method;
}

Digest ComputeDigest(ByteSpan data) {
    Digest digest{};
    const EVP_MD* const method = GetMethod();
    if (!method || !EVP_Digest(data.data(), data.size(), digest.data(), nullptr, method, nullptr)) {
        throw std::runtime_error("MD5 is not available");
    }
    return digest;
}

}  // namespace

uint32_t MD5::GetMD5FromByte(ByteSpan data) {
    uint32_t value = 0;
    std::memcpy(&value, ComputeDigest(data).data(), sizeof(value));
    return value;
}

uint32_t MD5::GetMD5FromFile(const std::string& filePath) {
    const std::optional<Bytes> content = host::ReadFile(filePath);
    if (!content) throw std::runtime_error(Format("GetMD5FromFile fail:{0}: {1}", filePath, std::strerror(errno)));
    return GetMD5FromByte(*content);
}

void MD5::Prepare() {
    GetMethod();
}

std::string MD52::GetMD5(std::string_view data) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    constexpr int kNibble = 4;
    constexpr uint8_t kLowNibble = 0xf;
    std::string text;
    text.reserve(2 * sizeof(Digest));
    for (const uint8_t byte : ComputeDigest(AsBytes(data))) {
        text += kDigits[byte >> kNibble];
        text += kDigits[byte & kLowNibble];
    }
    return text;
}

}  // namespace skiff
