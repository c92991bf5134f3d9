#include "net/read_buffers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

// Spare frames keep their memory for the next message, but only so many wait: a burst does not stay allocated.
TEST(WriteBuffers, SpareFramesWaitForReuseUpToTheirCap) {
    const std::string large(1000, 'x');
    const auto reused = [&](auto alloc, auto free, std::size_t cap) {
        using Spare = typename decltype(alloc(ByteSpan()))::element_type;
        // Whatever earlier tests left waiting is taken first.
        std::vector<std::unique_ptr<Spare>> frames;
        for (std::size_t i = 0; i < 2 * cap; ++i) frames.push_back(alloc(ByteSpan()));
        frames.clear();
        for (std::size_t i = 0; i <= cap; ++i) frames.push_back(alloc(AsBytes(std::string_view(large))));
        for (std::unique_ptr<Spare>& frame : frames) free(std::move(frame));
        frames.clear();
        int kept = 0;
        for (std::size_t i = 0; i <= cap; ++i) {
            frames.push_back(alloc(AsBytes(std::string_view("small"))));
            EXPECT_EQ(Text(frames.back()->stream), Text(Frame("small")));
            kept += frames.back()->stream.capacity() > large.size() ? 1 : 0;
        }
        return kept;
    };
    EXPECT_EQ(reused(&WriteMessage::Alloc, &WriteMessage::Free, WriteMessage::kPoolCount), 20);
    EXPECT_EQ(reused(&SendBuffer::Alloc, &SendBuffer::Free, SendBuffer::PoolCount), 50);
}

}  // namespace
}  // namespace skiff
