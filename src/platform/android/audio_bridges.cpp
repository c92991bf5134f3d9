/*
 * Connects the voice, player and recorder operations to three Java classes and brings their
 * reports back to C++ callbacks. An operation stores its callback in the shared `Delegates`, then
 * calls Java through a `Bridge`, which registers its listener first. A report has its arguments
 * read on the Java thread and is posted to the main thread, where the callback stored at that
 * moment runs. Each kind of report has one slot, so a later operation replaces the callback of an
 * earlier one.
 */
#include "platform/android/audio_bridges.h"

#include "platform/android/android_class.h"
#include "platform/android/sdk_scheduler.h"

namespace skiff {
namespace {

namespace java = host::java;
using Texts = std::function<void(const std::string&, const std::string&)>;

constexpr const char* kGVoiceClass = "com.vantrel.android.AudioGvoice";
constexpr const char* kPlayerClass = "com.vantrel.android.AudioPlayer";
constexpr const char* kRecorderClass = "com.vantrel.android.AudioRecorder";

/// The callbacks that the listeners' reports reach. Main thread only: the reports post their work here.
struct Delegates {
    // Receives the file id and the recognised text once `StopRecorder` has set it.
    Texts recorder;
    std::function<void()> playEnd;
    // One slot for the whole voice class: `InitFeesVoice`, `StopRecorder` and `StartPlay` each
    // overwrite it, so an error goes to whichever of them ran last.
    Texts error;
    Texts speechToText;
    std::function<void(bool, const std::string&)> init;
    std::function<void()> playerComplete;
    // Shared by `AudioRecorder::Start` and `StartRecorder`.
    AudioRecorder::Complete recorderComplete;
};

Delegates& GetDelegates() {
    static Delegates delegates;
    return delegates;
}

// Gives an owned copy, which a posted task can keep after the Java call has returned. Null becomes
// the empty text; a missing argument throws.
std::string TextAt(std::span<const java::Value> arguments, size_t index) {
    return ArgumentAt(arguments, index).ToText().value_or("");
}

/// Reads the report's arguments on the Java thread, then runs `deliver` on the main thread. A report with too few or
/// wrong arguments is logged and dropped.
template <class Read>
void Post(std::string_view method, Read read) {
    // The guard covers reading and posting. `deliver` runs later as a task, so what a callback
    // throws is not caught here.
    try {
        SdkScheduler::PostTask(read());
    } catch (const std::exception& error) {
        Log::Error("[Audio] {0} was called with arguments that do not fit: {1}", method, error.what());
    }
}

// Picks the task for a report by its name. The arguments are read while the task is being built,
// in the lambda's captures, so a bad argument fails inside `Post` and no half-read report is
// delivered.
void OnGVoiceReport(std::string_view method, std::span<const java::Value> arguments) {
    Post(method, [&]() -> std::function<void()> {
        if (method == "onRecorderCallback") {
            return [a = TextAt(arguments, 0), b = TextAt(arguments, 1)] {
                // The callback is copied before it runs, because it may start another operation
                // that replaces the stored one while it is still executing.
                if (auto call = GetDelegates().recorder) call(a, b);
            };
        }
        if (method == "onPlayerCallback") {
            return [] {
                if (auto call = GetDelegates().playEnd) call();
            };
        }
        if (method == "onErrorCallback") {
            return [a = TextAt(arguments, 0), b = TextAt(arguments, 1)] {
                if (auto call = GetDelegates().error) call(a, b);
            };
        }
        if (method == "onSpeechToTextCallback") {
            return [a = TextAt(arguments, 0), b = TextAt(arguments, 1)] {
                if (auto call = GetDelegates().speechToText) call(a, b);
            };
        }
        if (method == "onInitCallback") {
            return [ok = ArgumentAt(arguments, 0).As<bool>(), b = TextAt(arguments, 1)] {
                if (auto call = GetDelegates().init) call(ok, b);
            };
        }
        // Caught in `Post`, so an unknown name is logged and dropped.
        throw java::Error("there is no such report");
    });
}

// The name serves only for the log: whatever the player's listener reports counts as completion.
void OnPlayerReport(std::string_view method, std::span<const java::Value>) {
    Post(method, [] {
        return [] {
            if (auto call = GetDelegates().playerComplete) call();
        };
    });
}

void OnRecorderReport(std::string_view method, std::span<const java::Value> arguments) {
    Post(method, [&] {
        // The report carries status, error code and message, in this order.
        return [status = ArgumentAt(arguments, 0).As<bool>(), error = ArgumentAt(arguments, 1).As<int>(),
                message = TextAt(arguments, 2)] {
            if (auto call = GetDelegates().recorderComplete) call(status, error, message);
        };
    });
}

/// A class of the host with its listener, which it is given at the first call.
class Bridge {
public:
    Bridge(const char* name, const char* listenerInterface, java::Listener::Handler handler)
        : type(name), listener(listenerInterface, std::move(handler)) {}

