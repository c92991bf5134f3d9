/*
 * Feeds simulated mouse, touch and key input to the event system and compares which handlers were
 * called, and in what order. `Boxes` stands in for the screen: it reports the rectangles under a
 * pointer, and the event system picks the objects to call from those hits. The handler components
 * write each call to the shared string `heard`, and the tests take it out with `Heard`. The
 * selection, the raycasters, the touch source and the hook belong to the event system and not to a
 * test, so whatever a test sets there has to be taken back.
 */
#include "host/input/event_system.h"

#include <gmock/gmock.h>

#include "host/loop/loop.h"
#include "host/math/rect.h"
#include "host/scene/game_object.h"
#include "support/input.h"

namespace skiff::host {
namespace {

using namespace test;

std::string heard;

// Empties the log as it returns it, so each expectation sees only what came after the one before.
std::string Heard() {
    return std::exchange(heard, {});
}

/// Writes down what it hears, and then runs `reaction`.
struct Recorder : Behaviour {
    // The note is written before `reaction` runs, so a reaction that throws or destroys the object
    // still leaves its trace. Entries are joined by one space, as in "a.down a.up".
    void Note(std::string_view what, UiEvent& event) {
        heard += (heard.empty() ? "" : " ") + GetName() + "." + std::string(what);
        if (reaction) reaction(what, event);
    }

    std::function<void(std::string_view, UiEvent&)> reaction;
};

struct Button : Recorder, PointerDownHandler, PointerUpHandler, PointerClickHandler, DropHandler {
    void OnPointerDown(PointerEvent& event) override { Note("down", event); }
    void OnPointerUp(PointerEvent& event) override { Note("up", event); }
    void OnPointerClick(PointerEvent& event) override { Note("click", event); }
    void OnDrop(PointerEvent& event) override { Note("drop", event); }
};

struct Dragger : Recorder,
                 InitializePotentialDragHandler,
                 BeginDragHandler,
                 DragHandler,
                 EndDragHandler,
                 ScrollHandler {
    void OnInitializePotentialDrag(PointerEvent& event) override { Note("init", event); }
    void OnBeginDrag(PointerEvent& event) override { Note("begin", event); }
    void OnDrag(PointerEvent& event) override { Note("drag", event); }
    void OnEndDrag(PointerEvent& event) override { Note("end", event); }
    void OnScroll(PointerEvent& event) override { Note("scroll", event); }
};

struct Hover : Recorder, PointerEnterHandler, PointerExitHandler {
    void OnPointerEnter(PointerEvent& event) override { Note("enter", event); }
    void OnPointerExit(PointerEvent& event) override { Note("exit", event); }
};

struct Field : Recorder,
               SelectHandler,
               DeselectHandler,
               UpdateSelectedHandler,
               MoveHandler,
               SubmitHandler,
               CancelHandler {
    void OnSelect(UiEvent& event) override { Note("select", event); }
    void OnDeselect(UiEvent& event) override { Note("deselect", event); }
    // Makes no note, unlike the others. It only sets `used`, by which a selected object keeps the
    // keys for itself.
    void OnUpdateSelected(UiEvent& event) override { event.used = isEditing; }
    void OnMove(MoveEvent& event) override { Note(EnumName(event.moveDir), event); }
    void OnSubmit(UiEvent& event) override { Note("submit", event); }
    void OnCancel(UiEvent& event) override { Note("cancel", event); }

    bool isEditing = false;
};

struct Boxes : Raycaster {
    Boxes() { EventSystem::AddRaycaster(*this); }
    // Parents were added before their children, and a test may have destroyed objects itself, so
    // each reference is tested before use.
    ~Boxes() {
        EventSystem::RemoveRaycaster(*this);
        for (auto& [rect, hit] : boxes) {
            if (hit.gameObject) hit.gameObject->Destroy();
        }
    }

