/*
 * Drives animators with controllers and clips written as small JSON files and reads the outcome
 * from state names, node properties, event texts and log lines. Most clips slide "Panel" along x,
 * so its position tells which clip plays and how far it is. Files and server faults have to be in
 * place before the view is shown, since the controller and its first clip load from there. Some
 * tests build controller data by hand and evaluate a runtime without a view, and the last group
 * runs the same walker through the in-house and the host's engine. Hooks, name lookups and engine
 * switches are shared by the process, so tests that set hooks or switches put them back.
 */
#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "assets/animation_pools.h"
#include "assets/load_pools.h"
#include "host/animation/controller.h"
#include "host/scene/transform.h"
#include "object/com_core.h"
#include "object/entity.h"
#include "object/node.h"
#include "object/node_objects.h"
#include "support/frames.h"
#include "support/game/ui.h"
#include "support/math_matchers.h"
#include "support/paths.h"
#include "ui/canvas/canvas_group.h"
#include "ui/canvas/rect_transform.h"
#include "ui/text/text_graphic.h"
#include "ui/widgets/controls/toggle.h"
#include "ui/widgets/images/image_graphic.h"
#include "world/animation/animator/animator.h"
#include "world/animation/animator/gpu_skin_state_hooks.h"

namespace skiff {
namespace {

using namespace test;

/// Moves "Panel" along x from 0 to `to` over `seconds`.
std::string SlideClip(float seconds, float to, std::string_view wrapMode = "Loop") {
    // The first key is 0 at time 0, so a position can be read back as a time: a clip of 2 s to 100
    // stands near 50 after one second.
    return Format(R"({{"wrapMode": "{0}", "curves": [{{"path": "Panel", "component": "Orrin_RectTransform",
        "property": "m_AnchoredPosition_x", "keys": [[0, 0], [{1}, {2}]]}}]}})",
                  wrapMode, seconds, to);
}

/// A view whose animator plays the controller "anims/ui/sail.controller" on its child "Panel".
class Animators : public testing::Test {
protected:
    // The clips have to be written before this is called, because it waits for the default state,
    // which starts only with its clip. It also leaves the Lua global `animator` behind, which the
    // scripts and State() rely on.
    void Show(std::string_view controller) {
        ui.Write("assets/anims/ui/sail.controller.json", controller);
        ui.Show(R"({"RectTransform": {"sizeDelta": [200, 100]}, "Animator": {"controller": "anims/ui/sail.controller"},
            "children": [{"name": "Panel", "RectTransform": {"sizeDelta": [20, 20]}}]})");
        ASSERT_EQ(ui.Run("animator = Find('', 'Animator')"), "");
        // The default state starts once its clip has come.
        ASSERT_TRUE(ui.AwaitLua("animator:GetCurrentAnimatorStateInfo(0).stateName ~= nil"));
    }
    float PanelX() { return ui.Find("Panel")->rectTransform->GetAnchoredPosition().x; }
    // The name is read through Lua, so the script binding is tested along with it. A record
    // without a state comes back as the text "nil".
    std::string State(int layer = 0) {
        return ui.Eval(Format("animator:GetCurrentAnimatorStateInfo({0}).stateName", layer));
    }

    Ui ui;
};

TEST_F(Animators, ExitTimeCountsLayerTimeAndTriggersClearWhenRead) {
    ui.Write("assets/anims/ui/slow.anim.json", SlideClip(2, 100));
    ui.Write("assets/anims/ui/fast.anim.json", SlideClip(1, 10));
    Show(R"({"parameters": [{"name": "go", "type": "Trigger"}, {"name": "armed", "type": "Bool"}],
        "layers": [{"name": "Base", "states": [
            {"name": "Slow", "clip": "anims/ui/slow.anim", "speed": 3, "transitions": [
                {"to": "Fast", "exitTime": 0.75, "conditions": [{"parameter": "go", "mode": "If"}]}]},
            {"name": "Fast", "clip": "anims/ui/fast.anim", "transitions": [
                {"to": "Slow", "conditions": [{"parameter": "go", "mode": "If"}, {"parameter": "armed", "mode": "If"}]}]}
        ]}]})");
    EXPECT_EQ(State(), "Slow");
    // The trigger is set long before the exit time. It has to outlast the wait: a condition that
    // is read before the exit time is reached would clear it, and the state would never change.
    ASSERT_EQ(ui.Run("animator:SetTrigger('go')"), "");
    // The state's speed moves the clip, not the exit time: 0.75 of 2 s is 1.5 s in the state.
    StepSeconds(0.6);
    // At 0.6 s the clip has run 0.6 * 3 = 1.8 s and the panel is near 90, whereas at normal speed
    // it would be near 30. If the speed counted for the exit time too, the state would have ended
    // after 0.5 s.
    EXPECT_EQ(State(), "Slow");
    EXPECT_GT(PanelX(), 50);
    StepSeconds(1.0);
    // 1.6 s in total is past the 1.5 s of the exit time, and the waiting trigger now lets the
    // transition through.
    EXPECT_EQ(State(), "Fast");
    EXPECT_EQ(ui.Eval("animator:GetCurrentAnimatorStateInfo(0).length"), "1");

    // The trigger is read by the first condition and cleared, though the second one fails.
    ASSERT_EQ(ui.Run("animator:SetTrigger('go')"), "");
    // Conditions are read in order. "go" holds and is used up, then "armed" fails and the
    // transition does not happen.
    StepFrames(2);
    ASSERT_EQ(ui.Run("animator:SetBool('armed', true)"), "");
    StepFrames(2);
    // "armed" holds now, but "go" was spent in the frames before, so the state stays. The bool,
    // unlike the trigger, is still set after being read.
    EXPECT_EQ(State(), "Fast");
    EXPECT_EQ(ui.Eval("animator:GetBool('armed')"), "true");
}

TEST_F(Animators, ASpeedParameterPacesTheClipAndAnExitEndsTheLayer) {
    ui.Write("assets/anims/ui/slide.anim.json", SlideClip(1, 100, "ClampForever"));
    Show(R"({"parameters": [{"name": "pace", "type": "Float"}, {"name": "leave", "type": "Trigger"}],
        "layers": [{"name": "Base", "states": [{"name": "Slide", "clip": "anims/ui/slide.anim", "speedParameter": "pace",
            "transitions": [{"exit": true, "conditions": [{"parameter": "leave", "mode": "If"}]}]}]}]})");
    // A multiplier of 0 holds the clip at its first frame.
    StepSeconds(0.3);
    // The parameter has no default in the controller, so it starts at 0 and the clip does not
    // move.
    EXPECT_EQ(PanelX(), 0);
    ASSERT_EQ(ui.Run("animator:SetFloat('pace', 2)"), "");
    // 0.25 s at twice the pace is half of the one-second clip, near 50. The range leaves room for
    // whole frames.
    StepSeconds(0.25);
    EXPECT_THAT(PanelX(), testing::AllOf(testing::Gt(40), testing::Lt(65))) << "twice the clip's pace";

    ASSERT_EQ(ui.Run("animator:SetTrigger('leave')"), "");
    StepFrames(1);
    const auto* animator = ui.Get<RGUIAnimator>();
    EXPECT_EQ(animator->GetLayerStatus(0), LayerRunStatus::End);
    EXPECT_EQ(State(), "nil") << "a record of no state";
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).length, 0);
    // The panel is still short of the clip's end at 100, so a layer that went on writing would
    // move it visibly in the next 0.2 s.
    const float left = PanelX();
    StepSeconds(0.2);
    EXPECT_EQ(PanelX(), left) << "an ended layer writes nothing";
}

// Both layers drive the same property, so the last writer wins. The base layer comes out on top
// even against a second layer of full weight.
TEST_F(Animators, TheFirstLayerWritesLastAndKeepsItsWeight) {
    ui.Write("assets/anims/ui/low.anim.json", SlideClip(1, 10, "ClampForever"));
    ui.Write("assets/anims/ui/high.anim.json", SlideClip(1, 500, "ClampForever"));
    Show(R"({"layers": [
        {"name": "Base", "states": [{"name": "Low", "clip": "anims/ui/low.anim"}]},
        {"name": "Top", "weight": 1, "states": [{"name": "High", "clip": "anims/ui/high.anim"}]}]})");
    // After 2 s both one-second clips are held at their ends, 10 and 500, and the panel shows
    // which one was written last.
    StepSeconds(2);
    EXPECT_FLOAT_EQ(PanelX(), 10);
    EXPECT_EQ(State(1), "High");
    // Both weights are asked to go to 0. The first layer's stays at 1, the second one's changes.
    ASSERT_EQ(ui.Run("animator:SetLayerWeight(0, 0) animator:SetLayerWeight(1, 0)"), "");
    const auto* animator = ui.Get<RGUIAnimator>();
    EXPECT_EQ(animator->GetLayerWeight(0), 1);
    EXPECT_EQ(animator->GetLayerWeight(1), 0);
    EXPECT_EQ(animator->GetLayerCount(), 2);
}

