#pragma once

// The interfaces through which components hear the event system. A component derives from those that it wants:
//
//     class Button : public Selectable, public host::PointerClickHandler, public host::SubmitHandler { … };

#include <vector>

#include "host/input/ui_event.h"

namespace skiff::host {

/// The numbers are the event codes of trigger entries.
SKIFF_ENUM(UiEventKind, int, PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick, Drag, Drop, Scroll,
           UpdateSelected, Select, Deselect, Move, InitializePotentialDrag, BeginDrag, EndDrag, Submit, Cancel);

/// What all handlers have in common, so that one list can hold any of them.
class UiHandler {
public:
    bool Handles(UiEventKind kind);
    /// Calls the handler of this kind. Nothing happens if there is none, or if it needs another class of event.
    void Deliver(UiEventKind kind, UiEvent& event);

protected:
    virtual ~UiHandler() = default;
};

/// Tells the event system who listens on a scene object.
class IRGUIExecuteEvent {
public:
    virtual ~IRGUIExecuteEvent() = default;
    /// Appends, in the order they are to be called, the object's enabled components for which `Handles(kind)` holds.
    virtual void GetEventList(GameObject& object, UiEventKind kind, std::vector<UiHandler*>& results) = 0;
};

struct PointerEnterHandler : virtual UiHandler {
    virtual void OnPointerEnter(PointerEvent& event) = 0;
};

struct PointerExitHandler : virtual UiHandler {
    virtual void OnPointerExit(PointerEvent& event) = 0;
};

struct PointerDownHandler : virtual UiHandler {
    virtual void OnPointerDown(PointerEvent& event) = 0;
};

struct PointerUpHandler : virtual UiHandler {
    virtual void OnPointerUp(PointerEvent& event) = 0;
};

struct PointerClickHandler : virtual UiHandler {
    virtual void OnPointerClick(PointerEvent& event) = 0;
};

struct DragHandler : virtual UiHandler {
    virtual void OnDrag(PointerEvent& event) = 0;
};

struct DropHandler : virtual UiHandler {
    virtual void OnDrop(PointerEvent& event) = 0;
};

struct ScrollHandler : virtual UiHandler {
    virtual void OnScroll(PointerEvent& event) = 0;
};

struct UpdateSelectedHandler : virtual UiHandler {
    virtual void OnUpdateSelected(UiEvent& event) = 0;
};

struct SelectHandler : virtual UiHandler {
    virtual void OnSelect(UiEvent& event) = 0;
};

struct DeselectHandler : virtual UiHandler {
    virtual void OnDeselect(UiEvent& event) = 0;
};

struct MoveHandler : virtual UiHandler {
    virtual void OnMove(MoveEvent& event) = 0;
};

struct InitializePotentialDragHandler : virtual UiHandler {
    virtual void OnInitializePotentialDrag(PointerEvent& event) = 0;
};

struct BeginDragHandler : virtual UiHandler {
    virtual void OnBeginDrag(PointerEvent& event) = 0;
};

struct EndDragHandler : virtual UiHandler {
    virtual void OnEndDrag(PointerEvent& event) = 0;
};

struct SubmitHandler : virtual UiHandler {
    virtual void OnSubmit(UiEvent& event) = 0;
};

struct CancelHandler : virtual UiHandler {
    virtual void OnCancel(UiEvent& event) = 0;
};

}  // namespace skiff::host
