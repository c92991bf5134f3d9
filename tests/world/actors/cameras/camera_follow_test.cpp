#include "world/actors/cameras/camera_follow.h"

#include <gmock/gmock.h>

#include "gameplay/game_layers.h"
#include "host/loop/time.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "host/tween/tweens.h"
#include "object/node_tree.h"
#include "platform/bridge.h"
#include "support/frames.h"
#include "support/game/object_world.h"
#include "support/game/ui.h"
#include "support/math_matchers.h"

namespace skiff {
namespace {

using test::IsNear;

/// Degrees of turn for a swipe unit.
constexpr float kSwipeDegrees = 0.1f;

/// A rig that smooths nothing away, with its camera below it, and a target; no main camera, so it follows only while
/// told to anyway.
class Follow : public testing::Test {
protected:
    Follow() {
        WebGLBridge::GameLayers = {
            0, GameLayers::GetClickable(), GameLayers::GetWalkable(), GameLayers::GetWaterSurface(), -1, -1, -1};
        RGUINode* rig = world.Build(R"({"name": "Rig", "CameraFollow": {"minDistance": 3, "maxDistance": 20,
            "minPitchAngle": 10, "maxPitchAngle": 80, "originAngle": [30, 0], "rotationSmoothing": 1000,
            "zoomSmoothing": 1000, "fieldOfView": 60}, "children": [{"name": "Eye", "Camera": {}}]})",
                                    Layer());
        follow = rig->GetCom<RGUICameraFollow>();
        hero = world.Build(R"({"name": "Hero"})", Layer())->transform;
        follow->isNeedAwlays = true;
        follow->SetTarget(hero);
    }
    ~Follow() override { WebGLBridge::GameLayers = {}; }

    RGUINode* Layer() const { return world.GetLayer("SceneObjLayer"); }
    host::Transform& Rig() const { return *follow->GetTransform(); }
    Vector3 Offset() const { return Rig().GetPosition() - follow->GetFocalPoint()->GetPosition(); }

    test::ObjectWorld world;
    RGUICameraFollow* follow = nullptr;
    host::Transform* hero = nullptr;
};

TEST_F(Follow, TheRigOrbitsAtItsDistanceAndLooksAtTheFocalPoint) {
    hero->SetPosition({5, 0, 5});
    test::StepFrames(1);
    EXPECT_THAT(follow->GetFocalPoint()->GetPosition(), IsNear(Vector3(5, 0, 5)));
    EXPECT_EQ(follow->GetFocalPoint()->GetGameObject()->GetName(), "CamerafocalPoint");
    EXPECT_THAT(Offset(), IsNear(Vector3(0, 6, -10.3923f)));
    EXPECT_THAT(Rig().GetForward(), IsNear(Normalized(-Offset())));
    RGUICameraFollow::InspectorInfo shown;
    follow->GetInspectorInfo(shown);
    EXPECT_EQ(std::tuple(shown.minDistance, shown.maxPitchAngle, shown.originAngle, shown.focalPoint),
              std::tuple(3.0f, 80.0f, Vector2(30, 0), follow->GetFocalPoint()));

    // A long frame does not overshoot the zoom: the smoothing fraction is at most the whole way.
    follow->SetDistance(6);
    test::StepFrames(1);
    EXPECT_NEAR(Magnitude(Offset()), 6, 1e-3f);
    test::StepFrames(1);
    EXPECT_NEAR(Magnitude(Offset()), 6, 1e-3f);
}

TEST_F(Follow, OnAHillHigherThanTheOrbitTheRigStaysAboveTheGroundAndRaysOnlyWhenItMoves) {
    world.Build(R"({"name": "Hill", "layer": "Walkable", "RBoxCollider": {"size": [100, 20, 100]}})", Layer());
    test::StepFrames(2);
    EXPECT_NEAR(Rig().GetPosition().y, 10 + RGUICameraFollow::kLiftAboveGround, 1e-3f);

    const int tests = follow->GetGroundTestCount();
    test::StepFrames(5);
    EXPECT_EQ(follow->GetGroundTestCount(), tests);
    follow->MoveToTarget();
    test::StepFrames(1);
    EXPECT_EQ(follow->GetGroundTestCount(), tests + 1);
    hero->SetPosition({1, 0, 0});
    test::StepFrames(1);
    EXPECT_EQ(follow->GetGroundTestCount(), tests + 2);
    // Each step is measured from the step before: a rig that creeps less than the tolerance a frame casts no ray.
    for (const float x : {1.000006f, 1.000012f, 1.000018f}) {
        hero->SetPosition({x, 0, 0});
        test::StepFrames(1);
    }
    EXPECT_EQ(follow->GetGroundTestCount(), tests + 2);
}

