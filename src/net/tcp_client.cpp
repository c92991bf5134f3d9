/*
 * Runs a TCP connection whose socket reports on another thread while the client's state changes on
 * the main thread. `Link` receives the socket's completions and posts them by client id; the
 * `On...` methods then check the phase, since the client may have closed meanwhile. Outgoing
 * messages gather in groups, one of which is under way at a time, and its completion starts the
 * next. Incoming bytes go from the link's buffer into `readMessage`, from which `Update` delivers
 * bodies to the handlers. `Connect` has to succeed before `StartReceive` or `SendMsg`; otherwise
 * these close the client and raise the disconnect event.
 */
#include "net/tcp_client.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "core/scheduling/scheduler.h"
#include "devtools/profiling/recorders/socket_profile.h"
#include "host/base/log.h"
#include "host/socket/tcp_socket.h"
#include "net/frame.h"

namespace skiff {
namespace {

constexpr int kMessageBufferSize = 524288;
constexpr std::size_t kWriteWarningGroups = 10;
constexpr int kReadWarningFrames = 10;
// One deadline for the whole of `SendAllQueued`, which blocks the main thread meanwhile.
constexpr std::chrono::seconds kDisconnectWait(2);

/// Completions name their client by id: it may be gone when they reach the main thread, and a number, unlike a weak
/// pointer, travels in a task without allocating.
struct State {
    uint32_t lastId = 0;
    std::unordered_map<uint32_t, NetClient*> clients;
};
State state;

void Warn(const std::function<void(int)>& hook, int count) {
    // The hook is copied because it may call `Clear`, which empties the member it is stored in
    // while it still runs.
    if (const std::function<void(int)> warn = hook) RunGuarded([&] { warn(count); });
}

}  // namespace

/// What the main thread shares with the socket thread. It outlives the client for as long as the socket uses its
/// buffers.
class NetClient::Link final : public host::TcpSocket::Listener {
public:
    explicit Link(uint32_t clientId) : clientId(clientId) {}

    void BeginSend(std::unique_ptr<WriteMessageGroup> next) {
        const std::lock_guard lock(mutex);
        group = std::move(next);
        SendUnsent();
    }

    /// The group, once all of it is sent; null if it is not by the deadline, or if sending failed.
    std::unique_ptr<WriteMessageGroup> TakeSentGroup(std::chrono::steady_clock::time_point deadline = {}) {
        // The default deadline is the clock's epoch, long past, so without an argument this only
        // looks and does not wait. Taking the group leaves null behind, so a second call cannot
        // get it again.
        std::unique_lock lock(mutex);
        const auto isSent = [this] { return group && group->GetPayload().empty(); };
        if (!isSent()) sendEnded.wait_until(lock, deadline, [&] { return isSent() || hasSendFailed; });
        return isSent() ? std::move(group) : nullptr;
    }

    host::TcpSocket socket;
    /// The main thread leaves it alone while a receive is under way.
    NetBuffer readBuffer{2 * ReadLength};

private:
    template <auto Method, class... Args>
    void Post(Args... args) const {
        SRPScheduler::Instance().PostTask([id = clientId, args...] {
            const auto client = state.clients.find(id);
            if (client == state.clients.end()) return;
            // A handler that the method runs may drop the last other owner of the client.
            const auto keepAlive = client->second->shared_from_this();
            (client->second->*Method)(args...);
        });
    }

    // Called with `mutex` held. `OnSent` locks it too, so the socket must report from outside the
    // `Send` call. Messages beyond `kMaxPieces` wait for the next round.
    void SendUnsent() {
        std::array<ByteSpan, host::TcpSocket::kMaxPieces> pieces;
        const std::size_t count = std::min(group->GetPayload().size(), pieces.size());
        for (std::size_t i = 0; i < count; ++i) pieces[i] = group->GetPayload()[i]->GetUnsent();
        socket.Send(std::span(pieces).first(count));
    }

