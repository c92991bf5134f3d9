#include "support/game/game.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "app/game_root.h"
#include "app/lua/game_script.h"
#include "host/base/files.h"
#include "host/base/log.h"
#include "host/http/request.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"
#include "loading/download/update_url.h"
#include "object/object_engine.h"
#include "support/script.h"

namespace skiff::test {
namespace {

using namespace std::chrono_literals;

constexpr double kPatienceSeconds = 60;
constexpr auto kRequestWait = 2ms;
/// Between frames when no request runs: what the game waits for then is mostly a loading thread's work, and a frame
/// that only yields keeps the processor that a starved machine would give that thread.
constexpr auto kIdleWait = 1ms;

}  // namespace

Game::Game(Vector2Int screenSize) : screenSize(screenSize) {
    // A process keeps the tables of its last init config while the version stays; a game of its own reads its own, as
    // in a fresh process, whatever switches the last game read them under.
    WebGLUpdateUrl::SetIsInitConfigRead(false);
    // The object engine's debug switch outlives a restart, as it should; a game of its own begins without it, so that
    // a game that opened the inspector leaves no debug window over the next one's screen.
    RGUIEngine::isDebug = false;
}

Game::~Game() {
    Client::Stop();
    if (!testing::Test::HasFailure() && std::uncaught_exceptions() == 0) return;
    for (const std::string& line : log.GetLines()) std::cerr << line << '\n';
}

Game& Game::Copy(const std::string& contentFolder) {
    namespace fs = std::filesystem;
    fs::copy(contentFolder, GetSourceFolder(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return *this;
}

Game& Game::Set(std::string_view field, std::string_view value) {
    options.settings.push_back(Format("{0}={1}", field, value));
    return *this;
}

void Game::Start() {
    if (GetAssetVersion().empty()) {
        if (!host::FileExists(Format("{0}/{1}", GetSourceFolder(), kEntryScript))) Write(kEntryScript, "");
        Pack();
    }
    if (options.builtinFolder.empty()) options.builtinFolder = GetBuiltinFolder();
    if (options.dataFolder.empty()) options.dataFolder = GetDataFolder();
    options.settings.insert(options.settings.begin(), {"platType=Android", "queryUrl=" + GetServer().GetQueryUrl(),
                                                       "reportUrl=" + GetServer().GetProfileReportUrl()});
    Log::SetEchoed(false);
    graphics.emplace(screenSize);
    Client::Start(options);
    StepFrames();
}

bool Game::TryBoot() {
    if (!graphics) Start();
    const auto isOver = [] {
        const GameRoot* root = GameRoot::Instance();
        return root && root->GetScript() && !root->GetLoader()->GetLoadResult().isLoading;
    };
    if (!Await(isOver)) throw std::runtime_error("the start-up load does not end");
    return GetRoot().GetLoader()->GetLoadResult().isSucc;
}

void Game::Boot() {
    if (!TryBoot()) throw std::runtime_error("the start-up load failed");
    if (!GameRoot::HasEntryScriptSucceeded()) throw std::runtime_error("the entry script failed");
}

void Game::Restart() {
    GetRoot().Restart();
    Boot();
}

std::string Game::Run(std::string_view code) {
    return RunLua(GetLua(), code);
}

std::string Game::Eval(std::string_view expression) {
    return EvalLua(GetLua(), expression);
}

bool Game::Await(const std::function<bool()>& condition) {
    StepFrames(0);
    for (Patience patience(kPatienceSeconds); !condition();) {
        if (patience.RunOut()) return false;
        const bool isRequesting = host::Http::GetRunningCount() > 0;
        if (isRequesting) {
            host::Http::WaitForActivity(kRequestWait);
            host::Clock::UseManual(0);
        } else {
            std::this_thread::sleep_for(kIdleWait);
        }
        host::Loop::Step();
        if (isRequesting) host::Clock::UseManual(kFrameSeconds);
    }
    return true;
}

bool Game::AwaitLua(std::string_view expression) {
    return Await([&] {
        const std::string answer = Eval(Format("not not ({0})", expression));
        if (answer != "true" && answer != "false") throw std::runtime_error(answer);
        return answer == "true";
    });
}

host::Image Game::Screenshot(std::string_view name) {
    StepFrames();
    if (!name.empty()) SavePicture(name);
    return host::Graphics::ReadPixels();
}

GameRoot& Game::GetRoot() {
    if (!GameRoot::Instance()) throw std::runtime_error("the game has no root object");
    return *GameRoot::Instance();
}

lua::State& Game::GetLua() {
    if (!GetRoot().GetScript()) throw std::runtime_error("the game has no Lua state");
    return GetRoot().GetScript()->GetState();
}

}  // namespace skiff::test
