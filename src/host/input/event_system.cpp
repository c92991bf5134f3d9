/*
 * Once a frame, turns keys, fingers and the mouse, in that order, into handler calls. For a finger
 * or the mouse, `Locate` finds the topmost object under it, `HoverPointer` is told of that object,
 * and `Advance` presses, drags or releases by the touch phase. Key events go to the selected
 * object through `Execute`, which lists the object's listeners and delivers the event to them in
 * turn. One `State`, made on first use, holds the pointers, raycasters, selection and shared
 * buffers.
 */
#include "host/input/event_system.h"

#include <algorithm>
#include <array>
#include <deque>
#include <tuple>

#include "host/base/log.h"
#include "host/input/input.h"
#include "host/input/pointer_steps.h"
#include "host/loop/loop.h"
#include "host/scene/game_object.h"

namespace skiff::host {
namespace {

constexpr float kDefaultDragThreshold = 10;
constexpr std::array kMouseButtons = {PointerButton::Left, PointerButton::Right, PointerButton::Middle};

struct NavigationKey {
    KeyCode key;
    MoveDirection direction;
    Vector2 vector;
};

constexpr NavigationKey kNavigationKeys[] = {
    {KeyCode::Left, MoveDirection::Left, {-1, 0}},
    {KeyCode::Up, MoveDirection::Up, {0, 1}},
    {KeyCode::Right, MoveDirection::Right, {1, 0}},
    {KeyCode::Down, MoveDirection::Down, {0, -1}},
};

struct Finger {
    Ref<PointerEvent> record;
    bool isSeen = false;
};

struct State {
    State() {
        for (const PointerButton button : kMouseButtons) {
            Ref<PointerEvent>& record = mouse[ToUnderlying(button)] = MakeRef<PointerEvent>();
            record->button = button;
            record->pointerId = kMousePointerId - ToUnderlying(button);
        }
        Input::Start();
        Loop::On(FramePhase::Input).Add<&State::Dispatch>(this);
    }

    void Dispatch();
    void DispatchKeys();
    void DispatchFingers();
    void DispatchFinger(const Touch& touch);
    void DispatchMouse();
    void Locate(PointerEvent& pointer, Vector2 position);

    IRGUIExecuteEvent* hook = nullptr;
    bool (*isPointerClaimed)(Vector2 position) = nullptr;
    const TouchSource* touchSource = nullptr;
    std::vector<Raycaster*> raycasters;
    float dragThreshold = kDefaultDragThreshold;
    // Ids that `Locate` does not raycast for. Lifting the finger or button removes its id.
    std::vector<int> swipingPointers;

    std::array<Ref<PointerEvent>, kMouseButtons.size()> mouse;
    /// A lifted finger stays until the next dispatch, so that this frame can still ask what it was over.
    std::vector<Finger> fingers;
    Ref<GameObject> selected;

    Ref<UiEvent> keyEvent = MakeRef<UiEvent>();
    Ref<MoveEvent> moveEvent = MakeRef<MoveEvent>();
    Ref<PointerEvent> probe = MakeRef<PointerEvent>();
    // Shared by `Locate` and `IsRaycastHitAny`, and left empty by both: a `Locate` that skips its
    // raycast reads the empty list as no hit.
    std::vector<RaycastHit> hits;
    /// One list for each level of `Execute` within `Execute`.
    std::deque<std::vector<UiHandler*>> handlerLists;
    std::size_t listsInUse = 0;
};

State& GetState() {
    // Never freed, so a raycaster destroyed as late as program exit can still remove itself.
    static State& state = *new State;
    return state;
}

/// Who listens on one object, in a list that is borrowed for as long as this lives.
class Listeners {
public:
    Listeners(GameObject& object, UiEventKind kind) : list(Borrow()) {
        if (IRGUIExecuteEvent* hook = GetState().hook) {
            hook->GetEventList(object, kind, list);
            return;
        }
        EventSystem::GetBehaviourHandlers(object, kind, list);
    }
    Listeners(const Listeners&) = delete;
    // Lowering the count gives back the list borrowed last, so `Listeners` must end in the reverse
    // order of their making, as local and temporary objects do.
    ~Listeners() { --GetState().listsInUse; }

    bool Contains(UiHandler* handler) const { return std::ranges::count(list, handler) > 0; }

