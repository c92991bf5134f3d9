/*
 * Checks the animator, which runs the state machine of a controller. The fixture builds a
 * controller with two layers in code and puts it on a root with one arm. The tests set parameters
 * or call Play, move time on with Update, and read the arm's position, the state info and the log
 * of states entered and left. The clips write different ranges of x and y, so a position shows
 * which clips were sampled, at what time and with what weight.
 */
#include "host/animation/animator.h"

#include <gmock/gmock.h>

#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "support/frames.h"
#include "support/math_matchers.h"

namespace skiff::host {
namespace {

using test::IsNear;
using testing::ElementsAre;

Ref<AnimationClip> Ramp(std::string name, std::string path, AnimatedChannel channel, float from, float to, float length,
                        WrapMode wrap = WrapMode::Loop) {
    ClipCurve curve{std::move(path), channel, AnimationCurve::Linear(0, from, length, to)};
    return MakeRef<AnimationClip>(name, length, wrap, std::vector{curve});
}

AnimatorState State(std::string name, int clip, std::vector<AnimatorStateTransition> transitions = {}) {
    AnimatorState state;
    // The hashes are taken before the name is moved out. The full path starts with "Base."
    // whatever layer the state goes into, so Lift in the upper layer is looked up by its short
    // name.
    state.nameHash = StringToHash(name);
    state.fullPathHash = StringToHash("Base." + name);
    state.name = std::move(name);
    state.clip = clip;
    state.transitions = std::move(transitions);
    return state;
}

/// Idle (arm x 0 to 10 over 2 s, looping) goes to Walk (arm x held at 100) on the trigger "go" from 0.75 of the way;
/// Walk goes back when "stop" is set. An upper layer drives the arm's y.
struct AnimatorTest : testing::Test {
    AnimatorTest() {
        test::StepFrames();
        root = GameObject::Create("root");
        arm = GameObject::Create("arm", root->GetTransform())->GetTransform();
        // The 7 is the bound value of y, which stays visible as long as no clip with weight writes
        // to it.
        arm->SetLocalPosition({0, 7, 0});

        AnimatorController::Data data;
        data.parameters = {{"go", StringToHash("go"), AnimatorControllerParameterType::Trigger},
                           {"stop", StringToHash("stop"), AnimatorControllerParameterType::Bool},
                           {"pace", StringToHash("pace"), AnimatorControllerParameterType::Float, 2}};
        // There is no fade, and 0.75 of Idle's 2 s puts the earliest change at 1.5 s.
        AnimatorStateTransition toWalk{
            StringToHash("Walk"), false, 0, true, 0.75f, true, {{AnimatorConditionMode::If, StringToHash("go"), 0}}};
        AnimatorStateTransition toIdle{
            StringToHash("Idle"), false, 0.5f, true, 0, false, {{AnimatorConditionMode::If, StringToHash("stop"), 0}}};
        AnimatorControllerLayer base{
            "Base", 1, StringToHash("Idle"), {State("Idle", 0, {toWalk}), State("Walk", 1, {toIdle})}};
        // Weighs 0, so the tests see the base layer alone until one of them raises it.
        AnimatorControllerLayer upper{"Upper", 0, StringToHash("Lift"), {State("Lift", 2)}};
        data.layers = {base, upper};
        data.clipNames = {"idle", "walk", "lift"};
        controller =
            MakeRef<AnimatorController>("actor", data,
                                        std::vector{Ramp("idle", "arm", AnimatedChannel::PositionX, 0, 10, 2),
                                                    Ramp("walk", "arm", AnimatedChannel::PositionX, 100, 100, 1),
                                                    Ramp("lift", "arm", AnimatedChannel::PositionY, 20, 20, 1)});
        animator = root->AddComponent<Animator>();
        animator->SetUpdateMode(AnimatorUpdateMode::UnscaledTime);
        animator->SetRuntimeAnimatorController(controller);
        animator->OnStateEntered().Add([this](Animator&, const AnimatorStateInfo& info, int layer) {
            log.push_back(fmt::format("+{}@{}",
                                      info.IsName("Idle")   ? "Idle"
                                      : info.IsName("Walk") ? "Walk"
                                                            : "?",
                                      layer));
        });
        animator->OnStateExited().Add([this](Animator&, const AnimatorStateInfo& info, int layer) {
            log.push_back(fmt::format("-{}@{}",
                                      info.IsName("Idle")   ? "Idle"
                                      : info.IsName("Walk") ? "Walk"
                                                            : "?",
                                      layer));
        });
    }
    // A test whose animator destroys the root sets the pointer to null, so that it is not
    // destroyed a second time here.
    ~AnimatorTest() override {
        if (root) root->Destroy();
    }