TEST_F(Animators, EachStateKeepsItsOwnClipAndAReleasedAnimatorGivesEveryClipBack) {
    ui.Write("assets/anims/ui/near.anim.json", SlideClip(1, 10));
    ui.Write("assets/anims/ui/far.anim.json", SlideClip(1, 500));
    const std::string controller = R"({"parameters": [{"name": "next", "type": "Trigger"}], "layers": [{"name": "Base",
        "defaultState": "Near", "states": [
        {"name": "Near", "clip": "anims/ui/near.anim", "transitions": [
            {"to": "Far", "conditions": [{"parameter": "next", "mode": "If"}]}]},
        {"name": "Far", "clip": "anims/ui/far.anim", "transitions": [
            {"to": "Near", "conditions": [{"parameter": "next", "mode": "If"}]}]}]}]})";
    // Clips are counted in their pool by bundle, here the folder of the file, and by file name
    // with the first extension.
    const auto references = [](std::string_view clip) {
        return RGUIAnimationClipPools::Instance().pools.GetRefCount("anims/ui", clip);
    };
    Show(controller);
    // Each state plays its own clip from its start, however often the layer goes between them.
    for (const auto& [state, least, most] :
         {std::tuple{"Far", 50.0f, 250.0f}, {"Near", 0.5f, 5.0f}, {"Far", 50.0f, 250.0f}, {"Near", 0.5f, 5.0f}}) {
        // After a quarter second "Far" is near 125 and "Near" near 2.5. The accepted ranges do not
        // overlap, so a state that played the other's clip would be caught.
        ASSERT_EQ(ui.Run("animator:SetTrigger('next')"), "");
        StepSeconds(0.25);
        EXPECT_EQ(State(), state);
        EXPECT_THAT(PanelX(), testing::AllOf(testing::Gt(least), testing::Lt(most))) << state;
    }
    // "Far" was entered twice and "Near" three times, but a state takes its clip once and keeps
    // it, so going back and forth adds no references.
    EXPECT_EQ(references("near.anim"), 1);
    EXPECT_EQ(references("far.anim"), 1);

    RGUIGameObjects::Destroy(ui.Find()->GetGameObject());
    // The frames give the destroyed view time to let go of its clips before they are counted.
    StepFrames(2);
    EXPECT_EQ(references("near.anim"), 0);
    EXPECT_EQ(references("far.anim"), 0);
    // The next user of the pooled animator starts with nothing of the last one's.
    Show(controller);
    StepSeconds(0.25);
    EXPECT_EQ(State(), "Near");
    EXPECT_THAT(PanelX(), testing::AllOf(testing::Gt(0.5f), testing::Lt(5.0f)));
    EXPECT_EQ(references("near.anim"), 1);
    // The controller is the same, yet "Far" has no reference this time: a state's clip is taken
    // when the state is first entered, not when the controller loads.
    EXPECT_EQ(references("far.anim"), 0);
}

TEST_F(Animators, EventsOfStateActionsReachTheirListeners) {
    ui.Write("assets/anims/ui/tick.anim.json", SlideClip(0.5f, 10));
    Show(R"({"parameters": [{"name": "next", "type": "Trigger"}], "layers": [{"name": "Base", "states": [
        {"name": "A", "clip": "anims/ui/tick.anim", "exit": [{"event": "left", "param": "A"}],
         "transitions": [{"to": "B", "conditions": [{"parameter": "next", "mode": "If"}]}]},
        {"name": "B", "clip": "anims/ui/tick.anim", "enter": [{"event": "entered", "param": "B"}],
         "transitions": [{"to": "A", "conditions": [{"parameter": "next", "mode": "If"}]}]}]}]})");
    // Three ways to hear an event are mixed on purpose. SetEventCallback replaces the two
    // listeners added for "left" before it, WaitEvent fires once and is gone, and ListenEvent
    // stays.
    ASSERT_EQ(ui.Run(R"(heard = ''
        animator:ListenEvent('left', function(param) heard = heard .. 'one:' .. param .. ' ' end)
        animator:ListenEvent('left', function(param) heard = heard .. 'two:' .. param .. ' ' end)
        animator:SetEventCallback('left', function(param) heard = heard .. 'only:' .. param .. ' ' end)
        animator:WaitEvent('entered', function(param) heard = heard .. 'once:' .. param .. ' ' end)
        animator:ListenEvent('entered', function(param, info) seen = tostring(info and info.shortNameHash) end))"),
              "");
    // Three triggers lead A to B, back to A and to B again. "left" is told on each way out of A,
    // which gives "only:A" twice. "entered" is told twice as well, but its waiter takes the first
    // one only.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(ui.Run("animator:SetTrigger('next')"), "");
        StepFrames(2);
    }
    EXPECT_EQ(ui.Eval("heard"), "only:A once:B only:A ");
    EXPECT_EQ(ui.Eval("seen"), "0") << "listeners are given a state record, all zero";
}

TEST_F(Animators, AListenerMayDisableItsAnimatorAndAReEnableStartsAfresh) {
    ui.Write("assets/anims/ui/tick.anim.json", SlideClip(0.5f, 10));
    // A leaves at 0.5 of its half-second clip, after 0.25 s. The listener then switches the whole
    // view off from within the animator's own evaluation, which has to survive that.
    Show(R"({"parameters": [{"name": "next", "type": "Trigger"}], "layers": [{"name": "Base",
        "defaultState": "A", "states": [
        {"name": "A", "clip": "anims/ui/tick.anim", "transitions": [{"to": "B", "exitTime": 0.5}]},
        {"name": "B", "clip": "anims/ui/tick.anim", "enter": [{"event": "entered", "param": "B"}]}]}]})");
    ASSERT_EQ(ui.Run(R"(animator:ListenEvent('entered', function() view:SetActive(false) end))"), "");
    StepSeconds(0.5);
    EXPECT_EQ(ui.Eval("view.activeSelf"), "false");
    ASSERT_EQ(ui.Run("view:SetActive(true)"), "");
    StepFrames(1);
    // The animator was entering B when it was disabled. Enabled again, it starts from the default
    // state instead of carrying on there.
    EXPECT_EQ(State(), "A");
}

