/*
 * Tests the audio that is handed to a web page: how the root URL of the files is derived from the
 * update URL, how end callbacks are kept by id, and which calls reach the page. In the editor such
 * a call becomes a log line beginning with "[Editor]", so the tests read the captured log in place
 * of a page.
 */
#include <gmock/gmock.h>

#include "loading/download/update_url.h"
#include "platform/audio/audio_records.h"
#include "platform/audio/html_audio.h"
#include "serve/server.h"
#include "support/audio.h"
#include "support/game/game.h"
#include "support/log_capture.h"

namespace skiff {
namespace {

TEST(AudioRootUrl, DropsThePlatformFoldersAndTheWebSegment) {
    // "/Android" and "/IOS" are cut out as text, even inside a longer name, so "cdn/Androids"
    // becomes "cdns". "/Web" has to be a whole segment, which keeps "Website" intact. Harmony goes
    // only when the flag asks for it.
    const struct {
        std::string_view update;
        bool removeHarmony;
        std::string_view root;
    } cases[] = {
        {"https://cdn.example/game/cdn/Web/Android", false, "https://cdn.example/game/cdn/Assets"},
        {"https://cdn.example/cdn/Website", false, "https://cdn.example/cdn/Website/Assets"},
        {"https://cdn.example/cdn/Androids", false, "https://cdn.example/cdns/Assets"},
        {"https://cdn.example/cdn/StreamingAssets/IOS", false, "https://cdn.example/cdn/Assets"},
        {"https://cdn.example/cdn/Harmony", false, "https://cdn.example/cdn/Harmony/Assets"},
        {"https://cdn.example/cdn/Harmony", true, "https://cdn.example/cdn/Assets"},
        {"https://cdn.example/cdn/Web/", false, "https://cdn.example/cdn//Assets"},
        // Appended to the URL as it stands, as every other file of the CDN is joined to the update URL.
        {"http://127.0.0.1:8000/cdn/", true, "http://127.0.0.1:8000/cdn//Assets"},
    };
    for (const auto& c : cases) EXPECT_EQ(AudioRootUrl(c.update, c.removeHarmony), c.root) << c.update;
}

TEST(HtmlAudio, AnIdEndedTwiceCallsItsCallbackOnceAndAClipGivesNone) {
    WebGLHTMLAudio::Initialize();
    int ends = 0;
    WebGLHTMLAudio::AddPlayEndCallback(7, [&] { ++ends; });
    // The first end takes the callback out, so the repeat finds nothing. Id 8 was not registered
    // and is passed over.
    WebGLHTMLAudio::OnHTMLAudioClipPlayEnded(7);
    WebGLHTMLAudio::OnHTMLAudioClipPlayEnded(7);
    WebGLHTMLAudio::OnHTMLAudioClipPlayEnded(8);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(WebGLHTMLAudio::PlayAudioClip("audio/none", false, [&] { ++ends; }), WebGLHTMLAudio::kNoClip);
}

TEST(HtmlAudio, ThePageIsToldTheMusicFileUrlFromLuaAndAPathWithoutRecordTellsItNothing) {
    test::Game game;
    game.Write("audio/tune.wav", AsText(test::MakeWav(440, 1)));
    game.Write("game.json", R"({"audio": {"clips": {"audio/tune.wav": {"length": 1}}}})");
    game.Boot();
    test::LogCapture log;
    EXPECT_EQ(game.Run("WebGLHTMLAudio.Initialize() WebGLHTMLAudio.PlayBgm('audio/none') "
                       "WebGLHTMLAudio.PlayBgm('audio/tune') WebGLHTMLAudio.StopBgm() "
                       "clip = WebGLHTMLAudio.PlayAudioClip('audio/tune') WebGLHTMLAudio.StopAudioClip(5)"),
              "");
    EXPECT_EQ(game.Eval("clip"), "-1");
    // The packed file name continues after "tune_" with a part the test does not fix, so the line
    // is matched by its beginning and its extension.
    const std::string music = "[Editor] PlayBgm: " + game.GetServer().GetUrl("/cdn/Assets/audio/tune_");
    std::vector<std::string> page;
    for (const std::string& line : log.GetLines()) {
        if (line.find("[Editor] ") != std::string::npos) page.push_back(line);
    }
    // Five plays and stops leave three lines: the music without a record and the clip told the
    // page nothing, while the stop of clip 5 went through although no such clip was played.
    ASSERT_EQ(page.size(), 3u);
    EXPECT_THAT(page[0], testing::AllOf(testing::HasSubstr(music), testing::EndsWith(".wav")));
    EXPECT_THAT(page[1], testing::HasSubstr("[Editor] StopBgm"));
    EXPECT_THAT(page[2], testing::HasSubstr("[Editor] StopAudio: 5"));

    // A path without a record forms no URL, so the root is taken from the update URL current at the first play that
    // has a file to name.
    const std::string updateUrl = WebGLUpdateUrl::GetUpdateUrl();
    // Drops the root formed by the music played above; otherwise the changed update URL would have
    // no effect.
    WebGLHTMLAudio::Initialize();
    EXPECT_EQ(WebGLHTMLAudio::PlayAudioClip("audio/none", false, nullptr), WebGLHTMLAudio::kNoClip);
    WebGLHTMLAudio::PlayBgm("audio/none");
    // Changed only after the two calls without a record. Had either of them fixed the root, the
    // next line would still show the old server.
    WebGLUpdateUrl::SetCurUpdateUrl("https://cdn.example/other/Web");
    log.Clear();
    WebGLHTMLAudio::PlayBgm("audio/tune");
    EXPECT_EQ(log.Count("[Editor] PlayBgm: https://cdn.example/other/Assets/audio/tune_"), 1)
        << testing::PrintToString(log.GetLines());
    // The update URL is static, so the game's own is put back.
    WebGLUpdateUrl::SetCurUpdateUrl(updateUrl);
}

}  // namespace
}  // namespace skiff
