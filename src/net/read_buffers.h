#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/native_mems.h"
#include "host/base/bytes.h"

namespace skiff {

/// A growable byte array with a read and a write position.
class NetBuffer {
public:
    explicit NetBuffer(std::size_t capacity) : buffer(capacity) {}

    /// The unread bytes.
    ByteSpan GetPayload() const { return ByteSpan(buffer).subspan(readPos, writePos - readPos); }
    /// Room for `length` bytes behind the payload, good until the next `Prepare` or `Consume`.
    std::span<uint8_t> Prepare(std::size_t length);
    /// Adds prepared bytes to the payload. False, and clamped, when they would pass the end of the array.
    bool Submit(std::size_t length);
    void Consume(std::size_t length);

private:
    /// Moves the payload to the start of an array of at least this size.
    void Reserve(std::size_t capacity);

    Bytes buffer;
    std::size_t readPos = 0;
    std::size_t writePos = 0;
};

/// The whole bodies that TCP has received, waiting for their delivery.
class ReadMessage {
public:
    static constexpr std::size_t ReadLength = 65536;

    /// Takes `count` whole frames as they came, since a frame is already a length and its body.
    void PushFrames(ByteSpan frames, int count);
    /// Moves the whole frames at the start of what `received` holds into the queue; a frame that is still arriving
    /// stays there. False when a frame declares more than `net::kMaxBodyLength`, after which the stream cannot be cut.
    [[nodiscard]] bool TakeWholeFrames(NetBuffer& received);
    int GetMessageCount() const { return messageCount; }
    // There must be a message. Its bytes are good until the next change.
    ByteSpan PeekBuffer() const;
    void ConsumeBuffer();

private:
    /// Each body follows its length, so one warm buffer is the whole queue.
    NetBuffer buffer{ReadLength};
    int messageCount = 0;
};

/// The stream of data that a WebSocket has received, cut into messages where it lies.
/// Positions return to the start only when everything written has been handed out.
class ReceiveBuffer {
public:
    static constexpr int defaultBufferSize = 1048576;

    ReceiveBuffer();

    void WriteBuffer(ByteSpan data);
    /// The stream declared an impossible length or outgrew what can be held. Earlier messages can still be fetched;
    /// later data is dropped.
    bool IsBroken() const { return isBroken; }

    int GetMessageCount() const { return messageCount; }
    // There must be a message. Its bytes stay in place until the next `WriteBuffer`.
    ByteSpan PeekMessage() const;
    ByteSpan FetchMessageInQueue();

private:
    void TryReseet();
    bool EnsureCapacity(std::size_t length);

    NativeArray<uint8_t> streamBuffer;
    /// Handed out up to `freePos`, cut into messages up to `readPos`, written up to `writePos`.
    std::size_t freePos = 0;
    std::size_t readPos = 0;
    std::size_t writePos = 0;
    int messageCount = 0;
    bool isBroken = false;
};

/// A cleared block that counts as a socket's.
NativeArray<uint8_t> CreateSocketBuffer(int size);

}  // namespace skiff
