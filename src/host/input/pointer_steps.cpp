/*
 * Turns what one pointer does into UI events for the objects under it. The record carries the
 * choices made at a press through its drags to the release. A press picks the objects to be
 * pressed, clicked and dragged, a drag starts once the pointer has gone far enough, and the
 * release decides on click and drop and then clears those choices.
 */
#include "host/input/pointer_steps.h"

#include <algorithm>

#include "host/input/event_system.h"
#include "host/scene/game_object.h"

namespace skiff::host {
namespace {

/// The object is held for the call, since a handler may destroy it or change the record.
void Send(Ref<GameObject> object, UiEventKind kind, PointerEvent& pointer) {
    EventSystem::Execute(object.Get(), kind, pointer);
}

GameObject* FindUnder(const PointerEvent& pointer, UiEventKind kind) {
    return EventSystem::FindHandlerObject(pointer.currentHit.gameObject.Get(), kind);
}

bool IsPastThreshold(const PointerEvent& pointer) {
    // With a threshold of 10, a press at (0, 0) becomes a drag at (6, 8), which is just 10 away.
    return !pointer.useDragThreshold ||
           Distance(pointer.position, pointer.pressPosition) >= EventSystem::GetDragThreshold();
}

void BeginDrag(PointerEvent& pointer) {
    pointer.dragging = true;
    Send(pointer.dragObject, UiEventKind::BeginDrag, pointer);
    // A button in a list that is being scrolled is no longer being pressed.
    if (pointer.pressedObject != pointer.dragObject) {
        // With both objects cleared, `ReleasePointer` sends the button neither a click nor a
        // second PointerUp.
        pointer.clickObject = nullptr;
        Send(std::exchange(pointer.pressedObject, nullptr), UiEventKind::PointerUp, pointer);
    }
}

}  // namespace

void HoverPointer(PointerEvent& pointer, GameObject* object) {
    static std::vector<Ref<GameObject>>& other = *new std::vector<Ref<GameObject>>;
    for (Transform* above = object ? object->GetTransform() : nullptr; above; above = above->GetParent()) {
        other.emplace_back(above->GetGameObject());
    }
    if (other != pointer.hovered) {
        // Before the swap `other` is the new chain, afterwards the old one. Going from A to B
        // under the same Root, A gets exit, B gets enter and Root gets nothing.
        std::swap(other, pointer.hovered);
        for (const Ref<GameObject>& left : other) {
            if (std::ranges::count(pointer.hovered, left) == 0) Send(left, UiEventKind::PointerExit, pointer);
        }
        for (const Ref<GameObject>& entered : pointer.hovered) {
            if (std::ranges::count(other, entered) == 0) Send(entered, UiEventKind::PointerEnter, pointer);
        }
    }
    other.clear();
}

void PressPointer(PointerEvent& pointer) {
    pointer.isPressed = true;
    pointer.dragging = false;
    pointer.useDragThreshold = true;
    pointer.delta = {};
    pointer.pressPosition = pointer.position;
    pointer.pressHit = pointer.currentHit;

    // Deselects before PointerDown goes out, so that a selection made by its handler stays.
    if (FindUnder(pointer, UiEventKind::Select) != EventSystem::GetSelected()) {
        EventSystem::SetSelected(nullptr, &pointer);
    }

    const Ref<GameObject> downObject = FindUnder(pointer, UiEventKind::PointerDown);
    Send(downObject, UiEventKind::PointerDown, pointer);
    pointer.clickObject = FindUnder(pointer, UiEventKind::PointerClick);
    // An object that handles clicks but not PointerDown still counts as pressed, and failing that,
    // one that handles PointerUp.
    pointer.pressedObject = downObject ? downObject : pointer.clickObject;
    if (!pointer.pressedObject) pointer.pressedObject = FindUnder(pointer, UiEventKind::PointerUp);
    pointer.dragObject = FindUnder(pointer, UiEventKind::Drag);
    Send(pointer.dragObject, UiEventKind::InitializePotentialDrag, pointer);
}

void DragPointer(PointerEvent& pointer) {
    if (!pointer.isPressed || !pointer.dragObject || pointer.delta == Vector2::Zero()) return;
    // The step that begins a drag also sends the first Drag.
    if (!pointer.dragging && IsPastThreshold(pointer)) BeginDrag(pointer);
    if (pointer.dragging) Send(pointer.dragObject, UiEventKind::Drag, pointer);
}

void ReleasePointer(PointerEvent& pointer, bool isCanceled) {
    // The flag is cleared first, so a release without a press, or a second one, sends nothing.
    if (!std::exchange(pointer.isPressed, false)) return;
    Send(pointer.pressedObject, UiEventKind::PointerUp, pointer);
    if (!isCanceled) {
        // The click needs the release to be over the object that the press chose. A cancel skips
        // this but still sends PointerUp and, after a drag, EndDrag.
        if (pointer.clickObject && pointer.clickObject == FindUnder(pointer, UiEventKind::PointerClick)) {
            Send(pointer.clickObject, UiEventKind::PointerClick, pointer);
        }
        if (pointer.dragging) Send(FindUnder(pointer, UiEventKind::Drop), UiEventKind::Drop, pointer);
    }
    if (pointer.dragging) Send(pointer.dragObject, UiEventKind::EndDrag, pointer);
    pointer.dragging = false;
    pointer.pressedObject = pointer.clickObject = pointer.dragObject = nullptr;
}

void ScrollPointer(PointerEvent& pointer) {
    if (pointer.scrollDelta != Vector2::Zero())
        Send(FindUnder(pointer, UiEventKind::Scroll), UiEventKind::Scroll, pointer);
}

}  // namespace skiff::host
