// Taps through a camera in the real client, with real clicks, driven from Lua.

#include <gmock/gmock.h>

#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/layers.h"
#include "host/scene/transform.h"
#include "object/node_objects.h"
#include "support/frames.h"
#include "support/game/ui.h"
#include "support/input.h"
#include "world/actors/cameras/scene_camera_follow.h"
#include "world/actors/cameras/tap_picking.h"

namespace skiff {
namespace {

constexpr Vector2 kMiddle{160, 120};

/// A camera looking along z from 10 before the origin. Down the middle of the view: two clickable boxes, the far one
/// registered first, and behind them two walkable walls, the far one registered first too. A third clickable part of
/// the near thing waits inactive.
constexpr std::string_view kScene = R"({"name": "Scene", "children": [
    {"name": "Eye", "Transform": {"position": [0, 0, -10]}, "Camera": {"tag": "MainCamera", "depth": -1},
     "ClickManager": {}},
    {"name": "Far", "layer": "Clickable", "Transform": {"position": [0, 0, 5]}, "RBoxCollider": {},
     "ClickableObject": {}, "Clickable": {"owner": "."}},
    {"name": "Near", "layer": "Clickable", "RBoxCollider": {}, "ClickableObject": {}, "Clickable": {"owner": "."},
     "children": [{"name": "Late", "active": false, "layer": "Clickable", "Transform": {"position": [3, 0, 0]},
                   "RBoxCollider": {}, "Clickable": {"owner": ".."}}]},
    {"name": "FarWall", "layer": "Walkable", "Transform": {"position": [0, 0, 20]}, "RBoxCollider": {"size": [50, 50, 1]}},
    {"name": "NearWall", "layer": "Walkable", "Transform": {"position": [0, 0, 10]}, "RBoxCollider": {"size": [50, 50, 1]}}]})";