    std::vector<UiHandler*>& list;

private:
    static std::vector<UiHandler*>& Borrow() {
        State& state = GetState();
        // Growing a deque at its back leaves references to its elements valid, so an outer
        // `Execute` keeps its list while a nested one adds another. If the outer call holds list
        // 0, a handler's own `Execute` gets list 1.
        if (state.listsInUse == state.handlerLists.size()) state.handlerLists.emplace_back();
        std::vector<UiHandler*>& borrowed = state.handlerLists[state.listsInUse++];
        borrowed.clear();
        return borrowed;
    }
};

// Tuples compare from left to right. Distance and index are negated so that the nearer, then the
// earlier, hit wins: if all before them is equal, distances 2 and 5 give -2 > -5, and the first is
// on top. The index differs for each hit, which settles ties that an unstable sort would leave
// open.
bool IsAbove(const RaycastHit& a, const RaycastHit& b) {
    const auto rank = [](const RaycastHit& hit) {
        return std::tuple(hit.raycaster->GetSortOrderPriority(), hit.raycaster->GetRenderOrderPriority(),
                          hit.sortingLayer, hit.sortingOrder, hit.depth, -hit.distance, -hit.index);
    };
    return rank(a) > rank(b);
}

/// Gives whether a handler used the event.
bool SendToSelected(UiEventKind kind, UiEvent& event) {
    event.used = false;
    EventSystem::Execute(EventSystem::GetSelected(), kind, event);
    return event.used;
}

// A new press first ends one that is still open, as a cancel would. An ended touch drags before it
// is released, so its last movement still counts.
void Advance(PointerEvent& pointer, TouchPhase phase) {
    if (phase == TouchPhase::Began) {
        ReleasePointer(pointer, true);
        PressPointer(pointer);
    } else if (phase == TouchPhase::Canceled) {
        ReleasePointer(pointer, true);
    } else {
        DragPointer(pointer);
        if (phase == TouchPhase::Ended) ReleasePointer(pointer, false);
    }
}

// Fingers go before the mouse because, with a touch source, `DispatchMouse` stands down while
// `fingers` holds any, and has to see this frame's list.
void State::Dispatch() {
    DispatchKeys();
    DispatchFingers();
    DispatchMouse();
}

void State::DispatchKeys() {
    if (Input::AreKeysClaimed()) return;
    // A handler that uses update-selected keeps the other key events from being sent in this
    // frame. Each later event looks the selection up anew: if a move handler selects another
    // object, a submit goes to that one.
    if (!EventSystem::GetSelected() || SendToSelected(UiEventKind::UpdateSelected, *keyEvent)) return;
    for (const NavigationKey& navigation : kNavigationKeys) {
        if (!Input::GetKeyRepeat(navigation.key)) continue;
        moveEvent->moveDir = navigation.direction;
        moveEvent->moveVector = navigation.vector;
        SendToSelected(UiEventKind::Move, *moveEvent);
    }
    if (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter)) {
        SendToSelected(UiEventKind::Submit, *keyEvent);
    }
    if (Input::GetKeyDown(KeyCode::Escape)) SendToSelected(UiEventKind::Cancel, *keyEvent);
}

void State::DispatchFingers() {
    std::erase_if(fingers, [](const Finger& finger) { return !finger.record->isPressed; });
    for (Finger& finger : fingers) finger.isSeen = false;

    if (touchSource) {
        // A handler may take the source away.
        for (int i = 0; touchSource && i < touchSource->GetTouchCount(); ++i) DispatchFinger(touchSource->GetTouch(i));
    } else {
        for (const Touch& touch : Input::GetTouches()) {
            // The mouse may be among the touches; `DispatchMouse` handles it, and dispatching it
            // here too would press twice.
            if (touch.kind != TouchKind::Mouse) DispatchFinger(touch);
            // Gestures know the mouse by a finger's id too.
            if (touch.IsLifted()) std::erase(swipingPointers, touch.fingerId);
        }
    }

    // These touches vanished without an end, so nothing else would release them.
    for (const Finger& finger : fingers) {
        if (finger.isSeen) continue;
        ReleasePointer(*finger.record, true);
        HoverPointer(*finger.record, nullptr);
    }
}

void State::DispatchFinger(const Touch& touch) {
    auto finger =
        std::ranges::find(fingers, touch.fingerId, [](const Finger& known) { return known.record->pointerId; });
    const bool isNew = finger == fingers.end();
    if (isNew) finger = fingers.insert(finger, {MakeRef<PointerEvent>()});
    finger->isSeen = true;

    PointerEvent& pointer = *finger->record;
    pointer.pointerId = touch.fingerId;
    Locate(pointer, touch.position);
    HoverPointer(pointer, pointer.currentHit.gameObject.Get());
    // A page can report a touch that has already moved, or ended, by the time a frame sees it.
    if (isNew && touch.phase != TouchPhase::Began && touch.phase != TouchPhase::Canceled) PressPointer(pointer);
    // A finger first seen as ended is pressed above, then dragged and released here, so a tap that
    // begins and ends between two frames is not lost.
    Advance(pointer, touch.phase);
    if (touch.IsLifted()) {
        HoverPointer(pointer, nullptr);
        std::erase(swipingPointers, touch.fingerId);
    }
}

void State::DispatchMouse() {
    PointerEvent& left = *mouse[0];
    // A page sends its touches as a mouse as well.
    if (!Input::IsMouseInUse() || (touchSource && !fingers.empty())) {
        left.currentHit = {};
        for (const Ref<PointerEvent>& pointer : mouse) ReleasePointer(*pointer, true);
        HoverPointer(left, nullptr);
        return;
    }

    Locate(left, Input::GetMousePosition());
    left.scrollDelta = Input::GetScrollDelta();
    HoverPointer(left, left.currentHit.gameObject.Get());
    // Handlers may change the record they are given; the copy gives each button the same movement.
    const Vector2 delta = left.delta;
    for (const PointerButton button : kMouseButtons) {
        const std::optional<TouchPhase> phase = Input::GetMouseButtonPhase(button);
        if (!phase) continue;
        PointerEvent& pointer = *mouse[ToUnderlying(button)];
        pointer.used = false;
        pointer.position = left.position;
        pointer.delta = delta;
        pointer.currentHit = left.currentHit;
        Advance(pointer, *phase);
    }
    ScrollPointer(left);
    if (Input::GetMouseButtonUp(PointerButton::Left)) std::erase(swipingPointers, kMousePointerId);
}

void State::Locate(PointerEvent& pointer, Vector2 position) {
    pointer.used = false;
    // Needs the old position: from (100, 50) to (104, 47) the delta is (4, -3).
    pointer.delta = position - pointer.position;
    pointer.position = position;
    // The position is updated above even for a claimed pointer, which then merely hits nothing;
    // once the claim ends, the next delta covers one step only.
    const bool isClaimed = EventSystem::isRaycastIsStopDebug || (isPointerClaimed && isPointerClaimed(position));
    if (!isClaimed && std::ranges::count(swipingPointers, pointer.pointerId) == 0) {
        EventSystem::RaycastAll(pointer, hits);
    }
    pointer.currentHit = hits.empty() ? RaycastHit() : hits.front();
    hits.clear();
}

}  // namespace

