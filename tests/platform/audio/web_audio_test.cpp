/*
 * Drives a booted game from Lua and checks its sound from three sides: the captured mix, the
 * request log of the test server, and the static state of WebGLWebAudio, such as its playing list,
 * load items and counters. A typical test writes clips and game.json, boots, plays through a Lua
 * call, waits until the load item reports success, clears the mix and then steps the clock to
 * measure a window of sound. Requests are cleared before a restart, so that later counts belong to
 * the new run alone. The last test leaves that player aside and feeds a host audio source from a
 * Lua sample callback.
 */
#include <gmock/gmock.h>

#include "assets/audio_datas.h"
#include "core/streams/mem_stream.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/resource_profiles.h"
#include "devtools/profiling/window/show_fps.h"
#include "host/audio/audio_clip.h"
#include "host/audio/audio_source.h"
#include "host/base/files.h"
#include "host/http/download_handler.h"
#include "host/loop/time.h"
#include "host/prefs/folders.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "loading/string_pool.h"
#include "pack/byte_writer.h"
#include "platform/audio/mini_game_audio.h"
#include "platform/audio/web_audio.h"
#include "platform/bridge.h"
#include "serve/server.h"
#include "support/audio.h"
#include "support/game/game.h"

namespace skiff {
namespace {

using test::Game;
using testing::FloatNear;

constexpr double kSecond = 1.0;

/// A booted client whose game has the clips that a test writes, played from Lua and heard through the mix.
class WebAudio : public testing::Test {
protected:
    /// The two volumes outlive a game's stop, as the player's choice should; each test's game starts at full.
    WebAudio() {
        WebGLWebAudio::SetVolume(1, true);
        WebGLWebAudio::SetVolume(1, false);
    }

    /// `clips` is the audio table's "clips" member; `files` the files beside it.
    void BootWith(std::string_view clips, std::initializer_list<std::pair<std::string_view, Bytes>> files) {
        for (const auto& [path, bytes] : files) game.Write(path, AsText(bytes));
        // Format turns doubled braces into single ones, so of the seven closing braces after the 0
        // one ends the placeholder and six become the three that close clips, audio and the root.
        // The clips text goes in as an argument and is not scanned again, so a test writes plain
        // JSON there, unless it builds that text with Format itself. Quiet is the one mixer a clip
        // can name here to get an offset.
        game.Write("game.json", Format(R"({{"audio": {{"mixers": {{"Quiet": -0.3}}, "clips": {{{0}}}}}}})", clips));
        game.Boot();
    }
    // The path has no extension: the file audio/tone.wav is looked up as audio/tone. The result is
    // null when no item is held, which tests use as the sign of an unloaded or dropped clip.
    const AudioClipLoadItem* Load(std::string_view path) { return WebGLWebAudio::GetLoadItem(path); }
    bool AwaitLoaded(std::string_view path) {
        // The item is looked up anew on each poll and tested for null first, because it may not
        // exist yet or may be dropped between two frames. Success is the same state for a clip
        // that was downloaded and for one read from its local copy, so tests tell the two apart by
        // the request count.
        return game.Await([&] { return Load(path) && Load(path)->loadState == DownLoadState::DownLoadSucc; });
    }
    int Requests(std::string_view match) { return game.GetServer().CountRequests(match); }

