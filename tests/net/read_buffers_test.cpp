#include "net/read_buffers.h"

#include <gtest/gtest.h>

#include <string>

#include "host/base/bytes.h"
#include "net/frame.h"

namespace skiff {
namespace {

Bytes Frame(std::string_view body) {
    Bytes frame;
    net::WriteFrame(frame, AsBytes(body));
    return frame;
}

std::string Text(ByteSpan body) {
    return {reinterpret_cast<const char*>(body.data()), body.size()};
}

// Delivered bodies are handed on where they lie, so a body still queued must stay put through later writes and
// growth, and the stream may start over only once everything written has been fetched.
TEST(ReceiveBuffer, KeepsQueuedBodiesInPlaceAndStartsOverOnlyWhenAllAreFetched) {
    ReceiveBuffer buffer;
    buffer.WriteBuffer(Frame("first"));
    const uint8_t* start = buffer.FetchMessageInQueue().data();

    buffer.WriteBuffer(Frame("queued"));
    EXPECT_EQ(buffer.PeekMessage().data(), start);
    const Bytes split = Frame("split");
    buffer.WriteBuffer(ByteSpan(split).first(6));
    EXPECT_EQ(buffer.GetMessageCount(), 1);
    buffer.WriteBuffer(ByteSpan(split).subspan(6));
    ASSERT_EQ(buffer.GetMessageCount(), 2);

    // Past the first array's end while two bodies wait: the array grows and keeps them.
    const std::string large(ReceiveBuffer::defaultBufferSize, 'x');
    Bytes twoFrames = Frame(large);
    const Bytes empty = Frame("");
    twoFrames.insert(twoFrames.end(), empty.begin(), empty.end());
    buffer.WriteBuffer(twoFrames);
    ASSERT_EQ(buffer.GetMessageCount(), 4);
    EXPECT_EQ(Text(buffer.FetchMessageInQueue()), "queued");
    EXPECT_EQ(Text(buffer.FetchMessageInQueue()), "split");
    EXPECT_EQ(Text(buffer.FetchMessageInQueue()), large);
    const ByteSpan last = buffer.FetchMessageInQueue();
    EXPECT_TRUE(last.empty());

    buffer.WriteBuffer(Frame("again"));
    const uint8_t* restart = buffer.PeekMessage().data();
    EXPECT_EQ(Text(buffer.FetchMessageInQueue()), "again");
    buffer.WriteBuffer(Frame("and again"));
    EXPECT_EQ(buffer.PeekMessage().data(), restart);
    EXPECT_FALSE(buffer.IsBroken());
}

}  // namespace
}  // namespace skiff
