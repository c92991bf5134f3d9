/*
 * Connects each `UiEventKind` with the interface and event class that its handler method needs.
 * The table has one row per kind, built from the method pointer alone; `Handles` and `Deliver` use
 * the kind's number to pick the row and run its check or its call.
 */
#include "host/input/handlers.h"

#include <array>

namespace skiff::host {
namespace {

struct KindRow {
    bool (*handles)(UiHandler&);
    void (*deliver)(UiHandler&, UiEvent&);
};

// Declared but never defined: used only inside `decltype`, to read the interface and the event
// class from a method pointer.
template <class Handler, class Data>
Handler* HandlerOf(void (Handler::*)(Data&));
template <class Handler, class Data>
Data* DataOf(void (Handler::*)(Data&));

template <auto Method>
constexpr KindRow kRow = {
    [](UiHandler& handler) { return dynamic_cast<decltype(HandlerOf(Method))>(&handler) != nullptr; },
    [](UiHandler& handler, UiEvent& event) {
        // A `static_cast` cannot go down from the virtual base `UiHandler`.
        auto* receiver = dynamic_cast<decltype(HandlerOf(Method))>(&handler);
        auto* data = dynamic_cast<decltype(DataOf(Method))>(&event);
        if (receiver && data) (receiver->*Method)(*data);
    },
};

// In the order of UiEventKind.
constexpr std::array kKinds = {
    kRow<&PointerEnterHandler::OnPointerEnter>,
    kRow<&PointerExitHandler::OnPointerExit>,
    kRow<&PointerDownHandler::OnPointerDown>,
    kRow<&PointerUpHandler::OnPointerUp>,
    kRow<&PointerClickHandler::OnPointerClick>,
    kRow<&DragHandler::OnDrag>,
    kRow<&DropHandler::OnDrop>,
    kRow<&ScrollHandler::OnScroll>,
    kRow<&UpdateSelectedHandler::OnUpdateSelected>,
    kRow<&SelectHandler::OnSelect>,
    kRow<&DeselectHandler::OnDeselect>,
    kRow<&MoveHandler::OnMove>,
    kRow<&InitializePotentialDragHandler::OnInitializePotentialDrag>,
    kRow<&BeginDragHandler::OnBeginDrag>,
    kRow<&EndDragHandler::OnEndDrag>,
    kRow<&SubmitHandler::OnSubmit>,
    kRow<&CancelHandler::OnCancel>,
};
// Catches a missing row, but not two rows swapped.
static_assert(kKinds.size() == ToUnderlying(UiEventKind::Cancel) + 1);

}  // namespace

bool UiHandler::Handles(UiEventKind kind) {
    return kKinds.at(ToUnderlying(kind)).handles(*this);
}

void UiHandler::Deliver(UiEventKind kind, UiEvent& event) {
    kKinds.at(ToUnderlying(kind)).deliver(*this, event);
}

}  // namespace skiff::host
