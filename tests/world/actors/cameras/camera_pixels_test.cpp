// What cameras show of shaken views and billboards, in pixels of the real client, driven from Lua.

#include <gmock/gmock.h>

#include <numbers>

#include "host/base/format.h"
#include "host/gfx/image.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "support/frames.h"
#include "support/game/ui.h"
#include "support/graphics.h"
#include "support/math_matchers.h"
#include "ui/canvas/canvas.h"
#include "world/actors/follow/look_at.h"

namespace skiff {
namespace {

using test::IsColor;

// The same grey as the Eye camera's background, since #404040 is 64 in each channel. A pixel of
// this colour means that nothing was drawn there.
constexpr Color32 kGrey(64, 64, 64);

/// A red card whose front faces its own +z, turned towards the camera by a billboard, and a camera 5 before it.
class CameraPixels : public testing::Test {
protected:
    // Builds the scene from text, shows it, and returns once the card is on the screen, so that
    // tests can take pictures at once.
    CameraPixels() {
        ui.Set("isUseRBatch", "false").Set("isUseRBatchDraw", "false");
        ui.Write("shaders/plain.shader", test::kPlainShader);
        ui.Write("builtin/materials/plain.mat.json",
                 R"({"shader": "Test/Plain", "properties": {"_Color": "#ff0000"}})");
        // A square of 2 by 2 units around the node's origin, so the camera's line of sight to the
        // origin meets it in the middle. The order of the corners in the face decides which side
        // is drawn.
        ui.Write("assets/meshes/card.obj", "v -1 -1 0\nv -1 1 0\nv 1 1 0\nv 1 -1 0\nf 4 3 2 1");
        // Upright starts switched off because it stands at the same place as Card and would cover
        // it. The two differ in the billboard's axis.
        ui.Define("scene", R"({"name": "Scene", "children": [
            {"name": "Eye", "Transform": {"position": [0, 0, -5]}, "Camera": {"tag": "MainCamera",
             "clearFlags": "SolidColor", "backgroundColor": "#404040", "depth": -1}, "CameraShake": {}},
            {"name": "Card", "Billboard": {"axis": "billboard"},
             "MeshAttach": {"lodEnableMethod": "AutoEnableLevel0", "meshes": [{"renderer": "Body", "mesh": "meshes/card.obj"}]},
             "MaterialAttach": {"materials": [{"renderer": "Body", "material": "plain.mat"}], "triggered": []},
             "children": [{"name": "Body", "MeshFilter": {}, "MeshRenderer": {}}]},
            {"name": "Upright", "active": false, "Billboard": {"axis": "up"},
             "MeshAttach": {"lodEnableMethod": "AutoEnableLevel0", "meshes": [{"renderer": "Body", "mesh": "meshes/card.obj"}]},
             "MaterialAttach": {"materials": [{"renderer": "Body", "material": "plain.mat"}], "triggered": []},
             "children": [{"name": "Body", "MeshFilter": {}, "MeshRenderer": {}}]}]})");
        ui.Show("{}");
        // The interface's camera must keep the colours that Eye has drawn. If it cleared colour as
        // well, the card would be gone from the picture.
        RGUICanvas::baseViewCamera->SetClearFlags(host::CameraClearFlags::Depth);
        scene = ui.Instantiate("scene");
        // The scripts below look the camera up as GameRoot/UILayer/Scene/Eye, so the node needs
        // this very name.
        scene->GetGameObject()->SetName("Scene");
        eye = scene->FindChildNodeByPath("Eye")->transform;
        // Waits until the middle pixel is red, since the mesh and the material may take some
        // frames to show.
        EXPECT_TRUE(ui.Await([&] { return test::ColorDistance(test::ReadPixel(160, 120), Color32(255, 0, 0)) <= 2; }));
    }

    /// Where the red lies across the middle row: its leftmost and rightmost pixel, or -1.
    std::pair<int, int> RedSpan(const host::Image& picture) const {
        // Both ends stay -1 when the row has no red. The right end is inclusive, and a gap between
        // red pixels goes unnoticed.
        int left = -1, right = -1;
        for (int x = 0; x < picture.width; ++x) {
            if (test::ColorDistance(picture.GetPixel(x, 120), Color32(255, 0, 0)) > 8) continue;
            if (left < 0) left = x;
            right = x;
        }
        return {left, right};
    }

