#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "host/base/event.h"
#include "host/base/ref.h"
#include "host/math/rect.h"

namespace skiff {
namespace host {
class AnimationClip;
class Animator;
class GameObject;
class Object;
enum class TouchPhase : int;
}  // namespace host

class RGUIInputField;
class RObject;

/// A sound that one of the host's audio adapters is playing.
class IAudioHandler : public RefCounted {};

/// What the engine needs from the application, which it never calls by name. `WebGLBridgeBuilder` fills the table at
/// start-up and a stop empties part of it, so test a hook before calling it. Main thread only.
class WebGLBridge {
public:
    template <class Signature>
    using Hook = std::function<Signature>;
    /// The finger, and its position in pixels from the bottom-left corner.
    using TouchEvent = Event<int, Vector2>;

    struct Layers {
        int Default;
        int Clickable;
        int Walkable;
        int WaterSurface;
        int UI3DTerrain;
        int UI3DEffect;
        int UI3D;
    };

    /// The HTML input elements that a page lays over the canvas, by id.
    struct WebGLInputPlugin {
        using TextListener = Hook<void(int id, std::string_view text)>;

        static inline Hook<void()> WebGLInputInit;
        static inline Hook<int(std::string_view canvasId, int x, int y, int width, int height, int fontsize,
                               std::string_view text, std::string_view placeholder, bool isMultiLine, bool isPassword,
                               bool isHidden, bool isMobile)>
            WebGLInputCreate;
        static inline Hook<void(int id, bool flag)> WebGLInputEnterSubmit;
        static inline Hook<void(int id, Hook<void(int id, int direction)>)> WebGLInputTab;
        static inline Hook<void(int id)> WebGLInputFocus;
        static inline Hook<void(int id, Hook<void(int id)>)> WebGLInputOnFocus;
        static inline Hook<void(int id, Hook<void(int id)>)> WebGLInputOnBlur;
        static inline Hook<void(int id, TextListener)> WebGLInputOnValueChange;
        static inline Hook<void(int id, TextListener)> WebGLInputOnEditEnd;
        static inline Hook<int(int id)> WebGLInputSelectionStart;
        static inline Hook<int(int id)> WebGLInputSelectionEnd;
        static inline Hook<int(int id)> WebGLInputSelectionDirection;
        static inline Hook<void(int id, int start, int end)> WebGLInputSetSelectionRange;
        static inline Hook<void(int id, int maxlength)> WebGLInputMaxLength;
        static inline Hook<void(int id, std::string_view text)> WebGLInputText;
        static inline Hook<bool(int id)> WebGLInputIsFocus;
        static inline Hook<void(int id)> WebGLInputDelete;
        static inline Hook<void(int id)> WebGLInputForceBlur;
    };

    static inline Hook<Ref<IAudioHandler>(std::string_view path, bool isLoop, Hook<void()> playEndCallback,
                                          Hook<void()> playStartCallback)>
        PlayAudioClip;
    static inline Hook<void(IAudioHandler* clipItem)> StopAudioClip;
    /// The clip that a host animator's controller plays under a name, overrides applied; null for none.
    static inline Hook<host::AnimationClip*(const host::Animator& animator, std::string_view name)> GetAnimationClip;

    static inline TouchEvent On_TouchStart;
    /// A finger that is held, or on a page one that moved.
    static inline TouchEvent On_TouchDown;
    static inline TouchEvent On_TouchUp;
    static inline TouchEvent On_TouchCancel;
    static inline TouchEvent On_SimpleTap;
    static inline Event<> OnWindowBlurEvent;

    static inline Hook<int()> GetTouchCount;
    static inline Hook<int()> GetWebGLTouchCount;
    static inline Hook<host::TouchPhase(int index)> GetWebGLGetTouchPhase;
    static inline Hook<bool()> IsWebGLDeviceInitialized;
    static inline Hook<void(Rect& safeArea, int& screenWidth, int& screenHeight)> GetScreenSafeArea;
    static inline Hook<bool()> IsFocusGame;
    static inline Hook<void(RGUIInputField* input)> HideKeyboard;
    static inline Hook<void(RGUIInputField* input)> ShowKeyboard;

    // These call the script function that has the id `funId`. The Lua bridge fills them.
    static inline Hook<void(int funId, int param1, host::Object* param2)> C2LuaInvokeFun_Param_Int_Object;
    static inline Hook<void(int funId, int param1, RObject* param2)> C2LuaInvokeFun_Param_Int_RObject;
    static inline Hook<void(int funId, int param1, host::GameObject* param2)> C2LuaInvokeFun_Param_Int_Go;
    /// Gives a scene object's node a moveable object, or switches it off again; it stays with the node until release.
    static inline Hook<void(host::GameObject* object)> AddMoveableObject;
    static inline Hook<void(host::GameObject* object)> RemoveMoveableObject;
    /// Makes the scripts' references to an object dead. It takes the address of the complete object.
    static inline Hook<void(const void* object)> RemoveLuaObject;

    // Copied once at start-up.
    static inline bool isWindows = false;
    static inline bool isWeiXin = false;
    static inline bool isXiaoMi = false;
    static inline bool isWeb = false;
    static inline bool isMobileWeb = false;
    static inline bool isPCWeb = false;
    static inline bool isPCWeixin = false;
    static inline bool isUseWebGLTouch = false;
    static inline Layers GameLayers{};

    static void OnTouchStart(int fingerIndex, Vector2 position) { On_TouchStart(fingerIndex, position); }
    static void OnTouchDown(int fingerIndex, Vector2 position) { On_TouchDown(fingerIndex, position); }
    static void OnTouchUp(int fingerIndex, Vector2 position) { On_TouchUp(fingerIndex, position); }
    static void OnTouchCancel(int fingerIndex, Vector2 position) { On_TouchCancel(fingerIndex, position); }
    static void OnSimpleTap(int fingerIndex, Vector2 position) { On_SimpleTap(fingerIndex, position); }
    static void OnWindowBlur() { OnWindowBlurEvent(); }

    static void OnGameStop();
};

}  // namespace skiff
