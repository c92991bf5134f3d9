#pragma once

#include <functional>
#include <utility>

#include "core/native_mems.h"
#include "host/base/bytes.h"
#include "host/base/files.h"

namespace skiff {

/// The one owner of downloaded or unpacked bytes, wherever they came from. It frees them when it goes.
class WebGLNativeData {
public:
    WebGLNativeData() = default;
    explicit WebGLNativeData(NativeArray<uint8_t> array);
    // A download's bytes pass through several hands by value on their way to a bundle, so a move takes the members
    // over without asking the empty side to let go of anything, and an empty value goes without a call.
    WebGLNativeData(WebGLNativeData&& other) noexcept
        : byteSize(std::exchange(other.byteSize, 0)),
          origin(std::exchange(other.origin, Origin::Own)),
          nativeArray(std::move(other.nativeArray)),
          downloadBody(std::exchange(other.downloadBody, {})),
          mappedFile(std::move(other.mappedFile)) {}
    WebGLNativeData& operator=(WebGLNativeData&& other) noexcept;
    ~WebGLNativeData() {
        if (!IsEmpty()) Dispose();
    }

    static WebGLNativeData Copy(ByteSpan bytes);

    /// Empty once disposed.
    ByteSpan GetNativeArray() const;
    int GetByteSize() const { return static_cast<int>(GetNativeArray().size()); }
    bool IsVaild() const { return byteSize > 0; }

    /// Frees what it held, and takes an array whose first `length` bytes count.
    void SetNativeArrary(NativeArray<uint8_t> array, int length);
    /// The same for the buffer that a download was received into, so that it is never copied.
    void SetWWW(Bytes body);
    /// The same for a buffer of the download handlers, to which it goes back.
    void SetWWW(NativeArray<uint8_t> pooledBuffer, int length);
    /// The same for a file of the disk cache, read where the system keeps it rather than copied into the heap.
    void SetWWW(std::unique_ptr<host::MappedFile> file);
    void Dispose();
    void Clear() { Dispose(); }

private:
    enum class Origin : uint8_t { Own, Download, PooledDownload, MappedDownload };

    void CountDownload(Origin downloadOrigin);
    /// Holds no bytes, no room and nothing counted: what a moved-from or disposed value is.
    bool IsEmpty() const {
        return origin == Origin::Own && !nativeArray.IsCreated() && downloadBody.capacity() == 0 && !mappedFile;
    }

    int byteSize = 0;
    Origin origin = Origin::Own;
    NativeArray<uint8_t> nativeArray;
    Bytes downloadBody;
    std::unique_ptr<host::MappedFile> mappedFile;
};

/// After a failure the data is empty.
using NativeDataCompletion = std::function<void(bool isSucc, WebGLNativeData nativeData)>;

/// A persistent, uninitialised array.
NativeArray<uint8_t> AllocateBytes(int size, NativeMems::MemTag memTag);

}  // namespace skiff
