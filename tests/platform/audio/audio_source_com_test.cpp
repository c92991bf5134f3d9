/*
 * Checks that an audio source sounds between the start and end time of its window, counted from
 * its activation. The fixture packs three clips and shows nodes that play them; a test then steps
 * frames to a given elapsed time and looks at the list of playing clips, the window's own state
 * and the mixed output. The remaining tests read the component's binary records directly and
 * follow a window from a host template to its copy.
 */
#include <gmock/gmock.h>

#include "assets/instance_pools.h"
#include "core/logs.h"
#include "core/streams/mem_stream.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/data/data.h"
#include "object/object_engine.h"
#include "pack/byte_writer.h"
#include "platform/audio/audio_source_com.h"
#include "platform/audio/web_audio.h"
#include "support/audio.h"
#include "support/game/game.h"
#include "support/game/ui.h"
#include "support/log_capture.h"

namespace skiff {
namespace {

using test::StepFrames;

/// Three nodes of one template, each with its window, over clips of their own.
class AudioSourceNodes : public testing::Test {
protected:
    // Every clip lasts 8 seconds, longer than any window used here, so a clip that falls silent at
    // 5 was stopped and did not run out.
    AudioSourceNodes() {
        std::string clips;
        for (const char* name : {"now", "later", "never"}) {
            ui.Write(Format("audio/{0}.wav", name), AsText(test::MakeWav(440, 8)));
            // Builds one JSON object from the three entries, with a comma before each but the
            // first. The doubled braces are Format's escape for a literal one.
            clips += Format(R"({0}"audio/{1}.wav": {{"length": 8}})", clips.empty() ? "" : ",", name);
        }
        ui.Write("game.json", Format(R"({{"audio": {{"clips": {{{0}}}}}}})", clips));
    }
    const AudioSourceWindow& Window(std::string_view path) { return ui.Get<RGUIWebGLWXAudioSource>(path)->GetWindow(); }
    /// The elapsed time since the view was shown, on the frame clock.
    float Elapsed() const { return host::Time::GetRealtimeSinceStartup() - shownAt; }
    // Stops at the first frame at or after the given time, so it may overshoot by up to a frame. A
    // time already passed steps nothing.
    void StepUntilElapsed(float seconds) {
        while (Elapsed() < seconds) StepFrames(1);
    }
    // Looks at what has been asked to play, which holds from the start of a clip even while its
    // file is still downloading. Whether anything can be heard is a matter for `mix`.
    bool Sounds(std::string_view path) {
        for (const WebGLWebAudio::Handle& item : WebGLWebAudio::GetPlayingList())
            if (item->path == path) return true;
        return false;
    }

    test::MixCapture mix;
    test::Ui ui;
    // Taken from the window's own enable time, so that the tests and the window count from the
    // same instant.
    float shownAt = 0;
};

TEST_F(AudioSourceNodes, EachSoundsInsideItsWindow) {
    ui.Show(R"({"children": [
        {"name": "Now", "WebGLWXAudioSource": {"path": "audio/now", "startTime": 0, "endTime": 5}},
        {"name": "Later", "WebGLWXAudioSource": {"path": "audio/later", "isLoop": true, "startTime": 2, "endTime": 5}},
        {"name": "Never", "WebGLWXAudioSource": {"path": "audio/never", "startTime": 2, "endTime": 0}}]})");
    shownAt = ui.Get<RGUIWebGLWXAudioSource>("Now")->GetWindow().cgEnableTime;
    EXPECT_TRUE(Window("Now").isPlaying);
    EXPECT_TRUE(Sounds("audio/now")) << "at once";
    EXPECT_TRUE(Window("Later").isLoop);

    // Just short of the start at 2, which leaves room for a frame without crossing it.
    StepUntilElapsed(1.9f);
    EXPECT_FALSE(Sounds("audio/later"));
    EXPECT_GT(mix.Peak(), 0.1f) << "the first has downloaded and sounds";
    StepUntilElapsed(2);
    EXPECT_TRUE(Sounds("audio/later")) << "from the first frame at or after 2";
    EXPECT_TRUE(Window("Later").isPlaying);

    StepUntilElapsed(4.9f);
    EXPECT_TRUE(Sounds("audio/now") && Sounds("audio/later"));
    StepUntilElapsed(5);
    EXPECT_FALSE(Sounds("audio/now"));
    EXPECT_FALSE(Sounds("audio/later"));
    EXPECT_FALSE(Window("Later").clipItem);
    // Steps a little past the stop before clearing, so that the peak read at 6 covers only output
    // from well after the end.
    StepUntilElapsed(5.3f);
    mix.Clear();
    StepUntilElapsed(6);
    EXPECT_LT(mix.Peak(), 0.001f) << "silent once stopped";
    // Its end time is 0. A window that starts at 0 needs no end, as the next test shows, but one
    // with a delay does not play without it.
    EXPECT_FALSE(Window("Never").isPlaying) << "a delayed start needs an end";
    EXPECT_FALSE(Sounds("audio/never"));
}

