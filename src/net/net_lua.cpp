/*
 * Makes the network clients available to scripts under fixed names. The common client type is
 * registered first, and the WebSocket client names it as its base and adds only what is its own.
 * Creating a client and listening to it go through a separate library of plain functions, two of
 * which are wrapped here to turn a script function into a typed callback.
 */
#include "host/lua/binding.h"
#include "net/socket_net_client.h"
#include "net/web_socket.h"
#include "net/web_socket_net_client.h"

namespace skiff {
namespace {

// Both give the script its handler back. Pushing a body makes the copy that the script may keep.

lua::Function ListenMessage(BaseNetClient& client, lua::Function handler) {
    WebGLSocketNetClient::ListenMessage(client, lua::Callback<void, ByteSpan, int>{handler});
    return handler;
}

lua::Function ListenDisconnect(BaseNetClient& client, lua::Function handler) {
    WebGLSocketNetClient::ListenDisconnect(client, lua::Callback<void>{handler});
    return handler;
}

}  // namespace

// The quoted names are what scripts use, so a C++ member can be renamed freely as long as its
// string stays.
void BindNet(lua::State& state) {
    // `Connect`, `Disconnect`, `SendMsg` and the other virtual methods are bound through the base,
    // and a call still reaches the override of the actual client.
    lua::Class<BaseNetClient>(state, "BaseNetClient")
        .Method<&BaseNetClient::Connect>("Connect")
        .Method<&BaseNetClient::Disconnect>("Disconnect")
        .Method<&BaseNetClient::Clear>("Clear")
        .Method<&BaseNetClient::StartReceive>("StartReceive")
        .Method<&BaseNetClient::SetStopProcess>("SetStopProcess")
        .Method<&BaseNetClient::SetReadMsgMaxCount>("SetReadMsgMaxCount")
        .Method<&BaseNetClient::SendMsg>("SendMsg")
        .Function<&BaseNetClient::SetUseProcessBudgetLimit>("SetUseProcessBudgetLimit")
        .StaticField<&BaseNetClient::totalTransportSize>("totalTransportSize");

    lua::Class<WebSocketNetClient, BaseNetClient>(state, "WebSocketNetClient")
        .Method<&WebSocketNetClient::ConnectByAddress>("ConnectByAddress")
        .Field<&WebSocketNetClient::isUseDebugPassWordInWeb>("isUseDebugPassWordInWeb")
        .Property(
            "socket", [](WebSocketNetClient& self) { return self.socket; },
            [](WebSocketNetClient& self, std::shared_ptr<WebSocket> socket) {
                // Nobody else would ever end the connection that is replaced.
                if (self.socket && self.socket != socket) self.socket->Dispose();
                // Setting the socket it already has must not dispose of it, hence the comparison
                // above. An empty pointer ends the current connection and leaves the client
                // without a socket.
                self.socket = std::move(socket);
            });

    lua::Library(state, "WebGLSocketNetClient")
        .Function<&WebGLSocketNetClient::CreateNetClient>("CreateNetClient")
        .Function<&ListenMessage>("ListenMessage")
        .Function<&ListenDisconnect>("ListenDisconnect")
        .Function<&WebGLSocketNetClient::IsUseWebSocket>("IsUseWebSocket")
        .StaticField<&WebGLSocketNetClient::useApplicationWebSocket>("UseApplicationWebSocket");
}

}  // namespace skiff
