/*
 * Drives 2D bodies, colliders and contact hooks through small node trees built from JSON, and
 * checks the results on the engine's own fixtures and bodies. SyncTransform takes a node's place
 * to its body, CreateOrUpdateFixtures turns a collider into engine shapes, RPhysics2D::Step moves
 * the bodies, and OnUpdate carries place and turn back to the node. Shapes and places are in units
 * of the root canvas, so its scale is divided out. Bodies2D holds the world and the helpers;
 * Contacts adds a box falling onto a static circle, whose hooks write to shared lists and hear
 * nothing before ListenEvent2D.
 */
#include <gmock/gmock.h>

#include "host/base/format.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "object/node_objects.h"
#include "support/game/object_world.h"
#include "support/log_capture.h"
#include "world/physics/2d/colliders2d.h"
#include "world/physics/2d/collision_hooks.h"
#include "world/physics/2d/rigidbody2d.h"

namespace skiff {
namespace {

namespace p2d = host::physics2d;
using test::ObjectWorld;

// Fifty of these steps make one second, which turns the step counts below into fall times.
constexpr float kStep = 0.02f;

// Shared ground for the 2D tests. The world member is constructed before the constructor's body
// runs, so RPhysics2D::StartUp is called with an object world already in place.
class Bodies2D : public testing::Test {
protected:
    Bodies2D() { RPhysics2D::StartUp(); }

    // An empty path asks the root itself. A path that finds no node gives null, so a test that
    // cannot be sure of the result asserts on it before use.
    template <class T>
    T* Get(RGUINode* root, std::string_view path = "") {
        RGUINode* found = path.empty() ? root : root->FindChildNodeByPath(path);
        return found ? found->GetCom<T>() : nullptr;
    }
    // Finds a node's collider without the caller naming its shape: four kinds are asked for in
    // turn and the first one present is returned as the common base. The path must name an
    // existing node, since the search result is used at once; null means the node has none of
    // these kinds.
    static RGUIRCollider2D* Collider(RGUINode* root, std::string_view path) {
        RGUINode* found = root->FindChildNodeByPath(path);
        for (const ComType kind : {ComType::RBoxCollider2D, ComType::RCapsuleCollider2D, ComType::RCircleCollider2D,
                                   ComType::RPolygonCollider2D}) {
            if (RGUICom* com = found->GetCom(kind)) return static_cast<RGUIRCollider2D*>(com);
        }
        return nullptr;
    }
    static host::Transform& TransformOf(RGUICom* com) { return *com->GetTransform(); }
    /// Gives a transform the lossy scale asked for, whatever lies above it.
    static void SetLossyScale(host::Transform& transform, Vector2 scale) {
        // A lossy scale is the product down the parents, so the local part is a quotient: under a
        // canvas at 0.5, asking for 2 sets a local scale of 4. The scale above must not be 0 on x
        // or y, and it must be settled first, so the canvas is scaled before its children.
        const Vector3 above = transform.GetParent() ? transform.GetParent()->GetLossyScale() : Vector3::One();
        transform.SetLocalScale({scale.x / above.x, scale.y / above.y, 1});
    }
    // The engine fills a fixed buffer and returns how many entries count; the rest are left out.
    // The fixture must be a polygon, as circles are read through GetCircleRadius and
    // GetCircleCenter.
    static std::vector<Vector2> Vertices(p2d::Fixture* fixture) {
        std::array<Vector2, p2d::kMaxPolygonVertices> vertices;
        const int count = p2d::GetVertices(*fixture, vertices);
        return {vertices.begin(), vertices.begin() + count};
    }
    static void Steps(int count) {
        for (int i = 0; i < count; ++i) RPhysics2D::Step(kStep);
    }

