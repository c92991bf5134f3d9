#include <gmock/gmock.h>

#include "platform/audio/audio_records.h"
#include "platform/audio/html_audio.h"

namespace skiff {
namespace {

TEST(AudioRootUrl, DropsThePlatformFoldersAndTheWebSegment) {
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
    WebGLHTMLAudio::OnHTMLAudioClipPlayEnded(7);
    WebGLHTMLAudio::OnHTMLAudioClipPlayEnded(7);
    WebGLHTMLAudio::OnHTMLAudioClipPlayEnded(8);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(WebGLHTMLAudio::PlayAudioClip("audio/none", false, [&] { ++ends; }), WebGLHTMLAudio::kNoClip);
}

}  // namespace
}  // namespace skiff
