/*
 * Runs the trigger entries whose kind matches an event, in list order, and empties a listener's
 * own handler lists on release.
 */
#include "ui/canvas/event_trigger.h"

namespace skiff {

void RGUIEventTrigger::Execute(Kind id, host::UiEvent& eventData) {
    // A callback may replace the list.
    for (std::size_t i = 0, count = m_Delegates.size(); i < std::min(count, m_Delegates.size()); ++i) {
        // The copied reference keeps the entry alive while its callback runs, even if that
        // callback drops it from the list.
        const Ref<Entry> entry = m_Delegates[i];
        if (entry && entry->eventID == id) entry->callback(eventData);
    }
}

void RGUIEventTriggerListener::Release() {
    for (EventBase* handlers : std::initializer_list<EventBase*>{
             &BeginDragEvent, &CancelEvent, &DragEvent, &DropEvent, &EndDragEvent, &PointerClickEvent,
             &PointerDownEvent, &PointerEnterEvent, &PointerExitEvent, &PointerUpEvent, &SelectEvent, &DeselectEvent,
             &UpdateSelectedEvent, &MoveEvent}) {
        handlers->Clear();
    }
}

}  // namespace skiff
