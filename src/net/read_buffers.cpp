/*
 * Keeps received bytes in order and finds the length-prefixed messages in them. `NetBuffer` holds
 * a payload between two positions of a growable array, and `ReadMessage` copies whole frames out
 * of one into its own and counts them. `ReceiveBuffer` cuts a stream in place and hands out views
 * of the bodies. Both queues rely on the caller to check the count before peeking or taking.
 */
#include "net/read_buffers.h"

#include <algorithm>

#include "host/base/numeric.h"
#include "net/frame.h"

namespace skiff {
namespace {

constexpr float kReceiveGrowth = 1.2f;

/// The body of the whole frame that `frames` starts with.
ByteSpan FirstBody(ByteSpan frames) {
    // The length counts the body alone and is used as it stands, so a whole frame has to be there.
    return frames.subspan(net::kLengthSize, *net::PeekValue<uint32_t>(frames));
}

}  // namespace

NativeArray<uint8_t> CreateSocketBuffer(int size) {
    return NativeMems::CreateNativeArray<uint8_t>(size, Allocator::Persistent, NativeArrayOptions::ClearMemory,
                                                  NativeMems::MemTag::SocketBuffer);
}

std::span<uint8_t> NetBuffer::Prepare(std::size_t length) {
    // `Reserve` weighs the payload twice. With an array of 100 and 50 bytes wanted, a payload of
    // 20 is only moved, as 70 + 20 fits; a payload of 30 gives 80 + 30, and the array grows to
    // 200.
    if (buffer.size() - writePos < length) Reserve(length + GetPayload().size());
    return std::span(buffer).subspan(writePos, length);
}

void NetBuffer::Reserve(std::size_t capacity) {
    const std::size_t payloadSize = GetPayload().size();
    std::memmove(buffer.data(), buffer.data() + readPos, payloadSize);
    readPos = 0;
    writePos = payloadSize;

    // Moving costs as much as the payload is long, so an array that stays over half full grows instead of moving again.
    if (buffer.size() < capacity + payloadSize) buffer.resize(std::max(2 * buffer.size(), capacity));
}

bool NetBuffer::Submit(std::size_t length) {
    const bool fits = length <= buffer.size() - writePos;
    writePos = fits ? writePos + length : buffer.size();
    return fits;
}

void NetBuffer::Consume(std::size_t length) {
    readPos += length;
    // An emptied buffer starts over, so the next `Prepare` finds the whole array free without a
    // move.
    if (readPos >= writePos) readPos = writePos = 0;
}

void ReadMessage::PushFrames(ByteSpan frames, int count) {
    const std::span<uint8_t> room = buffer.Prepare(frames.size());
    std::copy(frames.begin(), frames.end(), room.data());
    buffer.Submit(room.size());
    messageCount += count;
}

bool ReadMessage::TakeWholeFrames(NetBuffer& received) {
    const ByteSpan payload = received.GetPayload();
    ByteSpan unread = payload;
    int wholeFrames = 0;
    const bool isSound = net::CutFrames(unread, [&wholeFrames](ByteSpan) { ++wholeFrames; });
    // The frames ahead of an impossible length are still taken.
    PushFrames(payload.first(payload.size() - unread.size()), wholeFrames);
    received.Consume(payload.size() - unread.size());
    return isSound;
}

ByteSpan ReadMessage::PeekBuffer() const {
    return FirstBody(buffer.GetPayload());
}

void ReadMessage::ConsumeBuffer() {
    buffer.Consume(net::kLengthSize + PeekBuffer().size());
    --messageCount;
}

ReceiveBuffer::ReceiveBuffer() : streamBuffer(CreateSocketBuffer(defaultBufferSize)) {}

void ReceiveBuffer::WriteBuffer(ByteSpan data) {
    TryReseet();
    isBroken = isBroken || !EnsureCapacity(data.size());
    if (isBroken) return;
    std::copy(data.begin(), data.end(), streamBuffer.data() + writePos);
    writePos += data.size();

    ByteSpan uncut(streamBuffer.data() + readPos, writePos - readPos);
    isBroken = !net::CutFrames(uncut, [this](ByteSpan) { ++messageCount; });
    readPos = writePos - uncut.size();
}

ByteSpan ReceiveBuffer::PeekMessage() const {
    return FirstBody(streamBuffer.AsSpan().subspan(freePos));
}

ByteSpan ReceiveBuffer::FetchMessageInQueue() {
    const ByteSpan body = PeekMessage();
    freePos += net::kLengthSize + body.size();
    --messageCount;
    return body;
}

void ReceiveBuffer::TryReseet() {
    if (freePos >= writePos) freePos = readPos = writePos = 0;
}

bool ReceiveBuffer::EnsureCapacity(std::size_t length) {
    const std::size_t needed = writePos + length;
    if (needed <= streamBuffer.size()) return true;
    if (needed > static_cast<std::size_t>(kIntMax)) return false;

    // With 1048576 bytes full, 100 more need 1048676 and get about 1258291. Bytes already handed
    // out are copied too, so the three positions stay valid.
    const int grownSize = ToInt32(static_cast<float>(streamBuffer.Length()) * kReceiveGrowth);
    NativeArray<uint8_t> grown = CreateSocketBuffer(std::max(static_cast<int>(needed), grownSize));
    std::copy_n(streamBuffer.data(), writePos, grown.data());
    streamBuffer = std::move(grown);
    return true;
}

}  // namespace skiff
