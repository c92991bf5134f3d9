#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace skiff {

/// Voice messages through the Android host's voice-chat SDK: initialise, record, stop recording with the message's
/// file id, play a message by its id, stop playing. The Java side reports through one listener, from any thread; each
/// report is posted, and calls on the main thread whichever callback is set when it runs. The error callback is shared:
/// it tells the last caller. Without a Java machine the desktop refuses, in the same way.
class AudioGVoice {
public:
    using Complete = std::function<void(bool success, const std::string& text, const std::string& message)>;

    static void InitFeesVoice(std::string_view appID, std::string_view appKey, std::string_view openID,
                              std::string_view serverInfo, int language, Complete complete);
    static void StartRecorder();
    static bool StartRecorder2();
    static void StopRecorder(Complete complete);
    static void StartPlay(std::string_view fileID, Complete complete);
    static void StopPlay();
};

/// Plays a URI through the Android host's player.
class AudioPlayer {
public:
    static void Play(std::string_view uri, std::function<void()> complete);
    static void Stop();
};

/// Records through the Android host's recorder.
class AudioRecorder {
public:
    using Complete = std::function<void(bool status, int error, const std::string& message)>;

    static bool Start(Complete complete);
    static bool StartRecorder(Complete complete);
    static std::string Stop();
    static void StopRecorder();
};

}  // namespace skiff