    // The depth is the box's index, so a later box lies above an earlier one: list 0, a 1, icon 2,
    // b 3. A second `Boxes` starts again at 0.
    GameObject* Add(std::string_view name, Rect rect, GameObject* parent = nullptr) {
        RaycastHit hit;
        hit.gameObject = GameObject::Create(name, parent ? parent->GetTransform() : nullptr);
        hit.depth = static_cast<int>(boxes.size());
        return boxes.emplace_back(rect, hit).second.gameObject.Get();
    }
    bool IsActiveAndEnabled() const override { return true; }
    Ref<Camera> GetEventCamera() const override { return {}; }
    void Raycast(const PointerEvent& event, std::vector<RaycastHit>& hits) override {
        for (const auto& [rect, hit] : boxes) {
            if (rect.Contains(event.position)) hits.push_back(hit);
        }
    }

    std::vector<std::pair<Rect, RaycastHit>> boxes;
};

/// A list with two items side by side; the first has an icon that handles nothing.
struct EventSystemTest : testing::Test {
    // The selection outlives a test; what it heard then belongs to nobody.
    ~EventSystemTest() override {
        EventSystem::SetSelected(nullptr);
        heard.clear();
    }

    // `kOnA` lies in list, a and icon, whose box runs from 25 to 75 both ways. `kOnB` lies in list
    // and b, and `kOutside` in none.
    static constexpr Vector2 kOnA = {50, 50}, kOnB = {150, 50}, kOutside = {500, 500};

    // Has to stay ahead of the pointers below, whose initialisers call `boxes.Add`.
    Boxes boxes;
    GameObject* list = boxes.Add("list", {0, 0, 300, 300});
    GameObject* a = boxes.Add("a", {0, 0, 100, 100}, list);
    GameObject* icon = boxes.Add("icon", {25, 25, 50, 50}, a);
    GameObject* b = boxes.Add("b", {100, 0, 100, 100}, list);
};

TEST_F(EventSystemTest, AClickGoesToTheNearestHandlerAndNeedsBothEndsOnIt) {
    a->AddComponent<Button>();
    b->AddComponent<Button>();
    list->AddComponent<Button>();
    // The press lands on the icon and the release at (5, 5) on a itself. Both lead to a as the
    // nearest handler, so this is a click; list has a `Button` too but hears nothing.
    PressMouse(kOnA);
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject());
    ReleaseMouse({5, 5});
    EXPECT_EQ(Heard(), "a.down a.up a.click");

    // The release over b still goes to a, which had the press, and neither of them gets a click.
    Drag(kOnA, kOnB);
    EXPECT_EQ(Heard(), "a.down a.up");
    Click(kOutside);
    EXPECT_EQ(Heard(), "");
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject());
}

TEST_F(EventSystemTest, ClicksFasterThanFramesAllArriveWhereTheyWereMade) {
    a->AddComponent<Button>();
    b->AddComponent<Button>()->reaction = [](auto, UiEvent& event) {
        EXPECT_EQ(static_cast<PointerEvent&>(event).button, PointerButton::Right);
        EXPECT_EQ(static_cast<PointerEvent&>(event).pressPosition, kOnB);
    };
    // All five events are queued before the first step, the last of them a move to `kOutside`.
    // Each press must therefore be matched with the position it was made at and not with the
    // newest one.
    for (const bool isDown : {true, false}) PushMouseButton(kOnA, isDown);
    for (const bool isDown : {true, false}) PushMouseButton(kOnB, isDown, PointerButton::Right);
    PushMouseMove(kOutside);
    for (int frame = 0; frame < 5; ++frame) Loop::Step();
    EXPECT_EQ(Heard(), "a.down a.up a.click b.down b.up b.click");
}

TEST_F(EventSystemTest, ADragPastTheThresholdTakesThePressFromAnotherObject) {
    a->AddComponent<Button>();
    b->AddComponent<Button>();
    Dragger* dragger = list->AddComponent<Dragger>();
    // Moving by 8 stays within the threshold: list is told of a possible drag, but a keeps its
    // press and gets its click.
    Drag(kOnA, kOnA + Vector2(8, 0));
    EXPECT_EQ(Heard(), "a.down list.init a.up a.click");
    // Now the drag begins, and a gets its up at once, without a click. On release, b hears of the
    // drop before list hears of the end.
    Drag(kOnA, kOnB, 2);
    EXPECT_EQ(Heard(), "a.down list.init list.begin a.up list.drag list.drag b.drop list.end");

    // The reaction runs on every note, and "init" is the first, so the threshold is off before any
    // movement is measured. Moving by 1 is then enough. The start at (250, 250) lies in list
    // alone.
    dragger->reaction = [](auto, UiEvent& event) { static_cast<PointerEvent&>(event).useDragThreshold = false; };
    Drag({250, 250}, {251, 250}, 1);
    EXPECT_EQ(Heard(), "list.init list.begin list.drag list.end");
    // a has a `Button`, which handles no scrolling, so the event goes on up to list.
    Scroll(kOnA, {0, 1});
    Loop::Step();
    EXPECT_EQ(Heard(), "list.scroll");
}

