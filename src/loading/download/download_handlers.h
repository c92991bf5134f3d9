#pragma once

#include "core/native_mems.h"
#include "host/base/enum_names.h"
#include "host/http/download_handler.h"

namespace skiff {

class WebGLNativeData;

/// Receives a download straight into a pooled buffer, which goes back to its pool unless someone takes it.
class WebGLDownloadHandlerRaw final : public host::DownloadHandler {
public:
    explicit WebGLDownloadHandlerRaw(NativeArray<uint8_t> nativeArray) : nativeArray(std::move(nativeArray)) {}

    /// Aborts a download that does not fit.
    bool ReceiveData(ByteSpan data) override;
    /// No room for a body that does not fit, which `ReceiveData` then refuses.
    std::span<uint8_t> ReceiveInPlace(int64_t length) override;
    ByteSpan GetData() const override { return nativeArray.AsSpan().first(downloadedBytes); }
    int GetBufferSize() const { return nativeArray.Length(); }
    /// Hands the buffer over, and leaves the handler empty.
    WebGLNativeData TakeData();

private:
    void FreeResources() override;

    NativeArray<uint8_t> nativeArray;
    int downloadedBytes = 0;
};

/// Download buffers by size class, kept for a while after use: the larger, the shorter.
class WebGLDownloadHandlers {
public:
    SKIFF_MEMBER_ENUM(ByteSizeType, int, Size64, Size128, Size256, Size512, Size1024, Size1500, Unknown, Max);

    struct Statistics {
        int totalPoolCount = 0;
        int totalPoolByteSize = 0;
        int reusePoolBufferCount = 0;
        int64_t reusePoolBufferSize = 0;
    };

    static void Initialize();
    static void Clear();
    static void Update();

    /// A raw handler if that is allowed, pooling is on and the size has a class; otherwise the host's buffering one.
    static Ref<host::DownloadHandler> GetOrCreateHandler(int byteSize, bool isUseHandlerRaw);
    /// The bytes of either kind of handler, without a copy.
    static WebGLNativeData TakeData(host::DownloadHandler& handler);
    /// Pools a raw handler's buffer, or frees it if there is no room or the pools have been cleared.
    static void ReleaseBuffer(NativeArray<uint8_t> buffer);

    static ByteSizeType GetByteSizeType(int byteSize);
    static const Statistics& GetStatistics();
};

}  // namespace skiff
