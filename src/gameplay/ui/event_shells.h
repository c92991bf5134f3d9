#pragma once

#include "host/input/handlers.h"
#include "host/scene/game_object.h"

// The framework's shells whose only code is empty handlers of pointer or drag events. On an object of a host template
// such a shell takes the events that its handlers name, so that they go no further up the hierarchy, and does nothing
// with them; the events it has no handler for pass it by.

namespace skiff::Vantrel {

/// One empty handler each, so that a shell is the list of those it has.
namespace ignores {
struct PointerClick : host::PointerClickHandler {
    void OnPointerClick(host::PointerEvent& /*event*/) final {}
};
struct PointerDown : host::PointerDownHandler {
    void OnPointerDown(host::PointerEvent& /*event*/) final {}
};
struct PointerUp : host::PointerUpHandler {
    void OnPointerUp(host::PointerEvent& /*event*/) final {}
};
struct BeginDrag : host::BeginDragHandler {
    void OnBeginDrag(host::PointerEvent& /*event*/) final {}
};
struct EndDrag : host::EndDragHandler {
    void OnEndDrag(host::PointerEvent& /*event*/) final {}
};
}  // namespace ignores

template <class... Ignores>
class EventShell final : public host::Behaviour, public Ignores... {
protected:
    void CopyOnto(host::GameObject& copy) const override { copy.AddComponent<EventShell>()->SetEnabled(GetEnabled()); }
};

/// Gives host templates these shells under their names, in place of the ones that add nothing.
void RegisterEventShells();

}  // namespace skiff::Vantrel
