#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/base/bytes.h"

namespace skiff {

/// MD5 digests cut down to their first four bytes, read as a little-endian number. For keys, not for security.
class MD5 {
public:
    static uint32_t GetMD5FromString(std::string_view data) { return GetMD5FromByte(AsBytes(data)); }
    static uint32_t GetMD5FromByte(ByteSpan data);
    /// Throws std::runtime_error when the file cannot be read.
    static uint32_t GetMD5FromFile(const std::string& filePath);
    /// Makes OpenSSL ready to digest, which the first digest would otherwise do: a start calls it while it waits
    /// anyway, so that the check of the first cached bundle does not.
    static void Prepare();
};

class MD52 {
public:
    /// The whole digest as 32 lower-case hexadecimal digits.
    static std::string GetMD5(std::string_view data);
};

}  // namespace skiff
