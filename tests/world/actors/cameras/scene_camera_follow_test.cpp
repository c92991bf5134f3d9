/*
 * Drives the scene camera rig by the calls that gestures and scripts make, steps frames, and
 * checks where it comes to rest and what it reports. Smooth moves and turns close in on their goal
 * frame by frame, while timed ones arrive after a given length of unscaled time. Moves are kept
 * inside the limit box, which a test sets before it expects the rig to go anywhere but the origin.
 * The callback's number tells how a move ended, and the fixture collects these numbers in order.
 */
#include "world/actors/cameras/scene_camera_follow.h"

#include <gmock/gmock.h>

#include "host/loop/time.h"
#include "host/scene/transform.h"
#include "support/frames.h"
#include "support/game/object_world.h"
#include "support/game/ui.h"
#include "support/log_capture.h"
#include "support/math_matchers.h"

namespace skiff {
namespace {

using test::IsNear;

class Gestures : public testing::Test {
protected:
    Gestures() {
        rig =
            world.Build(R"({"name": "Rig", "UISceneCameraFollow": {}, "Camera": {}})", world.GetLayer("SceneObjLayer"))
                ->GetCom<RGUIUISceneCameraFollow>();
        rig->SetMoveCallBack([this](int arrival) { arrivals.push_back(arrival); });
    }
    // The time scale is shared by the whole process, so a test that stops the clock must not leave
    // it stopped for the next one.
    ~Gestures() override { host::Time::SetTimeScale(1); }

    Vector3 Position() const { return rig->GetTransform()->GetPosition(); }
    // Returns when both the move and the turn are over, or without a word after the given number
    // of frames. Callers therefore check the result themselves.
    void StepUntilStill(int most = 200) {
        for (int frame = 0; frame < most && (rig->IsSwiping() || rig->IsRotating()); ++frame) test::StepFrames(1);
    }

