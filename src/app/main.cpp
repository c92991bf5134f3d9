/*
 * Runs the client from the command line: `ParseOrExit` turns the arguments into a `CommandLine`,
 * `Play` opens the window, starts the client and steps frames until `IsOver`, and the outcome
 * becomes the process's exit status. The quit watch spans the run from before the window opens
 * until the last frame. The screenshot is saved after the loop but before the client quits.
 */
#include <CLI/CLI.hpp>
#include <cstdio>

#include "app/client.h"
#include "app/game_root.h"
#include "app/lua/game_script.h"
#include "host/base/log.h"
#include "host/base/process.h"
#include "host/gfx/graphics.h"
#include "host/loop/deferred_libraries.h"
#include "host/loop/loop.h"
#include "host/loop/quit_watch.h"
#include "host/loop/time.h"
#include "host/loop/window.h"
#include "host/prefs/folders.h"
#include "platform/plat_setting.h"

namespace skiff {
namespace {

constexpr int kFailure = 1;
// Kept apart from `kFailure`, so that a caller can tell a mistyped command from a run that failed.
constexpr int kBadUsage = 2;
constexpr int kMaxWindowSide = 16384;
/// Begins the client's last line when a script failed; `./run` looks for it.
constexpr const char* kScriptFailed = "A script of the game failed: ";

// An empty `frames` or `seconds` means no such limit, and an empty `screenshot` means none is
// wanted.
struct CommandLine {
    Client::Options client{.dataFolder = host::Folders::GetDefaultPersistent()};
    host::WindowOptions window;
    bool isUncapped = false;
    std::optional<int> frames;
    std::optional<double> seconds;
    std::string screenshot;
};

Vector2Int ParseSize(const std::string& text) {
    const std::vector<std::string_view> sides = Split(text, 'x');
    // A side that is not a number becomes 0 and fails the range check below. "1280" alone supplies
    // both sides, front and back being the same piece, which is why the count is checked too.
    const Vector2Int size{ParseInt(sides.front()).value_or(0), ParseInt(sides.back()).value_or(0)};
    if (sides.size() != 2 || std::min(size.x, size.y) < 1 || std::max(size.x, size.y) > kMaxWindowSide) {
        throw CLI::ValidationError("--size", "give it as WxH, such as 1280x720");
    }
    return size;
}

/// The fault, or the empty text.
std::string CheckSetting(const std::string& assignment) {
    try {
        // Tried on a temporary, just to learn whether it parses. CLI11 takes a non-empty result as
        // the reason for refusal.
        WebGLPlatSetting().Assign(assignment);
        return {};
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
}

CommandLine ParseOrExit(int argc, char** argv) {
    CommandLine line;
    CLI::App app("Fetches a game from its server and plays it.", "skiff");
    app.add_option("--builtin", line.client.builtinFolder, "The packer's OUT/builtin")
        ->required()
        ->check(CLI::ExistingDirectory);
    app.add_option("--data", line.client.dataFolder, "Where downloads and preferences are kept")->capture_default_str();
    // Each `--set` takes exactly one value, so several settings need the option repeated.
    app.add_option("--set", line.client.settings, "Overrides a platform setting; may be repeated")
        ->type_name("FIELD=VALUE")
        ->allow_extra_args(false)
        ->check(CheckSetting);
    app.add_option_function<std::string>(
           "--size", [&](const std::string& text) { line.window.size = ParseSize(text); },
           "The window's size; 1280x720 by default")
        ->type_name("WxH");
    app.add_flag("--headless", line.window.isHeadless, "Draws without showing a window");
    app.add_flag("--uncapped", line.isUncapped, "Runs frames as fast as they come");
    app.add_option("--frames", line.frames, "Quits after this many frames")->check(CLI::NonNegativeNumber);
    app.add_option("--seconds", line.seconds,
                   "Quits after this long; with --frames, once both have passed, so that slow frames do not cut a run "
                   "short")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--screenshot", line.screenshot, "Saves the last frame")->type_name("FILE.png");
    app.add_option("--java-classpath", line.client.javaClassPath, "Loads Java, with the Android classes on this path");
    app.add_option("--ca-file", line.client.caFile, "The certificates to trust")->check(CLI::ExistingFile);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // `app.exit` prints the help or the fault. Help gives 0; every other code of CLI11 is
        // folded into `kBadUsage`.
        host::ExitProcess(app.exit(error) == 0 ? 0 : kBadUsage);
    }
    return line;
}

bool IsOver(const CommandLine& line) {
    if (host::Application::IsQuitRequested() || host::QuitWatch::IsQuitAsked()) return true;
    // Needed because an absent limit counts as passed below: without this line, a run with no
    // limits would end at once.
    if (!line.frames && !line.seconds) return false;
    // With 100 frames and 5 seconds, reaching frame 100 after 2 seconds does not end the run; it
    // goes on until the clock shows 5.
    return (!line.frames || host::Time::GetFrameCount() >= *line.frames) &&
           (!line.seconds || host::Clock::Now() >= *line.seconds);
}

int Play(const CommandLine& line) {
    // Before the window, whose library would take the signals otherwise. With --frames as well, the frames decide.
    host::QuitWatch::Start(line.frames ? std::nullopt : line.seconds);
    // The client is started only if the window opened. Either failure ends the watch and returns
    // without `Client::Quit`.
    if (!host::Window::Open(line.window) || !RunGuarded([&] { Client::Start(line.client); })) {
        host::QuitWatch::Stop();
        return kFailure;
    }
    host::Application::SetUncapped(line.isUncapped);
    // A shown window's picture is gone once it is shown, and the screenshot is of the last frame.
    if (!line.screenshot.empty() && host::Window::IsOnScreen()) host::Graphics::KeepFrames();
    while (!IsOver(line)) {
        host::QuitWatch::BeginFrame();
        host::Loop::Step();
        host::Loop::Pace();
    }
    host::QuitWatch::Stop();

    // Must precede `Client::Quit`, while the last frame can still be read.
    const bool isPictureLost = !line.screenshot.empty() && !host::Graphics::SaveScreenshot(line.screenshot);
    if (isPictureLost) Log::Error("Cannot write {0}", line.screenshot);
    Client::Quit();
    // Said last, where whoever started the client looks, since a game whose scripts fail mostly goes on drawing.
    const std::string& scriptError = GameScript::GetFirstError();
    if (!scriptError.empty()) std::fprintf(stderr, "%s%s\n", kScriptFailed, scriptError.c_str());
    // A status the application set itself wins. Otherwise 0 needs all three: the entry script
    // succeeded, no script error was recorded, and no requested picture was lost.
    return host::Application::GetExitStatus().value_or(
        GameRoot::HasEntryScriptSucceeded() && scriptError.empty() && !isPictureLost ? 0 : kFailure);
}

}  // namespace
}  // namespace skiff

// Heap and library settings are made before the arguments are parsed, and so before any window or
// client exists.
int main(int argc, char** argv) {
    skiff::host::ConfigureHeap();
    skiff::host::PostponeUnusedLibraryStartUps();
    skiff::host::ExitProcess(skiff::Play(skiff::ParseOrExit(argc, argv)));
}
