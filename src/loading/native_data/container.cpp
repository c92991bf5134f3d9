/*
 * Validates the header of a container file, produces its unpacked payload and drops damaged copies
 * from the disk cache. The header has to be read first, because its decompressed size fixes the
 * length of the payload array and the size that a copy from the host must match.
 */
#include "loading/native_data/container.h"

#include "core/streams/memory_stream_utility.h"
#include "host/base/log.h"
#include "loading/download/cdn_br.h"
#include "loading/download/download_queue.h"
#include "loading/host_load.h"

namespace skiff {

ContainerHeader ReadContainerHeader(ByteSpan file) {
    ContainerHeader header;
    header.isValid =
        MemoryStreamUtility::TryReadLzmaHeader(file, header.totalSize, header.isCompressed, header.decompressSize) &&
        header.totalSize == std::ssize(file);
    return header;
}

std::optional<UnpackedContainer> UnpackContainer(ByteSpan file, const ContainerHeader& header,
                                                 std::string_view lzmaName, std::string_view md5,
                                                 std::string_view filePath, NativeMems::MemTag memTag) {
    NativeArray<uint8_t> payload = AllocateBytes(header.decompressSize, memTag);
    IWebGLLoad& host = WebGLLoadUtility::GetWebGlLoadInterface();
    int cachedSize = 0;
    // The host's copy counts when both its listed size and the bytes actually loaded equal the
    // header's size. Otherwise the decoder fills the same array from its start, so a partial load
    // leaves nothing behind.
    const bool isFromHostCache = header.isCompressed &&
                                 host.IsExistLzmaDecompressInWxCache(Format("{0}_{1}", lzmaName, md5), cachedSize) &&
                                 cachedSize == header.decompressSize &&
                                 host.TryLoadLzmaDecompressInWxCache(filePath, payload) == header.decompressSize;

    if (!isFromHostCache &&
        !MemoryStreamUtility::DecompressExactly(file.subspan(MemoryStreamUtility::LzmaHeadByteSize), payload)) {
        Log::Error("[WebGLLzmaBundles] 解压失败，文件已损坏: {0}_{1}", lzmaName, md5);
        return std::nullopt;
    }
    return UnpackedContainer{WebGLNativeData(std::move(payload)), isFromHostCache};
}

void DeleteCachedContainer(std::string_view lzmaName, std::string_view md5) {
    // Readers are not told which form of the name was fetched. The start-up containers have a twin for DXT textures,
    // and the init config has no extension.
    for (const std::string_view form : {"{0}_{1}", "{0}_{1}.txt", "{0}_dxt_{1}", "{0}_dxt_{1}.txt"})
        WebGLLoadUtility::DelDiskCacheFile(Format(form, lzmaName, md5));
    // The CDN may have served the file under another address, and that copy is cached under its
    // own URL.
    if (const auto variant = WebGLCdnBr::TryGetCdnBrUrl(Format("{0}_{1}.txt", lzmaName, md5)))
        WebGLLoadUtility::DelDiskCacheFile(variant->url);
}

}  // namespace skiff
