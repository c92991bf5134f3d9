/*
 * Drives the audio adapters of the mini-game hosts without such a host. An adapter keeps an item
 * for each clip in lists: waiting to be created, playing, idle by path, and torn down for reuse.
 * The tests play the host's part by calling `Play` or filling the idle list themselves, then move
 * a manual clock and step a frame so that the adapter's update acts on them. Adapter state, the
 * host kind and the volumes are static, so several tests put back what they change.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "assets/audio_datas.h"
#include "core/streams/mem_stream.h"
#include "host/base/format.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "loading/string_pool.h"
#include "pack/byte_writer.h"
#include "platform/audio/audio_source_com.h"
#include "platform/audio/mini_game_audio.h"
#include "platform/audio/web_audio.h"
#include "platform/bridge.h"
#include "platform/channel_agent.h"
#include "support/game/game.h"

namespace skiff {
namespace {

using test::StepFrames;

/// The adapters keep books only; a host integration would call `Play` once the host began a clip, as these tests do.
class MiniGameAdapters : public testing::Test {
protected:
    MiniGameAdapters() {
        // The files hold plain words, since the adapters do not decode them. Their lengths still
        // matter: "low sea" is the 7 bytes that a later test expects as a clip's size.
        game.Write("audio/one.wav", "one").Write("audio/ten.wav", "ten").Write("audio/hush.wav", "hush");
        game.Write("audio/sea.wav", "sea").Write("audio/sea_low.wav", "low sea");
        game.Write("game.json", R"({"audio": {"mixers": {"Quiet": -0.3}, "clips": {
            "audio/one.wav": {"length": 1}, "audio/ten.wav": {"length": 10},
            "audio/hush.wav": {"length": 1, "mixer": "Quiet"},
            "audio/sea.wav": {"length": 4, "lowQuality": "audio/sea_low"}, "audio/sea_low.wav": {"length": 2}}}})");
        game.Boot();
        // Time moves only when a test says so, from a whole second on: on the real clock, a slow moment between reading
        // the time and stepping the frame would move a clip's start past the instant that the test then steps to, and
        // whole seconds keep the clips' float times exact at the edges that the tests step to.
        host::Clock::UseManual(0);
        start = std::ceil(host::Clock::Now());
    }
    /// To `seconds` after the test's start, and a frame there.
    void AdvanceTo(double seconds) const {
        // The target counts from `start`, not from the previous call, so the times within one test
        // have to go up.
        host::Clock::Advance(start + seconds - host::Clock::Now());
        StepFrames(1);
    }
    template <class Adapter>
    static bool InPlay(const typename Adapter::Item& item) {
        // Finds the very item by its reference; another item of the same path does not count.
        const auto& list = Adapter::GetState().playingList;
        return std::find(list.begin(), list.end(), item) != list.end();
    }

    test::Game game;
    double start = 0;
};

// The time-out counts from `Play`, not from the request: the one-second clip is asked for at 0,
// begun at 10, still listed at 12.9 and dropped at 13.
TEST_F(MiniGameAdapters, AClipThatTheHostNeverEndedTimesOut) {
    const WebGLWXAudio::Item one = WebGLWXAudio::PlayAudioClip("audio/one", false, {}, {});
    ASSERT_TRUE(one);
    EXPECT_EQ(WebGLWXAudio::GetState().waitCreateClipQueue.size(), 1u) << "waiting for the host to create it";
    AdvanceTo(10);
    one->Play();
    AdvanceTo(12.9);
    EXPECT_TRUE(InPlay<WebGLWXAudio>(one));
    AdvanceTo(13);
    EXPECT_FALSE(InPlay<WebGLWXAudio>(one));
    EXPECT_TRUE(one->isPlayEndTimeOut);
    EXPECT_TRUE(WebGLWXAudio::GetState().playEndTimeOutPathSet.contains("audio/one"));

    // The ratio scales the clip's length. For the ten-second clip, 0.5 puts the time-out at 5
    // seconds after its start.
    EXPECT_EQ(game.Run("WebGLJDAudio.SetTimeoutEndTimeLengthRatio(0.5)"), "");
    const WebGLJDAudio::Item ten = WebGLJDAudio::PlayAudioClip("audio/ten", false, {});
    ten->Play();
    // Turned back into seconds since the test's start, which is what AdvanceTo takes.
    const double began = ten->playTime - start;
    AdvanceTo(began + 4.9);
    EXPECT_TRUE(InPlay<WebGLJDAudio>(ten));
    AdvanceTo(began + 5);
    EXPECT_FALSE(InPlay<WebGLJDAudio>(ten));

    const WebGLWXAudio::Item never = WebGLWXAudio::PlayAudioClip("audio/one", false, {}, {});
    // Far beyond any time-out used here; without a call of `Play` there is no start to count from.
    AdvanceTo(began + 100);
    EXPECT_TRUE(InPlay<WebGLWXAudio>(never)) << "never begun, so never timed out";
}

// The source on a host scene object plays and stops through the adapter of the host kind, and keeps its window by
// the host's own frame step.
TEST_F(MiniGameAdapters, ASceneObjectsSourceSoundsInsideItsWindowThroughTheAdapterOfTheHostKind) {
    const WebGLPlatType keptKind = WebGLChannelAgent::platSetting.platType;
    WebGLChannelAgent::platSetting.platType = WebGLPlatType::Weixin;
    host::GameObject* speaker = host::GameObject::Create("Speaker");
    // Kept inactive while the component is added and its window filled in, because activation is
    // what starts the window's time.
    speaker->SetActive(false);
    WebGLWXAudioSource* source = speaker->AddComponent<WebGLWXAudioSource>();
    AudioSourceWindow& window = source->window;
    window.path = "audio/ten";
    window.startTime = 2;
    window.endTime = 5;
    // Brings the frame clock to the test's zero before the activation, so the window runs from 2
    // to 5 on the scale of AdvanceTo.
    AdvanceTo(0);
    speaker->SetActive(true);
    AdvanceTo(1.5);
    EXPECT_FALSE(window.isPlaying);
    EXPECT_TRUE(WebGLWXAudio::GetState().playingList.empty());

    AdvanceTo(2.5);
    ASSERT_TRUE(window.isPlaying);
    // A reference of the test's own. The window drops its item at the end time, and the test still
    // has to look for that item in the adapter's list.
    const WebGLWXAudio::Item item(dynamic_cast<WebGLWXAudio::ClipItem*>(window.clipItem.Get()));
    ASSERT_TRUE(item) << "the Weixin adapter's clip";
    EXPECT_EQ(item->path, "audio/ten");
    EXPECT_TRUE(InPlay<WebGLWXAudio>(item));
    AdvanceTo(5);
    EXPECT_FALSE(window.isPlaying);
    EXPECT_FALSE(window.clipItem);
    EXPECT_FALSE(InPlay<WebGLWXAudio>(item)) << "stopped through the same adapter at the end time";
    AdvanceTo(6);
    EXPECT_FALSE(window.isPlaying) << "no second start before the next activation";

    // Ends the first activation, so that the new host kind and start time are in place before the
    // next one.
    speaker->SetActive(false);
    WebGLChannelAgent::platSetting.platType = WebGLPlatType::XIAOMI;
    window.startTime = 0;
    speaker->SetActive(true);
    // Checked without stepping a frame: a start time of 0 plays within the activation itself.
    EXPECT_TRUE(dynamic_cast<WebGLXIAOMIAudio::ClipItem*>(window.clipItem.Get())) << "at once, through XIAOMI's";
    speaker->Destroy();
    WebGLChannelAgent::platSetting.platType = keptKind;
}

// Engine components play through the bridge, which picks the adapter by the host kind; a stop reaches an adapter only
// with a clip of its own.
TEST_F(MiniGameAdapters, TheBridgePlaysOnTheAdapterOfTheHostKindAndStopsOnlyItsOwnClips) {
    const WebGLPlatType keptKind = WebGLChannelAgent::platSetting.platType;
    // The bridge's two entries are function slots and have to be filled before the calls below.
    ASSERT_TRUE(WebGLBridge::PlayAudioClip && WebGLBridge::StopAudioClip);
    // Sets the host kind before each play and leaves it so. The kind in force is what picks the
    // adapter, hence the reset at the end of the test.
    const auto play = [](WebGLPlatType kind) {
        WebGLChannelAgent::platSetting.platType = kind;
        return WebGLBridge::PlayAudioClip(
            "audio/one", false, [] {}, [] {});
    };

    const Ref<IAudioHandler> weixin = play(WebGLPlatType::Weixin);
    const WebGLWXAudio::Item item(dynamic_cast<WebGLWXAudio::ClipItem*>(weixin.Get()));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->playEndCallback && item->playStartCallback) << "Weixin is given both callbacks";
    item->Play();
    EXPECT_TRUE(dynamic_cast<WebGLHWQuickAudio::ClipItem*>(play(WebGLPlatType::HwQuick).Get()));
    // ByteGame hands out no item, so a caller has to be ready for an empty reference.
    EXPECT_FALSE(play(WebGLPlatType::ByteGame));
    WebGLByteGameAudio::SetVolume(0.25f, true);
    WebGLByteGameAudio::PlayBgm("audio/one");
    const auto& kept = WebGLByteGameAudio::GetState();
    EXPECT_TRUE(kept.bgmVoulme == 1 && kept.audioClipVolume == 1 && kept.playingList.empty() &&
                kept.audioClipPool.empty() && kept.waitCreateClipQueue.empty() && kept.audioRootUrl.empty())
        << "a host that gives no items keeps its books as they were made";
    EXPECT_TRUE(dynamic_cast<AudioSourceItem*>(play(WebGLPlatType::Android).Get())) << "any other kind: the page's";

    for (const WebGLPlatType kind : {WebGLPlatType::HwQuick, WebGLPlatType::ByteGame, WebGLPlatType::Android}) {
        WebGLChannelAgent::platSetting.platType = kind;
        // The Weixin item is handed to adapters it does not belong to, which must leave it
        // playing. A null has to be accepted as well.
        WebGLBridge::StopAudioClip(item.Get());
        WebGLBridge::StopAudioClip(nullptr);
        EXPECT_TRUE(InPlay<WebGLWXAudio>(item)) << EnumName(kind);
    }
    WebGLChannelAgent::platSetting.platType = WebGLPlatType::Weixin;
    // With the kind back at Weixin, the same call now reaches the item's own adapter and takes it
    // off the list.
    WebGLBridge::StopAudioClip(item.Get());
    EXPECT_FALSE(InPlay<WebGLWXAudio>(item));
    WebGLChannelAgent::platSetting.platType = keptKind;
}

TEST_F(MiniGameAdapters, MixerOffsetsAddAndMusicWaitsOutAMute) {
    WebGLWXAudio::SetVolume(0.2f, false);
    // The clip's mixer offset is added to the volume: 0.2 - 0.3 would be -0.1, which is held at 0.
    // A clip without a mixer gets the 0.2 as it stands.
    EXPECT_EQ(WebGLWXAudio::GetMixVolume("audio/hush", false), 0);
    EXPECT_FLOAT_EQ(WebGLWXAudio::GetMixVolume("audio/one", false), 0.2f);
    WebGLBiliGameAudio::SetVolume(1.5f, false);
    EXPECT_EQ(WebGLBiliGameAudio::GetMixVolume("audio/one", false), 1) << "BiliGame clamps";
    WebGLMgcAudio::SetVolume(1.5f, false);
    EXPECT_EQ(WebGLMgcAudio::GetMixVolume("audio/one", false), 1.5f) << "MGC does not";

    // The second argument picks music (true) or clips (false); each has a volume of its own.
    WebGLWXAudio::SetVolume(0, true);
    WebGLWXAudio::PlayBgm("audio/ten");
    EXPECT_TRUE(WebGLWXAudio::GetState().playingList.empty());
    // Raising the volume already starts the music that was asked for during the mute. The play
    // after it asks for the same track and must not add a second item.
    WebGLWXAudio::SetVolume(0.5f, true);
    WebGLWXAudio::PlayBgm("audio/ten");
    ASSERT_EQ(WebGLWXAudio::GetState().playingList.size(), 1u) << "two plays leave one music item";
    EXPECT_TRUE(WebGLWXAudio::GetState().playingList[0]->isBgm);
}

// The low-quality version has a record of its own, whose size the item takes; its length is the asked clip's.
TEST_F(MiniGameAdapters, AClipPlaysItsLowQualityVersionForTheLengthOfTheClipAskedFor) {
    // The asked clip is 4 seconds long and its low-quality version 2. The item takes path and size
    // from the version but keeps the 4.
    const WebGLWXAudio::Item sea = WebGLWXAudio::PlayAudioClip("audio/sea", false, {}, {});
    ASSERT_TRUE(sea);
    EXPECT_EQ(sea->path, "audio/sea_low");
    EXPECT_EQ(sea->length, 4);
    EXPECT_EQ(sea->audioClipSize, 7);
    const WebGLJDAudio::Item jd = WebGLJDAudio::PlayAudioClip("audio/sea", false, {});
    ASSERT_TRUE(jd);
    EXPECT_EQ(jd->path, "audio/sea_low");

    WebGLWXAudio::SetVolume(0, true);
    WebGLWXAudio::PlayBgm("audio/sea");
    EXPECT_EQ(WebGLWXAudio::GetState().muteBgmPath, "audio/sea_low");
    // Changes the clips' volume alone, so the music has no reason to start yet.
    WebGLWXAudio::SetVolume(0.3f, false);
    EXPECT_EQ(WebGLWXAudio::GetState().muteBgmPath, "audio/sea_low") << "music still muted";
    WebGLWXAudio::SetVolume(0.5f, true);
    EXPECT_EQ(WebGLWXAudio::GetState().muteBgmPath, "");
    const auto& list = WebGLWXAudio::GetState().playingList;
    // The first entry is the clip played at the top of the test, so the music is the second.
    ASSERT_EQ(list.size(), 2u) << "the volume change started the remembered music";
    EXPECT_TRUE(list[1]->isBgm);
    EXPECT_EQ(list[1]->path, "audio/sea_low");
    EXPECT_FLOAT_EQ(list[1]->volume, 0.5f);
    // Both volumes are static and go back to 1 for the tests that follow.
    WebGLWXAudio::SetVolume(1, false);
    WebGLWXAudio::SetVolume(1, true);
}

// A low-quality id past the string pool names the empty text. Weixin then keeps the clip's own path; JD, BiliGame and
// MGC take the id as it stands, and the empty text with it. Laid by hand: the packer gives no variant an id without
// text.
TEST_F(MiniGameAdapters, ALowQualityIdWithoutTextKeepsTheClipsPathOnlyOnWeixin) {
    // Looks up the id that the pool gave this path. The loop has no bound and relies on the path
    // being there, as the fixture's clip table names it.
    int path = 0;
    while (StringPool::GetString(path) != "audio/one") ++path;
    pack::ByteWriter table;
    table.Int(0).Int(1);
    // The low-quality id lies one beyond the pool's count, so no text can belong to it.
    table.Int(path).Int(0).Int(0).Int(3).Float(1).Byte(0).Int(StringPool::GetCount() + 1).Int(0).Int(0);
    const Bytes bytes = table.Take();
    MemStream stream(bytes);
    // Takes the place of the fixture's records, which is why "audio/ten" has none in the last
    // check.
    AudioDatas::ReadDataInBuffer(stream, 0, static_cast<int>(bytes.size()));

    EXPECT_EQ(WebGLWXAudio::GetAudioQualityPath("audio/one"), "audio/one");
    EXPECT_EQ(WebGLJDAudio::GetAudioQualityPath("audio/one"), "");
    EXPECT_EQ(WebGLBiliGameAudio::GetAudioQualityPath("audio/one"), "");
    EXPECT_EQ(WebGLMgcAudio::GetAudioQualityPath("audio/one"), "");
    EXPECT_EQ(WebGLWXAudio::GetAudioQualityPath("audio/ten"), "audio/ten") << "a path without a record";
}

// The stop tears down the one requested clip. No host had reported creating it, so the count of
// clips falls to -1, which is logged. The warning threshold moves to -101, 100 below that count,
// so the next small drop stays quiet.
TEST_F(MiniGameAdapters, AfterTheStopOnlyMusicPlaysAndTheFirstTeardownWarnsOnce) {
    WebGLWXAudio::Item item = WebGLWXAudio::PlayAudioClip("audio/one", false, {}, {});
    ASSERT_TRUE(item);
    WebGLWXAudio::OnGameStop();
    EXPECT_EQ(game.log.Count("[WebGLWxAudio] 音频数量异常，小于0，可能微信又出Bug！-1"), 1);
    EXPECT_EQ(WebGLWXAudio::GetMinWarmingTotalAudioClipCount(), -101) << "set back first, then moved by the teardown";
    // After the stop a clip is refused with an empty item, while music still gets one.
    EXPECT_FALSE(WebGLWXAudio::PlayAudioClip("audio/one", false, {}, {}));
    WebGLWXAudio::PlayBgm("audio/ten");
    EXPECT_EQ(WebGLWXAudio::GetState().playingList.size(), 1u);

    // The next teardown stays above the moved threshold and says nothing.
    WebGLWXAudio::Initialize();
    const WebGLWXAudio::Item a = WebGLWXAudio::PlayAudioClip("audio/one", false, {}, {});
    a->Destroy();
    EXPECT_EQ(WebGLWXAudio::GetMinWarmingTotalAudioClipCount(), -101);
    EXPECT_EQ(game.log.Count("音频数量异常"), 1);
}

// A host integration hands a finished item back to the idle list of its path, with its unload time.
TEST_F(MiniGameAdapters, AnIdleItemIsPlayedAgainAndTheUnloadEmptiesOnePathAFrame) {
    WebGLWXAudio::State& state = WebGLWXAudio::GetState();
    // The fixture rounds `start` up to a whole second, so the cast loses nothing.
    const int due = static_cast<int>(start) + 5;
    // Plays the host integration's part: the item leaves the playing list first, then joins the
    // idle list under its path, due for unloading at 5 seconds.
    const auto idle = [&](const WebGLWXAudio::Item& item) {
        WebGLWXAudio::StopAudioClip(item.Get());
        item->unloadTime = due;
        state.audioClipPool[item->path].push_back(item);
    };
    const WebGLWXAudio::Item one = WebGLWXAudio::PlayAudioClip("audio/one", false, {}, {});
    const WebGLWXAudio::Item ten = WebGLWXAudio::PlayAudioClip("audio/ten", false, {}, {});
    ASSERT_TRUE(one && ten);
    idle(one);
    idle(ten);

    const WebGLWXAudio::Item again = WebGLWXAudio::PlayAudioClip("audio/one", true, {}, {});
    EXPECT_EQ(again, one) << "the idle item, not a new one";
    // The loop setting comes from the new call; the item was first played without it.
    EXPECT_TRUE(again->isPlaying && again->loop);
    // The two entries are those of the first two plays. A reused item already exists for the host
    // and is not queued for creation again.
    EXPECT_EQ(state.waitCreateClipQueue.size(), 2u);
    idle(again);

    AdvanceTo(4);
    // One second short of the unload time, so both paths are still there.
    EXPECT_EQ(state.audioClipPool.size(), 2u);
    AdvanceTo(5);
    EXPECT_FALSE(state.audioClipPool.contains("audio/one"));
    EXPECT_TRUE(state.audioClipPool.contains("audio/ten")) << "one path entry a frame";
    EXPECT_EQ(one->path, "") << "torn down";
    // An item that was torn down is kept as an empty shell for a later clip. The second follows a
    // frame later, when its own path is emptied.
    EXPECT_EQ(state.clipItemPool.size(), 1u);
    StepFrames(1);
    EXPECT_TRUE(state.audioClipPool.empty());
    EXPECT_EQ(state.clipItemPool.size(), 2u);
}

// Each row names the members that a script must find on an adapter and those that must be absent,
// so an adapter that gains or loses a member by mistake shows up either way.
TEST_F(MiniGameAdapters, ScriptsReachEachAdapterThroughTheMembersOfItsKind) {
    constexpr std::string_view kJD =
        "Initialize OnGameStop SetTimeoutEndTimeLengthRatio SetVolume Update PlayBgmInId "
        "PlayBgm StopBgm PlayAudioClipInId PlayAudioClip StopAudioClip";
    constexpr std::string_view kShell =
        "SetVolume PlayBgmInId PlayBgm StopBgm PlayAudioClipInId PlayAudioClip "
        "StopAudioClip";
    const struct {
        std::string_view adapter;
        std::string members;
        std::string_view absent;
    } cases[] = {
        {"WebGLWXAudio", "SetVolume PlayBgmInId StopBgm PlayAudioClipInId StopAudioClip",
         "Initialize OnGameStop Update PlayBgm PlayAudioClip SetTimeoutEndTimeLengthRatio"},
        {"WebGLJDAudio", std::string(kJD), "SetAudioSetting"},
        {"WebGLBiliGameAudio", std::string(kJD), "SetAudioSetting"},
        {"WebGLKwaiAudio", Format("{0} SetAudioSetting", kJD), ""},
        {"WebGLMgcAudio",
         "OnGameStop SetTimeoutEndTimeLengthRatio SetVolume Update PlayBgmInId PlayBgm StopBgm PlayAudioClipInId "
         "PlayAudioClip StopAudioClip",
         "Initialize"},
        {"WebGLAlipayAudio",
         "Initialize OnGameStop Update SetVolume PlayBgmInId PlayBgm StopBgm PlayAudioClipInId "
         "PlayAudioClip StopAudioClip",
         "SetTimeoutEndTimeLengthRatio"},
        {"WebGLByteGameAudio",
         "Initialize OnGameStop Update SetVolume PlayBgmInId PlayBgm StopBgm PlayAudioClipInId "
         "PlayAudioClip StopAudioClip",
         "SetTimeoutEndTimeLengthRatio"},
        {"WebGLHWQuickAudio", std::string(kShell), "Initialize OnGameStop Update"},
        {"WebGLOPPOAudio", std::string(kShell), "Initialize OnGameStop Update"},
        {"WebGLQGAudio", std::string(kShell), "Initialize OnGameStop Update"},
        {"WebGLXIAOMIAudio", std::string(kShell), "Initialize OnGameStop Update"},
    };
    for (const auto& [adapter, members, absent] : cases) {
        // The script gathers both lists before it raises an error, so one run reports every wrong
        // name of an adapter. An empty list gives gmatch nothing to go through.
        const std::string script = Format(R"(local missing, extra = {{}}, {{}}
            for name in ("{1}"):gmatch("%S+") do if {0}[name] == nil then missing[#missing + 1] = name end end
            for name in ("{2}"):gmatch("%S+") do if {0}[name] ~= nil then extra[#extra + 1] = name end end
            if #missing + #extra > 0 then
                error("missing " .. table.concat(missing, " ") .. "; not of this kind " .. table.concat(extra, " "))
            end)",
                                          adapter, members, absent);
        EXPECT_EQ(game.Run(script), "") << adapter;
    }
    // `Run` returns the error text, which is empty on success, so this expects nil to be refused.
    EXPECT_EQ(game.Run("WebGLKwaiAudio.SetAudioSetting(nil)").empty(), false) << "Kwai takes a table asset";
    // Weixin's clips take an end callback, and a start callback when one is given.
    EXPECT_EQ(game.Run("WebGLWXAudio.PlayAudioClipInId(0, false, nil) WebGLWXAudio.PlayAudioClipInId(0, false, nil, "
                       "nil)"),
              "");
    // Both thresholds have to be writable from Lua, and the asserts read them back through the
    // same table.
    EXPECT_EQ(game.Run("WebGLMgcAudio.maxWarmingTotalAudioClipCount = 7 "
                       "assert(WebGLMgcAudio.maxWarmingTotalAudioClipCount == 7) "
                       "WebGLMgcAudio.minWarmingTotalAudioClipCount = -9 "
                       "assert(WebGLMgcAudio.minWarmingTotalAudioClipCount == -9)"),
              "");
    WebGLMgcAudio::OnGameStop();
}

TEST_F(MiniGameAdapters, KwaiTakesItsOwnTablesAndRefusesARepeat) {
    // The fixture's game.json has a record for this path, yet Kwai does not find it, because it
    // looks only in the table handed to it.
    EXPECT_EQ(game.Run("WebGLKwaiAudio.PlayAudioClip('audio/one', false, nil)"), "");
    EXPECT_TRUE(game.log.Has("[TryCreateClipItem] Error! 找不到音频配置 audio/one"));
    WebGLWXAudioSetting setting;
    // The repeat of "a" stands between "b" and "c", so the entries before and after it show how
    // far the filling came.
    setting.audioList = {{.path = "a", .length = 2, .mixerGroup = "M"}, {.path = "b"}, {.path = "a"}, {.path = "c"}};
    setting.mixerList = {{"M", -0.5f}};
    EXPECT_THROW(WebGLKwaiAudio::SetAudioSetting(setting), std::exception);
    EXPECT_TRUE(WebGLKwaiAudio::PlayAudioClip("b", false, {}));
    EXPECT_FALSE(WebGLKwaiAudio::PlayAudioClip("c", false, {})) << "the filling stopped at the repeat";
    // Drops "c" and the repeated "a", which leaves "a" and "b". Both were already filled in by the
    // failed attempt, so the second call also shows that it does not count those as repeats.
    setting.audioList.pop_back();
    setting.audioList.pop_back();
    WebGLKwaiAudio::SetAudioSetting(setting);
    // The clip volume is 1 here, and the offset of mixer M takes 0.5 off it.
    EXPECT_FLOAT_EQ(WebGLKwaiAudio::GetMixVolume("a", false), 0.5f);
    EXPECT_FLOAT_EQ(WebGLKwaiAudio::GetAudioLength("a"), 2);
}

// The table comes from a bundle, as a field asset that scripts load by its class.
TEST(KwaiAudioSetting, APackedTableLoadsFromLuaAndFillsKwaisTables) {
    test::Game game;
    game.Write("assets/sounds/kwai.wxaudiosetting.json", R"({"mixerList": [{"name": "Music", "volume": -0.25}],
        "audioList": [{"path": "audio/sea", "md5": "abc", "ext": ".mp3", "size": 1200, "length": 3.5,
            "isUnloadNow": true, "lowQualityPath": "audio/sea_low", "mixerGroup": "Music"}]})");
    game.Boot();
    ASSERT_EQ(game.Run(R"(loaded = nil
        AssetLoadPools.LoadAsset('sounds', 'kwai.asset', typeof(WebGLWXAudioSetting), function(id, setting)
            loaded = setting
            WebGLKwaiAudio.SetAudioSetting(setting)
        end, LoadPriority.Normal))"),
              "");
    // The callback fills Kwai's tables in the same call that sets `loaded`, so both are done once
    // the wait ends.
    ASSERT_TRUE(game.AwaitLua("loaded ~= nil"));
    EXPECT_FLOAT_EQ(WebGLKwaiAudio::GetAudioLength("audio/sea"), 3.5f);
    // The Music offset of -0.25 taken from a volume of 1.
    EXPECT_FLOAT_EQ(WebGLKwaiAudio::GetMixVolume("audio/sea", false), 0.75f);
    const auto* record = WebGLKwaiAudio::GetState().audioSettingDic.Find("audio/sea");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->md5, "abc");
    EXPECT_EQ(record->size, 1200);
    EXPECT_TRUE(record->isUnloadNow);
    EXPECT_EQ(record->lowQualityPath, "audio/sea_low");
    // Without a class, the load by name alone finds the type as well.
    ASSERT_EQ(game.Run(R"(plain = nil
        AssetLoadPools.LoadAsset('sounds', 'kwai.asset', typeof(OrvelEngine.Object), function(id, setting)
            plain = setting
        end, LoadPriority.Normal))"),
              "");
    ASSERT_TRUE(game.AwaitLua("plain ~= nil"));
    // Both loads give the same object, so asking by the base class makes no second copy of the
    // table.
    EXPECT_EQ(game.Eval("plain == loaded"), "true");
}

}  // namespace
}  // namespace skiff