TEST_F(Follow, WithoutAMainCameraItNeitherTurnsNorFollowsUnlessToldTo) {
    follow->isNeedAwlays = false;
    const Vector3 before = Rig().GetPosition();
    hero->SetPosition({9, 0, 9});
    follow->NeedSwipeY = true;
    follow->NeedSwipeRotY = 90;
    test::StepFrames(5);
    EXPECT_EQ(Rig().GetPosition(), before);
    EXPECT_EQ(follow->GetAngle().y, 0);
}

TEST_F(Follow, AYawSwingFrom350To10GoesUpThrough360) {
    follow->ChangeAngle(30, 350);
    follow->NeedSwipeY = true;
    follow->NeedSwipeRotY = 10;
    follow->SwipeSpeedY = 600;  // a degree a frame
    std::vector<float> yaws;
    for (int frame = 0; frame < 40 && follow->NeedSwipeY; ++frame) {
        test::StepFrames(1);
        yaws.push_back(follow->GetAngle().y);
    }
    EXPECT_FALSE(follow->NeedSwipeY);
    EXPECT_EQ(follow->GetAngle().y, 10);
    EXPECT_NEAR(yaws.front(), 351, 1e-3f);
    EXPECT_GT(*std::max_element(yaws.begin(), yaws.end()), 358.5f);
    EXPECT_EQ(yaws.size(), 20u);
}

// A timed pitch swing and a timed zoom step towards their ends at their speeds and stop there. A pitch of 0 or below is
// never taken, so a swing towards one stands still; each zoom step tells the distance's listener twice.
TEST_F(Follow, TimedPitchSwingsAndZoomsStepToTheirEndsAndStop) {
    follow->NeedSwipeX = true;
    follow->NeedSwipeRotX = 33.5f;
    follow->SwipeSpeedX = 1200;  // two degrees a frame
    test::StepFrames(1);
    EXPECT_NEAR(follow->GetAngle().x, 32, 1e-4f);
    test::StepFrames(1);
    EXPECT_EQ(follow->GetAngle().x, 33.5f);
    EXPECT_FALSE(follow->NeedSwipeX);

    follow->ChangeAngle(1, 0);
    follow->NeedSwipeX = true;
    follow->NeedSwipeRotX = -5;
    test::StepFrames(3);
    EXPECT_EQ(follow->GetAngle().x, 1);
    EXPECT_TRUE(follow->NeedSwipeX);
    follow->NeedSwipeX = false;

    std::vector<float> heard;
    follow->SetDistanceChangeCallback([&] { heard.push_back(follow->GetDistance()); });
    follow->NeedSwipeDis = true;
    follow->NeedSwipeDisValue = 13.5f;
    follow->SwipeSpeedDis = 600;  // a unit a frame
    test::StepFrames(3);
    EXPECT_THAT(heard, testing::ElementsAre(13, 13, 13.5f, 13.5f));
    EXPECT_FALSE(follow->NeedSwipeDis);
}

TEST_F(Follow, AtTheLeastPitchASwipeZoomsWhileThereIsRoomAndAPinchTellsTwice) {
    follow->ChangeAngle(10, 0);
    follow->SetDistance(10);
    follow->Swipe(0, 1);
    EXPECT_NEAR(follow->GetDistance(), 9.94f, 1e-5f);
    EXPECT_EQ(follow->GetAngle().x, 10);

    follow->SetDistance(3.005f);
    follow->Swipe(0, 1);
    EXPECT_EQ(follow->GetDistance(), 3.005f);
    EXPECT_EQ(follow->GetAngle().x, 10);

    std::vector<float> heard;
    follow->SetDistanceChangeCallback([&] { heard.push_back(follow->GetDistance()); });
    follow->SetDistance(19);
    follow->Pinch(-100);
    EXPECT_THAT(heard, testing::ElementsAre(19, 22, 20));

    // A script may set the bounds crossed: the lower one is tested first, so a pinch above both takes the upper one.
    follow->SetMaxDistance(2);
    heard.clear();
    follow->Pinch(1);
    EXPECT_THAT(heard, testing::ElementsAre(19.97f, 2));
}

