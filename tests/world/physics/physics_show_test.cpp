// The physics of the real client, driven from Lua and checked in pixels.

#include <gmock/gmock.h>

#include <numbers>

#include "host/base/format.h"
#include "host/loop/time.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "object/node_tree.h"
#include "support/frames.h"
#include "support/game/ui.h"
#include "support/graphics.h"
#include "support/input.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/render_manager.h"
#include "ui/widgets/effects/block_polygon.h"
#include "world/physics/2d/colliders2d.h"
#include "world/physics/2d/collision_hooks.h"
#include "world/physics/2d/rigidbody2d.h"
#include "world/physics/colliders.h"

namespace skiff {
namespace {

using test::IsColor;
using test::kBlue;
using test::kGreen;

/// A phone screen over a canvas laid out for a smaller one: every canvas unit is 1.5 pixels.
constexpr Vector2Int kScreen{1080, 1920};
// The screen is 1.5 times the reference resolution on both axes (1080 / 720 and 1920 / 1280), so
// the scale is the same whether it is taken from the width or the height.
constexpr std::string_view kReferenceStage =
    R"({"name": "Stage", "flags": ["BaseView"], "Canvas": {}, "GraphicRaycaster": {},
        "CanvasScaler": {"referenceResolution": [720, 1280]}})";

// The framework builds a new fixture for each test, so each test starts with its own screen and
// the stage defined on it.
class PhysicsShow : public testing::Test {
protected:
    PhysicsShow() : ui(kScreen) {
        ui.Define("stage", kReferenceStage);
        // This is static state, set to the same size as the stage's CanvasScaler. The two have to
        // change together.
        RGUIRenderManager::referenceResolution = {720, 1280};
    }

    test::Ui ui;
};

// Writes points as a JSON array to paste into a layout: (1, 2) and (3, 4) become [[1, 2], [3, 4]],
// and an empty span becomes []. The separator depends on whether any text has been written yet.
std::string PointsOf(std::span<const Vector2> points) {
    std::string text;
    for (const Vector2 p : points) text += Format("{0}[{1}, {2}]", text.empty() ? "" : ", ", p.x, p.y);
    return "[" + text + "]";
}

// Ten vertices, 36 degrees apart, counter-clockwise from the top tip at (0, 140). Even ones are
// tips at radius 140 and odd ones are notches at radius 40, which makes the outline concave.
std::vector<Vector2> Star() {
    std::vector<Vector2> points;
    for (int i = 0; i < 10; ++i) {
        // The float divisor matters: with integers, i / 5 would be 0 for the first five vertices
        // and they would share one angle.
        const float angle = std::numbers::pi_v<float> * (0.5f + i / 5.0f);
        const float r = i % 2 ? 40 : 140;
        points.push_back({r * std::cos(angle), r * std::sin(angle)});
    }
    return points;
}

// Twelve vertices, 30 degrees apart, at radius 130. That stays inside a 300 by 300 rect, whose
// sides are 150 from its centre, and leaves the corners uncovered.
std::vector<Vector2> Circle() {
    std::vector<Vector2> points;
    for (int i = 0; i < 12; ++i) {
        const float angle = 2 * std::numbers::pi_v<float> * i / 12;
        points.push_back({130 * std::cos(angle), 130 * std::sin(angle)});
    }
    return points;
}

/// A concave L filling the left and lower thirds of its rect.
const std::vector<Vector2> kL = {{-140, -140}, {140, -140}, {140, -50}, {-50, -50}, {-50, 140}, {-140, 140}};

