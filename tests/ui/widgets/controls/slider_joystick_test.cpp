#include <gmock/gmock.h>

#include "host/input/event_system.h"
#include "host/scene/game_object.h"
#include "host/scene/scene.h"
#include "host/tween/tweens.h"
#include "object/node_objects.h"
#include "platform/bridge.h"
#include "support/game/ui.h"
#include "support/kept_values.h"
#include "support/math_matchers.h"
#include "ui/canvas/rect_transform.h"
#include "ui/widgets/controls/slider.h"
#include "ui/widgets/effects/tweens.h"
#include "ui/widgets/images/image_graphic.h"
#include "ui/widgets/input/joystick.h"
#include "ui/widgets/layout/layout_element.h"

namespace skiff {
namespace {

using namespace test;
using host::TouchPhase;

std::string SliderTemplate(std::string_view settings) {
    return Format(
        R"({{"RectTransform": {{"sizeDelta": [200, 20]}}, "Image": {{"color": "#404040"}}, "LayoutElement": {{}},
        "Slider": {{"fill": "Fill", "handle": "Handle", "maxValue": 10 {0}}}, "children": [
            {{"name": "Fill", "Image": {{"color": "#00ff00"}}, "RectTransform": {{"sizeDelta": [0, 0]}}}},
            {{"name": "Handle", "Image": {{}}, "RectTransform": {{"sizeDelta": [30, 0]}}}}]}})",
        settings);
}

TEST(Slider, PressesAndDragsSetWholeValuesThatShow) {
    Ui ui;
    ui.Show(SliderTemplate(R"(, "wholeNumbers": true, "direction": "RightToLeft", "value": 2.5)"));
    ASSERT_EQ(ui.Run(R"(slider, heard = Find('', 'Slider'), ''
        slider.onValueChanged:AddListener(function(value) heard = heard .. value .. ' ' end))"),
              "");
    EXPECT_EQ(ui.Eval("slider.value"), "2");

    Click(ui.PointOf("", {0.5f, 0.5f}));
    EXPECT_THAT(ui.ColorAt("", {0.7f, 0.5f}), IsColor({0, 255, 0}));
    EXPECT_THAT(ui.ColorAt("", {0.3f, 0.5f}), IsColor({64, 64, 64}));

    // Grabbed off its centre, the handle does not jump.
    const Vector2 grip = ui.PointOf("Handle", {0.95f, 0.5f});
    Drag(grip, grip - Vector2(40, 0), 2);
    ASSERT_EQ(ui.Run("slider.value = 7 slider.value = 0 / 0 slider.value = 99"), "");
    EXPECT_EQ(ui.Eval("heard"), "5 6 7 10 ");
}

TEST(Slider, AFilledFillFollowsTheValueInPlaceAndANewRangeWaitsForTheNextValue) {
    Ui ui;
    ui.Show(R"({"RectTransform": {"sizeDelta": [20, 200]}, "Image": {},
        "Slider": {"fill": "Fill", "handle": "Area/Handle", "direction": "TopToBottom", "minValue": 2, "maxValue": 6},
        "children": [{"name": "Fill", "Image": {"type": "Filled", "fillMethod": "Vertical"}},
                     {"name": "Area", "children": [{"name": "Handle", "RectTransform": {}}]}]})");
    const RGUIRectTransform& fill = *ui.Find("Fill")->rectTransform;
    const RGUIRectTransform& handle = *ui.Find("Area/Handle")->rectTransform;
    ASSERT_EQ(ui.Run("slider = Find('', 'Slider') slider.value = 3"), "");
    StepFrames(1);
    EXPECT_EQ(ui.Get<RGUIImage>("Fill")->GetFillAmount(), 0.25f);
    EXPECT_EQ(std::pair(fill.GetAnchorMin(), fill.GetAnchorMax()), std::pair(Vector2(0, 0), Vector2(1, 1)));
    EXPECT_EQ(std::pair(handle.GetAnchorMin(), handle.GetAnchorMax()), std::pair(Vector2(0, 0.75f), Vector2(1, 0.75f)));

    // An empty range: the value stays until it is set again, and shows as the start, which is the top.
    ASSERT_EQ(ui.Run("slider.minValue = 6"), "");
    EXPECT_EQ(ui.Eval("slider.value"), "3");
    ASSERT_EQ(ui.Run("slider.value = 4"), "");
    StepFrames(1);
    EXPECT_EQ(ui.Eval("slider.value"), "6");
    EXPECT_EQ(ui.Get<RGUIImage>("Fill")->GetFillAmount(), 0);
    EXPECT_EQ(handle.GetAnchorMin(), Vector2(0, 1));
}

