/*
 * Checks what is particular to the WebSocket client: certificates, close statuses, broken streams,
 * and the gap between what the network thread knows and what the main thread has been told. Some
 * tests talk to a separate Python server, others to an in-process handler, and one calls the
 * socket's listener methods directly. Socket events are queued and reach their handlers as frames
 * are stepped, so a test can hold them back by sleeping instead of stepping.
 */
#include "net/web_socket.h"

#include <atomic>
#include <future>
#include <thread>

#include "core/game_engine_state.h"
#include "core/system_infos.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/cpu_profile.h"
#include "devtools/profiling/recorders/socket_profile.h"
#include "host/base/files.h"
#include "host/http/request.h"
#include "net/fixture.h"
#include "platform/channel_agent.h"
#include "support/certificate.h"
#include "support/paths.h"

namespace skiff {
namespace {

// Runs a Python WebSocket server as a child process for the lifetime of the object. The script
// writes its port to standard output, which the shell redirects into a file in a temporary folder.
class IndependentServer {
public:
    explicit IndependentServer(const test::Certificate* certificate = nullptr, bool isCut = false) {
        // The arguments are an optional "--cut" and, for TLS, the quoted paths of the certificate
        // and its key. Without a certificate the server is started plain.
        const std::string tls =
            Format("{0} {1}", isCut ? "--cut" : "",
                   certificate ? Format("'{0}' '{1}'", certificate->GetPath(), certificate->GetKeyPath()) : "");
        const std::string script = test::SourcePath("tests/net/independent_server.py");
        // Debian's own interpreter is the one that sees Debian's packages.
        process =
            popen(Format("/usr/bin/python3 '{0}' {1} >'{2}' 2>/dev/null", script, tls, folder / "port").c_str(), "we");
        // The file may not exist yet or may hold only part of the number. The trailing newline
        // shows that the port is complete, so GetPort cannot read "51" out of "51234".
        EXPECT_TRUE(
            test::AwaitFrames([&] { return host::ReadTextFile(folder / "port").value_or("").ends_with('\n'); }));
    }
    // pclose closes the pipe to the child's standard input and then blocks until the child has
    // exited.
    ~IndependentServer() { pclose(process); }

    int GetPort() const { return std::stoi(host::ReadTextFile(folder / "port").value()); }

private:
    // Members are destroyed after the destructor's body, so the folder outlives the process that
    // writes into it.
    test::TempFolder folder;
    FILE* process;
};

class WebSocketTest : public test::NetTest {
protected:
    WebSocketTest() { UseWebSocket(true); }

    // Holds one full conversation: two messages come in, the first 200000 bytes long and the
    // second "hello", then "bye" goes out and the server closes with status Away. "isWss" is
    // pasted into the script as a Lua literal. The log is cleared first so that an earlier
    // conversation cannot satisfy the last check.
    void Converse(int port, std::string_view isWss) {
        log.Clear();
        Run("connect({0}, 'localhost', {1})", port, isWss);
        ASSERT_TRUE(Await("#received == 2"));
        EXPECT_EQ(Eval("#received[1] .. received[2]"), "200000hello");
        Run("client:SendMsg('bye')");
        EXPECT_TRUE(Await("events == 'up down '"));
        EXPECT_TRUE(log.Has("StatusCode: Away, Reason: going away"));
    }

