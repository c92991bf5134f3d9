#pragma once

#include "host/input/handlers.h"
#include "object/com.h"

namespace skiff {

/// Hands each click on to the next object under the pointer: first as a submit, then as a click. A button hears both.
class RGUIPassPointerClickEvent final : public RGUICom, public host::PointerClickHandler {
public:
    static constexpr ComType kComType = ComType::PassPointerClickEvent;

    void OnPointerClick(host::PointerEvent& event) override;
    void Release() override { passing = false; }

private:
    void PassEventDown(host::PointerEvent& event, host::UiEventKind kind);

    /// Stops a click that is passed back to this component.
    bool passing = false;
};

}  // namespace skiff
