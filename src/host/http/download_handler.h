#pragma once

#include <cstdint>
#include <string>

#include "host/base/bytes.h"
#include "host/base/ref.h"

namespace skiff::host {

/// Receives the body of one request, on the main thread. Derive from it to take the bytes as they arrive. A handler
/// must not send, abort or drop requests from inside these calls.
class DownloadHandler : public RefCounted {
public:
    /// The length that the server announced, before the first chunk. It may be missing, and it may be a lie.
    virtual void ReceiveContentLength(int64_t /*length*/) {}
    /// The next chunk, also of an error status's body. False aborts the request with `DataProcessingError`.
    virtual bool ReceiveData(ByteSpan data) = 0;
    /// Room for a whole body whose length is known before it is read, as a local file's is: the request reads the body
    /// straight into it, and the handler then holds it as if it had come through `ReceiveData`. The default, no room,
    /// has the body come through `ReceiveData` instead; room of another length is refused. If the read then fails, so
    /// does the request, and what the room holds is undefined.
    virtual std::span<uint8_t> ReceiveInPlace(int64_t /*length*/) { return {}; }
    /// Called after a successful transfer, to make something of the bytes. A text says why that failed, and turns the
    /// result into `DataProcessingError`.
    virtual std::string CompleteContent() { return {}; }

    /// What was received, if the handler keeps it.
    virtual ByteSpan GetData() const { return {}; }
    /// The same as valid UTF-8, without a byte-order mark.
    std::string GetText() const;
};

/// Keeps the whole body in memory. Every request starts out with one.
class BufferDownloadHandler : public DownloadHandler {
public:
    /// A longer body fails the request.
    static constexpr int64_t kMaxSize = 1 << 30;

    void ReceiveContentLength(int64_t length) override;
    bool ReceiveData(ByteSpan data) override;
    std::span<uint8_t> ReceiveInPlace(int64_t length) override;
    ByteSpan GetData() const override { return buffer; }
    /// Hands the bytes over without a copy, and leaves the handler empty.
    Bytes TakeData();

protected:
    void FreeResources() override { TakeData(); }

private:
    Bytes buffer;
};

}  // namespace skiff::host