    ObjectWorld world;
};

// Looks at x and y alone, so it takes a Vector3 as well as a Vector2; a test that cares about z
// checks it separately.
MATCHER_P2(IsPoint, x, y, "") {
    return std::fabs(arg.x - x) < 1e-3f && std::fabs(arg.y - y) < 1e-3f;
}

TEST_F(Bodies2D, ShapesAreBuiltInTheSpaceOfTheRootCanvas) {
    RGUINode* view = world.Build(R"({"Canvas": {}, "children": [
        {"name": "Box", "RBoxCollider2D": {}},
        {"name": "Capsule", "RCapsuleCollider2D": {"size": [100, 150]}},
        {"name": "Short", "RCapsuleCollider2D": {"size": [100, 90]}},
        {"name": "Polygon", "RPolygonCollider2D": {"offset": [5, 5], "points": [[0, 0], [10, 0], [0, 10]]}}]})");
    SetLossyScale(*view->GetGameObject()->GetTransform(), {0.5f, 0.5f});
    auto* box = Get<RGUIRBoxCollider2D>(view, "Box");
    SetLossyScale(TransformOf(box), {2, 2});
    box->CreateOrUpdateFixtures();
    ASSERT_EQ(box->GetFixtures().size(), 1u);
    // The default box is 100 wide: half of it, 50, times 2 / 0.5 gives 200. With the canvas scale
    // left out, the corner would be at 100.
    EXPECT_THAT(Vertices(box->GetFixtures()[0]), testing::Contains(IsPoint(200, 200)));
    EXPECT_THAT(Vertices(box->GetFixtures()[0]), testing::Contains(IsPoint(-200, -200)));

    // These nodes get the canvas's own scale, so the ratio is 1 and their shapes keep the sizes of
    // their records.
    for (const char* name : {"Capsule", "Short", "Polygon"}) {
        RGUIRCollider2D* collider = Collider(view, name);
        SetLossyScale(TransformOf(collider), {0.5f, 0.5f});
        collider->CreateOrUpdateFixtures();
    }
    const auto capsule = Get<RGUIRCapsuleCollider2D>(view, "Capsule")->GetFixtures();
    ASSERT_EQ(capsule.size(), 3u);
    // Fixture 0 is the box between the ends, 1 and 2 are the end circles. Width 100 gives a radius
    // of 50, and half the height less the radius, 75 - 50 = 25, is both the box's half height and
    // the distance of the circles from the centre.
    EXPECT_THAT(Vertices(capsule[0]), testing::Contains(IsPoint(50, 25)));
    EXPECT_EQ(p2d::GetCircleRadius(*capsule[1]), 50);
    EXPECT_THAT(p2d::GetCircleCenter(*capsule[1]), IsPoint(0, 25));
    EXPECT_THAT(p2d::GetCircleCenter(*capsule[2]), IsPoint(0, -25));
    const auto shortCapsule = Get<RGUIRCapsuleCollider2D>(view, "Short")->GetFixtures();
    // The height of 90 is less than the width of 100, so 45 - 50 leaves nothing between the ends:
    // the box is dropped and both circles sit on the centre.
    ASSERT_EQ(shortCapsule.size(), 2u);
    EXPECT_THAT(p2d::GetCircleCenter(*shortCapsule[0]), IsPoint(0, 0));
    EXPECT_THAT(p2d::GetCircleCenter(*shortCapsule[1]), IsPoint(0, 0));
    const auto polygon = Get<RGUIRPolygonCollider2D>(view, "Polygon")->GetFixtures();
    ASSERT_EQ(polygon.size(), 1u);
    // The offset of (5, 5) is added to each point, so (10, 0) becomes (15, 5). The unordered match
    // leaves the engine free to begin the outline at any vertex.
    EXPECT_THAT(Vertices(polygon[0]), testing::UnorderedElementsAre(IsPoint(5, 5), IsPoint(15, 5), IsPoint(5, 15)));
}

