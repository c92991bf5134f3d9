#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "host/base/bytes.h"

namespace skiff::host {

/// Names one WebSocket connection (RFC 6455), over "ws" or "wss". For "wss" the certificate and the host name are
/// verified, against the same authorities as HTTPS. Any thread may call it; once the connection has ended, nothing
/// happens.
///
/// The connection owns itself and its listener until it ends. The listener hears on the socket thread.
class WebSocketClient {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnConnectFailed(std::string_view error) = 0;
        /// Receiving starts by itself.
        virtual void OnOpened() = 0;
        /// One whole binary message. Text messages are dropped, and pings answered.
        virtual void OnBinaryMessage(Bytes message) = 0;
        virtual void OnReceiveFailed(std::string_view error) = 0;
        /// `error` is empty on success.
        virtual void OnSent(std::string_view error) = 0;
        /// The peer closed; or our own `Close` has ended, whether the peer answered it or not.
        virtual void OnClosed(uint16_t code, std::string_view reason) = 0;
    };

    class Connection;

    /// A message longer than `longestMessage` bytes ends the connection, as a failure to receive that names the limit.
    static WebSocketClient Connect(std::string_view url, std::shared_ptr<Listener> listener,
                                   std::size_t longestMessage);

    /// One binary message, on an open connection. The bytes must stay, and nothing else be sent, until `OnSent`.
    void Send(ByteSpan message) const;
    /// Begins the closing handshake, which is given a few seconds.
    void Close(uint16_t code, std::string_view reason) const;
    /// Drops the connection at once, in any state. The listener may still hear of what that interrupts.
    void Abort() const;

private:
    std::weak_ptr<Connection> connection;
};

}  // namespace skiff::host