// A transition's condition is judged by its parameter's kind and its mode; a condition on a parameter the controller
// lacks, a mode its kind does not know and a kind the table does not know all hold, and a trigger read is cleared.
TEST(AnimatorConditions, AreJudgedByKindAndMode) {
    using Mode = RGUIAnimatorConditionMode;
    using Type = RGUIAnimatorParameterType;
    // The hash can be any number here; it just has to be the same in the controller data and in
    // the setter calls.
    constexpr int kHash = 77;
    constexpr int kOtherKind = 2;
    constexpr int kOtherMode = 5;
    // One row of the table: a condition, the values its parameter has when it is judged, and
    // whether the condition then holds. A row sets all three values, so reading the value of a
    // wrong kind shows up, as in the Int rows that leave the float at 0.
    struct Case {
        int kind;
        int mode;
        float threshold;
        float floatValue;
        int intValue;
        bool boolValue;
        bool holds;
    };
    const auto kind = [](Type type) { return static_cast<int>(type); };
    const auto mode = [](Mode value) { return static_cast<int>(value); };
    // Edge rows to keep in mind: Greater is strict, so 0.5 is not above 0.5. Float equality allows
    // a tiny relative difference, so 0.1 raised by five ten-millionths is equal and 0.1001 is not.
    // An Int is compared with the threshold as a fraction, so 3 is above 2.5.
    const Case cases[] = {
        {kind(Type::Float), mode(Mode::Greater), 0.5f, 0.6f, 0, false, true},
        {kind(Type::Float), mode(Mode::Greater), 0.5f, 0.5f, 0, false, false},
        {kind(Type::Float), mode(Mode::Less), 0.5f, 0.4f, 0, false, true},
        {kind(Type::Float), mode(Mode::Equals), 0.1f, 0.1f * (1 + 5e-7f), 0, false, true},
        {kind(Type::Float), mode(Mode::Equals), 0.1f, 0.1001f, 0, false, false},
        {kind(Type::Float), mode(Mode::NotEqual), 0.1f, 0.1001f, 0, false, true},
        {kind(Type::Float), mode(Mode::If), 0.5f, 0, 0, false, true},
        {kind(Type::Float), kOtherMode, 0.5f, 0, 0, false, true},
        {kind(Type::Int), mode(Mode::Equals), 3, 0, 3, false, true},
        {kind(Type::Int), mode(Mode::Equals), 3, 0, 4, false, false},
        {kind(Type::Int), mode(Mode::NotEqual), 3, 0, 3, false, false},
        {kind(Type::Int), mode(Mode::Greater), 2.5f, 0, 3, false, true},
        {kind(Type::Int), mode(Mode::Less), 2.5f, 0, 3, false, false},
        {kind(Type::Int), mode(Mode::IfNot), 0, 0, 0, false, true},
        {kind(Type::Bool), mode(Mode::If), 0, 0, 0, true, true},
        {kind(Type::Bool), mode(Mode::If), 0, 0, 0, false, false},
        {kind(Type::Bool), mode(Mode::IfNot), 0, 0, 0, true, false},
        {kind(Type::Bool), mode(Mode::Greater), 0, 0, 0, false, true},
        {kind(Type::Trigger), mode(Mode::If), 0, 0, 0, true, true},
        {kind(Type::Trigger), mode(Mode::If), 0, 0, 0, false, false},
        {kind(Type::Trigger), mode(Mode::IfNot), 0, 0, 0, true, false},
        {kind(Type::Trigger), mode(Mode::IfNot), 0, 0, 0, false, true},
        {kind(Type::Trigger), mode(Mode::Equals), 0, 0, 0, false, true},
        {kOtherKind, mode(Mode::If), 0, 0, 0, false, true},
    };
    // Each row runs twice, once with the parameter present and once with a name the controller
    // lacks. The second run has to reach "Done" whatever the row says.
    for (const bool isNamed : {true, false}) {
        for (const Case& each : cases) {
            // "Wait" goes to "Done" under the one condition; both play the empty clip, which starts at once.
            RGUIAnimatorControllerData data;
            // The runtime gets a pointer to this data, so the data is declared first and outlives
            // it.
            data.parameterDatas = {{.paraName = "p", .nameHash = kHash, .paraType = each.kind}};
            RGUIAnimatorStateMachineData& machine = data.layerDatas.emplace_back().stateMachineData;
            machine.defaultStateNameHash = 1;
            machine.states = {{.stateName = "Wait", .shortNameHash = 1}, {.stateName = "Done", .shortNameHash = 2}};
            // Maps a state's name hash to its place in `states`: hash 1 is at 0, hash 2 at 1. The
            // two lists have to agree, or a transition would lead to the wrong state.
            machine.stateDataDic = {{1, 0}, {2, 1}};
            RGUIAnimatorConditionData condition{.mode = each.mode, .threshold = each.threshold};
            condition.parameter = isNamed ? "p" : "missing";
            // The index points into parameterDatas, and -1 stands for a parameter that was not
            // found there.
            condition.parameterIndex = isNamed ? 0 : -1;
            machine.states[0].transitionDatas = {{.destStateNameHash = 2, .conditionDatas = {condition}}};

            RGUIAnimatorRuntime runtime;
            runtime.SetControllerData(&data);
            runtime.SetFloat(kHash, each.floatValue);
            runtime.SetInteger(kHash, each.intValue);
            runtime.SetBool(kHash, each.boolValue);
            // One evaluation is enough: it starts "Wait" and judges the transition, so the hash
            // read next is already the answer.
            runtime.Evaluate(0.1f);
            const bool expected = each.holds || !isNamed;
            EXPECT_EQ(runtime.GetCurrentAnimatorStateInfo(0).shortNameHash, expected ? 2 : 1)
                << "kind " << each.kind << ", mode " << each.mode << ", float " << each.floatValue << ", int "
                << each.intValue << ", bool " << each.boolValue << (isNamed ? "" : ", no such parameter");
            // The clearing does not depend on the outcome. With IfNot the set trigger makes the
            // condition fail, and it is used up all the same.
            if (each.kind == kind(Type::Trigger) && isNamed) {
                EXPECT_FALSE(runtime.GetBool(kHash)) << "read, cleared";
            }
            runtime.Clear();
        }
    }
}

// By name, a parameter is the first of the operation's kind with that name; once found, the name goes by its hash for
// every runtime, of whatever kind the parameter of that hash is there.
TEST(AnimatorParameters, ANameFoundOnceGoesByItsHashInEveryController) {
    using Type = RGUIAnimatorParameterType;
    // Builds a controller with one idle state around the given parameters. The layer is needed
    // because a runtime without layers keeps no parameters, as the end of the test shows.
    const auto layered = [](std::vector<RGUIAnimatorParameterData> parameters) {
        RGUIAnimatorControllerData data;
        data.parameterDatas = std::move(parameters);
        RGUIAnimatorStateMachineData& machine = data.layerDatas.emplace_back().stateMachineData;
        machine.defaultStateNameHash = 1;
        machine.states = {{.stateName = "Idle", .shortNameHash = 1}};
        machine.stateDataDic = {{1, 0}};
        return data;
    };
    const int kBool = static_cast<int>(Type::Bool), kFloat = static_cast<int>(Type::Float);
    // Two parameters share a name but not a kind, with the float first, so a lookup by name alone
    // would find hash 41 where the bool is 42.
    const RGUIAnimatorControllerData first = layered({{.paraName = "mainsheet", .nameHash = 41, .paraType = kFloat},
                                                      {.paraName = "mainsheet", .nameHash = 42, .paraType = kBool}});
    // Here hash 42 belongs to a float of another name, and "mainsheet" itself has hash 43. A
    // lookup made afresh in this controller would find 43.
    const RGUIAnimatorControllerData second = layered({{.paraName = "reefed", .nameHash = 42, .paraType = kFloat},
                                                       {.paraName = "mainsheet", .nameHash = 43, .paraType = kBool}});
    RGUIAnimatorRuntime one, two;
    one.SetControllerData(&first);
    two.SetControllerData(&second);

    // This call has to come first, since it is what ties the name to hash 42. The name is used by
    // no other test in this file, so nothing here has tied it to another hash before.
    one.SetBool(std::string_view("mainsheet"), true);
    EXPECT_TRUE(one.GetBool(42)) << "the bool of that name, not the float before it";
    EXPECT_FALSE(one.GetBool(41));
    two.SetBool(std::string_view("mainsheet"), true);
    EXPECT_TRUE(two.GetBool(42)) << "by the hash found in the other controller, on a float";
    EXPECT_FALSE(two.GetBool(43));

    // A controller without layers stays idle and has no parameters.
    RGUIAnimatorControllerData empty;
    // The parameter is in the data, but there is no layer to go with it. Setting it is ignored and
    // reading it gives 0.
    empty.parameterDatas = {{.paraName = "reefed", .nameHash = 44, .paraType = kFloat}};
    RGUIAnimatorRuntime idle;
    idle.SetControllerData(&empty);
    idle.SetFloat(44, 3);
    idle.Evaluate(1);
    EXPECT_EQ(idle.GetFloat(44), 0);
    EXPECT_EQ(idle.GetLayerCount(), 0);
    // The runtimes are cleared while the controller data they point to still exists.
    for (RGUIAnimatorRuntime* runtime : {&one, &two, &idle}) runtime->Clear();
}

// A listener of a state's enter event that plays another state leaves the GPU-skinned figure on the state played, not
// on the one whose event it was.
TEST_F(Animators, AStatePlayedFromAnEnterEventIsTheLastOneTheSkinnedFigureIsTold) {
    ui.Write("assets/anims/ui/tick.anim.json", SlideClip(0.5f, 10));
    Show(R"({"layers": [{"name": "Base", "defaultState": "A", "states": [
        {"name": "A", "clip": "anims/ui/tick.anim", "transitions": [{"to": "B", "exitTime": 0.5}]},
        {"name": "B", "clip": "anims/ui/tick.anim", "enter": [{"event": "entered", "param": "B"}]},
        {"name": "C", "clip": "anims/ui/tick.anim"}]}]})");
    // The hook is a lambda without captures, so it can reach the list only if that is static. A
    // static list outlives a run of the test, hence the clearing.
    static std::vector<int> entered;
    entered.clear();
    RGUIGPUSkinStateMachineBehaviours::SetHooks(
        [](RGUIAnimator&, int fullNameHash, int, float, float) { entered.push_back(fullNameHash); }, nullptr);
    ASSERT_EQ(ui.Run(R"(animator:ListenEvent('entered', function()
        AnimatorUtility.Play(animator, StringPool.LuaStringToId('C'), 0, 0) end))"),
              "");
    // A ends after 0.25 s and B's enter event is told. Its listener plays C, so the figure must
    // hear of C after B and not the other way round.
    StepSeconds(0.5);
    EXPECT_EQ(State(), "C");
    // The hash comes out of Lua as decimal text, which is turned back into a number to compare
    // with what the hook was told.
    const int current = std::stoi(ui.Eval("animator:GetCurrentAnimatorStateInfo(0).fullPathHash"));
    ASSERT_FALSE(entered.empty());
    EXPECT_EQ(entered.back(), current);
    // The hooks are shared by all animators, so leaving them set would let later tests write into
    // this list.
    RGUIGPUSkinStateMachineBehaviours::SetHooks(nullptr, nullptr);
}

