/*
 * Moves and turns objects along walkable ground and checks where they end up and what their
 * callbacks hear. The first group steps real frames with a mover that looks for ground and water
 * below it on every placement. The second group uses a mover bound to a fixed plane, whose moves
 * advance by the fixed time step, so a test can drive them by calling its update directly. Both
 * report the end of a move or turn through a callback with a number, 1 for arrival. Time scale,
 * fixed step and layer names are shared by the whole process, so a test that changes them has to
 * put them back.
 */
#include "world/actors/follow/movers.h"

#include <gmock/gmock.h>

#include "host/base/format.h"
#include "host/loop/time.h"
#include "host/scene/layers.h"
#include "host/scene/transform.h"
#include "object/node_objects.h"
#include "support/frames.h"
#include "support/game/object_world.h"
#include "support/math_matchers.h"

namespace skiff {
namespace {

using test::IsNear;

/// Flat walkable ground with its top at y = 0 from x = -50 to 20, a slope rising from x = 20, and a bridge at y = 2
/// over x = -10 to -5.
constexpr std::string_view kGround = R"({"name": "Ground", "children": [
    {"name": "Flat", "layer": "Walkable", "Transform": {"position": [-15, -1, 0]}, "RBoxCollider": {"size": [70, 2, 100]}},
    {"name": "Bridge", "layer": "Walkable", "Transform": {"position": [-7.5, 1.9, 0]}, "RBoxCollider": {"size": [5, 0.2, 100]}},
    {"name": "Slope", "layer": "Walkable", "Transform": {"position": [40, 0, 0], "eulerAngles": [0, 0, 45]},
     "RBoxCollider": {"size": [28.28427, 28.28427, 100]}}]})";

// One mover on the ground described above, with the number from each end of a move collected in
// the order it was told.
class Movers : public testing::Test {
protected:
    Movers() {
        // The ground has to exist before the mover is placed below, or that placement would find
        // nothing to stand on.
        ground = world.Build(kGround, world.GetLayer("SceneObjLayer"));
        mover = world.Build(R"({"name": "Dinghy", "MoveableObject": {}})", world.GetLayer("SceneObjLayer"))
                    ->GetCom<RGUIMoveableObject>();
        mover->SetMoveCallback([this](int end) { ends.push_back(end); });
        mover->SetPosition({0, 0, 0});
    }
    // The time scale outlives the fixture, so it is reset here, where it happens even if a test
    // stops early.
    ~Movers() override { host::Time::SetTimeScale(1); }

    Vector3 Position() const { return mover->GetTransform()->GetPosition(); }
    // The limit keeps a mover that never arrives from hanging the run. Reaching it is no failure
    // in itself, so the checks after the call must notice.
    void StepUntilArrived(int most = 2000) {
        for (int frame = 0; frame < most && mover->IsMoving(); ++frame) test::StepFrames(1);
    }
    // The box is 0.2 thick and placed by its centre, hence the 0.1: a top of 0.6 puts the centre
    // at 0.5. It reaches from -5 to 5 along x and z, so the mover has to stay within that.
    RGUINode* AddWater(float top) {
        return world.Build(Format(R"({{"layer": "Water", "Transform": {{"position": [0, {0}, 0]}},
            "RBoxCollider": {{"size": [10, 0.2, 10]}}}})",
                                  top - 0.1f),
                           world.GetLayer("SceneObjLayer"));
    }

    test::ObjectWorld world;
    RGUINode* ground = nullptr;
    RGUIMoveableObject* mover = nullptr;
    std::vector<int> ends;
};