TEST(Slider, ARightToLeftSliderAtItsMinimumShowsAnEmptyFillAndTheHandleAtTheRightAndIsNotToldTwice) {
    Ui ui;
    ui.Show(SliderTemplate(R"(, "direction": "RightToLeft", "minValue": 1, "value": 4)"));
    ASSERT_EQ(ui.Run(R"(slider, heard = Find('', 'Slider'), ''
        slider.onValueChanged:AddListener(function(value) heard = heard .. value .. ' ' end)
        slider.value = -3 slider.value = 1)"),
              "");
    StepFrames(1);
    const RGUIRectTransform& fill = *ui.Find("Fill")->rectTransform;
    const RGUIRectTransform& handle = *ui.Find("Handle")->rectTransform;
    EXPECT_EQ(std::pair(fill.GetAnchorMin(), fill.GetAnchorMax()), std::pair(Vector2(1, 0), Vector2(1, 1)));
    EXPECT_EQ(std::pair(handle.GetAnchorMin(), handle.GetAnchorMax()), std::pair(Vector2(1, 0), Vector2(1, 1)));
    // The second value is the one that the first was clamped to, so nobody hears of it.
    EXPECT_EQ(ui.Eval("heard"), "1 ");
}

TEST(Slider, KeepsThePartsThatItFoundWhenItWasLinked) {
    Ui ui;
    ui.Show(R"({"RectTransform": {"sizeDelta": [200, 20]}, "Image": {},
        "Slider": {"fill": "Fill", "handle": "Handle", "maxValue": 10}, "children": [
            {"name": "Fill", "RectTransform": {}}, {"name": "Handle", "RectTransform": {"sizeDelta": [30, 0]}},
            {"name": "Other", "RectTransform": {"sizeDelta": [100, 20]}}]})");
    // A fill image added later, and a handle moved to another parent, are not the slider's: a press still measures
    // along the handle's first parent, and the fill still stretches.
    RGUIImage* late = ui.Find("Fill")->GetOrAddCom<RGUIImage>();
    late->SetType(RGUIImage::Type::Filled);
    ui.Find("Handle")->SetTransformParent(ui.Find("Other"), false);
    Click(ui.PointOf("", {0.75f, 0.5f}));
    StepFrames(1);
    EXPECT_FLOAT_EQ(ui.Get<RGUISlider>()->GetValue(), 7.5f);
    EXPECT_FLOAT_EQ(ui.Find("Fill")->rectTransform->GetAnchorMax().x, 0.75f);
    EXPECT_EQ(late->GetFillAmount(), 1);
}

TEST(Slider, ADirectionItDoesNotKnowRunsLeftToRight) {
    Ui ui;
    ui.Show(SliderTemplate(""));
    auto* slider = ui.Get<RGUISlider>();
    const auto& pool =
        *static_cast<const RGUISliderComDataPool*>(slider->rguiData->comDataPools.GetPool(ComType::Slider));
    int index = 0;
    while (pool.GetItem(index).maxValue != 10) ++index;
    auto& record = const_cast<RGUISlider::Item&>(pool.GetItem(index));
    // A value that no named direction has, as a file from a newer packer could hold.
    record.direction = static_cast<RGUISlider::Direction>(4);
    // Read again and woken, as a slider taken from its pool for such a record would be.
    slider->ReadInPool(index);
    slider->OnAwakeInNodeTree();
    slider->SetValue(2.5f, false);
    StepFrames(1);
    const RGUIRectTransform& fill = *ui.Find("Fill")->rectTransform;
    EXPECT_EQ(std::pair(fill.GetAnchorMin(), fill.GetAnchorMax()), std::pair(Vector2(0, 0), Vector2(0.25f, 1)));
}

