/*
 * Checks how events leave an animator's states and reach listeners. The fixture builds a two-layer
 * controller in code and switches the animator off, so that a test moves time by calling Update.
 * Behaviours on the Idle state raise events, the dispatcher on the same object passes them to
 * callbacks, and the callbacks set up by Hear write them to a shared list in order of arrival.
 * Later tests reach the dispatcher through the extension functions, then turn to resets, parameter
 * groups and keeping state while the object is inactive; these need real frames or a controller
 * assigned at the right moment.
 */
#include "gameplay/animation/animator_events.h"

#include <gmock/gmock.h>

#include "gameplay/animation/animator_parameters.h"
#include "gameplay/animation/state_behaviours.h"
#include "host/scene/game_object.h"
#include "support/frames.h"
#include "support/log_capture.h"

namespace skiff::Vantrel {
namespace {

using host::Animator;
using host::AnimatorController;
using host::AnimatorControllerParameterType;
using host::AnimatorStateInfo;
using host::StringToHash;
using testing::ElementsAre;

// The state is indexed by the hash of its short name and by that of its path, and the path always
// starts with "Base." here, even for states put in the Upper layer. Tests look states up by the
// short name.
host::AnimatorState State(std::string name, std::vector<std::string> behaviours = {}) {
    host::AnimatorState state;
    state.nameHash = StringToHash(name);
    state.fullPathHash = StringToHash("Base." + name);
    // Moved from only now, since both hashes above still read the name.
    state.name = std::move(name);
    state.clip = 0;
    state.behaviours = std::move(behaviours);
    return state;
}

/// A behaviour that only carries routines.
struct RoutineHolder final : host::Behaviour {};

/// An animator on "actor" whose one-second looping states Idle and Run carry the framework's state behaviours, and a
/// second layer in Wave; `heard` records "event:param" as the object's dispatcher hears them.
struct AnimatorEvents : testing::Test {
    AnimatorEvents() {
        test::StepFrames();
        // Comes before the animator takes the controller, because the Idle state names its
        // behaviours only as strings.
        RegisterAnimatorStateBehaviours();
        object = host::GameObject::Create("actor");
        AnimatorController::Data data;
        data.parameters = {{"hits", StringToHash("hits"), AnimatorControllerParameterType::Int},
                           {"pace", StringToHash("pace"), AnimatorControllerParameterType::Float},
                           {"go", StringToHash("go"), AnimatorControllerParameterType::Trigger}};
        // Idle alone names behaviours; Run has none, so a move from Idle to Run yields only Idle's
        // exit events. The second layer starts in Wave and leaves Point free as a state to be
        // moved to.
        data.layers = {
            {"Base",
             1,
             StringToHash("Idle"),
             {State("Idle", {"AnimatorTimelineBehaviour", "AnimatorStateBehaviour", "AnimatorResetBehaviour"}),
              State("Run")}},
            {"Upper", 1, StringToHash("Wave"), {State("Wave"), State("Point")}}};
        data.clipNames = {"loop"};
        const auto clip = MakeRef<host::AnimationClip>("loop", 1.0f, WrapMode::Loop, std::vector<host::ClipCurve>{});
        controller = MakeRef<AnimatorController>("actor", data, std::vector{clip});
        animator = object->AddComponent<Animator>();
        animator->SetEnabled(false);  // advanced by hand
        animator->SetRuntimeAnimatorController(controller);
        dispatcher = object->AddComponent<AnimatorEventDispatcher>();
    }
    ~AnimatorEvents() override {
        // The hook is static and would outlive the test, while the function one test puts there
        // refers to that test's local variables.
        AnimatorEventDispatcher::DispatchEventCallback = nullptr;
        if (object) object->Destroy();
    }

    // The listener keeps its own copy of the name, as it is called long after this function has
    // returned.
    void Hear(const std::string& name) {
        dispatcher->ListenEvent(name, [this, name](std::string_view param, const AnimatorStateInfo*) {
            heard.push_back(name + ":" + std::string(param));
        });
    }
    AnimatorTimelineBehaviour& Timeline() { return *animator->GetBehaviours<AnimatorTimelineBehaviour>().at(0); }