TEST_F(Movers, AMoveTakesItsTimeInUnscaledTimeAndEndsOnTheGround) {
    host::Time::SetTimeScale(0.25f);
    mover->MoveTo({4, 5, 0}, 2);
    test::StepFrames(1);
    // One frame of 1/60 second at speed 2. Were the time scale of 0.25 applied, x would be a
    // quarter of this.
    EXPECT_NEAR(Position().x, 2.0f / 60, 1e-4f);
    // The goal's height of 5 is ignored, as the ground decides the height.
    EXPECT_EQ(Position().y, 0);
    int frames = 1;
    for (; mover->IsMoving() && frames < 1000; ++frames) test::StepFrames(1);
    // 4 units at speed 2 take 2 seconds, about 120 frames, with two frames of tolerance for the
    // first and last step.
    EXPECT_NEAR(frames / 60.0f, 2, 2.0f / 60);
    EXPECT_THAT(Position(), IsNear(Vector3(4, 0, 0)));
    EXPECT_THAT(ends, testing::ElementsAre(1));

    mover->StopMove();
    // A stop tells the callback 0 even when no move is under way, so a listener must not take each
    // call for the end of a move it started.
    EXPECT_THAT(ends, testing::ElementsAre(1, 0));
}

TEST_F(Movers, ItWalksUpASlopeAndOverABridgeOnTheHighestGround) {
    mover->MoveTo({30, 0, 0}, 60);
    StepUntilArrived();
    // The slope is a square box of side 28.28427 turned by 45 degrees, so its half diagonal is 20.
    // Its edge rises from (20, 0) to (40, 20), which gives a height of 10 at x = 30.
    EXPECT_NEAR(Position().y, 10, 1e-3f);
    mover->MoveTo({-7, 0, 0}, 60);
    StepUntilArrived();
    // The bridge's top is 1.9 + 0.1 = 2 and the flat ground below it is at 0; the higher of the
    // two counts.
    EXPECT_NEAR(Position().y, 2, 1e-3f);
    EXPECT_NEAR(mover->Height(8, {-7, 0, 0}), 2, 1e-3f);
    // Finding nothing gives minus infinity, not 0, which is a real ground height here.
    EXPECT_EQ(mover->Height(4, {-7, 0, 0}), -std::numeric_limits<float>::infinity());
}

TEST_F(Movers, TheOffsetIsAddedOnceAndDoesNotClimbWhereThereIsNoGround) {
    mover->SetOffset({0, 0.5f, 0});
    // The second call replaces the first. Adding to it would put the object at 1 instead of 0.5.
    mover->SetOffset({0, 0.5f, 0});
    EXPECT_THAT(Position(), IsNear(Vector3(0, 0.5f, 0)));
    mover->MoveTo({3, 0, 0}, 6);
    StepUntilArrived();
    EXPECT_THAT(Position(), IsNear(Vector3(3, 0.5f, 0)));

    // Off the ground's edge the height stays, and steps do not pile the offset up.
    mover->SetPosition({0, 0, 60});
    // The ground ends at z = 50, so at 60 nothing is below the object.
    const float height = Position().y;
    mover->MoveTo({0, 0, 70}, 6);
    test::StepFrames(3);
    EXPECT_NEAR(Position().y, height, 1e-4f) << "on the way";
    StepUntilArrived();
    EXPECT_NEAR(Position().y, height, 1e-4f);
    EXPECT_NEAR(Position().x, 0, 1e-4f);

    // A free walk is checked twice in a row, since an offset added at each arrival would show as 1
    // after the second move.
    mover->isWalkFree = true;
    mover->SetPosition({0, 0, 0});
    mover->MoveTo({2, 0, 0}, 6);
    StepUntilArrived();
    EXPECT_NEAR(Position().y, 0.5f, 1e-4f) << "a free walk keeps its height at arrival";
    mover->MoveTo({4, 0, 0}, 6);
    StepUntilArrived();
    EXPECT_NEAR(Position().y, 0.5f, 1e-4f) << "a free walk adds no offset";
}