    // Members are built in the order of declaration and destroyed in reverse, so the capture
    // exists before the game starts and until after it is gone.
    test::MixCapture mix;
    Game game;
};

TEST_F(WebAudio, AToneSoundsOnceDownloadedAtTheVolumeOfSoundsAndAShortClipEndsAfterASecond) {
    BootWith(R"("audio/tone.wav": {"length": 2}, "audio/tune.mp3": {"length": 2}, "audio/blip.wav": {"length": 0.3})",
             {{"audio/tone.wav", test::MakeWav(440, 2)},
              {"audio/tune.mp3", test::MakeMp3(440, 2)},
              {"audio/blip.wav", test::MakeWav(880, 0.3)}});
    // Run gives back the error text of the script, so an empty string means that it ran through.
    // The handle comes back before the clip has arrived, which is why the test waits for the load
    // before it listens.
    EXPECT_EQ(game.Run("tone = WebGLWebAudio.PlayAudioClip('audio/tone', false, nil)"), "");
    EXPECT_EQ(game.Eval("tone ~= nil"), "true");
    ASSERT_TRUE(AwaitLoaded("audio/tone"));
    mix.Clear();
    test::StepSeconds(0.3);
    // The window starts 0.1 s in, which leaves the first frames after the clear out of the
    // measurement. This peak is the yardstick for the checks that follow: were it 0.8, half volume
    // would have to give 0.4, within 0.04.
    const float full = mix.Peak(0.1, 0.3);
    EXPECT_GT(full, 0.2f);
    EXPECT_THAT(mix.DominantHz(0.1, 0.3), testing::DoubleNear(440, 10));
    EXPECT_EQ(game.Run("WebGLWebAudio.SetVolume(0.5, false)"), "");
    mix.Clear();
    test::StepSeconds(0.3);
    EXPECT_THAT(mix.Peak(0.1, 0.3), FloatNear(full / 2, full * 0.05f));
    EXPECT_EQ(game.Run("WebGLWebAudio.StopAudioClip(tone) WebGLWebAudio.SetVolume(1, false)"), "");

    EXPECT_EQ(game.Run("tune = WebGLWebAudio.PlayAudioClip('audio/tune', false, nil)"), "");
    ASSERT_TRUE(AwaitLoaded("audio/tune"));
    mix.Clear();
    test::StepSeconds(0.3);
    // The tolerance is 10% of the full peak here, against 5% for the WAV, because MP3 is lossy and
    // does not give back the exact samples.
    EXPECT_THAT(mix.Peak(0.1, 0.3), FloatNear(full, full * 0.1f)) << "the MP3 sounds as the WAV did";
    EXPECT_EQ(game.Run("WebGLWebAudio.StopAudioClip(tune)"), "");

    EXPECT_EQ(
        game.Run("ends = 0 blip = WebGLWebAudio.PlayAudioClip('audio/blip', false, function() ends = ends + 1 end)"),
        "");
    ASSERT_TRUE(AwaitLoaded("audio/blip"));
    const AudioSourceItem& blip = *WebGLWebAudio::GetPlayingList().back();
    // The start time is copied out now because the item leaves the playing list when it ends, and
    // the reference should not be read after that.
    const float began = blip.beginRealPlayTime;
    ASSERT_GT(began, 0);
    EXPECT_TRUE(game.Await([&] { return game.Eval("ends") == "1"; }));
    EXPECT_GT(host::Time::GetRealtimeSinceStartup() - began, 1.0f);
    // The clip lasts 0.3 s, yet its end is reported just over 1 s after the real start. The upper
    // bound allows two frames beyond that second: one may pass before the end is noticed and one
    // before the poll sees it.
    EXPECT_LT(host::Time::GetRealtimeSinceStartup() - began, 1.0f + 2 * test::kFrameSeconds);
    // Another second of frames gives a repeated end callback the time to show itself; the count
    // must still be 1.
    test::StepSeconds(kSecond);
    EXPECT_EQ(game.Eval("ends"), "1");
    EXPECT_EQ(game.Eval("blip:IsPlayError()"), "false");
    EXPECT_TRUE(WebGLWebAudio::GetPlayingList().empty());
}

TEST_F(WebAudio, MusicLoopsPastItsEndAndWaitsWhileMuted) {
    BootWith(R"("audio/music.wav": {"length": 0.5})", {{"audio/music.wav", test::MakeWav(330, 0.5)}});
    EXPECT_EQ(game.Run("WebGLWebAudio.SetVolume(0, true) WebGLWebAudio.PlayBgm('audio/music')"), "");
    test::StepFrames(2);
    EXPECT_TRUE(WebGLWebAudio::GetPlayingList().empty()) << "no source while music is muted";
    EXPECT_EQ(game.Run("WebGLWebAudio.SetVolume(0.5, true)"), "");
    // No frame is stepped between the volume change and this check, so raising the music volume
    // from 0 must itself start the waiting music.
    ASSERT_EQ(WebGLWebAudio::GetPlayingList().size(), 1u);
    ASSERT_TRUE(AwaitLoaded("audio/music"));
    mix.Clear();
    // The clip lasts 0.5 s, so by 1.2 s it has passed its end at least twice, and sound between
    // 1.2 and 1.5 can come only from looping. The threshold is low because music plays at half
    // volume here.
    test::StepSeconds(1.6);
    EXPECT_GT(mix.Peak(1.2, 1.5), 0.05f) << "still sounding three times its length later";
    EXPECT_EQ(WebGLWebAudio::GetPlayingList().size(), 1u);
    EXPECT_EQ(game.Run("WebGLWebAudio.PlayBgm('audio/music')"), "");
    EXPECT_EQ(WebGLWebAudio::GetPlayingList().size(), 1u) << "a second play replaces the first";
}

TEST_F(WebAudio, FiveDownloadsAtOnceThenLocalCopiesWhichAreFetchedAgainWhenTheirLengthIsWrong) {
    std::string clips;
    std::vector<std::pair<std::string, Bytes>> files;
    for (int i = 0; i < 6; ++i) {
        clips += Format(R"({0}"audio/c{1}.wav": {{"length": 0.5}})", i ? "," : "", i);
        // The pitches run from 300 to 550 Hz in steps of 50, so the six files have the same length
        // in seconds but different bytes. They are kept in a vector because their sizes are needed
        // again for the report and for the rewritten copy.
        files.emplace_back(Format("audio/c{0}.wav", i), test::MakeWav(300 + 50 * static_cast<float>(i), 0.5));
    }
    for (const auto& [path, bytes] : files) game.Write(path, AsText(bytes));
    game.Write("game.json", Format(R"({{"audio": {{"clips": {{{0}}}}}}})", clips));
    game.Boot();
    // The fault is added after the boot and matches audio paths alone. A held request stays
    // unanswered and keeps its download slot, so the number of held requests shows how many
    // downloads run at once.
    game.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "/Assets/audio/"});
    WebGLProfiles::OpenProfile();
    auto& recorder = WebGLProfiles::GetProfile<WebGLDownloadProfile>();
    recorder.Start();
    EXPECT_EQ(game.Run("for i = 0, 5 do WebGLWebAudio.PlayAudioClip('audio/c' .. i, false, nil) end"), "");
    EXPECT_EQ(Requests("/Assets/audio/"), 0);
    ASSERT_TRUE(game.Await([&] { return game.GetServer().GetHeldCount() == 5; }));
    // Five more frames give a sixth request the chance to go out. Without them the count of 5
    // might only mean that the sixth had not been tried yet.
    test::StepFrames(5);
    EXPECT_EQ(game.GetServer().GetHeldCount(), 5) << "the sixth waits for a slot";
    EXPECT_EQ(WebGLWebAudio::GetDownloadingCount(), 5);
    // Clearing the fault lets the held requests finish. Their slots become free and the sixth
    // request can follow, which brings the total to 6.
    game.GetServer().ClearFaults();
    ASSERT_TRUE(game.Await([&] { return Requests("/Assets/audio/") == 6; }));
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(AwaitLoaded(Format("audio/c{0}", i)));
    // The recorder has each download under its clip's path, at the priority Normal, with the bytes it brought.
    const std::string report = recorder.BuildReport();
    for (int i = 0; i < 6; ++i) {
        // The report shows kilobytes with one decimal, so the expected text is built the same way:
        // a file of 44144 bytes would be 43.1.
        const std::string kb = Format("{0:.1f}", static_cast<float>(files[i].second.size()) / 1024);
        EXPECT_THAT(report,
                    testing::ContainsRegex(Format(", audio/c{0}, [^,]*, [^,]*, 0, False, {1}, Normal, ", i, kb)))
            << report;
    }

