/*
 * Once a frame, follows each touch that `Input` reports and raises the event of its phase for
 * those who subscribed through `Gestures::On`. What is kept for a finger is when it came down and
 * whether it has strayed since; both decide if a `SimpleTap` precedes its `TouchUp`.
 */
#include "host/input/gestures.h"

#include <array>
#include <vector>

#include "host/input/input.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"

namespace skiff::host {
namespace {

/// A touch that lasts longer, or strays further from where it began, is no tap.
constexpr float kLongestTapSeconds = 1;
constexpr float kTapRadius = 15;

struct Finger {
    float startTime = 0;
    bool hasStrayed = false;
};

struct State {
    State() {
        Input::Start();
        Loop::On(FramePhase::Input).Add<&State::Recognise>(this);
    }

    void Recognise();
    void Follow(const Touch& touch);

    std::array<Event<const Gesture&>, ToUnderlying(GestureKind::SimpleTap) + 1> events;
    /// By finger id.
    std::vector<Finger> fingers;
};

State& GetState() {
    static State& state = *new State;
    return state;
}

void State::Recognise() {
    for (const Touch& touch : Input::GetTouches()) Follow(touch);
}

void State::Follow(const Touch& touch) {
    // Ids index the list, so they must not be negative. Id 3 with two entries known grows the list
    // to four.
    if (std::ssize(fingers) <= touch.fingerId) fingers.resize(touch.fingerId + 1);
    Finger& finger = fingers[touch.fingerId];
    if (touch.phase == TouchPhase::Began) finger = {Time::GetUnscaledTime()};
    // Once set, this lasts until the next start: a finger that goes 20 pixels away and comes back
    // is no tap.
    finger.hasStrayed |= Distance(touch.position, touch.rawPosition) > kTapRadius;

    const Gesture gesture = {touch.fingerId, Gestures::GetTouchCount(), touch.rawPosition,
                             touch.position, touch.deltaPosition,       Time::GetUnscaledTime() - finger.startTime};
    const auto raise = [&](GestureKind kind) { events[ToUnderlying(kind)].InvokeGuarded(gesture); };
    switch (touch.phase) {
        case TouchPhase::Began: return raise(GestureKind::TouchStart);
        case TouchPhase::Moved:
        case TouchPhase::Stationary: return raise(GestureKind::TouchDown);
        case TouchPhase::Canceled: return raise(GestureKind::TouchCancel);
        case TouchPhase::Ended:
            if (!finger.hasStrayed && gesture.actionTime <= kLongestTapSeconds) raise(GestureKind::SimpleTap);
            return raise(GestureKind::TouchUp);
    }
}

}  // namespace

Event<const Gesture&>& Gestures::On(GestureKind kind) {
    // `at` throws for a kind outside the enumeration.
    return GetState().events.at(ToUnderlying(kind));
}

int Gestures::GetTouchCount() {
    return static_cast<int>(Input::GetTouches().size());
}

}  // namespace skiff::host
