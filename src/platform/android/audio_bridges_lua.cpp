/*
 * Gives scripts three libraries that forward to the Android voice, player and recorder classes.
 * The functions pass their arguments on and keep nothing themselves, so results and callbacks come
 * from those classes. A name registered several times is a set of overloads told apart by the
 * number of arguments, and the shorter forms fill in what is left out, among it an empty callback.
 */
#include "host/lua/binding.h"
#include "platform/android/audio_bridges.h"

namespace skiff {

void BindAudioBridges(lua::State& state) {
    using Text = std::string_view;
    using Voice = AudioGVoice;
    lua::Library(state, "AudioGVoice")
        // With fewer arguments: the empty server text, language 0 and no callback.
        .Function("InitFeesVoice",
                  [](Text appID, Text appKey, Text openID, Text serverInfo, int language, Voice::Complete complete) {
                      // The callback is taken by value and moved on, since nothing here needs it
                      // afterwards.
                      Voice::InitFeesVoice(appID, appKey, openID, serverInfo, language, std::move(complete));
                  })
        .Function("InitFeesVoice",
                  [](Text appID, Text appKey, Text openID) { Voice::InitFeesVoice(appID, appKey, openID, "", 0, {}); })
        .Function("InitFeesVoice",
                  [](Text appID, Text appKey, Text openID, Text serverInfo) {
                      // A call with four texts lands here: the server text is the script's own,
                      // language becomes 0, and there is no callback.
                      Voice::InitFeesVoice(appID, appKey, openID, serverInfo, 0, {});
                  })
        .Function("InitFeesVoice",
                  [](Text appID, Text appKey, Text openID, Text serverInfo, int language) {
                      Voice::InitFeesVoice(appID, appKey, openID, serverInfo, language, {});
                  })
        .Function<&Voice::StartRecorder>("StartRecorder")
        .Function<&Voice::StartRecorder2>("StartRecorder2")
        .Function("StopRecorder", [] { Voice::StopRecorder({}); })
        .Function("StopRecorder", [](Voice::Complete complete) { Voice::StopRecorder(std::move(complete)); })
        .Function("StartPlay", [](Text fileID) { Voice::StartPlay(fileID, {}); })
        .Function("StartPlay",
                  [](Text fileID, Voice::Complete complete) { Voice::StartPlay(fileID, std::move(complete)); })
        .Function<&Voice::StopPlay>("StopPlay");
    lua::Library(state, "AudioPlayer")
        .Function("Play", [](Text uri) { AudioPlayer::Play(uri, {}); })
        .Function("Play", [](Text uri, std::function<void()> complete) { AudioPlayer::Play(uri, std::move(complete)); })
        .Function<&AudioPlayer::Stop>("Stop");
    // `Start` and `StartRecorder` hand their bool straight back to the script, while status, error
    // and message go to the callback. The forms without arguments give up that second answer.
    lua::Library(state, "AudioRecorder")
        .Function("Start", [] { return AudioRecorder::Start({}); })
        .Function("Start", [](AudioRecorder::Complete complete) { return AudioRecorder::Start(std::move(complete)); })
        .Function("StartRecorder", [] { return AudioRecorder::StartRecorder({}); })
        .Function("StartRecorder",
                  [](AudioRecorder::Complete complete) { return AudioRecorder::StartRecorder(std::move(complete)); })
        .Function<&AudioRecorder::Stop>("Stop")
        .Function<&AudioRecorder::StopRecorder>("StopRecorder");
}

}  // namespace skiff
