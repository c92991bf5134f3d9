/*
 * Disables and re-enables a view with an animator and compares what is left of its parameters and
 * layer states, once with the component that preserves them and once without. The fixture does the
 * whole sequence in its setup step, driving the animator through scripts, so each test only reads
 * the result.
 */
#include <gmock/gmock.h>

#include "support/game/ui.h"
#include "world/actors/follow/preserve_animator.h"
#include "world/animation/animator/animator.h"

namespace skiff {
namespace {

using namespace test;

// The clip loops, so a state never runs out by itself, and a change of state can come only from a
// transition or a restart.
constexpr std::string_view kClip = R"({"wrapMode": "Loop", "curves": [{"path": "Panel", "component":
    "Orrin_RectTransform", "property": "m_AnchoredPosition_x", "keys": [[0, 0], [1, 10]]}]})";

/// Two layers that start in A and go to B on "next", and a parameter of each kind.
constexpr std::string_view kController = R"({"parameters": [{"name": "speed", "type": "Float"},
    {"name": "count", "type": "Int"}, {"name": "armed", "type": "Bool"}, {"name": "next", "type": "Trigger"}],
    "layers": [
        {"name": "Base", "defaultState": "A", "states": [{"name": "A", "clip": "anims/ui/tick.anim",
            "transitions": [{"to": "B", "conditions": [{"parameter": "next", "mode": "If"}]}]},
            {"name": "B", "clip": "anims/ui/tick.anim",
            "transitions": [{"to": "A", "conditions": [{"parameter": "next", "mode": "If"}]}]}]},
        {"name": "Top", "weight": 1, "defaultState": "A", "states": [{"name": "A", "clip": "anims/ui/tick.anim",
            "transitions": [{"to": "B", "conditions": [{"parameter": "armed", "mode": "If"}]}]},
            {"name": "B", "clip": "anims/ui/tick.anim"}]}]})";

class PreservedAnimators : public testing::Test {
protected:
    // Brings both layers to B, which is not their default state, then switches the view off and
    // on. The states must differ from the defaults, or a preserved animator would look like a
    // fresh one.
    void Show(bool preserved) {
        ui.Write("assets/anims/ui/tick.anim.json", kClip);
        ui.Write("assets/anims/ui/sail.controller.json", kController);
        ui.Show(Format(R"({{"RectTransform": {{"sizeDelta": [200, 100]}}{0}, "Animator": {{"controller":
            "anims/ui/sail.controller"}}, "children": [{{"name": "Panel", "RectTransform": {{}}}}]}})",
                       preserved ? R"(, "PreserveAnimatorOnDisable": {})" : ""));
        ASSERT_EQ(ui.Run("animator = Find('', 'Animator')"), "");
        // The controller is ready only after some frames, so the parameters wait until a state can
        // be read.
        ASSERT_TRUE(ui.AwaitLua("animator:GetCurrentAnimatorStateInfo(0).stateName ~= nil"));
        ASSERT_EQ(ui.Run(R"(animator:SetFloat('speed', 2.5) animator:SetInteger('count', 7)
            animator:SetBool('armed', true) animator:SetTrigger('next'))"),
                  "");
        StepFrames(2);
        // The trigger has moved the first layer and the bool the second.
        ASSERT_EQ(State(0) + State(1), "BB");
        // Cleared before the disable, so that finding the second layer in B later means its state
        // was kept. Still set, it could have driven a restarted layer from A to B again.
        ASSERT_EQ(ui.Run("animator:SetBool('armed', false)"), "");
        StepFrames(1);
        // A trigger set now is not carried over the disable.
        ASSERT_EQ(ui.Run("animator:SetTrigger('next') view:SetActive(false)"), "");
        // No frame runs between setting the trigger and switching off, so no transition has used
        // it up yet.
        StepFrames(1);
        ASSERT_EQ(ui.Run("view:SetActive(true)"), "");
        StepFrames(1);
    }
    std::string State(int layer) {
        return ui.Eval(Format("animator:GetCurrentAnimatorStateInfo({0}).stateName", layer));
    }
    std::string Parameters() {
        return ui.Eval(
            "animator:GetFloat('speed') .. ' ' .. animator:GetInteger('count') .. ' ' .. "
            "tostring(animator:GetBool('armed'))");
    }

    Ui ui;
};

TEST_F(PreservedAnimators, ParametersAndEveryLayersStateSurviveADisableButTriggersDoNot) {
    Show(true);
    EXPECT_EQ(Parameters(), "2.5 7 false");
    EXPECT_EQ(State(0) + State(1), "BB");
    const auto* keeper = ui.Get<RGUIPreserveAnimatorOnDisable>();
    ASSERT_NE(keeper, nullptr);
    // The layout names no animator for the keeper; it finds the one on its own node.
    EXPECT_EQ(keeper->GetAnimator(), ui.Get<RGUIAnimator>());
    // The trigger set before the disable did not come back, or B would have gone back to A.
    StepFrames(2);
    // From B the trigger leads back to A, so two more frames in B show that it is gone.
    EXPECT_EQ(State(0), "B");
    EXPECT_EQ(ui.Eval("tostring(animator:GetBool('next'))"), "false");
}

TEST_F(PreservedAnimators, WithoutTheKeeperTheAnimatorStartsAfresh) {
    Show(false);
    // These are the defaults of the parameters. The bool was false before the disable as well, so
    // the two numbers are what tells this case from the preserved one.
    EXPECT_EQ(Parameters(), "0 0 false");
    EXPECT_EQ(State(0) + State(1), "AA");
}

}  // namespace
}  // namespace skiff