TEST_F(Movers, WhereNoGroundIsHitKeepingTheHeightHoldsTheNodesOwnHeight) {
    mover->SetOffset({0, 0.5f, 0});
    mover->SetPosition({0, 3, 60});
    // The given height of 3 plus the offset of 0.5.
    EXPECT_NEAR(Position().y, 3.5f, 1e-4f) << "not kept: the given height stays";

    mover->SetIsKeepGroundH(true);
    mover->SetPosition({0, 7, 60});
    // The node already stands at 3.5 with its offset included, so the offset is not added again,
    // which would give 4.
    EXPECT_NEAR(Position().y, 3.5f, 1e-4f) << "kept: the node's height, not the given one";
    mover->MoveTo({0, 9, 62}, 6);
    test::StepFrames(3);
    EXPECT_NEAR(Position().y, 3.5f, 1e-4f) << "on the way";
    StepUntilArrived();
    EXPECT_THAT(Position(), IsNear(Vector3(0, 3.5f, 62)));

    mover->SetPosition({0, 7, 0});
    EXPECT_NEAR(Position().y, 0.5f, 1e-4f) << "ground that is hit wins";
}

TEST_F(Movers, TheGroundIsLookedForOnTheLayerNamedWalkableAsItIsNamedNow) {
    // Moved to another number with its ground, the name takes the ground along; the old number finds nothing.
    const int walkable = host::Layers::NameToLayer("Walkable");
    constexpr int kFreeLayer = 30;
    // A layer already in use would lose its name below, so the test stops if 30 is taken.
    ASSERT_TRUE(host::Layers::LayerToName(kFreeLayer).empty());
    // The old name is cleared first, so that two layers never carry it at once and the lookup has
    // a single answer.
    host::Layers::SetName(walkable, "");
    host::Layers::SetName(kFreeLayer, "Walkable");
    ground->FindChildNodeByPath("Flat")->GetGameObject()->SetLayer(kFreeLayer);
    mover->SetPosition({0, 5, 0});
    // The height is kept in a variable so the name can be taken away again before anything is
    // checked.
    const float height = Position().y;
    host::Layers::SetName(kFreeLayer, "");
    EXPECT_NEAR(height, 0, 1e-4f);

    // With no layer of that name, no layer is asked (a shift by the lookup's -1 would ask the last one), and the given
    // height stays.
    ground->FindChildNodeByPath("Flat")->GetGameObject()->SetLayer(host::Layers::kCount - 1);
    mover->SetPosition({0, 5, 0});
    const float unnamedHeight = Position().y;
    // Layer names are shared, and later tests look for their ground by this one, so it is given
    // back before the check.
    host::Layers::SetName(walkable, "Walkable");
    EXPECT_NEAR(unnamedHeight, 5, 1e-4f);
}

TEST_F(Movers, ShallowWaterKeepsItOnTheGroundAndDeepWaterFloatsIt) {
    std::vector<bool> entered;
    mover->SetEnterWaterCallBack([&](bool isIn) { entered.push_back(isIn); });
    // Setting the callback tells it the present state at once, here out of the water.
    EXPECT_THAT(entered, testing::ElementsAre(false));
    mover->SetWaterHeight(0.5f);
    RGUINode* shallow = AddWater(0.3f);
    mover->SetCheckWater(true);
    // The water's top at 0.3 is below the water height of 0.5, so the object stays on the ground.
    EXPECT_NEAR(Position().y, 0, 1e-4f);
    RGUIGameObjects::Destroy(shallow->GetGameObject());
    // The shallow water has to be gone before the deep water is added, or both would lie under the
    // next placement.
    world.Drain();

    AddWater(0.6f);
    mover->SetPosition({0, 0, 0});
    mover->SetPosition({1, 0, 0});
    EXPECT_NEAR(Position().y, 0.6f, 1e-4f);
    // Two placements in water 0.6 deep bring one call: the callback hears changes, not each
    // placement.
    EXPECT_THAT(entered, testing::ElementsAre(false, true));
}

