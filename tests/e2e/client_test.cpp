/*
 * Runs the built client as a child process against content that the test publishes, and judges it
 * by its exit status and its printed text. A test publishes an entry script, which ends the client
 * with a telling number. Launch starts the client through a shell, Join waits for it and collects
 * the log, and Play does both. Runs within one test share a data folder, so what one run saves is
 * there for the next.
 */
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include "host/base/files.h"
#include "support/game/game.h"
#include "support/nginx.h"
#include "support/paths.h"

namespace skiff::test {
namespace {

using testing::HasSubstr;

/// The client as a program of its own.
class Program : public testing::Test {
protected:
    pid_t Launch(std::string_view options) {
        // The client takes one size, so a test that gives its own replaces this one.
        const std::string_view size = options.find("--size") == options.npos ? "--size 64x48" : "";
        // The exec makes the client take over the shell's process, so the pid that Launch returns
        // is the client's own and a kill reaches it. The options stand unquoted for the shell to
        // split into words, and the log is overwritten by each launch.
        const std::string command =
            Format("exec '{0}' --headless {1} --builtin '{2}' --data '{3}' --set queryUrl={4} {5} >'{6}' 2>&1",
                   BuildPath("bin/skiff"), size, content.GetBuiltinFolder(), content.GetDataFolder(),
                   content.GetServer().GetQueryUrl(), options, folder / "log");
        const pid_t client = fork();
        if (client < 0) throw std::runtime_error("the client cannot be started");
        if (client == 0) {
            // A test process that is killed leaves no client behind.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // Reached only when the shell cannot be started. _exit leaves the forked copy without
            // running the test process's exit handlers or flushing its buffers a second time.
            _exit(execl("/bin/sh", "sh", "-c", command.c_str(), nullptr));
        }
        return client;
    }

    int Play(std::string_view options) { return Join(Launch(options)); }

    /// The client's exit status, or -1 if a signal ended it.
    int Join(pid_t client) {
        int status = 0;
        waitpid(client, &status, 0);
        // Read after the wait, when the client has finished writing. A missing log gives an empty
        // text.
        output = host::ReadTextFile(folder / "log").value_or("");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Packing comes last, so a test writes its other files before it calls this.
    void Publish(std::string_view entryScript) { content.Write(Game::kEntryScript, entryScript).Pack(); }

    Content content;
    TempFolder folder;
    std::string output;
};

TEST_F(Program, KeepsPreferencesAndDownloadsFromRunToRun) {
    Publish(R"(
        local run = WebGLPlayerPrefs.GetInt("run", 0) + 1
        WebGLPlayerPrefs.SetInt("run", run)
        OrvelEngine.Application.Quit(10 + run))");
    // The status is 10 plus the saved run number: 11 for a first run, 12 for a second that finds
    // the first one's preferences.
    EXPECT_EQ(Play("--screenshot " + folder / "last.png"), 11) << output;
    const auto picture = host::DecodeImage(host::ReadFile(folder / "last.png").value_or(Bytes()));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 64);

