#pragma once

#include "host/input/handlers.h"
#include "object/com.h"

namespace skiff {

/// Base of every interactive widget. It hears the pointer, selection and move events, so that they stop at its node,
/// and does nothing with them: there are no transitions and no navigation.
///
/// An override of `Release` must call the one here.
class RGUISelectable : public RGUICom,
                       public host::PointerDownHandler,
                       public host::PointerUpHandler,
                       public host::PointerEnterHandler,
                       public host::PointerExitHandler,
                       public host::SelectHandler,
                       public host::DeselectHandler,
                       public host::MoveHandler {
public:
    void Release() override { interactable = true; }

    void OnPointerDown(host::PointerEvent&) override {}
    void OnPointerUp(host::PointerEvent&) override {}
    void OnPointerEnter(host::PointerEvent&) override {}
    void OnPointerExit(host::PointerEvent&) override {}
    void OnSelect(host::UiEvent&) override {}
    void OnDeselect(host::UiEvent&) override {}
    void OnMove(host::MoveEvent&) override {}
    virtual void Select() {}

    /// Canvas groups have no say in this.
    virtual bool IsInteractable() const { return interactable; }
    void SetInteractable(bool value) { interactable = value; }

    bool interactable = true;

protected:
    bool TakesInput() const { return IsActiveAndEnabled() && IsInteractable(); }
};

}  // namespace skiff
