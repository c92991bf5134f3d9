/*
 * Fills the static hooks of WebGLBridge with platform functions and joins the touch and
 * window-blur sources to its events. Initialize copies the platform flags before it connects
 * touch, because the choice of touch source reads one of them. A single route table drives both
 * connecting and disconnecting, with the address of each row as the subscription key. OnGameStop
 * undoes the subscriptions and empties the hooks that a stop takes back.
 */
#include "platform/bridge_builder.h"

#include "gameplay/animation/animator_events.h"
#include "gameplay/game_layers.h"
#include "host/input/gestures.h"
#include "host/lua/reference.h"
#include "host/script/page.h"
#include "platform/audio/audio_hosts.h"
#include "platform/bridge.h"
#include "platform/js_to_engine.h"
#include "platform/platform_device.h"
#include "platform/touch.h"
#include "world/actors/follow/movers.h"

namespace skiff {
namespace {

using host::GestureKind;
using Bridge = WebGLBridge;

// One kind of finger event: the host gesture and the page event that can supply it, and the bridge
// method that passes it on.
struct TouchRoute {
    GestureKind gesture;
    /// Null for what the page never sends.
    Bridge::TouchEvent* webSource;
    void (*raise)(int fingerIndex, Vector2 position);
};

constexpr TouchRoute kTouchRoutes[] = {
    {GestureKind::TouchStart, &WebGLTouch::On_TouchStart, Bridge::OnTouchStart},
    {GestureKind::TouchDown, &WebGLTouch::On_TouchDown, Bridge::OnTouchDown},
    {GestureKind::TouchUp, &WebGLTouch::On_TouchUp, Bridge::OnTouchUp},
    {GestureKind::TouchCancel, &WebGLTouch::On_TouchCancel, Bridge::OnTouchCancel},
    {GestureKind::SimpleTap, nullptr, Bridge::OnSimpleTap},
};

void InitGestureTouch() {
    for (const TouchRoute& route : kTouchRoutes) {
        // The page event replaces the gesture as the source, so one touch is not raised from both.
        // SimpleTap has no page source and comes from the gestures even when isUseWebGLTouch is
        // set.
        if (route.webSource && Bridge::isUseWebGLTouch) {
            route.webSource->Add(&route, route.raise);
            continue;
        }
        // The lambda may keep a reference because the table has static storage. A start reports
        // where the finger landed, the other gestures where it is now.
        host::Gestures::On(route.gesture).Add(&route, [&route](const host::Gesture& gesture) {
            route.raise(gesture.fingerIndex,
                        route.gesture == GestureKind::TouchStart ? gesture.startPosition : gesture.position);
        });
    }
}

void ClearGestureTouch() {
    for (const TouchRoute& route : kTouchRoutes) {
        // Both sources are cleared without asking isUseWebGLTouch, so removal does not depend on
        // the flag still having its start-up value.
        if (route.webSource) route.webSource->Remove(&route);
        host::Gestures::On(route.gesture).Remove(&route);
    }
}

void InitFlags() {
    Bridge::isWindows = WebGLChannelAgent::IsWindows();
    Bridge::isWeiXin = WebGLChannelAgent::IsWeixin();
    Bridge::isXiaoMi = WebGLChannelAgent::IsXIAOMI();
    Bridge::isMobileWeb = WebGLDevice::IsMobileWeb();
    Bridge::isWeb = WebGLDevice::IsWeb();
    Bridge::isPCWeb = WebGLDevice::IsPCWeb();
    Bridge::isPCWeixin = WebGLDevice::IsWindowsWx();
    Bridge::isUseWebGLTouch = WebGLTouch::IsUseWebGLTouch();
}

void InitGameLayers() {
    // The values follow the field order of Layers. They are plain ints, so a swapped pair would
    // still compile.
    Bridge::GameLayers = {GameLayers::GetDefault(),      GameLayers::GetClickable(),   GameLayers::GetWalkable(),
                          GameLayers::GetWaterSurface(), GameLayers::GetUI3DTerrain(), GameLayers::GetUI3DEffect(),
                          GameLayers::GetUI3D()};
}

// Installs a callable that ignores its arguments and returns a zero value: 0 from
// WebGLInputCreate, false from WebGLInputIsFocus.
template <class Result, class... Args>
void SetToNeutral(std::function<Result(Args...)>& hook) {
    hook = [](Args...) { return Result(); };
}

void ForEachInputHook(auto visit) {
    using P = Bridge::WebGLInputPlugin;
    const auto each = [&](auto&... hooks) { (visit(hooks), ...); };
    each(P::WebGLInputInit, P::WebGLInputCreate, P::WebGLInputEnterSubmit, P::WebGLInputTab, P::WebGLInputFocus,
         P::WebGLInputOnFocus, P::WebGLInputOnBlur, P::WebGLInputOnValueChange, P::WebGLInputOnEditEnd,
         P::WebGLInputSelectionStart, P::WebGLInputSelectionEnd, P::WebGLInputSelectionDirection,
         P::WebGLInputSetSelectionRange, P::WebGLInputMaxLength, P::WebGLInputText, P::WebGLInputIsFocus,
         P::WebGLInputDelete, P::WebGLInputForceBlur);
}

/// This build has no HTML elements to place.
void InitWebGlInput() {
    ForEachInputHook([](auto& hook) { SetToNeutral(hook); });
}

void ClearWebGlInput() {
    // Calling an emptied std::function throws std::bad_function_call, unlike the neutral callables
    // it replaces.
    ForEachInputHook([](auto& hook) { hook = nullptr; });
}

}  // namespace

void WebGLBridgeBuilder::Initialize() {
    Bridge::PlayAudioClip = PlatformAudio::PlayFromBridge;
    Bridge::StopAudioClip = PlatformAudio::StopFromBridge;
    Bridge::GetTouchCount = host::Gestures::GetTouchCount;
    Bridge::GetWebGLTouchCount = WebGLTouch::GetTouchCount;
    Bridge::GetWebGLGetTouchPhase = WebGLTouch::GetTouchPhase;
    Bridge::IsWebGLDeviceInitialized = WebGLDevice::IsInitialized;
    Bridge::GetScreenSafeArea = WebGLDevice::GetScreenSafeArea;
    InitFlags();
    SetToNeutral(Bridge::HideKeyboard);
    // This host has no keyboard of its own to show: those who need text take the keys themselves.
    Bridge::ShowKeyboard = nullptr;
    // Reads the flag at each call, so later focus messages show through.
    Bridge::IsFocusGame = [] { return JsToEngine::isFocusGame; };
    InitGestureTouch();
    InitGameLayers();
    InitWebGlInput();
    host::Page::OnWindowBlur().Add<&Bridge::OnWindowBlur>();
    Bridge::AddMoveableObject = RGUIMoveableObject::AddTo;
    Bridge::RemoveMoveableObject = RGUIMoveableObject::RemoveFrom;
    Bridge::RemoveLuaObject = lua::Forget<void>;
    Bridge::GetAnimationClip = Vantrel::AnimatorExtensions::GetAnimationClip;
}

void WebGLBridgeBuilder::OnGameStop() {
    Bridge::OnGameStop();
    host::Page::OnWindowBlur().Remove<&Bridge::OnWindowBlur>();
    ClearGestureTouch();
    ClearWebGlInput();
}

}  // namespace skiff
