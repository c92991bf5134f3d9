/*
 * Drives the input layer with simulated events and checks its three views of them: the queue of
 * key events, the state of keys and touches, and the gestures made from touches. Events are pushed
 * first and become visible when the loop steps, which some of the helpers do themselves. Much of
 * the state lasts for one frame, so where a step stands decides what a check can see.
 */
#include "support/input.h"

#include <gmock/gmock.h>

#include "host/input/gestures.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"
#include "host/loop/window.h"

namespace skiff::host {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::FieldsAre;

// Empties the queue, so a second call in the same frame finds nothing left.
std::vector<KeyEvent> TakeKeyEvents() {
    std::vector<KeyEvent> events;
    while (const std::optional<KeyEvent> event = Input::PopKeyEvent()) events.push_back(*event);
    return events;
}

TEST(InputTest, KeysAndTextArriveInOrderForOneFrame) {
    constexpr KeyModifiers kChord = KeyModifiers::Control | KeyModifiers::Shift;
    PushKey(KeyCode::Home, true, kChord);
    PushText("é");
    PressKey(KeyCode::Return);
    EXPECT_THAT(TakeKeyEvents(), ElementsAre(FieldsAre(static_cast<KeyCode>(278), 0, kChord),
                                             FieldsAre(KeyCode::None, u'é', KeyModifiers::None),
                                             FieldsAre(KeyCode::Return, u'\n', KeyModifiers::None)));
    // The key went down and up within one frame, and both must show.
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Return) && Input::GetKeyUp(KeyCode::Return));

    // Home was pressed above and never released, so this second press counts as a repeat and not
    // as a new key down.
    PushKey(KeyCode::Home, true);
    Loop::Step();
    EXPECT_TRUE(Input::GetKey(KeyCode::Home) && Input::GetKeyRepeat(KeyCode::Home));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Home));

    PushFocusLost();
    Loop::Step();
    // The repeat's event was not taken in its own frame and must not last into this one.
    EXPECT_TRUE(TakeKeyEvents().empty());
    EXPECT_FALSE(Input::GetKey(KeyCode::Home));
}

TEST(InputTest, ACompositionKeepsTheKeysUntilItIsCommitted) {
    ASSERT_TRUE(Window::Open({.isHeadless = true}));
    Input::SetImeMode(ImeMode::On);
    Compose("ni hao");
    EXPECT_EQ(Input::GetCompositionString(), u"ni hao");
    EXPECT_EQ(TakeKeyEvents().size(), 1u);
    // While a composition is open, Backspace belongs to it and gives no key event.
    PressKey(KeyCode::Backspace);
    EXPECT_TRUE(TakeKeyEvents().empty());
    Type("你好");
    EXPECT_EQ(Input::GetCompositionString(), u"");
    // Committed text arrives as one event per character, so index 1 holds the second.
    EXPECT_EQ(TakeKeyEvents().at(1).character, u'好');

    Clipboard::SetText("剪贴板");
    EXPECT_EQ(Clipboard::GetText(), "剪贴板");
}

TEST(GesturesTest, OnlyAShortTouchThatStaysInPlaceIsATap) {
    Clock::UseManual(0.01);
    std::string heard;
    for (const auto& [name, value] : GetEnumInfo<GestureKind>().GetEntries()) {
        Gestures::On(static_cast<GestureKind>(value)).Add([&heard, name = name](const Gesture& gesture) {
            heard += std::string(name) + std::to_string(gesture.fingerIndex) + " ";
        });
    }
    Click({10, 10});
    EXPECT_EQ(std::exchange(heard, {}), "TouchStart0 SimpleTap0 TouchUp0 ");

    PressMouse({10, 10});
    // Moving away by 90 rules out a tap, even though the release is back at the start. The second
    // press stays in place but is held for 2 seconds, which is too long.
    MoveMouse({100, 10});
    ReleaseMouse({10, 10});
    PressMouse({10, 10});
    Clock::Advance(2);
    ReleaseMouse({10, 10});
    EXPECT_EQ(std::exchange(heard, {}), "TouchStart0 TouchDown0 TouchUp0 TouchStart0 TouchUp0 ");

    PressMouse({10, 10});
    // The mouse is finger 0, so the device's finger 42 gets index 1. Losing the focus cancels both
    // instead of lifting them.
    Finger(42, {300, 200}, TouchPhase::Began);
    EXPECT_EQ(Gestures::GetTouchCount(), 2);
    EXPECT_EQ(Input::GetTouches()[1].position, Vector2(300, 200));
    PushFocusLost();
    Loop::Step();
    Loop::Step();
    EXPECT_EQ(heard, "TouchStart0 TouchDown0 TouchStart1 TouchCancel0 TouchCancel1 ");
    EXPECT_EQ(Gestures::GetTouchCount(), 0);
}

}  // namespace
}  // namespace skiff::host