TEST_F(PhysicsShow, APolygonBlockerTakesClicksInsideItAndLetsTheOthersThroughToTheButton) {
    // Each name is used three times: as the node's name in the layout, as the path for lookups,
    // and as the key in the Lua table of clicks. The list in the script below repeats these names
    // and has to match.
    const std::pair<std::string_view, std::vector<Vector2>> shapes[] = {
        {"Star", Star()}, {"L", kL}, {"Ring", Circle()}};
    std::string groups;
    // The groups are centred at 400, 0 and -400. Each is 300 high, so 100 units stay free between
    // neighbours and a click on one cannot land on another.
    float y = 400;
    for (const auto& [name, points] : shapes) {
        // The blocker lies over the button, as its later sibling.
        groups +=
            Format(R"({0}{{"name": "{1}", "RectTransform": {{"sizeDelta": [300, 300], "anchoredPosition": [0, {2}]}},
            "children": [
            {{"name": "Button", "RectTransform": {{"stretch": true}}, "Image": {{"color": "#00ff00"}}, "Button": {{}}}},
            {{"name": "Blocker", "RectTransform": {{"stretch": true}}, "UIBlockRPolygon": {{"points": {3}}}}}]}})",
                   groups.empty() ? "" : ",", name, y, PointsOf(points));
        y -= 400;
    }
    ui.Show(Format(R"({{"RectTransform": {{"stretch": true}}, "children": [{0}]}})", groups));
    // The table is global because later calls read it by name. Each counter starts at 0, so a
    // button that was never clicked reads as 0 and not as nil.
    ASSERT_EQ(ui.Run(R"(
        clicks = {}
        for _, name in ipairs {"Star", "L", "Ring"} do
            clicks[name] = 0
            Find(name .. "/Button", "Button"):AddClickListener(function() clicks[name] = clicks[name] + 1 end)
        end)"),
              "");
    // Whatever its colour, the blocker draws nothing.
    for (const auto& [name, points] : shapes)
        ui.Get<RGUIBlockRPolygon>(Format("{0}/Blocker", name))->SetColor(Color(1, 0, 0, 1));
    // Eval answers with text, so counts are compared with strings such as "1".
    const auto clicksOf = [&](std::string_view name) { return ui.Eval(Format("clicks['{0}']", name)); };

    // A point inside each shape, and one outside it within its rect: between two arms of the star, in the L's empty
    // corner, in a corner of the ring's rect.
    const float between = std::numbers::pi_v<float> * 0.7f;
    // Places are fractions of the 300-unit rect, from its lower left corner. The star's outer
    // point is 0.2 * 300 = 60 units from the centre, at 126 degrees, where the notch reaches only
    // 40. The L's points are (-120, -120), inside, and (90, 90), in the empty corner. The ring's
    // outer point is (-135, -135), about 191 from the centre against a radius of 130.
    const std::tuple<std::string_view, Vector2, Vector2> places[] = {
        {"Star", {0.5f, 0.5f}, {0.5f + 0.2f * std::cos(between), 0.5f + 0.2f * std::sin(between)}},
        {"L", {0.1f, 0.1f}, {0.8f, 0.8f}},
        {"Ring", {0.5f, 0.5f}, {0.05f, 0.05f}}};
    // The count is cumulative, so the order matters: the inside click has to leave it at 0 before
    // the outside click raises it to 1. The second check also proves that the button works,
    // without which the first would mean little.
    for (const auto& [name, inside, outside] : places) {
        test::Click(ui.PointOf(name, inside));
        EXPECT_EQ(clicksOf(name), "0") << name << " let a click inside its blocker through";
        test::Click(ui.PointOf(name, outside));
        EXPECT_EQ(clicksOf(name), "1") << name << " kept a click outside its blocker";
    }

    ui.Screenshot("physics_blockers");
    // The blockers were given red above and lie over the buttons, so one that drew anything would
    // spoil the green read here.
    for (const auto& [name, points] : shapes) EXPECT_THAT(ui.ColorAt(name), IsColor(kGreen)) << name;

    // With its body gone, the star's collider holds no point, and the blocker takes none.
    ASSERT_EQ(ui.Run("Find('Star/Blocker', 'RRigidbody2D'):Release()"), "");
    // This is the same centre point that was blocked before. The count stood at 1, so 2 means that
    // this click reached the button.
    test::Click(ui.PointOf("Star", {0.5f, 0.5f}));
    EXPECT_EQ(clicksOf("Star"), "2");
}

