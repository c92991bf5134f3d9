/*
 * Takes state behaviours from JSON through the packer into a running animator, and checks what
 * happens when they are wrong. The fixture writes and packs a controller, shows a walker that uses
 * it and listens from Lua, so events cross the dispatcher into a script table that the test reads
 * back as text. Other tests stop earlier on that path: the packer must name the field it rejects,
 * and damaged bytes must fail a controller's check. In a controller built in code, such bytes cost
 * only the behaviour they belong to.
 */
#include <gmock/gmock.h>

#include "assets/animation_pools.h"
#include "assets/load_pools.h"
#include "gameplay/animation/state_behaviours.h"
#include "host/animation/animator.h"
#include "host/animation/controller.h"
#include "host/bundle/asset_type.h"
#include "host/scene/game_object.h"
#include "support/frames.h"
#include "support/game/content.h"
#include "support/game/ui.h"
#include "support/log_capture.h"
#include "tools/pack/error_of.h"
#include "world/animation/animator/animator.h"

namespace skiff {
namespace {

using namespace test;

/// A walker whose packed controller gives its states authored behaviours, played by the host animator (frames without
/// batch drawing): Idle raises "Enter" and "Leave" with its name and "Step" half way through each loop, and Walk
/// resets the "wave" trigger as it is entered.
class AuthoredBehaviours : public testing::Test {
protected:
    // The order matters: settings and asset files first, then the prefab that names the
    // controller, then the interface, and the walker only after its controller is loaded. Failures
    // are reported with EXPECT, as the fatal ASSERT macros cannot be used in a constructor.
    AuthoredBehaviours() {
        ui.Set("isUseRBatch", "false").Set("isUseRBatchDraw", "false");
        ui.Write("assets/anims/walker/walker.controller.json", R"({
            "parameters": [{"name": "walking", "type": "Bool"}, {"name": "wave", "type": "Trigger"}],
            "layers": [{"name": "Base Layer", "states": [
                {"name": "Idle", "clip": "anims/walker/clips/idle.anim",
                 "behaviours": [
                    {"type": "AnimatorStateBehaviour", "enterActions": [{"eventName": "Enter", "eventParam": "idle"}],
                     "exitActions": [{"eventName": "Leave", "eventParam": "idle"}]},
                    {"type": "AnimatorTimelineBehaviour",
                     "timelineEvents": [{"normalizedTime": 0.5, "action": {"eventName": "Step", "eventParam": "left"}}]}],
                 "transitions": [{"to": "Walk", "conditions": [{"parameter": "walking", "mode": "If"}]},
                                 {"to": "Wave", "conditions": [{"parameter": "wave", "mode": "If"}]}]},
                {"name": "Walk", "clip": "anims/walker/clips/idle.anim",
                 "behaviours": [{"type": "AnimatorResetBehaviour", "enterResets": ["wave"]}],
                 "transitions": [{"to": "Idle", "conditions": [{"parameter": "walking", "mode": "IfNot"}]}]},
                {"name": "Wave", "clip": "anims/walker/clips/idle.anim"}]}]})");
        ui.Write("assets/anims/walker/clips/idle.anim.json", R"({"wrapMode": "Loop", "curves": [{"path": "Legs",
            "type": "TransformPosition", "keys": [[0, [0, 0, 0]], [1, [0, 1, 0]]]}]})");
        ui.Define("walker", R"({"name": "Walker", "Animator": {"controller": "anims/walker/walker.controller",
            "isUIAnimator": false}, "children": [{"name": "Legs"}]})");
        ui.Show("{}");
        // Waits for the controller in advance, so that the walker finds it ready when it is
        // instantiated. The callback sets a local by reference, which holds because Await runs in
        // the same scope.
        bool isLoaded = false;
        AssetLoadPools::LoadAsset(
            "anims/walker", "walker.controller", &kAnimatorControllerType,
            [&](int, host::Object* asset) { isLoaded = asset != nullptr; }, LoadPriority::High, false, false);
        EXPECT_TRUE(ui.Await([&] { return isLoaded; }));
        RGUIAnimator* animator = ui.Instantiate("walker", ui.Find())->GetCom<RGUIAnimator>();
        EXPECT_TRUE(animator->IsHostAnimator());
        // Both names are Lua globals on purpose: later chunks, run separately, read the animator
        // and empty or join the table. An empty result means the script ran without an error.
        EXPECT_EQ(ui.Run(R"(animator = Find('Walker', 'Animator')
            heard = {}
            for _, name in ipairs({'Enter', 'Leave', 'Step'}) do
                animator:ListenEvent(name, function(param) heard[#heard + 1] = name .. ':' .. param end)
            end)"),
                  "");
    }
    std::string Heard() { return ui.Eval("table.concat(heard, ' ')"); }
    // The answer comes back from the script as text, hence the comparison with a string.
    bool IsIn(std::string_view state) {
        return ui.Eval(Format("tostring(animator:GetCurrentAnimatorStateInfo(0):IsName('{0}'))", state)) == "true";
    }

    Ui ui;
};