    // A local copy lies under the cache root at its published path without the leading Assets/, so
    // Assets/audio/c2_ and the rest becomes audio/c2_ and the rest. The published name must be
    // asked for, as it carries a suffix after the clip's name.
    const std::string copy = WebGLWebAudio::GetCacheRootPath() + "/" +
                             game.FindPublished("Assets/audio/c2").substr(std::string_view("Assets/").size());
    ASSERT_TRUE(host::FileExists(copy));
    // Five bytes cannot match the size in the clip's record, so this copy is given away by its
    // length, before its content matters. The other five copies stay untouched and act as the
    // control.
    ASSERT_TRUE(host::WriteFile(copy, AsBytes("short")));

    game.GetServer().ClearRequests();
    game.Restart();
    EXPECT_EQ(game.Run("for i = 0, 5 do WebGLWebAudio.PlayAudioClip('audio/c' .. i, false, nil) end"), "");
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(AwaitLoaded(Format("audio/c{0}", i)));
    EXPECT_EQ(Requests("/Assets/audio/"), 1) << "only the copy of the wrong length is fetched";
    EXPECT_EQ(Requests("/Assets/audio/c2_"), 1);
    EXPECT_EQ(host::GetFileSize(copy), std::optional<int64_t>(files[2].second.size())) << "and overwritten";
}

TEST_F(WebAudio, AGameStopEndsTheDownloadsInFlightSoNoneLandsInTheNextRunWhichStillHasFiveSlots) {
    std::string clips;
    for (int i = 0; i < 6; ++i) {
        clips += Format(R"({0}"audio/c{1}.wav": {{"length": 0.5}})", i ? "," : "", i);
        game.Write(Format("audio/c{0}.wav", i), AsText(test::MakeWav(300 + 50 * static_cast<float>(i), 0.5)));
    }
    game.Write("game.json", Format(R"({{"audio": {{"clips": {{{0}}}}}}})", clips));
    game.Boot();
    game.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "/Assets/audio/"});
    // Five plays rather than six: every slot is taken and nothing is queued, so whatever the next
    // run sees can come only from requests already in flight.
    EXPECT_EQ(game.Run("for i = 0, 4 do WebGLWebAudio.PlayAudioClip('audio/c' .. i, false, nil) end"), "");
    ASSERT_TRUE(game.Await([&] { return game.GetServer().GetHeldCount() == 5; }));
    EXPECT_EQ(WebGLWebAudio::GetDownloadingCount(), 5);

    // The hold fault stays in place across the restart. Releasing the held requests answers those
    // five but does not remove the fault, so the plays of the new run are held again further down.
    game.Restart();
    // The old run's five are answered now, after its stop: none frees a slot of this run or brings it a clip.
    game.GetServer().ReleaseHeld();
    // Half a second of frames gives the late answers time to arrive. The count must stay at 0: a
    // late answer that were still counted could push it below zero and let a sixth download start,
    // or leave a clip that this run never asked for.
    test::StepFramesFor(0.5);
    EXPECT_EQ(WebGLWebAudio::GetDownloadingCount(), 0);
    EXPECT_EQ(WebGLWebAudio::GetTotalAudioClipCount(), 0);
    EXPECT_EQ(Load("audio/c0"), nullptr);

    EXPECT_EQ(game.Run("for i = 0, 5 do WebGLWebAudio.PlayAudioClip('audio/c' .. i, false, nil) end"), "");
    // Five held requests again show that the new run has all its slots. Had the old downloads kept
    // theirs, fewer would arrive and this wait would fail.
    ASSERT_TRUE(game.Await([&] { return game.GetServer().GetHeldCount() == 5; }));
    test::StepFrames(5);
    EXPECT_EQ(game.GetServer().GetHeldCount(), 5) << "the sixth waits for a slot";
    EXPECT_EQ(WebGLWebAudio::GetDownloadingCount(), 5);
    game.GetServer().ClearFaults();
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(AwaitLoaded(Format("audio/c{0}", i)));
    EXPECT_EQ(WebGLWebAudio::GetTotalAudioClipCount(), 6);
}

TEST_F(WebAudio, ALocalCopyThatCannotBeReadIsDeletedAndTheNextAttemptDownloadsIt) {
    const Bytes tone = test::MakeWav(440, 0.5), tune = test::MakeWav(660, 0.5);
    BootWith(R"("audio/tone.wav": {"length": 0.5}, "audio/tune.wav": {"length": 0.5})",
             {{"audio/tone.wav", tone}, {"audio/tune.wav", tune}});
    EXPECT_EQ(game.Run("WebGLWebAudio.PlayAudioClip('audio/tone', false, nil) "
                       "WebGLWebAudio.PlayAudioClip('audio/tune', false, nil)"),
              "");
    ASSERT_TRUE(AwaitLoaded("audio/tone") && AwaitLoaded("audio/tune"));
    // Maps a clip's file name, extension included, to its copy in the cache. The published name is
    // looked up on the server side, so the result stays valid after the restart.
    const auto copyOf = [&](std::string_view path) {
        return WebGLWebAudio::GetCacheRootPath() + "/" +
               game.FindPublished(Format("Assets/{0}", path)).substr(std::string_view("Assets/").size());
    };
    const std::string copy = copyOf("audio/tone");
    ASSERT_TRUE(host::FileExists(copy));
    // Of the right length, so that only reading them tells.
    ASSERT_TRUE(host::WriteFile(copy, Bytes(tone.size(), 0x5a)));
    ASSERT_TRUE(host::WriteFile(copyOf("audio/tune"), Bytes(tune.size(), 0x5a)));

    game.GetServer().ClearRequests();
    game.Restart();
    EXPECT_EQ(game.Run("again = WebGLWebAudio.PlayAudioClip('audio/tone', false, nil) "
                       "WebGLWebAudio.PlayAudioClip('audio/tune', false, nil)"),
              "");
    ASSERT_TRUE(AwaitLoaded("audio/tone") && AwaitLoaded("audio/tune"));
    const std::vector<serve::LoggedRequest> fetched = game.GetServer().GetRequests("/Assets/audio/");
    ASSERT_EQ(fetched.size(), 2u) << "each fetched once, not read again and again";
    // Both go out at once, so the server may see them in either order.
    std::vector<std::string> targets;
    for (const serve::LoggedRequest& request : fetched) targets.push_back(request.target);
    EXPECT_THAT(targets, testing::UnorderedElementsAre(testing::HasSubstr("/tone_"), testing::HasSubstr("/tune_")));
    EXPECT_EQ(game.Eval("again:IsPlayError()"), "false");
    // Reading the file back shows that the repair reached the disk as well as memory. The optional
    // is checked first, since it is empty when the file cannot be read.
    const std::optional<Bytes> rewritten = host::ReadFile(copy);
    ASSERT_TRUE(rewritten);
    EXPECT_TRUE(*rewritten == tone) << "the copy is the clip again";
}