// The floor's top is at -200 + 20 = -180 and the box's bottom at -100 - 50 = -150, so the box
// starts 30 units, or 45 pixels, above the floor and has to fall to pass.
TEST_F(PhysicsShow, BoxesFallOntoAFloorInAScaledCanvasAndRestOnIt) {
    ui.Show(R"({"RectTransform": {"stretch": true}, "children": [
        {"name": "Floor", "RectTransform": {"sizeDelta": [600, 40], "anchoredPosition": [0, -200]},
         "Image": {"color": "#0000ff"}, "RRigidbody2D": {"bodyType": "Static"}, "RBoxCollider2D": {"size": [600, 40]}},
        {"name": "Box", "RectTransform": {"sizeDelta": [100, 100], "anchoredPosition": [0, -100]},
         "Image": {"color": "#00ff00"}, "RRigidbody2D": {"density": 1}, "RBoxCollider2D": {}}]})");
    // The box's collider names no size, so the mass shows that it took the rect's: 100 * 100 *
    // density 1 = 10000. It is counted in canvas units; in pixels it would be 150 * 150 = 22500.
    EXPECT_EQ(ui.Eval("math.abs(Find('Box', 'RRigidbody2D').mass - 10000) < 0.01"), "true");
    EXPECT_EQ(ui.Eval("Find('Box', 'RRigidbody2D'):GetRootCanvasScale() > 0"), "true");
    test::StepSeconds(5);
    const host::Image picture = ui.Screenshot("physics_boxes_resting");

    // Down the column through the box's middle: the lowest green row against the highest blue one.
    const Vector2 middle = ui.PointOf("Box");
    // -1 stands for a colour not found yet. Rows are scanned from the bottom of the picture
    // upwards, so the first green row is the lowest and the last blue row is the highest.
    int lowestGreen = -1, highestBlue = -1;
    for (int row = 0; row < kScreen.y; ++row) {
        const Color32 pixel = picture.GetPixel(static_cast<int>(middle.x), row);
        // Value tests the matcher without recording a failure. The check for a negative row keeps
        // the first match, while the blue row below is overwritten at each match to keep the last.
        if (testing::Value(pixel, IsColor(kGreen)) && lowestGreen < 0) lowestGreen = row;
        if (testing::Value(pixel, IsColor(kBlue))) highestBlue = row;
    }
    // Both colours have to be found before the rows are compared. If neither were, -1 against -1 +
    // 1 would be within the tolerance and the test would pass on an empty picture.
    ASSERT_GE(lowestGreen, 0);
    ASSERT_GE(highestBlue, 0);
    // For a box lying exactly on the floor, green starts one row above the last blue one. Two
    // pixels either way allow for a small gap or overlap and for rounding to rows.
    EXPECT_NEAR(lowestGreen, highestBlue + 1, 2);
}

