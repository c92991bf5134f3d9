#pragma once

#include "net/base_client.h"
#include "net/read_buffers.h"
#include "net/write_buffers.h"

namespace skiff {

/// The TCP transport. It connects once in its life; a new connection takes a new client. Messages that have arrived are
/// still delivered after the connection has ended.
class NetClient final : public BaseNetClient {
public:
    /// What one receive asks for, and the size of the socket's receive buffer.
    static constexpr int ReadLength = 1048576;
    static constexpr int sendMsgCountPerFrame = 10;

    static std::shared_ptr<NetClient> Create();
    ~NetClient() override;

    /// Resuming delivers at once.
    void SetStopProcess(bool isStop) override;
    /// `isWss` only shows in the log.
    void Connect(std::string_view host, int port, bool isWss, ConnectDelegate completeDelegate) override;
    /// Sends what is queued first, waiting a bounded time for the socket to take it.
    void Disconnect() override;
    void Clear() override;
    /// To be called once connected.
    void StartReceive() override;
    void SendMsg(ByteSpan data) override;

    int GetReadMessageCount() const override { return readMessage.GetMessageCount(); }
    /// Those that wait behind the group being sent.
    int GetWriteMessageCount() const;

    /// Optional warnings of a long backlog, with its count.
    std::function<void(int)> OnWriteCountWarningEvent;
    std::function<void(int)> OnReadCountWarningEvent;

private:
    class Link;
    enum class Phase { Unconnected, Connecting, Connected, Closed };

    NetClient();

    /// The attempt ended before a socket was made, so the client may connect again.
    void OnGotNoSocket();
    void OnResolved();
    void OnConnected();
    void OnConnectFailed();
    void OnGroupSent();
    void OnReceived(uint32_t count);
    /// The text goes to the socket recorder.
    void OnSocketFailed(const std::string& errorText);

    void Flush();
    bool SendAllQueued();
    void CloseSocket();
    /// The reason goes to the socket recorder.
    void CloseAndReport(std::string_view reason);

    void Update() override;
    bool DeliverFirst();
    /// Replaces a buffer shorter than `length` by one of exactly that length.
    static void FitMessageBuffer(NativeArray<uint8_t>& buffer, std::size_t length);
    bool TryCompleteReadMsg(int msgId);

    const uint32_t id;
    Phase phase = Phase::Unconnected;
    std::shared_ptr<Link> link;
    /// The host name has resolved, so the attempt has a socket of its own; it keeps it after the connection ends.
    bool hasSocket = false;
    bool isReceiving = false;
    bool writing = false;
    /// Oldest first, from `writeQueueStart`. The group being sent is not in it.
    std::vector<std::unique_ptr<WriteMessageGroup>> writeQueue;
    std::size_t writeQueueStart = 0;
    ReadMessage readMessage;
    /// The copy of the body being delivered.
    NativeArray<uint8_t> messageBuffer;
    /// Counted since creation or `Clear`, not per frame.
    std::unordered_map<int, int> msgCountDic;
};

}  // namespace skiff