// No file of ours can be named so, so the table is written here: its path climbs out of the cache folder, to where
// the same name, climbing out of the CDN's folder as far, is the clip on the server.
TEST_F(WebAudio, ARecordWhosePathLeavesTheCacheIsPlayedFromMemoryAndNeverWrittenAndABadLengthIsRefused) {
    constexpr std::string_view kEscape = "../../cdn/Assets/audio/tone";
    // The mixer name is only there to put the path into the string pool.
    BootWith(
        Format(R"("audio/tone.wav": {{"length": 0.5, "mixer": "{0}"}}, "audio/big.wav": {{"length": 0.5}})", kEscape),
        {{"audio/tone.wav", test::MakeWav(440, 0.5)}, {"audio/big.wav", test::MakeWav(440, 0.5)}});
    // The record is copied by value because the table is read again below with a size of -1 for
    // this same path, while the ids, size and length of the original are still needed.
    const AudioDatas::AudioCliptem tone = *AudioDatas::TryGetAudioCliptem("audio/tone");
    ASSERT_EQ(StringPool::GetString(tone.mixerGroupStrId), kEscape);
    // Searches the pool from id 0. For a text that is not in the pool it returns the pool's count,
    // one past the last id, so it must be given only names that the boot has put there.
    const auto idOf = [](std::string_view text) {
        int id = 0;
        while (id < StringPool::GetCount() && StringPool::GetString(id) != text) ++id;
        return id;
    };
    // Longer than any download may be.
    constexpr int kTooLong = host::BufferDownloadHandler::kMaxSize + 1;
    pack::ByteWriter table;
    // The second number is the count of records and must match the three that the loop writes. The
    // fields must follow the order in which the table is read, since the bytes carry no names.
    table.Int(0).Int(3);
    for (const auto& [pathId, size] : {std::pair(tone.mixerGroupStrId, tone.size), std::pair(idOf("audio/tone"), -1),
                                       std::pair(idOf("audio/big"), kTooLong)}) {
        // The records differ only in path and size. The first pairs the climbing path with the
        // true size, suffix and extension of the tone, so its download can succeed; the other two
        // give existing paths a negative and an oversized length.
        table.Int(pathId).Int(tone.md5StrId).Int(tone.extStrId).Int(size);
        table.Float(tone.length).Bool(false).Int(0).Int(0).Int(0);
    }
    const Bytes bytes = table.Take();
    MemStream stream(bytes);
    AudioDatas::ReadDataInBuffer(stream, 0, static_cast<int>(bytes.size()));
    ASSERT_NE(AudioDatas::TryGetAudioCliptem(kEscape), nullptr);
    // These checks make sure that the handmade records were taken up. Otherwise the refusals below
    // could have another cause.
    ASSERT_EQ(AudioDatas::TryGetAudioCliptem("audio/tone")->size, -1);
    ASSERT_EQ(AudioDatas::TryGetAudioCliptem("audio/big")->size, kTooLong);

    const std::string relative = Format("{0}_{1}.wav", kEscape, StringPool::GetString(tone.md5StrId));
    const std::string outside = WebGLWebAudio::GetCacheRootPath() + "/" + relative;
    // Confirms that the path really resolves outside the persistent folder. If it did not, the
    // later check that no such file exists would prove nothing about leaving the cache.
    ASSERT_FALSE(host::IsInsideFolder(host::Folders::GetPersistent(), outside));
    game.log.Clear();
    game.GetServer().ClearRequests();
    EXPECT_EQ(game.Run(Format("escaped = WebGLWebAudio.PlayAudioClip('{0}', false, nil)", kEscape)), "");
    ASSERT_TRUE(AwaitLoaded(kEscape));
    EXPECT_EQ(Requests("/Assets/audio/tone_"), 1);
    mix.Clear();
    test::StepSeconds(0.3);
    EXPECT_THAT(mix.DominantHz(0.1, 0.3), testing::DoubleNear(440, 10)) << "played from the download";
    EXPECT_EQ(game.Eval("escaped:IsPlayError()"), "false");
    EXPECT_FALSE(host::FileExists(outside)) << "nothing written outside the cache";
    // The refused write is logged with the relative path exactly once, although the clip itself
    // loads and plays.
    EXPECT_EQ(game.log.Count(relative), 1);

    game.GetServer().ClearRequests();
    EXPECT_EQ(game.Eval("WebGLWebAudio.PlayAudioClip('audio/tone', false, nil)"), "nil");
    EXPECT_TRUE(game.log.Has("audio/tone has the length -1"));
    EXPECT_EQ(game.Eval("WebGLWebAudio.PlayAudioClip('audio/big', false, nil)"), "nil");
    EXPECT_TRUE(game.log.Has(Format("audio/big has the length {0}", kTooLong)));
    // A refused play returns nil at once; the three frames make sure that it has not queued a
    // download either.
    test::StepFrames(3);
    EXPECT_EQ(Requests("/Assets/audio/tone_"), 0);
    EXPECT_EQ(Requests("/Assets/audio/big_"), 0);
}

