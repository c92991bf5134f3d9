#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/client.h"
#include "host/base/format.h"
#include "host/gfx/image.h"
#include "host/math/vector.h"
#include "support/frames.h"
#include "support/game/content.h"
#include "support/graphics.h"
#include "support/log_capture.h"

namespace skiff {
class GameRoot;
namespace lua {
class State;
}
}  // namespace skiff

namespace skiff::test {

/// The real client inside a test's process: it packs a small game, serves it on loopback and boots it headless, on the
/// manual clock. There can be one in a process. As it goes, a GL error raised meanwhile fails the test, and a test that
/// has failed gets the log printed.
///
///     Game game;
///     game.Write("assets/uis/main/view.prefab.json", R"({"name": "View"})");
///     game.Boot();
///     EXPECT_EQ(game.Run("GameObjects.Create(…, function(id, go) view = go end, …)"), "");
///     ASSERT_TRUE(game.AwaitLua("view"));
///     EXPECT_EQ(game.Eval("view.name"), "View");
///     EXPECT_THAT(game.Screenshot("view").GetPixel(10, 10), IsColor(kRed));
///
/// Turn frames with `StepFrames` and `StepSeconds`; wait with `Await` for what has to come over the network.
class Game : public Content {
public:
    static constexpr std::string_view kEntryScript = "lua/login/lib/startup.lua";

    explicit Game(Vector2Int screenSize = {320, 240});
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
    ~Game();

    // Before the start. Without an entry script of its own, the game gets an empty one.

    /// Adds the files of a content folder, such as `SourcePath("sample")`.
    Game& Copy(const std::string& contentFolder);
    /// Overrides a platform setting, as "--set" does. The host kind is `Android` and the URLs are the server's unless
    /// set.
    Game& Set(std::string_view field, std::string_view value);
    /// The rest of what the command line could say.
    Client::Options options;

    /// Packs, unless `Pack` has been called, and turns the first frame: the subsystems and the boot UI have started,
    /// and the launch query is on its way.
    void Start();
    /// Starts, unless `Start` has been called, and waits for the start-up load to end. True if it succeeded.
    bool TryBoot();
    /// The same, but throws unless the entry script ran without an error.
    void Boot();
    /// Restarts the game and boots it again.
    void Restart();

    /// Runs Lua and gives its error, or the empty text.
    [[nodiscard]] std::string Run(std::string_view code);
    /// What `tostring` makes of a Lua expression, or its error.
    std::string Eval(std::string_view expression);

    /// Turns frames until the condition holds; false once a minute of real time and a minute's worth of frames have
    /// both passed. The clock stands still while a request is under way, so however slow the machine, nothing times
    /// out unless the test moves the clock.
    bool Await(const std::function<bool()>& condition);
    /// The same until a Lua expression is neither false nor nil. Throws if it raises an error.
    bool AwaitLua(std::string_view expression);

    /// Draws one more frame and gives it. With a name it is also saved, as pictures/<name>.png in the build tree.
    host::Image Screenshot(std::string_view name = {});

    // These throw while there is none.
    GameRoot& GetRoot();
    lua::State& GetLua();

    /// Every line logged since this was made.
    LogCapture log;

private:
    Vector2Int screenSize;
    std::optional<HeadlessGraphics> graphics;
};

}  // namespace skiff::test