TEST_F(AudioSourceNodes, DeactivatingStopsAndActivatingStartsAgain) {
    RGUINode* view = ui.Show(R"({"children": [
        {"name": "Now", "WebGLWXAudioSource": {"path": "audio/now", "isLoop": true}}]})");
    EXPECT_TRUE(Sounds("audio/now"));
    view->SetGoActive(false);
    StepFrames(1);
    EXPECT_FALSE(Sounds("audio/now"));
    EXPECT_FALSE(Window("Now").clipItem);
    view->SetGoActive(true);
    StepFrames(1);
    EXPECT_TRUE(Sounds("audio/now"));
    // One entry, so the clip stopped by the switch-off has left the list and did not stay beside
    // the new one.
    EXPECT_EQ(WebGLWebAudio::GetPlayingList().size(), 1u);
}

// Laid out by hand: length, string id, loop byte, start, end; a longer record's tail is stepped over.
TEST(AudioSourceRecords, ReadFieldByFieldAndOnlyALoopByteOfOneLoops) {
    pack::ByteWriter records;
    // The length counts what follows it: 4 bytes of id, 1 of loop and two floats of 4 make 13.
    records.Int(13).Int(-1).Byte(1).Float(2).Float(5);
    // Declares 17 bytes, so the reader has to skip the trailing 77 to find the third record. Its
    // loop byte is 2, which is not 1 and hence no loop.
    records.Int(13 + 4).Int(-1).Byte(2).Float(0.5f).Float(0).Int(77);
    records.Int(13).Int(-1).Byte(0).Float(-1).Float(3);
    const Bytes bytes = records.Take();
    const Ref<RGUIData> file = MakeRef<RGUIData>();
    RGUIWebGLWXAudioSourceComDataPool pool;
    WebGLLogs::OnGameStop();
    test::LogCapture log;
    MemStream stream(bytes);
    pool.ReadBuffer(*file, 3, stream, 0, static_cast<int>(bytes.size()));
    ASSERT_EQ(pool.GetCount(), 3);
    const struct {
        bool isLoop;
        float startTime, endTime;
    } expected[] = {{true, 2, 5}, {false, 0.5f, 0}, {false, -1, 3}};
    for (int i = 0; i < 3; ++i) {
        const WebGLWXAudioSourceDataItem& item = pool.GetItem(i);
        EXPECT_EQ(item.pathID, -1);
        EXPECT_EQ(item.isLoop, expected[i].isLoop) << i;
        EXPECT_EQ(item.startTime, expected[i].startTime) << i;
        EXPECT_EQ(item.endTime, expected[i].endTime) << i;
    }
    EXPECT_FALSE(log.Has("ReadBuffer"));

    // The section claims four bytes more than its records fill: reported, and what was read stays.
    RGUIWebGLWXAudioSourceComDataPool longer;
    MemStream again(bytes);
    // The three records take 17 + 21 + 17 = 55 bytes while the section claims 59, and the report
    // names both numbers.
    longer.ReadBuffer(*file, 3, again, 0, static_cast<int>(bytes.size()) + 4);
    EXPECT_EQ(longer.GetItem(2).endTime, 3);
    EXPECT_EQ(log.Count(Format("[RGUIWebGLWXAudioSourceComDataPool] ReadBuffer，反序列化失败! {0}, {1}, 个数：3",
                               bytes.size(), bytes.size() + 4)),
              1);
}

// A host template carries the scene-object component with its settings; the copy plays inside its window.
TEST(AudioSourceTemplates, AHostTemplatesComponentKeepsItsWindowAndPlaysWhenItsCopyIsActive) {
    test::Game game;
    game.Write("assets/props/chime.object.json", R"({"components": [
        {"type": "WebGLWXAudioSource", "path": "audio/chime", "isLoop": true, "startTime": 0.5, "endTime": 3}],
        "children": [{"name": "Now", "components": [{"type": "WebGLWXAudioSource", "path": "audio/now"}]}]})");
    game.Boot();
    GameObjects::OnGameStop();
    // Changed between the stop and the new start, so that GameObjects initialises with the object
    // engine closed. It is opened again once the copy has been made.
    RGUIEngine::isOpen = false;
    GameObjects::Initialize();
    // The callback may come in a later frame; the reference keeps the object for the checks that
    // follow.
    Ref<host::GameObject> made;
    GameObjects::Create(
        "props", "chime.prefab", false, [&](int, host::GameObject* go) { made = go; }, LoadPriority::Normal, nullptr);
    ASSERT_TRUE(game.Await([&] { return static_cast<bool>(made); }));
    RGUIEngine::isOpen = true;

    const auto* chime = made->GetComponent<WebGLWXAudioSource>();
    ASSERT_NE(chime, nullptr);
    EXPECT_EQ(chime->window.path, "audio/chime");
    EXPECT_TRUE(chime->window.isLoop);
    EXPECT_EQ(std::make_pair(chime->window.startTime, chime->window.endTime), std::make_pair(0.5f, 3.0f));
    EXPECT_FALSE(chime->window.isPlaying) << "it waits for its start";
    const auto* now = made->GetTransform()->Find("Now")->GetGameObject()->GetComponent<WebGLWXAudioSource>();
    ASSERT_NE(now, nullptr);
    // The child's component has a path and nothing else, so its start time is 0 and it needs no
    // end time.
    EXPECT_EQ(now->window.path, "audio/now");
    EXPECT_TRUE(now->window.isPlaying) << "no start delay: it plays at activation";
}

}  // namespace
}  // namespace skiff
