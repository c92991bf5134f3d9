#include "net/web_socket.h"

#include "core/scene_singleton.h"
#include "core/scheduling/scheduler.h"
#include "host/base/format.h"
#include "net/frame.h"
#include "net/read_buffers.h"

namespace skiff {
namespace {

constexpr uint16_t kNormal = ToUnderlying(CloseStatusCode::Normal);
constexpr uint16_t kAbnormal = ToUnderlying(CloseStatusCode::Abnormal);
constexpr const char* kNormalClosure = "Normal Closure";

template <class... Args>
void RaiseOnce(Event<Args...>& event, std::type_identity_t<Args>... args) {
    Event<Args...>(std::move(event)).Invoke(args...);
}

}  // namespace

/// Gives the open connections their step of each frame.
class WebSocketManager final : public Vantrel::SceneSingleton<WebSocketManager> {
public:
    void Add(WebSocket& socket) {
        sockets.Add(&socket, [this, key = &socket, weak = socket.weak_from_this()] {
            // A restart drops the task that would have removed a closing connection.
            const auto living = weak.lock();
            living ? living->Update() : void(sockets.Remove(key));
        });
    }
    void Remove(WebSocket& socket) { sockets.Remove(&socket); }

private:
    void Update() override { sockets.InvokeGuarded(); }

    Event<> sockets;
};

WebSocket::WebSocket(std::string address, std::weak_ptr<ReceiveBuffer> receiveBuffer)
    : Address(std::move(address)), receiveBuffer(std::move(receiveBuffer)) {}

void WebSocket::ConnectAsync() {
    // A message is one frame at most, so the limit of a frame's length holds for it too.
    socket = host::WebSocketClient::Connect(Address, shared_from_this(), net::kLengthSize + net::kMaxBodyLength);
}

void WebSocket::OnConnectFailed(std::string_view error) {
    HandleError(Format("ConnectTask: {0}", error));
    HandleClose(kAbnormal, std::string(error));
}

void WebSocket::OnOpened() {
    isHostOpen = true;
    SRPScheduler::Instance().PostTask([this, self = shared_from_this()] {
        if (hasDisposed || isAbandoned) return;
        isOpening = true;
        WebSocketManager::Instance().Add(*this);
        RaiseOnce(OnOpen);
    });
}

void WebSocket::OnBinaryMessage(Bytes message) {
    const std::lock_guard lock(eventQueueLock);
    eventQueue.push_back(std::move(message));
}

void WebSocket::OnReceiveFailed(std::string_view error) {
    isHostOpen = false;
    // Once our own close is under way the host reports no failed read, and a close that abandoned the attempt has
    // disposed of the connection before the read that its abort interrupts can be reported.
    const std::string reason = Format("ReceiveTask: {0}", error);
    HandleError(reason);
    HandleClose(kAbnormal, reason);
}

void WebSocket::OnClosed(uint16_t code, std::string_view reason) {
    isHostOpen = false;
    HandleClose(code, std::string(reason));
}

void WebSocket::HandleError(std::string message) {
    SRPScheduler::Instance().PostTask([this, self = shared_from_this(), message = std::move(message)] {
        if (!hasDisposed) RaiseOnce(OnError, message);
    });
}

void WebSocket::HandleClose(uint16_t code, std::string reason) {
    SRPScheduler::Instance().PostTask(
        [this, self = shared_from_this(), args = CloseEventArgs{code, std::move(reason)}] {
            if (hasDisposed) return;
            InternalDispose();
            RaiseOnce(OnClose, args);
        });
}

void WebSocket::SendAsync(ByteSpan data) {
    if ((isOpening || isHostOpen) && !hasDisposed && !isSendClosed) SendBufferAsync(SendBuffer::Alloc(data));
}

void WebSocket::CloseAsync() {
    if (hasDisposed || isSendClosed.exchange(true)) return;
    // An open connection says goodbye, though the main thread may not have heard of its opening yet.
    if (isOpening || isHostOpen) return SendBufferAsync(SendBuffer::AllocClose());
    isAbandoned = true;
    HandleClose(kNormal, kNormalClosure);
    socket.Abort();
}

void WebSocket::SendBufferAsync(std::unique_ptr<SendBuffer> buffer) {
    const std::lock_guard lock(sendQueueLock);
    sendQueue.push_back(std::move(buffer));
    if (!isSendTaskRunning) SendNext();
}

void WebSocket::OnSent(std::string_view error) {
    if (error.empty()) {
        const std::lock_guard lock(sendQueueLock);
        SendNext();
    } else if (isSendClosed) {
        HandleClose(kNormal, kNormalClosure);
    } else {
        HandleError(Format("SendTask: {0}", error));
        HandleClose(kAbnormal, Format("SendTask Error: {0}", error));
    }
}

/// Called with `sendQueueLock` held.
void WebSocket::SendNext() {
    isSendTaskRunning = !sendQueue.empty();
    if (!isSendTaskRunning) return;
    const SendBuffer& buffer = *waitFreeList.emplace_back(std::move(sendQueue.front()));
    sendQueue.pop_front();
    if (!buffer.isClose) return socket.Send(buffer.stream);
    // Once the close is on its way the connection no longer counts as open.
    isHostOpen = false;
    socket.Close(kNormal, kNormalClosure);
}

void WebSocket::Update() {
    std::vector<Bytes> messages;
    {
        const std::lock_guard lock(eventQueueLock);
        messages.swap(eventQueue);
    }
    for (const Bytes& message : messages) {
        if (const auto buffer = receiveBuffer.lock()) buffer->WriteBuffer(message);
        OnMessage.Invoke(message);
    }
    FreeSentBuffers();
}

void WebSocket::FreeSentBuffers() {
    const std::lock_guard lock(sendQueueLock);
    if (waitFreeList.empty()) return;
    const auto spentEnd = waitFreeList.end() - (isSendTaskRunning ? 1 : 0);
    for (auto spent = waitFreeList.begin(); spent != spentEnd; ++spent) SendBuffer::Free(std::move(*spent));
    waitFreeList.erase(waitFreeList.begin(), spentEnd);
}

void WebSocket::Dispose() {
    if (!isSendClosed) InternalDispose();
}

void WebSocket::InternalDispose() {
    if (std::exchange(hasDisposed, true)) return;
    isHostOpen = false;
    if (std::exchange(isOpening, false) && WebSocketManager::InstanceExisted())
        WebSocketManager::Instance().Remove(*this);
    socket.Abort();
    FreeSentBuffers();
    const std::lock_guard lock(sendQueueLock);
    sendQueue.clear();
}

}  // namespace skiff
