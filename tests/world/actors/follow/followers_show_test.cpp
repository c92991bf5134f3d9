// UI that follows 3D targets, in the real client: its main camera is recorded as it renders.

#include <gmock/gmock.h>

#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node_objects.h"
#include "render/pipeline/cameras.h"
#include "support/frames.h"
#include "support/game/ui.h"
#include "support/math_matchers.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/rect_transform.h"
#include "world/actors/follow/ui_followers.h"

namespace skiff {
namespace {

using test::IsNear;

/// A main camera at the origin looking along z, and a target in front of it.
constexpr std::string_view kScene = R"({"name": "Scene", "children": [
    {"name": "Eye", "Camera": {"tag": "MainCamera", "depth": -1}},
    {"name": "Hero", "Transform": {"position": [0, 0, 5]}}]})";

/// A name tag on a canvas of its own.
std::string Tag(std::string_view name, float fadeTime) {
    // Format turns the doubled braces into single ones and fills in the name and the fade time.
    // With a band of 10 to 30 the tests expect a size of 1 - 0.5 * (distance - 10) / 20: 1 at 10,
    // 0.75 at 20, 0.5 at 30, and 0 beyond.
    return Format(R"({{"name": "{0}", "RectTransform": {{"sizeDelta": [40, 10]}}, "Canvas": {{}},
        "UIFollowTarget": {{"canvas": "."}}, "UIFollowDistance": {{"minDistance": 10, "maxDistance": 30,
        "fadeTime": {1}}}, "Image": {{"color": "#ff0000"}}}})",
                  name, fadeTime);
}

// Three tags follow one hero and differ in their fade time: Slow takes half a second, Quick and
// Third have none. A test moves the hero, steps frames and reads the tags' scale or position back.
class Followers : public testing::Test {
protected:
    // The interface is shown before the scene is made, and the targets are handed over last, since
    // the hero they point to exists only then.
    Followers() {
        ui.Define("scene", kScene);
        ui.Show(Format(R"({{"RectTransform": {{"stretch": true}}, "children": [{0}, {1}, {2}]}})", Tag("Slow", 0.5f),
                       Tag("Quick", 0), Tag("Third", 0)));
        scene = ui.Instantiate("scene");
        hero = scene->FindChildNodeByPath("Hero")->transform;
        eye = scene->FindChildNodeByPath("Eye")->GetGameObject()->GetComponent<host::Camera>();
        // Each tag carries two components with a target of their own: one places the tag, the
        // other sizes it. Setting just one would leave the other without the hero.
        for (const char* name : {"Slow", "Quick", "Third"}) {
            ui.Get<RGUIUIFollowTarget>(name)->SetTarget(hero);
            ui.Get<RGUIUIFollowDistance>(name)->SetTargetTransform(hero);
        }
        // The sizes are worked out for one follower a frame, so three frames give each of the
        // three its turn before a test begins.
        test::StepFrames(3);
    }

    float ScaleOf(std::string_view name) const { return ui.Find(name)->transform->GetLocalScale().x; }
    // The eye stands at the origin, so z is also the distance. Four frames are one more than a
    // full round of three followers, so each has seen the new place when this returns.
    void Place(float z) {
        hero->SetPosition({0, 0, z});
        test::StepFrames(4);
    }

    // The pointers below refer to objects of the shown interface and its scene; the fixture does
    // not delete them.
    test::Ui ui;
    RGUINode* scene = nullptr;
    host::Transform* hero = nullptr;
    host::Camera* eye = nullptr;
};

