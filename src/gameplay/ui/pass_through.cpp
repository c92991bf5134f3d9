/*
 * Hands a click on by casting the pointer's ray again for each of the two events and executing it
 * on the first hit other than the clicked element.
 */
#include "gameplay/ui/pass_through.h"

#include "host/input/event_system.h"
#include "host/scene/game_object.h"

namespace skiff::Vantrel {

void PenetratEvent::OnPointerClick(host::PointerEvent& event) {
    PassEvent(event, host::UiEventKind::Submit);
    PassEvent(event, host::UiEventKind::PointerClick);
}

void PenetratEvent::PassEvent(host::PointerEvent& data, host::UiEventKind kind) {
    std::vector<host::RaycastHit> results;
    host::EventSystem::RaycastAll(data, results);
    // Only compared, never dereferenced, so the clicked element can still be told apart if
    // handling the submit destroyed it before the click is passed.
    const host::GameObject* clicked = data.currentHit.gameObject.GetEvenIfDestroyed();
    const auto other = std::ranges::find_if(
        results, [&](const host::RaycastHit& hit) { return hit.gameObject.GetEvenIfDestroyed() != clicked; });
    if (other != results.end()) host::EventSystem::Execute(other->gameObject.Get(), kind, data);
}

void PenetratEvent::CopyOnto(host::GameObject& copy) const {
    copy.AddComponent<PenetratEvent>()->SetEnabled(GetEnabled());
}

void PassDragEvent::CopyOnto(host::GameObject& copy) const {
    copy.AddComponent<PassDragEvent>()->SetEnabled(GetEnabled());
}

}  // namespace skiff::Vantrel