TEST(Tweens, ReachTheirEndsAndLeaveReusedNodesAlone) {
    Ui ui;
    ui.Show(SliderTemplate(""));
    const std::string_view start = R"(
        Find('', 'Slider'):DoValueLiner(0, 8, 0.4, function() done = true end)
        Find('', 'LayoutElement'):DOMinSize(Vector2.New(30, 40), 0.4)
        Find('', 'Image'):DOColor(Color.New(1, 0, 0), 0.4)
        view.transform:DOAnchorPosY(50, 0.4)
        Tweening.Tweens.Scale(view.transform, Vector3.New(0.5, 0.5, 1), 0.4))";
    ASSERT_EQ(ui.Run(start), "");
    StepFrames(12);
    EXPECT_NEAR(ui.Get<RGUISlider>()->GetValue(), 4, 0.01f);
    StepSeconds(0.3);
    EXPECT_EQ(ui.Eval("done and Find('', 'LayoutElement').minHeight"), "40");
    EXPECT_EQ(ui.Find()->rectTransform->GetAnchoredPosition(), Vector2(0, 50));
    EXPECT_THAT(ui.ColorAt("", {0.97f, 0.5f}), IsColor({255, 0, 0}));

    ASSERT_EQ(ui.Run("done = false " + std::string(start)), "");
    const RGUISlider* pooled = ui.Get<RGUISlider>();
    RGUIGameObjects::Destroy(ui.Find()->GetGameObject());
    StepFrames(4);
    ui.ShowDefined("view");
    ASSERT_EQ(ui.Get<RGUISlider>(), pooled);
    StepSeconds(0.5);
    EXPECT_EQ(ui.Eval("tostring(done) .. Find('', 'Slider').value .. view.transform.localScale.x"), "false01");
    EXPECT_EQ(ui.Find()->rectTransform->GetAnchoredPosition(), Vector2());
}

TEST(Tweens, AFillAimsAtItsEndsAndASliderCanStartWhereItStands) {
    Ui ui;
    ui.Show(SliderTemplate(""));
    ASSERT_EQ(ui.Run("Find('', 'Slider'):DoValueLiner(9, 8, 0.4, nil, true)"), "");
    StepFrames(12);
    EXPECT_NEAR(ui.Get<RGUISlider>()->GetValue(), 4, 0.01f) << "from the value, not from 9";

    // Halfway, a fill bound for 1.5 or -0.2 stands where one bound for 1 or 0 does.
    RGUIImage& over = *ui.Get<RGUIImage>();
    RGUIImage& exact = *ui.Get<RGUIImage>("Fill");
    for (const auto& [from, beyond, end] : {std::tuple(0.0f, 1.5f, 1.0f), std::tuple(1.0f, -0.2f, 0.0f)}) {
        over.SetFillAmount(from);
        exact.SetFillAmount(from);
        RGUITweens::DOFillAmount(over, beyond, 0.2f);
        RGUITweens::DOFillAmount(exact, end, 0.2f);
        StepFrames(6);
        EXPECT_GT(std::abs(over.GetFillAmount() - from), 0.1f);
        EXPECT_EQ(over.GetFillAmount(), exact.GetFillAmount()) << beyond;
        StepFrames(12);
        EXPECT_EQ(over.GetFillAmount(), end);
    }
}