    void OnResolveFailed() override {
        Log::Error("[NetClient]Connect failed: can not resolve DNS.");
        Post<&NetClient::OnGotNoSocket>();
    }

    void OnResolved() override { Post<&NetClient::OnResolved>(); }

    void OnConnected(std::string_view error) override {
        if (error.empty()) return Post<&NetClient::OnConnected>();
        Log::Error("[NetClient]Connect Error: {0}", error);
        Post<&NetClient::OnConnectFailed>();
    }

    void OnConnectNotBegun(std::string_view error) override {
        Log::Error("[NetClient]Connect failed: {0}", error);
        Post<&NetClient::OnGotNoSocket>();
    }

    // A group may take several sends. After a partial one the rest is sent at once, and the early
    // return leaves a waiting `TakeSentGroup` asleep; it is woken when the group is done, or on a
    // failure, so that it need not sit out its deadline.
    void OnSent(std::size_t count, std::string_view error) override {
        const std::lock_guard lock(mutex);
        group->MarkSent(count);
        hasSendFailed = !error.empty();
        if (hasSendFailed) {
            Log::Error("[NetClient]SendCallback, Socket send: {0}", error);
            Post<&NetClient::OnSocketFailed>(Format("[NetClient]send error: {0}", error));
        } else if (group->GetPayload().empty()) {
            Post<&NetClient::OnGroupSent>();
        } else {
            return SendUnsent();
        }
        sendEnded.notify_all();
    }

    void OnReceived(std::size_t count, std::string_view error) override {
        if (count > 0) return Post<&NetClient::OnReceived>(static_cast<uint32_t>(count));
        // Zero bytes without an error mean that the other side has closed the stream, which ends
        // the connection like a failure.
        if (error.empty()) return Post<&NetClient::OnSocketFailed>(std::string("Socket receive: length小于0"));
        Log::Error("Socket receive: {0}", error);
        Post<&NetClient::OnSocketFailed>(Format("Socket receive: {0}", error));
    }

