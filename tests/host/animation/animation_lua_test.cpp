/*
 * Runs a Lua script against the bindings of the animator and the timeline director. Blink builds a
 * controller of two states in code, the test puts it on an object with a director beside it, and
 * the script gets object, animator and director as constants. The script's own asserts check the
 * behaviour, and the speed it sets is read back in C++.
 */
#include "host/animation/animator.h"
#include "host/lua/binding.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "host/timeline/director.h"
#include "support/frames.h"
#include "support/script.h"

namespace skiff {

// Declared outside the unnamed namespace: inside it they would name other functions, with internal
// linkage, and the test would not link.
void BindMath(lua::State&);
void BindScene(lua::State&);
void BindHostAnimation(lua::State&);
void BindHostTimeline(lua::State&);

namespace {

using namespace host;

Ref<AnimatorController> Blink() {
    AnimatorController::Data data;
    data.parameters = {{"open", StringToHash("open"), AnimatorControllerParameterType::Trigger}};
    AnimatorState shut{"Shut", StringToHash("Shut"), StringToHash("Base.Shut"), 0, 0};
    // The trigger alone starts this transition: it has no exit time, and its duration of 0 makes
    // the change at once.
    shut.transitions = {
        {StringToHash("Open"), false, 0, true, 0, false, {{AnimatorConditionMode::If, StringToHash("open"), 0}}}};
    AnimatorState open{"Open", StringToHash("Open"), StringToHash("Base.Open"), 0, 1};
    data.layers = {{"Base", 1, StringToHash("Shut"), {shut, open}}};
    data.clipNames = {"shut", "open"};
    // The curve holds one value from start to end, so the eye's y scale tells which state plays:
    // 0.1 for Shut, 1 for Open.
    const auto clip = [](std::string name, float scale) {
        return MakeRef<AnimationClip>(
            name, 1, WrapMode::Loop,
            std::vector{ClipCurve{"", AnimatedChannel::ScaleY, AnimationCurve::Linear(0, scale, 1, scale)}});
    };
    return MakeRef<AnimatorController>("blink", data, std::vector{clip("shut", 0.1f), clip("open", 1)});
}

TEST(AnimationInLua, ScriptsDriveAnimatorsAndDirectors) {
    test::StepFrames();
    GameObject* eye = GameObject::Create("eye");
    auto* animator = eye->AddComponent<Animator>();
    animator->SetRuntimeAnimatorController(Blink());
    auto* director = eye->AddComponent<PlayableDirector>();
    director->SetPlayableAsset(MakeRef<TimelineAsset>("empty", TimelineAsset::Data{3, {}}));
    director->SetPlayOnAwake(false);

    lua::State state;
    for (const auto bind : {BindMath, BindScene, BindHostAnimation, BindHostTimeline}) bind(state);
    lua::Library(state, "").Constant("eye", eye).Constant("animator", animator).Constant("director", director);
    // The first Update enters Shut; the second spends the trigger and writes Open's scale of 1 in
    // the same call. Layer -1 asks all layers. SetFloat with a table for a name must raise a Lua
    // error that pcall can catch.
    EXPECT_EQ(test::RunLua(state, R"(
        local engine = OrvelEngine
        assert(animator.layerCount == 1 and animator.parameterCount == 1)
        animator:Update(0.1)
        assert(animator:GetCurrentAnimatorStateInfo(0):IsName("Base.Shut"))
        animator:SetTrigger("open")
        animator:Update(0.1)
        local info = animator:GetCurrentAnimatorStateInfo(0)
        assert(info:IsName("Open") and info.shortNameHash == engine.Animator.StringToHash("Open"))
        assert(eye.transform.localScale.y == 1)
        animator:Play(engine.Animator.StringToHash("Shut"), 0)
        assert(animator:HasState(-1, engine.Animator.StringToHash("Shut")))
        assert(not pcall(animator.SetFloat, animator, {}, 1))
        animator.speed = 0.5
        animator.updateMode = engine.AnimatorUpdateMode.UnscaledTime

        local stops = 0
        director.stopped:AddListener(function() stops = stops + 1 end)
        director:Play()
        assert(director.state == engine.Playables.PlayState.Playing and director.duration == 3)
        director:Stop()
        assert(stops == 1 and director.state == engine.Playables.PlayState.Paused)
    )"),
              "");
    EXPECT_FLOAT_EQ(animator->GetSpeed(), 0.5f);
    eye->Destroy();
}

}  // namespace
}  // namespace skiff
