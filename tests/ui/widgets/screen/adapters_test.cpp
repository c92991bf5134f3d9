/*
 * Checks how UI nodes adapt to the screen: panels inset to a safe area, canvas scalers that switch
 * their match value with the window's shape, and pictures scaled to cover a frame. Each test
 * builds its nodes from JSON, changes the bridge values, window size or frame size, and steps
 * frames before it reads the result, since the adapters are given frames to act in.
 */
#include "host/loop/window.h"
#include "object/node.h"
#include "platform/bridge.h"
#include "support/game/ui.h"
#include "ui/canvas/canvas_scaler.h"
#include "ui/canvas/rect_transform.h"

namespace skiff::test {
namespace {

TEST(ScreenAdapters, APanelKeepsToTheSafeAreaAndItsCanvasShrinks) {
    Ui ui;
    ui.Show(R"({"Canvas": {}, "CanvasScaler": {"referenceResolution": [1334, 750]}, "children": [
        {"name": "Whole", "RectTransform": {"stretch": true}}, {"name": "Inset", "RectTransform": {"stretch": true}},
        {"name": "Later", "RectTransform": {"stretch": true}}]})");
    // Installs the bridge's answers before binding, then returns the panel's two offsets. The
    // stored callback captures by copy because it outlives this call's parameters.
    const auto bind = [&](std::string_view name, Rect safeArea, Vector2Int resolution) {
        WebGLBridge::IsWebGLDeviceInitialized = [] { return true; };
        WebGLBridge::GetScreenSafeArea = [=](Rect& area, int& width, int& height) {
            area = safeArea;
            width = resolution.x;
            height = resolution.y;
        };
        EXPECT_EQ(ui.Run(Format("RGUISafeAreaAdpater.Bind(OrvelEngine.GameObject.Find('{0}'))", name)), "");
        StepFrames();
        RGUIRectTransform& rect = *ui.Find(name)->rectTransform;
        return std::pair(rect.GetOffsetMin(), rect.GetOffsetMax());
    };
    // A zero resolution gives nothing to scale the area by, and the panel keeps its zero offsets.
    EXPECT_EQ(bind("Whole", {0, 0, 320, 240}, {}), std::pair(Vector2(), Vector2()));
    // The area leaves 88 pixels on the left and 2668 - 88 - 2492 = 88 on the right. At 1334 / 2668
    // = 0.5 reference units per pixel, each inset is 44.
    EXPECT_EQ(bind("Inset", {88, 0, 2492, 1500}, {2668, 1500}), std::pair(Vector2(44, 0), Vector2(-44, 0)));
    // The reference width grows by one inset, 1334 + 44 = 1378, and the height stays.
    EXPECT_EQ(ui.Find("Inset")->parent->GetCom<RGUICanvasScaler>()->GetReferenceResolution(), Vector2(1378, 750));

    // One that wakes later takes the measured area at once, by the reference that the first scaler gave.
    WebGLBridge::IsWebGLDeviceInitialized = [] { return false; };
    EXPECT_EQ(ui.Run("RGUISafeAreaAdpater.Bind(OrvelEngine.GameObject.Find('Later'))"), "");
    StepFrames();
    RGUIRectTransform& later = *ui.Find("Later")->rectTransform;
    EXPECT_EQ(std::pair(later.GetOffsetMin(), later.GetOffsetMax()), std::pair(Vector2(44, 0), Vector2(-44, 0)));
    // Still 1378: binding another panel must not widen the reference a second time.
    EXPECT_EQ(ui.Find("Later")->parent->GetCom<RGUICanvasScaler>()->GetReferenceResolution(), Vector2(1378, 750));
}

// A switched-off adapter sets its scaler once, as it wakes, and then leaves it.
TEST(ScreenAdapters, AScalerFollowsTheWindowsShape) {
    Ui ui;
    ui.Show(R"({"children": [
        {"name": "On", "Canvas": {}, "ResolutionAdapter": {},
         "CanvasScaler": {"referenceResolution": [1334, 750], "matchWidthOrHeight": 0.5}},
        {"name": "Off", "Canvas": {}, "ResolutionAdapter": {"enabled": false},
         "CanvasScaler": {"referenceResolution": [1334, 750], "matchWidthOrHeight": 0.5}}]})");
    const auto* scaler = ui.Find("On")->GetCom<RGUICanvasScaler>();
    const auto* unfollowed = ui.Find("Off")->GetCom<RGUICanvasScaler>();
    // Both scalers start at 0.5, so a 0 here shows that the adapter wrote it.
    EXPECT_EQ(scaler->matchWidthOrHeight, 0);
    EXPECT_EQ(unfollowed->matchWidthOrHeight, 0);
    // 240 / 108 is about 2.22, wider than the reference's 1334 / 750, about 1.78, so the followed
    // scaler turns to matching height.
    host::Window::SetSize({240, 108});
    StepFrames(2);
    EXPECT_EQ(scaler->matchWidthOrHeight, 1);
    EXPECT_EQ(unfollowed->matchWidthOrHeight, 0);
}

TEST(ScreenAdapters, APictureCoversItsFrame) {
    // Doubled braces are literal ones for Format; {0} is the frame's name, {1} the picture's side
    // and {2} the limit flag.
    constexpr std::string_view kFrame = R"({{"name": "{0}", "RectTransform": {{"stretch": true}},
        "ResolutionImageAdapter": {{"rawImage": "Picture", "isLimitScale": {2}}},
        "children": [{{"name": "Picture", "RectTransform": {{"sizeDelta": [{1}, {1}]}}, "RawImage": {{}}}}]}})";
    Ui ui;
    ui.Show(Format(R"({{"RectTransform": {{"sizeDelta": [200, 150]}}, "children": [{0}, {1}, {2}]}})",
                   Format(kFrame, "Small", 100, "false"), Format(kFrame, "Large", 400, "false"),
                   Format(kFrame, "Limited", 400, "true")));
    // Covering takes the larger ratio: max(200 / 100, 150 / 100) = 2.
    EXPECT_EQ(ui.Find("Small/Picture")->transform->GetLocalScale().x, 2);
    // The ratio is max(200 / 400, 150 / 400) = 0.5, but without isLimitScale the scale does not
    // drop below 1.
    EXPECT_EQ(ui.Find("Large/Picture")->transform->GetLocalScale().x, 1);
    EXPECT_EQ(ui.Find("Limited/Picture")->transform->GetLocalScale().x, 0.5f);

    // The pictures follow their frames as these change size.
    ui.Find("Small")->parent->rectTransform->SetSizeDelta({400, 300});
    StepFrames(2);
    EXPECT_EQ(ui.Find("Small/Picture")->transform->GetLocalScale().x, 4);
    // The ratio is now max(400 / 400, 300 / 400) = 1.
    EXPECT_EQ(ui.Find("Limited/Picture")->transform->GetLocalScale().x, 1);
}

}  // namespace
}  // namespace skiff::test