TEST_F(Bodies2D, ACircleOutsideEveryCanvasTakesTheLargerScale) {
    RGUINode* circleNode = world.Build(R"({"RCircleCollider2D": {}})", world.GetLayer("SceneObjLayer"));
    auto* circle = circleNode->GetCom<RGUIRCircleCollider2D>();
    SetLossyScale(TransformOf(circle), {1, 3});
    circle->CreateOrUpdateFixtures();
    // With no canvas above, the divisor is 1 and the lossy scale is used as it is. A circle cannot
    // be stretched, so the larger of 1 and 3 applies all round: the default radius of 50 becomes
    // 150.
    EXPECT_EQ(circle->GetRootCanvasScale(), 1);
    ASSERT_EQ(circle->GetFixtures().size(), 1u);
    EXPECT_FLOAT_EQ(p2d::GetCircleRadius(*circle->GetFixtures()[0]), 150);
}

// A horizontal capsule lies along x. Its sync builds again only when the node's scale really changed, so a width
// changed by hand shows only then.
TEST_F(Bodies2D, AHorizontalCapsuleLiesAlongXAndItsSyncRebuildsOnlyOnARealScaleChange) {
    RGUINode* view = world.Build(R"({"Canvas": {}, "children": [
        {"name": "Capsule", "RCapsuleCollider2D": {"size": [150, 100], "direction": 1}}]})");
    SetLossyScale(*view->GetGameObject()->GetTransform(), {1, 1});
    auto* capsule = Get<RGUIRCapsuleCollider2D>(view, "Capsule");
    capsule->CreateOrUpdateFixtures();
    // Asks for the fixtures anew at each call, because a rebuild puts others in their place and a
    // pointer taken earlier would not show them.
    const auto boxCorner = [&] { return Vertices(capsule->GetFixtures()[0]); };
    ASSERT_EQ(capsule->GetFixtures().size(), 3u);
    // Here the height gives the radius of 50, and the half width left over, 75 - 50 = 25, lies
    // along x.
    EXPECT_THAT(boxCorner(), testing::Contains(IsPoint(25, 50)));
    EXPECT_EQ(p2d::GetCircleRadius(*capsule->GetFixtures()[1]), 50);
    EXPECT_THAT(p2d::GetCircleCenter(*capsule->GetFixtures()[1]), IsPoint(25, 0));
    EXPECT_THAT(p2d::GetCircleCenter(*capsule->GetFixtures()[2]), IsPoint(-25, 0));

    capsule->width = 300;
    // As a float this is the next value above 1, so a plain comparison would take it for a change.
    // The corner stays at 25 although the width is already 300.
    SetLossyScale(TransformOf(capsule), {1.0000001f, 1});
    capsule->SyncTransform();
    EXPECT_THAT(boxCorner(), testing::Contains(IsPoint(25, 50))) << "within the float tolerance: no rebuild";
    // A scale of 1.1 is past the tolerance, so the sync rebuilds and picks up the new width too:
    // 300 * 1.1 / 2 = 165, less the radius of 50, puts the corner at 115. The radius stays because
    // the y scale is still 1.
    SetLossyScale(TransformOf(capsule), {1.1f, 1});
    capsule->SyncTransform();
    ASSERT_EQ(capsule->GetFixtures().size(), 3u);
    EXPECT_THAT(boxCorner(), testing::Contains(IsPoint(115, 50)));
}

