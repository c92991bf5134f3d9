/*
 * Puts the network client through shared scenarios over TCP and WebSocket, branching on the
 * transport wherever the two are expected to behave differently. A test starts a server whose
 * handler drives the far end of the connection, runs script snippets that act on the Lua global
 * "client", then steps frames until the script's "events" or "received" show the outcome. Messages
 * reach the script while frames are stepped or when delivery is resumed, so several tests pause
 * delivery, fill the queue and release it to see exactly what one pass does.
 */
#include <filesystem>
#include <random>

#include "core/logs.h"
#include "core/native_mems.h"
#include "core/scheduling/scheduler.h"
#include "host/lua/stack.h"
#include "host/math/random.h"
#include "loading/login_log.h"
#include "net/base_client.h"
#include "net/fixture.h"
#include "serve/game_server.h"

namespace skiff {
namespace {

using serve::Player;

// Builds a message body that begins with its id in two bytes, low byte first: 1100 is 0x044C, so
// the body starts with 4C 04. A script therefore finds the text from its third byte on.
std::string Body(int id, std::string_view rest = "") {
    return std::string{static_cast<char>(id), static_cast<char>(id >> 8)}.append(rest);
}

// A default-constructed directory iterator is the end of the range. While "/proc/self/fd" is being
// read, the descriptor that reads it is listed too, but it is in each count alike and cancels out
// when two counts are compared.
std::ptrdiff_t CountEntries(const char* folder) {
    return std::distance(std::filesystem::directory_iterator(folder), {});
}

// The parameter is true for WebSocket and false for TCP. The transport is chosen in the
// constructor, before a test body can create a client.
class Transport : public test::NetTest, public testing::WithParamInterface<bool> {
protected:
    Transport() { UseWebSocket(IsWebSocket()); }
    static bool IsWebSocket() { return GetParam(); }

    /// Connects, and waits with delivery paused until all of `bodies` are queued in the client.
    void Queue(const std::vector<std::string>& bodies) {
        std::string stream;
        for (const std::string& body : bodies) stream += Player::Frame(body);
        // Connecting and pausing share one script run, so no frame can deliver a message between
        // them. The handler holds its own copy of the stream and doesn't depend on this function's
        // locals.
        Run("connect({0}) client:SetStopProcess(true)", Serve([=](Player& player) { player.SendBytes(stream); }));
        ASSERT_TRUE(test::AwaitFrames([&] { return CountQueued() == std::ssize(bodies); }));
    }

    // Reads the native client behind the script's global to ask for its queue length. The pop
    // leaves the Lua stack as it was found, which matters because this is polled again and again.
    int CountQueued() {
        lua_State* L = state->Raw();
        lua_getglobal(L, "client");
        const int count = lua::Read<BaseNetClient>(L, -1).GetReadMessageCount();
        lua_pop(L, 1);
        return count;
    }

