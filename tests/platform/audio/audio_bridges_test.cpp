#include <gmock/gmock.h>

#include <chrono>
#include <thread>

#include "host/java/java.h"
#include "platform/android/audio_bridges.h"
#include "support/frames.h"
#include "support/game/game.h"
#include "support/own_process.h"
#include "support/paths.h"

namespace skiff {
namespace {

using test::Game;

/// The voice, player and recorder classes stand in for the Android host's, and answer from threads of their own.
class AudioBridges : public testing::Test {
protected:
    AudioBridges() { game.options.javaClassPath = test::BuildPath("test-classes"); }

    Game game;
};

TEST_F(AudioBridges, ReportsFromJavaThreadsReachTheCallerOnTheMainThread) {
    game.Boot();
    const std::thread::id main = std::this_thread::get_id();
    std::vector<std::string> heard;
    const auto hear = [&](std::string_view who) {
        return [&, who = std::string(who)](bool ok, const std::string& a, const std::string& b) {
            EXPECT_EQ(std::this_thread::get_id(), main);
            heard.push_back(Format("{0} {1} {2} {3}", who, ok, a, b));
        };
    };
    AudioGVoice::StartPlay("one", hear("first"));
    AudioGVoice::StartPlay("two", hear("second"));
    ASSERT_TRUE(game.Await([&] { return heard.size() == 2; }));
    EXPECT_THAT(heard, testing::ElementsAre("second True 0 0", "second True 0 0"))
        << "both ends reach the callback of the last play";

    heard.clear();
    AudioGVoice::StartPlay("bad", hear("bad"));
    ASSERT_TRUE(game.Await([&] { return heard.size() == 1; }));
    EXPECT_EQ(heard[0], "bad False 12 cannot play bad");

    // A play without a callback leaves no one to tell of its error, which is dropped.
    heard.clear();
    AudioGVoice::StartPlay("bad", {});
    // Long enough for the Java thread's report, in few frames of the clock.
    for (int frame = 0; frame < 30; ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        test::StepFrames(1);
    }
    EXPECT_TRUE(heard.empty());

    EXPECT_EQ(game.Run("AudioGVoice.InitFeesVoice('app', 'key', 'me', '', 0, function(ok, id, msg) "
                       "  init = tostring(ok) .. ' ' .. id .. ' ' .. msg end)"),
              "");
    ASSERT_TRUE(game.AwaitLua("init"));
    EXPECT_EQ(game.Eval("init"), "true me app|key||0") << "the open id comes back";
    // With three arguments, the server text and the language are "" and 0; the last callback hears of it.
    EXPECT_EQ(game.Run("init = nil AudioGVoice.InitFeesVoice('other', 'key2', 'you')"), "");
    EXPECT_EQ(host::java::Class("com.vantrel.android.AudioGvoice").CallStatic("lastInit", {}).ToText(),
              "other|key2|you||0");
    test::StepFrames(10);
    EXPECT_EQ(game.Eval("init"), "nil") << "no callback of this one, and none of the last";

    EXPECT_EQ(game.Run("AudioGVoice.StopRecorder(function(ok, id, msg) "
                       "  stopped = tostring(ok) .. ' ' .. id .. ' ' .. msg end)"),
              "");
    ASSERT_TRUE(game.AwaitLua("stopped"));
    EXPECT_EQ(game.Eval("stopped"), "true file-1 recorded") << "the file id, then the host's text";

    EXPECT_EQ(game.Run("AudioPlayer.Play('file:///a.amr', function() played = true end)"), "");
    EXPECT_TRUE(game.AwaitLua("played"));
    EXPECT_EQ(game.Eval("AudioRecorder.Start(function(ok, error, msg) recorded = msg end)"), "true");
    EXPECT_TRUE(game.AwaitLua("recorded == 'started'"));
    EXPECT_EQ(game.Eval("AudioRecorder.Stop()"), "/sdcard/voice.amr");
}

TEST(AudioBridgesOnTheDesktop, EveryWaitingCallerHearsARefusal) {
    // A Java machine stays until its process ends, so the desktop's refusals come only in a process that never
    // started one.
    test::InAProcessOfItsOwn([] {
        Game game;
        game.Boot();
        EXPECT_EQ(game.Run("AudioGVoice.InitFeesVoice('app', 'key', 'me', '', 0, function(ok, id, msg) "
                           "  init = tostring(ok) .. ' ' .. id end) "
                           "AudioGVoice.StartPlay('x', function(ok, ret) play = tostring(ok) .. ' ' .. ret end) "
                           "AudioPlayer.Play('x', function() played = true end) "
                           "started = AudioRecorder.Start(function(ok, error, msg) recorded = error end) "
                           "started2 = AudioGVoice.StartRecorder2() stopped = AudioRecorder.Stop()"),
                  "");
        EXPECT_EQ(game.Eval("started"), "false");
        EXPECT_EQ(game.Eval("started2"), "false");
        EXPECT_EQ(game.Eval("stopped"), "");
        EXPECT_EQ(game.Eval("init"), "nil") << "answers are posted, as a Java thread's would be";
        ASSERT_TRUE(game.AwaitLua("init and play and played and recorded"));
        EXPECT_EQ(game.Eval("init"), "false me");
        EXPECT_EQ(game.Eval("play"), "false -1");
        EXPECT_EQ(game.Eval("recorded"), "-1");
    });
}

}  // namespace
}  // namespace skiff
