// The sample's sounds, heard through the mix as a player would bring them about.
#include <gmock/gmock.h>

#include "host/http/request.h"
#include "host/loop/time.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "object/com_block.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "platform/audio/audio_source_com.h"
#include "platform/audio/web_audio.h"
#include "support/audio.h"
#include "support/game/game.h"
#include "support/input.h"
#include "support/paths.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/rect_transform.h"
#include "ui/widgets/controls/slider.h"

namespace skiff::test {
namespace {

RGUINode* TryFind(std::string_view path) {
    host::GameObject* object = host::GameObject::Find(Format("GameRoot/UILayer/{0}", path));
    return object && object->GetActiveInHierarchy() ? RGUINodeTree::GetNodeInGo(object) : nullptr;
}

void Press(std::string_view path) {
    RGUINode* node = TryFind(path);
    if (!node) throw std::runtime_error(Format("{0} is not shown", path));
    const Rect rect = node->rectTransform->GetRect();
    Click(RGUICanvas::baseViewCamera->WorldToScreenPoint(node->transform->TransformPoint(Vector3(rect.GetCenter())))
              .XY());
}

const AudioSourceItem* Playing(std::string_view path) {
    for (const WebGLWebAudio::Handle& item : WebGLWebAudio::GetPlayingList())
        if (item->path == path) return item.Get();
    return nullptr;
}

/// Until nothing has been downloading for a few frames, as a player would wait for a view.
bool Settle(Game& game) {
    constexpr int kQuietFrames = 12;
    int quiet = 0;
    return game.Await([&] {
        quiet = host::Http::GetRunningCount() > 0 ? 0 : quiet + 1;
        return quiet > kQuietFrames;
    });
}

void LogIn(Game& game) {
    game.Copy(SourcePath("sample"));
    game.Boot();
    ASSERT_TRUE(game.Await([] { return TryFind("Login") && !TryFind("LoadingView"); }));
    ASSERT_TRUE(Settle(game));
    Press("Login/Card/Name");
    StepFrames();
    Type("Ada");
    Press("Login/Card/Start");
    ASSERT_TRUE(game.Await([] { return TryFind("Chat") != nullptr; }));
}

bool IsSounding(std::string_view path) {
    const AudioSourceItem* item = Playing(path);
    return item && item->beginRealPlayTime > 0;
}

TEST(SampleSounds, MusicInTheLobbyClicksAChimeOnTheNewsAndTheVolumeSliders) {
    MixCapture mix;
    Game game({640, 360});
    LogIn(game);
    EXPECT_TRUE(game.Await([] { return WebGLWebAudio::GetLoadItem("audio/click") != nullptr; })) << "the button ticked";

    // The news opens with the lobby, and its chime sounds from half a second to three.
    ASSERT_TRUE(game.Await([] { return TryFind("News/Chime") != nullptr; }));
    const auto* chime =
        dynamic_cast<RGUIWebGLWXAudioSource*>(TryFind("News/Chime")->comBlock->GetCom(ComType::WebGLWXAudioSource));
    ASSERT_NE(chime, nullptr);
    const float openedAt = chime->GetWindow().cgEnableTime;
    const auto stepTo = [&](float elapsed) {
        while (host::Time::GetRealtimeSinceStartup() - openedAt < elapsed) StepFrames();
    };
    EXPECT_LT(host::Time::GetRealtimeSinceStartup() - openedAt, 0.45f);
    // Frames of a hundredth of a second from here, so that a slow one does not step over the edges of the window.
    host::Clock::UseManual(0.01);
    stepTo(0.45f);
    EXPECT_FALSE(Playing("audio/chime"));
    stepTo(0.5f);
    EXPECT_TRUE(Playing("audio/chime")) << "half a second after the news opened";
    stepTo(3.0f);
    EXPECT_FALSE(Playing("audio/chime")) << "and stopped at three";
    host::Clock::UseReal();

    ASSERT_TRUE(game.Await([] { return Playing("audio/lobby") && Playing("audio/lobby")->beginRealPlayTime > 0; }));
    // The music alone: the sea's low swell, heard beside it, would pull its pitch down.
    ASSERT_EQ(game.Run("WebGLWebAudio.SetVolume(0, false)"), "");
    StepFrames(2);
    mix.Clear();
    StepSeconds(0.5);
    EXPECT_GT(mix.Peak(0.1, 0.5), 0.02f) << "the lobby's music";
    EXPECT_THAT(mix.DominantHz(0.1, 0.5), testing::AllOf(testing::Gt(150), testing::Lt(400)));
    // Sounds back at the lobby's full volume, for the slider to take them down.
    ASSERT_EQ(game.Run("WebGLWebAudio.SetVolume(1, false)"), "");

    Press("Lobby/Tabs/Settings");
    ASSERT_TRUE(game.Await([] { return TryFind("Settings") && !TryFind("LoadingView"); }));
    ASSERT_TRUE(Settle(game));
    StepFrames(10);
    game.Screenshot("sample_settings_volumes");
    auto* music =
        dynamic_cast<RGUISlider*>(TryFind("Settings/Panel/Volumes/Music/Slider")->comBlock->GetCom(ComType::Slider));
    ASSERT_NE(music, nullptr);
    music->SetValue(0, true);
    StepFrames(1);
    EXPECT_EQ(Playing("audio/lobby")->volume, 0);
    // The sea washes on until the sound slider is at 0 too.
    auto* sound =
        dynamic_cast<RGUISlider*>(TryFind("Settings/Panel/Volumes/Sound/Slider")->comBlock->GetCom(ComType::Slider));
    ASSERT_NE(sound, nullptr);
    sound->SetValue(0, true);
    StepFrames(1);
    mix.Clear();
    StepSeconds(0.3);
    EXPECT_LT(mix.Peak(0.1, 0.3), 0.001f) << "the sliders at 0 silence the lobby";
}

TEST(SampleSounds, TheSeaWashesInTheLobbyTheBellRingsAndTheIsleHasMusicOfItsOwn) {
    // Between two arms of the star over the bell, which keeps taps at its middle from it.
    constexpr Vector2 kBetweenTheArms(0.72f, 0.8f);
    MixCapture mix;
    Game game({640, 360});
    LogIn(game);
    ASSERT_TRUE(game.Await([] { return IsSounding("audio/sea") && IsSounding("audio/lobby"); }));
    // Without the music, the sea alone.
    ASSERT_EQ(game.Run("WebGLWebAudio.SetVolume(0, true)"), "");
    StepFrames(2);
    mix.Clear();
    StepSeconds(1);
    EXPECT_GT(mix.Peak(0.1, 1), 0.02f) << "the sea";

    Press("Lobby/Boxes");
    ASSERT_TRUE(game.Await([] { return TryFind("Physics/Panel/Star") && !TryFind("LoadingView"); }));
    ASSERT_TRUE(Settle(game));
    const RGUINode& bell = *TryFind("Physics/Panel/Bell");
    const Rect rect = bell.rectTransform->GetRect();
    Click(RGUICanvas::baseViewCamera
              ->WorldToScreenPoint(
                  bell.transform->TransformPoint(Vector3(rect.GetMin() + rect.GetSize() * kBetweenTheArms)))
              .XY());
    ASSERT_TRUE(game.Await([] { return IsSounding("audio/bell"); }));
    mix.Clear();
    StepSeconds(0.4);
    EXPECT_GT(mix.Peak(0.05, 0.4), 0.2f) << "the bell";
    EXPECT_GT(mix.DominantHz(0.05, 0.4), 900) << "high over the sea";
    Press("Lobby/Boxes");
    // The news covers the sail button until its tab is switched off.
    Press("Lobby/Tabs/News");
    ASSERT_TRUE(game.Await([] { return !TryFind("News") && !TryFind("Physics"); }));

    ASSERT_EQ(game.Run("WebGLWebAudio.SetVolume(0.6, true)"), "");
    Press("Lobby/Sail");
    ASSERT_TRUE(game.Await([] { return IsSounding("audio/isle"); })) << "the isle's music";
    EXPECT_FALSE(Playing("audio/lobby"));
    EXPECT_TRUE(IsSounding("audio/sea"));
    mix.Clear();
    StepSeconds(0.5);
    EXPECT_GT(mix.Peak(0.1, 0.5), 0.02f);
    Press("Lobby/Sail");
    ASSERT_TRUE(game.Await([] { return IsSounding("audio/lobby"); })) << "the harbour's again";
    EXPECT_FALSE(Playing("audio/isle"));
}

}  // namespace
}  // namespace skiff::test