    const uint32_t clientId;
    std::mutex mutex;
    std::condition_variable sendEnded;
    std::unique_ptr<WriteMessageGroup> group;
    bool hasSendFailed = false;
};

NetClient::NetClient() : id(++state.lastId) {
    state.clients[id] = this;
}

NetClient::~NetClient() {
    // With the id gone first, completions still on their way find no client and are dropped.
    state.clients.erase(id);
    CloseSocket();
}

std::shared_ptr<NetClient> NetClient::Create() {
    // `std::make_shared` cannot reach the private constructor.
    const std::shared_ptr<NetClient> client(new NetClient);
    client->StartUpdating();
    return client;
}

void NetClient::Connect(std::string_view host, int port, bool isWss, ConnectDelegate completeDelegate) {
    // Scripts pass the same settings to either transport, so the address reads as the WebSocket one would, though
    // `isWss` changes nothing on a plain socket.
    const std::string wanted = FormatAddress(host, port, isWss);
    Log::Error("[Socket] Connect: {0} {1}, {2}", host, port, isWss);
    LogToLoginLog("[NetClient] Connect {0}", wanted);
    if (phase != Phase::Unconnected) {
        // An attempt under way keeps its own callback.
        if (completeDelegate) completeDelegate(false);
        return;
    }

    connectDelegate = std::move(completeDelegate);
    address = wanted;
    phase = Phase::Connecting;
    link = std::make_shared<Link>(id);
    link->socket.Connect(host, port, ReadLength, link);
}

void NetClient::OnGotNoSocket() {
    if (phase != Phase::Connecting) return;
    hasSocket = false;
    // `Closed` comes first so that `CloseSocket` does not log an attempt cut short. `Unconnected`
    // is set before the callback runs, so the callback itself may call `Connect` again.
    phase = Phase::Closed;
    CloseSocket();
    link = nullptr;
    phase = Phase::Unconnected;
    ExecuteConnectEvent(false);
}

void NetClient::OnResolved() {
    hasSocket = true;
    if (phase == Phase::Connecting && WebGLSocketProfile::isOpen) WebGLSocketProfile::OnReqConnect(address);
}

void NetClient::OnConnected() {
    if (phase != Phase::Connecting) return;
    // The phase changes before the callback, which may therefore send or start receiving straight
    // away.
    phase = Phase::Connected;
    if (WebGLSocketProfile::isOpen) WebGLSocketProfile::OnSocketConnect(address);
    LogToLoginLog("[NetClient] OnSocketOpen {0}", address);
    Log::Error("[NetClient] OnSocketOpen: Succ {0}", address);
    ExecuteConnectEvent(true);
}

void NetClient::OnConnectFailed() {
    if (phase != Phase::Connecting) return;
    // Unlike `OnGotNoSocket`, this leaves the client closed for good: a later `Connect` on it
    // reports false.
    phase = Phase::Closed;
    CloseSocket();
    ExecuteConnectEvent(false);
}

void NetClient::SendMsg(ByteSpan data) {
    if (phase != Phase::Connected) return CloseAndReport("Socket Is Not Connect");
    if (WebGLSocketProfile::isOpen) {
        WebGLSocketProfile::OnSendMsg(static_cast<uint16_t>(net::PeekMsgId(data).value_or(0)),
                                      static_cast<int>(net::kLengthSize + data.size()));
    }

    const std::size_t queuedGroups = writeQueue.size() - writeQueueStart;
    // The first message goes out alone; those sent while it travels gather behind it, ten to a
    // group. When ten full groups wait, the next message needs an eleventh, and the hook is told
    // of 100.
    const bool needsGroup = queuedGroups == 0 || writeQueue.back()->GetTotalMessageCount() >= sendMsgCountPerFrame;
    if (needsGroup && queuedGroups >= kWriteWarningGroups && OnWriteCountWarningEvent)
        Warn(OnWriteCountWarningEvent, GetWriteMessageCount());
    // The hook may have sent, or closed the connection.
    if (phase != Phase::Connected) return;
    // The queue is looked at anew, because a hook that sent messages may have filled or added the
    // last group.
    if (needsGroup || writeQueue.size() == writeQueueStart ||
        writeQueue.back()->GetTotalMessageCount() >= sendMsgCountPerFrame)
        writeQueue.push_back(WriteMessageGroup::Alloc());
    writeQueue.back()->SetData(data);
    if (!writing) Flush();
}

int NetClient::GetWriteMessageCount() const {
    int count = 0;
    for (const auto& group : std::span(writeQueue).subspan(writeQueueStart)) count += group->GetTotalMessageCount();
    return count;
}

void NetClient::Flush() {
    writing = writeQueueStart < writeQueue.size();
    if (!writing) return;

    // Taken groups leave null slots in front, which are erased once they make up half of the
    // vector: of four slots, the first take erases nothing and the second erases two. The cost per
    // group thus stays constant, and the last slot is never a spent one.
    std::unique_ptr<WriteMessageGroup> group = std::move(writeQueue[writeQueueStart++]);
    if (writeQueueStart * 2 >= writeQueue.size()) {
        writeQueue.erase(writeQueue.begin(), writeQueue.begin() + std::exchange(writeQueueStart, 0));
    }
    // A group is queued only with a message in it, and nothing of it has been sent yet, so the
    // front is a whole frame.
    const ByteSpan firstBody = group->GetPayload().front()->GetUnsent().subspan(net::kLengthSize);
    LogToLoginLog("[NetClient] SendMsg, id= {0}", net::PeekMsgId(firstBody).value_or(0));
    link->BeginSend(std::move(group));
}

void NetClient::OnGroupSent() {
    if (phase != Phase::Connected) return;
    // The completion was posted after the last byte was sent, so the group is there without
    // waiting.
    WriteMessageGroup::Free(link->TakeSentGroup());
    Flush();
}

void NetClient::StartReceive() {
    if (phase != Phase::Connected) {
        const std::string error = Format("[NetClient]Socket receive: {0}", "the socket is not connected");
        Log::Error("{0}", error);
        if (WebGLSocketProfile::isOpen) WebGLSocketProfile::OnSocketError(address, error);
        return CloseAndReport(error);
    }
    // One receive at a time: `Prepare` may move or replace the array that the socket is writing
    // into.
    if (!std::exchange(isReceiving, true)) link->socket.Receive(link->readBuffer.Prepare(ReadLength));
}

void NetClient::OnReceived(uint32_t count) {
    isReceiving = false;
    NetBuffer& readBuffer = link->readBuffer;
    if (!readBuffer.Submit(count))
        Log::Error("[NetClient]ProcessReadBuffer, NetClient receive buffer submit out of range.");

    // This comes before the phase check, so that bytes which arrived around a close are still
    // queued for delivery.
    const bool isSound = readMessage.TakeWholeFrames(readBuffer);

    if (phase != Phase::Connected) return;
    if (isSound) return StartReceive();
    Log::Error("[NetClient] {0} declared a message longer than {1} bytes, the most that one may hold; disconnecting",
               address, net::kMaxBodyLength);
    CloseAndReport("message too long");
}

void NetClient::OnSocketFailed(const std::string& errorText) {
    // A send and a receive can both fail; the first report closes the client and the second stops
    // here.
    if (phase != Phase::Connected) return;
    if (WebGLSocketProfile::isOpen) WebGLSocketProfile::OnSocketError(address, errorText);
    CloseAndReport("");
}

void NetClient::Disconnect() {
    Log::Error("[NetClient] Disconnect, {0} {1}", address, hasSocket);
    if (phase != Phase::Connected) return CloseSocket();

    // The disconnect event follows only if everything queued went out in time; on this path the
    // socket is closed without it.
    if (!SendAllQueued()) {
        Log::Error("[NetClient]Socket disconnect: {0}", "the queued messages could not be sent");
        return CloseSocket();
    }
    if (WebGLSocketProfile::isOpen) WebGLSocketProfile::OnReqCloseSocket(address, "DisConnect");
    CloseSocket();
    LogToLoginLog("[NetClient] Disconnect {0}", address);
    ExecuteDisconnectEvent();
}

bool NetClient::SendAllQueued() {
    // `SendMsg` flushes whenever nothing is under way, so an idle writer means an empty queue.
    if (!writing) return true;
    const auto deadline = std::chrono::steady_clock::now() + kDisconnectWait;
    std::unique_ptr<WriteMessageGroup> rest = link->TakeSentGroup(deadline);
    if (!rest) return false;

    // All waiting groups are merged into the one just sent, so a single further send is enough. If
    // the first wait took 1.5 of the 2 seconds, 0.5 is left for this one.
    for (const auto& group : std::span(writeQueue).subspan(writeQueueStart)) rest->TakeMessages(*group);
    if (rest->GetPayload().empty()) return true;
    link->BeginSend(std::move(rest));
    return link->TakeSentGroup(deadline) != nullptr;
}

void NetClient::CloseSocket() {
    if (!link) return;
    // The attempt under way ends here, and its callback is never called.
    if (phase == Phase::Connecting)
        Log::Error("[NetClient]Connect Disposed: {0}", "the socket was closed while it connected");
    // The link itself is kept, since an `OnReceived` already posted still reads its buffer. Groups
    // not yet sent are dropped.
    link->socket.Close();
    phase = Phase::Closed;
    writing = false;
    writeQueue.clear();
    writeQueueStart = 0;
}

void NetClient::CloseAndReport(std::string_view reason) {
    if (WebGLSocketProfile::isOpen) WebGLSocketProfile::OnReqCloseSocket(address, reason);
    CloseSocket();
    ExecuteDisconnectEvent();
}

void NetClient::Clear() {
    msgCountDic.clear();
    OnWriteCountWarningEvent = OnReadCountWarningEvent = nullptr;
    NativeMems::DisposeNativeArray(messageBuffer);
    BaseNetClient::Clear();
}

void NetClient::SetStopProcess(bool isStop) {
    BaseNetClient::SetStopProcess(isStop);
    // The pass returns at once if this call stopped the client. A handler that resumes it starts a
    // pass inside the running one.
    if (IsUpdating() && GetReadMessageCount() > 0) Update();
}

void NetClient::Update() {
    if (stopProcess) return;
    const auto keepAlive = shared_from_this();
    if (!messageBuffer.IsCreated()) messageBuffer = CreateSocketBuffer(kMessageBufferSize);
    const int count = GetReadMessageCount();
    if (count > 0) LogToLoginLog("[NetClient] ProcessReadBuffer Start, count={0}", count);

    // A handler may clear the client, or deliver the rest by resuming it.
    for (int left = GetPassLimit(count); left > 0 && IsUpdating() && GetReadMessageCount() > 0; --left) {
        // Room is made for the body even when the scene engine holds it back.
        FitMessageBuffer(messageBuffer, readMessage.PeekBuffer().size());
        // The body is only peeked at here, so a message that the scene holds back stays first in
        // the queue.
        if (TryStopForScene(readMessage.PeekBuffer())) return;
        if (!DeliverFirst()) break;
    }

    // The backlog is judged by its length at the start of the pass, but the hook is told what is
    // left. With a limit of 5 messages a frame, it takes 51 to warn.
    if (count > kReadWarningFrames * maxReadMsgCountPerFrame) Warn(OnReadCountWarningEvent, GetReadMessageCount());
    LogToLoginLog("[NetClient] ProcessReadBuffer End!");
}

/// False when the message's cap ends the pass.
bool NetClient::DeliverFirst() {
    if (GetReadMessageCount() == 0) return false;

    // The buffer is out of the client while handlers read it, where neither `Clear` nor a nested pass can touch it.
    NativeArray<uint8_t> buffer =
        messageBuffer.IsCreated() ? std::move(messageBuffer) : CreateSocketBuffer(kMessageBufferSize);
    const ByteSpan queued = readMessage.PeekBuffer();
    FitMessageBuffer(buffer, queued.size());
    std::copy(queued.begin(), queued.end(), buffer.data());
    const ByteSpan body(buffer.data(), queued.size());
    // The message leaves the queue before its handlers run, so a pass nested in one of them starts
    // with the next message.
    readMessage.ConsumeBuffer();

    const std::optional<int> msgId = net::PeekMsgId(body);
    const bool isCapped = msgId && TryCompleteReadMsg(*msgId);
    if (WebGLSocketProfile::isOpen)
        WebGLSocketProfile::OnReceiveMsg(static_cast<uint16_t>(msgId.value_or(0)), static_cast<int>(body.size()));
    ExecuteReceiveEvent(body);
    if (IsUpdating()) messageBuffer = std::move(buffer);
    // A capped message has still been delivered; the cap can only end the pass after it.
    return !(isCapped && isUseProcessBudgetLimit);
}

void NetClient::FitMessageBuffer(NativeArray<uint8_t>& buffer, std::size_t length) {
    if (buffer.size() >= length) return;
    Log::Error("[NetClient] ProcessReadBuffer, receiveBuffer length too long, {0} => {1}", buffer.size(), length);
    // The old contents are not kept, so this has to come before the body is copied in.
    buffer = CreateSocketBuffer(static_cast<int>(length));
}

bool NetClient::TryCompleteReadMsg(int msgId) {
    const auto cap = msgMaxCountDic.find(msgId);
    if (cap == msgMaxCountDic.end()) return false;
    int& count = msgCountDic[msgId];
    // With a cap of 3, the first two messages raise the count to 2 and return false; the third and
    // all later ones return true and leave it there. The first message of an id always passes, so
    // a cap of 1 acts like a cap of 2.
    if (count > 0 && count + 1 >= cap->second) return true;
    ++count;
    return false;
}

}  // namespace skiff