// A listener of a state's exit event that plays another state does not hold the transition back: its own destination
// starts after the listener.
TEST_F(Animators, ATransitionStartsItsDestinationAfterAnExitListenerPlayedAnotherState) {
    ui.Write("assets/anims/ui/tick.anim.json", SlideClip(0.5f, 10));
    Show(R"({"layers": [{"name": "Base", "defaultState": "A", "states": [
        {"name": "A", "clip": "anims/ui/tick.anim", "exit": [{"event": "left", "param": "A"}],
         "transitions": [{"to": "B", "exitTime": 0.5}]},
        {"name": "B", "clip": "anims/ui/tick.anim"},
        {"name": "C", "clip": "anims/ui/tick.anim", "enter": [{"event": "entered", "param": "C"}]}]}]})");
    // Both listeners are in place before A reaches its exit time. "entered" has an action on C
    // alone, so the text records whether C really started.
    ASSERT_EQ(ui.Run(R"(heard = ''
        animator:ListenEvent('entered', function(param) heard = heard .. param end)
        animator:ListenEvent('left', function()
            AnimatorUtility.Play(animator, StringPool.LuaStringToId('C'), 0, 0) end))"),
              "");
    // In the frame of the transition A tells "left", the listener starts C, and then the
    // transition goes on to B. The text therefore says "C" while the state is B.
    StepSeconds(0.5);
    EXPECT_EQ(ui.Eval("heard"), "C") << "the state played from the listener started";
    EXPECT_EQ(State(), "B");
}

// A state whose clip is still coming waits for it. Meanwhile the old state stays current and goes on, so its exit-time
// transition holds again and tells its exit actions in every frame; a play on every layer stops at the first layer
// that has to wait and leaves the layers after it as they are.
TEST_F(Animators, AStartWaitsForItsClipWhileTheOldStateGoesOn) {
    ui.Write("assets/anims/ui/tick.anim.json", SlideClip(0.5f, 10));
    ui.Write("assets/anims/late/far.anim.json", SlideClip(1, 500));
    // The fault covers the bundle of "far.anim" alone and is added before the view is shown. The
    // default states use another bundle, so Show does not get stuck on it.
    ui.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "anims/late"});
    Show(R"({"layers": [
        {"name": "Base", "defaultState": "A", "states": [
            {"name": "A", "clip": "anims/ui/tick.anim", "exit": [{"event": "left", "param": "A"}],
             "transitions": [{"to": "B", "exitTime": 0.5}]},
            {"name": "B", "clip": "anims/late/far.anim"}]},
        {"name": "Top", "weight": 1, "defaultState": "A", "states": [
            {"name": "A", "clip": "anims/ui/tick.anim"}, {"name": "B", "clip": "anims/late/far.anim"}]}]})");
    StepFrames(1);
    ASSERT_EQ(State(1), "A");
    // The listener is added only now, and the count starts at 0 in the same script, so what is
    // counted are the exits told from here on.
    ASSERT_EQ(ui.Run("left = 0 animator:ListenEvent('left', function() left = left + 1 end)"), "");

    // The transition falls due after 0.25 s, so about half of this time is spent with the
    // destination waiting.
    StepSeconds(0.5);
    EXPECT_EQ(State(), "A");
    const int told = std::stoi(ui.Eval("left"));
    EXPECT_GT(told, 2) << "told again in each frame that the destination waits";
    StepFrames(3);
    // Exactly one more for each frame: the attempt is repeated once a frame and not queued up.
    EXPECT_EQ(std::stoi(ui.Eval("left")), told + 3);
    EXPECT_GT(std::stof(ui.Eval("animator:GetCurrentAnimatorStateInfo(0).length")), 0) << "A still plays";

    // Without a layer number the play goes through the layers in order. The first one has to wait
    // for the clip, and the call ends there.
    ASSERT_EQ(ui.Run("animator:Play('B')"), "");
    EXPECT_EQ(State(1), "A") << "the base layer waits, so the top one is not asked";
    ui.GetServer().ClearFaults();
    ASSERT_TRUE(ui.Await([&] { return State() == "B"; }));
    // The base layer has its clip and moves on. The top layer also has a B but was never told to
    // play it, and the clip's arrival does not change that.
    EXPECT_EQ(State(1), "A");
    const std::string after = ui.Eval("left");
    // B is current now, so A's exit actions are not told any more and the count stands still.
    StepFrames(3);
    EXPECT_EQ(ui.Eval("left"), after);
}

// A cross-fade on every layer starts the state on each layer that has it, and hands the skinned figure its normalised
// time in seconds of the state's clip; a cross-fade on one layer hands it no time.
TEST_F(Animators, ACrossFadeOnEveryLayerHandsTheClipsSecondsAndOnOneLayerNone) {
    ui.Write("assets/anims/ui/tick.anim.json", SlideClip(0.5f, 10));
    ui.Write("assets/anims/ui/slow.anim.json", SlideClip(2, 100));
    const std::string states = R"("states": [{"name": "A", "clip": "anims/ui/tick.anim"},
        {"name": "B", "clip": "anims/ui/slow.anim"}])";
    // Both layers are given the same states through {0}, so a cross-fade without a layer number
    // finds B on each of them.
    Show(Format(R"({{"layers": [{{"name": "Base", {0}}}, {{"name": "Top", "weight": 1, {0}}}]}})", states));
    StepFrames(1);
    ASSERT_EQ(State(1), "A");
    static std::string told;
    told.clear();
    RGUIGPUSkinStateMachineBehaviours::SetHooks(
        [](RGUIAnimator&, int, int layer, float crossFade, float) { told += Format("{0}:{1} ", layer, crossFade); },
        nullptr);

    // The 0.5 is a share of the clip. B's clip lasts 2 s, so the hook is handed 0.5 * 2 = 1 for
    // layer 0 and again for layer 1.
    ASSERT_EQ(ui.Run("animator:CrossFade('B', 0.5)"), "");
    EXPECT_EQ(std::pair(State(0), State(1)), std::pair(std::string("B"), std::string("B")));
    // The exchange empties the text as it reads it, so the next check sees only what the second
    // cross-fade tells.
    EXPECT_EQ(std::exchange(told, {}), "0:1 1:1 ") << "half of the 2 s clip";
    ASSERT_EQ(ui.Run("animator:CrossFade('A', 0.5, 1)"), "");
    // Layer 1 alone goes back to A, and the hook gets 0 although the call asked for 0.5.
    EXPECT_EQ(std::pair(State(0), State(1)), std::pair(std::string("B"), std::string("A")));
    EXPECT_EQ(told, "1:0 ");
    RGUIGPUSkinStateMachineBehaviours::SetHooks(nullptr, nullptr);
}

TEST_F(Animators, TheFacadeChecksLayersAndStatesByStringIds) {
    ui.Write("assets/anims/ui/tick.anim.json", SlideClip(0.5f, 10));
    Show(R"({"layers": [{"name": "Base", "states": [{"name": "A", "clip": "anims/ui/tick.anim"},
        {"name": "B", "clip": "anims/ui/tick.anim"}]}]})");
    // The four checks cover the layer argument: -1 looks through all layers and finds B, -2 is no
    // layer, 1 is past the single layer there is, and a nil animator has no states.
    ASSERT_EQ(ui.Run(R"(
        local b = StringPool.LuaStringToId('B')
        local hash = AnimatorUtility.StringToHash('B')
        checks = tostring(AnimatorUtility.HasState(animator, -1, hash)) .. ' '
            .. tostring(AnimatorUtility.HasState(animator, -2, hash)) .. ' '
            .. tostring(AnimatorUtility.HasState(animator, 1, hash)) .. ' '
            .. tostring(AnimatorUtility.HasState(nil, 0, hash))
        AnimatorUtility.Play(animator, b, -1, 0)
        length = AnimatorUtility.GetAnimationClipLength(animator, StringPool.LuaStringToId('tick')))"),
              "");
    EXPECT_EQ(ui.Eval("checks"), "true false false false");
    // Play takes the id of a pooled string, whereas HasState took a hash. With layer -1 it starts
    // B all the same.
    EXPECT_EQ(State(), "B");
    // The clip is asked for as "tick", without its extension, and its length is the half second of
    // its last key.
    EXPECT_EQ(ui.Eval("length"), "0.5");
    EXPECT_EQ(ui.Eval("AnimatorUtility.StringToHash('')"), "0");
    // A text of 300 characters has to hash just as the engine's own function does, so long names
    // are not cut short.
    EXPECT_EQ(ui.Eval("AnimatorUtility.StringToHash(string.rep('x', 300)) == OrvelEngine.Animator.StringToHash("
                      "string.rep('x', 300))"),
              "true");
}

