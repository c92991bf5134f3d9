#pragma once

#include "host/base/enum_names.h"
#include "host/base/event.h"
#include "host/math/vector.h"

namespace skiff::host {

/// `TouchDown` comes in every frame that the finger stays down after its start. A short touch that stayed in place
/// is a `SimpleTap`, just before its `TouchUp`.
SKIFF_ENUM(GestureKind, int, TouchStart, TouchDown, TouchUp, TouchCancel, SimpleTap);

/// Positions are pixels from the bottom-left corner.
struct Gesture {
    int fingerIndex = 0;
    int touchCount = 0;
    Vector2 startPosition;
    Vector2 position;
    Vector2 deltaPosition;
    /// Real seconds since the finger came down.
    float actionTime = 0;
};

/// Recognises gestures in the device's fingers and the left mouse button, whatever they are over, before each frame's
/// update. It joins the frame loop when first used.
class Gestures {
public:
    static Event<const Gesture&>& On(GestureKind kind);
    /// The fingers of this frame, those just lifted included.
    static int GetTouchCount();
};

}  // namespace skiff::host