class Taps : public testing::Test {
protected:
    Taps() {
        ui.Define("scene", kScene);
        ui.Show("{}");
        scene = ui.Instantiate("scene");
        scene->GetGameObject()->SetName("Scene");
        test::StepFrames(2);
        EXPECT_EQ(ui.Run(R"(
            local scene = OrvelEngine.GameObject.Find("GameRoot/UILayer/Scene").transform
            function Part(path, class) return scene:Find(path):GetComponent(typeof(class)) end
            heard = {}
            for _, name in ipairs {"Far", "Near"} do
                Part(name, ClickableObject):SetClickListener(function() heard[#heard + 1] = name end)
            end
            manager = RGUIClickManager.Instance
            manager:ListenClickGround(function(hit)
                heard[#heard + 1] = "ground " .. hit.transform.name .. " " .. math.floor(hit.point.z + 0.5)
            end))"),
                  "");
    }

    std::string Heard() { return ui.Eval("table.concat(heard, ', ')"); }

    test::Ui ui;
    RGUINode* scene = nullptr;
};

TEST_F(Taps, TheNearestClickableWinsAndAClickableHitNeverReachesTheGround) {
    ASSERT_EQ(ui.Eval("manager ~= nil"), "true");
    test::Click(kMiddle);
    EXPECT_EQ(Heard(), "Near");

    // Without its listener the near box still takes the tap.
    ASSERT_EQ(ui.Run("Part('Near', ClickableObject):SetClickListener(nil); heard = {}"), "");
    test::Click(kMiddle);
    EXPECT_EQ(Heard(), "");

    // Off the boxes, the nearest wall.
    test::Click({20, 20});
    EXPECT_EQ(Heard(), "ground NearWall 10");
}

TEST_F(Taps, ListeningToTheGroundGivesBackAllItsListeners) {
    ASSERT_EQ(ui.Run(R"(
        heard = {}
        local function second(hit) heard[#heard + 1] = "second" end
        combined = manager:ListenClickGround(second)
        combined = combined - second)"),
              "");
    ASSERT_EQ(ui.Eval("combined ~= nil"), "true");
    test::Click({20, 20});
    EXPECT_EQ(Heard(), "ground NearWall 10");
    ASSERT_EQ(ui.Run("heard = {}; combined:AddListener(function() heard[#heard + 1] = 'third' end)"), "");
    test::Click({20, 20});
    EXPECT_EQ(Heard(), "ground NearWall 10, third");

    // Unlistened, a listener hears no more ground.
    ASSERT_EQ(ui.Run(R"(
        heard = {}
        local function fourth(hit) heard[#heard + 1] = "fourth" end
        manager:ListenClickGround(fourth)
        manager:UnlistenClickGround(fourth))"),
              "");
    test::Click({20, 20});
    EXPECT_EQ(Heard(), "ground NearWall 10, third");
}

TEST_F(Taps, SwitchedOffTheTapGoesThroughToTheGroundAndALatePartTakesTheSwitch) {
    ASSERT_EQ(ui.Run(R"(
        Part("Near", ClickableObject):SetClickable(false)
        Part("Far", ClickableObject):SetClickable(false))"),
              "");
    test::Click(kMiddle);
    EXPECT_EQ(Heard(), "ground NearWall 10");

    // The late part wakes switched off, and lets the tap through too, until its thing is switched on.
    ASSERT_EQ(ui.Run("heard = {}"), "");
    RGUINode* late = scene->FindChildNodeByPath("Near/Late");
    late->SetGoActive(true);
    test::StepFrames(1);
    const host::Camera* eye = scene->FindChildNodeByPath("Eye")->GetGameObject()->GetComponent<host::Camera>();
    const Vector3 onScreen = eye->WorldToScreenPoint(late->transform->GetPosition());
    test::Click({onScreen.x, onScreen.y});
    EXPECT_EQ(Heard(), "ground NearWall 10");
    ASSERT_EQ(ui.Run("heard = {}; Part('Near', ClickableObject):SetClickable(true)"), "");
    test::Click({onScreen.x, onScreen.y});
    EXPECT_EQ(Heard(), "Near");
}

TEST_F(Taps, AReleasedManagerIgnoresTaps) {
    RGUIGameObjects::Destroy(scene->FindChildNodeByPath("Eye")->GetGameObject());
    test::StepFrames(10);
    EXPECT_EQ(RGUIClickManager::GetInstance(), nullptr);
    EXPECT_EQ(ui.Eval("RGUIClickManager.Instance == nil"), "true");
    test::Click(kMiddle);
    EXPECT_EQ(Heard(), "");
}

// The camera rig of a scene shown in the UI picks through its own camera as the click manager does, on the game's
// clickable and walkable layers, from its awake on, switched off or not.
TEST(RigTaps, TheRigPicksTheNearestClickableOrTellsItsGroundListeners) {
    std::string rigScene(kScene);
    const std::string_view manager = R"("ClickManager": {})";
    rigScene.replace(rigScene.find(manager), manager.size(), R"("UISceneCameraFollow": {})");
    test::Ui ui;
    ui.Define("scene", rigScene);
    ui.Show("{}");
    RGUINode* scene = ui.Instantiate("scene");
    scene->GetGameObject()->SetName("Scene");
    test::StepFrames(2);
    ASSERT_EQ(ui.Run(R"(
        local scene = OrvelEngine.GameObject.Find("GameRoot/UILayer/Scene").transform
        heard = {}
        scene:Find("Near"):GetComponent(typeof(ClickableObject)):SetClickListener(function() heard[#heard + 1] = "Near" end)
        scene:Find("Eye"):GetComponent(typeof(UISceneCameraFollow)):ListenClickGround(function(hit)
            heard[#heard + 1] = "ground " .. hit.transform.name .. " " .. math.floor(hit.point.z + 0.5)
        end))"),
              "");
    ASSERT_EQ(RGUIClickManager::GetInstance(), nullptr);
    test::Click(kMiddle);
    test::Click({20, 20});
    EXPECT_EQ(ui.Eval("table.concat(heard, ', ')"), "Near, ground NearWall 10");

    scene->FindChildNodeByPath("Eye")->GetCom<RGUIUISceneCameraFollow>()->SetIsEnabled(false);
    test::StepFrames(1);
    ASSERT_EQ(ui.Run("heard = {}"), "");
    test::Click(kMiddle);
    EXPECT_EQ(ui.Eval("table.concat(heard, ', ')"), "Near");

    // The layers are the engine's names as they stand at the tap: moved to another number, the name takes the
    // clickable pass along, and the far box left on the old number is not picked.
    const int clickable = host::Layers::NameToLayer("Clickable");
    constexpr int kFreeLayer = 30;
    ASSERT_TRUE(host::Layers::LayerToName(kFreeLayer).empty());
    host::Layers::SetName(clickable, "");
    host::Layers::SetName(kFreeLayer, "Clickable");
    scene->FindChildNodeByPath("Near")->GetGameObject()->SetLayer(kFreeLayer);
    ASSERT_EQ(ui.Run("heard = {}"), "");
    test::Click(kMiddle);
    EXPECT_EQ(ui.Eval("table.concat(heard, ', ')"), "Near");
    host::Layers::SetName(kFreeLayer, "");
    host::Layers::SetName(clickable, "Clickable");
}

TEST_F(Taps, ScriptsGetLuaErrorsForBadNumbers) {
    EXPECT_THAT(ui.Run("RGUICameraShake.CancelShake(0/0)"), testing::HasSubstr("finite"));
}

}  // namespace
}  // namespace skiff