    /// What the first pass after resuming delivers: TCP makes it at once, WebSocket in the next frame.
    int Resume() {
        Run("client:SetStopProcess(false)");
        if (IsWebSocket()) test::StepFrames();
        return std::stoi(Eval("#received"));
    }
};

// Bool() yields false and true, and the lambda turns them into the suffixes "Tcp" and "WebSocket"
// in the test names.
INSTANTIATE_TEST_SUITE_P(Both, Transport, testing::Bool(),
                         [](const auto& info) { return info.param ? "WebSocket" : "Tcp"; });

// A fifth of the backlog is held between 10 and 200: 30 / 5 = 6 is raised to 10, 100 / 5 = 20
// stands, and 1500 / 5 = 300 is cut to 200. A backlog of 3 is below the lower bound and goes out
// whole.
TEST_P(Transport, APassDeliversAFifthOfTheBacklogWithinBounds) {
    for (const auto& [backlog, delivered] : {std::pair(3, 3), {30, 10}, {100, 20}, {1500, 200}}) {
        Queue(std::vector(backlog, Body(7)));
        EXPECT_EQ(Resume(), delivered);
        Run("client:Disconnect() client:Clear()");
    }
    // With the budget off, the same 1500 messages arrive in a single pass.
    Run("BaseNetClient.SetUseProcessBudgetLimit(false)");
    Queue(std::vector(1500, Body(7)));
    EXPECT_EQ(Resume(), 1500);
}

TEST_P(Transport, OnlyTcpEndsAPassAtAnIdsFirstCap) {
    // The third entry is a lone byte, too short for an id, so it must not count towards the cap of
    // id 5.
    Queue({Body(5), Body(6), "\5", Body(5), Body(5), Body(5), Body(6)});
    // The second call tries to raise the cap from 3 to 100, and the first is expected to stand.
    Run("client:SetReadMsgMaxCount(5, 3) client:SetReadMsgMaxCount(5, 100)");
    // TCP stops after 5, 6, the short body, 5 and 5: that is the third message of id 5. WebSocket
    // delivers all seven.
    EXPECT_EQ(Resume(), IsWebSocket() ? 7 : 5);
    test::StepFrames();
    // Over TCP one more body has come through, the waiting 5, and the last 6 is still queued.
    EXPECT_EQ(Eval("#received"), IsWebSocket() ? "7" : "6");
}

TEST_P(Transport, TheSceneEngineCanHoldBackASceneChange) {
    std::vector<int> asked;
    BaseNetClient::StopSwitch release;
    // The hook's first call keeps the switch it is given and uses it to stop delivery. Once a
    // switch is held, the hook answers false and lets the message pass.
    BaseNetClient::tryStopMsgForLoadScene = [&](int, int sceneId, BaseNetClient::StopSwitch setStop) {
        asked.push_back(sceneId);
        if (release) return false;
        (release = setStop)(true);
        return true;
    };
    using namespace std::string_view_literals;
    WebGLLoginLog::Open();
    // The third body carries scene 42 in four bytes at offset 4. The second has the same id but is
    // only 7 bytes long, so it holds no scene id and goes through without a question. The "sv"
    // suffix keeps the zero bytes, at which a plain literal would be cut.
    Queue({"", Body(1100, "short"), Body(1100, "..\x2A\0\0\0"sv), Body(8)});
    EXPECT_EQ(Resume(), 2);
    test::StepFrames(3);
    EXPECT_EQ(Eval("#received"), "2");

    release(false);
    test::StepFrames();
    EXPECT_EQ(Eval("#received"), "4");
    // The held message is offered to the hook again after the release, hence two questions about
    // the same scene.
    EXPECT_THAT(asked, testing::ElementsAre(42, 42));

    // The pass that is held back never ends in the login log; the one after the release does.
    const std::string content = WebGLLoginLog::GetLogContent(WebGLLoginLog::GetItems());
    WebGLLoginLog::OnGameStop();
    const std::size_t held = content.find("ProcessReadBuffer Start, count=4");
    const std::size_t resumed = content.find("ProcessReadBuffer Start, count=2");
    // A missing "held" line gives npos, which is less than nothing, so this fails. A missing
    // "resumed" line passes here but makes the search for "End!" from that position fail below.
    ASSERT_LT(held, resumed) << content;
    EXPECT_EQ(content.substr(held, resumed - held).find("End!"), std::string::npos) << content;
    EXPECT_NE(content.find("ProcessReadBuffer End!", resumed), std::string::npos) << content;
    EXPECT_EQ(content.find("SetStopProcess: True, 2") != std::string::npos, IsWebSocket()) << content;
}

TEST_P(Transport, EachHandlerHearsEachMessageInTheOrderTheyWereAdded) {
    Queue({Body(1, "a"), Body(2, "b")});
    Run(R"(heard = ""
           for _, name in ipairs{"1", "2"} do
               WebGLSocketNetClient.ListenMessage(client, function(body) heard = heard .. name .. body:sub(3) end)
           end)");
    Resume();
    ASSERT_TRUE(Await("#received == 2"));
    // Both handlers hear "a" before either hears "b". Delivering handler by handler would give
    // "1a1b2a2b" instead.
    EXPECT_EQ(Eval("heard"), "1a2a1b2b");
    Run("client:Disconnect() client:Clear()");
}

using ClientChoice = test::NetTest;

TEST_F(ClientChoice, TheScriptsChooseTheTransportAndTheFirstWebSocketClientIsNoted) {
    WebGLLogs::OnGameStop();  // a new run, which has noted nothing yet
    Run(R"(WebGLSocketNetClient.UseApplicationWebSocket = false
           tcp = WebGLSocketNetClient.CreateNetClient()
           WebGLSocketNetClient.UseApplicationWebSocket = true
           first, second = WebGLSocketNetClient.CreateNetClient(), WebGLSocketNetClient.CreateNetClient())");
    // The presence of ConnectByAddress tells a WebSocket client from a TCP one.
    EXPECT_EQ(Eval("tcp.ConnectByAddress == nil and first.ConnectByAddress ~= nil and second.ConnectByAddress ~= nil"),
              "true");
    EXPECT_EQ(Eval("WebGLSocketNetClient.IsUseWebSocket()"), "true");
    // Two WebSocket clients were created, yet the note appears once.
    EXPECT_EQ(log.Count("不是报错 >> 使用了Websocket"), 1);
    Run("WebGLSocketNetClient.UseApplicationWebSocket = false");
}

// The handler acts in the middle of a pass. After a clear, neither the remaining messages nor the
// listener added later may hear anything, not even the message being handled; after a resume,
// nothing may be lost or delivered twice.
TEST_P(Transport, AHandlerMayClearOrResumeTheClientUnderThePass) {
    for (const std::string_view action : {"client:Clear()", "client:SetStopProcess(false)"}) {
        Queue({Body(1, "a"), Body(2, "b"), Body(3, "c")});
        Run(R"(later = ""
               WebGLSocketNetClient.ListenMessage(client, function(body) later = later .. body:sub(3) end)
               function onMessage() {0} end)",
            action);
        const bool isCleared = action == "client:Clear()";
        EXPECT_EQ(Resume(), isCleared ? 1 : 3);
        std::string later = Eval("later");
        // Resuming inside a handler can start a nested pass, so the later listener may hear "b"
        // and "c" before "a". Sorting checks that each came once, whatever the order.
        std::ranges::sort(later);
        EXPECT_EQ(later, isCleared ? "" : "abc");
        Run("onMessage = nil client:Disconnect() client:Clear()");
    }
}

TEST_P(Transport, ManyMessagesCutAtRandomArriveWholeAndInOrderBothWays) {
    constexpr int kCount = 100000;
    // Echoes each message into one stream and sends random slices of it, so frames and their
    // length prefixes are split and joined at arbitrary points. A slice goes out on about one draw
    // in eight; on the last message the loop runs until the stream is empty. The fixed seed
    // repeats the same sequence of draws.
    const int port = Serve([](Player& player) {
        std::minstd_rand random(1);
        std::string stream;
        for (int i = 1; i <= kCount; ++i) {
            stream += Player::Frame(player.Receive().value_or(""));
            while (!stream.empty() && (i == kCount || random() % 8 == 0)) {
                const std::size_t cut = 1 + random() % stream.size();
                player.SendBytes(std::string_view(stream).substr(0, cut));
                stream.erase(0, cut);
            }
        }
    });
    Run("count = {0} connect({1})", kCount, port);
    ASSERT_TRUE(Await("events == 'up '"));
    // A body can be rebuilt from its number, so each arrival is checked in full and in order. Body
    // 1 is "1" plus 7919 % 300 = 119 bytes, 120 in all; each 20000th has 700000 filler bytes.
    // Emptying "received" keeps the echoes from piling up in memory.
    Run(R"(
        local function body(i) return i .. string.rep(string.char(i % 256), i % 20000 == 0 and 700000 or i * 7919 % 300) end
        arrived = 0
        function onMessage(message)
            arrived, received = arrived + 1, {}
            assert(message == body(arrived), "message " .. arrived)
        end
        for i = 1, count do client:SendMsg(body(i)) end)");
    // Stepping 50 frames inside the condition spares a script evaluation per frame, and a failed
    // assertion ends the wait early.
    ASSERT_TRUE(test::AwaitFrames(
        [&] {
            test::StepFrames(50);
            return Eval("arrived == count") == "true" || HasFailure();
        },
        300));
    // Five bodies, numbers 20000 to 100000, pass 100K. TCP grows from its starting size once, to
    // 700005: the five digits of "20000" plus the filler.
    EXPECT_EQ(log.Count(IsWebSocket() ? "单条协议数据超过100K" : "length too long, 524288 => 700005"),
              IsWebSocket() ? 5 : 1);
}

TEST_P(Transport, ReportsAnUnreachableServerInItsOwnWay) {
    const int port = Serve({});
    // Closing the server leaves a port number on which nothing listens, so the connection is
    // refused.
    server.reset();
    Run("connect({0})", port);
    EXPECT_TRUE(Await(IsWebSocket() ? "events == 'down down '" : "events == 'failed '"));
}

TEST_P(Transport, DisconnectSendsWhatIsQueuedFirst) {
    std::promise<std::string> outcome;
    // The count rises only while each body is exactly the next one expected, so it proves order as
    // well as arrival. The message that the server sends first may lie unread in the client at the
    // close, a state in which a TCP socket can reset the connection and lose data still on its
    // way.
    Run("connect({0})", Serve([&](Player& player) {
            int count = 0;
            player.Send("unread when the client leaves");
            while (player.Receive() == std::string(50000, 'x') + std::to_string(count + 1)) ++count;
            outcome.set_value(Format("{0} {1}", count, player.GetFarewell()));
        }));
    ASSERT_TRUE(Await("events == 'up '"));
    Run("for i = 1, 200 do client:SendMsg(string.rep('x', 50000) .. i) end client:Disconnect()");
    EXPECT_TRUE(Await("events == 'up down '"));
    EXPECT_EQ(outcome.get_future().get(), IsWebSocket() ? "200 1000 Normal Closure" : "200 ");
    EXPECT_TRUE(log.Has(Format("Disconnect, ws://127.0.0.1:{0} True", server->GetPort())));
}

// A body too short to hold its id is still the script's to send; the log names no id that was never there.
TEST_P(Transport, SendsABodyTooShortForItsIdAndLogsItsIdAsZero) {
    WebGLLoginLog::Open();
    std::promise<std::string> arrived;
    Run("connect({0})", Serve([&](Player& player) { arrived.set_value(player.Receive().value_or("none")); }));
    ASSERT_TRUE(Await("events == 'up '"));
    Run("client:SendMsg('x')");
    // The frames go on meanwhile: a transport may finish its writes in them.
    std::future<std::string> body = arrived.get_future();
    // Polling with a zero timeout keeps frames running, where a blocking get() would stall them.
    ASSERT_TRUE(test::AwaitFrames([&] { return body.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(body.get(), "x");
    const std::string content = WebGLLoginLog::GetLogContent(WebGLLoginLog::GetItems());
    WebGLLoginLog::OnGameStop();
    EXPECT_NE(content.find("SendMsg, id= 0"), std::string::npos) << content;
}

TEST_P(Transport, DisconnectAbandonsAnAttemptToConnect) {
    // A server that never answers the handshake keeps the attempt unfinished: one that answered could open the
    // connection on the network thread before the script's disconnect, which then says goodbye to an open one.
    serve::Listener silent(0, [](serve::Connection& connection) { connection.WaitForHangUp(); });
    Run("connect({0}) client:Disconnect()", silent.GetPort());
    // Frames go on for a while so that a late callback from the abandoned attempt would show up in
    // "events".
    test::StepFramesFor(0.3);
    EXPECT_EQ(Eval("events"), IsWebSocket() ? "down " : "");
    EXPECT_EQ(log.Has("StatusCode: Normal, Reason: Normal Closure"), IsWebSocket());
    // A TCP attempt has no socket until its host name has resolved; a WebSocket's connection is made at once.
    EXPECT_TRUE(log.Has(Format("Disconnect, ws://127.0.0.1:{0} {1}", silent.GetPort(), IsWebSocket())));
}

TEST_P(Transport, ABrokenStreamEndsTheConnectionWithoutAPartialMessage) {
    // The prefixes are read low byte first. The first declares 2147483647 bytes, the largest
    // length allowed, and never delivers them; the second declares 0x80010101, which is over the
    // limit. The order matters: nothing here clears the log, and the first case expects no message
    // about the limit.
    const std::pair<std::string, bool> cases[] = {{"\xFF\xFF\xFF\x7Fpart", true}, {"\x01\x01\x01\x80part", false}};
    for (const auto& [bytes, isReset] : cases) {
        Run("connect({0})", Serve([bytes = bytes, isReset = isReset](Player& player) {
                // The server resets only after hearing from the client, which speaks once "whole"
                // has arrived; an earlier reset could discard that message.
                player.SendBytes(Player::Frame("whole") + bytes);
                if (isReset && player.Receive()) player.GetConnection().Reset();
            }));
        ASSERT_TRUE(Await("#received == 1"));
        if (isReset) Run("client:SendMsg('now')");
        EXPECT_TRUE(Await(IsWebSocket() && isReset ? "events == 'up down down '" : "events == 'up down '"));
        EXPECT_EQ(Eval("table.concat(received)"), "whole");
        // The total stays under 4 MiB, so a declared length of 2 GiB must not be reserved in
        // advance.
        EXPECT_LT(NativeMems::totalSize, 4 << 20);
        EXPECT_EQ(log.Has("longer than 2147483647 bytes, the most that one may hold"), !isReset);
    }
}

TEST_P(Transport, ASecondConnectLeavesOneConnection) {
    serve::GameServer game;
    Run(R"(connect({0})
           client:Connect("localhost", {0}, false, function(isUp) events = events .. "second " .. tostring(isUp) .. " " end))",
        game.GetPort());
    // Over WebSocket the second attempt takes the place of the first, whose callback stays silent.
    // Over TCP the second is turned down at once and the first goes on to open.
    EXPECT_TRUE(Await(IsWebSocket() ? "events == 'second true '" : "events == 'second false up '"));

    Run(R"(client:SendMsg("\1\0\0\0Ada") client:SendMsg("\3\0\0\0你好"))");
    ASSERT_TRUE(Await("#received == 2"));
    EXPECT_EQ(Eval("received[1]:sub(5) .. received[2]:sub(5)"), "1Ada\n你好");
    EXPECT_EQ(game.GetReceived().back().isOverWebSocket, IsWebSocket());
}

TEST_P(Transport, LeavesNothingBehindWhenStoppedAtRandomMoments) {
    const int port = Serve([](Player& player) {
        for (int i = 0; i < 50; ++i) player.Send("news");
    });
    // Replaces the whole script state under whatever the network is doing. The transport has to be
    // chosen again because that choice is held in the script state.
    const auto restart = [&] {
        SRPScheduler::Instance().Dispose();
        OpenLua();
        SRPScheduler::Instance().Initialize();
        UseWebSocket(IsWebSocket());
    };
    // The server's socket and thread, the two ends of a connection, and the thread that serves it.
    constexpr int kServerAndConnectionEntries = 5;
    const auto countOpen = [] { return CountEntries("/proc/self/fd") + CountEntries("/proc/self/task"); };

    // The first connection starts the threads that stay.
    Run("connect({0})", port);
    ASSERT_TRUE(Await("#received == 50"));
    const std::ptrdiff_t withOneConnection = countOpen();

    Random::Seed(3);
    // Each round stops at a random moment within about 6 ms. Ending 0 disconnects and clears, 1
    // disconnects and restarts, 2 leaves the client for the next round's connect to replace, and 3
    // restarts with no goodbye.
    for (int round = 0; round < 150; ++round) {
        Run("connect({0})", port);
        test::StepFramesFor(Random::Range(0.0f, 0.006f));
        const int ending = Random::Range(0, 4);
        if (ending < 2) Run("client:SendMsg('bye') client:Disconnect()");
        if (ending == 0) Run("client:Clear()");
        if (ending % 2 == 1) restart();
    }
    restart();
    server.reset();
    // With the server gone, its five entries must be missing from the baseline too. Threads and
    // sockets end in their own time, hence the wait.
    EXPECT_TRUE(test::AwaitFrames([&] { return countOpen() <= withOneConnection - kServerAndConnectionEntries; }, 10));
    EXPECT_EQ(NativeMems::totalCount, 0);
}

}  // namespace
}  // namespace skiff