    java::Value Call(std::string_view method, const java::Arguments& arguments = {}) {
        // The flag is set after `setListener` returns, so a call that throws leaves it false and
        // the next operation tries again.
        if (!hasListener) {
            type.Call("setListener", {listener});
            hasListener = true;
        }
        return type.Call(method, arguments);
    }

private:
    AndroidClass type;
    java::Listener listener;
    bool hasListener = false;
};

// Built at first use, and kept as a static so that the listener is registered once for the whole
// run. `Player` and `Recorder` work the same way.
Bridge& GVoice() {
    static Bridge bridge(kGVoiceClass, "com.vantrel.android.AudioGvoiceListener", OnGVoiceReport);
    return bridge;
}

Bridge& Player() {
    static Bridge bridge(kPlayerClass, "com.vantrel.android.AudioPlayerListener", OnPlayerReport);
    return bridge;
}

Bridge& Recorder() {
    static Bridge bridge(kRecorderClass, "com.vantrel.android.AudioRecorderListener", OnRecorderReport);
    return bridge;
}

/// The shared error callback, as the voice operations set it.
Texts ErrorTo(const AudioGVoice::Complete& complete) {
    // An empty `complete` must give an empty callback. Wrapped in the lambda it would pass the
    // test in the report and throw `std::bad_function_call` when called.
    if (!complete) return nullptr;
    return [complete](const std::string& ret, const std::string& message) { complete(false, ret, message); };
}

// Null counts as false, which covers a desktop that cannot serve the request.
bool AsBool(const java::Value& value) {
    return !value.IsNull() && value.As<bool>();
}

}  // namespace

// The callbacks are stored before the call, so that a report finds them however soon it comes. The
// same order holds in the other operations that take a callback.
void AudioGVoice::InitFeesVoice(std::string_view appID, std::string_view appKey, std::string_view openID,
                                std::string_view serverInfo, int language, Complete complete) {
    Delegates& delegates = GetDelegates();
    // The open id comes back in place of a second text from the host.
    delegates.init = complete ? [complete, id = std::string(openID)](
                                    bool ok, const std::string& message) { complete(ok, id, message); }
                              : std::function<void(bool, const std::string&)>();
    delegates.error = ErrorTo(complete);
    GVoice().Call("initGvoice", {appID, appKey, openID, serverInfo, language});
}

// Takes no callback: the recording's result goes to the one given to `StopRecorder`.
void AudioGVoice::StartRecorder() {
    GVoice().Call("startRecorder");
}

bool AudioGVoice::StartRecorder2() {
    return AsBool(GVoice().Call("startRecorder2"));
}

void AudioGVoice::StopRecorder(Complete complete) {
    Delegates& delegates = GetDelegates();
    delegates.recorder =
        complete ? [complete](const std::string& fileID, const std::string& text) { complete(true, fileID, text); }
                 : Texts();
    delegates.error = ErrorTo(complete);
    GVoice().Call("stopRecorder");
}

void AudioGVoice::StartPlay(std::string_view fileID, Complete complete) {
    Delegates& delegates = GetDelegates();
    // The end of playing carries no texts, so "0" fills both places: success arrives as (true,
    // "0", "0"), while an error "7" with message "x" arrives as (false, "7", "x").
    delegates.playEnd = complete ? [complete] { complete(true, "0", "0"); } : std::function<void()>();
    delegates.error = ErrorTo(complete);
    GVoice().Call("startPlay", {fileID});
}

void AudioGVoice::StopPlay() {
    GVoice().Call("stopPlay");
}

// An empty `complete` clears the slot, so the end of this sound then goes unreported. `Stop`
// leaves the slot as it is.
void AudioPlayer::Play(std::string_view uri, std::function<void()> complete) {
    GetDelegates().playerComplete = std::move(complete);
    Player().Call("play", {uri});
}

void AudioPlayer::Stop() {
    Player().Call("stop");
}

// The return value tells only whether Java accepted the start; the outcome comes later through
// `complete`.
bool AudioRecorder::Start(Complete complete) {
    GetDelegates().recorderComplete = std::move(complete);
    return AsBool(Recorder().Call("start"));
}

bool AudioRecorder::StartRecorder(Complete complete) {
    GetDelegates().recorderComplete = std::move(complete);
    return AsBool(Recorder().Call("startRecorder"));
}

std::string AudioRecorder::Stop() {
    return Recorder().Call("stop").ToText().value_or("");
}

void AudioRecorder::StopRecorder() {
    Recorder().Call("stopRecorder");
}

}  // namespace skiff