TEST_F(Follow, SwipesAndTimedSwingsKeepThePitchInsideItsLimits) {
    follow->Swipe(100, -1000);
    EXPECT_EQ(follow->GetAngle().x, 80);
    EXPECT_EQ(follow->GetAngle().y, 10);
    follow->SetAllowRotation(false);
    follow->Swipe(100, 1000);
    EXPECT_EQ(follow->GetAngle(), Vector2(80, 10));
}

TEST_F(Follow, TheAutomaticTurnWaitsBeforeReversingForASmallChangeOfSide) {
    follow->ChangeAngle(30, 90);
    test::StepFrames(1);
    follow->autoRotation = true;
    follow->SetAutoRotationSpeedX(600);
    test::StepFrames(3);
    const float turned = follow->GetAngle().y;
    EXPECT_LT(turned, 90);

    // The target turns about: it now sees the rig on its other side, at nearly the same place along it.
    hero->SetEulerAngles({0, 180, 0});
    test::StepSeconds(1.4);
    EXPECT_EQ(follow->GetAngle().y, turned);
    test::StepSeconds(0.2);
    EXPECT_GT(follow->GetAngle().y, turned);
}

TEST_F(Follow, TheRampGivesTheAutomaticTurnItsSpeedByTheAngleBetweenFacingAndCameraLine) {
    // The rig stands square to the target's facing: 90 degrees apart.
    struct Case {
        int begin, end;
        float step, normal, speed;
    };
    for (const Case& c : {
             Case{80, 100, 7, 50, 7},  // inside the band
             Case{0, 60, 10, 40, 25},  // 10 + 30 * (90 - 60) / 60
             Case{0, 30, 10, 40, 40},  // capped at the normal speed
             Case{0, 0, 100, 99, 11},  // an end of 0 counts as 1 on both sides: 100 - 1 * (90 - 1) / 1
         }) {
        SCOPED_TRACE(testing::Message() << c.begin << ".." << c.end);
        follow->autoRotation = false;
        follow->ChangeAngle(30, 90);
        test::StepFrames(1);
        follow->autoSpeedRotation = true;
        follow->SetChangeSpeedRotation(c.begin, c.end, c.step, c.normal);
        follow->autoRotation = true;
        test::StepFrames(1);
        // The rig is on the target's left, so the turn goes towards lower yaw.
        const float swiped = (90 - follow->GetAngle().y) / kSwipeDegrees;
        EXPECT_NEAR(swiped / host::Time::GetDeltaTime(), c.speed, 0.01f);
    }
}

TEST_F(Follow, FieldOfViewTweensOntoTheCamera) {
    host::Camera* camera = follow->GetNode()->FindChildNodeByPath("Eye")->GetGameObject()->GetComponent<host::Camera>();
    follow->DOFieldOfView(30, 1);
    // Nothing kills it by the rig itself; it dies with the rig's node.
    EXPECT_FALSE(host::Tweens::IsTweening(static_cast<const void*>(follow)));
    test::StepSeconds(0.5);
    EXPECT_GT(camera->GetFieldOfView(), 30);
    EXPECT_LT(camera->GetFieldOfView(), 60);
    test::StepSeconds(0.6);
    EXPECT_EQ(camera->GetFieldOfView(), 30);
    EXPECT_EQ(follow->GetFieldOfView(), 30);

    // A tween to the rig's own value still brings a camera that was turned elsewhere back to it.
    camera->SetFieldOfView(50);
    follow->DOFieldOfView(30, 0.2f);
    test::StepSeconds(0.3);
    EXPECT_EQ(camera->GetFieldOfView(), 30);
}