    host::GameObject* object;
    Ref<AnimatorController> controller;
    Animator* animator;
    AnimatorEventDispatcher* dispatcher;
    std::vector<std::string> heard;
};

TEST_F(AnimatorEvents, ATimelineEventFiresOnceALoopAndCatchesUpOnALoopItSkipped) {
    Hear("half");
    Hear("start");
    Hear("never");
    // The list is deliberately not in time order, and 1.5 lies beyond the end of a loop, so that
    // entry must stay silent however long the state plays.
    Timeline().timelineEvents = {{0.5f, {"half", "h"}}, {0.0f, {"start", "s"}}, {1.5f, {"never", ""}}};
    // Clears the record first, so that each expectation sees the events of its own update alone.
    const auto heardAfter = [&](float seconds) {
        heard.clear();
        animator->Update(seconds);
        return heard;
    };
    // The first update enters the state and plays its first step.
    EXPECT_THAT(heardAfter(0.1f), ElementsAre("start:s"));
    EXPECT_THAT(heardAfter(0.35f), ElementsAre());  // 0.45
    // The clock goes from 0.45 to 0.55 and passes the event at 0.5.
    EXPECT_THAT(heardAfter(0.1f), ElementsAre("half:h"));
    EXPECT_THAT(heardAfter(0.3f), ElementsAre());
    EXPECT_THAT(heardAfter(0.2f), ElementsAre("start:s"));  // 1.05: the next loop begins
    // From 1.05 to 1.55, which passes the half of the second loop.
    EXPECT_THAT(heardAfter(0.5f), ElementsAre("half:h"));
    // From 0.45 of a loop straight to 0.6 of the next: once for the loop passed over, once for this one; the event
    // at 0 begins the new loop.
    animator->Play("Idle", 0);
    // What this update raises is not checked; heardAfter drops it before the jump to 0.45 + 1.15 =
    // 1.6.
    animator->Update(0.45f);
    // The events come in the order of the list, not of time: both calls for "half" precede
    // "start", although the new loop began before its own half.
    EXPECT_THAT(heardAfter(1.15f), ElementsAre("half:h", "half:h", "start:s"));
}

TEST_F(AnimatorEvents, StateActionsGoThroughTheHookWhenItIsSet) {
    Hear("enter");
    Hear("exit");
    auto& actions = *animator->GetBehaviours<AnimatorStateBehaviour>().at(0);
    actions.enterActions = {{"enter", "a"}, {"enter", "b"}};
    actions.exitActions = {{"exit", "c"}};
    animator->Update(0.1f);
    // Leaving Idle raises the exit action; the two enter actions came with the first update, in
    // the order they were stored.
    animator->Play("Run", 0);
    animator->Update(0.1f);
    EXPECT_THAT(heard, ElementsAre("enter:a", "enter:b", "exit:c"));

    std::vector<std::string> hooked;
    AnimatorEventDispatcher::DispatchEventCallback = [&](host::GameObject& on, std::string_view name,
                                                         std::string_view param, const AnimatorStateInfo&) {
        hooked.push_back(on.GetName() + "/" + std::string(name) + ":" + std::string(param));
    };
    animator->Play("Idle", 0);
    animator->Update(0.1f);
    EXPECT_THAT(hooked, ElementsAre("actor/enter:a", "actor/enter:b"));
    // Still the three events from before the hook was set: the hook takes the events in place of
    // the dispatcher's listeners, not in addition to them.
    EXPECT_THAT(heard, ElementsAre("enter:a", "enter:b", "exit:c"));
}

TEST_F(AnimatorEvents, ListenersMayDisposeOthersOrClearTheirNameWhileTheEventIsDispatched) {
    const AnimatorStateInfo info;
    std::vector<std::string> calls;
    // Declared before the first listener, which captures it by reference, and filled in below
    // before anything is dispatched.
    RGUISignalHandle* second = nullptr;
    dispatcher->ListenEvent("Hit", [&](std::string_view, const AnimatorStateInfo*) {
        calls.push_back("first");
        second->Dispose();
    });
    second = dispatcher->ListenEvent("Hit", [&](std::string_view, const AnimatorStateInfo*) { calls.push_back("2"); });
    dispatcher->ListenEvent("Hit", [&](std::string_view, const AnimatorStateInfo*) {
        calls.push_back("third");
        // The exception must stop neither the dispatch nor the caller: it goes to the log, and the
        // fourth listener is still called.
        throw std::runtime_error("a listener that fails");
    });
    dispatcher->ListenEvent("Hit", [&](std::string_view, const AnimatorStateInfo*) { calls.push_back("fourth"); });
    // Differs only in case and is not called, so event names are compared exactly.
    dispatcher->ListenEvent("hit", [&](std::string_view, const AnimatorStateInfo*) { calls.push_back("lower"); });
    test::LogCapture log;
    dispatcher->DispatchEvent("Hit", "", info);
    EXPECT_THAT(calls, ElementsAre("first", "third", "fourth"));
    EXPECT_TRUE(log.Has("a listener that fails"));

    // One that sets the name's callback drops everyone after it at once, and the new one hears the next event.
    calls.clear();
    dispatcher->ListenEvent("Go", [&](std::string_view, const AnimatorStateInfo*) {
        calls.push_back("a");
        // Replaces the listeners of the very name being dispatched, the running one included: "b"
        // is never reached in the first event, and "a" is not called again in the second.
        dispatcher->SetEventCallback("Go", [&](std::string_view, const AnimatorStateInfo*) { calls.push_back("new"); });
    });
    dispatcher->ListenEvent("Go", [&](std::string_view, const AnimatorStateInfo*) { calls.push_back("b"); });
    dispatcher->DispatchEvent("Go", "", info);
    dispatcher->DispatchEvent("Go", "", info);
    EXPECT_THAT(calls, ElementsAre("a", "new"));
    // An event without listeners passes without an error.
    dispatcher->DispatchEvent("Nobody", "", info);
}

TEST_F(AnimatorEvents, AWaitEndsAtTheFirstEventAndTheExtensionsAddTheDispatcher) {
    const AnimatorStateInfo info;
    int completions = 0;
    AnimatorExtensions::WaitEvent(*animator, "Land",
                                  [&](std::string_view, const AnimatorStateInfo*) { ++completions; });
    dispatcher->DispatchEvent("Land", "", info);
    dispatcher->DispatchEvent("Land", "", info);
    EXPECT_EQ(completions, 1);
    // With a callback argument the wait insists on a callable one, whereas the overload without
    // it, used below, gives something a routine can await.
    EXPECT_THROW(dispatcher->WaitEvent("Land", AnimatorEventDispatcher::Callback()), std::invalid_argument);

    bool isDone = false;
    // The dispatcher and the flag are parameters rather than captures: the lambda is a temporary
    // that dies at the end of this statement, while a coroutine keeps copies of its parameters in
    // its own frame.
    object->AddComponent<RoutineHolder>()->StartRoutine([](AnimatorEventDispatcher* on, bool* done) -> Routine {
        co_await on->WaitEvent("Land");
        *done = true;
    }(dispatcher, &isDone));
    // Passing frames alone must not end the wait; only the event does.
    test::StepFrames(2);
    EXPECT_FALSE(isDone);
    dispatcher->DispatchEvent("Land", "", info);
    test::StepFrames();
    EXPECT_TRUE(isDone);

    // Two listeners and then a callback: only the callback is called.
    int listened = 0, called = 0;
    AnimatorExtensions::ListenEvent(*animator, "Step", [&](std::string_view, const AnimatorStateInfo*) { ++listened; });
    AnimatorExtensions::ListenEvent(*animator, "Step", [&](std::string_view, const AnimatorStateInfo*) { ++listened; });
    AnimatorExtensions::SetEventCallback(*animator, "Step",
                                         [&](std::string_view, const AnimatorStateInfo*) { ++called; });
    dispatcher->DispatchEvent("Step", "", info);
    EXPECT_EQ(std::make_pair(listened, called), std::make_pair(0, 1));

    auto* bare = host::GameObject::Create("bare")->AddComponent<Animator>();
    // Even with a null callback, the call adds the dispatcher that the bare object lacks.
    AnimatorExtensions::ListenEvent(*bare, "x", nullptr);
    EXPECT_NE(bare->GetGameObject()->GetComponent<AnimatorEventDispatcher>(), nullptr);
    // The bare animator has no controller yet, and the lookup answers null instead of failing.
    EXPECT_EQ(AnimatorExtensions::GetAnimationClip(*bare, "loop"), nullptr);
    EXPECT_EQ(AnimatorExtensions::GetAnimationClip(*animator, "loop"), controller->GetClip(0));
    auto overrides = MakeRef<host::AnimatorOverrideController>(controller);
    const auto other = MakeRef<host::AnimationClip>("other", 2.0f, WrapMode::Once, std::vector<host::ClipCurve>{});
    overrides->SetClip("loop", other);
    bare->SetRuntimeAnimatorController(overrides);
    // The clip is looked up by the name it has in the base controller, so "loop" finds its
    // replacement, whose own name is "other".
    EXPECT_EQ(AnimatorExtensions::GetAnimationClip(*bare, "loop"), other.Get());
    bare->GetGameObject()->Destroy();
}

TEST_F(AnimatorEvents, ResetsSpendTheirTriggersOnEnter) {
    auto& resets = *animator->GetBehaviours<AnimatorResetBehaviour>().at(0);
    resets.enterResets = {"go"};
    animator->SetTrigger("go");
    animator->Update(0.1f);
    EXPECT_FALSE(animator->GetBool("go"));
    // On entering, the names are turned into hashes and the list of names is emptied, so the keys
    // are what remains to be used.
    EXPECT_TRUE(resets.enterResets.empty());
    EXPECT_THAT(resets.enterResetKeys, ElementsAre(StringToHash("go")));
}

TEST_F(AnimatorEvents, AParameterGroupWaitsForItsAnimatorToInitialise) {
    auto* later = host::GameObject::Create("later");
    auto* late = later->AddComponent<Animator>();
    auto* group = later->AddComponent<AnimatorParameterGroup>();
    group->SetAnimator(late);
    // The 3 and the 2.5 are the values the group must write, once the animator has the parameters
    // to hold them.
    group->parameters = {{"hits", StringToHash("hits"), AnimatorControllerParameterType::Int, false, 3},
                         {"pace", StringToHash("pace"), AnimatorControllerParameterType::Float, false, 0, 2.5f}};
    test::StepFrames(1);
    test::StepFrames(1);
    // Two frames have gone by without a controller, and the group must neither fail nor give up in
    // them.
    EXPECT_EQ(late->GetInteger("hits"), 0);
    late->SetRuntimeAnimatorController(controller);  // the third frame
    test::StepFrames(1);
    EXPECT_EQ(late->GetInteger("hits"), 3);
    EXPECT_EQ(late->GetFloat("pace"), 2.5f);
    later->Destroy();
}

TEST_F(AnimatorEvents, PreservingKeepsParametersAndEveryLayersStateOverAnInactiveSpell) {
    object->AddComponent<PreserveAnimatorOnDisable>();
    // The fixture switched the animator off; here the frames have to advance it.
    animator->SetEnabled(true);
    test::StepFrames();
    animator->SetInteger("hits", 7);
    animator->Play("Run", 0);
    animator->Play("Point", 1);
    // No transition in this controller uses "go", so none can spend it before the object goes
    // inactive.
    animator->SetTrigger("go");
    test::StepFrames();
    object->SetActive(false);
    test::StepFrames();
    object->SetActive(true);
    test::StepFrames();
    EXPECT_EQ(animator->GetInteger("hits"), 7);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).shortNameHash, StringToHash("Run"));
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(1).shortNameHash, StringToHash("Point"));
    // Triggers are not kept: one set before the inactive spell is spent, as on an animator that starts afresh.
    EXPECT_FALSE(animator->GetBool("go"));

    // Without the component the animator starts afresh.
    object->GetComponent<PreserveAnimatorOnDisable>()->Destroy();
    // Off and on again without a frame between them is enough to start the animator afresh.
    object->SetActive(false);
    object->SetActive(true);
    test::StepFrames();
    EXPECT_EQ(animator->GetInteger("hits"), 0);
}

}  // namespace
}  // namespace skiff::Vantrel
