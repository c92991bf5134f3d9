#pragma once

#include <cstdint>
#include <vector>

#include "host/base/enum_names.h"
#include "host/base/ref.h"
#include "host/math/vector.h"

namespace skiff::host {

class Camera;
class GameObject;
class Raycaster;

SKIFF_ENUM(PointerButton, int, Left, Right, Middle);
SKIFF_ENUM(MoveDirection, int, Left, Up, Right, Down, None);

/// The pointer id of the mouse's left button; right and middle are -2 and -3. Fingers count up from 0.
constexpr int kMousePointerId = -1;

/// One object under a pointer. The default is "nothing was hit".
struct RaycastHit {
    Ref<GameObject> gameObject;
    /// Only for telling raycasters apart: it may be gone by the time the hit is read.
    const Raycaster* raycaster = nullptr;
    /// The raycaster's event camera, filled in by the event system.
    Ref<Camera> camera;
    float distance = 0;
    int index = 0;
    int depth = 0;
    int sortingLayer = 0;
    int sortingOrder = 0;
    Vector3 worldPosition;
    Vector3 worldNormal;
    Vector2 screenPosition;
    int displayIndex = 0;
};

/// What every handler is given. Events are shared, since scripts and routines keep them: make one with `MakeRef`.
class UiEvent : public RefCounted {
public:
    UiEvent() = default;

    /// Says that the event was acted on. A used update-selected event suppresses that frame's move, submit and cancel.
    void Use() { used = true; }

    bool used = false;

protected:
    ~UiEvent() override = default;
};

/// A step of keyboard navigation.
class MoveEvent final : public UiEvent {
public:
    MoveDirection moveDir = MoveDirection::None;
    Vector2 moveVector;

private:
    ~MoveEvent() override = default;
};

/// The live record of one finger or mouse button, which the event system keeps up to date from frame to frame.
/// Positions are pixels from the bottom-left corner.
class PointerEvent final : public UiEvent {
public:
    /// The cameras of the press and of the present hit; null for a canvas without one, or with nothing hit.
    const Ref<Camera>& GetPressCamera() const { return pressHit.camera; }
    const Ref<Camera>& GetEnterCamera() const { return currentHit.camera; }

    int pointerId = kMousePointerId;
    PointerButton button = PointerButton::Left;
    Vector2 position;
    /// The movement since the last frame.
    Vector2 delta;
    Vector2 pressPosition;
    /// Wheel notches; y is positive away from the player.
    Vector2 scrollDelta;
    RaycastHit currentHit;
    RaycastHit pressHit;
    /// Set at each press. A handler of initialize-potential-drag clears it to be dragged from the first movement.
    bool useDragThreshold = true;
    bool dragging = false;
    bool isPressed = false;

    /// Who hears pointer-up, the click and the drag of this press.
    Ref<GameObject> pressedObject;
    Ref<GameObject> clickObject;
    Ref<GameObject> dragObject;
    /// The object under the pointer, then its ancestors.
    std::vector<Ref<GameObject>> hovered;

private:
    ~PointerEvent() override = default;
};

}  // namespace skiff::host