TEST_F(Followers, ANameTagShrinksWithDistanceFadesBetweenAndRisesInOrderWithItsSize) {
    ASSERT_TRUE(Cameras::IsMainCameraEnable());
    // The hero starts at 5, nearer than the least distance of 10, where a tag has its full size.
    EXPECT_EQ(ScaleOf("Slow"), 1);

    // Sizes between fade in over the fade time.
    Place(20);
    // Four frames are about 0.07 of the 0.5 seconds, so the fade from 1 is still under way.
    EXPECT_GT(ScaleOf("Slow"), 0.75f);
    // Longer than the fade time of 0.5 seconds, so the fade has ended.
    test::StepSeconds(0.6);
    EXPECT_NEAR(ScaleOf("Slow"), 0.75f, 1e-3f);
    // The far edge itself still belongs to the band: 1 - 0.5 * 20 / 20 gives half size, not
    // hidden.
    Place(30);
    test::StepSeconds(0.6);
    EXPECT_NEAR(ScaleOf("Slow"), 0.5f, 1e-3f);
    Place(31);
    // Hiding does not fade: Slow too is at 0 within the four frames of Place.
    EXPECT_EQ(ScaleOf("Quick"), 0);
    EXPECT_EQ(ScaleOf("Slow"), 0);

    // Once hidden, the next size shows at once, and the canvas rises with it.
    Place(20);
    EXPECT_NEAR(ScaleOf("Slow"), 0.75f, 1e-4f);
    const int parentOrder = ui.GetStage()->GetSelfCanvas()->GetSortingOrder();
    // The order above the parent canvas is a thousand times the size, so 0.75 gives 750, and
    // nearer, larger tags are drawn over smaller ones.
    EXPECT_EQ(ui.Find("Quick")->GetSelfCanvas()->GetSortingOrder(), parentOrder + 750);
    Place(5);
    EXPECT_EQ(ScaleOf("Slow"), 1);
}

// Inside the band the new size is kept as the wanted scale, and without a fade time nothing
// carries the tag there. A tag at size 0 takes the wanted scale at once.
TEST_F(Followers, WithoutAFadeTimeASizeInsideTheBandIsOnlyAimedAtUntilTheTagWasHidden) {
    const RGUIUIFollowDistance* quick = ui.Get<RGUIUIFollowDistance>("Quick");
    Place(20);
    EXPECT_EQ(ScaleOf("Quick"), 1);
    EXPECT_NEAR(quick->GetWantedScale().x, 0.75f, 1e-4f);
    Place(31);
    EXPECT_EQ(ScaleOf("Quick"), 0);
    Place(20);
    EXPECT_NEAR(ScaleOf("Quick"), 0.75f, 1e-4f);
    // The tag is at 0.75 and not hidden, so this step moves just the wanted scale, to 1 - 0.5 * 15
    // / 20 = 0.625.
    Place(25);
    EXPECT_NEAR(ScaleOf("Quick"), 0.75f, 1e-4f);
    EXPECT_NEAR(quick->GetWantedScale().x, 0.625f, 1e-4f);
    // Nearer than the least distance the full size is applied directly, with no fade time needed.
    Place(5);
    EXPECT_EQ(ScaleOf("Quick"), 1);
}

TEST_F(Followers, ThreeFollowersTakeTurnsOneAFrame) {
    // The count is shared by all followers. The three frames below are one full round only if it
    // is 3, so a different count ends the test here.
    ASSERT_EQ(RGUIUIFollowDistance::GetTotalCount(), 3);
    // Place would step four frames and hide whose turn came when, so the hero is moved directly.
    hero->SetPosition({0, 0, 31});
    std::vector<int> changedAt;
    for (int frame = 0; frame < 3; ++frame) {
        test::StepFrames(1);
        int changed = 0;
        for (const char* name : {"Quick", "Third"}) changed += ScaleOf(name) != 1;
        changedAt.push_back(changed);
    }
    // Beyond the most distance each hides at once, at its own frame of the three.
    EXPECT_EQ(changedAt.back(), 2);
    // Whichever follower goes first, one frame changes at most one of the two counted tags: none
    // if it was Slow's turn, otherwise one.
    EXPECT_LT(changedAt.front(), 2);
}

