#pragma once

#include <functional>
#include <string_view>

#include "host/base/event.h"

// The services of the mini-game platforms. A native build has none of them: what is here is all that has logic or state
// of its own, and the scripts' other requests are answered in platform_lua.cpp.
namespace skiff {

class RGUIInputField;

class AlipayDevice {
public:
    /// 1, 0 or -1, part by part. A part that is missing or is not a number counts as 0.
    static int CompareVersion(std::string_view v1Str, std::string_view v2Str);
};

/// The key listeners of the WeChat host's keyboard.
class WXKeyboardInput {
public:
    static WXKeyboardInput& Instance();

    Event<std::string_view> OnKeyDownAction;
    Event<std::string_view> OnKeyUpAction;
};

class RGUIWxInputFieldKeyboard {
public:
    static void Initialize() {}
    static void OnGameStop() {}
    static void ShowKeyboard(RGUIInputField*) {}
    static void HideKeyboard(RGUIInputField*) {}
};

class RGUIMgcInputFieldKeyboard {
public:
    static void Initialize() {}
    static void OnGameStop() {}
};

/// The switch to the interface that an app store's reviewers see.
class IosAuditMgr {
public:
    static inline std::function<void(std::string_view jsonMsg)> receiveMsgCallback;

    static void Startup() {}
    static void SendMsgToAuditUI(std::string_view /*jsonMsg*/) {}
    /// From here on the game's UI camera draws nothing.
    static void SwitchToIosAuditUI();
    static void BindMsgCallback(std::function<void(std::string_view)> callback) {
        receiveMsgCallback = std::move(callback);
    }
    static bool GetExternalUIIsTouchOnUI() { return false; }
};

}  // namespace skiff
