#pragma once

#include "net/base_client.h"

namespace skiff {

/// Where the scripts get a transport and subscribe to it.
class WebGLSocketNetClient {
public:
    using ReceiveMessageDelegate = std::function<void(ByteSpan body, int length)>;

    /// Which transport `CreateNetClient` makes from now on.
    static inline bool useApplicationWebSocket = false;

    static bool IsUseWebSocket() { return useApplicationWebSocket; }
    static std::shared_ptr<BaseNetClient> CreateNetClient();
    static ListenerKey ListenMessage(BaseNetClient& client, ReceiveMessageDelegate receiveDelegate);
    static ListenerKey ListenDisconnect(BaseNetClient& client, Action handler);
};

}  // namespace skiff
