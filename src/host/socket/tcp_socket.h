#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "host/base/bytes.h"

namespace skiff::host {

/// One outgoing TCP connection. Any thread may call it; at most one send and one receive may be under way.
///
/// The listener hears on the socket thread. It is kept alive until the last operation has ended, which may be after the
/// socket is gone, so it is the right owner for the buffers. What ends after `Close` is not reported.
class TcpSocket {
public:
    /// `error` is empty on success.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnResolveFailed() = 0;
        /// Before the first address is tried.
        virtual void OnResolved() {}
        virtual void OnConnected(std::string_view error) = 0;
        /// No socket could be made for the last address, so no connect began.
        virtual void OnConnectNotBegun(std::string_view error) { OnConnected(error); }
        /// Possibly fewer bytes than were given.
        virtual void OnSent(std::size_t count, std::string_view error) = 0;
        /// A count of 0 without an error is the orderly end of the stream.
        virtual void OnReceived(std::size_t count, std::string_view error) = 0;
    };

    /// The most pieces that one send takes; it leaves out the rest.
    static constexpr std::size_t kMaxPieces = 16;

    TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;
    ~TcpSocket() { Close(); }

    /// Resolves the name and connects to the first of its addresses that answers. Once only.
    void Connect(std::string_view host, int port, int receiveBufferSize, std::shared_ptr<Listener> listener);
    // Neither allocates. The bytes must stay until the listener hears.
    void Send(std::span<const ByteSpan> pieces);
    void Receive(std::span<uint8_t> buffer);

    /// Abandons whatever is under way, and lets go of the listener. What was sent still reaches a peer that reads it
    /// within a few seconds.
    void Close();

private:
    class Connection;
    std::shared_ptr<Connection> connection;
};

}  // namespace skiff::host
