#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace skiff {

class MemStream;
class WebGLNativeData;

/// The ".txt" files that the CDN also has as smaller Brotli-compressed ".br" files.
class WebGLCdnBr {
public:
    struct Variant {
        std::string url;
        int size = 0;
    };

    static void ReadDataInBuffer(MemStream& stream, int offset, int size = 0);
    static void TryChangeCdnBrManifestForLang(std::string_view abName, int md5StrId, int byteSize, int deCompressSize);

    /// Always, while the disk cache is in use.
    static bool IsUseCdnBr();
    static void SetIsUseCdnBr(bool useCdnBr);

    /// Takes a full URL, or a path below the update URL.
    static std::optional<Variant> TryGetCdnBrUrl(std::string_view url);
    /// Replaces the bytes of a variant by the plain ones; `url` is the one first asked for. False if they are damaged.
    static bool DecompressNativeData(std::string_view url, WebGLNativeData& nativeData);
};

}  // namespace skiff