// The facade goes by the hash of each id's text; a state's operations act only where some layer holds it.
TEST_F(Animators, TheFacadeSetsParametersAndCrossFadesAndWeighsTheLayerThatHoldsAState) {
    ui.Write("assets/anims/ui/tick.anim.json", SlideClip(0.5f, 10));
    Show(R"({"parameters": [{"name": "count", "type": "Int"}, {"name": "pace", "type": "Float"},
            {"name": "armed", "type": "Bool"}, {"name": "go", "type": "Trigger"}],
        "layers": [{"name": "Base", "states": [{"name": "A", "clip": "anims/ui/tick.anim", "transitions": [
                {"to": "B", "conditions": [{"parameter": "go", "mode": "If"}]}]},
            {"name": "B", "clip": "anims/ui/tick.anim"}]},
        {"name": "Top", "weight": 1, "states": [{"name": "A", "clip": "anims/ui/tick.anim"},
            {"name": "C", "clip": "anims/ui/tick.anim"}]}]})");
    // The values are joined at once, before a frame runs. They show that both the facade and the
    // animator's own method read what was set, and that a nil animator gives 0 and false.
    ASSERT_EQ(ui.Run(R"(
        local id = StringPool.LuaStringToId
        AnimatorUtility.SetInteger(animator, id('count'), 3)
        AnimatorUtility.SetFloat(animator, id('pace'), 1.5)
        AnimatorUtility.SetBool(animator, id('armed'), true)
        values = table.concat({AnimatorUtility.GetInteger(animator, id('count')),
            AnimatorUtility.GetFloat(animator, id('pace')), tostring(AnimatorUtility.GetBool(animator, id('armed'))),
            animator:GetInteger('count'), AnimatorUtility.GetFloat(nil, id('pace')),
            tostring(AnimatorUtility.GetBool(nil, id('armed'))), tostring(AnimatorUtility.IsUseLuaStringPool())}, ' ')
        AnimatorUtility.SetTrigger(animator, id('go'))
        AnimatorUtility.ResetTrigger(animator, id('go'))
        AnimatorUtility.SetLayerWeight(animator, id('C'), 0.25)
        AnimatorUtility.SetLayerWeight(animator, id('nowhere'), 0.75)
        AnimatorUtility.CrossFadeInFixedTime(animator, id('nowhere'), 0)
        AnimatorUtility.CrossFadeInFixedTime(animator, id('C'), 0))"),
              "");
    // The trigger was set and taken back before these frames, so no evaluation ever saw it and the
    // base layer stays on A.
    StepFrames(2);
    EXPECT_EQ(ui.Eval("values"), "3 1.5 true 3 0 false true");
    EXPECT_EQ(std::pair(State(0), State(1)), std::pair(std::string("A"), std::string("C")))
        << "the trigger taken back, and the state that only the top layer holds";
    // C lives on the top layer alone, so its weight went to layer 1. The later call for a state
    // that no layer has did not turn 0.25 into 0.75.
    EXPECT_EQ(ui.Get<RGUIAnimator>()->GetLayerWeight(1), 0.25f);

    // The same trigger without the reset leads to B. This shows that the transition works and that
    // it was the reset that kept A before.
    ASSERT_EQ(ui.Run("AnimatorUtility.SetTrigger(animator, StringPool.LuaStringToId('go'))"), "");
    StepFrames(2);
    EXPECT_EQ(State(0), "B");
}

TEST_F(Animators, FloatCurvesWriteTheirOwnPropertyAndKeepTheRest) {
    // Each curve holds one value, which the state's first frame writes.
    std::string curves;
    // Each row names a node, a component, one of its properties and a value. The two flags near 1
    // are on either side of what counts as on: 0.99 and 0.9999995.
    for (const auto& [path, component, property, value] :
         std::initializer_list<std::tuple<std::string_view, std::string_view, std::string_view, float>>{
             {"Panel", "Orrin_RectTransform", "m_AnchorMin_y", 0.25f},
             {"Panel", "Orrin_RectTransform", "m_SizeDelta_y", 40},
             {"Panel", "Orrin_RectTransform", "m_Pivot_x", 0},
             {"Panel", "Orrin_RectTransform", "m_LocalPosition_z", -3},
             {"Panel", "Orrin_UI_Image", "m_Color_r", 1},
             {"Panel", "Orrin_UI_Image", "m_Enabled", 0.99f},
             {"Panel", "Orrin_CanvasGroup", "m_Alpha", 0.5f},
             {"Label", "Orrin_UI_Text", "m_Color_g", 0},
             {"Switch", "Orrin_UI_Toggle", "m_Interactable", 0},
             {"Badge", "Orrin_GameObject", "m_IsActive", 0.9999995f}}) {
        // Two equal keys make the curve flat, so the value does not depend on when it is read. The
        // separator is left out before the first curve, since a leading comma would break the JSON
        // list.
        curves += Format(R"({0}{{"path": "{1}", "component": "{2}", "property": "{3}", "keys": [[0, {4}], [1, {4}]]}})",
                         curves.empty() ? "" : ", ", path, component, property, value);
    }
    ui.Write("assets/anims/ui/still.anim.json", Format(R"({{"curves": [{0}]}})", curves));
    ui.Write("assets/anims/ui/sail.controller.json",
             R"({"layers": [{"name": "Base", "states": [{"name": "Still", "clip": "anims/ui/still.anim"}]}]})");
    ui.Show(R"({"Animator": {"controller": "anims/ui/sail.controller"}, "children": [
        {"name": "Panel", "RectTransform": {"sizeDelta": [20, 20], "pivot": [0.5, 0.5]}, "Image": {"color": "#336699"},
         "CanvasGroup": {}},
        {"name": "Label", "Text": {"text": "a", "color": "#336699"}},
        {"name": "Switch", "Image": {}, "Toggle": {}},
        {"name": "Badge", "active": false}]})");
    ASSERT_EQ(ui.Run("animator = Find('', 'Animator')"), "");
    ASSERT_TRUE(ui.AwaitLua("animator:GetCurrentAnimatorStateInfo(0).stateName == 'Still'"));
    // The first frame may have passed by the time the state is seen, and a curve between two equal keys gives their
    // value to within rounding.
    const RGUIRectTransform& rect = *ui.Find("Panel")->rectTransform;
    EXPECT_FLOAT_EQ(rect.GetAnchorMin().y, 0.25f);
    // Only the y of the size is driven. The x of 20 is the prefab's and has to be left alone, and
    // the same goes for the pivot's y of 0.5 below.
    EXPECT_THAT(rect.GetSizeDelta(), IsNear(Vector2(20, 40), 1e-5f));
    EXPECT_THAT(rect.GetPivot(), IsNear(Vector2(0, 0.5f), 1e-6f));
    EXPECT_FLOAT_EQ(rect.GetLocalPosition().z, -3);
    const auto* image = ui.Get<RGUIImage>("Panel");
    const auto rgba = [](Color color) { return Vector4(color.r, color.g, color.b, color.a); };
    // The colour starts as #336699. Red is driven to 1 while 0x66 and 0x99 keep their places, so
    // one channel is written without resetting the others.
    EXPECT_THAT(rgba(image->GetColor()), IsNear(Vector4(1, 0x66 / 255.0f, 0x99 / 255.0f, 1)));
    EXPECT_FALSE(image->isEnabled) << "0.99 is not on";
    EXPECT_FLOAT_EQ(ui.Get<RGUICanvasGroup>("Panel")->GetAlpha(), 0.5f);
    EXPECT_THAT(rgba(ui.Get<RGUIText>("Label")->GetColor()), IsNear(Vector4(0x33 / 255.0f, 0, 0x99 / 255.0f, 1)));
    EXPECT_FALSE(ui.Get<RGUIToggle>("Switch")->IsInteractable());
    EXPECT_TRUE(ui.Find("Badge")->GetGameObject()->GetActiveSelf()) << "0.9999995 is on";
}