TEST_F(WebAudio, EndCallbacksThatFailPlayOrStopOthersLeaveTheListsWhole) {
    BootWith(R"("audio/blip.wav": {"length": 0.3}, "audio/tone.wav": {"length": 2})",
             {{"audio/blip.wav", test::MakeWav(880, 0.3)}, {"audio/tone.wav", test::MakeWav(440, 2)}});
    // Two short sounds end in the same upkeep: the first callback fails, the second stops a loop and starts another.
    EXPECT_EQ(
        game.Run("ends = {} "
                 "loop = WebGLWebAudio.PlayAudioClip('audio/tone', true, function() ends.loop = true end) "
                 "WebGLWebAudio.PlayAudioClip('audio/blip', false, function() ends.first = true error('boom') end) "
                 "WebGLWebAudio.PlayAudioClip('audio/blip', false, function() ends.second = true "
                 "  WebGLWebAudio.StopAudioClip(loop) "
                 "  next = WebGLWebAudio.PlayAudioClip('audio/tone', true, nil) end)"),
        "");
    ASSERT_TRUE(AwaitLoaded("audio/blip"));
    // Each callback sets its own flag, and the first sets it before it raises its error, so the
    // flag is seen despite the failure. The loop's flag is set through the stop inside the second
    // callback, so all three together show that the error did not cut the upkeep short.
    ASSERT_TRUE(game.Await([&] { return game.Eval("ends.first and ends.second and ends.loop") == "true"; }));
    EXPECT_TRUE(game.log.Has("boom"));
    test::StepFrames(3);
    ASSERT_EQ(WebGLWebAudio::GetPlayingList().size(), 1u) << "only the loop that the callback started";
    EXPECT_EQ(game.Eval("next ~= loop"), "true");
    // A stop of something that is no play stops nothing.
    EXPECT_EQ(game.Run("WebGLWebAudio.StopAudioClip({}) WebGLWebAudio.StopAudioClip('next') "
                       "WebGLWebAudio.StopAudioClip(nil) WebGLWebAudio.StopAudioClip(loop)"),
              "");
    EXPECT_EQ(WebGLWebAudio::GetPlayingList().size(), 1u);
}

TEST_F(WebAudio, AClipThatCannotBeHadIsTriedNineTimesAndTheNextPlayStartsAgain) {
    BootWith(R"("audio/gone.wav": {"length": 0.5})", {{"audio/gone.wav", test::MakeWav(440, 0.5)}});
    // Each matching request is answered with 404, so no attempt can succeed and the number of
    // requests equals the number of attempts.
    game.GetServer().AddFault({.kind = serve::Fault::Kind::Reply, .match = "/Assets/audio/gone", .status = 404});
    EXPECT_EQ(game.Run("ends, errors = 0, {} "
                       "gone = WebGLWebAudio.PlayAudioClip('audio/gone', false, function() "
                       "  ends = ends + 1 errors[#errors + 1] = gone:IsPlayError() end)"),
              "");
    // The callback comes once, after the last attempt, and reads the error flag itself, so
    // errors[1] shows that the flag is already set when the callback runs.
    ASSERT_TRUE(game.Await([&] { return game.Eval("ends") == "1"; }));
    EXPECT_EQ(Requests("/Assets/audio/gone"), 9);
    EXPECT_EQ(game.Eval("errors[1]"), "true");
    test::StepFrames(3);
    EXPECT_EQ(game.Eval("ends"), "1");
    EXPECT_EQ(Load("audio/gone"), nullptr) << "the failed item is dropped";

    game.GetServer().ClearFaults();
    // The failed item is gone, so this play creates a new one with its attempts uncounted. With
    // the fault cleared, it succeeds and its handle carries no error.
    EXPECT_EQ(game.Run("again = WebGLWebAudio.PlayAudioClip('audio/gone', false, nil)"), "");
    ASSERT_TRUE(AwaitLoaded("audio/gone"));
    EXPECT_EQ(game.Eval("again:IsPlayError()"), "false");
}

TEST_F(WebAudio, OnlyWavAndMp3RecordsPlay) {
    // Both files hold valid WAV data, so the refusal rests on the extension alone. The comparison
    // is case sensitive, which is why .WAV is turned down like .ogg.
    BootWith(R"("audio/a.ogg": {"length": 1}, "audio/b.WAV": {"length": 1})",
             {{"audio/a.ogg", test::MakeWav(440, 0.1)}, {"audio/b.WAV", test::MakeWav(440, 0.1)}});
    for (const char* path : {"audio/a", "audio/b"}) {
        EXPECT_EQ(game.Eval(Format("WebGLWebAudio.PlayAudioClip('{0}', false, nil)", path)), "nil");
        // The log text says that only wav and mp3 are supported, since other formats exhaust
        // memory on iOS. A path without a record gets a different message further down, that its
        // audio configuration was not found.
        EXPECT_TRUE(game.log.Has(Format("只支持wav和mp3格式，否则ios内存爆炸 {0}", path))) << path;
    }
    EXPECT_EQ(game.Eval("WebGLWebAudio.PlayAudioClip('audio/none', false, nil)"), "nil");
    EXPECT_TRUE(game.log.Has("找不到音频配置 audio/none"));
    EXPECT_TRUE(WebGLWebAudio::GetPlayingList().empty());
}

