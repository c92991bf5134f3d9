#include "net/read_buffers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/base/bytes.h"
#include "net/frame.h"
#include "net/write_buffers.h"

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

// The TCP receive stream: what was read makes room for what comes, the unread bytes survive every move and growth, and
// a write said to pass the end of the array is cut short and reported.
TEST(NetBuffer, KeepsTheUnreadBytesAsItMakesRoomAndRefusesAWritePastItsEnd) {
    NetBuffer buffer(8);
    const auto write = [&](std::string_view text) {
        const std::span<uint8_t> room = buffer.Prepare(text.size());
        ASSERT_EQ(room.size(), text.size());
        std::memcpy(room.data(), text.data(), text.size());
        EXPECT_TRUE(buffer.Submit(text.size()));
    };
    write("abcdef");
    buffer.Consume(4);
    write("ghijk");
    EXPECT_EQ(Text(buffer.GetPayload()), "efghijk");
    write("0123456789012345678901234");
    EXPECT_EQ(Text(buffer.GetPayload()), "efghijk0123456789012345678901234");

    buffer.Consume(32);
    EXPECT_TRUE(buffer.GetPayload().empty()) << "all read, so it starts over at the front";
    EXPECT_FALSE(buffer.Submit(1000));
    EXPECT_GE(buffer.GetPayload().size(), 32u);
    EXPECT_LT(buffer.GetPayload().size(), 1000u) << "held to the end of the array";
}

TEST(WriteBuffers, AReusedFrameHoldsExactlyItsNewBody) {
    WriteMessage::Free(WriteMessage::Alloc(AsBytes(std::string_view("a longer body"))));
    const std::unique_ptr<WriteMessage> tcp = WriteMessage::Alloc(AsBytes(std::string_view("new")));
    EXPECT_EQ(tcp->stream, Frame("new"));
    EXPECT_EQ(Text(tcp->GetUnsent()), Text(Frame("new")));

    SendBuffer::Free(SendBuffer::Alloc(AsBytes(std::string_view("a longer body"))));
    SendBuffer::Free(SendBuffer::AllocClose());
    const std::unique_ptr<SendBuffer> web = SendBuffer::Alloc({});
    EXPECT_EQ(web->stream, Frame("")) << "an empty body is a frame of its length alone";
    EXPECT_FALSE(web->isClose);
}

}  // namespace
}  // namespace skiff