// A count shows plain digits, a float count leaves the text to its script, a snapped size steps in whole numbers, and
// a component's kill and play reach the tweens of its scene object and say how many.
TEST(Tweens, CountersSnappedSizesAndTheTweensOfAComponentsObject) {
    Ui ui;
    ui.Show(R"({"RectTransform": {"sizeDelta": [200, 40]}, "LayoutElement": {}, "children": [
        {"name": "A", "Text": {"text": "a", "fontSize": 20}}, {"name": "B", "Text": {"text": "b", "fontSize": 20}}]})");
    ASSERT_EQ(ui.Run(R"(heard, done = 0, false
        Find('A', 'Text'):DoNumberTo(5, -1234567, 0.2)
        Find('B', 'Text'):DoFloatNumberTo(0, 2.5, 0.2, function() done = true end, function(v) heard = v end)
        Find('', 'LayoutElement'):DOPreferredSize(Vector2.New(10.4, 20.6), 0.2, true)
        Find('', 'LayoutElement'):DOFlexibleSize(Vector2.New(2, 3), 0.2))"),
              "");
    const RGUILayoutElement& element = *ui.Get<RGUILayoutElement>();
    StepFrames(5);
    EXPECT_GT(element.GetFlexibleHeight(), 0.1f) << "under way";
    EXPECT_LT(element.GetFlexibleHeight(), 2.9f) << "under way";
    EXPECT_EQ(element.GetPreferredWidth(), std::round(element.GetPreferredWidth()));
    EXPECT_EQ(element.GetPreferredHeight(), std::round(element.GetPreferredHeight()));
    StepSeconds(0.3);
    EXPECT_EQ(
        ui.Eval("Find('A', 'Text').text .. ' ' .. Find('B', 'Text').text .. ' ' .. heard .. ' ' .. tostring(done)"),
        "-1234567 b 2.5 true");
    EXPECT_EQ(Vector2(element.GetPreferredWidth(), element.GetPreferredHeight()), Vector2(10, 21));
    EXPECT_EQ(Vector2(element.GetFlexibleWidth(), element.GetFlexibleHeight()), Vector2(2, 3));

    for (int i = 0; i < 2; ++i) host::Tweens::DelayedCall(9, {})->SetTarget(ui.Find()->GetGameObject());
    host::Tweens::DelayedCall(9, {})->SetTarget(ui.Find("A")->GetGameObject());
    EXPECT_EQ(ui.Eval("Find('', 'LayoutElement'):DOPlayBackwards() .. Find('', 'LayoutElement'):DOPlayForward() .. "
                      "Find('', 'LayoutElement'):DOKill(true) .. Find('', 'LayoutElement'):DOKill()"),
              "2220");
    EXPECT_EQ(ui.Eval("Find('A', 'Text'):DOKill()"), "1");
}

/// A stick whose background is a picture that raycasts hit.
std::string JoystickTemplate(std::string_view settings) {
    return Format(R"({{"RectTransform": {{"stretch": true}},
        "UIJoystick": {{"visibleRoot": "Root", "thumb": "Root/Thumb", "bg": "Root/Bg", "isRotateBg": true {0}}},
        "children": [{{"name": "Root", "RectTransform": {{"anchoredPosition": [-200, -200]}},
                       "children": [{{"name": "Bg", "RectTransform": {{"sizeDelta": [100, 100]}}, "Image": {{}}}}, {{"name": "Thumb"}}]}}]}})",
                  settings);
}

class Joystick : public testing::Test {
protected:
    void Show(std::string_view settings) {
        view = ui.Show(JoystickTemplate(settings));
        ASSERT_EQ(ui.Run(R"(
            local stick = Find('', 'UIJoystick')
            heard = ''
            stick:AddIsTouchedListener(function(isHeld) heard = heard .. tostring(isHeld) .. ' ' end)
            stick:AddDragUpdateListener(function(x, y)
                offset = ('%.0f %.0f'):format(x, y)
                exact = ('%.9g %.9g'):format(x, y)
            end)
            stick:AddDragEndListener(function(x, y) heard = heard .. ('end %.0f %.0f '):format(x, y) end))"),
                  "");
    }

    Ui ui{{640, 640}};
    RGUINode* view = nullptr;
};

