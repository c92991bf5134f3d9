/*
 * Wraps the Android tool classes in static functions that call a Java method by name and convert
 * its answer. Image picks and network reports come back later through listeners, possibly on an
 * Android thread, and are posted to `SdkScheduler` so that callbacks run on the main thread. The
 * file's state holds the waiting picks and the network listener, which belong to the main thread,
 * and the last report, which a lock guards.
 */
#include "platform/android/tools.h"

#include <map>
#include <mutex>

#include "host/base/text.h"
#include "platform/android/android_class.h"
#include "platform/android/sdk_scheduler.h"

namespace skiff {
namespace {

namespace java = host::java;

// Declared ahead because the state below hands it to its listener while being constructed.
void OnNetWorkReport(std::string_view method, std::span<const java::Value> arguments);

struct NetWorkReport {
    int curState = 0;
    std::string curMsg;
};

struct State {
    AndroidClass deviceToolClass{"com.vantrel.android.DeviceTool"};
    AndroidClass clipboardToolClass{"com.vantrel.android.ClipboardTool"};
    AndroidClass imagePickerClass{"com.vantrel.android.ImagePicker"};
    AndroidClass netWorkStateClass{"com.vantrel.android.NetWorkState"};
    AndroidClass webView{"com.vantrel.android.GameWebView"};

    /// Completions may hold Lua functions, which must stay on the main thread: a pick's listener knows only its number.
    /// The Android side may answer one request more than once, so a completion is kept for every answer it may give.
    std::map<int, ImagePicker::Completion> picks;
    // Counts up and is never reused, so a late answer to pick 3 cannot reach the completion of
    // pick 4.
    int lastPick = 0;

