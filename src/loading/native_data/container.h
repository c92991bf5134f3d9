#pragma once

#include <optional>
#include <string_view>

#include "loading/native_data/native_data.h"

// What the readers of the init config and of bundle containers share.
namespace skiff {

struct ContainerHeader {
    int totalSize = 0;
    bool isCompressed = false;
    int decompressSize = 0;
    /// Well-formed, and stating the size that the file has.
    bool isValid = false;
};

struct UnpackedContainer {
    WebGLNativeData payload;
    bool isFromHostCache = false;
};

ContainerHeader ReadContainerHeader(ByteSpan file);

/// Takes the host's unpacked copy if it has one, and otherwise decodes the file. None, logged, if that fails.
std::optional<UnpackedContainer> UnpackContainer(ByteSpan file, const ContainerHeader& header,
                                                 std::string_view lzmaName, std::string_view md5,
                                                 std::string_view filePath, NativeMems::MemTag memTag);

/// Deletes a damaged container from the disk cache, so that the next attempt asks the server.
void DeleteCachedContainer(std::string_view lzmaName, std::string_view md5);

constexpr float ToMiB(int bytes) {
    return static_cast<float>(bytes) / 1024 / 1024;
}

}  // namespace skiff