TEST_F(Bodies2D, MassDensityAndTheBodyThatAColliderAdds) {
    RGUINode* view = world.Build(R"({"Canvas": {}, "children": [
        {"name": "Dynamic", "RRigidbody2D": {"density": 1}, "RBoxCollider2D": {}},
        {"name": "Small", "RRigidbody2D": {"density": 1}, "RBoxCollider2D": {"size": [2, 2]}},
        {"name": "Added", "RBoxCollider2D": {}}]})");
    SetLossyScale(*view->GetGameObject()->GetTransform(), {1, 1});
    for (const char* name : {"Dynamic", "Small", "Added"}) Collider(view, name)->CreateOrUpdateFixtures();
    // Mass is density times area, 1 * 100 * 100 for the default box.
    EXPECT_FLOAT_EQ(Get<RGUIRRigidbody2D>(view, "Dynamic")->GetMass(), 10000);

    auto* small = Get<RGUIRRigidbody2D>(view, "Small");
    small->SetMass(2);
    // SetMass divides by the area: 2 over 2 * 2 gives a density of 0.5. The built shapes keep the
    // old density, so GetMass goes on giving 4 until they are built again, and then 0.5 * 4 = 2.
    EXPECT_FLOAT_EQ(small->density, 0.5f);
    EXPECT_FLOAT_EQ(small->GetMass(), 4);
    Collider(view, "Small")->CreateOrUpdateFixtures();
    EXPECT_FLOAT_EQ(small->GetMass(), 2);

    // The record gives this node no rigidbody. Its collider has added a static one, which points
    // back to that collider.
    auto* added = Get<RGUIRRigidbody2D>(view, "Added");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->bodyType, RGUIRRigidbody2D::BodyType2D::Static);
    EXPECT_EQ(added->density, 1);
    EXPECT_EQ(added->rcollider.Get(), Collider(view, "Added"));
}

// Scripts reach both: a body released and made again holds none of the fixtures that went with the old one, so the
// next build takes nothing off it and puts the collider's shapes on.
TEST_F(Bodies2D, ABodyMadeAgainGetsTheCollidersShapesAndLosesNoneOfTheOldOnesTwice) {
    RGUINode* view = world.Build(R"({"Canvas": {}, "children": [
        {"name": "Box", "RRigidbody2D": {}, "RBoxCollider2D": {}}]})");
    auto* rigidbody = Get<RGUIRRigidbody2D>(view, "Box");
    RGUIRCollider2D* box = Collider(view, "Box");
    // The build has already made the body and its one fixture, so the release below starts from a
    // body in use.
    ASSERT_EQ(box->GetFixtures().size(), 1u);
    rigidbody->Release();
    rigidbody->CreateBody();
    box->CreateOrUpdateFixtures();
    ASSERT_NE(rigidbody->GetBody(), nullptr);
    int count = 0;
    // Counts on the body itself and not just in the collider's list, so a shape attached twice, or
    // one the list has lost track of, shows up.
    p2d::ForEachFixture(*rigidbody->GetBody(), [&](p2d::Fixture&) { ++count; });
    EXPECT_EQ(count, 1);
    EXPECT_EQ(box->GetFixtures().size(), 1u);
}

TEST_F(Bodies2D, ABoxFallsLandsOnAFloorAndAnyImpulseMovesItAtMostTwentyPixelsAStep) {
    RGUINode* view = world.Build(R"({"Canvas": {}, "children": [
        {"name": "Floor", "RRigidbody2D": {"bodyType": "Static"}, "RBoxCollider2D": {"size": [600, 40]}},
        {"name": "Box", "RRigidbody2D": {"density": 1}, "RBoxCollider2D": {"size": [40, 40]}}]})");
    // A scale of 1.5 keeps world units and canvas units apart: a height of 200 that missed the
    // conversion would read as 300.
    SetLossyScale(*view->GetGameObject()->GetTransform(), {1.5f, 1.5f});
    auto* box = Get<RGUIRRigidbody2D>(view, "Box");
    TransformOf(box).SetLocalPosition({0, 200, 0});
    // Place and scale were changed after the build, so each body is first put where its node now
    // stands, and its shapes are then made for the new scale.
    for (const char* name : {"Floor", "Box"}) {
        Get<RGUIRRigidbody2D>(view, name)->SyncTransform();
        Collider(view, name)->CreateOrUpdateFixtures();
    }
    Steps(50);
    box->OnUpdate();
    // The fall of 5 agrees with a pull of 9.8 that is added to the speed before the place in each
    // step: 9.8 * 0.02 * 0.02 * (1 + 2 + ... + 50) = 9.8 * 0.0004 * 1275, about 5.
    EXPECT_NEAR(box->WorldToPhysicsPos(TransformOf(box).GetPosition()).y, 200 - 5.0f, 0.05f);

    // From 200 to its rest at 40 the box falls 160, some 285 steps by the same sum, so these 300
    // on top of the first 50 leave time to settle.
    Steps(300);
    box->OnUpdate();
    // The floor's top is at 20, the box's half height 20.
    EXPECT_NEAR(box->WorldToPhysicsPos(TransformOf(box).GetPosition()).y, 40, 2);
    EXPECT_EQ(box->WorldToPhysicsPos(TransformOf(box).GetPosition()).z, 0);

    // The huge impulse is cut down, not dropped: the body still moves between 19 and 20 in the one
    // step. The NaN impulse has to be ignored, as it would make the position NaN and both
    // comparisons would then be false.
    const float before = p2d::GetPosition(*box->GetBody()).x;
    box->AddForceImpulse({1e12f, 0});
    box->AddForceImpulse({std::numeric_limits<float>::quiet_NaN(), 0});
    Steps(1);
    EXPECT_LE(p2d::GetPosition(*box->GetBody()).x - before, 20.001f);
    EXPECT_GT(p2d::GetPosition(*box->GetBody()).x - before, 19);
}