    java::Listener netWorkStateReceiverListener{"com.vantrel.android.NetWorkStateReceiverListener", OnNetWorkReport};
    std::function<void(int, std::string_view)> CompleteDelegate;
    // Guards `lastReport` alone, which an Android thread writes and the main thread reads.
    std::mutex reportLock;
    NetWorkReport lastReport;
} state;

void Pick(std::string_view method, int pickSize, int scaleSize, ImagePicker::Completion complete) {
    const int pick = ++state.lastPick;
    const auto onPick = [pick](std::string_view, std::span<const java::Value> paths) {
        // The paths become text here, on the reporting thread, so the task carries just the number
        // and two optional texts, and no Java values.
        SdkScheduler::PostTask([pick, picked = ArgumentAt(paths, 0).ToText(), scaled = ArgumentAt(paths, 1).ToText()] {
            const auto waiting = state.picks.find(pick);
            // Nothing waits when `Pick` was given an empty completion, since that is not stored.
            if (waiting == state.picks.end()) return;
            // A copy, since the completion may pick again and so change the map.
            const ImagePicker::Completion complete = waiting->second;
            complete(picked, scaled);
        });
    };
    state.imagePickerClass.Call(method,
                                {pickSize, scaleSize, java::Listener("com.vantrel.android.ImagePickListener", onPick)});
    // Stored after the call, so a call that throws leaves no entry behind. An answer that comes
    // during the call is not lost either: it is only posted, and looks for the entry in a later
    // pass.
    if (complete) state.picks[pick] = std::move(complete);
}

/// Runs on an Android thread.
void OnNetWorkReport(std::string_view method, std::span<const java::Value> arguments) {
    if (method != "onComplete") return;
    const NetWorkReport report{ArgumentAt(arguments, 0).As<int>(), ArgumentAt(arguments, 1).ToText().value_or("")};
    const std::lock_guard lock(state.reportLock);
    state.lastReport = report;
    // Each task carries its own copy of the report, so two quick changes are both told, not the
    // newer one twice.
    SdkScheduler::PostTask([report] {
        // The copy keeps the function alive while it runs, even if it sets another listener. No
        // lock is needed, as the delegate is touched on the main thread only.
        if (const auto listener = state.CompleteDelegate) listener(report.curState, report.curMsg);
    });
}

// Returns a copy, so the lock is released before any callback sees the report. Before the first
// report this is state 0 with an empty message.
NetWorkReport GetLastReport() {
    const std::lock_guard lock(state.reportLock);
    return state.lastReport;
}

}  // namespace

std::string DeviceTool::GetDeviceID() {
    return state.deviceToolClass.CallForText("getDeviceID");
}

bool DeviceTool::GetNetworkAccessibility() {
    return state.deviceToolClass.Call("getNetworkAccessibility").As<bool>();
}

void DeviceTool::Quit() {
    state.deviceToolClass.Call("finish");
}

void DeviceTool::SetScreenBrightness(float brightness) {
    state.deviceToolClass.Call("setScreenBrightness", {brightness});
}

float DeviceTool::GetScreenBrightness() {
    return state.deviceToolClass.Call("getScreenBrightness").As<float>();
}

void DeviceTool::GetScreenSafeAreaFix(Rect& safeArea, int& resolutionWidth, int& resolutionHeight) {
    // Cleared first, so that each early return below leaves all zeros.
    safeArea = {};
    resolutionWidth = resolutionHeight = 0;
    const std::string text = state.deviceToolClass.CallForText("getNotchScreenInfo");
    // The parts are views into `text`, which has to stay alive until they are parsed.
    const std::vector<std::string_view> parts = Split(text, '_');
    if (parts.size() < 6) return;

    const auto x = ParseFloat(parts[0]), y = ParseFloat(parts[1]), width = ParseFloat(parts[2]),
               height = ParseFloat(parts[3]);
    const auto screenWidth = ParseInt(parts[4]), screenHeight = ParseInt(parts[5]);
    // All six must parse before any output is set, so a caller never sees a half-filled answer.
    // For example, 0_140_1080_2200_1080_2400 gives the area (0, 140, 1080, 2200) on a screen of
    // 1080 by 2400, while a single unreadable part leaves everything zero.
    if (!x || !y || !width || !height || !screenWidth || !screenHeight) return;
    safeArea = {*x, *y, *width, *height};
    resolutionWidth = *screenWidth;
    resolutionHeight = *screenHeight;
}

bool DeviceTool::IsEmulator() {
    return state.deviceToolClass.Call("isEmulator").As<bool>();
}

bool DeviceTool::UpdateApk(std::string_view data) {
    return state.deviceToolClass.Call("UpdateApk", {data}).As<bool>();
}

void DeviceTool::OpenWebView(std::string_view url, int type, std::string_view tileName) {
    state.deviceToolClass.Call("openWeb", {url, type, tileName});
}

void ClipboardTool::CopyTextToClipboard(std::string_view text) {
    state.clipboardToolClass.Call("copyTextToClipboard", {text});
}

std::string ClipboardTool::GetTextClipboard() {
    return state.clipboardToolClass.CallForText("getTextClipboard");
}

void ImagePicker::PickFromCamera(int pickSize, int scaleSize, Completion complete) {
    Pick("pickFromCamera", pickSize, scaleSize, std::move(complete));
}

void ImagePicker::PickFromPhoto(int pickSize, int scaleSize, Completion complete) {
    Pick("pickFromPhoto", pickSize, scaleSize, std::move(complete));
}

void NetWorkState::SetNetWorkStateListener(std::function<void(int state, std::string_view msg)> callback) {
    // The new listener is called directly, before it is stored; moving it into the state first
    // would leave `callback` empty here. An empty callback skips this and simply clears the
    // listener.
    if (const NetWorkReport report = GetLastReport(); callback) callback(report.curState, report.curMsg);
    state.CompleteDelegate = std::move(callback);
    // Java is given the same listener object every time. Only the delegate behind it changes, and
    // it is already in place when a report caused by this call arrives.
    state.netWorkStateClass.Call("setListener", {state.netWorkStateReceiverListener});
}

void WebView::Open(std::string_view url) {
    state.webView.Call("open", {url});
}

}  // namespace skiff
