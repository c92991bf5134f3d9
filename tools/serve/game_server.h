#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "serve/listener.h"

namespace skiff::serve {

class Player;

/// The sample game's server: one lobby with a chat, over TCP and WebSocket on the same loopback port.
///
/// A body is a uint16 message id, two unused bytes and UTF-8 text:
///
///     1  login    client  the player's name
///     2  welcome  server  the number of players in the lobby
///     3  say      client  a line, once logged in
///     4  chat     server  the speaker's name, a line feed and the line; sent to everyone, the speaker included
///     5  sail     client  the id of the scene to sail to, as text, once logged in
///  1100  scene    server  the answer to sail: the scene's id as an int32 at body offset 4, as the game's servers send
class GameServer {
public:
    enum MessageId { kLogin = 1, kWelcome, kSay, kChat, kSail, kChangeScene = 1100 };

    struct Message {
        int id;
        std::string text;
        bool isOverWebSocket;
    };

    /// Port 0 picks a free one. Destruction closes every connection, as a stopped server would.
    explicit GameServer(int port = 0);

    int GetPort() const { return listener.GetPort(); }
    /// The latest messages from the clients, oldest first.
    std::vector<Message> GetReceived() const;
    int GetPlayerCount() const;

private:
    void Serve(Player& player);

    mutable std::mutex mutex;
    std::vector<Player*> lobby;
    std::vector<Message> received;
    /// Last, so that its threads end before the rest goes.
    Listener listener;
};

}  // namespace skiff::serve