TEST_F(PhysicsShow, ScriptsReachMassAndTheBodyThatAColliderAdds) {
    ui.Show(R"({"RectTransform": {"stretch": true}, "children": [
        {"name": "Small", "RRigidbody2D": {"density": 1}, "RBoxCollider2D": {"size": [2, 2]}},
        {"name": "Added", "RBoxCollider2D": {}},
        {"name": "Poly", "RPolygonCollider2D": {"points": [[0, 0], [10, 0], [0, 10]]}},
        {"name": "Capsule", "RCapsuleCollider2D": {"direction": 1}}]})");
    // The comparison runs in Lua and answers "true" or "false", so the text form of a float never
    // has to match exactly.
    const auto near = [&](std::string_view expression, float expected) {
        return ui.Eval(Format("math.abs({0} - {1}) < 1e-4", expression, expected));
    };
    // The area 2 * 2 times density 1 gives 4.
    EXPECT_EQ(near("Find('Small', 'RRigidbody2D').mass", 4), "true");
    // Setting a mass works through the density: 2 over an area of 4 gives 0.5. The mass field
    // still reads 4 right afterwards, so the two do not agree at this point.
    EXPECT_EQ(ui.Run("Find('Small', 'RRigidbody2D'):SetMass(2)"), "");
    EXPECT_EQ(near("Find('Small', 'RRigidbody2D').density", 0.5f), "true");
    EXPECT_EQ(near("Find('Small', 'RRigidbody2D').mass", 4), "true");
    // The layout gives this node a collider and no body. The collider adds one itself, static and
    // with density 1.
    EXPECT_EQ(ui.Eval("Find('Added', 'RRigidbody2D').bodyType == RGUIRRigidbody2D.BodyType2D.Static"), "true");
    EXPECT_EQ(ui.Eval("Find('Added', 'RRigidbody2D').density"), "1");
    // A box's size is not for scripts; a capsule's and a circle's measures are.
    EXPECT_EQ(ui.Eval("Find('Small', 'RBoxCollider2D').size"), "nil");
    EXPECT_EQ(ui.Eval("Find('Small', 'RBoxCollider2D').center.x"), "0");
    // A capsule's direction crosses as an enum value, the same one at every read, and a plain number is refused.
    EXPECT_EQ(ui.Eval("Find('Capsule', 'RCapsuleCollider2D').direction:ToInt()"), "1");
    // rawequal compares identity and skips any metamethod, so both reads have to return the very
    // same object, not two equal ones.
    EXPECT_EQ(ui.Eval("rawequal(Find('Capsule', 'RCapsuleCollider2D').direction, "
                      "Find('Capsule', 'RCapsuleCollider2D').direction)"),
              "true");
    // Run returns the error's text, and an empty string on success. A plain number has to raise an
    // error here, while the value read from the field itself is accepted below.
    EXPECT_NE(ui.Run("Find('Capsule', 'RCapsuleCollider2D').direction = 0"), "");
    EXPECT_EQ(ui.Run("local capsule = Find('Capsule', 'RCapsuleCollider2D'); capsule.direction = capsule.direction"),
              "");
    // A polygon's points are read and written like a field; the fixtures follow at the next build.
    EXPECT_EQ(ui.Eval("Find('Poly', 'RPolygonCollider2D').points[2].x"), "10");
    // Assigning the points does not rebuild the shape by itself in this script; the explicit call
    // does, and the fixture read below then has the four new corners in place of the triangle's
    // three.
    EXPECT_EQ(ui.Run("local poly = Find('Poly', 'RPolygonCollider2D'); poly.points = {Vector2.New(0, 0), "
                     "Vector2.New(20, 0), Vector2.New(20, 20), Vector2.New(0, 20)}; poly:CreateOrUpdateFixtures()"),
              "");
    EXPECT_EQ(ui.Eval("#Find('Poly', 'RPolygonCollider2D').points"), "4");
    const auto fixtures = ui.Get<RGUIRPolygonCollider2D>("Poly")->GetFixtures();
    // Sized for the largest polygon a fixture can hold, so GetVertices has room for any of them.
    // It returns how many entries it filled.
    std::array<Vector2, host::physics2d::kMaxPolygonVertices> vertices;
    // An assertion, because the next line indexes the first fixture. The square is convex and fits
    // into a single one.
    ASSERT_EQ(fixtures.size(), 1u);
    EXPECT_EQ(host::physics2d::GetVertices(*fixtures[0], vertices), 4);
    EXPECT_EQ(ui.Eval("Physics2D.Settings.maxTranslation"), "20");
    // The settings can be read from scripts but not written: the assignment has to fail with a
    // message.
    EXPECT_THAT(ui.Run("Physics2D.Settings.baumgarte = 1"), testing::HasSubstr("fixes"));
    host::physics2d::World& world = *RPhysics2D::GetWorld();
    EXPECT_FALSE(world.GetContinuousPhysics()) << "off from the world's creation";
    EXPECT_EQ(ui.Run("RPhysics2D.ContinuousPhysicsEnabled(true)"), "");
    EXPECT_TRUE(world.GetContinuousPhysics());
    // Switched off again, so the world is left as this test found it.
    EXPECT_EQ(ui.Run("RPhysics2D.ContinuousPhysicsEnabled(false)"), "");
    EXPECT_FALSE(world.GetContinuousPhysics());

    // The collider that a body names is a field of the body: a script may name another, or none.
    RGUIRRigidbody2D* added = ui.Get<RGUIRRigidbody2D>("Added");
    // The body that a collider adds points back at that collider. The lines below then change this
    // link from Lua and read the result through the same C++ pointer.
    ASSERT_EQ(added->rcollider.Get(), ui.Get<RGUIRBoxCollider2D>("Added"));
    EXPECT_EQ(ui.Run("Find('Added', 'RRigidbody2D').rcollider = Find('Small', 'RBoxCollider2D')"), "");
    EXPECT_EQ(added->rcollider.Get(), ui.Get<RGUIRBoxCollider2D>("Small"));
    EXPECT_EQ(ui.Run("Find('Added', 'RRigidbody2D').rcollider = nil"), "");
    EXPECT_EQ(ui.Eval("Find('Added', 'RRigidbody2D').rcollider == nil"), "true");

    // Without a body, forces are refused instead of reaching nothing.
    EXPECT_EQ(ui.Eval("Find('Added', 'RRigidbody2D').Body ~= nil"), "true");
    // The global keeps the released component within reach of the later scripts, which test how it
    // behaves without a body.
    EXPECT_EQ(ui.Run("local body = Find('Added', 'RRigidbody2D'); body:Release(); lost = body"), "");
    EXPECT_EQ(ui.Eval("lost.Body == nil"), "true");
    EXPECT_THAT(ui.Run("lost:AddForceImpulse(Vector2.New(0, 1))"), testing::HasSubstr("has no body"));
    // A collider whose body is gone builds nothing, and says nothing.
    EXPECT_EQ(ui.Run("Find('Added', 'RBoxCollider2D'):CreateOrUpdateFixtures()"), "");
    EXPECT_TRUE(ui.Get<RGUIRBoxCollider2D>("Added")->GetFixtures().empty());
    // The mass of no body is 0, and a mass given to none is dropped.
    EXPECT_EQ(ui.Eval("lost:GetMass() .. ' ' .. lost.mass"), "0 0");
    EXPECT_EQ(ui.Run("lost:SetMass(2)"), "");
    // The density read 1 while the body existed and reads 0.1 after the release. The mass of 2
    // given just above leaves no trace in it.
    EXPECT_EQ(near("lost.density", 0.1f), "true");
}