TEST_F(EventSystemTest, LosingTheFocusEndsAPressWithoutAClick) {
    a->AddComponent<Button>();
    PressMouse(kOnA);
    // The up comes from the loss of focus. The release that follows finds no press and adds
    // nothing.
    PushFocusLost();
    Loop::Step();
    ReleaseMouse(kOnA);
    EXPECT_EQ(Heard(), "a.down a.up");
}

TEST_F(EventSystemTest, EnterAndExitFollowTheChain) {
    for (GameObject* object : {list, a, b}) object->AddComponent<Hover>();
    MoveMouse(kOnA);
    // list holds both a and b, so going from one to the other neither leaves nor enters it. Within
    // a chain the child is told before its parent, for entering and for leaving alike.
    MoveMouse(kOnB);
    MoveMouse(kOutside);
    EXPECT_EQ(Heard(), "a.enter list.enter a.exit b.enter b.exit list.exit");
    // A finger has no place once it is lifted, so its end also makes it leave all that it entered.
    Finger(7, kOnB, TouchPhase::Began);
    Finger(7, kOnB, TouchPhase::Ended);
    EXPECT_EQ(Heard(), "b.enter list.enter b.exit list.exit");
}

TEST_F(EventSystemTest, EachFingerHasAPressOfItsOwn) {
    a->AddComponent<Button>();
    b->AddComponent<Button>();
    Finger(70, kOnA, TouchPhase::Began);
    Finger(90, kOnB, TouchPhase::Began);
    // The device's ids are 70 and 90, but the second finger is asked for here as 1.
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject(1));
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject());
    Finger(70, kOnA, TouchPhase::Ended);
    // Takes the click from pointer 1 alone: b gets its up without one, while a had its full click
    // before.
    EventSystem::UseRycastStopOptimizeInGestureSwipe(1);
    Finger(90, kOnB, TouchPhase::Ended);
    EXPECT_EQ(Heard(), "a.down b.down a.up a.click b.up");
}

TEST_F(EventSystemTest, ATouchSourceReplacesTheFingers) {
    struct Page : TouchSource {
        bool IsTouchSupported() const override { return true; }
        int GetTouchCount() const override { return touch ? 1 : 0; }
        // Reads the optional without a test, which relies on the count being 0 whenever `touch` is
        // empty.
        Touch GetTouch(int) const override { return *touch; }
        std::optional<Touch> touch = Touch();
    } page;
    a->AddComponent<Button>();
    b->AddComponent<Button>();
    EventSystem::SetTouchSource(&page);
    page.touch->position = kOnA;
    // The source's first touch is already at its end, with no `Began` seen, and must still give a
    // full press and click. The device's finger on b is hidden, so b stays silent.
    page.touch->phase = TouchPhase::Ended;
    Finger(1, kOnB, TouchPhase::Began);
    EXPECT_EQ(Heard(), "a.down a.up a.click");

    page.touch->phase = TouchPhase::Began;
    Loop::Step();
    // A touch that vanishes without an `Ended` phase gives up but no click.
    page.touch.reset();
    Loop::Step();
    EXPECT_EQ(Heard(), "a.down a.up");
    // `page` is a local object, so the event system must let go of it before the test returns.
    EventSystem::SetTouchSource(nullptr);
    // The device's finger is still down, hidden by the source until now.
    Finger(1, kOnB, TouchPhase::Ended);
}