TEST_F(Followers, ANewMaxDistanceResizesAtOnceAndTheSameOneLeavesTheSizeAlone) {
    // Hiding the tag first makes the size at 20 apply at once. Going straight there would leave it
    // at 1, as it has no fade time.
    Place(31);
    Place(20);
    RGUIUIFollowDistance* follow = ui.Get<RGUIUIFollowDistance>("Quick");
    host::Transform& tag = *ui.Find("Quick")->transform;
    ASSERT_NEAR(ScaleOf("Quick"), 0.75f, 1e-4f);
    // Marked by hand: only a size worked out again would change it.
    tag.SetLocalScale({0.6f, 0.6f, 0.6f});
    follow->SetMaxDistance(30);
    EXPECT_EQ(ScaleOf("Quick"), 0.6f);

    // A changed maximum is applied inside the setter: no frame is stepped between these calls and
    // the checks.
    follow->SetMaxDistance(15);
    EXPECT_EQ(ScaleOf("Quick"), 0) << "20 is beyond the new maximum";
    // The band is now 10 to 50, so 20 lies a quarter of the way along it; after a size of 0 it applies at once.
    follow->SetMaxDistance(50);
    // A quarter of the way takes off a quarter of 0.5, so 1 - 0.125 = 0.875.
    EXPECT_NEAR(ScaleOf("Quick"), 0.875f, 1e-4f);
    EXPECT_EQ(follow->GetMaxDistance(), 50);
}

TEST_F(Followers, AFollowTargetStandsStillWhileItsTargetIsBehindTheCamera) {
    const auto placed = [&] { return ui.Find("Quick")->transform->GetPosition(); };
    hero->SetPosition({1, 0, 5});
    test::StepFrames(2);
    const Vector3 right = placed();
    // The sign of x changes along with z, so a tag that still followed would visibly move.
    hero->SetPosition({-1, 0, -5});
    test::StepFrames(2);
    EXPECT_EQ(placed(), right);
    hero->SetPosition({-1, 0, 5});
    test::StepFrames(2);
    EXPECT_LT(placed().x, right.x);
    // It lies where the target shows on the screen.
    const Vector3 screen = eye->WorldToScreenPoint(hero->GetPosition());
    // The tag's anchored position is turned into screen pixels and compared with the camera's own
    // projection of the hero, to within one pixel.
    EXPECT_THAT(ui.ToScreen({ui.Find("Quick")->rectTransform->GetAnchoredPosition().x, 0}).x,
                testing::FloatNear(screen.x, 1));
}

TEST_F(Followers, AFollowTargetFixedVisibleFollowsItsTargetBehindTheCameraToo) {
    const auto placed = [&] { return ui.Find("Quick")->transform->GetPosition(); };
    // With this flag the check for a target behind the camera no longer holds the tag in place.
    ui.Get<RGUIUIFollowTarget>("Quick")->SetIsFixVisible(true);
    hero->SetPosition({1, 0, 5});
    test::StepFrames(2);
    const Vector3 inFront = placed();
    hero->SetPosition({1, 0, -5});
    test::StepFrames(2);
    EXPECT_NE(placed(), inFront);
}

TEST_F(Followers, AFollowTargetLeavesAPositionThatALayoutDrivesWhereTheLayoutPutsIt) {
    RGUIRectTransform* rect = ui.Find("Quick")->rectTransform;
    const auto placed = [&] { return ui.Find("Quick")->transform->GetPosition(); };
    // Driving y alone is enough to hold the whole position: the hero moves along x below, and the
    // tag does not follow that either.
    rect->AddDrivenProperty(DrivenProperties::AnchoredPositionY);
    const Vector3 held = placed();
    hero->SetPosition({1, 0, 5});
    test::StepFrames(2);
    EXPECT_EQ(placed(), held);
    rect->RemoveDrivenProperty(DrivenProperties::AnchoredPositionY);
    hero->SetPosition({2, 0, 5});
    test::StepFrames(2);
    EXPECT_GT(placed().x, held.x);
}