// The list holds plain pointers, so a raycaster must leave it before its memory goes.
Raycaster::~Raycaster() {
    EventSystem::RemoveRaycaster(*this);
}

void EventSystem::SetExecuteEventHook(IRGUIExecuteEvent* rguiExecuteEvent) {
    GetState().hook = rguiExecuteEvent;
}

void EventSystem::SetPointerClaim(bool (*isClaimed)(Vector2 position)) {
    GetState().isPointerClaimed = isClaimed;
}

void EventSystem::SetTouchSource(const TouchSource* source) {
    GetState().touchSource = source;
}

const TouchSource* EventSystem::GetTouchSource() {
    return GetState().touchSource;
}

void EventSystem::AddRaycaster(Raycaster& raycaster) {
    std::vector<Raycaster*>& raycasters = GetState().raycasters;
    if (std::ranges::count(raycasters, &raycaster) == 0) raycasters.push_back(&raycaster);
}

void EventSystem::RemoveRaycaster(Raycaster& raycaster) {
    std::erase(GetState().raycasters, &raycaster);
}

void EventSystem::RaycastAll(const PointerEvent& event, std::vector<RaycastHit>& hits) {
    hits.clear();
    for (Raycaster* raycaster : GetState().raycasters) {
        if (!raycaster->IsActiveAndEnabled()) continue;
        const std::size_t first = hits.size();
        raycaster->Raycast(event, hits);
        // Marks only the hits that this raycaster appended. If the first gave 2 hits and the
        // second gives 3, those get the indexes 2 to 4.
        for (std::size_t i = first; i < hits.size(); ++i) {
            hits[i].raycaster = raycaster;
            hits[i].camera = raycaster->GetEventCamera();
            hits[i].index = static_cast<int>(i);
        }
    }
    // A distance that is not a number has no place in an order.
    std::erase_if(hits, [](const RaycastHit& hit) { return !hit.gameObject || std::isnan(hit.distance); });
    std::ranges::sort(hits, IsAbove);
}

