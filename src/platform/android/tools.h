#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/math/rect.h"

// The Android application's tool classes. Every operation throws `java::Error` when the Java side fails, and
// completions run on the main thread.
namespace skiff {

class DeviceTool {
public:
    static std::string GetDeviceID();
    static bool GetNetworkAccessibility();
    static void Quit();
    static void SetScreenBrightness(float brightness);
    static float GetScreenBrightness();
    /// In pixels, with y from the TOP of the screen. All zero when the device reports nothing that can be read.
    static void GetScreenSafeAreaFix(Rect& safeArea, int& resolutionWidth, int& resolutionHeight);
    static bool IsEmulator();
    /// True when the update that the JSON text describes has started.
    static bool UpdateApk(std::string_view data);
    static void OpenWebView(std::string_view url, int type, std::string_view tileName);
};

class ClipboardTool {
public:
    static void CopyTextToClipboard(std::string_view text);
    static std::string GetTextClipboard();
};

class ImagePicker {
public:
    /// Called once; with no paths when nothing was picked.
    using Completion =
        std::function<void(std::optional<std::string> pickedPath, std::optional<std::string> scaledPath)>;

    static void PickFromCamera(int pickSize, int scaleSize, Completion complete);
    static void PickFromPhoto(int pickSize, int scaleSize, Completion complete);
};

class NetWorkState {
public:
    /// Replaces the listener, and tells the new one the last state at once.
    static void SetNetWorkStateListener(std::function<void(int state, std::string_view msg)> callback);
};

class WebView {
public:
    static void Open(std::string_view url);
};

}  // namespace skiff
