#pragma once

#include <memory>
#include <span>
#include <vector>

#include "host/base/bytes.h"

// Outgoing frames keep their memory from one use to the next. `Alloc` and `Free` are for the main thread; an object
// that is never freed is simply deleted by its last owner, on any thread.
namespace skiff {

/// One framed TCP message.
struct WriteMessage {
    static constexpr std::size_t kPoolCount = 20;

    static std::unique_ptr<WriteMessage> Alloc(ByteSpan body);
    static void Free(std::unique_ptr<WriteMessage> message);

    ByteSpan GetUnsent() const { return ByteSpan(stream).subspan(ByteSended); }

    Bytes stream;
    std::size_t ByteSended = 0;
};

/// TCP messages that are handed to the socket together.
class WriteMessageGroup {
public:
    static constexpr std::size_t kPoolCount = 2;

    static std::unique_ptr<WriteMessageGroup> Alloc();
    static void Free(std::unique_ptr<WriteMessageGroup> group);

    void SetData(ByteSpan body) { messagesList.push_back(WriteMessage::Alloc(body)); }
    /// Moves another group's messages behind this one's.
    void TakeMessages(WriteMessageGroup& other);

    int GetTotalMessageCount() const { return static_cast<int>(messagesList.size()); }
    /// The messages that are not yet completely sent.
    std::span<const std::unique_ptr<WriteMessage>> GetPayload() const {
        return std::span(messagesList).subspan(curIndex);
    }
    /// Counts the next bytes of the payload as sent.
    void MarkSent(std::size_t count);

private:
    std::vector<std::unique_ptr<WriteMessage>> messagesList;
    std::size_t curIndex = 0;
};

/// One framed WebSocket message, or the request to close the connection.
struct SendBuffer {
    static constexpr std::size_t PoolCount = 50;

    static std::unique_ptr<SendBuffer> Alloc(ByteSpan body);
    static std::unique_ptr<SendBuffer> AllocClose();
    static void Free(std::unique_ptr<SendBuffer> buffer);

    Bytes stream;
    bool isClose = false;
};

}  // namespace skiff
