/*
 * Runs tweens from a Lua script over six manual frames of 0.25 seconds, then checks in a second
 * script on the same state what they wrote and what a reference to a finished tween may still do.
 */
#include <gtest/gtest.h>

#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "support/frames.h"
#include "support/script.h"

namespace skiff {

void BindMath(lua::State&);
void BindScene(lua::State&);
void BindTweens(lua::State&);

TEST(TweenLuaTest, AScriptChainsTweensAndMayKillThemLate) {
    lua::State state;
    for (const auto bind : {BindMath, BindScene, BindTweens}) bind(state);
    host::GameObject::Create("mover");
    host::Clock::UseManual(0.25);
    // The move writes X and Z, giving (4, 0, 4), and the relative path adds (1, 0, 0). The
    // constant ease of 0.5 holds number at 2 + (4 - 2) * 0.5 = 3 while that tween runs.
    ASSERT_EQ(test::RunLua(state, R"(
        Tweens = Tweening.Tweens
        mover = OrvelEngine.GameObject.Find("mover").transform
        show = Tweens.Sequence()
            :Append(Tweens.LocalMove(mover, Vector3.New(4, 4, 4), 0.5):SetEase(Tweening.Ease.Linear):SetAxes("X|Z"))
            :Join(Tweens.FromTo(function(c) color = c end, Color.New(0, 0, 0, 0), Color.New(1, 1, 1, 1), 0.5))
            :Append(Tweens.LocalPath(mover, {Vector3.New(1, 0, 0)}, 0.5):SetRelative())
            :OnComplete(function() done = true end)
        Tweens.To(function() return 2 end, function(n) number = n end, 4, 100)
            :SetEase(function() return 0.5 end):SetTarget(mover):SetId("half")
    )"),
              "");
    test::StepFrames(6);
    // The finished sequence may have been recycled into next, so killing show must leave next
    // active.
    EXPECT_EQ(test::RunLua(state, R"(
        assert(done and color.a == 1 and number == 3)
        assert(mover.localPosition == Vector3.New(5, 0, 4))
        local next = Tweens.Sequence()
        show:Kill()
        assert(next:IsActive() and not show:IsActive() and not pcall(show.Play, show))
        assert(Tweens.IsTweening("half") and Tweens.Kill(mover) == 1)
    )"),
              "");
}

}  // namespace skiff