TEST_F(Joystick, ClampsToItsRadiusAndIgnoresASecondFinger) {
    Show("");
    const Vector2 center = ui.PointOf("Root"), outside = center + Vector2(200, 0);
    Click(outside);
    Finger(1, center, TouchPhase::Began);
    Finger(1, center + Vector2(300, 400), TouchPhase::Moved);
    Finger(2, center, TouchPhase::Began);
    Finger(2, outside, TouchPhase::Moved);
    Finger(2, outside, TouchPhase::Ended);
    EXPECT_EQ(ui.Eval("offset"), "60 80");
    // The radius is scaled by the point's share of its length, which 3-4-5 leaves whole.
    EXPECT_EQ(ui.Eval("exact"), "60 80");
    EXPECT_THAT(ui.PointOf("Root/Thumb"), IsNear(center + Vector2(60, 80), 0.5f));
    EXPECT_NEAR(ui.Find("Root/Bg")->transform->GetLocalEulerAngles().z, 143.13f, 0.2f);
    // The thumb's angle is taken times 180 over pi, which here gives another last bit than times 180/pi would.
    Finger(1, center + Vector2(-60, -59), TouchPhase::Moved);
    const Vector3 thumb = ui.Find("Root/Thumb")->transform->GetLocalPosition();
    ASSERT_EQ(thumb.x, -60);
    ASSERT_EQ(thumb.y, -59);
    host::GameObject& probe = *host::GameObject::Create("probe");
    probe.GetTransform()->SetLocalEulerAngles({0, 0, std::atan2(thumb.y, thumb.x) * 180 / kPi + 90});
    const Quaternion turn = ui.Find("Root/Bg")->transform->GetLocalRotation();
    const Quaternion expected = probe.GetTransform()->GetLocalRotation();
    probe.DestroyLater();
    // Component by component, since quaternions compare equal within a tolerance.
    EXPECT_EQ(turn.z, expected.z);
    EXPECT_EQ(turn.w, expected.w);
    Finger(1, center + Vector2(300, 400), TouchPhase::Moved);

    Finger(1, center + Vector2(300, 400), TouchPhase::Ended);
    EXPECT_EQ(ui.Eval("heard"), "true false end 60 80 ");
    EXPECT_THAT(ui.PointOf("Root/Thumb"), IsNear(center, 0.5f));
    // Let go, the background turns back as well.
    const Quaternion rest = ui.Find("Root/Bg")->transform->GetLocalRotation();
    EXPECT_EQ(rest.z, 0);
    EXPECT_EQ(rest.w, 1);
}

// A page that lost a lift reports the holding finger coming down again: the old drag ends, and a new one starts.
TEST_F(Joystick, TheHoldingFingerComingDownAgainEndsItsDragAndStartsAnother) {
    Show("");
    const Vector2 center = ui.PointOf("Root");
    WebGLBridge::OnTouchStart(1, center);
    WebGLBridge::OnTouchDown(1, center + Vector2(30, 40));
    WebGLBridge::OnTouchStart(1, center);
    EXPECT_EQ(ui.Eval("heard"), "true end 30 40 true ");
    WebGLBridge::OnTouchUp(1, center);
    EXPECT_EQ(ui.Eval("heard"), "true end 30 40 true false end 0 0 ");
}

// A finger that was down before the stick existed is not counted when it lifts, or the count would run one short and
// a second finger lifting would end the first one's hold.
TEST_F(Joystick, AFingerDownBeforeItWasMadeLeavesTheCountOfFingersRight) {
    Finger(9, {600, 600}, TouchPhase::Began);
    Show("");
    const Vector2 center = ui.PointOf("Root"), outside = center + Vector2(200, 0);
    Finger(9, {600, 600}, TouchPhase::Ended);
    Finger(1, center, TouchPhase::Began);
    Finger(2, outside, TouchPhase::Began);
    Finger(2, outside, TouchPhase::Ended);
    EXPECT_EQ(ui.Eval("heard"), "true ");
    Finger(1, center, TouchPhase::Ended);
    EXPECT_EQ(ui.Eval("heard"), "true false end 0 0 ");
}

TEST_F(Joystick, ADynamicOneShowsAtTheTouchAndGoesHome) {
    Show(R"(, "mode": "Dynamic", "isAutoFade": true)");
    const Vector2 home = ui.PointOf("Root"), touch(500, 400);
    EXPECT_FALSE(ui.Find("Root")->IsActive());
    PressMouse(touch);
    EXPECT_TRUE(ui.Find("Root")->IsActive());
    EXPECT_THAT(ui.PointOf("Root"), IsNear(touch, 1));
    ReleaseMouse(touch);
    EXPECT_FALSE(ui.Find("Root")->IsActive());
    EXPECT_THAT(ui.PointOf("Root"), IsNear(home, 0.5f));
}