// A damaged record may carry a body type that has no name: the engine's body is then dynamic, and its node follows it
// as a dynamic body's does rather than staying behind while its shapes fall.
TEST_F(Bodies2D, ABodyTypeWithoutANameFallsAndShowsAsADynamicBody) {
    RGUINode* view = world.Build(R"({"Canvas": {}, "children": [
        {"name": "Box", "RRigidbody2D": {"density": 1}, "RBoxCollider2D": {"size": [40, 40]}}]})");
    auto* box = Get<RGUIRRigidbody2D>(view, "Box");
    box->bodyType = static_cast<RGUIRRigidbody2D::BodyType2D>(7);
    EXPECT_EQ(RGUIRRigidbody2D::ConvertBodyType(box->bodyType), p2d::BodyType::Dynamic);
    box->SyncTransform();
    Collider(view, "Box")->CreateOrUpdateFixtures();
    Steps(50);
    box->OnUpdate();
    const Vector2 place = p2d::GetPosition(*box->GetBody());
    // Node and body start at the same place, so without a real fall the match below would prove
    // little.
    ASSERT_LT(place.y, -1) << "the body fell";
    EXPECT_THAT(box->WorldToPhysicsPos(TransformOf(box).GetPosition()), IsPoint(place.x, place.y));
}