TEST_F(PhysicsShow, ScriptsSetEachOfTheTwelveHostHooksAndClearThemAll) {
    ui.Show(R"({"RectTransform": {"stretch": true}})");
    // Created outside the stage's layout, so the test destroys it itself at the end.
    const Ref<host::GameObject> hooked = host::GameObject::Create("Hooked");
    // Each setter's name is the hook's name plus "Del", and the table passes itself as the first
    // argument because the method is looked up by a computed name. Each closure captures its own
    // name and records it with the sender's.
    ASSERT_EQ(ui.Run(R"(
        told = {}
        hooks = OrvelEngine.GameObject.Find('Hooked'):AddComponent(typeof(CollisionHooks))
        for _, name in ipairs({"CollisionEnter", "CollisionStay", "CollisionExit", "TriggerEnter", "TriggerStay",
                "TriggerExit", "CollisionEnter2D", "CollisionStay2D", "CollisionExit2D", "TriggerEnter2D",
                "TriggerStay2D", "TriggerExit2D"}) do
            hooks[name .. "Del"](hooks, function(sender) told[#told + 1] = name .. ":" .. sender.name end)
        end)"),
              "");
    auto* hooks = hooked->GetComponent<CollisionHooks>();
    ASSERT_NE(hooks, nullptr);
    // Raises the slots in the order of their numbers, with no collision data. The expected text
    // below therefore also pins the order of the enum: a swapped pair of slots would show up as
    // swapped names.
    const auto raiseAll = [&] {
        for (int slot = 0; slot < CollisionHooks::kSlotCount; ++slot)
            hooks->Raise(static_cast<CollisionHooks::Slot>(slot), nullptr);
    };
    raiseAll();
    EXPECT_EQ(ui.Eval("table.concat(told, ' ')"),
              "CollisionEnter:Hooked CollisionStay:Hooked CollisionExit:Hooked TriggerEnter:Hooked TriggerStay:Hooked "
              "TriggerExit:Hooked CollisionEnter2D:Hooked CollisionStay2D:Hooked CollisionExit2D:Hooked "
              "TriggerEnter2D:Hooked TriggerStay2D:Hooked TriggerExit2D:Hooked");
    // The callbacks look up the global table when they run, so one that survived Clear would write
    // into this new table and be counted.
    ASSERT_EQ(ui.Run("told = {} hooks:Clear()"), "");
    raiseAll();
    EXPECT_EQ(ui.Eval("#told"), "0");
    hooked->Destroy();
}

TEST_F(PhysicsShow, RaycastAllUnsafeWalksTheColliderBoxesOfATemplateInRegistrationOrder) {
    std::string boxes;
    // Box i is centred at -40 * i and is 20 high, so 20 units lie between neighbours and one ray
    // straight down passes through all ten.
    for (int i = 1; i <= 10; ++i)
        boxes += Format(R"({0}{{"name": "B{1}", "RectTransform": {{"anchoredPosition": [0, {2}]}},
            "RBoxCollider": {{"size": [20, 20, 20]}}}})",
                        i == 1 ? "" : ",", i, -40 * i);
    ui.Show(Format(R"({{"RectTransform": {{"stretch": true}}, "children": [{0}]}})", boxes));
    // The result is a shared array of eight entries that each cast overwrites, and b1 is its first
    // entry. The script therefore copies thirdY and b1Local out at once. The cast that reaches has
    // to come before the one that falls short: a miss leaves an infinite distance in b1, which
    // would make the other limit meaningless.
    ASSERT_EQ(ui.Run(R"(
        function Walk(ray)
            local hits, names, finite = RPhysics.RaycastAllUnsafe(ray, math.huge, -1), {}, 0
            for i, hit in ipairs(hits) do
                names[i] = hit.transform and hit.transform.name or "-"
                if hit.distance < math.huge then finite = finite + 1 end
            end
            return table.concat(names, " "), hits
        end
        local top = Find("B1").transform.position + Vector3.New(0, 1000, 0)
        down = OrvelEngine.Ray.New(top, Vector3.New(0, -1, 0))
        first, firstHits = Walk(down)
        thirdY = firstHits[3].point.y
        -- The boxes' own units: the canvas scales them, so the world distance is longer.
        scale = Find("B1").transform.lossyScale.y
        b1 = firstHits[1]
        b1Local = (top.y - b1.point.y) / scale - b1.distance
        -- The maximum distance is compared in the same units.
        reached = RPhysics.RaycastAllUnsafe(down, b1.distance + 0.01, -1)[1].transform
        reached = reached and reached.name
        short = RPhysics.RaycastAllUnsafe(down, b1.distance - 0.01, -1)[1].transform == nil
    )"),
              "");
    // All ten boxes lie on the ray, but the array holds eight, so B9 and B10 are dropped.
    EXPECT_EQ(ui.Eval("first"), "B1 B2 B3 B4 B5 B6 B7 B8");
    // With a scale of 1, world and local distances would be equal and the next check could not
    // tell them apart. At a scale of 2, for example, a world distance of 900 has to be reported as
    // 450.
    EXPECT_GT(std::fabs(std::stof(ui.Eval("scale")) - 1), 0.1f);
    EXPECT_NEAR(std::stof(ui.Eval("b1Local")), 0, 1e-2f);
    EXPECT_EQ(ui.Eval("reached"), "B1");
    EXPECT_EQ(ui.Eval("short"), "true");

    // Three boxes switched off: fewer hits, and the rest keep their old points with no transform.
    ASSERT_EQ(ui.Run(R"(
        for _, name in ipairs {"B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8"} do Find(name):SetActive(false) end
        second, secondHits = Walk(down)
        kept = secondHits[3].point.y == thirdY and secondHits[3].distance == math.huge
        -- The one shared array: the same table and the same hits every cast, and nothing made to read them.
        same = secondHits == firstHits and secondHits[1] == firstHits[1] and #secondHits == 8
        local function Cast(times)
            for _ = 1, times do
                local hit = RPhysics.RaycastAllUnsafe(down, math.huge, -1)[1]
                local _ = hit.transform, hit.distance
            end
        end
        -- Counted with the compiler off, whose traces are collectable objects too.
        if jit then jit.off() end
        collectgarbage("stop")
        Cast(1)
        local before = collectgarbage("count")
        Cast(200)
        grown = collectgarbage("count") - before
        collectgarbage("restart")
        if jit then jit.on() end
    )"),
              "");
    // The hits are not sorted by distance: B9 is nearer to the ray's start than B10 but comes
    // second. The order fits a registry that fills the gap of a removed box with its last one: B10
    // takes the place of B1, then B9 that of B2.
    EXPECT_EQ(ui.Eval("second"), "B10 B9 - - - - - -");
    // An unused entry is recognised by its missing transform or infinite distance. Its point is
    // stale and must not be read as a hit.
    EXPECT_EQ(ui.Eval("kept"), "true");
    EXPECT_EQ(ui.Eval("same"), "true");
    // The collector is stopped during the count, so garbage cannot be freed and hide an
    // allocation. One cast runs before the first reading, to keep one-time costs out of it.
    EXPECT_EQ(ui.Eval("grown"), "0");
}

