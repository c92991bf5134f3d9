/*
 * Drives a layer's chain of playing states through the game clock and checks which states remain
 * after each step. The first play puts a root into the chain, and later ones append a target that
 * the state before it fades into. Update advances the newest fade and, once it is complete, drops
 * what came before its target. States come from a shared pool, so the tests also compare the
 * number taken from it. The fixture supplies four clips in one layer table, which the chain
 * searches by hash.
 */
#include "world/animation/gpuskin/anim_state.h"

#include <gtest/gtest.h>

#include "host/loop/loop.h"
#include "host/loop/time.h"
#include "support/log_capture.h"
#include "world/animation/gpuskin/gpu_skin_pool.h"

namespace skiff {
namespace {

/// Moves the game time, which is the GPU-skin clock while the batch pipeline cannot draw, to `seconds`.
void ClockTo(double seconds) {
    constexpr double kLongestFrame = 0.25;
    // Goes in steps of at most 0.25 s, so 1.1 s from 0 takes four full steps and one of 0.1. The
    // tolerance avoids an extra tiny step for a rounding remainder. A time already reached does
    // nothing: the clock never goes back.
    while (host::Time::GetTime() < seconds - 1e-9) {
        host::Clock::UseManual(std::min(kLongestFrame, seconds - host::Time::GetTime()));
        host::Loop::Step();
    }
}

class AnimState : public ::testing::Test {
protected:
    AnimState() {
        for (int i = 0; i < 4; ++i) {
            RGUIAnimatorClipData& state = states[i];
            state.nameHash = 100 + i;
            state.frameLength = 30;
            state.isLooping = true;
            layer.animClipDatas.push_back(&state);
        }
        // Clip 3 is in a group of its own, so it cannot be faded to from the others.
        states[3].animGroupID = 1;
        layer.Initialize();
        chain.SetLayerController(&layer);
    }
    // Gives the states back to the pool, whose count outlives the test; some tests expect it to
    // reach exactly 0.
    ~AnimState() override { chain.Clear(); }

    void Play(int index, float duration, GPUSkinAnimMode mode = GPUSkinAnimMode::TwoBone) {
        // With an empty chain there is nothing to fade from, so the first clip is set directly and
        // the duration and mode are ignored.
        if (chain.isNone()) return chain.SetAnimData(0, states[index], 1);
        chain.SetBlend(100 + index, duration, mode, 1);
    }
    const RGUIAnimatorClipData* Root() const { return chain.rootAnimStateData()->animClipData; }
    const RGUIAnimatorClipData* Current() const { return chain.currentAnimStateData()->animClipData; }