// A node right under the canvas, and one under a turned parent that turns again, both show their bodies' places and
// turns in world space.
TEST_F(Bodies2D, ADynamicBodysNodeShowsItsPlaceAndTurnWhereverItHangsBelowTheCanvas) {
    RGUINode* view = world.Build(R"({"Canvas": {}, "children": [
        {"name": "Direct", "RRigidbody2D": {"density": 1}, "RBoxCollider2D": {"size": [40, 40]}},
        {"name": "Turned", "Transform": {"eulerAngles": [0, 0, 30]}, "children": [
            {"name": "Inner", "Transform": {"position": [100, 0, 0]}, "RRigidbody2D": {"density": 1},
             "RBoxCollider2D": {"size": [40, 40]}}]}]})");
    SetLossyScale(*view->GetGameObject()->GetTransform(), {1.5f, 1.5f});
    const std::vector<RGUIRRigidbody2D*> bodies = {Get<RGUIRRigidbody2D>(view, "Direct"),
                                                   Get<RGUIRRigidbody2D>(view, "Turned/Inner")};
    for (const char* name : {"Direct", "Turned/Inner"}) {
        Get<RGUIRRigidbody2D>(view, name)->SyncTransform();
        Collider(view, name)->CreateOrUpdateFixtures();
    }
    // Copies each body's state to its node, then compares in world terms: the place through
    // WorldToPhysicsPos, the turn through the node's right vector, which for an angle a is (cos a,
    // sin a). Vectors avoid the trouble of full turns, where 350 and -10 degrees are the same.
    const auto expectShown = [&](const char* when) {
        for (RGUIRRigidbody2D* body : bodies) {
            body->OnUpdate();
            const host::Transform& transform = TransformOf(body);
            const Vector3 place = body->WorldToPhysicsPos(transform.GetPosition());
            const Vector2 expected = p2d::GetPosition(*body->GetBody());
            EXPECT_THAT(place, IsPoint(expected.x, expected.y)) << transform.GetName() << " " << when;
            EXPECT_NEAR(place.z, 0, 1e-3f) << transform.GetName() << " " << when;
            const float angle = p2d::GetAngle(*body->GetBody());
            EXPECT_THAT(transform.GetRight(), IsPoint(std::cos(angle), std::sin(angle)))
                << transform.GetName() << " " << when;
        }
    };
    // A 40 by 40 box of density 1 has a mass of 1600 and an inertia of 1600 * (1600 + 1600) / 12,
    // about 427000. The impulse gives it some 11.7 radians a second: damping aside, over 2 radians
    // in ten steps.
    for (RGUIRRigidbody2D* body : bodies) body->AddTorqueImpulse(5e6f);
    Steps(10);
    expectShown("turning");
    ASSERT_GT(std::fabs(p2d::GetAngle(*bodies[0]->GetBody())), 0.1f);
    // The parent swings from 30 to -50 degrees above a body that moves on its own. The node must
    // still show the body's place, so its local transform has to be worked out against the parent
    // as it now stands.
    view->FindChildNodeByPath("Turned")->transform->SetLocalEulerAngles({0, 0, -50});
    Steps(10);
    expectShown("after the parent turned");
}

TEST_F(Bodies2D, AStaticBodyFollowsOnlyARealMoveOfItsNode) {
    RGUINode* node = world.Build(R"({"RBoxCollider2D": {}})", world.GetLayer("SceneObjLayer"));
    auto* body = node->GetCom<RGUIRRigidbody2D>();
    ASSERT_EQ(body->bodyType, RGUIRRigidbody2D::BodyType2D::Static);
    host::Transform& transform = TransformOf(body);
    // Updated once before the start is read, so that anything left over from the build is not
    // mistaken for a move.
    body->OnUpdate();
    const Vector2 start = p2d::GetPosition(*body->GetBody());
    transform.SetLocalPosition(transform.GetLocalPosition() + Vector3(0.000005f, 0, 0));
    // The turn goes in together with a move of 0.000005, which is too small to count. The body
    // keeps its angle of 0, so a turn alone does not make a static body follow.
    transform.SetLocalEulerAngles({0, 0, 30});
    body->OnUpdate();
    EXPECT_EQ(p2d::GetPosition(*body->GetBody()).x, start.x);
    EXPECT_EQ(p2d::GetAngle(*body->GetBody()), 0);
    transform.SetLocalPosition(transform.GetLocalPosition() + Vector3(1, 0, 0));
    body->OnUpdate();
    EXPECT_NEAR(p2d::GetPosition(*body->GetBody()).x, start.x + 1, 1e-3f);
}

