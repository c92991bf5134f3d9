/*
 * Runs a small chat lobby. The listener gives each connection a thread, which makes a Player and
 * stays in Serve until receiving fails; one mutex guards the lobby and the remembered messages
 * that these threads share with the getters.
 */
#include "serve/game_server.h"

#include "serve/player.h"

namespace skiff::serve {
namespace {

constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kRememberedMessages = 1000;

// The id goes low byte first: 1100 is 0x044C, so the body starts with 4C 04 00 00.
std::string MakeBody(GameServer::MessageId id, std::string_view text) {
    return std::string{static_cast<char>(id & 0xFF), static_cast<char>(id >> 8), 0, 0}.append(text);
}

std::string MakeChangeScene(int sceneId) {
    std::string body = MakeBody(GameServer::kChangeScene, {});
    for (int shift = 0; shift < 32; shift += 8) body.push_back(static_cast<char>((sceneId >> shift) & 0xFF));
    return body;
}

}  // namespace

GameServer::GameServer(int port)
    : listener(port, [this](Connection& connection) {
          Player player(connection);
          Serve(player);
          // The lobby holds plain pointers to players on their threads' stacks, so each must be
          // taken out before its Player is destroyed.
          const std::lock_guard lock(mutex);
          std::erase(lobby, &player);
      }) {}

void GameServer::Serve(Player& player) {
    std::optional<std::string> name;
    while (const std::optional<std::string> body = player.Receive()) {
        if (body->size() < kHeaderSize) continue;
        const int id = static_cast<uint8_t>((*body)[0]) | static_cast<uint8_t>((*body)[1]) << 8;
        const std::string text = body->substr(kHeaderSize);

        // Locked only after the blocking receive, so an idle player holds up nobody.
        const std::lock_guard lock(mutex);
        if (received.size() == kRememberedMessages) received.erase(received.begin());
        received.push_back({id, text, player.IsWebSocket()});

        // A second login falls through and changes nothing.
        if (id == kLogin && !name) {
            name = text.substr(0, text.find('\n'));
            lobby.push_back(&player);
            player.Send(MakeBody(kWelcome, std::to_string(lobby.size())));
        } else if (id == kSay && name) {
            for (Player* hearer : lobby) hearer->Send(MakeBody(kChat, *name + '\n' + text));
        } else if (id == kSail && name) {
            int sceneId = 0;
            // Nine digits at most keep the number within an int. Other characters are skipped, so
            // "12a3" gives 123 and empty text 0.
            for (const char digit : text.substr(0, 9)) {
                if (digit >= '0' && digit <= '9') sceneId = sceneId * 10 + (digit - '0');
            }
            player.Send(MakeChangeScene(sceneId));
        }
    }
}

std::vector<GameServer::Message> GameServer::GetReceived() const {
    const std::lock_guard lock(mutex);
    return received;
}

int GameServer::GetPlayerCount() const {
    const std::lock_guard lock(mutex);
    return static_cast<int>(lobby.size());
}

}  // namespace skiff::serve