TEST_F(EventSystemTest, TheSelectionGetsKeysUnlessItsUpdateUsesThem) {
    Field* field = a->AddComponent<Field>();
    b->AddComponent<Field>();
    EventSystem::SetSelected(b);
    EventSystem::SetSelected(a);
    EXPECT_EQ(Heard(), "b.select b.deselect a.select");
    // In the second round `OnUpdateSelected` marks its event as used, and the same three keys then
    // reach no handler.
    for (const bool isEditing : {false, true}) {
        field->isEditing = isEditing;
        for (const KeyCode key : {KeyCode::Left, KeyCode::Return, KeyCode::Escape}) PressKey(key);
        EXPECT_EQ(Heard(), isEditing ? "" : "a.Left a.submit a.cancel");
    }

    Click(kOnA);
    EXPECT_EQ(EventSystem::GetSelected(), a);
    // A click away from the selected object only clears the selection. b is not selected by it,
    // although it has a `Field`, so the next line does that by hand.
    Click(kOnB);
    EXPECT_EQ(Heard(), "a.deselect");
    EventSystem::SetSelected(b);
    b->SetActive(false);
    EXPECT_EQ(EventSystem::GetSelected(), nullptr);
}

TEST_F(EventSystemTest, HandlersMayThrowOrDestroyWhatIsBeingPressed) {
    // Of three buttons on one object, the first throws and the second must still run. That one
    // destroys list and a with it, so the third hears nothing, and the rest of the drag must cope
    // with the missing objects.
    a->AddComponent<Button>()->reaction = [](auto, auto&) { throw std::runtime_error("broken"); };
    a->AddComponent<Button>()->reaction = [&](auto, auto&) { list->Destroy(); };
    a->AddComponent<Button>();
    Drag(kOnA, kOnB);
    EXPECT_EQ(Heard(), "a.down a.down");
}

TEST_F(EventSystemTest, AHookAloneSaysWhoListensAndExecuteDoesNotBubble) {
    struct Hook : IRGUIExecuteEvent {
        void GetEventList(GameObject& object, UiEventKind kind, std::vector<UiHandler*>& results) override {
            if (object.GetName() == "list" && handler->Handles(kind)) results.push_back(handler);
        }
        UiHandler* handler = nullptr;
    } hook;
    a->AddComponent<Button>();
    // The hook answers for list with the handler that sits on b, so the notes carry b's name. The
    // click on the icon passes over a, whose own `Button` is not asked while a hook is set.
    hook.handler = b->AddComponent<Button>();
    EventSystem::SetExecuteEventHook(&hook);
    Click(kOnA);
    EXPECT_EQ(Heard(), "b.down b.up b.click");
    // `Execute` asks about a alone and does not go on to list, so the hook finds nobody.
    EXPECT_FALSE(EventSystem::Execute(a, UiEventKind::PointerClick, *MakeRef<PointerEvent>()));
    EventSystem::SetExecuteEventHook(nullptr);
}

TEST_F(EventSystemTest, HitsAreOrderedBySortingOrderThenDepthThenDistance) {
    const Ref<PointerEvent> probe = MakeRef<PointerEvent>();
    probe->position = kOnA;
    const auto order = [&] {
        std::vector<RaycastHit> hits;
        EventSystem::RaycastAll(*probe, hits);
        std::string names;
        for (const RaycastHit& hit : hits) names += hit.gameObject->GetName() + " ";
        return names;
    };
    {
        Boxes other;
        // "far" and "near" end up with depth 0, like list, so distance decides among these three,
        // the nearer first. "popup" has depth 0 too, but its sorting order puts it ahead of the
        // deeper icon and a.
        for (const auto* name : {"far", "near", "popup"}) other.Add(name, {0, 0, 100, 100});
        other.boxes[0].second.distance = 2;
        other.boxes[1].second.depth = other.boxes[2].second.depth = 0;
        other.boxes[1].second.distance = 1;
        other.boxes[2].second.sortingOrder = 1;
        EXPECT_EQ(order(), "popup icon a list near far ");
    }
    EXPECT_EQ(order(), "icon a list ");
    EXPECT_FALSE(EventSystem::IsRaycastHitAny(kOutside));
}

}  // namespace
}  // namespace skiff::host