/// Two bodies that meet, each with its hook component, recording what it hears.
class Contacts : public Bodies2D {
protected:
    // Hangs A's box over B's circle and hooks both. Doubled braces come out of Format as single
    // ones, and {0} is the circle's trigger flag. Tests that expect events call ListenEvent2D
    // before this.
    void Build(bool isSensor) {
        view = world.Build(Format(R"({{"children": [
            {{"name": "A", "RRigidbody2D": {{"density": 1}}, "RBoxCollider2D": {{"size": [40, 40]}}, "RCollisionHooks": {{}}}},
            {{"name": "B", "RRigidbody2D": {{"bodyType": "Static"}}, "RCircleCollider2D": {{"isTrigger": {0}}},
             "RCollisionHooks": {{}}}}]}})",
                                  isSensor ? "true" : "false"),
                           world.GetLayer("SceneObjLayer"));
        // Set in world space after the build, so the SyncTransform below is what takes these
        // places to the bodies.
        TransformOf(Get<RGUIRRigidbody2D>(view, "A")).SetPosition({0, 80, 0});
        TransformOf(Get<RGUIRRigidbody2D>(view, "B")).SetPosition({0, 0, 0});
        for (const char* name : {"A", "B"}) {
            Get<RGUIRRigidbody2D>(view, name)->SyncTransform();
            auto* hooks = Get<RGUIRCollisionHooks>(view, name);
            // The names are string literals, so the pointers captured by value stay good after the
            // loop ends.
            hooks->onCollision2DEnter = [this, name](host::GameObject*, const RGUIRCollision2D& c) {
                heard.push_back(Format("{0} enter {1}", name, c.collider->GetGameObject()->GetName()));
                records.push_back(c);
            };
            hooks->onCollision2DStay = [this, name](host::GameObject*, const RGUIRCollision2D&) {
                heard.push_back(Format("{0} stay", name));
            };
            hooks->onTrigger2DEnter = [this, name](host::GameObject*, RGUIRCollider2D* other) {
                heard.push_back(Format("{0} trigger {1}", name, other->GetGameObject()->GetName()));
            };
        }
    }

    RGUINode* view = nullptr;
    std::vector<std::string> heard;
    std::vector<RGUIRCollision2D> records;
};

TEST_F(Contacts, BeforeListeningBodiesBounceAndNothingIsTold) {
    Build(false);
    // A's underside starts at 60 and the circle's top is at 50. A fall of 10 takes about 71 steps,
    // so 100 include the contact. A then rests near 50 + 20 = 70: bodies collide even when nobody
    // listens.
    Steps(100);
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(RPhysics2DContacts::Instance().GetContactSet().empty());
    EXPECT_NEAR(p2d::GetPosition(*Get<RGUIRRigidbody2D>(view, "A")->GetBody()).y, 70, 2);
}

TEST_F(Contacts, ASolidContactNamesTheOtherPartyAndStaysOncePerStep) {
    RPhysics2D::ListenEvent2D();
    Build(false);
    Steps(100);
    ASSERT_GE(heard.size(), 4u);
    EXPECT_EQ(heard[0], "A enter B");
    EXPECT_EQ(heard[1], "B enter A");
    ASSERT_EQ(records.size(), 2u);
    // This is what A heard: otherCollider is A's own, while collider, rigidbody, transform and
    // gameObject belong to B, the party it met.
    EXPECT_EQ(records[0].otherCollider.Get(), Collider(view, "A"));
    EXPECT_EQ(records[0].rigidbody.Get(), Get<RGUIRRigidbody2D>(view, "B"));
    EXPECT_EQ(records[0].transform.Get(), view->FindChildNodeByPath("B")->GetGameObject()->GetTransform());
    EXPECT_EQ(records[0].gameObject.Get(), view->FindChildNodeByPath("B")->GetGameObject());

    // With A resting on B, a step tells A and then B once, and no second enter comes between.
    heard.clear();
    Steps(3);
    EXPECT_THAT(heard, testing::ElementsAre("A stay", "B stay", "A stay", "B stay", "A stay", "B stay"));
}

TEST_F(Contacts, ASensorGivesTriggersToBoth) {
    RPhysics2D::ListenEvent2D();
    Build(true);
    Steps(150);
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[0], "A trigger B");
    EXPECT_EQ(heard[1], "B trigger A");
}