TEST_F(Movers, AWaterCallbackThatPlacesTheObjectAgainIsToldOnce) {
    // The state is taken before the callback hears it: placing the object from the callback finds no change.
    std::vector<bool> entered;
    mover->SetCheckWater(true);
    mover->SetWaterHeight(0.5f);
    mover->SetEnterWaterCallBack([&](bool isIn) {
        entered.push_back(isIn);
        // The bound ends the recursion if each placement were told again; the list would then grow
        // to ten instead of two.
        if (entered.size() < 10) mover->SetPosition({1, 0, 0});
    });
    AddWater(0.6f);
    mover->SetPosition({0, 0, 0});
    EXPECT_THAT(entered, testing::ElementsAre(false, true));
    EXPECT_NEAR(Position().y, 0.6f, 1e-4f);
}

TEST_F(Movers, WithoutGroundFixingItMovesIn3D) {
    // With this set, the goal's height counts and no ground is looked for.
    mover->ignoreFixGroundHeight = true;
    mover->MoveTo({0, 6, 8}, 50);
    StepUntilArrived();
    EXPECT_THAT(Position(), IsNear(Vector3(0, 6, 8)));
}

TEST_F(Movers, TurnsFaceAlongTheGroundAndATurnOntoItsOwnPlaceDoesNothing) {
    std::vector<int> turns;
    mover->SetRotateCallback([&](int end) { turns.push_back(end); });
    mover->RotateTo({5, 9, 0}, 30);
    for (int frame = 0; frame < 200 && mover->IsRotating(); ++frame) test::StepFrames(1);
    // The point's height of 9 is left out of the direction, so the object turns without tilting.
    EXPECT_THAT(mover->GetTransform()->GetForward(), IsNear(Vector3(1, 0, 0)));
    EXPECT_THAT(turns, testing::ElementsAre(1));
    mover->RotateTo({0, 3, 0}, 30);
    // The point is straight above the object, which leaves no direction along the ground to turn
    // to, so no turn begins.
    EXPECT_FALSE(mover->IsRotating());
}

TEST_F(Movers, TheBridgeGivesAnObjectAMoverAndTakesItAway) {
    RGUINode* boat = world.Build(R"({"name": "Boat"})", world.GetLayer("SceneObjLayer"));
    RGUIMoveableObject::AddTo(boat->GetGameObject());
    RGUIMoveableObject* added = boat->GetCom<RGUIMoveableObject>();
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->IsActiveAndEnabled());
    RGUIMoveableObject::AddTo(boat->GetGameObject());
    // Adding a second time keeps the mover that is there, along with its callbacks.
    EXPECT_EQ(boat->GetCom<RGUIMoveableObject>(), added);

    // A move under way when the mover is taken away is gone with it, also once the object is given a mover again.
    int ends = 0;
    added->SetMoveCallback([&](int) { ++ends; });
    added->MoveTo({5, 0, 0}, 100);
    RGUIMoveableObject::RemoveFrom(boat->GetGameObject());
    // Taking the mover away disables it and does not destroy it, which is why the pointer can
    // still be used and the same mover is enabled again below.
    EXPECT_FALSE(added->IsEnabled());
    test::StepFrames(3);
    EXPECT_EQ(boat->transform->GetPosition(), Vector3());
    RGUIMoveableObject::AddTo(boat->GetGameObject());
    EXPECT_TRUE(added->IsActiveAndEnabled());
    test::StepFrames(3);
    EXPECT_EQ(boat->transform->GetPosition(), Vector3());
    // The dropped move is told neither as an arrival nor as a stop, so a caller waiting for the
    // callback would not hear from it.
    EXPECT_EQ(ends, 0);
    RGUIMoveableObject::AddTo(nullptr);
    RGUIMoveableObject::RemoveFrom(nullptr);
}

