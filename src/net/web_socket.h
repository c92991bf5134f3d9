#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/base/enum_names.h"
#include "host/base/event.h"
#include "host/socket/web_socket_client.h"
#include "net/write_buffers.h"

namespace skiff {

class ReceiveBuffer;

SKIFF_ENUM(CloseStatusCode, uint16_t, Unknown = 65534, Normal = 1000, Away, ProtocolError, UnsupportedData, Undefined,
           NoStatus, Abnormal, InvalidData, PolicyViolation, TooBig, MandatoryExtension, ServerError,
           TlsHandshakeFailure = 1015);

struct CloseEventArgs {
    CloseStatusCode GetStatusCode() const {
        return EnumFromNumber<CloseStatusCode>(Code).value_or(CloseStatusCode::Unknown);
    }

    uint16_t Code;
    std::string Reason;
};

/// One connection to the game server. It sends framed bodies and appends what arrives to its owner's buffer, knowing
/// nothing of message ids. Calls and events are on the main thread.
///
/// It lives in a `std::shared_ptr`, which the socket thread shares until the connection has ended; so its listeners may
/// be dropped on that thread, and should hold nothing but weak pointers.
class WebSocket final : public host::WebSocketClient::Listener, public std::enable_shared_from_this<WebSocket> {
public:
    WebSocket(std::string address, std::weak_ptr<ReceiveBuffer> receiveBuffer);

    const std::string& GetAddress() const { return Address; }
    /// Whether the host's connection is open, which the main thread may not have heard yet.
    bool GetIsOpening() const { return isHostOpen && !hasDisposed; }

    void ConnectAsync();
    /// Ignored unless the connection is open and no close was requested.
    void SendAsync(ByteSpan data);
    /// Closes after what is queued has been sent. An attempt to connect is abandoned.
    void CloseAsync();
    /// Drops the connection without an event, unless a close was requested: that is left to finish.
    void Dispose();
    /// Hands on what was received, and takes back the spent send buffers.
    void Update();

    // At most once each. An error is followed by a close.
    Event<> OnOpen;
    Event<std::string_view> OnError;
    Event<const CloseEventArgs&> OnClose;
    /// Each binary message, once it is in the receive buffer.
    Event<ByteSpan> OnMessage;

private:
    // From the socket thread.
    void OnConnectFailed(std::string_view error) override;
    void OnOpened() override;
    void OnBinaryMessage(Bytes message) override;
    void OnReceiveFailed(std::string_view error) override;
    void OnSent(std::string_view error) override;
    void OnClosed(uint16_t code, std::string_view reason) override;

    void HandleError(std::string message);
    void HandleClose(uint16_t code, std::string reason);
    void SendBufferAsync(std::unique_ptr<SendBuffer> buffer);
    void SendNext();
    void FreeSentBuffers();
    void InternalDispose();

    const std::string Address;
    const std::weak_ptr<ReceiveBuffer> receiveBuffer;
    host::WebSocketClient socket;
    bool isOpening = false;
    /// The host's connection is open, though the main thread may not have heard so yet.
    std::atomic<bool> isHostOpen = false;
    bool hasDisposed = false;
    std::atomic<bool> isSendClosed = false;
    /// A close came before the connection opened, so the attempt was given up and never reports an opening.
    bool isAbandoned = false;

    // The two locks are never held together.
    std::mutex sendQueueLock;
    std::deque<std::unique_ptr<SendBuffer>> sendQueue;
    /// Buffers that sending has taken. While it runs, the last is still in use.
    std::vector<std::unique_ptr<SendBuffer>> waitFreeList;
    bool isSendTaskRunning = false;

    std::mutex eventQueueLock;
    std::vector<Bytes> eventQueue;
};

}  // namespace skiff
