// The game server's frames as they arrive over TCP. The input's first byte sets how many bytes each read brings; the
// rest is the stream. Each read is cut into whole frames and queued by the client's receive, and every queued body is
// then handed out.

#include <algorithm>

#include "fuzz/harness.h"
#include "net/frame.h"
#include "net/read_buffers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    if (size == 0) return 0;
    const size_t readSize = 1 + size_t{data[0]} * 16;
    ByteSpan stream = fuzz::Input(data, size).subspan(1);

    NetBuffer readBuffer(ReadMessage::ReadLength);
    ReadMessage readMessage;
    while (!stream.empty()) {
        const size_t count = std::min(readSize, stream.size());
        const std::span<uint8_t> room = readBuffer.Prepare(count);
        std::copy_n(stream.begin(), count, room.begin());
        stream = stream.subspan(count);
        readBuffer.Submit(count);

        const bool isSound = readMessage.TakeWholeFrames(readBuffer);
        for (; readMessage.GetMessageCount() > 0; readMessage.ConsumeBuffer()) {
            const ByteSpan body = readMessage.PeekBuffer();
            if (net::PeekMsgId(body) == net::kChangeSceneMsgId) net::PeekValue<int32_t>(body, net::kSceneIdOffset);
        }
        if (!isSound) break;
    }
    return 0;
}