    // A failed handshake tells the disconnect listener twice and never reports "up". The log line
    // separates a rejected certificate from other failures.
    void ExpectRefusal(int port) {
        log.Clear();
        Run("connect({0}, 'localhost', true)", port);
        EXPECT_TRUE(Await("events == 'down down '"));
        EXPECT_TRUE(log.Has("ConnectTask: certificate verify failed"));
    }
};

TEST_F(WebSocketTest, TalksToAnIndependentServer) {
    // The temporary server lives until the end of this full expression, so it keeps running
    // throughout the conversation.
    Converse(IndependentServer().GetPort(), "false");
    // The total fits the two received frames, each with its four-byte length: 200004 + 9 = 200013.
    // The "bye" that was sent is not in it.
    EXPECT_EQ(Eval("BaseNetClient.totalTransportSize"), "200013");
}

TEST_F(WebSocketTest, NeedsATrustedCertificateForTheRightName) {
    const test::Certificate genuine("DNS:localhost"), misnamed("DNS:other.invalid");
    const IndependentServer honest(&genuine), impostor(&misnamed);
    // The name is right here, but the certificate is not yet among the trusted ones.
    ExpectRefusal(honest.GetPort());
    host::Http::SetCaFile(genuine.GetPath());
    Converse(honest.GetPort(), "true");
    // Now the second server's certificate is itself trusted, so the name, which is not
    // "localhost", is the only ground left for refusing it.
    host::Http::SetCaFile(misnamed.GetPath());
    ExpectRefusal(impostor.GetPort());
}

TEST_F(WebSocketTest, ASocketCutInTheMiddleOfAMessageIsAFailedReceiveOverEitherTransport) {
    const test::Certificate certificate("DNS:localhost");
    // The CA file is a process-wide setting, so the earlier one is kept and put back at the end
    // for the tests that follow.
    const std::string trusted = host::Http::GetCaFile();
    host::Http::SetCaFile(certificate.GetPath());
    for (const bool isWss : {false, true}) {
        SCOPED_TRACE(isWss ? "wss" : "ws");
        const IndependentServer cutting(isWss ? &certificate : nullptr, true);
        log.Clear();
        Run("connect({0}, 'localhost', {1})", cutting.GetPort(), isWss ? "true" : "false");
        // The error and the close each tell the disconnect listener, as for any failed receive.
        EXPECT_TRUE(Await("events == 'up down down '")) << testing::PrintToString(log.GetLines());
        // The message that arrived whole is kept, and nothing of the one that was cut reaches the
        // script.
        EXPECT_EQ(Eval("#received .. received[1]"), "1whole");
        EXPECT_TRUE(log.Has("ReceiveTask: "));
        EXPECT_FALSE(log.Has("StatusCode: Normal"));
    }
    host::Http::SetCaFile(trusted);
}

TEST_F(WebSocketTest, AFrameDeclaredOverTheLimitEndsTheConnectionThoughThePeerNeverAnswersTheClose) {
    // The header alone declares 2^31 + 8 bytes, past the most that a message may hold; the peer then reads what comes
    // and never answers the close.
    constexpr uint64_t kDeclared = (uint64_t{1} << 31) + 8;
    // 0x82 marks a final binary frame, and 0x7f says that a 64-bit length follows. The loop
    // appends that length high byte first: 00 00 00 00 80 00 00 08.
    std::string header = "\x82\x7f";
    for (int shift = 56; shift >= 0; shift -= 8) header += static_cast<char>(kDeclared >> shift);
    // Writes to the raw connection, since the player's own framing would declare the true length.
    // The empty loop reads until the client hangs up and leaves the close frame unanswered.
    Run("connect({0})", Serve([&](serve::Player& player) {
            player.GetConnection().Write(header + "part");
            for (char byte; player.GetConnection().Read(&byte, 1) > 0;) {
            }
        }));
    EXPECT_TRUE(Await("events == 'up down down '"));
    // The limit counts the four-byte prefix as well: 2147483647 + 4 = 2147483651, which the
    // declared 2147483656 exceeds.
    EXPECT_TRUE(log.Has("a message longer than 2147483651 bytes, the most that one may hold"));
}

TEST_F(WebSocketTest, TheAccessCodeGuardsConnectButNotConnectByAddress) {
    const int port = Serve([](serve::Player&) {});
    SystemInfos::s_Web = true;
    WebGLChannelAgent::platSetting.Assign("accessCode=2468");
    // The code is required but has not been entered, so Connect returns without making a socket.
    Run("create() client.isUseDebugPassWordInWeb = true client:Connect('127.0.0.1', {0}, false, onConnect)", port);
    EXPECT_EQ(Eval("client.socket"), "nil");

    Run("client:ConnectByAddress('ws://127.0.0.1:{0}/gate?zone=1', onConnect)", port);
    EXPECT_TRUE(Await("events == 'up '"));
    // Once the entered password equals the configured code, the same call goes through. "events"
    // is not reset between these steps, so each expectation includes the earlier entries.
    gameEngineState.debugPassword = "2468";
    Run("client:Connect('127.0.0.1', {0}, false, onConnect)", port);
    EXPECT_TRUE(Await("events == 'up up '"));

    // The doubled backslashes leave the escapes for Lua to turn into a real line break. Such an
    // address must fail rather than add a header line to the handshake request.
    Run("client:ConnectByAddress('ws://127.0.0.1:{0}/\\r\\nInjected: header', onConnect)", port);
    EXPECT_TRUE(Await("events == 'up up down down '"));
}

TEST_F(WebSocketTest, AConnectionThatAScriptReplacesIsClosed) {
    std::atomic<bool> isEnded = false;
    // The flag is set only after a conversation that began with "hello" has ended; a connection
    // that opens otherwise returns early and leaves it false.
    server.emplace(0, [&](serve::Connection& connection) {
        serve::Player player(connection);
        if (player.Receive() != "hello") return;
        while (player.Receive()) {
        }
        isEnded = true;
    });
    Run("connect({0})", server->GetPort());
    ASSERT_TRUE(Await("events == 'up '"));
    // Once the client has let go of it, nothing else could ever end that connection.
    Run("client.socket = nil");
    EXPECT_TRUE(test::AwaitFrames([&] { return isEnded.load(); }, 10));
    // The close that comes in afterwards must not put the old socket back on the client.
    EXPECT_EQ(Eval("client.socket"), "nil");
}

TEST_F(WebSocketTest, AConnectionClearedBeforeTheMainThreadHeardThatItOpenedNeverCallsBack) {
    std::atomic<bool> isAccepted = false;
    std::promise<std::string> farewell;
    server.emplace(0, [&](serve::Connection& connection) {
        serve::Player player(connection);
        isAccepted = true;
        while (player.Receive()) {
        }
        farewell.set_value(player.GetFarewell());
    });
    Run("connect({0})", server->GetPort());
    // Sleeping instead of stepping frames keeps the open event undelivered. The loop waits up to
    // 500 x 10 ms = 5 s for the server's side, and the further 300 ms give the client's network
    // thread time to see the connection open.
    for (int i = 0; i < 500 && !isAccepted; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(isAccepted);
    Run("client:Disconnect() client:Clear()");
    std::future<std::string> said = farewell.get_future();
    EXPECT_TRUE(test::AwaitFrames([&] { return said.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    // The connection was already open on the network thread, so the server still gets a proper
    // goodbye.
    EXPECT_EQ(said.get(), "1000 Normal Closure");
    // More frames run so that a stray callback would have its chance to appear.
    test::StepFramesFor(0.2);
    EXPECT_EQ(Eval("events"), "");
}

TEST_F(WebSocketTest, SaysWhenItHasNoConnectionToSendOnAndNamesTheCloseStatusToTheRecorder) {
    WebGLProfiles::OpenProfile();
    WebGLProfiles::GetProfile<WebGLSocketProfile>().Start();
    // No connection exists yet, so the send is reported in the log.
    Run("create() client:SendMsg('early')");
    EXPECT_TRUE(log.Has("[WebSocketNetClient] SendMsg BigBug!!!"));
    const int port = Serve([](serve::Player&) {});
    Run("connect({0})", port);
    ASSERT_TRUE(Await("events == 'up '"));
    Run("client:Disconnect()");
    ASSERT_TRUE(Await("events == 'up down '"));

    const std::string report = WebGLSocketProfile::BuildReport();
    WebGLProfiles::OnGameStop();
    EXPECT_NE(report.find(Format("Socket已断开: ws://127.0.0.1:{0}, Normal, ", port)), std::string::npos) << report;
}

TEST_F(WebSocketTest, DeliversABodyOverOneHundredKibibytesAndSaysHowLargeItWas) {
    // The limit is 102400 bytes. The first body is 2 + 102398 = 102400, exactly at the limit and
    // without a warning; the second is one byte longer and gets one. The explicit length 2 keeps
    // the zero byte of each id.
    constexpr int kLimit = 100 * 1024;
    const int port = Serve([](serve::Player& player) {
        // Message ids 7 and 8, each body its id's two bytes first.
        player.Send(std::string("\7\0", 2).append(kLimit - 2, 'a'));
        player.Send(std::string("\10\0", 2).append(kLimit - 1, 'b'));
    });
    Run("connect({0})", port);
    ASSERT_TRUE(Await("#received == 2"));
    EXPECT_EQ(Eval("#received[1] .. ' ' .. #received[2]"), "102400 102401");
    EXPECT_EQ(log.Count("单条协议数据超过100K"), 1);
    // The size is given in whole kibibytes: 102401 / 1024 is logged as 100.
    EXPECT_TRUE(log.Has("单条协议数据超过100K, 需要处理！ msgId=8, size=100kb"));
}

TEST_F(WebSocketTest, TellsTheRecorderOfACloseThatEndsAfterTheClientWasCleared) {
    WebGLProfiles::OpenProfile();
    WebGLProfiles::GetProfile<WebGLSocketProfile>().Start();
    const int port = Serve([](serve::Player&) {});
    Run("connect({0})", port);
    ASSERT_TRUE(Await("events == 'up '"));
    // A script's usual end: the close that it asks for is answered after the client has let go of the connection.
    Run("client:Disconnect() client:Clear()");
    // The log line shows that the close has completed, so the report is built after the recorder
    // could hear of it.
    EXPECT_TRUE(test::AwaitFrames([&] { return log.Has("StatusCode: Normal"); }));

    const std::string report = WebGLSocketProfile::BuildReport();
    WebGLProfiles::OnGameStop();
    EXPECT_NE(report.find(Format("Socket已断开: ws://127.0.0.1:{0}, Normal, ", port)), std::string::npos) << report;
    // The script hears nothing of the close, because its client was cleared; only the recorder is
    // told.
    EXPECT_EQ(Eval("events"), "up ");
}

TEST_F(WebSocketTest, TimesEveryFrameOfItsDeliveryEvenWithNothingToDeliver) {
    const int port = Serve([](serve::Player&) {});
    Run("connect({0})", port);
    ASSERT_TRUE(Await("events == 'up '"));
    WebGLProfiles::OpenProfile();
    auto& cpu = WebGLProfiles::GetProfile<WebGLCpuProfile>();
    cpu.Start();
    int frames = 0;
    // The condition holds on its fourth evaluation, which leaves at least three frames in between,
    // one for each record required below.
    EXPECT_TRUE(test::AwaitFrames([&] { return ++frames > 3; }));
    const int records = cpu.GetRecordCount();
    WebGLProfiles::OnGameStop();
    EXPECT_GE(records, 3);
}

// Driven through the calls that the host makes, with no connection behind them, so that each comes exactly when the
// case needs it.
TEST_F(WebSocketTest, AReceiveThatFailsWhileItsCloseWaitsIsAnErrorButNoneFollowsACloseWhileConnecting) {
    const struct {
        const char* what;
        bool isOpened;
        const char* events;
    } cases[] = {
        // The close waits behind a send that is still going out when the connection breaks.
        {"open", true, "open error(ReceiveTask: reset) close(1006, ReceiveTask: reset) "},
        // Closing abandons the attempt; the read that the abort interrupts is no error.
        {"connecting", false, "close(1000, Normal Closure) "},
    };
    for (const auto& [what, isOpened, events] : cases) {
        SCOPED_TRACE(what);
        // The empty weak pointer means that there is no receive buffer, which these cases never
        // need.
        const auto socket = std::make_shared<WebSocket>("ws://127.0.0.1:1/", std::weak_ptr<ReceiveBuffer>());
        std::string seen;
        socket->OnOpen.Add([&] { seen += "open "; });
        socket->OnError.Add([&](std::string_view message) { seen += Format("error({0}) ", message); });
        socket->OnClose.Add(
            [&](const CloseEventArgs& args) { seen += Format("close({0}, {1}) ", args.Code, args.Reason); });
        // Calling through the host's interface stands in for the network thread. What it reports
        // is queued, and the handlers run in the frame stepped afterwards.
        host::WebSocketClient::Listener& listener = *socket;
        if (isOpened) {
            listener.OnOpened();
            test::StepFrames(1);
            socket->SendAsync(AsBytes("going out"));
        }
        // In the first case a send is still pending, so the close has to wait behind it. In the
        // second nothing was opened, so the close settles the outcome and the failure after it
        // changes nothing.
        socket->CloseAsync();
        listener.OnReceiveFailed("reset");
        test::StepFrames(1);
        EXPECT_EQ(seen, events);
    }
}

TEST_F(WebSocketTest, SendsAndClosesOnceTheSocketIsOpenThoughTheMainThreadHasNotHeardSoYet) {
    std::atomic<bool> isAccepted = false;
    std::promise<std::string> heard;
    server.emplace(0, [&](serve::Connection& connection) {
        serve::Player player(connection);
        isAccepted = true;
        const std::string early = player.Receive().value_or("none");
        while (player.Receive()) {
        }
        heard.set_value(Format("{0} {1}", early, player.GetFarewell()));
    });
    const auto socket =
        std::make_shared<WebSocket>(Format("ws://127.0.0.1:{0}/", server->GetPort()), std::weak_ptr<ReceiveBuffer>());
    std::string seen;
    socket->OnOpen.Add([&] { seen += "open "; });
    socket->OnClose.Add(
        [&](const CloseEventArgs& args) { seen += Format("close({0}, {1}) ", args.Code, args.Reason); });
    // The handlers are attached before the attempt begins, so no event can be missed.
    socket->ConnectAsync();
    // No frame runs meanwhile, so the open event waits in the main thread's queue.
    for (int i = 0; i < 500 && !isAccepted; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(isAccepted);
    EXPECT_EQ(seen, "");
    // The state is already open on the socket itself, although "seen" shows that the event has not
    // been delivered.
    EXPECT_TRUE(socket->GetIsOpening());
    // Both calls are made before the open event is handled. The server must receive the message
    // first and the goodbye after it, so neither call may be dropped or wait for the main thread.
    socket->SendAsync(AsBytes("early"));
    socket->CloseAsync();
    std::future<std::string> farewell = heard.get_future();
    EXPECT_TRUE(
        test::AwaitFrames([&] { return farewell.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(farewell.get(), "early 1000 Normal Closure");
    // "open " does not end in a parenthesis, so this waits for the close entry and not merely for
    // the first event.
    EXPECT_TRUE(test::AwaitFrames([&] { return !seen.empty() && seen.ends_with(") "); }));
    EXPECT_EQ(seen, "open close(1000, Normal Closure) ");
    EXPECT_FALSE(socket->GetIsOpening());
}

}  // namespace
}  // namespace skiff
