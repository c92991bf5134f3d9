/*
 * Holds what the clients share whatever their transport: the frame listener that drives delivery,
 * the limit on one pass, and the question to the scene engine before a scene change. The listener
 * owns the client while it is registered, so removing it can release the last reference.
 */
#include "net/base_client.h"

#include <algorithm>

#include "core/scheduling/scheduler.h"
#include "loading/login_log.h"
#include "net/frame.h"

namespace skiff {
namespace {

constexpr int kFramesToDrainBacklog = 5;

}  // namespace

void BaseNetClient::Clear() {
    // Keeps the client alive to the end of this method, as `StopUpdating` may drop the last other
    // owner.
    const auto self = shared_from_this();
    RemoveHandlers();
    msgMaxCountDic.clear();
    StopUpdating();
}

void BaseNetClient::RemoveHandlers() {
    ReceiveEvent.Clear();
    DisconnectEvent.Clear();
}

int BaseNetClient::GetPassLimit(int count) {
    if (!isUseProcessBudgetLimit) return count;
    // A backlog of 4 gives 4, 30 gives 10, 500 gives 100 and 5000 gives 200.
    return std::min(count, std::clamp(count / kFramesToDrainBacklog, minReadMsgCountPerFrame, maxReadMsgCountPerFrame));
}

std::string BaseNetClient::FormatAddress(std::string_view host, int port, bool isWss) {
    return Format("{0}://{1}:{2}", isWss ? "wss" : "ws", host, port);
}

void BaseNetClient::StartUpdating() {
    if (!handle) handle = SRPScheduler::Instance().AddFrameListener([self = shared_from_this()] { self->Update(); });
}

void BaseNetClient::StopUpdating() {
    SRPScheduler::Instance().RemoveFrameListener(std::exchange(handle, {}));
}

bool BaseNetClient::TryStopForScene(ByteSpan body) {
    if (net::PeekMsgId(body) != net::kChangeSceneMsgId || !tryStopMsgForLoadScene) return false;
    const std::optional<int32_t> sceneId = net::PeekValue<int32_t>(body, net::kSceneIdOffset);
    // The switch holds the client weakly, so a scene engine that keeps it does not prolong the
    // client's life. A body too short for a scene id is not held back.
    return sceneId && tryStopMsgForLoadScene(net::kChangeSceneMsgId, *sceneId, [weak = weak_from_this()](bool isStop) {
               if (const auto self = weak.lock()) self->SetStopProcess(isStop);
           });
}

void BaseNetClient::ExecuteConnectEvent(bool isSucc) {
    // The callback may connect again, which replaces it.
    if (const ConnectDelegate callback = connectDelegate) callback(isSucc);
}

bool BaseNetClient::IsLoginLogOpen() {
    return WebGLLoginLog::isOpenLog;
}

void BaseNetClient::WriteLoginLog(std::string_view line) {
    WebGLLoginLog::LogSocketMsg(line);
}

}  // namespace skiff
