#include <sys/wait.h>

#include "host/base/files.h"
#include "support/game/game.h"
#include "support/paths.h"

namespace skiff::test {
namespace {

using testing::HasSubstr;

/// The client as a program of its own.
class Program : public testing::Test {
protected:
    int Play(std::string_view options) {
        const std::string command =
            Format("'{0}' --headless --size 64x48 --builtin '{1}' --data '{2}' --set queryUrl={3} {4} >'{5}' 2>&1",
                   BuildPath("bin/skiff"), content.GetBuiltinFolder(), content.GetDataFolder(),
                   content.GetServer().GetQueryUrl(), options, folder / "log");
        const int status = std::system(command.c_str());
        output = host::ReadTextFile(folder / "log").value_or("");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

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
    EXPECT_EQ(Play("--screenshot " + folder / "last.png"), 11) << output;
    const auto picture = host::DecodeImage(host::ReadFile(folder / "last.png").value_or(Bytes()));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 64);

    content.GetServer().ClearRequests();
    EXPECT_EQ(Play(""), 12) << output;
    EXPECT_EQ(content.GetServer().CountRequests("lzmas/") + content.GetServer().CountRequests("login_ab"), 0);
    EXPECT_EQ(Play("--set platType=Web"), 11) << output;
}

TEST_F(Program, ItsStatusTellsWhetherTheEntryScriptRan) {
    Publish(
        "function GameUpdate() DeviceTool.Quit() end if WebGLChannelAgent.GetChannelID() == 'bad' then error('broken') "
        "end");
    content.GetServer().PatchQueryReply(R"({"param_list": {"channel_id": null}})");
    EXPECT_EQ(Play("--uncapped"), 0) << output;
    EXPECT_EQ(Play("--set channelId=bad"), 1);
    EXPECT_THAT(output, HasSubstr("broken"));
    EXPECT_EQ(Play("--frames 1"), 1);
    for (const char* misuse : {"--set platType=Toaster", "--set nothing", "--size 0x5", "--frames -1", "extra"}) {
        EXPECT_EQ(Play(misuse), 2) << misuse;
    }
}

TEST(Sample, Boots) {
    Game game;
    game.Copy(SourcePath("sample")).Boot();
}

}  // namespace
}  // namespace skiff::test