TEST_F(WebAudio, AMixerOffsetIsAddedAtTheNextVolumeChangeOfItsKindAndNeverGoesBelowZero) {
    BootWith(R"("audio/hush.wav": {"length": 2, "mixer": "Quiet"}, "audio/tone.wav": {"length": 2},
                "audio/music.wav": {"length": 2, "mixer": "Quiet"})",
             {{"audio/hush.wav", test::MakeWav(440, 2)},
              {"audio/tone.wav", test::MakeWav(440, 2)},
              {"audio/music.wav", test::MakeWav(330, 2)}});
    // The two volumes outlive a game's stop, so they start and end at 1 here.
    EXPECT_EQ(game.Run("WebGLWebAudio.SetVolume(1, true) WebGLWebAudio.SetVolume(1, false) "
                       "WebGLWebAudio.PlayBgm('audio/music') "
                       "WebGLWebAudio.PlayAudioClip('audio/hush', true, nil) "
                       "WebGLWebAudio.PlayAudioClip('audio/tone', true, nil)"),
              "");
    // Reads the volumes in the order of the playing list, which is the order of the plays: music,
    // hush, tone. The expected triples below depend on it.
    const auto volumes = [] {
        std::vector<float> found;
        for (const auto& item : WebGLWebAudio::GetPlayingList()) found.push_back(item->volume);
        return found;
    };
    using testing::ElementsAre;
    EXPECT_THAT(volumes(), ElementsAre(1, 1, 1)) << "a play takes the volume of its kind alone";
    EXPECT_EQ(game.Run("WebGLWebAudio.SetVolume(0.8, false)"), "");
    // Hush gets 0.8 - 0.3 = 0.5 and tone, without a mixer, gets 0.8. Music also names the mixer
    // but keeps 1, because only the volume of sounds was changed.
    EXPECT_THAT(volumes(), ElementsAre(1, FloatNear(0.5f, 1e-6f), FloatNear(0.8f, 1e-6f)));
    EXPECT_EQ(game.Run("WebGLWebAudio.SetVolume(0.2, false)"), "");
    // For hush 0.2 - 0.3 would be -0.1, so it is held at 0. When the music volume then goes to
    // 0.5, music becomes 0.5 - 0.3 = 0.2 and the two sounds keep their values.
    EXPECT_THAT(volumes(), ElementsAre(1, 0, FloatNear(0.2f, 1e-6f)));
    EXPECT_EQ(game.Run("WebGLWebAudio.SetVolume(0.5, true)"), "");
    EXPECT_THAT(volumes(), ElementsAre(FloatNear(0.2f, 1e-6f), 0, FloatNear(0.2f, 1e-6f)));
    EXPECT_EQ(game.Run("WebGLWebAudio.SetVolume(1, true) WebGLWebAudio.SetVolume(1, false)"), "");
}

