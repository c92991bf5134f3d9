#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "devtools/profiling/base_profile.h"
#include "host/base/ordered_map.h"

namespace skiff {

/// `WebGLSocketProfile`: every game-server message and connection event of the TCP and WebSocket transports, in time
/// order ("{title}_socket.csv"), and per message code the count and sizes ("{title}_socketMsg.csv"). Its state is
/// class-wide: the transports test `isOpen` before each call. Connection events go under codes past the game's own.
class WebGLSocketProfile final : public WebGLBaseProfile {
public:
    static constexpr WebGLProfileType kType = WebGLProfileType::WebGLSocketProfiles;
    static constexpr uint16_t kReqConnect = 65000;
    static constexpr uint16_t kConnected = 65001;
    static constexpr uint16_t kReqClose = 65002;
    static constexpr uint16_t kClosed = 65003;
    static constexpr uint16_t kError = 65004;

    struct MsgItem {
        bool isSend = false;
        int count = 0;
        int byteSize = 0;
        int totalByteSize = 0;
    };

    static inline bool isOpen = false;

    void OnGameStop() override;
    void Start() override { isOpen = true; }
    void Stop(ReportCallback callback) override;
    std::string_view GetProfileName() const override { return "WebGLSocketProfile"; }

    static void OnReqConnect(std::string_view address);
    static void OnSocketConnect(std::string_view address);
    static void OnReqCloseSocket(std::string_view address, std::string_view reason);
    static void OnSocketClose(std::string_view address, std::string_view status, std::string_view reason);
    static void OnSocketError(std::string_view address, std::string_view errorText);
    static void OnSendMsg(uint16_t msgCode, int byteSize);
    static void OnReceiveMsg(uint16_t msgCode, int byteSize);

    static std::string BuildReport();
    static std::string BuildMsgReport();
};

/// `WebGLWrapCallProfiles`: starts and stops the Lua side's count of calls into bound engine members, and uploads the
/// text that the Lua side gives back ("{title}_luaWrap.csv").
class WebGLWrapCallProfiles final : public WebGLBaseProfile {
public:
    static constexpr WebGLProfileType kType = WebGLProfileType::WebGLWrapCallProfiles;
    using StopWrapCallAction = std::function<std::string()>;

    static inline bool isOpen = false;

    void SetLuaAction(std::function<void()> startAction, StopWrapCallAction stopAction);
    void OnGameStop() override { isOpen = false; }
    void Start() override;
    void Stop(ReportCallback callback) override;
    std::string_view GetProfileName() const override { return "WebGLWrapCallProfiles"; }

private:
    std::function<void()> startWrapCallAction;
    StopWrapCallAction stopWrapCallAction;
};

}  // namespace skiff
