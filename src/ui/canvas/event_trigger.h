/*
 * Routes UI events from the host's handler interfaces to callbacks, in two ways. In the base class
 * a hook passes its event to `Execute` with the matching kind, and `Execute` scans the one list of
 * entries for that kind. The listener overrides most hooks to call a separate handler list for the
 * event, so there the scan is left to potential drags, scrolling and submitting. The entries
 * outlast a release, while the listener's own handlers do not.
 */
#pragma once

#include <vector>

#include "host/base/event.h"
#include "host/input/handlers.h"
#include "object/com.h"

namespace skiff {

/// Hears every kind of UI event on its node, and runs the entries that are listed for it.
// clang-format off
class RGUIEventTrigger : public RGUICom,
    public host::PointerEnterHandler, public host::PointerExitHandler, public host::PointerDownHandler,
    public host::PointerUpHandler, public host::PointerClickHandler, public host::InitializePotentialDragHandler,
    public host::BeginDragHandler, public host::DragHandler, public host::EndDragHandler, public host::DropHandler,
    public host::ScrollHandler, public host::UpdateSelectedHandler, public host::SelectHandler,
    public host::DeselectHandler, public host::MoveHandler, public host::SubmitHandler, public host::CancelHandler {
    // clang-format on
public:
    using Kind = host::UiEventKind;

    // Counted by reference, so that `Execute` can hold an entry while it runs, whatever happens to
    // the list meanwhile.
    struct Entry final : RefCounted {
        // Several entries may name the same kind; they then run in list order.
        Kind eventID = Kind::PointerClick;
        Event<host::UiEvent&> callback;
    };

    /// They stay with the component, even across its pooling.
    const std::vector<Ref<Entry>>& GetTriggers() const { return m_Delegates; }
    // When a callback calls this, the running `Execute` goes on at its next index in the new list.
    // If entry 0 of three swaps in a list of two, new entry 0 is passed over, new entry 1 is still
    // looked at, and the loop ends.
    void SetTriggers(std::vector<Ref<Entry>> entries) { m_Delegates = std::move(entries); }
    /// An entry that is added meanwhile waits for the next event.
    void Execute(Kind id, host::UiEvent& eventData);

    // The callback receives the event as a plain `UiEvent`, so an entry that needs pointer data
    // has to cast it back.
    void OnPointerEnter(host::PointerEvent& event) override { Execute(Kind::PointerEnter, event); }
    void OnPointerExit(host::PointerEvent& event) override { Execute(Kind::PointerExit, event); }
    void OnPointerDown(host::PointerEvent& event) override { Execute(Kind::PointerDown, event); }
    void OnPointerUp(host::PointerEvent& event) override { Execute(Kind::PointerUp, event); }
    void OnPointerClick(host::PointerEvent& event) override { Execute(Kind::PointerClick, event); }
    void OnInitializePotentialDrag(host::PointerEvent& event) override {
        Execute(Kind::InitializePotentialDrag, event);
    }
    void OnBeginDrag(host::PointerEvent& event) override { Execute(Kind::BeginDrag, event); }
    void OnDrag(host::PointerEvent& event) override { Execute(Kind::Drag, event); }
    void OnEndDrag(host::PointerEvent& event) override { Execute(Kind::EndDrag, event); }
    void OnDrop(host::PointerEvent& event) override { Execute(Kind::Drop, event); }
    void OnScroll(host::PointerEvent& event) override { Execute(Kind::Scroll, event); }
    void OnUpdateSelected(host::UiEvent& event) override { Execute(Kind::UpdateSelected, event); }
    void OnSelect(host::UiEvent& event) override { Execute(Kind::Select, event); }
    void OnDeselect(host::UiEvent& event) override { Execute(Kind::Deselect, event); }
    void OnMove(host::MoveEvent& event) override { Execute(Kind::Move, event); }
    void OnSubmit(host::UiEvent& event) override { Execute(Kind::Submit, event); }
    void OnCancel(host::UiEvent& event) override { Execute(Kind::Cancel, event); }

private:
    // May hold null entries, which `Execute` skips.
    std::vector<Ref<Entry>> m_Delegates;
};

/// Gives scripts a list of handlers for each of fourteen events. Only the other three still run trigger entries.
class RGUIEventTriggerListener final : public RGUIEventTrigger {
public:
    static constexpr ComType kComType = ComType::EventTriggerListener;

    // Clears the listener's fourteen handler lists, so that a reused component does not call its
    // former user's handlers. An event member that is added below has to join the list in this
    // method too, or its handlers survive the release.
    void Release() override;

    // This and the overrides below do not call the base, so an entry listed for one of these kinds
    // does not run on a listener.
    void OnPointerEnter(host::PointerEvent& event) override { PointerEnterEvent(event); }
    void OnPointerExit(host::PointerEvent& event) override { PointerExitEvent(event); }
    void OnPointerDown(host::PointerEvent& event) override { PointerDownEvent(event); }
    void OnPointerUp(host::PointerEvent& event) override { PointerUpEvent(event); }
    void OnPointerClick(host::PointerEvent& event) override { PointerClickEvent(event); }
    void OnBeginDrag(host::PointerEvent& event) override { BeginDragEvent(event); }
    void OnDrag(host::PointerEvent& event) override { DragEvent(event); }
    void OnEndDrag(host::PointerEvent& event) override { EndDragEvent(event); }
    void OnDrop(host::PointerEvent& event) override { DropEvent(event); }
    void OnUpdateSelected(host::UiEvent& event) override { UpdateSelectedEvent(event); }
    void OnSelect(host::UiEvent& event) override { SelectEvent(event); }
    void OnDeselect(host::UiEvent& event) override { DeselectEvent(event); }
    void OnMove(host::MoveEvent& event) override { MoveEvent(event); }
    void OnCancel(host::UiEvent& event) override { CancelEvent(event); }

    // Handlers get the event in its own type here, with no cast needed.
    Event<host::PointerEvent&> BeginDragEvent;
    Event<host::UiEvent&> CancelEvent;
    Event<host::PointerEvent&> DragEvent, DropEvent, EndDragEvent, PointerClickEvent, PointerDownEvent,
        PointerEnterEvent, PointerExitEvent, PointerUpEvent;
    Event<host::UiEvent&> SelectEvent, DeselectEvent, UpdateSelectedEvent;
    Event<host::MoveEvent&> MoveEvent;
};

}  // namespace skiff