TEST_F(AuthoredBehaviours, RaiseTheirActionsAndResetTheirTriggersFromThePackedController) {
    ASSERT_TRUE(ui.AwaitLua("animator:GetCurrentAnimatorStateInfo(0):IsName('Idle')"));
    // Entered once the walker's first frame came; two loops of Idle step twice.
    StepSeconds(2.2);
    // The clip's last key is at 1, so a loop lasts one second. In about 2.2 seconds the event at
    // 0.5 is passed at 0.5 and 1.5, and the third, at 2.5, is not reached.
    EXPECT_EQ(Heard(), "Enter:idle Step:left Step:left");
    // Both set at once: Walk is taken first, and entering it clears "wave", so Idle does not go on to Wave.
    ASSERT_EQ(ui.Run("heard = {} animator:SetBool('walking', true) animator:SetTrigger('wave')"), "");
    StepFrames(2);
    EXPECT_TRUE(IsIn("Walk"));
    EXPECT_EQ(Heard(), "Leave:idle");
    ASSERT_EQ(ui.Run("heard = {} animator:SetBool('walking', false)"), "");
    // Back in Idle, a "wave" still set would lead on to the Wave state and raise "Leave". Staying
    // in Idle with "Enter" alone shows that Walk's reset really spent the trigger.
    StepFrames(3);
    EXPECT_TRUE(IsIn("Idle"));
    EXPECT_EQ(Heard(), "Enter:idle");
}

TEST(AuthoredBehaviourFields, ThePackerNamesWhatItCannotWrite) {
    // Each behaviour is paired with a part of the message it must cause. The messages give the
    // path to the fault, down to the index in a list, as in timelineEvents[0].
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"type": "AnimatorStepBehaviour"})", "type: no state behaviour has this name"},
        {R"({"type": "AnimatorStateBehaviour", "enterAction": []})", "enterAction: is not a known field"},
        {R"({"type": "AnimatorTimelineBehaviour", "timelineEvents": [{"normalizedTime": "half"}]})",
         "timelineEvents[0].normalizedTime: must be a number"},
    };
    // The text goes through Format, so a literal brace is written twice and {0} is where the
    // behaviour goes.
    const auto controller = [](std::string_view behaviour) {
        return Format(R"({{"layers": [{{"name": "Base", "states": [{{"name": "Idle",
            "clip": "anims/walker/clips/idle.anim", "behaviours": [{0}]}}]}}]}})",
                      behaviour);
    };
    for (const auto& [behaviour, message] : cases) {
        // A fresh content folder for each case, so that the files of one cannot affect the packing
        // of the next.
        test::Content content;
        content.Write("assets/anims/walker/clips/idle.anim.json", R"({"curves": []})");
        content.Write("assets/anims/walker/walker.controller.json", controller(behaviour));
        EXPECT_THAT(pack::ErrorOf([&] { content.Pack(); }), testing::HasSubstr(message)) << behaviour;
    }
    // Beside its UI clips, a controller plays only in the in-house animator.
    test::Content content;
    // The behaviour itself is acceptable this time. What differs from the cases above is the clip,
    // which lies next to the controller and not in a clips folder.
    content.Write("assets/anims/walker/idle.anim.json", R"({"curves": []})");
    content.Write("assets/anims/walker/walker.controller.json",
                  R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "clip": "anims/walker/idle.anim",
                      "behaviours": [{"type": "AnimatorStateBehaviour"}]}]}]})");
    EXPECT_THAT(pack::ErrorOf([&] { content.Pack(); }),
                testing::HasSubstr("behaviours: state behaviours play in the host animator"));
}

// Writes each number as four bytes, the lowest first: 3 becomes 03 00 00 00. The cast keeps just
// the low eight bits of the shifted value.
Bytes Ints(std::initializer_list<int32_t> values) {
    Bytes bytes;
    for (const int32_t value : values)
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
    return bytes;
}

// A controller with a single state that names one behaviour. The packed fields are a separate list
// that should match the names by position, and the tests vary that list alone.
host::AnimatorController::Data OneState(std::vector<Bytes> fields) {
    host::AnimatorState idle;
    idle.name = "Idle";
    idle.nameHash = host::StringToHash("Idle");
    idle.behaviours = {"AnimatorStateBehaviour"};
    idle.behaviourFields = std::move(fields);
    host::AnimatorController::Data data;
    data.layers = {{"Base", 1, idle.nameHash, {idle}}};
    return data;
}

TEST(DamagedBehaviourFields, FailTheControllersLoadAndAreLeftOutOfAControllerMadeInCode) {
    StepFrames();
    Vantrel::RegisterAnimatorStateBehaviours();
    // Two zeros make a complete block for this behaviour, as the accepted case below shows. The
    // first entry here ends after one number, the second has a 7 left over, and the third holds
    // two blocks for one named behaviour.
    const struct {
        std::vector<Bytes> fields;
        std::string_view error;
    } cases[] = {
        {{Ints({3})}, "behaviour AnimatorStateBehaviour of state Idle"},
        {{Ints({0, 0, 7})}, "more fields than this client knows"},
        {{Ints({0, 0}), Ints({0, 0})}, "fields for more behaviours than it names"},
    };
    for (const auto& [fields, error] : cases) {
        // A check that throws nothing is recorded as a failure and the loop goes on; an exception
        // of another type leaves the loop and fails the test.
        try {
            host::AnimatorController::Check(OneState(fields));
            ADD_FAILURE() << error;
        } catch (const host::DamagedAsset& damaged) {
            EXPECT_THAT(damaged.what(), testing::HasSubstr(error));
        }
    }
    EXPECT_NO_THROW(host::AnimatorController::Check(OneState({Ints({0, 0})})));

    LogCapture log;
    host::GameObject* object = host::GameObject::Create("actor");
    auto* animator = object->AddComponent<host::Animator>();
    // Made directly, without the check, the controller is still usable: its animator has no such
    // behaviour, and the log says which one was dropped and from which state.
    animator->SetRuntimeAnimatorController(
        MakeRef<host::AnimatorController>("actor", OneState({Ints({3})}), std::vector<Ref<host::AnimationClip>>{}));
    EXPECT_TRUE(animator->GetBehaviours<Vantrel::AnimatorStateBehaviour>().empty());
    EXPECT_TRUE(log.Has("behaviour AnimatorStateBehaviour of state Idle"));
    object->Destroy();
}

}  // namespace
}  // namespace skiff
