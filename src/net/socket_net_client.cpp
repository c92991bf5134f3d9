/*
 * Picks the transport by a static flag and wraps subscriptions to its events, passing message
 * handlers the body's size as well.
 */
#include "net/socket_net_client.h"

#include "core/logs.h"
#include "net/tcp_client.h"
#include "net/web_socket_net_client.h"

namespace skiff {

std::shared_ptr<BaseNetClient> WebGLSocketNetClient::CreateNetClient() {
    if (!useApplicationWebSocket) return NetClient::Create();
    // The text says itself that this is no error; it only notes that the WebSocket transport was
    // chosen.
    WebGLLogs::LogError(WebGLLogType::Error_One, "不是报错 >> 使用了Websocket");
    return std::make_shared<WebSocketNetClient>();
}

ListenerKey WebGLSocketNetClient::ListenMessage(BaseNetClient& client, ReceiveMessageDelegate receiveDelegate) {
    return client.ReceiveEvent.Add(
        [receive = std::move(receiveDelegate)](ByteSpan body) { receive(body, static_cast<int>(body.size())); });
}

ListenerKey WebGLSocketNetClient::ListenDisconnect(BaseNetClient& client, Action handler) {
    return client.DisconnectEvent.Add(std::move(handler));
}

}  // namespace skiff
