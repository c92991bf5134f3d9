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

Digest ComputeDigest(ByteSpan data) {
    Digest digest{};
    if (!EVP_Digest(data.data(), data.size(), digest.data(), nullptr, EVP_md5(), nullptr)) {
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

std::string MD52::GetMD5(std::string_view data) {
    std::string text;
    for (const uint8_t byte : ComputeDigest(AsBytes(data))) text += Format("{0:02x}", byte);
    return text;
}

}  // namespace skiff
