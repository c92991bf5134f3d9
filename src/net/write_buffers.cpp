/*
 * Keeps used messages, groups and send buffers in small pools, so that their memory serves again.
 * `Alloc` takes a spare or makes a new object, and `Free` gives it back; the pools are shared by
 * the whole program and have no lock. For TCP, a group's `curIndex` and each message's
 * `ByteSended` together mark how far sending has come.
 */
#include "net/write_buffers.h"

#include <algorithm>
#include <iterator>

#include "net/frame.h"

namespace skiff {
namespace {

constexpr std::size_t kLeastMessageCapacity = 256;

template <class T, std::size_t Capacity>
class SparePool {
public:
    std::unique_ptr<T> Pop() {
        if (spares.empty()) return std::make_unique<T>();
        std::unique_ptr<T> spare = std::move(spares.back());
        spares.pop_back();
        return spare;
    }

    void Push(std::unique_ptr<T> spare) {
        // Capacity limits the spares, not the objects in use; beyond it the spare is deleted here.
        if (spares.size() < Capacity) spares.push_back(std::move(spare));
    }

private:
    std::vector<std::unique_ptr<T>> spares;
};

SparePool<WriteMessage, WriteMessage::kPoolCount> messagePool;
SparePool<WriteMessageGroup, WriteMessageGroup::kPoolCount> groupPool;
SparePool<SendBuffer, SendBuffer::PoolCount> sendBufferPool;

}  // namespace

std::unique_ptr<WriteMessage> WriteMessage::Alloc(ByteSpan body) {
    std::unique_ptr<WriteMessage> message = messagePool.Pop();
    message->stream.reserve(kLeastMessageCapacity);
    net::WriteFrame(message->stream, body);
    // A recycled message still has its old count, which would make `GetUnsent` skip the start of
    // the new frame.
    message->ByteSended = 0;
    return message;
}

void WriteMessage::Free(std::unique_ptr<WriteMessage> message) {
    messagePool.Push(std::move(message));
}

std::unique_ptr<WriteMessageGroup> WriteMessageGroup::Alloc() {
    return groupPool.Pop();
}

void WriteMessageGroup::Free(std::unique_ptr<WriteMessageGroup> group) {
    for (std::unique_ptr<WriteMessage>& message : group->messagesList) WriteMessage::Free(std::move(message));
    // Holds only null pointers after the moves.
    group->messagesList.clear();
    group->curIndex = 0;
    groupPool.Push(std::move(group));
}

void WriteMessageGroup::TakeMessages(WriteMessageGroup& other) {
    std::ranges::move(other.messagesList, std::back_inserter(messagesList));
    other.messagesList.clear();
}

// With 10 and 20 bytes unsent, a count of 15 finishes the first message, moves `curIndex` on, and
// leaves 15 bytes of the second.
void WriteMessageGroup::MarkSent(std::size_t count) {
    while (count > 0 && curIndex < messagesList.size()) {
        WriteMessage& message = *messagesList[curIndex];
        const std::size_t share = std::min(count, message.GetUnsent().size());
        message.ByteSended += share;
        count -= share;
        if (message.GetUnsent().empty()) ++curIndex;
    }
}

std::unique_ptr<SendBuffer> SendBuffer::Alloc(ByteSpan body) {
    std::unique_ptr<SendBuffer> buffer = sendBufferPool.Pop();
    net::WriteFrame(buffer->stream, body);
    // A close request passed to `Free` lands in the same pool, so the mark must be reset.
    buffer->isClose = false;
    return buffer;
}

std::unique_ptr<SendBuffer> SendBuffer::AllocClose() {
    return std::make_unique<SendBuffer>(SendBuffer{.isClose = true});
}

void SendBuffer::Free(std::unique_ptr<SendBuffer> buffer) {
    sendBufferPool.Push(std::move(buffer));
}

}  // namespace skiff