// The panel has no canvas group for the curve to drive. The writer reports that and names the
// view's bundle and asset along with the clip and the curve, so the log alone leads to the broken
// view.
TEST_F(Animators, ACurveOnAMissingCanvasGroupNamesTheViewsBundleAndAsset) {
    ui.Write("assets/anims/ui/fade.anim.json", R"({"curves": [{"path": "Panel", "component": "Orrin_CanvasGroup",
        "property": "m_Alpha", "keys": [[0, 0], [1, 1]]}]})");
    Show(R"({"layers": [{"name": "Base", "states": [{"name": "Fade", "clip": "anims/ui/fade.anim"}]}]})");
    StepFrames(2);
    const RGUIEntity& view = *ui.Find()->GetEntity();
    // With an empty bundle name the expected text would match a message that names no bundle at
    // all, so the name is checked first.
    ASSERT_FALSE(view.GetAbName().empty());
    EXPECT_TRUE(
        ui.log.Has(Format("[RGUIAnimationClip] EvaluateCanvasGroup，不存在Canvas!!!  {0}, {1} fade.anim, "
                          "Panel-Orrin_CanvasGroup-m_Alpha is not CanvasGroup",
                          view.GetAbName(), view.GetAssetName())))
        << testing::PrintToString(ui.log.GetLines());
}

// The clip has two curves, the first of a kind without a writer and the second an ordinary width.
// The first one ends the evaluation of the clip in that frame.
TEST_F(Animators, ACurveOfAKindNoWriterTakesNamesItsComponentAndLeavesTheRestOfTheClipUnwritten) {
    // The timeline effect player is a kind that clips may name, though nothing here drives it.
    ui.Write("assets/anims/ui/fade.anim.json", R"({"curves": [
        {"path": "Panel", "type": "TransformAll", "component": "DizEredor_Particle_TimelineEffectPlayer",
         "keys": [[0, [0, 0, 0]], [1, [1, 1, 1]]]},
        {"path": "Panel", "component": "Orrin_RectTransform", "property": "m_SizeDelta_x", "keys": [[0, 7], [1, 7]]}]})");
    Show(R"({"layers": [{"name": "Base", "states": [{"name": "Fade", "clip": "anims/ui/fade.anim"}]}]})");
    StepFrames(2);
    EXPECT_TRUE(ui.log.Has("Panel-DizEredor_Particle_TimelineEffectPlayer-Invalid Unknown CurveType"))
        << testing::PrintToString(ui.log.GetLines());
    // The second curve would have set the width to 7. It is still the 20 that the prefab gave.
    EXPECT_FLOAT_EQ(ui.Find("Panel")->rectTransform->GetSizeDelta().x, 20) << "the curve after it is not written";
}

/// A float curve that holds one value from its first key on.
RGUIAnimationCurve Constant(std::string_view path, AnimComponentType type, AnimProperty property, float value) {
    // The curve is filled in by hand with no file or clip behind it. First and last value are the
    // same, so the time at which it is evaluated does not matter.
    RGUIAnimationCurve curve;
    curve.curveType = AnimCurveType::Float;
    curve.compType = type;
    curve.property = property;
    curve.targetPath = path;
    curve.itemCount = 1;
    curve.items[0] = {.firstValue = value, .lastValue = value, .hasCurve = true};
    return curve;
}

TEST(ClipWriters, EachTakesItsOwnComponentAndNamesWhatTheNodeLacks) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Panel", "Image": {"color": "#336699"}}, {"name": "Bare"}]})");
    RGUINode& panel = *ui.Find("Panel");
    RGUINode& bare = *ui.Find("Bare");
    // The writers are called directly on a runtime that plays nothing, each with one node and one
    // curve, so that what changes comes from that call alone.
    RGUIAnimationClipRuntime runtime;
    using Type = AnimComponentType;
    using Property = AnimProperty;
    const auto* image = ui.Get<RGUIImage>("Panel");
    const auto rgba = [](Color color) { return Vector4(color.r, color.g, color.b, color.a); };

    runtime.EvaluateImage(panel, Constant("Panel", Type::Orrin_UI_Image, Property::m_Color_r, 1));
    EXPECT_THAT(rgba(image->GetColor()), IsNear(Vector4(1, 0x66 / 255.0f, 0x99 / 255.0f, 1)));
    // The curve asks for red 0 on the image. Had the mesh renderer's writer passed it on, the red
    // of 1 written before would be gone.
    runtime.EvaluateMeshRenderer(panel, Constant("Panel", Type::Orrin_UI_Image, Property::m_Color_r, 0));
    EXPECT_FLOAT_EQ(image->GetColor().r, 1) << "mesh renderers are not driven";
    runtime.EvaluateRectTransform(panel,
                                  Constant("Panel", Type::Orrin_RectTransform, Property::m_AnchoredPosition_z, -2));
    EXPECT_FLOAT_EQ(panel.rectTransform->GetAnchoredPosition3D().z, -2);

    // The pivot belongs to the rect transform and not to the image. The image's writer leaves it
    // at 0.5 and logs the property as unknown.
    runtime.EvaluateImage(panel, Constant("Panel", Type::Orrin_UI_Image, Property::m_Pivot_x, 0));
    EXPECT_FLOAT_EQ(panel.rectTransform->GetPivot().x, 0.5f);
    EXPECT_TRUE(
        ui.log.Has("[RGUIAnimationClip] EvaluateImage BigBug!!! , Panel-Orrin_UI_Image-m_Pivot_x Unknown Property"))
        << testing::PrintToString(ui.log.GetLines());
    // The node exists but has no toggle, which is logged as a missing component instead of an
    // unknown property.
    runtime.EvaluateToggle(bare, Constant("Bare", Type::Orrin_UI_Toggle, Property::m_Interactable, 1));
    EXPECT_TRUE(
        ui.log.Has("[RGUIAnimationClip] EvaluateToggle BigBug!!! , Bare-Orrin_UI_Toggle-m_Interactable is not Toggle"))
        << testing::PrintToString(ui.log.GetLines());
}

// Controllers are shared by a pair of ids and counted. Two gets of the same pair give one object,
// which goes with the second release, while a pair with another first id has an object of its own.
TEST(AnimatorOverrides, OneControllerForEachFileAndIdUntilItsLastRelease) {
    Ui ui;
    ui.Show("{}");
    const Ref<host::AnimatorOverrideController> first =
        RGUIAnimators::GetAnimatorOverrideController(3, 7, "anims/ui", "missing");
    EXPECT_EQ(first, RGUIAnimators::GetAnimatorOverrideController(3, 7, "anims/ui", "missing"));
    const Ref<host::AnimatorOverrideController> other =
        RGUIAnimators::GetAnimatorOverrideController(4, 7, "anims/ui", "missing");
    EXPECT_NE(first, other);
    RGUIAnimators::ReleaseAnimatorOverrideController(3, 7);
    // One of the two gets is still open, so the object has to be alive here.
    EXPECT_TRUE(first);
    RGUIAnimators::ReleaseAnimatorOverrideController(3, 7);
    // The test still holds its Ref, yet the Ref tests as false: holding one does not keep the
    // object alive once the last release has destroyed it.
    EXPECT_FALSE(first);
    EXPECT_TRUE(other);
    // One release more than there were gets is not counted below zero but logged, with both ids.
    // The other controller is not touched by it.
    RGUIAnimators::ReleaseAnimatorOverrideController(3, 7);
    EXPECT_TRUE(ui.log.Has("BigBug! ReleaseAnimatorOverrideController Error! controllerID:7, rguiDataId:3"));
}

