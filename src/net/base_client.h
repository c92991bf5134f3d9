#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/scheduling/task_queue.h"
#include "host/base/bytes.h"
#include "host/base/event.h"
#include "host/base/format.h"

namespace skiff {

/// How the scripts talk to the game server, whatever carries the messages. Every call and event is on the main thread.
///
/// A client lives in a `std::shared_ptr`. The scheduler holds one too while the client delivers, until `Clear` or a
/// restart; when the last goes, the connection is dropped without an event.
class BaseNetClient : public std::enable_shared_from_this<BaseNetClient> {
public:
    using ConnectDelegate = std::function<void(bool isSucc)>;
    using StopSwitch = std::function<void(bool isStop)>;

    /// Body bytes sent and delivered over WebSocket.
    static inline int totalTransportSize = 0;
    /// Whether deliveries are limited per frame and per message id.
    static inline bool isUseProcessBudgetLimit = true;
    /// Asked before the server's scene change is delivered. To hold it back, and all behind it, the scene engine calls
    /// the switch with true and answers true; it calls the switch with false when the scene is ready, and is then asked
    /// again.
    static inline std::function<bool(int msgId, int sceneId, StopSwitch setStopProcess)> tryStopMsgForLoadScene;

    virtual ~BaseNetClient() = default;

    static void SetUseProcessBudgetLimit(bool value) { isUseProcessBudgetLimit = value; }

    /// Pauses or resumes delivery.
    virtual void SetStopProcess(bool isStop) { stopProcess = isStop; }
    virtual void Connect(std::string_view host, int port, bool isWss, ConnectDelegate completeDelegate) = 0;
    virtual void Disconnect() = 0;
    /// Drops the handlers and ends delivery. Disconnect first.
    virtual void Clear();
    virtual void StartReceive() {}
    /// Only the first cap given for an id counts.
    void SetReadMsgMaxCount(int msgId, int maxCount) { msgMaxCountDic.try_emplace(msgId, maxCount); }
    /// One whole body, message id first.
    virtual void SendMsg(ByteSpan data) = 0;
    /// The messages that wait for their delivery.
    virtual int GetReadMessageCount() const = 0;

    /// One body, whose bytes last until every handler has returned.
    Event<ByteSpan> ReceiveEvent;
    Event<> DisconnectEvent;

protected:
    static constexpr int minReadMsgCountPerFrame = 10;
    static constexpr int maxReadMsgCountPerFrame = 200;

    /// How many of a backlog one pass delivers: a fifth, within the two bounds above.
    static int GetPassLimit(int count);
    static std::string FormatAddress(std::string_view host, int port, bool isWss);

    template <class... Args>
    static void LogToLoginLog(std::string_view pattern, const Args&... args) {
        if (IsLoginLogOpen()) WriteLoginLog(Format(pattern, args...));
    }

    /// The delivery pass of each frame, from `StartUpdating` to `Clear`.
    virtual void Update() = 0;
    void StartUpdating();
    void StopUpdating();
    bool IsUpdating() const { return static_cast<bool>(handle); }
    /// What `Clear` does first: scripts hear nothing more from this client.
    void RemoveHandlers();
    /// Whether the scene engine holds this message back.
    bool TryStopForScene(ByteSpan body);

    void ExecuteConnectEvent(bool isSucc);
    void ExecuteDisconnectEvent() { DisconnectEvent.Invoke(); }
    void ExecuteReceiveEvent(ByteSpan body) { ReceiveEvent.Invoke(body); }

    ConnectDelegate connectDelegate;
    std::string address;
    bool stopProcess = false;
    std::unordered_map<int, int> msgMaxCountDic;

private:
    static bool IsLoginLogOpen();
    static void WriteLoginLog(std::string_view line);

    FrameListenerHandle handle;
};

}  // namespace skiff
