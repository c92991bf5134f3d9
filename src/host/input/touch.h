#pragma once

#include "host/base/enum_names.h"
#include "host/math/vector.h"

namespace skiff::host {

SKIFF_ENUM(TouchPhase, int, Began, Moved, Stationary, Ended, Canceled);
/// `Mouse` is the left button, standing in for a finger.
SKIFF_ENUM(TouchKind, int, Direct, Mouse);

/// One finger in one frame. Positions are pixels from the bottom-left corner.
struct Touch {
    bool IsLifted() const { return phase == TouchPhase::Ended || phase == TouchPhase::Canceled; }

    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vector2 position;
    /// Where the touch began.
    Vector2 rawPosition;
    Vector2 deltaPosition;
    float deltaTime = 0;
    float pressure = 0;
    float maximumPressure = 0;
    TouchKind kind = TouchKind::Direct;
    int tapCount = 0;
    float radius = 0;
    float radiusVariance = 0;
    float altitudeAngle = 0;
    float azimuthAngle = 0;
};

/// Fingers that come from somewhere other than the device, such as a web page. See `EventSystem::SetTouchSource`.
class TouchSource {
public:
    virtual ~TouchSource() = default;
    virtual bool IsTouchSupported() const = 0;
    virtual int GetTouchCount() const = 0;
    virtual Touch GetTouch(int index) const = 0;
};

}  // namespace skiff::host
