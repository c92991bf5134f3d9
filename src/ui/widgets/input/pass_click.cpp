/*
 * Sends a click through its own object by casting again at the pointer and running the handlers of
 * another object that was hit.
 */
#include "ui/widgets/input/pass_click.h"

#include "host/input/event_system.h"
#include "host/scene/game_object.h"

namespace skiff {
namespace {

Ref<host::GameObject> FindObjectBelow(const host::PointerEvent& event) {
    std::vector<host::RaycastHit> hits;
    host::EventSystem::RaycastAll(event, hits);
    for (const host::RaycastHit& hit : hits) {
        if (hit.gameObject.Get() != event.currentHit.gameObject.Get()) return hit.gameObject;
    }
    return nullptr;
}

}  // namespace

void RGUIPassPointerClickEvent::OnPointerClick(host::PointerEvent& event) {
    // Each of the two passes casts its own ray, so if the submit removes or hides its receiver,
    // the click goes to whatever is hit afterwards.
    PassEventDown(event, host::UiEventKind::Submit);
    PassEventDown(event, host::UiEventKind::PointerClick);
}

void RGUIPassPointerClickEvent::PassEventDown(host::PointerEvent& event, host::UiEventKind kind) {
    // The receiver runs inside `Execute` below, so a click that comes back arrives while this is
    // still set.
    if (passing) return;
    const Ref<host::GameObject> below = FindObjectBelow(event);
    if (!below) return;

    // The event system catches what a receiver throws, so the flag always comes down again.
    passing = true;
    host::EventSystem::Execute(below.Get(), kind, event);
    passing = false;
}

}  // namespace skiff
