#pragma once

#include <string_view>
#include <vector>

#include "host/input/touch.h"
#include "host/scene/component.h"
#include "platform/bridge.h"

namespace skiff {

/// The fingers that a page reports, in place of the device's for as long as it is enabled. A lifted finger stays
/// readable until the frame's late step.
class WebGLTouchInputOverride final : public host::Behaviour, public host::TouchSource {
public:
    WebGLTouchInputOverride() : Behaviour(Ticking::Yes) {}

    /// A start or a move makes a touch if there is none with this identifier; an end or a cancel is then ignored.
    void OnTouch(host::TouchPhase phase, int identifier, Vector2 position);

    bool IsTouchSupported() const override { return true; }
    int GetTouchCount() const override { return static_cast<int>(touches.size()); }
    /// All zero for an index out of range.
    host::Touch GetTouch(int index) const override;

private:
    struct TouchData {
        host::Touch touch;
        /// The frame time of its last message.
        float timeStamp = 0;
    };

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    std::vector<TouchData> touches;
};

/// Turns a page's touch messages, "identifier,x,y" for each finger with commas between, into touches and events.
class WebGLTouch {
public:
    static inline WebGLBridge::TouchEvent On_TouchStart;
    static inline WebGLBridge::TouchEvent On_TouchDown;
    static inline WebGLBridge::TouchEvent On_TouchUp;
    static inline WebGLBridge::TouchEvent On_TouchCancel;

    static bool IsUseWebGLTouch();
    static void Initialize();
    static void Dispose() {}

    // A message with a field that is not a whole number is logged and dropped whole.
    static void OnWebTouchStart(std::string_view info);
    static void OnWebTouchMove(std::string_view info);
    static void OnWebTouchEnd(std::string_view info);
    static void OnWebTouchCancel(std::string_view info);

    static int GetTouchCount();
    /// `Stationary` when there is no such touch.
    static host::TouchPhase GetTouchPhase(int index);
};

}  // namespace skiff