// A new target places the focal point with the offset turned with the target; the late step puts it back along the
// world axes, and `SyncImmediate` does both at once. Switched off, the rig gives its camera the free pose.
TEST_F(Follow, TheOffsetTurnsWithTheTargetOnlyWhenItIsSetAndTheRigLetsItsCameraGoWhenOff) {
    follow->SetTargetOffset({0, 0, 2});
    hero->SetPositionAndRotation({4, 0, 0}, Quaternion::Euler(0, 90, 0));
    follow->SetTarget(hero);
    EXPECT_THAT(follow->GetFocalPoint()->GetPosition(), IsNear(Vector3(0, 0, 0))) << "the same target again";
    follow->MoveToTarget();
    EXPECT_THAT(follow->GetFocalPoint()->GetPosition(), IsNear(Vector3(6, 0, 0)));
    test::StepFrames(1);
    EXPECT_THAT(follow->GetFocalPoint()->GetPosition(), IsNear(Vector3(4, 0, 2)));

    hero->SetPosition({8, 0, 0});
    follow->SyncImmediate();
    EXPECT_THAT(follow->GetFocalPoint()->GetPosition(), IsNear(Vector3(8, 0, 2)));
    EXPECT_THAT(Offset(), IsNear(Vector3(0, 6, -10.3923f)));

    host::Transform* eye = Rig().Find("Eye");
    ASSERT_NE(eye, nullptr);
    follow->autoRotation = true;
    follow->node->SetGoActive(false);
    EXPECT_THAT(eye->GetLocalPosition(), IsNear(Vector3(0, 0, -3)));
    EXPECT_FALSE(follow->autoRotation);
}

// A slowly smoothed rig lags behind a new angle until it is told to take it at once; a rig that forgets its focal
// point leaves the point where it was and stops following.
TEST_F(Follow, ASyncedRotationHasNoLagAndAClearedFocalPointIsLeftAlone) {
    RGUINode* rig = world.Build(R"({"name": "SlowRig", "CameraFollow": {"originAngle": [30, 0],
        "minPitchAngle": 10, "maxPitchAngle": 80, "rotationSmoothing": 1}})",
                                Layer());
    auto* slow = rig->GetCom<RGUICameraFollow>();
    slow->isNeedAwlays = true;
    slow->SetTarget(hero);
    test::StepFrames(1);
    const auto offset = [&] { return slow->GetTransform()->GetPosition() - slow->GetFocalPoint()->GetPosition(); };
    EXPECT_THAT(offset(), IsNear(Vector3(0, 6, -10.3923f)));

    slow->ChangeAngle(30, 90);
    test::StepFrames(1);
    EXPECT_LT(offset().x, -0.01f);
    EXPECT_LT(offset().z, -10) << "the turn has hardly begun";
    slow->SyncRotation();
    test::StepFrames(1);
    EXPECT_THAT(offset(), IsNear(Vector3(-10.3923f, 6, 0)));

    host::Transform* point = slow->GetFocalPoint();
    const Handle<RGUINode> pointNode = RGUINodeTree::GetNodeInGo(point->GetGameObject());
    const Vector3 rigPlace = slow->GetTransform()->GetPosition();
    slow->ClearFocalPoint();
    hero->SetPosition({5, 0, 5});
    test::StepFrames(2);
    world.Drain();
    EXPECT_EQ(slow->GetFocalPoint(), nullptr);
    ASSERT_TRUE(pointNode) << "a cleared focal point is not destroyed";
    EXPECT_THAT(point->GetPosition(), IsNear(Vector3(0, 0, 0)));
    EXPECT_THAT(slow->GetTransform()->GetPosition(), IsNear(rigPlace));
}

TEST_F(Follow, FocalPointsAndTargetsThatOthersDestroyAreForgotten) {
    const Handle<RGUINode> made = RGUINodeTree::GetNodeInGo(follow->GetFocalPoint()->GetGameObject());
    RGUINode* given = world.Build(R"({"name": "Given"})", Layer());
    follow->CreateFocalPoint(given->GetGameObject());
    EXPECT_EQ(follow->GetFocalPoint(), given->transform);
    world.Drain();
    EXPECT_FALSE(made) << "the focal point that the rig made was not destroyed with its replacement";
    // Given again, it is the one in use, not one to replace.
    const Handle<RGUINode> givenNode = given;
    follow->CreateFocalPoint(given->GetGameObject());
    world.Drain();
    ASSERT_TRUE(givenNode) << "the focal point given a second time was destroyed";
    EXPECT_EQ(follow->GetFocalPoint(), given->transform);

    RGUIGameObjects::Destroy(given->GetGameObject());
    world.Drain();
    EXPECT_EQ(follow->GetFocalPoint(), nullptr);
    RGUIGameObjects::Destroy(hero->GetGameObject());
    world.Drain();
    EXPECT_EQ(follow->GetTarget(), nullptr);
    test::StepFrames(2);

    // Destroying the rig destroys the focal point that it was given.
    RGUINode* last = world.Build(R"({"name": "Last"})", Layer());
    const Handle<RGUINode> lastNode = last;
    follow->CreateFocalPoint(last->GetGameObject());
    RGUIGameObjects::Destroy(follow->GetGameObject());
    world.Drain();
    EXPECT_FALSE(lastNode);
}