    content.GetServer().ClearRequests();
    EXPECT_EQ(Play(""), 12) << output;
    EXPECT_EQ(content.GetServer().CountRequests("lzmas/") + content.GetServer().CountRequests("login_ab"), 0);
    // Under this platform the count begins again at 1, so the two earlier runs' preferences are
    // not seen.
    EXPECT_EQ(Play("--set platType=Web"), 11) << output;
}

TEST_F(Program, LoadsOverHttpsOnlyFromAServerThatItTrusts) {
    Publish("OrvelEngine.Application.Quit(7)");
    const TempFolder work;
    Nginx::MakeCertificate(work.GetPath());
    const Nginx nginx(content.GetCdnFolder(), work.GetPath());
    content.GetServer().PatchQueryReply(
        Format(R"({{"param_list": {{"update_url": "https://localhost:{0}", "update_url2": null}}}})", nginx.GetPort()));

    EXPECT_EQ(Play("--uncapped --seconds 3"), 1);
    EXPECT_THAT(output, testing::Not(HasSubstr("LoadInitCfg Success")));
    EXPECT_EQ(Play("--ca-file " + work / "cert.pem"), 7) << output;
    // The plain server handed out no content, so the 7 above was reached through nginx.
    EXPECT_EQ(content.GetServer().CountRequests("/cdn") + content.GetServer().CountRequests("/backup"), 0);
}

TEST_F(Program, ItsStatusTellsWhetherTheEntryScriptRan) {
    Publish(
        "function GameUpdate() DeviceTool.Quit() end if WebGLChannelAgent.GetChannelID() == 'bad' then error('broken') "
        "end");
    content.GetServer().PatchQueryReply(R"({"param_list": {"channel_id": null}})");
    EXPECT_EQ(Play("--uncapped"), 0) << output;
    EXPECT_EQ(Play("--set channelId=bad"), 1);
    EXPECT_THAT(output, HasSubstr("broken"));
    // One frame ends the run before the entry script has succeeded, which counts as a failure.
    EXPECT_EQ(Play("--frames 1"), 1);
    // Each misuse is told what the client takes instead.
    const std::pair<const char*, const char*> misuses[] = {
        {"--set platType=Toaster", "which takes Web, Weixin, Android,"},
        {"--set isUseRbatch=true", "the settings are queryUrl, overrideUpdateUrl,"},
        {"--set isUseRBatch=yes", "which takes true or false"},
        {"--set nothing", "FIELD=VALUE"},
        {"--size 0x5", "such as 1280x720"},
        {"--frames -1", "--frames"},
        {"extra", "extra"},
    };
    for (const auto& [misuse, said] : misuses) {
        EXPECT_EQ(Play(misuse), 2) << misuse;
        EXPECT_THAT(output, HasSubstr(said)) << misuse;
    }
}

TEST_F(Program, AScriptThatFailsAfterTheStartFailsTheRunAndItsFirstErrorIsSaidLast) {
    Publish(R"(
        local count = 0
        function GameUpdate()
            count = count + 1
            if count == 3 then error("the chart is lost") end
            if count == 4 then error("the second") end
            if count == 5 then DeviceTool.Quit() end
        end)");
    EXPECT_EQ(Play("--uncapped"), 1) << output;
    // The search starts before the final newline. In "a\nbc\n" it starts at index 3, finds the
    // newline at 1 and leaves "bc\n". With a single line nothing is found, and npos + 1 wraps to
    // 0, which keeps the whole text.
    const std::string last = output.substr(output.rfind('\n', output.size() - 2) + 1);
    EXPECT_THAT(last, testing::StartsWith("A script of the game failed: ")) << output;
    EXPECT_THAT(last, HasSubstr("the chart is lost"));
    EXPECT_THAT(last, testing::Not(HasSubstr("the second")));
    EXPECT_THAT(last, testing::Not(HasSubstr("traceback")));
}

TEST_F(Program, GivenFramesAndSecondsItRunsUntilBothHavePassed) {
    Publish(R"(
        local count = 0
        function GameUpdate()
            count = count + 1
            if count == 50 then OrvelEngine.Application.Quit(5) end
        end)");
    // One limit is spent at once and the other is far off. The script's 5 at its 50th update shows
    // that the spent one did not end the run.
    EXPECT_EQ(Play("--uncapped --seconds 0 --frames 1000000"), 5) << output;
    EXPECT_EQ(Play("--uncapped --frames 0 --seconds 1000"), 5) << output;
}

TEST_F(Program, KilledAtAnyMomentOfAColdStartItStartsTheNextTime) {
    constexpr int kKills = 12;
    // Files so large that a kill has a fair chance of finding one half written.
    constexpr int kTextCount = 4;
    constexpr int kTextSize = 3'000'000;
    for (int i = 0; i < kTextCount; ++i) content.Write(Format("assets/text{0}/a.txt", i), std::string(kTextSize, 'a'));
    content.Write("game.json", R"({"containers": {"lzmas/both": ["text0", "text1"]}})");
    content.Write("lua/game/last.lua", "return 'game'");
    content.Write("assets/uis/view.prefab.json", R"({"name": "View"})");
    // Six arrivals are awaited: four texts, the prefab and the Lua bundles. Each saves a string of
    // 6000, 5000 and so on down to 1000 characters, so a length that is no multiple of 1000
    // betrays a half-written save at the next start. Status 7 means that everything came whole, 8
    // that something did not.
    Publish(Format("local count, size = {0}, {1}", kTextCount, kTextSize) + R"(
        local saved = WebGLPlayerPrefs.GetString("saved", "")
        assert(#saved % 1000 == 0)
        local pending = count + 2
        local function Arrived(isWhole)
            WebGLPlayerPrefs.SetString("saved", ("x"):rep(1000 * pending))
            pending = pending - 1
            if pending == 0 or not isWhole then OrvelEngine.Application.Quit(isWhole and 7 or 8) end
        end
        for i = 0, count - 1 do
            AssetLoadPools.LoadAsset("text" .. i, "a.txt", typeof(OrvelEngine.TextAsset),
                function(_, asset) Arrived(asset and asset.text == ("a"):rep(size)) end, LoadPriority.High)
        end
        GameObjects.Create("uis", "view.prefab", false, function(_, go) Arrived(go) end, LoadPriority.High)
        GameRoot.Instance:DownloadGameLuaBundles(nil, function() Arrived(require "last" == "game") end))");
    // Two minutes, and as many frames as two minutes hold at 60 a second, for a machine too busy to give them.
    constexpr std::string_view kOptions = "--uncapped --seconds 120 --frames 7200";
    serve::Server& server = content.GetServer();
    ASSERT_EQ(Play(kOptions), 7) << output;
    // The undisturbed cold start gives the number of requests over which the kills are spread.
    const int requestCount = server.CountRequests();

    // A moment is counted from a request, so that the kills cover the whole start on a machine of any speed.
    std::mt19937 random(GTEST_FLAG_GET(random_seed));
    int killedCount = 0;
    for (int attempt = 0; attempt < kKills; ++attempt) {
        // Each attempt draws from its own twelfth of the start. With 24 requests, attempt 0 gives
        // 1 or 2 and attempt 11 gives 23 or 24.
        const int request = 1 + (attempt * requestCount + random() % requestCount) / kKills;
        const std::chrono::microseconds delay(random() % 30'000);
        // Without this the client would find the earlier downloads and the start would not be
        // cold.
        host::RemoveFolder(content.GetDataFolder());
        server.ClearRequests();
        const pid_t client = Launch(kOptions);
        // Keeps the wait finite if the client ends or stalls before it makes that many requests.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (server.CountRequests() < request && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(delay);
        kill(client, SIGKILL);
        // A client that finished before the signal gives its own status and is not counted. Until
        // Join collects it, its pid cannot pass to another process.
        killedCount += Join(client) == -1;
        // This run gets the data folder just as the kill left it.
        ASSERT_EQ(Play(kOptions), 7) << "killed " << delay.count() << " us after request " << request << '\n' << output;
    }
    // At least 7 of the 12 kills must hit a running client, or the test has shown too little.
    EXPECT_GT(killedCount, kKills / 2);
}

}  // namespace
}  // namespace skiff::test
