#pragma once

#include "net/base_client.h"

namespace skiff {

class ReceiveBuffer;
class WebSocket;
struct CloseEventArgs;

/// The WebSocket transport. A failure raises `DisconnectEvent` twice, for the error and for the close after it, and
/// never calls the connect callback. The close discards messages that were not yet delivered. Per-id caps have no
/// effect.
class WebSocketNetClient final : public BaseNetClient {
public:
    /// On a web host outside the internal network, `Connect` silently does nothing unless the access code was entered.
    bool isUseDebugPassWordInWeb = false;
    /// The current connection; none before connecting and after `Clear`.
    std::shared_ptr<WebSocket> socket;

    ~WebSocketNetClient() override;

    /// Delivery resumes with the next frame.
    void SetStopProcess(bool isStop) override;
    // Both drop an earlier connection, without an event.
    void Connect(std::string_view host, int port, bool isWss, ConnectDelegate completeDelegate) override;
    void ConnectByAddress(std::string_view url, ConnectDelegate completeDelegate);
    void Disconnect() override;
    void Clear() override;
    void SendMsg(ByteSpan data) override;
    int GetReadMessageCount() const override;

private:
    bool IsAccessRefused() const;
    void Open();
    void DropConnection();
    void OnSocketOpen();
    void OnSocketError(std::string_view message);
    void OnSocketClose(const CloseEventArgs& args, bool isCurrent);

    void Update() override;
    void ProcessReadBuffer(const std::shared_ptr<ReceiveBuffer>& buffer);

    std::shared_ptr<ReceiveBuffer> receiveBuffer;
    bool isBreakReported = false;
};

}  // namespace skiff