    std::array<RGUIAnimatorClipData, 4> states;
    RGUIGPUSkinAnimLayerController layer;
    RGUIGPUSkinAnimState chain;
};

TEST_F(AnimState, AFadeThatCompletesDropsWhatCameBeforeItsTarget) {
    ClockTo(1);
    Play(0, 0);
    ClockTo(1.1);
    Play(1, 0.2f);
    EXPECT_EQ(chain.GetStateDataCount(), 2);
    ClockTo(1.2);
    chain.Update();
    // The progress of a fade is kept on the state being left, not on its target: 0.1 s of 0.2 is
    // 0.5.
    EXPECT_NEAR(chain.rootAnimStateData()->blendProgress, 0.5f, 1e-4f);
    ClockTo(1.301);
    chain.Update();
    EXPECT_EQ(chain.GetStateDataCount(), 1) << "A goes in the first update at or after 0.2 s into the fade";
    EXPECT_EQ(Root(), &states[1]);
    EXPECT_EQ(Current(), &states[1]);
    EXPECT_EQ(chain.rootAnimStateData()->parent, nullptr);
}

TEST_F(AnimState, AnOvertakenFadeFreezesAndGoesWithTheNewerOne) {
    ClockTo(2);
    Play(0, 0);
    Play(1, 0.2f);
    ClockTo(2.05);
    chain.Update();
    const float frozen = chain.rootAnimStateData()->blendProgress;
    // 0.05 s of 0.2. From the next Play on, this fade is no longer the newest and its progress
    // stands still.
    EXPECT_NEAR(frozen, 0.25f, 1e-4f);
    Play(2, 0.2f);
    ClockTo(2.15);
    chain.Update();
    EXPECT_EQ(chain.rootAnimStateData()->blendProgress, frozen);
    EXPECT_NEAR(chain.rootAnimStateData()->dest->blendProgress, 0.5f, 1e-4f);
    // The second fade began at 2.05 and is over just after 2.25. Its end removes both earlier
    // states at once, though the first fade never finished.
    ClockTo(2.251);
    chain.Update();
    EXPECT_EQ(chain.GetStateDataCount(), 1);
    EXPECT_EQ(Root(), &states[2]);
}

TEST_F(AnimState, SomePlaysReplaceTheChain) {
    struct Case {
        std::string_view what;
        int next;
        float duration;
        GPUSkinAnimMode mode;
    };
    constexpr Case kCases[] = {{"a duration of 0", 1, 0, GPUSkinAnimMode::TwoBone},
                               {"the simple mode", 1, 0.2f, GPUSkinAnimMode::Simple},
                               {"another texture group", 3, 0.2f, GPUSkinAnimMode::TwoBone}};
    ClockTo(3);
    for (const Case& each : kCases) {
        // Empties the chain, so that Play(0, 0) sets a first state again in each case.
        chain.RecycleAnimStataData();
        Play(0, 0);
        Play(each.next, each.duration, each.mode);
        EXPECT_EQ(chain.GetStateDataCount(), 1) << each.what;
        EXPECT_EQ(Root(), &states[each.next]) << each.what;
    }
    const int before = GPUSkinPool::GetNewCount<RGUIGPUSkinAnimStateData>();
    test::LogCapture log;
    chain.SetBlend(999, 0.2f, GPUSkinAnimMode::TwoBone, 1);
    EXPECT_TRUE(log.Has("流向状态获取animation失败! 999"));
    // The hash is looked up before a state is taken from the pool, so a failed lookup leaves the
    // count as it was.
    EXPECT_EQ(GPUSkinPool::GetNewCount<RGUIGPUSkinAnimStateData>(), before);
}

TEST_F(AnimState, AFirstStateOverAFadingChainGivesTheOldStatesBackToThePool) {
    ClockTo(4);
    const int before = GPUSkinPool::GetNewCount<RGUIGPUSkinAnimStateData>();
    Play(0, 0);
    Play(1, 0.2f);
    ASSERT_EQ(chain.GetStateDataCount(), 2);
    chain.SetAnimData(0, states[2], 1);
    EXPECT_EQ(chain.GetStateDataCount(), 1);
    EXPECT_EQ(Root(), &states[2]);
    EXPECT_EQ(Current(), &states[2]);
    EXPECT_EQ(GPUSkinPool::GetNewCount<RGUIGPUSkinAnimStateData>(), before + 1) << "the two it replaced went back";
}

TEST_F(AnimState, ClearingDropsTheChainAndForgetsTheControllerButKeepsTheLayer) {
    ClockTo(5);
    chain.SetAnimData(2, states[0], 1);
    Play(1, 0.2f);
    ASSERT_EQ(chain.GetStateDataCount(), 2);
    chain.Clear();
    EXPECT_TRUE(chain.isNone());
    EXPECT_EQ(chain.GetStateDataCount(), 0);
    // The layer number was set to 2 by SetAnimData and survives Clear, unlike the table.
    EXPECT_EQ(chain.layer, 2);
    EXPECT_EQ(GPUSkinPool::GetNewCount<RGUIGPUSkinAnimStateData>(), 0) << "both states went back";

    test::LogCapture log;
    chain.SetBlend(101, 0.2f, GPUSkinAnimMode::TwoBone, 1);
    EXPECT_TRUE(log.Has("流向状态获取animation失败! 101")) << "the layer's table is forgotten";
    EXPECT_TRUE(chain.isNone());
}

TEST_F(AnimState, EndTimesFollowTheLengthSpeedAndFade) {
    ClockTo(10);
    states[0].isLooping = false;
    states[0].isFrameRate60 = true;
    chain.SetAnimData(0, states[0], 2);
    RGUIGPUSkinAnimStateData& first = *chain.rootAnimStateData();
    // 30 frames at 60 a second take half the usual frame time, and speed 2 halves that again:
    // about 0.25 s, so the exit is near 10.25.
    EXPECT_FLOAT_EQ(first.stateExitTime, 10 + 0.5f * 30 * GPUSkinAnimationClip::ANIM_FRAME_TIME / 2);
    EXPECT_FALSE(first.IsStateEnd());
    chain.SetBlend(101, 0.2f, GPUSkinAnimMode::TwoBone, 1);
    // A successor moves the exit to the end of the fade, 10 + 0.2, ahead of the clip's own end.
    EXPECT_FLOAT_EQ(first.stateExitTime, 10.2f);

    // A looping state without a successor never ends.
    chain.RecycleAnimStataData();
    chain.SetAnimData(0, states[1], 1);
    ClockTo(100);
    EXPECT_FALSE(chain.rootAnimStateData()->IsStateEnd());

    // One that does not loop ends at its exit time, unless it plays at speed 0.
    states[2].isLooping = false;
    chain.SetAnimData(0, states[2], 1);
    const float exitTime = chain.rootAnimStateData()->stateExitTime;
    EXPECT_FALSE(chain.rootAnimStateData()->IsStateEnd());
    // Reaching the exit time is enough; it need not be passed.
    ClockTo(exitTime);
    EXPECT_TRUE(chain.rootAnimStateData()->IsStateEnd());
    chain.SetAnimData(0, states[2], 0);
    ClockTo(1000);
    EXPECT_FALSE(chain.rootAnimStateData()->IsStateEnd());
    chain.RecycleAnimStataData();
    EXPECT_EQ(GPUSkinPool::GetNewCount<RGUIGPUSkinAnimStateData>(), 0);
}

}  // namespace
}  // namespace skiff