    test::Ui ui;
    RGUINode* scene = nullptr;
    host::Transform* eye = nullptr;
};

TEST_F(CameraPixels, ABillboardShowsItsFrontFromEverySideAndAnUprightOneStaysUpright) {
    // Zero comes last on purpose: it leaves the camera at z = -5 and the card turned that way,
    // which the switched-off check below starts from.
    for (const float degrees : {70.0f, 135.0f, 180.0f, 250.0f, 0.0f}) {
        const float angle = degrees * std::numbers::pi_v<float> / 180;
        // Walks a circle of radius 5 around the card: 0 degrees gives (0, 0, -5) and 180 gives (0,
        // 0, 5).
        eye->SetPosition({5 * std::sin(angle), 0, -5 * std::cos(angle)});
        eye->LookAt({0, 0, 0});
        test::StepFrames(2);
        EXPECT_THAT(ui.Screenshot(Format("billboard_{0}", degrees)).GetPixel(160, 120), IsColor(Color32(255, 0, 0)))
            << "seen from " << degrees << " degrees";
    }

    // Switched off, the card keeps its last turn and shows its back, which is not drawn, to the far side.
    RGUIBillboard* billboard = scene->FindChildNodeByPath("Card")->GetCom<RGUIBillboard>();
    billboard->SetIsEnabled(false);
    eye->SetPosition({0, 0, 5});
    eye->LookAt({0, 0, 0});
    test::StepFrames(3);
    EXPECT_THAT(ui.Screenshot("billboard_off").GetPixel(160, 120), IsColor(kGrey));

    // An upright one only turns about the vertical, however high the camera.
    scene->FindChildNodeByPath("Card")->SetGoActive(false);
    scene->FindChildNodeByPath("Upright")->SetGoActive(true);
    // Height 3 and distance 4 keep the camera 5 away but looking down at the card. An empty result
    // means that the script ran without an error.
    ASSERT_EQ(ui.Run(R"(
        local eye = OrvelEngine.GameObject.Find("GameRoot/UILayer/Scene/Eye").transform
        eye.position = Vector3.New(0, 3, -4)
        eye:LookAt(Vector3.New(0, 0, 0)))"),
              "");
    test::StepFrames(3);
    const host::Transform* upright = scene->FindChildNodeByPath("Upright")->transform;
    EXPECT_NEAR(upright->GetUp().y, 1, 1e-4f);
    // The way to the camera is (0, 3, -4). With its height dropped it is (0, 0, -1), while a card
    // that faced the camera fully would give (0, 0.6, -0.8).
    EXPECT_THAT(upright->GetForward(), test::IsNear(Vector3(0, 0, -1)));
    EXPECT_THAT(ui.Screenshot("billboard_up").GetPixel(160, 120), IsColor(Color32(255, 0, 0)));
}

TEST_F(CameraPixels, TheViewShakesWhileTheCameraStaysAndComesBackWhenTheShakeEnds) {
    const std::pair<int, int> still = RedSpan(ui.Screenshot("shake_before"));
    // Rules out both -1, no red at all, and 0, a card that touches the left edge, where a shift to
    // the left could not be measured.
    ASSERT_GT(still.first, 0);
    // The movement is along x alone, so the picture swings sideways, the direction that RedSpan
    // measures. The variable shaking is global so that a later Eval can read it.
    ASSERT_EQ(ui.Run(R"(
        local eye = OrvelEngine.GameObject.Find("GameRoot/UILayer/Scene/Eye")
        shaking = true
        RGUICameraShake.Shake(3, Vector3.New(1, 0, 0), Vector3.New(0, 0, 0), 1, 10, -1, 1, false,
            function() shaking = false end))"),
              "");
    const Vector3 place = eye->GetPosition();
    int most = 0;
    for (int frame = 0; frame < 20; ++frame) {
        test::StepFrames(1);
        const std::pair<int, int> span = RedSpan(ui.Screenshot());
        most = std::max(most, std::abs(span.first - still.first));
        // Compared in every frame of the shake, because the shake goes into the camera's view and
        // must not leak into its transform.
        EXPECT_EQ(eye->GetPosition(), place);
    }
    ui.Screenshot("shake_during");
    EXPECT_GT(most, 10) << "the picture did not shake";
    ASSERT_TRUE(ui.Await([&] { return ui.Eval("shaking") == "false"; }));
    // The callback tells that the shake has ended. One more frame is stepped so that the next
    // picture is drawn with the view given back.
    test::StepFrames(1);
    EXPECT_EQ(RedSpan(ui.Screenshot("shake_after")), still);

    // Bad numbers are refused before anything moves.
    EXPECT_THAT(ui.Run("RGUICameraShake.Shake(3, Vector3.New(0/0, 0, 0), Vector3.New(0, 0, 0), 1, 10, -1, 1, false)"),
                testing::HasSubstr("finite"));
}

}  // namespace
}  // namespace skiff
