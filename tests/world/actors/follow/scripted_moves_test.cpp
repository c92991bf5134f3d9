#include <gmock/gmock.h>

#include "support/frames.h"
#include "support/game/ui.h"

namespace skiff {
namespace {

using namespace test;

/// What a script sees of a mover and the camera shake in the booted client.
TEST(ScriptedMoves, FourUnitsAtSpeedTwoTakeTwoSecondsAStopAlwaysCallsBackAndBadNumbersMoveNothing) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Boat", "MoveableObject": {}}]})");
    ASSERT_EQ(ui.Run(R"(boat = Find('Boat', 'MoveableObject')
        boat.ignoreFixGroundHeight = true
        ends = {}
        boat:SetMoveCallback(function(ending) ends[#ends + 1] = ending end)
        boat:SetPosition(0, 0, 0)
        boat:MoveTo(4, 0, 0, 2))"),
              "");
    int frames = 0;
    for (; ui.Eval("#ends") == "0" && frames < 300; ++frames) StepFrames(1);
    EXPECT_NEAR(frames, 120, 2) << "two seconds of frames";
    EXPECT_EQ(ui.Eval("Find('Boat').transform.position.x"), "4");
    // Idle, a stop still calls back, with 0.
    ASSERT_EQ(ui.Run("boat:StopMove()"), "");
    EXPECT_EQ(ui.Eval("table.concat(ends, ' ')"), "1 0");

    for (const char* call : {"boat:MoveTo(0/0, 0, 0, 2)", "boat:MoveTo(0, 0, 0, math.huge)",
                             "boat:SetPosition(1/0, 0, 0)", "RGUICameraShake.CancelShake(0/0)"}) {
        EXPECT_NE(ui.Run(call), "") << call;
        StepFrames(2);
        EXPECT_EQ(ui.Eval("Find('Boat').transform.position.x"), "4") << call;
        EXPECT_EQ(ui.Eval("#ends"), "2") << call;
    }
    // Nothing shakes without a shake to run it.
    EXPECT_EQ(ui.Run("RGUICameraShake.Shake() RGUICameraShake.CancelShake(0.5)"), "");
}

TEST(ScriptedMoves, AMarkerRefusesSizesAnglesAndTimesThatAreNoNumbersAndKeepsItsPose) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Circle", "Fazhen": {"originalSize": [2, 2]}}]})");
    ASSERT_EQ(ui.Run("circle = Find('Circle', 'Fazhen') circle:SetSize(4, 2) circle:SetRotateY(30)"), "");
    const auto pose = [&] {
        return ui.Eval(
            "Find('Circle').transform.localScale.x .. ' ' .. Find('Circle').transform.localScale.z .. ' ' .. "
            "math.floor(Find('Circle').transform.eulerAngles.y + 0.5)");
    };
    EXPECT_EQ(pose(), "2 1 30");
    // A size, angle or time that is no finite number is a Lua error and changes nothing: an infinite or undefined
    // time would stay in the animation's time or speed for good.
    for (const char* call : {"circle:SetSize(0/0, 2)", "circle:SetSize(4, 1/0)", "circle:SetRotateY(0/0)",
                             "circle:Play(1, 0/0)", "circle:Play(1/0, 2)"}) {
        EXPECT_THAT(ui.Run(call), testing::HasSubstr("finite")) << call;
        EXPECT_EQ(pose(), "2 1 30") << call;
    }
}

}  // namespace
}  // namespace skiff
