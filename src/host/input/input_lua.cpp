/*
 * Gives Lua scripts the devices, the UI events, the event system and the gestures under fixed
 * names that scripts depend on. Many entries point straight at C++ functions and members; small
 * adapters stand where a script's view differs, such as a plain number for a button or a list as a
 * return value. `BindInput` is the way in: it starts the listening first, then registers the
 * groups.
 */
#include "host/input/event_system.h"
#include "host/input/gestures.h"
#include "host/input/input.h"
#include "host/lua/binding.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"

namespace skiff::host {
namespace {

/// Scripts number the mouse's buttons.
template <bool (*Query)(PointerButton)>
bool AskButton(int button) {
    // The number is not checked here. `Input` finds no phase for one outside its array, so a
    // button such as 7 answers false in the three queries bound below.
    return Query(static_cast<PointerButton>(button));
}

// Makes a separate function for each kind, because the binding takes the function itself as a
// template argument and leaves no room to pass the kind.
template <GestureKind Kind>
Event<const Gesture&>& GestureEvent() {
    return Gestures::On(Kind);
}

// The index is a place in this frame's list, not a finger id: with two touches, 0 and 1 are valid
// and 2 raises the error. The touch is returned by value, as the list changes with the next frame.
Touch GetTouch(int index) {
    if (index < 0 || index >= std::ssize(Input::GetTouches())) throw lua::Error("there is no touch with this index");
    return Input::GetTouches()[index];
}

// Turns the list that C++ fills into a return value; with nothing hit, the script gets an empty
// list.
std::vector<RaycastHit> RaycastAll(PointerEvent& event) {
    std::vector<RaycastHit> hits;
    EventSystem::RaycastAll(event, hits);
    return hits;
}

void BindDevices(lua::State& state) {
    lua::Enum<KeyCode>(state, "OrvelEngine.KeyCode");
    lua::Enum<TouchPhase>(state, "OrvelEngine.TouchPhase");
    lua::Class<Touch>(state, "OrvelEngine.Touch")
        .ReadOnlyField<&Touch::fingerId>("fingerId")
        .ReadOnlyField<&Touch::phase>("phase")
        .ReadOnlyField<&Touch::position>("position")
        .ReadOnlyField<&Touch::deltaPosition>("deltaPosition");
    lua::Library(state, "OrvelEngine.Input")
        .StaticProperty<&Input::GetMousePosition>("mousePosition")
        .StaticProperty<&Input::GetScrollDelta>("mouseScrollDelta")
        .StaticProperty<&Input::IsTouchSupported>("touchSupported")
        .StaticProperty<&Gestures::GetTouchCount>("touchCount")
        .Function<&GetTouch>("GetTouch")
        .Function<&AskButton<Input::GetMouseButton>>("GetMouseButton")
        .Function<&AskButton<Input::GetMouseButtonDown>>("GetMouseButtonDown")
        .Function<&AskButton<Input::GetMouseButtonUp>>("GetMouseButtonUp")
        .Function<&Input::GetKey>("GetKey")
        .Function<&Input::GetKeyDown>("GetKeyDown")
        .Function<&Input::GetKeyUp>("GetKeyUp");
    lua::Library(state, "OrvelEngine.Clipboard").StaticProperty<&Clipboard::GetText, &Clipboard::SetText>("text");
}

void BindEvents(lua::State& state) {
    lua::Enum<PointerButton>(state, "OrvelEngine.EventSystems.PointerButton");
    lua::Enum<MoveDirection>(state, "OrvelEngine.EventSystems.MoveDirection");
    lua::Enum<UiEventKind>(state, "OrvelEngine.EventSystems.UiEventKind");
    lua::Class<RaycastHit>(state, "OrvelEngine.EventSystems.RaycastHit")
        .ReadOnlyField<&RaycastHit::gameObject>("gameObject")
        .ReadOnlyField<&RaycastHit::distance>("distance")
        .ReadOnlyField<&RaycastHit::depth>("depth")
        .ReadOnlyField<&RaycastHit::sortingOrder>("sortingOrder")
        .ReadOnlyField<&RaycastHit::worldPosition>("worldPosition")
        .ReadOnlyField<&RaycastHit::screenPosition>("screenPosition");

    lua::Class<UiEvent>(state, "OrvelEngine.EventSystems.UiEvent")
        .Constructor<>()
        .Field<&UiEvent::used>("used")
        .Method<&UiEvent::Use>("Use");
    lua::Class<MoveEvent, UiEvent>(state, "OrvelEngine.EventSystems.MoveEvent")
        .Constructor<>()
        .Field<&MoveEvent::moveDir>("moveDir")
        .Field<&MoveEvent::moveVector>("moveVector");
    // Writable fields let a handler steer the pointer's later steps. Clearing `useDragThreshold`
    // during InitializePotentialDrag starts the drag at the first movement, and a new `dragObject`
    // receives the Drag and EndDrag that follow. What the steps work out themselves, such as
    // `dragging` and `pressedObject`, is read-only.
    lua::Class<PointerEvent, UiEvent>(state, "OrvelEngine.EventSystems.PointerEvent")
        .Constructor<>()
        .ReadOnlyField<&PointerEvent::pointerId>("pointerId")
        .Field<&PointerEvent::button>("button")
        .Field<&PointerEvent::position>("position")
        .Field<&PointerEvent::delta>("delta")
        .Field<&PointerEvent::pressPosition>("pressPosition")
        .Field<&PointerEvent::scrollDelta>("scrollDelta")
        .Field<&PointerEvent::useDragThreshold>("useDragThreshold")
        .ReadOnlyField<&PointerEvent::dragging>("dragging")
        .ReadOnlyField<&PointerEvent::currentHit>("currentHit")
        .ReadOnlyField<&PointerEvent::pressHit>("pressHit")
        .ReadOnlyField<&PointerEvent::pressedObject>("pressedObject")
        .Field<&PointerEvent::dragObject>("dragObject")
        .Property<&PointerEvent::GetPressCamera>("pressCamera")
        .Property<&PointerEvent::GetEnterCamera>("enterCamera");

    // The setter is wrapped because `SetSelected` takes a further argument with a default, and a
    // function pointer does not carry defaults. `IsPointerOverGameObject` called without an
    // argument asks about the mouse.
    lua::Library(state, "OrvelEngine.EventSystems.EventSystem")
        .StaticProperty(
            "selected", [] { return EventSystem::GetSelected(); },
            [](GameObject* object) { EventSystem::SetSelected(object); })
        .StaticProperty<&EventSystem::GetDragThreshold, &EventSystem::SetDragThreshold>("dragThreshold")
        .Function<&EventSystem::IsPointerOverGameObject>("IsPointerOverGameObject")
        .Defaults(kMousePointerId)
        .Function<&RaycastAll>("RaycastAll")
        .Function<&EventSystem::Execute>("Execute")
        .Function<&EventSystem::UseRycastStopOptimizeInGestureSwipe>("UseRycastStopOptimizeInGestureSwipe")
        .Function<&EventSystem::UnUseRycastStopOptimizeInGestureSwipe>("UnUseRycastStopOptimizeInGestureSwipe");
}

void BindGestures(lua::State& state) {
    lua::Class<Gesture>(state, "Gesture")
        .ReadOnlyField<&Gesture::fingerIndex>("fingerIndex")
        .ReadOnlyField<&Gesture::touchCount>("touchCount")
        .ReadOnlyField<&Gesture::startPosition>("startPosition")
        .ReadOnlyField<&Gesture::position>("position")
        .ReadOnlyField<&Gesture::deltaPosition>("deltaPosition")
        .ReadOnlyField<&Gesture::actionTime>("actionTime");
    // The kinds and the script names are paired by hand, so a kind not listed here cannot be heard
    // through this library.
    lua::Library(state, "Gestures")
        .StaticProperty<&Gestures::GetTouchCount>("touchCount")
        .Event<&GestureEvent<GestureKind::TouchStart>>("onTouchStart")
        .Event<&GestureEvent<GestureKind::TouchDown>>("onTouchDown")
        .Event<&GestureEvent<GestureKind::TouchUp>>("onTouchUp")
        .Event<&GestureEvent<GestureKind::TouchCancel>>("onTouchCancel")
        .Event<&GestureEvent<GestureKind::SimpleTap>>("onSimpleTap");
}

}  // namespace
}  // namespace skiff::host

namespace skiff {

// Listening begins before the binding. Left to the first query, it would miss what happened
// earlier, such as a key already held down when a script first asks.
void BindInput(lua::State& state) {
    host::Input::Start();
    host::BindDevices(state);
    host::BindEvents(state);
    host::BindGestures(state);
}

}  // namespace skiff
