// What stands in for the Android classes on a machine that has none.

#include <cerrno>
#include <cstring>
#include <random>

#include "host/base/files.h"
#include "host/base/log.h"
#include "host/input/input.h"
#include "host/loop/loop.h"
#include "host/loop/window.h"
#include "host/prefs/device.h"
#include "host/prefs/folders.h"
#include "platform/android/android_class.h"
#include "platform/android/sdk_scheduler.h"
#include "platform/channel_agent.h"

namespace skiff {
namespace {

using host::java::Arguments;
using host::java::Listener;
using host::java::Value;

// JSON text, because the channel's listener gets its answers as text; login, reserve and pay all
// send this one.
constexpr const char* kNoSdk = R"({"error": "there is no channel SDK on this device"})";
// Four random numbers of eight hexadecimal digits each: 4 * 8 = 32. The check of a stored id uses
// the same length, so it must change together with the format that makes the id.
constexpr size_t kDeviceIdLength = 32;

struct State {
    std::string deviceId;
    // Only remembered: `setScreenBrightness` writes it and `getScreenBrightness` reads it back,
    // without touching the screen.
    float brightness = 1;
    std::optional<Listener> channelListener;
} state;

/// Random, and kept in a file of its own, so that it outlives the preferences.
const std::string& GetDeviceId() {
    // The file is read at most once a run, since every path below leaves an id that is not empty.
    if (!state.deviceId.empty()) return state.deviceId;
    const std::string& folder = host::Folders::GetPersistent();
    const std::string path = folder + "/device_id";
    state.deviceId = host::ReadTextFile(path).value_or("");
    // A file that cannot be read gives an empty text, which fails the length test, so a first
    // start and a damaged file both lead to a new id. Uppercase digits are refused too, as the
    // format below writes lowercase only.
    if (state.deviceId.size() != kDeviceIdLength || state.deviceId.find_first_not_of("0123456789abcdef") != path.npos) {
        std::random_device random;
        // The zero padding keeps the length fixed: a draw of 255 is written as 000000ff, not ff.
        state.deviceId = Format("{0:08x}{1:08x}{2:08x}{3:08x}", random(), random(), random(), random());
        // Kept for this run either way; a folder that takes no files gives every start a new id.
        if (!folder.empty() && !host::WriteTextFile(path, state.deviceId))
            Log::Error("The device id cannot be stored in {0}: {1}", path, std::strerror(errno));
    }
    return state.deviceId;
}

// Six parts joined by underscores, in the order `DeviceTool::GetScreenSafeAreaFix` takes them
// apart: x, top, width, height, then the screen's width and height.
std::string DescribeSafeArea() {
    const Rect area = host::Device::GetSafeArea();
    const Vector2Int screen = host::Window::GetSize();
    // Turns a y counted from the bottom into one counted from the top. On a screen 2400 high with
    // the area's upper edge at 2260, top is 2400 - 2260 = 140.
    const float top = static_cast<float>(screen.y) - area.GetYMax();
    return Format("{0}_{1}_{2}_{3}_{4}_{5}", area.x, top, area.width, area.height, screen.x, screen.y);
}

// Runs the listener at once, inside the call that asked, and drops the answer when none is set. So
// `setEventListener` has to come before `initialize` or `login`.
void TellChannel(std::string_view method, const Arguments& arguments) {
    if (state.channelListener) state.channelListener->Invoke(method, arguments);
}

void CancelPick(const Arguments& arguments) {
    // The listener is the last argument, after the two sizes. It is called before the pick request
    // returns, which `Pick` in tools.cpp allows for by posting the answer instead of completing on
    // the spot.
    arguments.back().As<Listener>().Invoke("onPick", {Value(), Value()});
}

void ShowLink(const Arguments& arguments) {
    Log::Error("[WebView] There is no web view on this device: {0}", arguments[0].As<std::string>());
}

// Looked up by method name alone, whatever class was called, so a name may stand for only one
// thing across all the classes served here. Lambdas without captures convert to plain function
// pointers, which lets the table be constexpr.
constexpr std::pair<std::string_view, Value (*)()> kQuestions[] = {
    {"getDeviceID", []() -> Value { return GetDeviceId(); }},
    {"getNetworkAccessibility", []() -> Value { return true; }},
    {"getScreenBrightness", []() -> Value { return state.brightness; }},
    {"getNotchScreenInfo", []() -> Value { return DescribeSafeArea(); }},
    {"isEmulator", []() -> Value { return false; }},
    {"UpdateApk", []() -> Value { return false; }},
    {"getTextClipboard", []() -> Value { return host::Clipboard::GetText(); }},
    {"getChannelID", []() -> Value { return WebGLChannelAgent::platSetting.channelId; }},
    {"getInitUrl", []() -> Value { return WebGLChannelAgent::platSetting.queryUrl; }},
};

// Whoever waits for an answer gets one, if only a refusal.
constexpr std::pair<std::string_view, void (*)(const Arguments&)> kRequests[] = {
    {"finish", [](const Arguments&) { host::Application::Quit(); }},
    {"setScreenBrightness", [](const Arguments& given) { state.brightness = given[0].As<float>(); }},
    {"copyTextToClipboard", [](const Arguments& given) { host::Clipboard::SetText(given[0].As<std::string>()); }},
    {"openWeb", ShowLink},
    {"open", ShowLink},
    {"pickFromCamera", CancelPick},
    {"pickFromPhoto", CancelPick},
    {"setEventListener", [](const Arguments& given) { state.channelListener = given[0].As<Listener>(); }},
    {"initialize", [](const Arguments&) { TellChannel("onInitialized", {true}); }},
    {"login", [](const Arguments&) { TellChannel("onLogin", {kNoSdk}); }},
    {"reserve", [](const Arguments&) { TellChannel("onReserve", {kNoSdk}); }},
    {"logout", [](const Arguments&) { TellChannel("onLogout", {}); }},
    {"pay",
     [](const Arguments&) {
         // Payment leads with a success flag; login and reserve send the text alone.
         TellChannel("onPayCallback", {false, kNoSdk});
     }},
};

constexpr const char* kNoVoice = "there is no voice chat on this device";
constexpr const char* kNoRecorder = "there is no recorder on this device";

/// What a class's listener hears, posted as a Java thread's report would be.
struct AudioClassState {
    std::string_view name;
    std::optional<Listener> listener;
};

// One listener for each class. The full name picks the entry, and its ending later picks the
// behaviour, so a renamed class has to be changed in both places.
AudioClassState audioClasses[] = {
    {"com.vantrel.android.AudioGvoice"}, {"com.vantrel.android.AudioPlayer"}, {"com.vantrel.android.AudioRecorder"}};

// Without a listener the report is dropped, not kept for one that is set later.
void Report(const AudioClassState& audio, std::string_view method, Arguments arguments) {
    if (!audio.listener) return;
    // The task owns copies of the listener, the method name and the arguments, because it runs in
    // a later pass, when the caller's views may be gone. A listener set in the meantime does not
    // receive this report.
    SdkScheduler::PostTask([listener = *audio.listener, method = std::string(method),
                            arguments = std::move(arguments)] { listener.Invoke(method, arguments); });
}

/// Every waiting caller is answered, with a refusal where the desktop has nothing.
Value AnswerAsAudio(AudioClassState& audio, std::string_view method, const Arguments& arguments) {
    if (method == "setListener") {
        audio.listener = arguments.at(0).As<Listener>();
        return {};
    }
    const std::string_view name = audio.name;
    if (name.ends_with("AudioGvoice")) {
        if (method == "initGvoice") Report(audio, "onInitCallback", {false, kNoVoice});
        // The voice error code travels as the text "-1", while the recorder below sends the number
        // -1. Each listener reads its own form, so the two are not interchangeable.
        if (method == "stopRecorder" || method == "startPlay") Report(audio, "onErrorCallback", {"-1", kNoVoice});
        // The refusal is the return value itself; no report follows.
        if (method == "startRecorder2") return false;
    } else if (name.ends_with("AudioPlayer")) {
        // Playing ends as soon as it starts, so that a caller waiting for the end of the sound
        // goes on.
        if (method == "play") Report(audio, "onComplete", {});
    } else if (method == "start" || method == "startRecorder") {
        // What is left is the recorder. The caller gets false at once, and the listener hears the
        // refusal in a later pass.
        Report(audio, "onComplete", {false, -1, kNoRecorder});
        return false;
    } else if (method == "stop") {
        // An empty text instead of an empty value, as the caller of `stop` expects a string.
        return "";
    }
    return {};
}

}  // namespace

// The three audio classes are told apart by name, because they share method names such as
// `setListener`; any other class is answered by method name alone.
Value AnswerAsDesktop(std::string_view className, std::string_view method, const Arguments& arguments) {
    for (AudioClassState& audio : audioClasses) {
        if (audio.name == className) return AnswerAsAudio(audio, method, arguments);
    }
    return AnswerAsDesktop(method, arguments);
}

// Questions return a value, requests act and return an empty one. A name in neither table, such as
// the network state's `setListener`, also gets the empty value, without an error.
Value AnswerAsDesktop(std::string_view method, const Arguments& arguments) {
    for (const auto& [name, answer] : kQuestions) {
        if (name == method) return answer();
    }
    for (const auto& [name, serve] : kRequests) {
        if (name == method) serve(arguments);
    }
    return {};
}

}  // namespace skiff
