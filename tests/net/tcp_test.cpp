#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include "core/native_mems.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/socket_profile.h"
#include "net/fixture.h"
#include "net/tcp_client.h"
#include "support/allocations.h"

namespace skiff {
namespace {

using Tcp = test::NetTest;

TEST_F(Tcp, ConnectsAgainAfterAFailedResolutionAndDeliversAfterTheEnd) {
    const int port = Serve([](serve::Player& player) {
        for (int i = 0; i < 30; ++i) player.Send("last words");
        player.Receive();
        shutdown(player.GetConnection().GetSocket(), SHUT_WR);
    });
    Run("connect(-1)");
    ASSERT_TRUE(Await("events == 'failed '"));
    // The socket's thread logs, and its lines are delivered as the next frame begins.
    test::StepFrames();
    EXPECT_TRUE(log.Has("can not resolve DNS"));

    Run("client:SetStopProcess(true) client:Connect('localhost', {0}, true, onConnect)", port);
    ASSERT_TRUE(Await("events == 'failed up '"));
    Run("client:SendMsg('go')");
    ASSERT_TRUE(Await("events == 'failed up down '"));
    Run("client:SetStopProcess(false) client:SendMsg('too late')");
    EXPECT_TRUE(Await("#received == 30 and events == 'failed up down down '"));
}

TEST_F(Tcp, WarnsOfLongBacklogsAndAllocatesNothingInSteadyTraffic) {
    const int port = Serve([](serve::Player& player) {
        while (const auto body = player.Receive()) player.Send(*body);
    });
    const std::shared_ptr<NetClient> client = NetClient::Create();
    int echoes = 0;
    bool isUp = false;
    std::vector<int> writeWarnings, readWarnings;
    client->ReceiveEvent.Add([&](ByteSpan) { ++echoes; });
    // Told before the message that found the backlog long joins it.
    client->OnWriteCountWarningEvent = [&](int count) {
        writeWarnings.push_back(count);
        writeWarnings.push_back(client->GetWriteMessageCount());
    };
    client->OnReadCountWarningEvent = [&](int count) { readWarnings.push_back(count); };
    client->Connect("127.0.0.1", port, false, [&](bool isSucc) { isUp = isSucc; });
    ASSERT_TRUE(test::AwaitFrames([&] { return isUp; }));
    client->StartReceive();

    client->SetStopProcess(true);
    for (int i = 0; i <= 2500; ++i) client->SendMsg(AsBytes("hello"));
    ASSERT_TRUE(test::AwaitFrames([&] { return client->GetReadMessageCount() == 2500; }));
    client->SetStopProcess(false);
    EXPECT_EQ(writeWarnings.at(0), 100);
    EXPECT_EQ(writeWarnings.at(1), 100);
    EXPECT_THAT(readWarnings, testing::ElementsAre(2300));
    ASSERT_TRUE(test::AwaitFrames([&] { return echoes == 2500; }));

    const auto exchange = [&] {
        for (int round = 0; round < 200; ++round) {
            const int expected = echoes + 5;
            for (int i = 0; i < 5; ++i) client->SendMsg(AsBytes("steady"));
            test::AwaitFrames([&] { return echoes == expected; });
        }
    };
    exchange();
    EXPECT_EQ(test::CountAllocations(exchange), 0);
}

TEST_F(Tcp, MakesItsMessageBufferInItsFirstFrameAndGivesItBackWhenCleared) {
    NativeMems::isDebug = true;
    const auto socketBuffers = [&] {
        log.Clear();
        NativeMems::DebugMemInfo();
        for (const std::string& line : log.GetLines())
            if (line.find("[SocketBuffer]") != std::string::npos) return line;
        return std::string();
    };
    const std::string before = socketBuffers();
    const std::shared_ptr<NetClient> client = NetClient::Create();
    test::StepFrames(1);
    const std::string made = socketBuffers();
    client->Clear();
    const std::string cleared = socketBuffers();
    NativeMems::isDebug = false;
    EXPECT_NE(made, before);
    EXPECT_EQ(cleared, before);
}

TEST_F(Tcp, MakesRoomForASceneChangeThatTheSceneEngineHoldsBack) {
    BaseNetClient::StopSwitch release;
    BaseNetClient::tryStopMsgForLoadScene = [&](int, int, BaseNetClient::StopSwitch setStop) {
        if (release) return false;
        (release = setStop)(true);
        return true;
    };
    // Message 1100 for scene 42, longer than the buffer that delivery starts with.
    using namespace std::string_view_literals;
    const std::string body = std::string("\x4C\x04..\x2A\0\0\0"sv) + std::string(600000, 'x');
    Run("connect({0})", Serve([&](serve::Player& player) { player.SendBytes(serve::Player::Frame(body)); }));
    ASSERT_TRUE(Await("events == 'up '"));
    const std::string grown = "[NetClient] ProcessReadBuffer, receiveBuffer length too long, 524288 => 600008";
    EXPECT_TRUE(test::AwaitFrames([&] { return log.Has(grown); }));
    EXPECT_EQ(Eval("#received"), "0");

    release(false);
    EXPECT_EQ(Eval("#received"), "1");
    EXPECT_EQ(log.Count(grown), 1);
    BaseNetClient::tryStopMsgForLoadScene = nullptr;
}

TEST_F(Tcp, TellsTheSocketRecorderWhyEachConnectionEnded) {
    WebGLProfiles::OpenProfile();
    WebGLProfiles::GetProfile<WebGLSocketProfile>().Start();
    Run("create() client:SendMsg('early')");
    ASSERT_TRUE(Await("events == 'down '"));
    Run("create() client:StartReceive()");
    ASSERT_TRUE(Await("events == 'down '"));
    // A name that resolves to nothing never asks to connect.
    Run("connect(-1)");
    ASSERT_TRUE(Await("events == 'failed '"));
    // Only the connect callback hears of a refused connection.
    const int refusingPort = Serve({});
    server.reset();
    Run("connect({0})", refusingPort);
    ASSERT_TRUE(Await("events == 'failed '"));

    const int port = Serve([](serve::Player&) {});
    Run("connect({0})", port);
    ASSERT_TRUE(Await("events == 'up '"));
    // A second connect is refused at once, and the connection that stands keeps its own address.
    Run("client:Connect('127.0.0.2', 9, true, onConnect)");
    ASSERT_EQ(Eval("events"), "up failed ");
    // A send counts its whole frame: 130 bytes come to 0.13 KiB, where the body alone would give 0.12.
    Run("client:SendMsg(string.rep('z', 126)) client:Disconnect()");
    ASSERT_TRUE(Await("events == 'up failed down '"));

    // The address names the scheme that the script asked for, though the socket is plain.
    const int closingPort = Serve([](serve::Player& player) { shutdown(player.GetConnection().GetSocket(), SHUT_WR); });
    Run("connect({0}, nil, true)", closingPort);
    ASSERT_TRUE(Await("events == 'up down '"));

    const std::string report = WebGLSocketProfile::BuildReport();
    EXPECT_NE(WebGLSocketProfile::BuildMsgReport().find("\n31354, Send, 1, 0.13, 0.13\n"), std::string::npos)
        << WebGLSocketProfile::BuildMsgReport();
    WebGLProfiles::OnGameStop();
    EXPECT_EQ(report.find(Format("Socket错误: ws://127.0.0.1:{0}", refusingPort)), std::string::npos) << report;
    EXPECT_EQ(report.find("ws://127.0.0.1:-1"), std::string::npos) << report;
    EXPECT_EQ(report.find("127.0.0.2"), std::string::npos) << report;
    for (const std::string& event :
         {std::string("主动断开Socket:  Socket Is Not Connect, 65002"),
          std::string("Socket错误: , [NetClient]Socket receive: the socket is not connected, 65004"),
          std::string("主动断开Socket:  [NetClient]Socket receive: the socket is not connected, 65002"),
          Format("主动断开Socket: ws://127.0.0.1:{0} DisConnect, 65002", port),
          Format("Socket错误: wss://127.0.0.1:{0}, Socket receive: length小于0, 65004", closingPort),
          Format("主动断开Socket: wss://127.0.0.1:{0} , 65002", closingPort)}) {
        EXPECT_NE(report.find(event), std::string::npos) << event << "\n" << report;
    }
}

/// A send before the connection is up ends the attempt: the script hears of the end, never of a connection.
TEST_F(Tcp, ASendWhileItConnectsAbandonsTheAttemptAndSaysSo) {
    Run("connect({0}) client:SendMsg('early')", Serve([](serve::Player&) {}));
    EXPECT_EQ(Eval("events"), "down ");
    test::StepFramesFor(0.3);
    EXPECT_EQ(Eval("events"), "down ");
    EXPECT_TRUE(log.Has("[NetClient]Connect Disposed: the socket was closed while it connected"));
}

/// With every descriptor taken, no socket can be made for the address: the attempt fails before it begins, and the
/// client, which never got a socket, may try again.
TEST_F(Tcp, SaysWhenItGetsNoSocketToConnectWithAndMayTryAgain) {
    const int port = Serve([](serve::Player&) {});
    // The socket thread and the resolver's thread each take descriptors when the process makes its first connection:
    // one is made first, and kept, so that what lacks a descriptor later is only the new socket.
    Run("connect({0})", port);
    ASSERT_TRUE(Await("events == 'up '"));
    Run("first = client");
    int firstFree = 0;
    while (fcntl(firstFree, F_GETFD) != -1) ++firstFree;
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit lowered{static_cast<rlim_t>(firstFree), limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    Run("connect({0})", port);
    const bool isRefused = Await("events == 'failed '");
    setrlimit(RLIMIT_NOFILE, &limit);
    ASSERT_TRUE(isRefused);
    test::StepFrames();
    EXPECT_TRUE(log.Has("[NetClient]Connect failed: "));
    EXPECT_FALSE(log.Has("[NetClient]Connect Error"));

    Run("client:Disconnect() client:Connect('127.0.0.1', {0}, false, onConnect)", port);
    EXPECT_TRUE(log.Has(Format("[NetClient] Disconnect, ws://127.0.0.1:{0} False", port)));
    EXPECT_TRUE(Await("events == 'failed up '"));
}

}  // namespace
}  // namespace skiff
