#pragma once

#include <gmock/gmock.h>

#include <future>

#include "core/engine_behaviour.h"
#include "host/base/log.h"
#include "host/loop/time.h"
#include "net/base_client.h"
#include "serve/player.h"
#include "support/frames.h"
#include "support/log_capture.h"
#include "support/script.h"

namespace skiff {

void BindNet(lua::State& state);

namespace test {

/// A Lua state with the networking API, and a script's usual way of using it: `connect()` makes the global `client`,
/// whose messages go to `received` and whose events to `events`.
class NetTest : public testing::Test {
protected:
    NetTest() {
        Log::SetEchoed(false);
        DIZEredor::OnApplicationLoad();
        OpenLua();
    }
    ~NetTest() override {
        // The next test in the process starts as a process of its own would: no client left delivering, and the
        // limits that scripts may switch as they start.
        state.reset();
        DIZEredor::DisposeEngine();
        BaseNetClient::SetUseProcessBudgetLimit(true);
    }

    void OpenLua() {
        state = std::make_unique<lua::State>(
            lua::State::Hooks{.onError = [](const lua::Failure& failure) { ADD_FAILURE() << failure.message; }});
        BindNet(*state);
        Run(R"(
            function create()
                received, events = {}, ""
                client = WebGLSocketNetClient.CreateNetClient()
                WebGLSocketNetClient.ListenMessage(client, function(body, length)
                    assert(#body == length)
                    received[#received + 1] = body
                    if onMessage then onMessage(body) end
                end)
                WebGLSocketNetClient.ListenDisconnect(client, function() events = events .. "down " end)
            end
            function onConnect(isUp)
                events = events .. (isUp and "up " or "failed ")
                if isUp then client:StartReceive() client:SendMsg("hello") end
            end
            function connect(port, host, isWss)
                create()
                client:Connect(host or "127.0.0.1", port, isWss or false, onConnect)
            end)");
    }

    template <class... Args>
    void Run(std::string_view code, const Args&... args) {
        EXPECT_EQ(RunLua(*state, sizeof...(args) ? Format(code, args...) : std::string(code)), "");
    }
    std::string Eval(std::string_view expression) { return EvalLua(*state, expression); }
    bool Await(std::string_view condition) {
        return AwaitFrames([&] { return Eval(condition) == "true"; });
    }
    void UseWebSocket(bool isUsed) {
        Run("WebGLSocketNetClient.UseApplicationWebSocket = {0}", isUsed ? "true" : "false");
    }

    /// Starts a server that runs `script` for each client that has said hello, and then reads to the end.
    int Serve(std::function<void(serve::Player&)> script) {
        server.emplace(0, [script](serve::Connection& connection) {
            serve::Player player(connection);
            if (player.Receive() != "hello") return;
            script(player);
            while (player.Receive()) {
            }
        });
        return server->GetPort();
    }

    LogCapture log;
    std::unique_ptr<lua::State> state;
    std::optional<serve::Listener> server;
};

}  // namespace test
}  // namespace skiff
