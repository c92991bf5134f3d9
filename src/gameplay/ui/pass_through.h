#pragma once

#include "host/input/handlers.h"
#include "host/scene/component.h"

namespace skiff::Vantrel {

/// The framework's pass-through base. Its hand-down does nothing here, so what a derived component hands down stops
/// with it.
class PassEvent : public host::Behaviour {
public:
    /// Meant to hand an event down to what lies under the element; drops it.
    void PassEventDown(host::PointerEvent& /*data*/, host::UiEventKind /*kind*/) {}
};

/// Takes the drags of its element, and drops them through `PassEventDown`.
class PassDragEvent final : public PassEvent,
                            public host::InitializePotentialDragHandler,
                            public host::BeginDragHandler,
                            public host::DragHandler,
                            public host::EndDragHandler {
public:
    void OnInitializePotentialDrag(host::PointerEvent& event) override {
        PassEventDown(event, host::UiEventKind::InitializePotentialDrag);
    }
    void OnBeginDrag(host::PointerEvent& event) override { PassEventDown(event, host::UiEventKind::BeginDrag); }
    void OnDrag(host::PointerEvent& event) override { PassEventDown(event, host::UiEventKind::Drag); }
    void OnEndDrag(host::PointerEvent& event) override { PassEventDown(event, host::UiEventKind::EndDrag); }

protected:
    void CopyOnto(host::GameObject& copy) const override;
};

/// Lets a click on its element through to the first other element under the pointer, which hears it as a submit and
/// then as a click. Only that element is told, not its parents.
class PenetratEvent final : public host::Behaviour, public host::PointerClickHandler {
public:
    void OnPointerClick(host::PointerEvent& event) override;

    /// Executes `kind` with the pointer's data on the first hit under the pointer that is not the element which
    /// received it; does nothing when there is none.
    static void PassEvent(host::PointerEvent& data, host::UiEventKind kind);

protected:
    void CopyOnto(host::GameObject& copy) const override;
};

}  // namespace skiff::Vantrel
