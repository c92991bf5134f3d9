/*
 * Times the delivery of a flood of small socket messages to a Lua function, once through the
 * client's network class and once through a bare receive loop. A local server answers each "go"
 * with the same prepared flood, and both sides call the same global `handler` in one Lua state.
 * The floor runs first and closes its socket before the client connects.
 */
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/scheduling/scheduler.h"
#include "harness.h"
#include "host/base/format.h"
#include "host/lua/binding.h"
#include "serve/player.h"

namespace skiff {
void BindNet(lua::State& state);
}

namespace skiff::bench {
namespace {

constexpr int kMessages = 500000;
constexpr int kMessagesPerWrite = 500;
constexpr std::size_t kBodySize = 100;
constexpr int kRuns = 9;

void Run(lua::State& state, std::string_view code) {
    if (const auto failure = state.DoString(code, "bench")) throw std::runtime_error(failure->message);
}

/// Answers each message with `kMessages` of its own. Bodies differ, since Lua copies no string that it already has.
void Flood(serve::Connection& connection) {
    // The flood is framed once a connection, before the first request is answered, so later rounds
    // pay for sending alone. It makes 1000 writes of 500 messages: message 1234 goes into
    // writes[2], its number padded with spaces to 100 bytes.
    std::vector<std::string> writes(kMessages / kMessagesPerWrite);
    for (int i = 0; i < kMessages; ++i)
        writes[i / kMessagesPerWrite] += serve::Player::Frame(Format("{0:<{1}}", i, kBodySize));
    serve::Player player(connection);
    while (player.Receive()) {
        for (const std::string& bytes : writes) player.SendBytes(bytes);
    }
}

double MeasureFloor(lua_State* L, int port) {
    const int peer = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address{AF_INET, htons(static_cast<uint16_t>(port)), {htonl(INADDR_LOOPBACK)}};
    if (connect(peer, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        throw std::runtime_error("no server");

    // A mebibyte holds about 10,000 frames of 104 bytes, the four of the length included, so one
    // recv can bring many messages.
    std::vector<char> buffer(1 << 20);
    lua_getglobal(L, "handler");
    const double milliseconds = MedianMilliseconds(kRuns, [&] {
        const std::string request = serve::Player::Frame("go");
        send(peer, request.data(), request.size(), 0);
        std::size_t filled = 0;
        for (int delivered = 0; delivered < kMessages;) {
            filled += recv(peer, buffer.data() + filled, buffer.size() - filled, 0);
            std::size_t at = 0;
            // Delivers the whole frames in the buffer and stops at a partial one. With 250 bytes
            // filled, the frames at 0 and 104 are delivered; at 208 a length can be read but its
            // body is incomplete, so the break leaves `at` at 208.
            for (uint32_t length; filled - at >= sizeof(length); at += sizeof(length) + length, ++delivered) {
                std::memcpy(&length, &buffer[at], sizeof(length));
                if (filled - at < sizeof(length) + length) break;
                // lua_pcall pops the function with its arguments, so a copy is pushed and the
                // handler itself stays on top for the next message.
                lua_pushvalue(L, -1);
                lua_pushlstring(L, &buffer[at + sizeof(length)], length);
                lua_pushnumber(L, length);
                lua_pcall(L, 2, 0, 0);
            }
            // The unfinished tail moves to the front, where the next recv continues it. The ranges
            // may overlap, hence memmove.
            std::memmove(buffer.data(), buffer.data() + at, filled -= at);
        }
    });
    close(peer);
    return milliseconds;
}

double MeasureClient(lua::State& state, int port) {
    Run(state, Format(R"(
        client = WebGLSocketNetClient.CreateNetClient()
        WebGLSocketNetClient.ListenMessage(client, handler)
        client:Connect("127.0.0.1", {0}, false, function(isUp) connected = isUp client:StartReceive() end))",
                      port));
    while (state.GetGlobal("connected").IsNil()) SRPScheduler::Instance().Update();

    // The count restarts before each request, as the floor and earlier runs have already raised it
    // past kMessages and the wait would end at once.
    return MedianMilliseconds(kRuns, [&] {
        Run(state, "count = 0 client:SendMsg('go')");
        while (state.GetGlobal("count").AsInt() < kMessages) SRPScheduler::Instance().Update();
    });
}

const Row row("net_delivery", [] {
    // Milliseconds for a whole flood become nanoseconds a message: the factor is 2, so 150 ms
    // gives 300 ns.
    constexpr double kToNanosecondsEach = 1e6 / kMessages;
    const serve::Listener server(0, Flood);
    lua::State state;
    BindNet(state);
    Run(state, "count = 0 function handler(body, length) count = count + 1 end");
    const double floor = MeasureFloor(state.Raw(), server.GetPort());
    return Figure{MeasureClient(state, server.GetPort()) * kToNanosecondsEach, floor * kToNanosecondsEach, "ns"};
});

}  // namespace
}  // namespace skiff::bench
