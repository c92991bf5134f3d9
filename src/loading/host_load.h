#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "host/base/bytes.h"
#include "host/base/ref.h"

namespace skiff {
namespace host {
class AssetBundle;
}

/// What loading and the profilers need from the application: the file cache that some hosts keep between runs, and the
/// report server. The defaults are those of a host with neither, so callers take their ordinary paths.
class IWebGLLoad {
public:
    using ReportCallback = std::function<void(bool isSucc, std::string_view text)>;

    virtual ~IWebGLLoad() = default;

    virtual bool IsExistABInWxCache(std::string_view abName, std::string_view md5);
    virtual bool IsExistFileInWxCache(std::string_view path);
    /// `fileSize` is that of the decompressed copy, or 0.
    virtual bool IsExistLzmaDecompressInWxCache(std::string_view path, int& fileSize);
    virtual Ref<host::AssetBundle> TryLoadABInWxCache(std::string_view abName, std::string_view md5,
                                                      std::string_view extension, bool isLua, int size);
    // These two give the number of bytes copied.
    virtual int TryLoadBytesInWxCache(std::string_view path, std::span<uint8_t> buffer);
    virtual int TryLoadLzmaDecompressInWxCache(std::string_view path, std::span<uint8_t> buffer);
    virtual void WriteDecompressLzmaBytesInWxCache(std::string_view abName, std::string_view md5, ByteSpan bytes);
    virtual void UploadFile(std::string_view fileName, std::string_view content, std::string_view mimeType,
                            ReportCallback callback);
    virtual int GetWxFileSize(std::string_view path);
    virtual void DownLoadFile(std::string_view fileName, ReportCallback callback);
    virtual std::string GetReportTitle();
};

}  // namespace skiff
