/*
 * Runs the client's current WebSocket connection and hands received messages to its listeners
 * frame by frame. `Connect` and `ConnectByAddress` end in `Open`, which makes a new receive buffer
 * and a socket that fills it. `Update` then takes messages out of that buffer, while `SendMsg`
 * goes straight to the socket. `receiveBuffer` also tells whether a pass may go on: closing,
 * clearing or reconnecting replaces or empties it, and the loop in `ProcessReadBuffer` ends at its
 * next check.
 */
#include "net/web_socket_net_client.h"

#include "core/game_engine_state.h"
#include "core/system_infos.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/socket_profile.h"
#include "host/base/log.h"
#include "host/base/numeric.h"
#include "loading/login_log.h"
#include "net/frame.h"
#include "net/read_buffers.h"
#include "net/web_socket.h"
#include "platform/channel_agent.h"

namespace skiff {
namespace {

constexpr std::size_t kKilobyte = 1024;
constexpr std::size_t kLargeMessageSize = 100 * kKilobyte;

// Counts both directions, with the body before framing when sending and after unframing when
// receiving, so frame headers are not in the total.
void CountTransported(ByteSpan body) {
    BaseNetClient::totalTransportSize = WrapAdd(BaseNetClient::totalTransportSize, static_cast<int>(body.size()));
}

}  // namespace

WebSocketNetClient::~WebSocketNetClient() {
    DropConnection();
}

void WebSocketNetClient::Connect(std::string_view host, int port, bool isWss, ConnectDelegate completeDelegate) {
    connectDelegate = std::move(completeDelegate);
    // A refusal leaves before `address` and `socket` change, so an earlier connection stays; the
    // delegate has already been replaced.
    if (IsAccessRefused()) return;
    address = FormatAddress(host, port, isWss);
    Log::Error("[WebSocketNetClient] Connect: {0}", address);
    Open();
}

void WebSocketNetClient::ConnectByAddress(std::string_view url, ConnectDelegate completeDelegate) {
    connectDelegate = std::move(completeDelegate);
    address = url;
    Log::Error("[WebSocketNetClient] ConnectByAddress: {0}", address);
    Open();
}

bool WebSocketNetClient::IsAccessRefused() const {
    if (!isUseDebugPassWordInWeb || !SystemInfos::s_Web || SystemInfos::s_isInsideNetWork) return false;
    const std::string& accessCode = WebGLChannelAgent::platSetting.accessCode;
    return accessCode.empty() || gameEngineState.debugPassword != accessCode;
}

void WebSocketNetClient::Open() {
    // `DropConnection` leaves `OnClose` alone, and `address` already names the new server: a late
    // close of the old socket would be logged under the wrong address.
    if (socket) socket->OnClose.Clear();
    DropConnection();
    StartUpdating();
    // Must exist before the socket, which gets only a weak reference to it; this client is the
    // owner.
    receiveBuffer = std::make_shared<ReceiveBuffer>();
    isBreakReported = false;
    LogToLoginLog("[WebSocketNetClient] Connect {0}", address);
    if (WebGLSocketProfile::isOpen) WebGLSocketProfile::OnReqConnect(address);

    socket = std::make_shared<WebSocket>(address, receiveBuffer);
    // Needs the client to be owned by a `shared_ptr` already; without one, `shared_from_this`
    // throws.
    const std::weak_ptr<WebSocketNetClient> weak = std::static_pointer_cast<WebSocketNetClient>(shared_from_this());
    socket->OnOpen.Add([weak] {
        if (const auto self = weak.lock()) self->OnSocketOpen();
    });
    socket->OnError.Add([weak](std::string_view message) {
        if (const auto self = weak.lock()) self->OnSocketError(message);
    });
    // The raw `sender` is only compared, never dereferenced; capturing the shared pointer would
    // make the socket keep itself alive through its own listener.
    socket->OnClose.Add([weak, sender = socket.get()](const CloseEventArgs& args) {
        if (const auto self = weak.lock()) self->OnSocketClose(args, self->socket.get() == sender);
    });
    // Comes last, so that no event can precede its listener.
    socket->ConnectAsync();
}

/// A close that was requested still runs to its end, and is logged.
void WebSocketNetClient::DropConnection() {
    receiveBuffer = nullptr;
    if (const std::shared_ptr<WebSocket> dropped = std::move(socket)) {
        // It may still open before its close goes out, but it is no longer the client's connection.
        dropped->OnOpen.Clear();
        dropped->OnError.Clear();
        dropped->Dispose();
    }
}

void WebSocketNetClient::OnSocketOpen() {
    if (WebGLSocketProfile::isOpen) WebGLSocketProfile::OnSocketConnect(address);
    LogToLoginLog("[WebSocketNetClient] OnSocketOpen {0}", address);
    Log::Error("[WebSocketNetClient] OnSocketOpen: Succ {0}", address);
    ExecuteConnectEvent(true);
}

void WebSocketNetClient::OnSocketError(std::string_view message) {
    Log::Error("[WebSocketNetClient] OnSocketError: {0}", message);
    if (WebGLSocketProfile::isOpen) WebGLSocketProfile::OnSocketError(address, message);
    ExecuteDisconnectEvent();
}

/// A connection that `Clear` let go of still tells of its close, but the client's buffer and listeners are no longer
/// its own.
void WebSocketNetClient::OnSocketClose(const CloseEventArgs& args, bool isCurrent) {
    if (WebGLSocketProfile::isOpen)
        WebGLSocketProfile::OnSocketClose(address, EnumName(args.GetStatusCode()), args.Reason);
    Log::Error("[WebSocketNetClient] OnSocketClose: {0},  StatusCode: {1}, Reason: {2}", address, args.GetStatusCode(),
               args.Reason);
    if (!isCurrent) return;
    // Dropped before the event, because a handler may reconnect at once and the new buffer must
    // not be lost. `socket` stays set, so a later `SendMsg` passes its null check and is ignored
    // by the closed socket.
    receiveBuffer = nullptr;
    ExecuteDisconnectEvent();
}

void WebSocketNetClient::SendMsg(ByteSpan data) {
    if (!socket) return Log::Error("[WebSocketNetClient] SendMsg BigBug!!!");
    LogToLoginLog("[WebSocketNetClient] SendMsg, id= {0}", net::PeekMsgId(data).value_or(0));
    if (WebGLSocketProfile::isOpen) {
        WebGLSocketProfile::OnSendMsg(static_cast<uint16_t>(net::PeekMsgId(data).value_or(0)),
                                      static_cast<int>(data.size()));
    }
    CountTransported(data);
    socket->SendAsync(data);
}

void WebSocketNetClient::Disconnect() {
    LogToLoginLog("[WebSocketNetClient] Disconnect {0}", address);
    if (WebGLSocketProfile::isOpen) WebGLSocketProfile::OnReqCloseSocket(address, "Disconnect");
    Log::Error("[WebSocketNetClient] Disconnect, {0} {1}", address, socket != nullptr);
    // The buffer stays until the close is reported, so messages already received can still be
    // delivered meanwhile.
    if (socket) socket->CloseAsync();
}

void WebSocketNetClient::Clear() {
    // A handler may hold the last reference to this client.
    const auto self = shared_from_this();
    // Scripts hear nothing more of this connection, not even of the close that its disposal waits for.
    RemoveHandlers();
    Log::Error("[WebSocketNetClient] Clear: {0}, {1}", address, socket != nullptr);
    msgMaxCountDic.clear();
    receiveBuffer = nullptr;
    StopUpdating();
    DropConnection();
}

void WebSocketNetClient::SetStopProcess(bool isStop) {
    BaseNetClient::SetStopProcess(isStop);
    WebGLLoginLog::LogStep(Format("[WebSocketNetClient] SetStopProcess: {0}, {1}", isStop, GetReadMessageCount()));
}

int WebSocketNetClient::GetReadMessageCount() const {
    return receiveBuffer ? receiveBuffer->GetMessageCount() : 0;
}

void WebSocketNetClient::Update() {
    // Every frame is timed, an idle one too. The pass holds the buffer itself, so a message outlives a handler that
    // clears the client.
    WebGLProfiles::OnNetClientProcessReadBufferBegin();
    if (!stopProcess && GetReadMessageCount() > 0) ProcessReadBuffer(std::shared_ptr(receiveBuffer));
    WebGLProfiles::OnNetClientProcessReadBufferEnd();

    // Checked after the pass, so messages ahead of the break get one more turn, and checked even
    // while processing is stopped. `exchange` is evaluated last and so sets the flag only on a
    // real break, once per connection; `Open` resets it.
    if (receiveBuffer && receiveBuffer->IsBroken() && !std::exchange(isBreakReported, true)) {
        Log::Error(
            "[WebSocketNetClient] {0} declared a message longer than {1} bytes, the most that one may hold; "
            "disconnecting",
            address, net::kMaxBodyLength);
        Disconnect();
    }
}

void WebSocketNetClient::ProcessReadBuffer(const std::shared_ptr<ReceiveBuffer>& buffer) {
    const int count = buffer->GetMessageCount();
    LogToLoginLog("[WebSocketNetClient] ProcessReadBuffer Start, count={0}", count);
    // The limit is taken once, from the count at the start. A handler that clears or reconnects
    // changes `receiveBuffer`, and what is left in the old buffer is then not delivered.
    for (int left = GetPassLimit(count); left > 0 && buffer == receiveBuffer; --left) {
        // Only peeks, so the message that stops the pass stays first in the queue.
        if (TryStopForScene(buffer->PeekMessage())) return;

        const ByteSpan body = buffer->FetchMessageInQueue();
        CountTransported(body);
        // 102400 bytes pass without a report; 102401 are reported as 100kb, since the division
        // rounds down.
        if (body.size() > kLargeMessageSize) {
            Log::Error("[WebSocketNetClient] ProcessReadBuffer, 单条协议数据超过100K, 需要处理！ msgId={0}, size={1}kb",
                       *net::PeekMsgId(body), body.size() / kKilobyte);
        }
        if (WebGLSocketProfile::isOpen) {
            WebGLSocketProfile::OnReceiveMsg(static_cast<uint16_t>(net::PeekMsgId(body).value_or(0)),
                                             static_cast<int>(body.size()));
        }
        ExecuteReceiveEvent(body);
    }
    LogToLoginLog("[WebSocketNetClient] ProcessReadBuffer End!");
}

}  // namespace skiff