TEST_F(Joystick, ACancelLetsGoWhereItIsWithoutADragEnd) {
    // A touch or press that an earlier test of the program left down would be cancelled below too.
    PushFocusLost();
    StepFrames(1);
    Show(R"(, "mode": "Dynamic", "isAutoFade": true)");
    const Vector2 touch(500, 400), other(100, 500);
    Finger(1, touch, TouchPhase::Began);
    Finger(2, other, TouchPhase::Began);
    Finger(1, touch + Vector2(30, 40), TouchPhase::Moved);
    // The window losing focus cancels both fingers, and each cancel says it is let go.
    PushFocusLost();
    StepFrames(1);
    EXPECT_EQ(ui.Eval("heard"), "true false false ");
    EXPECT_TRUE(ui.Find("Root")->IsActive()) << "shown";
    EXPECT_THAT(ui.PointOf("Root"), IsNear(touch, 1)) << "where it was placed";
    EXPECT_THAT(ui.PointOf("Root/Thumb"), IsNear(touch, 1)) << "the thumb back at the middle";

    // The next touch takes it again.
    Finger(3, touch, TouchPhase::Began);
    Finger(3, touch, TouchPhase::Ended);
    EXPECT_EQ(ui.Eval("heard"), "true false false true false end 0 0 ");
}

TEST_F(Joystick, ALocalDynamicOneJumpsOnlyToTouchesInsideItsZone) {
    // The zone runs from 120 (outside) to 320 (inside) across and from 220 (outside) to 320 (inside) up.
    Show(
        R"(, "mode": "LocalDynamic", "leftBorder": 120, "dynamicRange": 320, "downBorder": 220, "dynamicRangeY": 320)");
    const Vector2 home = ui.PointOf("Root");
    ASSERT_THAT(home, IsNear(Vector2(120, 120), 0.5f));
    using Case = std::tuple<Vector2, bool, Vector2>;
    const auto touchEach = [&](std::initializer_list<Case> cases) {
        for (const auto& [touch, isTaken, placed] : cases) {
            ASSERT_EQ(ui.Run("heard = ''"), "");
            PressMouse(touch);
            EXPECT_EQ(ui.Eval("heard"), isTaken ? "true " : "") << touch;
            EXPECT_THAT(ui.PointOf("Root"), IsNear(placed, 0.5f)) << touch;
            ReleaseMouse(touch);
            EXPECT_THAT(ui.PointOf("Root"), IsNear(home, 0.5f)) << touch;
        }
    };
    touchEach({
        {{120, 120}, true, home},
        {{120, 250}, false, home},
        {{200, 220}, false, home},
        {{200, 320}, true, {200, 320}},
        {{320, 250}, true, {320, 250}},
        {{321, 250}, false, home},
    });

    // A script moves the zone, giving its right, top, left and bottom edges in that order.
    ASSERT_EQ(ui.Run("Find('', 'UIJoystick'):SetDynamicRange(620, 600, 400, 380)"), "");
    touchEach({
        {{610, 390}, true, {610, 390}},
        {{200, 320}, false, home},
        {{400, 500}, false, home},
    });
}

TEST_F(Joystick, ReportsAtItsIntervalAndLetsGoOfAHoldWithoutFingers) {
    Show(R"(, "eventInterval": 0.7)");
    ASSERT_EQ(ui.Run("Find('', 'UIJoystick'):AddDragUpdateListener(function() updates = (updates or 0) + 1 end)"), "");
    const Vector2 center = ui.PointOf("Root");
    // A host that lost the finger's lift: after three seconds the stick lets go, without a drag-end.
    PressMouse(center);
    WebGLBridge::GetTouchCount = [] { return 0; };
    StepSeconds(5);
    EXPECT_EQ(ui.Eval("updates"), "4");
    EXPECT_EQ(ui.Eval("heard"), "true false ");
    ReleaseMouse(center);
    EXPECT_EQ(ui.Eval("heard"), "true false ");
}