// Uses a record of its own, so no pointer's state changes. Claims, swipes and the debug switch do
// not count here.
bool EventSystem::IsRaycastHitAny(Vector2 position) {
    State& state = GetState();
    state.probe->position = position;
    RaycastAll(*state.probe, state.hits);
    const bool isHit = !state.hits.empty();
    state.hits.clear();
    return isHit;
}

// Answers from the last dispatch, without a raycast. The left button's record speaks for all mouse
// ids; with no mouse in use, such an id matches any finger.
bool EventSystem::IsPointerOverGameObject(int pointerId) {
    const State& state = GetState();
    const bool isMouse = pointerId <= kMousePointerId;
    if (isMouse && state.mouse[0]->currentHit.gameObject) return true;
    return std::ranges::any_of(state.fingers, [&](const Finger& finger) {
        const bool isMeant = isMouse ? !Input::IsMouseInUse() : finger.record->pointerId == pointerId;
        return isMeant && finger.record->currentHit.gameObject;
    });
}

void EventSystem::GetBehaviourHandlers(GameObject& object, UiEventKind kind, std::vector<UiHandler*>& results) {
    for (const Ref<Component>& component : object.GetComponents()) {
        auto* behaviour = dynamic_cast<Behaviour*>(component.Get());
        auto* handler = behaviour && behaviour->IsActiveAndEnabled() ? dynamic_cast<UiHandler*>(behaviour) : nullptr;
        if (handler && handler->Handles(kind)) results.push_back(handler);
    }
}

bool EventSystem::Execute(GameObject* object, UiEventKind kind, UiEvent& event) {
    const Ref<GameObject> target = object;
    if (!target) return false;
    if (kind == UiEventKind::PointerClick && trackClickAction) trackClickAction(object);
    const Listeners listeners(*target, kind);
    // The list is fixed at the start, so a handler added meanwhile is not called. If A, B and C
    // listen and A disables B, the fresh lookup skips B, and C is still called.
    for (UiHandler* handler : listeners.list) {
        // An earlier handler may have disabled or released this one.
        if (handler != listeners.list.front() && !(target && Listeners(*target, kind).Contains(handler))) continue;
        // A handler may release its own component; this reference keeps it until `Deliver` has
        // returned.
        const Ref<RefCounted> keptAlive = dynamic_cast<RefCounted*>(handler);
        RunGuarded([&] { handler->Deliver(kind, event); });
    }
    // Tells whether anyone listened, not whether the event was used.
    return !listeners.list.empty();
}

GameObject* EventSystem::FindHandlerObject(GameObject* object, UiEventKind kind) {
    for (Transform* above = IsAlive(object) ? object->GetTransform() : nullptr; above; above = above->GetParent()) {
        if (!Listeners(*above->GetGameObject(), kind).list.empty()) return above->GetGameObject();
    }
    return nullptr;
}

GameObject* EventSystem::GetSelected() {
    Ref<GameObject>& selected = GetState().selected;
    // Reading the selection can also end it, without a deselect event; an object dropped here is
    // not selected again when it becomes active.
    if (!selected || !selected->GetActiveInHierarchy()) selected = nullptr;
    return selected.Get();
}

void EventSystem::SetSelected(GameObject* object, UiEvent* cause) {
    const Ref<GameObject> next = object;
    const Ref<GameObject> previous = GetSelected();
    if (next.Get() == previous.Get()) return;

    // Nothing is selected while the old object hears of it, so a handler that selects has nobody to deselect again.
    const Ref<UiEvent> event = cause ? Ref<UiEvent>(cause) : MakeRef<UiEvent>();
    GetState().selected = nullptr;
    Execute(previous.Get(), UiEventKind::Deselect, *event);
    // If A is selected, B is asked for and A's deselect handler selects C, C stays and B hears
    // nothing.
    if (GetSelected()) return;
    GetState().selected = next;
    Execute(next.Get(), UiEventKind::Select, *event);
}

float EventSystem::GetDragThreshold() {
    return GetState().dragThreshold;
}

void EventSystem::SetDragThreshold(float pixels) {
    GetState().dragThreshold = pixels;
}

void EventSystem::UseRycastStopOptimizeInGestureSwipe(int pointerId) {
    // Removing the id first keeps it in the list at most once.
    UnUseRycastStopOptimizeInGestureSwipe(pointerId);
    GetState().swipingPointers.push_back(pointerId);
}

void EventSystem::UnUseRycastStopOptimizeInGestureSwipe(int pointerId) {
    std::erase(GetState().swipingPointers, pointerId);
}

void EventSystem::ClearRycastStopOptimizeInGestureSwipe() {
    GetState().swipingPointers.clear();
}

}  // namespace skiff::host
