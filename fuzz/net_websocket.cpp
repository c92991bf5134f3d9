// The game server's frames as they arrive in WebSocket messages. The input's first byte sets how many bytes each
// message brings; the rest is the stream, which the receive buffer cuts into bodies that are then handed out.

#include <algorithm>

#include "fuzz/harness.h"
#include "net/frame.h"
#include "net/read_buffers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    if (size == 0) return 0;
    const size_t messageSize = 1 + size_t{data[0]} * 16;
    ByteSpan stream = fuzz::Input(data, size).subspan(1);

    ReceiveBuffer buffer;
    int written = 0;
    while (!stream.empty() && !buffer.IsBroken()) {
        const size_t count = std::min(messageSize, stream.size());
        buffer.WriteBuffer(stream.first(count));
        stream = stream.subspan(count);
        // Every other message, the client is slower than the network and leaves the bodies queued.
        if (++written % 2 == 1) continue;
        while (buffer.GetMessageCount() > 0) {
            const ByteSpan body = buffer.FetchMessageInQueue();
            if (net::PeekMsgId(body) == net::kChangeSceneMsgId) net::PeekValue<int32_t>(body, net::kSceneIdOffset);
        }
    }
    return 0;
}