TEST_F(WebAudio, ClipsAreSharedAndUnloadedLate) {
    // Over 32 MiB on its own.
    const Bytes big = test::MakeWav(220, 400);
    // 32 MiB spread over 400 s is about 83.9 kB for each second, so whether the clip is large
    // enough depends on the format of the generated WAV. This stops the test early if it is not.
    ASSERT_GE(big.size(), static_cast<size_t>(WebGLWebAudio::kUnloadBudgetBytes));
    BootWith(R"("audio/quick.wav": {"length": 0.2, "unloadAfterUse": true}, "audio/slow.wav": {"length": 0.2},
                "audio/later.wav": {"length": 0.2}, "audio/big.wav": {"length": 400})",
             {{"audio/quick.wav", test::MakeWav(440, 0.2)},
              {"audio/slow.wav", test::MakeWav(440, 0.2)},
              {"audio/later.wav", test::MakeWav(440, 0.2)},
              {"audio/big.wav", big}});
    EXPECT_EQ(game.Run("a = WebGLWebAudio.PlayAudioClip('audio/quick', true, nil) "
                       "b = WebGLWebAudio.PlayAudioClip('audio/quick', true, nil) "
                       "s = WebGLWebAudio.PlayAudioClip('audio/slow', true, nil)"),
              "");
    ASSERT_TRUE(AwaitLoaded("audio/quick") && AwaitLoaded("audio/slow"));
    // Two plays of one clip share a single item, so three plays make two clips. The item can be
    // released only when both plays have stopped.
    EXPECT_EQ(Load("audio/quick")->refCount, 2);
    EXPECT_EQ(WebGLWebAudio::GetTotalAudioClipCount(), 2);

    // Releases at 100.4 and at 100 of the frame clock.
    const auto advanceTo = [](double at) { host::Clock::Advance(at - host::Time::GetRealtimeSinceStartup()); };
    advanceTo(100.4);
    test::StepFrames(1);
    EXPECT_EQ(game.Run("WebGLWebAudio.StopAudioClip(a) WebGLWebAudio.StopAudioClip(b) WebGLWebAudio.StopAudioClip(s)"),
              "");
    // The stamp drops the fraction, so a release at 100.4 counts as 100. With unloadAfterUse the
    // clip goes 5 s after the stamp, at 105 and not at 105.4.
    EXPECT_EQ(Load("audio/quick")->lastReleaseTimeStamp, 100);
    advanceTo(104.9);
    test::StepFrames(1);
    EXPECT_NE(Load("audio/quick"), nullptr);
    advanceTo(105);
    test::StepFrames(1);
    EXPECT_EQ(Load("audio/quick"), nullptr) << "unloaded at the first frame at or after 105";
    advanceTo(1100);
    test::StepFrames(1);
    // The slow clip was released 1000 s ago, longer than the 900 s limit, but that limit counts
    // only once the held clips reach the budget.
    EXPECT_NE(Load("audio/slow"), nullptr) << "the clips total less than 32 MiB";
    EXPECT_EQ(WebGLWebAudio::GetTotalAudioClipCount(), 1);
    // The frame-rate overlay shows the clips held, with those of the mini-game adapter, then all those downloaded, the
    // unloaded one too.
    WebGLWXAudio::GetState().totalAudioClipCount = 2;
    auto* fps = host::GameObject::Create("FPSControl")->AddComponent<ShowFPS>();
    fps->SetSwich(true);
    test::StepFrames(1);
    // The 3 is one clip still held here plus the two set for the adapter; the 2 is quick and slow,
    // both downloaded in this run. Clips of 0.2 s are too small to show in tenths of a megabyte.
    EXPECT_THAT(fps->GetShownText(), testing::HasSubstr(",  audio:3/2/0.0m/0.0m, asset:"));
    // This state is static, so it is set back by hand; otherwise the second overlay below would
    // count two clips too many.
    WebGLWXAudio::GetState().totalAudioClipCount = 0;
    ShowFPS::OnClientStop();
    fps->GetGameObject()->Destroy();

    // Once they reach it, a clip goes 900 s after its release: the one released at 100 at once, one released now at
    // 1100 at 2000.
    EXPECT_EQ(game.Run("l = WebGLWebAudio.PlayAudioClip('audio/later', true, nil) "
                       "g = WebGLWebAudio.PlayAudioClip('audio/big', true, nil)"),
              "");
    ASSERT_TRUE(AwaitLoaded("audio/later"));
    // Later is released while the clock still stands near 1100 and before the big clip is awaited,
    // so its stamp is 1100 and it falls due at 2000.
    EXPECT_EQ(game.Run("WebGLWebAudio.StopAudioClip(l)"), "");
    ASSERT_TRUE(AwaitLoaded("audio/big"));
    test::StepFrames(1);
    EXPECT_EQ(Load("audio/slow"), nullptr);
    {
        // The overlay's high mark of the clips' size is in whole MB; what is held now shows its tenths.
        constexpr double kMiB = 1024 * 1024;
        const int downloadedMb = WebGLWebAudio::GetTotalDownloadAudioClipSize() / static_cast<int>(kMiB);
        // The mark is shown in whole megabytes, so 33.9 would read 33.0. At least a tenth must be
        // cut off, or the test could not tell a truncated size from an exact one.
        ASSERT_GE(WebGLWebAudio::GetTotalDownloadAudioClipSize() - downloadedMb * kMiB, 0.1 * kMiB)
            << "a size whose tenths show";
        auto* overlay = host::GameObject::Create("FPSControl")->AddComponent<ShowFPS>();
        overlay->SetSwich(true);
        test::StepFrames(1);
        // Two clips are held, later and big, since slow has just been unloaded. The 4 counts all
        // the downloads, with quick and slow among them.
        EXPECT_THAT(overlay->GetShownText(),
                    testing::HasSubstr(Format(",  audio:2/4/{0:.1f}m/{1}.0m, asset:",
                                              WebGLWebAudio::GetTotalAudioClipSize() / kMiB, downloadedMb)));
        ShowFPS::OnClientStop();
        overlay->GetGameObject()->Destroy();
    }
    // At 1999.5 the clip has been idle for 899.5 s and must stay. The big one still plays, so the
    // total is over the budget and only the time holds the unload back.
    advanceTo(1999.5);
    test::StepFrames(1);
    EXPECT_NE(Load("audio/later"), nullptr);
    advanceTo(2000);
    test::StepFrames(1);
    EXPECT_EQ(Load("audio/later"), nullptr) << "unloaded at the first frame at or after 2000";
    EXPECT_NE(Load("audio/big"), nullptr) << "still playing";
}

TEST_F(WebAudio, AStopCallsTheEndCallbackAndTheGamesStopDoesNot) {
    BootWith(R"("audio/tone.wav": {"length": 2}, "audio/wide.wav": {"length": 0.5})",
             {{"audio/tone.wav", test::MakeWav(440, 2)}, {"audio/wide.wav", test::MakeWav(440, 0.5, 2)}});
    // The stop comes in the same script as the play, before the download can finish, so the end
    // callback is owed even to a sound that was never heard.
    EXPECT_EQ(game.Run("ends = 0 t = WebGLWebAudio.PlayAudioClip('audio/tone', true, function() ends = ends + 1 end) "
                       "WebGLWebAudio.StopAudioClip(t) WebGLWebAudio.StopAudioClip(t) WebGLWebAudio.StopAudioClip(7)"),
              "");
    EXPECT_EQ(game.Eval("ends"), "1") << "once, and a second stop of the ended play does nothing";

    // The callback of a stop may play again; it gets a new handle that the old one cannot stop.
    EXPECT_EQ(game.Run("first = WebGLWebAudio.PlayAudioClip('audio/tone', true, function() "
                       "  second = WebGLWebAudio.PlayAudioClip('audio/tone', true, nil) end) "
                       "WebGLWebAudio.StopAudioClip(first) WebGLWebAudio.StopAudioClip(first)"),
              "");
    EXPECT_EQ(WebGLWebAudio::GetPlayingList().size(), 1u);
    EXPECT_EQ(game.Eval("second ~= first"), "true");

    EXPECT_EQ(game.Run("WebGLWebAudio.StopAudioClip(second) w = WebGLWebAudio.PlayAudioClip('audio/wide', false, nil)"),
              "");
    ASSERT_TRUE(AwaitLoaded("audio/wide"));
    mix.Clear();
    test::StepSeconds(0.2);
    EXPECT_GT(mix.ChannelPeak(0, 0.05, 0.2), 0.1f) << "the stereo clip plays";
    EXPECT_GT(mix.ChannelPeak(1, 0.05, 0.2), 0.1f);
    EXPECT_EQ(game.log.Count("音频请改成单通道资源 audio/wide,  2"), 1);
    // The log line asks for single-channel audio and ends with the clip's channel count, 2. The
    // second play uses the clip already loaded, so the line is not written again.
    EXPECT_EQ(game.Run("w2 = WebGLWebAudio.PlayAudioClip('audio/wide', false, nil)"), "");
    test::StepFrames(3);
    EXPECT_EQ(game.log.Count("音频请改成单通道资源 audio/wide,  2"), 1) << "once per load";

    EXPECT_EQ(game.Run("ends = 0 t = WebGLWebAudio.PlayAudioClip('audio/tone', true, function() ends = ends + 1 end)"),
              "");
    game.Restart();
    EXPECT_EQ(game.Eval("ends"), "nil") << "a new Lua state; nothing was called in the old one either";
}

