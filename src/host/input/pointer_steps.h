#pragma once

#include "host/input/ui_event.h"

// What the event system sends as one pointer lives. Each step reads the record's position, delta and present hit.
namespace skiff::host {

/// Sends exit and enter along the difference between the hovered chain and that of `object`, which may be null.
void HoverPointer(PointerEvent& pointer, GameObject* object);
void PressPointer(PointerEvent& pointer);
void DragPointer(PointerEvent& pointer);
/// A cancelled press ends without a click or a drop.
void ReleasePointer(PointerEvent& pointer, bool isCanceled);
void ScrollPointer(PointerEvent& pointer);

}  // namespace skiff::host