    GameObject* root;
    Transform* arm;
    Ref<AnimatorController> controller;
    Animator* animator;
    // "+Idle@0" stands for Idle entered on layer 0 and "-Idle@0" for Idle left. A state other than
    // Idle and Walk is written as "?".
    std::vector<std::string> log;
};

TEST_F(AnimatorTest, StartsTheDefaultStatesAndWritesTheirClips) {
    animator->Update(0.5f);
    EXPECT_THAT(arm->GetLocalPosition(), IsNear(Vector3(2.5f, 7, 0))) << "the upper layer weighs nothing yet";
    EXPECT_THAT(log, ElementsAre("+Idle@0")) << "a layer of no weight does not start";
    const AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Base.Idle"));
    EXPECT_FLOAT_EQ(info.normalizedTime, 0.25f);
    EXPECT_FLOAT_EQ(info.length, 2);
    EXPECT_TRUE(info.loop);

    animator->SetLayerWeight(1, 0.5f);
    animator->Update(0.5f);
    // At 1 s of 2 s x is 5; the weight of 0.5 takes y from 7 half way to 20, which is 7 + 6.5 =
    // 13.5.
    EXPECT_THAT(arm->GetLocalPosition(), IsNear(Vector3(5, 13.5f, 0))) << "half way from the base's y to the layer's";
}

TEST_F(AnimatorTest, AnExitTimeTransitionWaitsForItsTimeAndSpendsItsTrigger) {
    animator->SetTrigger("go");
    animator->Update(1);
    EXPECT_TRUE(animator->GetBool(StringToHash("go"))) << "0.5 of the way is too early";
    // 1 + 0.5 s reaches the exit time of 0.75. The trigger is spent just now, so one that is set
    // early is not lost. Without a fade the old state is left before the new one is entered.
    animator->Update(0.5f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Walk"));
    EXPECT_FALSE(animator->GetBool(StringToHash("go")));
    EXPECT_THAT(arm->GetLocalPosition().x, testing::FloatEq(100));
    EXPECT_THAT(log, ElementsAre("+Idle@0", "-Idle@0", "+Walk@0"));
}

TEST_F(AnimatorTest, ACrossFadeBlendsBothClipsOverItsTime) {
    animator->Play("Walk", 0);
    animator->Update(0.1f);
    log.clear();
    animator->SetBool("stop", true);
    animator->Update(0.1f);  // the transition starts: Idle from 0 over 0.5 s
    EXPECT_TRUE(animator->IsInTransition(0));
    EXPECT_THAT(log, ElementsAre("+Idle@0"));
    animator->Update(0.25f);  // half way through the fade: Idle is at 0.25 s, x 1.25
    EXPECT_NEAR(arm->GetLocalPosition().x, (100 + 1.25f) / 2, 1e-3);
    const auto current = animator->GetCurrentAnimatorClipInfo(0);
    const auto next = animator->GetNextAnimatorClipInfo(0);
    ASSERT_EQ(current.size(), 1u);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(current[0].clip->GetName(), "walk");
    EXPECT_NEAR(current[0].weight, 0.5f, 1e-5);
    EXPECT_NEAR(next[0].weight, 0.5f, 1e-5);
    animator->Update(0.25f);
    EXPECT_FALSE(animator->IsInTransition(0));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    // With a fade the order is the other way round: Idle is entered when the fade starts and Walk
    // is left when it ends, so both are active in between.
    EXPECT_THAT(log, ElementsAre("+Idle@0", "-Walk@0"));
}

TEST_F(AnimatorTest, PlaysByShortHashOnTheFirstLayerThatHasTheState) {
    // Layer -1 asks all layers, while -2 names no layer and finds nothing.
    EXPECT_TRUE(animator->HasState(-1, StringToHash("Lift")));
    EXPECT_FALSE(animator->HasState(0, StringToHash("Lift")));
    EXPECT_FALSE(animator->HasState(-2, StringToHash("Lift")));
    animator->Play(StringToHash("Walk"), -1, 0.5f);
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    animator->Play(StringToHash("Nothing"));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Walk")) << "an unknown state does nothing";
}

TEST_F(AnimatorTest, AnOverrideChangedWhilePlayingKeepsTheStateAndTime) {
    const auto overrides = MakeRef<AnimatorOverrideController>(controller);
    animator->SetRuntimeAnimatorController(overrides);
    animator->Update(0.5f);
    EXPECT_EQ(overrides->GetClip("idle")->GetName(), "idle");
    overrides->SetClip("idle", Ramp("other", "arm", AnimatedChannel::PositionZ, 0, 4, 2));
    animator->Update(0.5f);
    // The clock ran on across the swap: 1 s of the new clip's 2 s gives z 4 * 0.5 = 2.
    EXPECT_THAT(arm->GetLocalPosition(), IsNear(Vector3(0, 7, 2))) << "x, which no clip drives now, is as bound";
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    // One entry for each clip of the controller, replaced or not. Setting null below brings the
    // original clip back.
    EXPECT_EQ(overrides->GetOverridesCount(), 3);
    overrides->SetClip("idle", nullptr);
    EXPECT_EQ(overrides->GetClip("idle")->GetName(), "idle");
}

TEST_F(AnimatorTest, AnAvatarRenamesThePathsOfTheClips) {
    Transform* other = GameObject::Create("limb", root->GetTransform())->GetTransform();
    // The pair sends the clips' path "arm" to the child "limb", so Idle's x lands there and the
    // arm keeps its bound place.
    animator->SetAvatar(MakeRef<Avatar>("rig", std::vector<Avatar::Bone>{{"arm", "limb"}}));
    animator->Update(1);
    EXPECT_THAT(other->GetLocalPosition(), IsNear(Vector3(5, 0, 0)));
    EXPECT_THAT(arm->GetLocalPosition(), IsNear(Vector3(0, 7, 0)));
}

TEST_F(AnimatorTest, DisablingStartsAfreshFromTheDefaults) {
    animator->Play("Walk");
    animator->SetFloat("pace", 5);
    animator->Update(0.1f);
    animator->SetEnabled(false);
    animator->SetEnabled(true);
    animator->Update(0.1f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    // The 5 set before is gone: enabling again brings back the default from the controller's data.
    EXPECT_FLOAT_EQ(animator->GetFloat("pace"), 2);
}

TEST_F(AnimatorTest, AdvancesItselfByItsUpdateMode) {
    animator->SetUpdateMode(AnimatorUpdateMode::Normal);
    // In Normal mode the time scale counts, so 1 s of frames becomes 0.5 s of Idle's 2 s, a
    // quarter of the way. The tolerance leaves room for whole frames.
    Time::SetTimeScale(0.5f);
    test::StepSeconds(1);
    // The scale is global, so it is set back before another test can run with it.
    Time::SetTimeScale(1);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f, 0.02f);
}

struct Probe final : StateMachineBehaviour {
    // Static because the instances come from the registered factory, which leaves the test no
    // place to hand one over. It must point to a live vector before a state with this behaviour is
    // entered.
    static inline std::vector<std::string>* notes = nullptr;
    void OnStateEnter(Animator&, const AnimatorStateInfo&, int layer) override {
        notes->push_back(fmt::format("enter{}", layer));
    }
    void OnStateUpdate(Animator&, const AnimatorStateInfo&, int) override { notes->push_back("update"); }
    void OnStateExit(Animator& animator, const AnimatorStateInfo&, int) override {
        notes->push_back("exit");
        // Hearing a state end may end the animator too.
        animator.GetGameObject()->Destroy();
    }
};

TEST_F(AnimatorTest, StateBehavioursHearTheirStateAndMayDestroyTheAnimator) {
    std::vector<std::string> notes;
    Probe::notes = &notes;
    StateMachineBehaviour::Register("Probe", [] { return std::make_unique<Probe>(); });
    AnimatorController::Data data;
    data.layers = {{"Base", 1, StringToHash("Idle"), {State("Idle", 0), State("Walk", 0)}}};
    // Nothing is registered under the second name, and the animator passes over it, so one
    // behaviour is made.
    data.layers[0].states[0].behaviours = {"Probe", "Missing"};
    data.clipNames = {"idle"};
    animator->SetRuntimeAnimatorController(MakeRef<AnimatorController>(
        "probed", data, std::vector{Ramp("idle", "arm", AnimatedChannel::PositionX, 0, 10, 2)}));
    EXPECT_EQ(animator->GetBehaviours<Probe>().size(), 1u);
    animator->Update(0.1f);
    animator->Update(0.1f);
    // The Ref keeps the animator's memory, so the last call can still be made, although it tests
    // false once the animator is destroyed.
    const Ref<Animator> hold(animator);
    // Leaving Idle runs the probe's OnStateExit, which destroys the root in the middle of Play.
    animator->Play("Walk");
    root = nullptr;
    EXPECT_THAT(notes, ElementsAre("enter0", "update", "update", "exit"));
    EXPECT_FALSE(hold);
    hold->Update(0.1f);  // a destroyed animator does nothing
}

TEST(AnimatorHash, IsTheCrcOfTheBytes) {
    EXPECT_EQ(StringToHash(""), 0);
    // The well-known CRC-32 check value for these nine digits. Its top bit is set, so the cast
    // gives a negative int.
    EXPECT_EQ(StringToHash("123456789"), static_cast<int>(0xCBF43926u));
    const std::string longName(300, 'x');
    EXPECT_EQ(StringToHash(longName), StringToHash(std::string(300, 'x')));
}

}  // namespace
}  // namespace skiff::host
