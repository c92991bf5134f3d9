#pragma once

#include <vector>

#include "host/input/handlers.h"
#include "host/input/raycaster.h"

namespace skiff::host {

class TouchSource;

/// Turns pointers and keys into calls of handlers, before each frame's update. It joins the frame loop when first used.
///
/// Down, click, drag, drop and scroll each go to the nearest object, from the one hit upwards, that handles them.
/// A handler may change anything, the scene included; an exception from one is logged.
class EventSystem {
public:
    /// With a hook, only it is asked who listens on an object; without, the object's enabled behaviours are searched.
    /// The hook stays the caller's.
    static void SetExecuteEventHook(IRGUIExecuteEvent* rguiExecuteEvent);
    /// Takes the place of the device's fingers until it is set to null. The source stays the caller's.
    static void SetTouchSource(const TouchSource* source);
    static const TouchSource* GetTouchSource();

    /// Adding one twice, or removing one that is not there, does nothing.
    static void AddRaycaster(Raycaster& raycaster);
    static void RemoveRaycaster(Raycaster& raycaster);
    /// Replaces `hits` by all that is at `event.position`, the topmost first: by the raycasters' priorities, then by
    /// sorting layer and order, depth and distance.
    static void RaycastAll(const PointerEvent& event, std::vector<RaycastHit>& hits);
    static bool IsRaycastHitAny(Vector2 position);
    /// Whether the pointer was over an object at this frame's dispatch. With no mouse in use, the fingers stand for it.
    static bool IsPointerOverGameObject(int pointerId = kMousePointerId);

    /// Hears the object of every click that is executed, before its handlers. The developer tools set it.
    static inline void (*trackClickAction)(GameObject* clickedObject) = nullptr;

    /// Appends the object's enabled behaviours that handle the kind, in the order of its components: who listens
    /// when no hook is set.
    static void GetBehaviourHandlers(GameObject& object, UiEventKind kind, std::vector<UiHandler*>& results);
    /// Calls the handlers of this one object. False if it has none.
    static bool Execute(GameObject* object, UiEventKind kind, UiEvent& event);
    /// The object itself or the nearest above it that handles the kind, or null.
    static GameObject* FindHandlerObject(GameObject* object, UiEventKind kind);

    /// Who gets update-selected, move, submit and cancel. An object that goes inactive stops being selected.
    static GameObject* GetSelected();
    /// The old selection hears deselect, then the new one select; both are given `cause` if there is one.
    /// If a handler of deselect selects something itself, that stands.
    static void SetSelected(GameObject* object, UiEvent* cause = nullptr);

    /// How many pixels a press must move to become a drag.
    static float GetDragThreshold();
    static void SetDragThreshold(float pixels);

    /// While the developer's debug window is open, every pointer misses the game's objects.
    static inline bool isRaycastIsStopDebug = false;
    /// Says whether a pointer at a position belongs to something drawn over the game, which then hits nothing. Null
    /// ends it.
    static void SetPointerClaim(bool (*isClaimed)(Vector2 position));

    /// A finger that swipes the scene need not be tested against the UI: until it is lifted, it hits nothing.
    static void UseRycastStopOptimizeInGestureSwipe(int pointerId);
    static void UnUseRycastStopOptimizeInGestureSwipe(int pointerId);
    static void ClearRycastStopOptimizeInGestureSwipe();
};

}  // namespace skiff::host