TEST_F(Followers, WithAGameCameraAMoveOfTheMainCameraAloneReplacesIt) {
    RGUIUIFollowTarget* follow = ui.Get<RGUIUIFollowTarget>("Quick");
    RGUINode* game = RGUIGameObjects::CreateTransformNode("GameCamera", nullptr);
    host::Camera* gameCamera = game->GetGameObject()->AddComponent<host::Camera>();
    gameCamera->SetEnabled(false);
    follow->SetCamera(gameCamera);
    test::StepFrames(2);
    const Vector3 before = ui.Find("Quick")->transform->GetPosition();
    // The game camera turns, and the main camera moves; the target stays.
    game->transform->SetEulerAngles({0, 10, 0});
    // The hero stays where it is, so a new tag position can come only from the cameras.
    eye->GetTransform()->SetPosition({0.5f, 0, 0});
    test::StepFrames(3);
    EXPECT_NE(ui.Find("Quick")->transform->GetPosition(), before);
    // The test created this node itself, apart from the scene, so it also destroys it.
    RGUIGameObjects::Destroy(game->GetGameObject());
}

TEST_F(Followers, CalculateScreenPositionNeedsItsParts) {
    RGUICanvas* canvas = ui.Find("Quick")->GetSelfCanvas();
    RGUIRectTransform* rect = ui.Find("Quick")->rectTransform;
    // Without a camera or a canvas the result is the zero vector, not a crash.
    EXPECT_EQ(RGUIUIFollowTarget::CalculateScreenPosition(nullptr, canvas, rect, {0, 0, 5}), Vector3());
    EXPECT_EQ(RGUIUIFollowTarget::CalculateScreenPosition(eye, nullptr, rect, {0, 0, 5}), Vector3());
    // The point lies off the camera's axis, because one straight ahead could land on the middle of
    // the canvas and look like the zero above.
    EXPECT_NE(RGUIUIFollowTarget::CalculateScreenPosition(eye, canvas, rect, {1, 1, 5}), Vector3());
}

TEST(FollowersFromScripts, TakeTheirTargetsAndDistanceButGiveNoneBack) {
    test::Ui ui;
    ui.Show(R"({"RectTransform": {"stretch": true}, "Canvas": {}, "children": [{"name": "Point", "RectTransform": {}},
        {"name": "Tag", "RectTransform": {}, "UIFollowTarget": {}, "UIFollowDistance": {"maxDistance": 30},
         "UIAttachName": {}},
        {"name": "Glued", "RectTransform": {}, "AttachTransform": {}}]})");
    // Run returns the error text, so an empty string means that every assignment was accepted.
    ASSERT_EQ(ui.Run(R"(point = Find('Point').transform
        follow, distance = Find('Tag', 'UIFollowTarget'), Find('Tag', 'UIFollowDistance')
        name, glued = Find('Tag', 'UIAttachName'), Find('Glued', 'AttachTransform')
        follow.Target, follow.Canvas = point, Find('', 'Canvas')
        distance.MaxDistance, distance.TargetTransform = 50, point
        name.target, name.parent, glued.target = point, point, point)"),
              "");
    const host::Transform* point = ui.Find("Point")->transform;
    EXPECT_EQ(ui.Get<RGUIUIFollowTarget>("Tag")->GetTarget(), point);
    EXPECT_EQ(ui.Get<RGUIUIFollowTarget>("Tag")->GetCanvas(), ui.Find("")->GetSelfCanvas());
    EXPECT_EQ(ui.Get<RGUIUIFollowDistance>("Tag")->GetMaxDistance(), 50);
    EXPECT_EQ(ui.Get<RGUIUIFollowDistance>("Tag")->GetTargetTransform(), point);
    EXPECT_EQ(ui.Get<RGUIUIAttachName>("Tag")->GetTarget(), point);
    EXPECT_EQ(ui.Get<RGUIUIAttachName>("Tag")->GetParent(), point);
    EXPECT_EQ(ui.Get<RGUIAttachTransform>("Glued")->GetTarget(), point);
    // Nor do they offer the operations that only the runtime calls.
    for (const char* read :
         {"follow.Target", "follow.Camera", "follow.Canvas", "distance.MaxDistance", "distance.TargetTransform",
          "distance.SetMaxDistance", "distance.SetTargetTransform", "name.target", "name.parent", "glued.target",
          "glued.Target", "glued.Offset", "glued.Rotation"})
        EXPECT_EQ(ui.Eval(read), "nil") << read;
}

}  // namespace
}  // namespace skiff