TEST_F(PhysicsShow, ACapsuleIsHitWhereItWasUntilTheScriptSyncs) {
    ui.Show(R"({"RectTransform": {"stretch": true}, "children": [
        {"name": "Capsule", "RCapsuleCollider": {"radius": 0.5, "height": 2}}]})");
    // The ray's start is captured once, from the capsule's first position. Hit is global and keeps
    // casting that same ray from later scripts, wherever the capsule has moved.
    ASSERT_EQ(ui.Run(R"(
        local capsule = Find("Capsule").transform
        local from = capsule.position + Vector3.New(0, 0, -1000)
        function Hit() return RPhysics.RaycastAllUnsafe(from, Vector3.New(0, 0, 1), math.huge, -1)[1].transform ~= nil end
        before = Hit()
        capsule.position = capsule.position + Vector3.New(0, 1000, 0)
        moved = Hit()
        RPhysics.SyncTransforms()
        synced = Hit()
    )"),
              "");
    EXPECT_EQ(ui.Eval("before"), "true");
    // The transform is already 1000 units higher, yet the ray still hits: casts use the pose of
    // the last sync.
    EXPECT_EQ(ui.Eval("moved"), "true");
    EXPECT_EQ(ui.Eval("synced"), "false");

    // Moved back, it is found there again only once the script has switched on the sync of every frame.
    ASSERT_EQ(ui.Run(R"(
        local capsule = Find("Capsule").transform
        capsule.position = capsule.position - Vector3.New(0, 1000, 0)
    )"),
              "");
    // A whole frame passes with the automatic sync off, to show that time alone does not bring the
    // collider back.
    test::StepFrames(1);
    EXPECT_EQ(ui.Eval("Hit()"), "false");
    ASSERT_EQ(ui.Run("RPhysics.autoSyncTransform = true"), "");
    EXPECT_EQ(ui.Eval("RPhysics.autoSyncTransform"), "true");
    // The switch takes effect with a frame, so one has to pass before the next cast.
    test::StepFrames(1);
    EXPECT_EQ(ui.Eval("Hit()"), "true");
    ASSERT_EQ(ui.Run("RPhysics.autoSyncTransform = false"), "");
}