TEST(FollowFromLua, ASwipeTakesUpToThreeNumbersOfItsOwnAndUsesNoneAndANumberNotFiniteIsRefused) {
    test::Ui ui;
    ui.Define("rig", R"({"name": "Rig", "CameraFollow": {"originAngle": [30, 0], "rotationSensitivity": [1, 2],
        "minPitchAngle": 10, "maxPitchAngle": 80}})");
    ui.Show("{}");
    const auto* follow = ui.Instantiate("rig")->GetCom<RGUICameraFollow>();
    ASSERT_EQ(ui.Run(R"(
        local follow = OrvelEngine.GameObject.Find("GameRoot/UILayer/Rig"):GetComponent(typeof(CameraFollow))
        follow:Swipe(5, 0)
        follow:Swipe(5, 0, 1)
        follow:Swipe(5, 0, 1, 2)
        follow:Swipe(5, 0, 1, 2, 3))"),
              "");
    EXPECT_FLOAT_EQ(follow->GetAngle().y, 4 * 0.1f * 2 * 5);
    EXPECT_EQ(follow->GetAngle().x, 30);

    // A NaN distance would put the rig, and the view of its camera, nowhere.
    EXPECT_THAT(ui.Run(R"(OrvelEngine.GameObject.Find("GameRoot/UILayer/Rig"):GetComponent(typeof(CameraFollow))
                              .Distance = 0/0)"),
                testing::HasSubstr("finite"));
    EXPECT_EQ(follow->GetDistance(), 12);
}

TEST(FollowFromLua, TakesItsLimitsSwitchesAndSwingsButGivesNoneBack) {
    test::Ui ui;
    ui.Define("rig", R"({"name": "Rig", "CameraFollow": {"maxDistance": 20}})");
    ui.Show("{}");
    const auto* follow = ui.Instantiate("rig")->GetCom<RGUICameraFollow>();
    ASSERT_EQ(ui.Run(R"(
        follow = OrvelEngine.GameObject.Find("GameRoot/UILayer/Rig"):GetComponent(typeof(CameraFollow))
        follow.MaxDistance, follow.AllowRotation, follow.AllowXRotation, follow.AllowYRotation = 30, true, true, true
        follow.NeedSwipeX, follow.NeedSwipeRotX, follow.SwipeSpeedX = true, 40, 5
        follow.NeedSwipeY, follow.NeedSwipeRotY, follow.SwipeSpeedY = true, 90, 6
        follow.NeedSwipeDis, follow.NeedSwipeDisValue, follow.SwipeSpeedDis = true, 8, 7)"),
              "");
    const CameraFollowItem& item = follow->GetItem();
    EXPECT_EQ(item.maxDistance, 30);
    EXPECT_TRUE(item.isAllowRotation && item.isAllowXRotation && item.isAllowYRotation);
    EXPECT_TRUE(follow->NeedSwipeX && follow->NeedSwipeY && follow->NeedSwipeDis);
    EXPECT_EQ(std::vector({follow->NeedSwipeRotX, follow->SwipeSpeedX, follow->NeedSwipeRotY, follow->SwipeSpeedY,
                           follow->NeedSwipeDisValue, follow->SwipeSpeedDis}),
              std::vector<float>({40, 5, 90, 6, 8, 7}));
    for (const char* read : {"MaxDistance", "AllowRotation", "AllowXRotation", "AllowYRotation", "NeedSwipeX",
                             "NeedSwipeRotX", "SwipeSpeedX", "NeedSwipeY", "NeedSwipeRotY", "SwipeSpeedY",
                             "NeedSwipeDis", "NeedSwipeDisValue", "SwipeSpeedDis"})
        EXPECT_EQ(ui.Eval(std::string("follow.") + read), "nil") << read;
    // Those that the scripts read back still give their values.
    EXPECT_EQ(ui.Eval("follow.Distance"), "12");
}

}  // namespace
}  // namespace skiff