TEST_F(WebAudio, FiftyIdleSourcesAreKept) {
    BootWith(R"("audio/tone.wav": {"length": 2})", {{"audio/tone.wav", test::MakeWav(440, 2)}});
    EXPECT_EQ(game.Run("all = {} for i = 1, 51 do all[i] = WebGLWebAudio.PlayAudioClip('audio/tone', true, nil) end"),
              "");
    // One loop is left playing, so exactly 50 sources become idle and the pool is full but not
    // over its limit.
    EXPECT_EQ(game.Run("for i = 1, 50 do WebGLWebAudio.StopAudioClip(all[i]) end"), "");
    EXPECT_EQ(WebGLWebAudio::GetPooledSourceCount(), 50);
    host::GameObject* root = host::GameObject::Find("WebGLAudio");
    ASSERT_NE(root, nullptr);
    // The number of children is compared with itself before and after the last stop, so other
    // objects under the root do not matter. The check waits one frame for the destruction to take
    // effect.
    const int children = root->GetTransform()->GetChildCount();
    EXPECT_EQ(game.Run("WebGLWebAudio.StopAudioClip(all[51])"), "");
    EXPECT_EQ(WebGLWebAudio::GetPooledSourceCount(), 50);
    test::StepFrames(1);
    EXPECT_EQ(root->GetTransform()->GetChildCount(), children - 1) << "its object is destroyed";
}

TEST_F(WebAudio, OnMgcASoundOfTheBridgeIsStoppedThroughTheBridge) {
    // Set before the boot, so that the platform is already chosen when the game starts and the
    // bridge functions are filled in.
    game.Set("platType", "MGC");
    BootWith(R"("audio/tone.wav": {"length": 2})", {{"audio/tone.wav", test::MakeWav(440, 2)}});
    ASSERT_TRUE(WebGLBridge::PlayAudioClip);
    int ends = 0;
    // The Ref keeps the handle alive past the stop, and the callback captures a local that
    // outlives the sound. The cast that follows shows that the bridge returned an item of this
    // player, which is what its stop has to recognise.
    const Ref<IAudioHandler> handle = WebGLBridge::PlayAudioClip("audio/tone", true, [&] { ++ends; }, {});
    ASSERT_NE(dynamic_cast<AudioSourceItem*>(handle.Get()), nullptr);
    ASSERT_TRUE(AwaitLoaded("audio/tone"));
    WebGLBridge::StopAudioClip(handle.Get());
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(WebGLWebAudio::GetPlayingList().empty());
    mix.Clear();
    test::StepSeconds(0.2);
    EXPECT_LT(mix.Peak(), 0.001f);
}

}  // namespace
}  // namespace skiff

namespace skiff {
namespace {

// A script makes a clip through the two callback constructors and plays it on a host source.
TEST(ScriptClips, AReaderFillsTheClipThatThePositionCallbackOpensAndItSounds) {
    test::MixCapture mix;
    Game game;
    game.Boot();
    host::GameObject::Create("pcm")->AddComponent<host::AudioSource>();
    // The reader gets a table to fill, indexed from 1, and i - 1 makes the sine start at phase 0.
    // The two callbacks leave told and asked behind for the check below.
    ASSERT_EQ(game.Run(R"(told = nil
        local rate = 44100
        clip = OrvelEngine.AudioClip.Create('sine', rate, 1, rate, false,
            OrvelEngine.AudioClip.PCMReaderCallback(function(data)
                asked = #data
                for i = 1, #data do data[i] = 0.5 * math.sin(2 * math.pi * 440 * (i - 1) / rate) end
            end),
            OrvelEngine.AudioClip.PCMSetPositionCallback(function(position) told = position end))
        source = OrvelEngine.GameObject.Find('pcm'):GetComponent(typeof(OrvelEngine.AudioSource))
        source.clip = clip
        source:Play())"),
              "");
    // The position callback was given 0, and the reader was last asked for 44100 values, the whole
    // clip in one call. At 44100 samples a second that makes a length of 1.
    EXPECT_EQ(game.Eval("told .. ' ' .. asked .. ' ' .. clip.samples .. ' ' .. clip.length"), "0 44100 44100 1");
    mix.Clear();
    test::StepSeconds(0.3);
    EXPECT_GT(mix.Peak(0.1, 0.3), 0.2f);
    EXPECT_THAT(mix.DominantHz(0.1, 0.3), testing::DoubleNear(440, 10));

    // Without a reader the clip is silence of that length; sizes that no mixer takes are refused.
    EXPECT_EQ(game.Eval("OrvelEngine.AudioClip.Create('quiet', 22050, 2, 44100, true).length"), "0.5");
    // Three channels, a negative sample count and a rate of 0 are each wrong on their own, and
    // each must raise a Lua error, which Run returns as a text that is not empty.
    for (const char* call : {"OrvelEngine.AudioClip.Create('x', 100, 3, 44100, false)",
                             "OrvelEngine.AudioClip.Create('x', -1, 1, 44100, false)",
                             "OrvelEngine.AudioClip.Create('x', 100, 1, 0, false)"}) {
        EXPECT_NE(game.Run(call), "") << call;
    }
}

}  // namespace
}  // namespace skiff