    test::ObjectWorld world;
    RGUIUISceneCameraFollow* rig = nullptr;
    std::vector<int> arrivals;
};

TEST_F(Gestures, BeforeALimitIsSetEveryMoveGoesToTheOriginAQuarterOfTheWayAFrame) {
    rig->SetCameraStartPoint({4, 0, 4});
    EXPECT_EQ(Position(), Vector3(4, 0, 4));
    // The swipe's own amount does not matter here: with no limit box set, the goal is the origin.
    rig->Swipe(5, 5);
    test::StepFrames(1);
    // A quarter of the way is covered in each frame: 4 becomes 3, then 3 becomes 2.25.
    EXPECT_THAT(Position(), IsNear(Vector3(3, 0, 3)));
    test::StepFrames(1);
    EXPECT_THAT(Position(), IsNear(Vector3(2.25f, 0, 2.25f)));
    StepUntilStill();
    // A smooth move stops near its goal, not on it. What is left may be up to the root of 0.1,
    // about 0.32, which is why other tests allow 0.4.
    EXPECT_LE(SqrMagnitude(Position()), 0.1f);
    EXPECT_THAT(arrivals, testing::ElementsAre(1));
}

TEST_F(Gestures, TimedMovesReportHowTheyStartedAndADragTurnsThemSmooth) {
    rig->SetLimitRect({10, 5, 10}, {-10, 0, -10});
    // Each axis is held to the box by itself: 20 comes down to 10, -3 goes up to 0, and 4 stays.
    EXPECT_EQ(rig->CheckRect({20, -3, 4}), Vector3(10, 0, 4));

    rig->DoTimeSwipePos({6, 0, 0}, 1, true);
    test::StepSeconds(0.5);
    // Half the time takes 30 or 31 frames, as the clock's start falls; a frame moves it 0.1.
    EXPECT_THAT(Position(), IsNear(Vector3(3, 0, 0), 0.15f));
    {
        test::LogCapture log;
        // A timed move needs a length above zero. The refused calls are logged and leave the
        // running move alone, which still ends at 6 below.
        rig->DoTimeSwipePos({-6, 0, 0}, 0, false);
        EXPECT_TRUE(log.Has("DoTimeSwipePos Error"));
        rig->DoCameraTimeRotate(10, 10, -1, false);
        EXPECT_TRUE(log.Has("DoTimeRotate Error"));
    }
    StepUntilStill();
    EXPECT_THAT(Position(), IsNear(Vector3(6, 0, 0)));
    // A timed move started with true reports 2 on arrival. One started with false reports 1, like
    // a smooth move.
    EXPECT_THAT(arrivals, testing::ElementsAre(2));

    rig->DoTimeSwipePos({-6, 0, 0}, 1, true);
    test::StepFrames(5);
    // The swipe takes over the timed move halfway, so there is one more arrival and not two, and
    // it is the smooth kind.
    rig->Swipe(0, 4);
    StepUntilStill();
    EXPECT_THAT(arrivals, testing::ElementsAre(2, 1));
}

TEST_F(Gestures, APinchIntoTheFloorTakesTheOtherDirection) {
    // The corners may be given in any mix, as the box is sorted by axis: here y runs from 10 to 0,
    // and the floor is at 0.
    rig->SetLimitRect({-10, 10, -10}, {10, 0, 10});
    rig->SetCameraLimitAnage(0, 5, 30, 45);
    EXPECT_EQ(rig->GetPinchYTotalLen(), 10);
    // The second and fourth angles give the turn that goes with the pinch: 45 - 5 = 40.
    EXPECT_EQ(rig->GetPinchYRotate(), 40);
    rig->SetCameraStartPoint({0, 0, 0});
    // The second direction points down, but the rig already stands on the floor. The pinch
    // therefore goes along the first one, 3 units in z.
    rig->SetPinchDir({0, 0, 1}, {0, -1, 0});
    rig->FingerPinch(3);
    StepUntilStill();
    EXPECT_THAT(Position(), IsNear(Vector3(0, 0, 3), 0.4f));
    // The next move is measured from the place really reached, because the smooth move stopped a
    // little short of 3.
    const Vector3 there = Position();
    rig->SetPinchDir({0, 0, 1}, {0, 1, 0});
    rig->FingerPinch(3);
    StepUntilStill();
    EXPECT_THAT(Position(), IsNear(there + Vector3(0, 3, 0), 0.4f));

    rig->SetDistance(5);
    // A positive pinch lowers the zoom value, and the lower bound of 1 stops it.
    rig->Pinch(1000);
    EXPECT_EQ(rig->GetDistance(), 1);
    // A script may set the upper zoom value below the lower one; the lower bound is tested first.
    rig->SetMaxDistance(0.5f);
    // With the bounds crossed, a large value passes the lower test and is cut to the upper 0.5. A
    // small one is caught by the lower test first and becomes 1.
    rig->Pinch(-1000);
    EXPECT_EQ(rig->GetDistance(), 0.5f);
    rig->Pinch(1000);
    EXPECT_EQ(rig->GetDistance(), 1);
}

TEST_F(Gestures, ResetToInitialMovesHomeAndTurnsOverTheSameTime) {
    rig->SetLimitRect({-10, 0, -10}, {10, 10, 10});
    // The start point is also the home that ResetToInitial goes back to, and the last two limit
    // angles below are its turn.
    rig->SetCameraStartPoint({1, 2, 3});
    rig->SetCameraLimitAnage(0, 0, 30, 45);
    rig->SetCameraRotation(10, 0);
    rig->DoTimeSwipePos({-5, 5, -5}, 0.2f, false);
    StepUntilStill();
    // The move away from home has reported its own arrival, which must not be counted with the
    // reset's.
    arrivals.clear();

    rig->ResetToInitial(0.5f);
    test::StepSeconds(0.25);
    EXPECT_TRUE(rig->IsSwiping());
    EXPECT_TRUE(rig->IsRotating());
    // Now 0.55 s have passed of a reset that takes 0.5 s, so both parts must be over.
    test::StepSeconds(0.3);
    EXPECT_FALSE(rig->IsSwiping());
    EXPECT_FALSE(rig->IsRotating());
    EXPECT_THAT(Position(), IsNear(Vector3(1, 2, 3)));
    EXPECT_EQ(rig->GetTransform()->GetRotation(), Quaternion::Euler(30, 45, 0));
    // The move reports its arrival; the turn that ends with it adds no report of its own.
    EXPECT_THAT(arrivals, testing::ElementsAre(1));
}

TEST_F(Gestures, ASmoothTurnFollowsTheFrameTime) {
    rig->ChangeAngle(40, 20);
    test::StepFrames(1);
    EXPECT_TRUE(rig->IsRotating());
    // The turn eases by frame time and may need more frames than a move, hence the higher limit.
    StepUntilStill(2000);
    EXPECT_EQ(rig->GetTransform()->GetRotation(), Quaternion::Euler(40, 20, 0));
}

TEST_F(Gestures, TimedMovesAndTurnsRunOnUnscaledTimeWhileASmoothTurnWaitsForTheClock) {
    host::Time::SetTimeScale(0);
    rig->SetLimitRect({-10, 0, -10}, {10, 10, 10});
    rig->DoTimeSwipePos({5, 0, 0}, 0.2f, false);
    rig->DoCameraTimeRotate(30, 45, 0.2f, false);
    // Time goes on for the timed calls although the scale is 0, so 0.3 s is enough for their 0.2
    // s.
    test::StepSeconds(0.3);
    EXPECT_FALSE(rig->IsSwiping());
    EXPECT_FALSE(rig->IsRotating());
    EXPECT_THAT(Position(), IsNear(Vector3(5, 0, 0)));
    EXPECT_EQ(rig->GetTransform()->GetRotation(), Quaternion::Euler(30, 45, 0));

    rig->ChangeAngle(0, 0);
    test::StepFrames(30);
    // The smooth turn is scaled by a frame time of zero: it stays pending and does not move the
    // rig at all.
    EXPECT_TRUE(rig->IsRotating());
    EXPECT_EQ(rig->GetTransform()->GetRotation(), Quaternion::Euler(30, 45, 0));
}

// A timed move of no finite length, or to a place that is not one, would leave the rig, and the view of its camera,
// nowhere for good: scripts are told, and the rig stays where it was.
TEST(GesturesFromLua, AMoveOrTurnWithANumberThatIsNotFiniteIsRefusedAndTheRigStays) {
    test::Ui ui;
    ui.Define("rig", R"({"name": "Rig", "UISceneCameraFollow": {}})");
    ui.Show("{}");
    auto* rig = ui.Instantiate("rig")->GetCom<RGUIUISceneCameraFollow>();
    // The variable rig is global in Lua, so the calls below, each run as a script of its own, can
    // use it.
    ASSERT_EQ(
        ui.Run(R"(rig = OrvelEngine.GameObject.Find("GameRoot/UILayer/Rig"):GetComponent(typeof(UISceneCameraFollow))
        rig:SetLimitRect(Vector3.New(-10, 0, -10), Vector3.New(10, 10, 10)))"),
        "");
    // In Lua 0/0 is not a number and 1/0 is infinite. The calls cover a bad length, a bad place, a
    // bad turning time and a bad swipe.
    for (const char* call : {"rig:DoTimeSwipePos(Vector3.New(1, 2, 3), 0/0, false)",
                             "rig:DoTimeSwipePos(Vector3.New(0/0, 2, 3), 1, false)",
                             "rig:DoCameraTimeRotate(10, 20, 0/0, false)", "rig:Swipe(1/0, 0)"}) {
        EXPECT_THAT(ui.Run(call), testing::HasSubstr("finite")) << call;
    }
    // Some frames are stepped so that a move which had been started in spite of the error would
    // show.
    test::StepFrames(3);
    EXPECT_FALSE(rig->IsSwiping());
    EXPECT_FALSE(rig->IsRotating());
    EXPECT_EQ(rig->GetTransform()->GetPosition(), Vector3(0, 0, 0));
}

// ListenClickGround returns the rig's whole set of listeners. Taking one away or adding one
// through that value changes what the rig itself calls.
TEST(GesturesFromLua, ListeningToTheGroundGivesBackAllItsListeners) {
    test::Ui ui;
    ui.Define("rig", R"({"name": "Rig", "UISceneCameraFollow": {}})");
    ui.Show("{}");
    auto* rig = ui.Instantiate("rig")->GetCom<RGUIUISceneCameraFollow>();
    ASSERT_EQ(
        ui.Run(R"(rig = OrvelEngine.GameObject.Find("GameRoot/UILayer/Rig"):GetComponent(typeof(UISceneCameraFollow))
        heard = {}
        local function first(hit) heard[#heard + 1] = "first " .. math.floor(hit.point.z + 0.5) end
        local function second(hit) heard[#heard + 1] = "second" end
        rig:ListenClickGround(first)
        combined = rig:ListenClickGround(second)
        combined = combined - second)"),
        "");
    ASSERT_EQ(ui.Eval("combined ~= nil"), "true");
    // The event is raised by hand with a made-up hit at z = 7, so no ground or click is needed.
    // The first listener rounds that to 7, and the second has been taken away.
    rig->clickGroundEvent(RRaycastHit{{0, 0, 7}, nullptr, 7});
    EXPECT_EQ(ui.Eval("table.concat(heard, ', ')"), "first 7");
    // The value kept from before still leads to the rig's event, so the new listener is heard
    // after the first.
    ASSERT_EQ(ui.Run("heard = {}; combined:AddListener(function() heard[#heard + 1] = 'third' end)"), "");
    rig->clickGroundEvent(RRaycastHit{{0, 0, 7}, nullptr, 7});
    EXPECT_EQ(ui.Eval("table.concat(heard, ', ')"), "first 7, third");
}

}  // namespace
}  // namespace skiff
