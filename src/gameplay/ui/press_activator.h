#pragma once

#include "host/bundle/field_archive.h"
#include "host/input/handlers.h"
#include "host/scene/component.h"

namespace skiff::Vantrel {

/// Brings its element to the front of its siblings while it is pressed: drawn last while the pointer holds it and is
/// over it, back in its own place otherwise.
class PressActivator final : public host::Behaviour,
                             public host::PointerDownHandler,
                             public host::PointerUpHandler,
                             public host::PointerEnterHandler,
                             public host::PointerExitHandler {
public:
    PressActivator() : Behaviour(Ticking::Yes) {}

    void OnPointerDown(host::PointerEvent& event) override;
    void OnPointerUp(host::PointerEvent& event) override;
    void OnPointerEnter(host::PointerEvent& event) override;
    void OnPointerExit(host::PointerEvent& event) override;

    bool is_click = false;
    /// The sibling count that the front is found by; 0 takes the parent's child count at start.
    int count = 0;
    /// The element's own sibling index, taken at start.
    int real_index = 0;
    SKIFF_FIELDS(count);

protected:
    void Start() override;
    void OnDisable() override;
    void CopyOnto(host::GameObject& copy) const override;

private:
    void MoveTo(int index) const;
};

}  // namespace skiff::Vantrel