// This runs a whole game because the mesh comes through a prefab's attach. The sign's filter and
// collider start without a mesh, MeshAttach supplies it, and the collider then builds the
// structure that rays are tested against.
TEST(MeshColliderShow, AMeshThatTheAttachAppliesIsHitThroughItsPixelUntilItIsTakenAway) {
    test::Game game;
    // The sign is a square from -1 to 1, moved 0.5 to the right, so it spans -0.5 to 1.5 across at
    // depth 0. The eye is 5 units in front of it at x = 0, so the middle of the screen falls on
    // the sign.
    game.Write("materials/sign.mat.json", R"({"shader": "Qel/Unlit", "properties": {"_Color": "#ff0000"}})")
        .Write("assets/meshes/sign.obj", "v -1 -1 0\nv -1 1 0\nv 1 1 0\nv 1 -1 0\nf 1 2 3 4")
        .Write("assets/meshes/sign.obj.json", R"({"readable": true})")
        .Write("assets/props/shop.prefab.json", R"({
            "MeshAttach": {"meshes": [{"renderer": "Sign", "mesh": "meshes/sign.obj"}]},
            "MaterialAttach": {"materials": [{"renderer": "Sign", "material": "sign.mat"}]},
            "children": [{"name": "Sign", "MeshFilter": {}, "MeshRenderer": {}, "RMeshCollider": {},
                          "Transform": {"position": [0.5, 0, 0]}},
                         {"name": "Eye", "Transform": {"position": [0, 0, -5]}, "Camera": {"tag": "MainCamera"}}]})")
        .Write(test::Game::kEntryScript, R"(
            OrvelEngine.GameObject.Find("GameRoot/UILayer"):SetActive(false)
            GameObjects.CreateAndAttachInId(StringPool.LuaStringToId "props", StringPool.LuaStringToId "shop.prefab",
                                            false, function(_, go) shop = go end, LoadPriority.High)
            function CastThrough(x, y)
                local eye = shop.transform:Find("Eye"):GetComponent(typeof(OrvelEngine.Camera))
                local hit = RPhysics.RaycastAllUnsafe(eye:ScreenPointToRay(Vector3.New(x, y, 0)), math.huge, -1)[1]
                return hit.transform and hit.transform.name or "none"
            end)");
    game.Boot();
    // The load callback sets this global. Until then there is no Sign to look up, and the next
    // wait uses the lookup's result unchecked.
    ASSERT_TRUE(game.AwaitLua("shop"));
    // The object can exist before its collider is ready, so this waits for the collision mesh
    // itself.
    ASSERT_TRUE(game.Await([] {
        const auto* collider = RGUINodeTree::GetNodeInGo(host::GameObject::Find("Sign"))->GetCom<RGUIRMeshCollider>();
        return collider && collider->GetBvhMesh();
    }));
    const host::Image picture = game.Screenshot("physics_mesh_collider");
    // The sign covers the middle of the screen and its right; the left edge shows the background.
    const int width = picture.width, height = picture.height;
    // Compared with the pixel at the left edge, so the test need not know the background's colour.
    EXPECT_THAT(picture.GetPixel(width / 2 + 10, height / 2), testing::Not(IsColor(picture.GetPixel(2, height / 2))));
    // The ray goes through the very pixel checked above, which ties what is hit to what is seen.
    EXPECT_EQ(game.Eval(Format("CastThrough({0}, {1})", width / 2 + 10, height / 2)), "Sign");
    EXPECT_EQ(game.Eval(Format("CastThrough({0}, {1})", 2, height / 2)), "none");

    // Only the collider loses its mesh, not the renderer. The next cast has to miss at once, with
    // no frame or sync in between.
    RGUINodeTree::GetNodeInGo(host::GameObject::Find("Sign"))->GetCom<RGUIRMeshCollider>()->SetSharedMesh(nullptr);
    EXPECT_EQ(game.Eval(Format("CastThrough({0}, {1})", width / 2 + 10, height / 2)), "none");
}

}  // namespace
}  // namespace skiff
