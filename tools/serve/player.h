#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "serve/listener.h"

namespace skiff::serve {

/// The server's end of one game connection: plain TCP, or WebSocket if the client opens with an HTTP request.
/// One thread receives; any may send.
class Player {
public:
    explicit Player(Connection& connection) : connection(connection) {}

    /// A body with its length in front.
    static std::string Frame(std::string_view body);

    /// The next whole body, or none once the connection has ended. The first call also finds out the transport.
    std::optional<std::string> Receive();
    bool Send(std::string_view body) { return SendBytes(Frame(body)); }
    /// Any piece of the stream of frames; over WebSocket, as one binary message.
    bool SendBytes(std::string_view bytes);

    bool IsWebSocket() const { return isWebSocket; }
    /// How a WebSocket client closed, as "1000 Normal Closure". Empty if it did not.
    const std::string& GetFarewell() const { return farewell; }
    Connection& GetConnection() { return connection; }

private:
    bool ReadExactly(std::string& into, std::size_t count);
    bool ReadMore();
    bool AcceptWebSocket();
    bool ReadWebSocketFrame();
    bool WriteWebSocketFrame(uint8_t opcode, std::string_view payload);
    bool Write(std::string_view bytes);

    Connection& connection;
    std::mutex writeLock;
    bool hasBegun = false;
    bool isWebSocket = false;
    std::string stream;
    std::size_t streamStart = 0;
    std::string farewell;
};

}  // namespace skiff::serve
