/*
 * Empties the hooks that a stop takes back, such as touch queries and keyboard calls, leaving
 * StopAudioClip set.
 */
#include "platform/bridge.h"

namespace skiff {

void WebGLBridge::OnGameStop() {
    PlayAudioClip = nullptr;
    GetTouchCount = nullptr;
    GetWebGLTouchCount = nullptr;
    GetWebGLGetTouchPhase = nullptr;
    IsWebGLDeviceInitialized = nullptr;
    GetScreenSafeArea = nullptr;
    IsFocusGame = nullptr;
    HideKeyboard = nullptr;
    ShowKeyboard = nullptr;
}

}  // namespace skiff