TEST_F(Animators, AToggleSetsItsAnimatorsBoolToItsState) {
    ui.Write("assets/anims/ui/off.anim.json", SlideClip(1, 0, "ClampForever"));
    // The two clips end at 0 and 80, so the panel's position tells which state the bool has led
    // to. At 0.1 s this slide is over well within the waits below.
    ui.Write("assets/anims/ui/on.anim.json", SlideClip(0.1f, 80, "ClampForever"));
    ui.Write("assets/anims/ui/sail.controller.json", R"({"parameters": [{"name": "lit", "type": "Bool"}],
        "layers": [{"name": "Base", "states": [
            {"name": "Off", "clip": "anims/ui/off.anim", "transitions": [
                {"to": "On", "conditions": [{"parameter": "lit", "mode": "If"}]}]},
            {"name": "On", "clip": "anims/ui/on.anim", "transitions": [
                {"to": "Off", "conditions": [{"parameter": "lit", "mode": "IfNot"}]}]}]}]})");
    // The toggle finds its animator by a path relative to its own node, hence the "../" to reach
    // its sibling.
    ui.Show(R"({"children": [
        {"name": "Switch", "Image": {},
         "Toggle": {"animator": "../Lamp", "animStateName": "lit", "isToggleActiveEnabled": false}},
        {"name": "Lamp", "Animator": {"controller": "anims/ui/sail.controller"},
         "children": [{"name": "Panel", "RectTransform": {"sizeDelta": [20, 20]}}]},
        {"name": "Group", "ToggleGroup": {}}]})");
    auto* toggle = ui.Get<RGUIToggle>("Switch");
    auto* animator = ui.Get<RGUIAnimator>("Lamp");
    RGUIToggle::InspectorInfo shown;
    toggle->GetInspectorInfo(shown);
    EXPECT_EQ(shown.stateName, "lit") << "the inspector names the bool from the file's own strings";
    EXPECT_EQ(shown.animator, animator);
    // The animator loads on its own time. Waiting for "Off" makes sure that the bool is set on a
    // running controller.
    ASSERT_TRUE(ui.Await([&] { return animator->GetCurrentAnimatorStateInfo(0).stateName == "Off"; }));
    toggle->SetIsOn(true, true);
    // The bool is set within SetIsOn itself; the clip follows in the frames after.
    EXPECT_TRUE(animator->GetBool(std::string_view("lit")));
    StepSeconds(0.5);
    EXPECT_FLOAT_EQ(ui.Find("Lamp/Panel")->rectTransform->GetAnchoredPosition().x, 80);
    toggle->SetIsOn(false, true);
    EXPECT_FALSE(animator->GetBool(std::string_view("lit")));
    StepSeconds(0.5);
    EXPECT_FLOAT_EQ(ui.Find("Lamp/Panel")->rectTransform->GetAnchoredPosition().x, 0);

    // The bool takes the state that the group leaves: it does not let its last toggle go off.
    toggle->SetIsOn(true, true);
    toggle->SetToggleGroup(ui.Get<RGUIToggleGroup>("Group"), true);
    // The toggle is the group's only one and is on, so the group refuses to let it go off. The
    // bool must follow the state that results and not the one asked for.
    toggle->SetIsOn(false, true);
    EXPECT_TRUE(toggle->GetIsOn());
    EXPECT_TRUE(animator->GetBool(std::string_view("lit")));
}

/// One controller and its clips play in the in-house animator, and in the host's, which the packer gives them too and
/// which plays in frames without batch drawing: a world actor that is no UI animator takes it there.
class BothAnimators : public testing::TestWithParam<bool> {
protected:
    // Everything the walker needs is written here and its prefab defined, but nothing is spawned:
    // the host's engine needs its controller loaded first, which Spawn sees to.
    BothAnimators() {
        ui.Set("isUseRBatch", "false").Set("isUseRBatchDraw", "false");
        // Clips lie in a folder of their own, since a bundle holds either host assets or native data.
        ui.Write("assets/anims/walker/walker.controller.json", R"({"parameters": [{"name": "walking", "type": "Bool"}],
            "layers": [{"name": "Base Layer", "states": [
                {"name": "Idle", "clip": "anims/walker/clips/idle.anim", "transitions": [
                    {"to": "Walk", "conditions": [{"parameter": "walking", "mode": "If"}]}]},
                {"name": "Walk", "clip": "anims/walker/clips/stride.anim"},
                {"name": "Wave", "clip": "anims/walker/clips/wave.anim"}]}]})");
        ui.Write("assets/anims/walker/clips/idle.anim.json", R"({"wrapMode": "Loop", "curves": [{"path": "Legs",
            "type": "TransformPosition", "keys": [[0, [0, 0, 0]], [1, [0, 0, 0]]]}]})");
        ui.Write("assets/anims/walker/clips/stride.anim.json", R"({"wrapMode": "Loop", "curves": [{"path": "Legs",
            "type": "TransformPosition", "keys": [[0, [0, 0, 0]], [2, [0, 0, 2]]]}]})");
        // The sample's deckhand waving: its bones' nodes below "Skeleton", of which the test keeps the right arm's, and
        // "Hand", which takes the right hand's pose in the model.
        std::ifstream glb(SourcePath("sample/assets/actors/deckhand/deckhand.glb"), std::ios::binary);
        // The model is read as binary from the source tree and put in the test's own assets
        // unchanged.
        ui.Write("assets/actors/deckhand/deckhand.glb", (std::ostringstream() << glb.rdbuf()).str());
        for (const char* material : {"materials/deckhand.mat.json", "materials/lantern.mat.json"})
            ui.Write(material, R"({"shader": "Qel/Lit"})");
        ui.Write("assets/anims/walker/clips/wave.anim.json", R"({"wrapMode": "Loop",
            "gltf": "actors/deckhand/deckhand.glb", "animation": "wave", "bones": "Skeleton",
            "nodes": {"hand_r": "Hand"}})");
        // The bones are nested one inside the other. Each round adds an opening to `arm` and the
        // matching end to `closing`, so eight bones give eight of both and the JSON stays
        // balanced, with "hips" outermost and "hand_r" innermost.
        std::string arm, closing;
        for (const std::string_view bone :
             {"hips", "spine", "spine1", "chest", "shoulder_r", "upper_arm_r", "forearm_r", "hand_r"}) {
            arm += Format(R"({{"name": "{0}", "children": [)", bone);
            closing += "]}";
        }
        // The test's parameter picks the engine here: true makes the walker no UI animator, which
        // is then driven by the host's.
        ui.Define("walker", Format(R"({{"name": "Walker", "Animator": {{"controller": "anims/walker/walker.controller",
            "isUIAnimator": {0}}}, "children": [{{"name": "Legs"}}, {{"name": "Hand"}},
            {{"name": "Skeleton", "children": [{1}{2}]}}]}})",
                                   GetParam() ? "false" : "true", arm, closing));
        ui.Show("{}");
    }

    /// The walker, once its controller is in: the host animator takes it from the pools, where something must have
    /// loaded it first.
    RGUINode& Spawn(RGUINode* parent = nullptr) {
        // The callback reports success only for an asset that is not null, so a failed load ends
        // in the wait running out and not in a walker without its controller.
        if (GetParam()) {
            bool isLoaded = false;
            AssetLoadPools::LoadAsset(
                "anims/walker", "walker.controller", &kAnimatorControllerType,
                [&](int, host::Object* asset) { isLoaded = asset != nullptr; }, LoadPriority::High, false, false);
            EXPECT_TRUE(ui.Await([&] { return isLoaded; }));
        }
        RGUINode* walker = ui.Instantiate("walker", parent);
        animator = walker->GetCom<RGUIAnimator>();
        EXPECT_EQ(animator->IsHostAnimator(), GetParam());
        // The full hash is made of the layer's name, a dot and the state's name. Both engines are
        // compared by it, since the host's gives no readable state name.
        EXPECT_TRUE(ui.Await([&] { return State() == host::StringToHash("Base Layer.Idle"); }));
        return *walker;
    }
    int State() const { return animator->GetCurrentAnimatorStateInfo(0).fullPathHash; }

    Ui ui;
    // Null until Spawn has run, or until a test sets it from a walker of its own.
    RGUIAnimator* animator = nullptr;
};

TEST_P(BothAnimators, PlayTheStatesTheirParametersLeadTo) {
    const RGUINode& walker = Spawn();
    const host::Transform& legs = *walker.transform->Find("Legs");
    // The idle clip also writes the legs, with zeros, so the zero position is checked after half a
    // second of playing and not just at the start.
    StepSeconds(0.5);
    EXPECT_EQ(legs.GetLocalPosition(), Vector3()) << "idle";
    animator->SetBool(std::string_view("walking"), true);
    // One frame is enough in both engines, since the transition has a condition and no exit time.
    StepFrames(1);
    EXPECT_EQ(State(), host::StringToHash("Base Layer.Walk"));
    StepSeconds(0.5);
    // The stride covers 2 units in 2 s, so half a second gives 0.5. The tolerance takes in the
    // frame in which the state changed.
    EXPECT_NEAR(legs.GetLocalPosition().z, 0.5f, 0.05f) << "a unit a second";
}