TEST(FightSceneMoves, StepByTheFixedStepWhateverTheFrameRate) {
    test::ObjectWorld world;
    RGUIFightSceneObj* mover =
        world.Build(R"({"FightSceneObj": {}})", world.GetLayer("SceneObjLayer"))->GetCom<RGUIFightSceneObj>();
    // The fixed step is shared by the whole process; it is kept here and put back at the end.
    const float step = host::Time::GetFixedDeltaTime();
    host::Time::SetFixedDeltaTime(0.02f);
    std::vector<int> ends;
    mover->SetMoveCallback([&](int end) { ends.push_back(end); });
    mover->SetFixY(1);
    mover->SetPosition({0, 0, 0});
    mover->MoveTo({10, 0, 0}, 5);
    // The duration is worked out when the move begins: 10 units at speed 5.
    EXPECT_EQ(mover->GetCurveAllTime(), 2);
    int frames = 0;
    // The update is called by hand with no frame in between, so the count depends on the fixed
    // step alone: 2 / 0.02 = 100.
    for (; mover->IsMoving() && frames < 500; ++frames) mover->OnUpdate();
    EXPECT_EQ(frames, 100);
    EXPECT_THAT(mover->GetTransform()->GetPosition(), IsNear(Vector3(10, 1, 0)));

    // Nowhere to go, even at no speed: done in the first step, at the plane's height without the offset.
    mover->SetOffset({0, 3, 0});
    mover->MoveTo({10, 0, 0}, 0);
    // No distance at no speed gives a time of 0; a plain division of 0 by 0 would give no number
    // at all.
    EXPECT_EQ(mover->GetCurveAllTime(), 0);
    mover->OnUpdate();
    EXPECT_FALSE(mover->IsMoving());
    EXPECT_THAT(mover->GetTransform()->GetPosition(), IsNear(Vector3(10, 1, 0)));
    EXPECT_THAT(ends, testing::ElementsAre(1, 1));
    host::Time::SetFixedDeltaTime(step);
}

TEST(FightSceneMoves, AnImmediateTurnFacesAtOnceAndAnOffsetWaitsForTheNextPlacement) {
    test::ObjectWorld world;
    RGUIFightSceneObj* mover =
        world.Build(R"({"FightSceneObj": {}})", world.GetLayer("SceneObjLayer"))->GetCom<RGUIFightSceneObj>();
    const host::Transform& transform = *mover->GetTransform();
    std::vector<int> turns;
    mover->SetRotateCallback([&](int end) { turns.push_back(end); });
    mover->SetFixY(1);
    mover->SetPosition({0, 7, 0});
    EXPECT_THAT(transform.GetPosition(), IsNear(Vector3(0, 1, 0))) << "on the plane";

    // Along the ground, whatever the point's height, and told at once.
    mover->RotateTo({0, 5, 4}, 1, true);
    EXPECT_THAT(transform.GetForward(), IsNear(Vector3(0, 0, 1)));
    EXPECT_THAT(turns, testing::ElementsAre(1));
    mover->RotateTo({-3, 0, 0}, 30, false);
    // The wait is for the second callback, with a limit of 200 frames in case it never comes.
    for (int frame = 0; frame < 200 && turns.size() < 2; ++frame) test::StepFrames(1);
    EXPECT_THAT(transform.GetForward(), IsNear(Vector3(-1, 0, 0)));
    EXPECT_THAT(turns, testing::ElementsAre(1, 1));

    // The offset comes with the next placement; setting it only puts the object back on the plane.
    mover->SetOffset({0, 3, 2});
    EXPECT_THAT(transform.GetPosition(), IsNear(Vector3(0, 1, 0)));
    mover->SetPosition({4, 9, 0});
    // The offset goes on top of the plane's height: 1 + 3 = 4 for y and 0 + 2 = 2 for z, while the
    // given height of 9 is dropped.
    EXPECT_THAT(transform.GetPosition(), IsNear(Vector3(4, 4, 2)));
    EXPECT_THAT(mover->GetOffset(), IsNear(Vector3(0, 3, 2)));
}

}  // namespace
}  // namespace skiff