TEST_F(Contacts, AHookThatDestroysBothBodiesLeavesTheWorldStepping) {
    RPhysics2D::ListenEvent2D();
    Build(false);
    int exits = 0;
    // Replaces the handler that Build set. It removes both bodies while RPhysics2D::Step is still
    // running, so the step must neither lose the exit nor use the bodies afterwards.
    Get<RGUIRCollisionHooks>(view, "A")->onCollision2DEnter = [&](host::GameObject*, const RGUIRCollision2D&) {
        for (const char* name : {"A", "B"}) Get<RGUIRRigidbody2D>(view, name)->OnDestroyInNodeTree();
    };
    Get<RGUIRCollisionHooks>(view, "B")->onCollision2DExit = [&](host::GameObject*, const RGUIRCollision2D&) {
        ++exits;
    };
    // Compared as a difference, so other bodies in the world do not matter.
    const int bodies = RPhysics2D::GetWorld()->GetBodyCount();
    Steps(100);
    EXPECT_EQ(RPhysics2D::GetWorld()->GetBodyCount(), bodies - 2);
    EXPECT_TRUE(RPhysics2DContacts::Instance().GetContactSet().empty());
    EXPECT_EQ(exits, 1);
    Steps(10);
}

// A hook component goes back to its pool with none of its handlers, so that its next node is not told of contacts
// through the handlers of the last.
TEST_F(Contacts, AHookComponentBackInItsPoolKeepsNoneOfItsHandlers) {
    Build(false);
    RGUIRCollisionHooks* hooks = Get<RGUIRCollisionHooks>(view, "B");
    // Build fills three of the six handlers and these lines the rest, so the checks at the end
    // cannot pass on handlers that were empty all along.
    hooks->onCollision2DExit = hooks->onCollision2DEnter;
    hooks->onTrigger2DStay = hooks->onTrigger2DExit = hooks->onTrigger2DEnter;
    const Handle<RGUINode> node(view);
    RGUIGameObjects::Destroy(view->GetGameObject());
    // The drain finishes the destruction, and the empty handle proves the node gone. The hooks
    // pointer is still read after that, because the component belongs to its pool and outlives the
    // node.
    world.Drain();
    ASSERT_FALSE(node);
    EXPECT_FALSE(hooks->onCollision2DEnter || hooks->onCollision2DStay || hooks->onCollision2DExit);
    EXPECT_FALSE(hooks->onTrigger2DEnter || hooks->onTrigger2DStay || hooks->onTrigger2DExit);
}

TEST_F(Bodies2D, ShapesTheEngineWouldRefuseAreNotBuiltAndLoggedOnce) {
    test::LogCapture log;
    RGUINode* view = world.Build(R"({"children": [
        {"name": "Flat", "RBoxCollider2D": {"size": [100, 0]}},
        {"name": "Crossing", "RPolygonCollider2D": {"points": [[0, 0], [10, 10], [10, 0], [0, 10]]}},
        {"name": "Few", "RPolygonCollider2D": {"points": [[0, 0], [10, 10]]}}]})",
                                 world.GetLayer("SceneObjLayer"));
    // The build has already tried these shapes once, so this is a second attempt, and a count of 1
    // below means that the repeat stayed quiet.
    for (const char* name : {"Flat", "Crossing", "Few"}) {
        RGUIRCollider2D* collider = Collider(view, name);
        collider->CreateOrUpdateFixtures();
        EXPECT_TRUE(collider->GetFixtures().empty()) << name;
    }
    EXPECT_EQ(log.Count("Flat: a shape has no area"), 1) << testing::PrintToString(log.GetLines());
    // The edge from (0, 0) to (10, 10) meets the one from (10, 0) to (0, 10) at (5, 5).
    EXPECT_EQ(log.Count("Crossing: its outline crosses itself"), 1);
    // Two points make no polygon and are passed over without a report.
    EXPECT_EQ(log.Count("Few"), 0);
    auto* flat = Get<RGUIRRigidbody2D>(view, "Flat");
    flat->AddTorque(std::numeric_limits<float>::infinity());
    flat->SetFriction(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(flat->GetFriction(), 0.4f);
}

}  // namespace
}  // namespace skiff