// Either engine lists its controller's parameters with their current values, into a list it empties first.
TEST_P(BothAnimators, ListTheirParametersWithTheirValues) {
    Spawn();
    animator->SetBool(std::string_view("walking"), true);
    // The list is handed over with three made-up entries. Anything left of them would show as a
    // size above 1 or as the 2.5 in floatValue.
    std::vector<AnimParameter> parameters(3, AnimParameter{1, 7, 2.5f});
    animator->GetParameters(parameters);
    ASSERT_EQ(parameters.size(), 1u);
    EXPECT_EQ(parameters[0].Type, 4);
    EXPECT_EQ(parameters[0].nameHash, host::StringToHash("walking"));
    EXPECT_TRUE(parameters[0].boolValue);
    EXPECT_EQ(parameters[0].floatValue, 0);
}

// The same pose reaches two places. The bone's node gets it through eight nested local poses,
// while "Hand", directly below the root, gets the finished pose in the model's space. The test
// compares the two in the root's space.
TEST_P(BothAnimators, AGltfClipMovesTheBonesNodesAndTheNodeThatTakesTheHandsPose) {
    const RGUINode& walker = Spawn();
    animator->Play(std::string_view("Wave"));
    host::Transform& root = *walker.transform;
    const host::Transform& bone =
        *root.Find("Skeleton/hips/spine/spine1/chest/shoulder_r/upper_arm_r/forearm_r/hand_r");
    const host::Transform& hand = *root.Find("Hand");
    std::vector<Vector3> places;
    for (int sample = 0; sample < 6; ++sample) {
        StepSeconds(0.25);
        // Composed down the chain of bones, or given whole: the same place and turn.
        const Vector3 composed = root.InverseTransformPoint(bone.GetPosition());
        EXPECT_LT(Distance(hand.GetLocalPosition(), composed), 0.002f) << sample;
        const Quaternion turn = root.GetRotation().Inverse() * bone.GetRotation();
        // A quaternion and its negative are the same rotation, so the absolute value of the dot
        // product is taken; near 1 means the same turn.
        EXPECT_GT(std::abs(Dot(turn.ToVector4(), hand.GetLocalRotation().ToVector4())), 0.9999f) << sample;
        places.push_back(composed);
    }
    // Two nodes that both stood still would pass the comparison above. The first and the fourth
    // sample are 0.75 s apart and have to differ.
    EXPECT_GT(Distance(places.front(), places[3]), 0.05f) << "the hand waves";
}

TEST_P(BothAnimators, ClipLengthsAreThoseOfTheClipsPlayedUnderTheirNames) {
    Spawn();
    // The in-house engine has no override controllers in this test, so its part ends with the
    // plain length.
    if (!GetParam()) {
        // In-house, a clip is named without its extension.
        EXPECT_FLOAT_EQ(animator->GetAnimationClipLength("stride"), 2);
        return;
    }
    EXPECT_FLOAT_EQ(animator->GetAnimationClipLength("stride.anim"), 2);
    // An override controller plays the stride under the idle's name, and the idle's length is then the stride's.
    auto overrides = MakeRef<host::AnimatorOverrideController>(animator->GetAnimator()->GetRuntimeAnimatorController());
    // The stride is put in the idle's slot and its own slot is left alone, so afterwards both
    // names give the 2 s of the stride instead of 1 s for the idle.
    overrides->SetClip("idle.anim", overrides->GetClip("stride.anim"));
    animator->GetAnimator()->SetRuntimeAnimatorController(overrides);
    EXPECT_FLOAT_EQ(animator->GetAnimationClipLength("idle.anim"), 2);
    EXPECT_FLOAT_EQ(animator->GetAnimationClipLength("stride.anim"), 2);
}

TEST_P(BothAnimators, WithoutARuntimeAnAnimatorsEventsGoToItsHostAnimator) {
    if (GetParam()) return;
    // A UI animator whose controller the init config lacks keeps the disabled host animator of its scene object.
    RGUIAnimators::OnGameStop();
    // The game stop just before has dropped what the pool knew of controllers, so this walker
    // finds none and is left without a runtime. It is made directly because Spawn would wait for a
    // state that never comes.
    animator = ui.Instantiate("walker")->GetCom<RGUIAnimator>();
    ASSERT_EQ(animator->GetRuntime(), nullptr);
    EXPECT_TRUE(ui.log.Has("[RGUIAnimatorPool] CreateRuntime no Bundle anims/walker walker.controller"));
    std::string shownAssetName;
    animator->GetInspectorInfo(shownAssetName);
    EXPECT_EQ(shownAssetName, "walker.controller") << "the inspector names the controller without a runtime too";
    ASSERT_NE(animator->GetAnimator(), nullptr);
    // A result that is not null shows that the listener was taken by someone, and without a
    // runtime that is the host's animator.
    EXPECT_NE(animator->ListenEvent("step", [](std::string_view, const host::AnimatorStateInfo*) {}), nullptr);
    EXPECT_NE(animator->SetEventCallback("step", [](std::string_view, const host::AnimatorStateInfo*) {}), nullptr);
}

// The state record names the state in-house; the host's animator gives the empty name, and an animator with neither
// engine a record of no state, whose name is nil.
TEST_P(BothAnimators, TheStateRecordsNameIsTheStatesTheHostsEmptyAndNoneWithoutAnEngine) {
    const auto shownName = [&](std::string_view object) {
        return ui.Eval(Format("Find('{0}', 'Animator'):GetCurrentAnimatorStateInfo(0).stateName", object));
    };
    // The walker goes below the shown view, so that the script's Find can reach it by name.
    RGUINode& walker = Spawn(ui.Find());
    EXPECT_EQ(shownName("Walker"), GetParam() ? "" : "Idle");
    EXPECT_EQ(animator->GetCurrStateName(0), GetParam() ? "" : "Idle");
    if (GetParam()) return;
    // The first walker is destroyed before the next one is made, because both have the same name
    // and the script would otherwise find the old one.
    RGUIGameObjects::Destroy(walker.GetGameObject());
    StepFrames(2);
    // With the engine's switch on, a view's animator takes no host animator, and without its controller it has no
    // runtime either.
    RGUICore::isUseRAnimator = true;
    RGUIAnimators::OnGameStop();
    RGUINode* bare = ui.Instantiate("walker", ui.Find());
    const RGUIAnimator& neither = *bare->GetCom<RGUIAnimator>();
    // The switch is static and is turned off before the ASSERTs, which would leave the test early
    // on a failure and keep it on for later tests.
    RGUICore::isUseRAnimator = false;
    ASSERT_EQ(neither.GetRuntime(), nullptr);
    ASSERT_EQ(neither.GetAnimator(), nullptr);
    // No state and a state with an empty name are different answers: here the name is absent, with
    // the host's engine it is "". GetCurrStateName below does not make that difference and gives
    // "" for both.
    EXPECT_EQ(neither.GetCurrentAnimatorStateInfo(0).stateName, std::nullopt);
    EXPECT_EQ(shownName("Walker"), "nil");
    EXPECT_EQ(neither.GetCurrStateName(0), "");
}

// A culling mode set from Lua is kept either way, and given only to a host animator that drives the node: in-house,
// the disabled host animator keeps its own. Setting the kept mode again passes nothing on.
TEST_P(BothAnimators, ACullingModeIsKeptAndReachesOnlyTheHostAnimatorThatDrivesTheNode) {
    // Placed below the shown view for the same reason as in the test of state names: the mode is
    // set from a script.
    Spawn(ui.Find());
    host::Animator* host = animator->GetAnimator();
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(ui.Run("Find('Walker', 'Animator').cullingMode = 2"), "");
    EXPECT_EQ(ui.Eval("Find('Walker', 'Animator').cullingMode"), "2");
    using enum host::AnimatorCullingMode;
    // 2 is CullCompletely. The host's animator takes it when it drives the walker; otherwise it is
    // still on AlwaysAnimate.
    EXPECT_EQ(host->GetCullingMode(), GetParam() ? CullCompletely : AlwaysAnimate);

    // The host's mode is changed directly, past the component. If setting 2 once more were passed
    // on, this value would be overwritten, so finding it intact proves that an equal mode is
    // dropped.
    host->SetCullingMode(CullUpdateTransforms);
    ASSERT_EQ(ui.Run("Find('Walker', 'Animator').cullingMode = 2"), "");
    EXPECT_EQ(host->GetCullingMode(), CullUpdateTransforms);
}

// Runs each test twice and names the runs by engine, so a failure reads "Host" or "InHouse"
// instead of a bare number.
INSTANTIATE_TEST_SUITE_P(Animators, BothAnimators, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Host" : "InHouse"; });

}  // namespace
}  // namespace skiff