TEST_F(Joystick, MeasuresTheOffsetWhereTheThumbWasWhenItAwoke) {
    Show("");
    const Vector2 center = ui.PointOf("Root");
    ui.Find("Root/Thumb")->SetTransformParent(view, false);
    Finger(1, center, TouchPhase::Began);
    Finger(1, center + Vector2(30, 40), TouchPhase::Moved);
    StepFrames(1);
    EXPECT_EQ(ui.Eval("offset"), "30 40");
    Finger(1, center + Vector2(30, 40), TouchPhase::Ended);
}

TEST_F(Joystick, ANewSceneLetsGoWithoutADragEndAndForgetsTheSwipes) {
    Show(R"(, "mode": "Dynamic")");
    const Vector2 home = ui.PointOf("Root"), touch(500, 400);
    PressMouse(touch);
    ASSERT_THAT(ui.PointOf("Root"), IsNear(touch, 1));
    MoveMouse(touch);
    host::EventSystem::UseRycastStopOptimizeInGestureSwipe(host::kMousePointerId);
    StepFrames(1);
    ASSERT_FALSE(host::EventSystem::IsPointerOverGameObject());

    ASSERT_TRUE(host::Scene::LoadBuiltin("empty"));
    StepFrames(2);
    EXPECT_EQ(ui.Eval("heard"), "true false ");
    EXPECT_THAT(ui.PointOf("Root"), IsNear(home, 0.5f));
    MoveMouse(home);
    EXPECT_TRUE(host::EventSystem::IsPointerOverGameObject());
    ReleaseMouse(home);
    EXPECT_EQ(ui.Eval("heard"), "true false ");
}

// A stick destroyed while held goes back to its pool without its listeners or its hold.
TEST_F(Joystick, TakenAgainFromItsPoolItHasNoListenersAndIsNotHeld) {
    ui.Define("again", JoystickTemplate(""));
    Show("");
    const RGUIUIJoystick* old = view->GetCom<RGUIUIJoystick>();
    const Vector2 center = ui.PointOf("Root");
    Finger(1, center, TouchPhase::Began);
    ASSERT_EQ(ui.Eval("heard"), "true ");
    RGUIGameObjects::Destroy(view->GetGameObject());
    StepFrames(1);

    RGUINode* next = ui.Instantiate("again", ui.GetStage());
    StepFrames(1);
    const RGUIUIJoystick* stick = next->GetCom<RGUIUIJoystick>();
    ASSERT_EQ(stick, old) << "the pool hands the same component on";
    RGUIUIJoystick::InspectorInfo record;
    stick->GetInspectorInfo(record);
    EXPECT_TRUE(record.isRotateBg);
    ASSERT_EQ(ui.Run("heard = ''"), "");
    Finger(1, center, TouchPhase::Ended);
    Finger(2, center, TouchPhase::Began);
    Finger(2, center + Vector2(10, 0), TouchPhase::Moved);
    Finger(2, center + Vector2(10, 0), TouchPhase::Ended);
    StepFrames(1);
    EXPECT_EQ(ui.Eval("heard"), "");
}

/// Other UI under a touch is known only where the page gives the touches, and only through the input module that
/// the game root's event system object carries when the stick awakes.
TEST(JoystickOverOtherUi, IsSeenOnlyWithTheGameRootsInputModule) {
    const struct {
        bool isUseWebGLTouch;
        bool hasEventSystemObject;
        bool isHit;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const auto& each : cases) {
        Ui ui{{640, 640}};
        ui.Define("stick", JoystickTemplate(""));
        ui.Boot();
        // The start-up asks the channel; this host's is not a page.
        const KeptValues keep(WebGLBridge::isUseWebGLTouch);
        WebGLBridge::isUseWebGLTouch = each.isUseWebGLTouch;
        host::GameObject* eventSystem = host::GameObject::Find("GameRoot/EventSystem");
        ASSERT_NE(eventSystem, nullptr);
        if (!each.hasEventSystemObject) eventSystem->Destroy();
        const RGUINode* view = ui.ShowDefined("stick");
        const Vector2 overBackground = ui.PointOf("Root/Bg");
        EXPECT_EQ(view->GetCom<RGUIUIJoystick>()->IsRaycastHitAny(overBackground.x, overBackground.y), each.isHit)
            << each.isUseWebGLTouch << each.hasEventSystemObject;
    }
}

}  // namespace
}  // namespace skiff
