#include "ui/widgets/scroll/scroll_rect.h"

#include <gmock/gmock.h>

#include "core/streams/mem_stream.h"
#include "host/scene/game_object.h"
#include "object/data/data.h"
#include "object/node_objects.h"
#include "object/node_tree.h"
#include "pack/byte_writer.h"
#include "support/game/ui.h"
#include "support/math_matchers.h"
#include "ui/canvas/rect_transform.h"
#include "ui/widgets/scroll/scrollbar.h"

namespace skiff {
namespace {

using namespace test;

class ScrollRect : public testing::Test {
protected:
    /// A 200 by 500 view over content of twice its height, which starts at its top with a red button.
    void Show(std::string_view settings) {
        ui.Show(Format(R"({{"RectTransform": {{"sizeDelta": [200, 500]}},
            "ScrollRect": {{"content": "View/Content", "viewport": "View", "verticalScrollbar": "Bar", "horizontal": false {0}}},
            "children": [
                {{"name": "View", "RectTransform": {{"stretch": true, "pivot": [0, 1]}}, "RectMask2D": {{}}, "children": [
                    {{"name": "Content", "Image": {{"color": "#0000ff"}},
                      "RectTransform": {{"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 1000]}},
                      "children": [{{"name": "Button", "Image": {{"color": "#ff0000"}}, "Button": {{}},
                                     "RectTransform": {{"anchoredPosition": [0, 400]}}}}]}}]}},
                {{"name": "Bar", "Image": {{"color": "#404040"}}, "Scrollbar": {{"direction": "BottomToTop", "handle": "Handle"}},
                  "RectTransform": {{"anchorMin": [1, 0], "anchorMax": [1, 1], "pivot": [1, 0.5], "sizeDelta": [20, 0]}},
                  "children": [{{"name": "Handle", "Image": {{}}, "RectTransform": {{"sizeDelta": [0, 0]}}}}]}}]}})",
                       settings));
        scroll = ui.Get<RGUIScrollRect>();
        content = scroll->GetContent();
    }

    float GetScrolled() const { return content->GetAnchoredPosition().y; }

    Ui ui{{400, 640}};
    RGUIScrollRect* scroll = nullptr;
    RGUIRectTransform* content = nullptr;
};

TEST_F(ScrollRect, AnElasticDragFromAButtonStretchesSpringsBackAndDoesNotClick) {
    Show("");
    ASSERT_EQ(ui.Run(R"(
        changes = 0
        Find('View/Content/Button', 'Button'):AddClickListener(function() clicked = true end)
        Find('', 'ScrollRect').onValueChanged:AddListener(function(at) changes, position = changes + 1, at end))"),
              "");
    const Vector2 press = ui.PointOf("View/Content/Button"), begin = press - Vector2(0, 20),
                  end = begin - Vector2(-30, 100);
    PressMouse(press);
    MoveMouse(begin);
    MoveMouse(end);
    EXPECT_THAT(content->GetAnchoredPosition(), IsNear(Vector2(0, -49.5f), 0.1f));
    EXPECT_EQ(ui.Eval("changes == 1 and position.y > 1"), "true");
    EXPECT_NEAR(ui.Get<RGUIScrollbar>("Bar")->GetSize(), (500 - 49.5f) / 1000, 1e-3f);
    ui.Screenshot("scroll_rect_stretched");
    EXPECT_THAT(ui.ColorAt("View", {0.4f, 0.95f}), IsColor({0, 0, 0}));
    EXPECT_THAT(ui.ColorAt("View", {0.4f, -0.05f}), IsColor({0, 0, 0}));

    ReleaseMouse(end);
    StepSeconds(2);
    EXPECT_NEAR(GetScrolled(), 0, 0.05f);
    EXPECT_EQ(ui.Eval("clicked"), "nil");
    Click(ui.PointOf("View/Content/Button"));
    EXPECT_EQ(ui.Eval("clicked"), "true");
}

TEST_F(ScrollRect, AFlingGlidesUntilAPressOrTheClampedEdge) {
    Show(R"(, "movementType": "Clamped")");
    const Vector2 start = ui.PointOf("View", {0.1f, 0.1f});
    Drag(start, start + Vector2(0, 100));
    const float released = GetScrolled();
    StepFrames(5);
    EXPECT_GT(GetScrolled(), released + 20);
    Click(start);
    const float stopped = GetScrolled();
    StepFrames(5);
    EXPECT_EQ(GetScrolled(), stopped);

    scroll->SetVelocity({0, 5000});
    StepSeconds(0.5);
    EXPECT_NEAR(GetScrolled(), 500, 0.01f);
}

TEST_F(ScrollRect, UnrestrictedContentGlidesPastItsEdgeSlowingByTheRateUntilItStops) {
    Show(R"(, "movementType": "Unrestricted")");
    StepFrames(1);
    scroll->SetVelocity({0, -600});
    StepFrames(1);
    const float speed = -600 * std::pow(0.135f, static_cast<float>(kFrameSeconds));
    EXPECT_NEAR(scroll->GetVelocity().y, speed, 0.01f);
    EXPECT_NEAR(GetScrolled(), speed * kFrameSeconds, 0.01f);
    StepSeconds(3.1);
    EXPECT_LT(scroll->GetVelocity().y, -1) << "still above a unit a second";
    StepSeconds(0.2);
    EXPECT_EQ(scroll->GetVelocity().y, 0);
    const float stopped = GetScrolled();
    EXPECT_LT(stopped, -250) << "nothing pulls unrestricted content back";
    StepFrames(5);
    EXPECT_EQ(GetScrolled(), stopped);
}

TEST_F(ScrollRect, WithoutInertiaReleasedContentStopsAtOnce) {
    Show(R"(, "inertia": false)");
    StepFrames(1);
    scroll->SetVelocity({0, 600});
    StepFrames(1);
    EXPECT_EQ(scroll->GetVelocity(), Vector2());
    EXPECT_EQ(GetScrolled(), 0);
}

// Over content millions of units long, the position that the scrollbar is given and hands back no longer meets the
// content's own within the tolerance. Heard back, it would set the content again and stop the glide.
TEST_F(ScrollRect, AGlideOverVeryLongContentIsNotStoppedByItsOwnScrollbar) {
    Show("");
    content->SetSizeDelta({0, 4'000'000});
    RGUINodeTree::OnLayoutChange(scroll->node);
    StepFrames(2);
    ASSERT_NEAR(ui.Get<RGUIScrollbar>("Bar")->GetSize(), 500.0f / 4'000'000, 1e-6f);

    scroll->SetVelocity({0, 3000});
    StepFrames(20);
    EXPECT_GT(scroll->GetVelocity().y, 1000);
    EXPECT_GT(GetScrolled(), 500);
}

TEST_F(ScrollRect, TheScrollbarFollowsAndDrives) {
    Show(R"(, "verticalScrollbarVisibility": "AutoHideAndExpandViewport")");
    EXPECT_EQ(scroll->GetViewPort()->GetRect().width, 180);
    EXPECT_THAT(ui.ColorAt("Bar", {0.5f, 0.55f}), IsColor({255, 255, 255}));
    EXPECT_THAT(ui.ColorAt("Bar", {0.5f, 0.45f}), IsColor({64, 64, 64}));

    const Vector2 grip = ui.PointOf("Bar/Handle");
    Drag(grip, grip - Vector2(0, 125));
    EXPECT_NEAR(GetScrolled(), 250, 1);
    Click(ui.PointOf("Bar", {0.5f, 0.05f}));
    EXPECT_NEAR(GetScrolled(), 500, 1);
    const Ref<host::MoveEvent> up = MakeRef<host::MoveEvent>();
    up->moveDir = host::MoveDirection::Up;
    ui.Get<RGUIScrollbar>("Bar")->OnMove(*up);
    EXPECT_NEAR(GetScrolled(), 450, 1);

    content->SetSizeDelta({0, 300});
    RGUINodeTree::OnLayoutChange(scroll->node);
    StepFrames(3);
    EXPECT_FALSE(ui.Find("Bar")->IsActive());
    EXPECT_EQ(scroll->GetViewPort()->GetRect().width, 200);
}

TEST_F(ScrollRect, APermanentBarStaysWhileItsAxisIsOnAndItsSizeIsTheShareInView) {
    Show("");
    const RGUIScrollbar& bar = *ui.Get<RGUIScrollbar>("Bar");
    EXPECT_FLOAT_EQ(bar.GetSize(), 0.5f);
    EXPECT_FLOAT_EQ(scroll->GetVerticalNormalizedPosition(), 1);

    // Content that fits still keeps the bar, which then fills its track.
    content->SetSizeDelta({0, 300});
    RGUINodeTree::OnLayoutChange(scroll->node);
    StepFrames(3);
    EXPECT_TRUE(ui.Find("Bar")->IsActive());
    EXPECT_FLOAT_EQ(bar.GetSize(), 1);
    scroll->SetVertical(false);
    StepFrames(2);
    EXPECT_FALSE(ui.Find("Bar")->IsActive());
}

// Each direction places the handle from its own end, and the key towards larger coordinates moves it that way: up the
// value unless the direction runs reversed. Keys along the other axis do nothing; five steps make steps of a quarter.
/// Two bars that give their room back while hidden: the view gives up the room of each bar that its content needs, also
/// that of the vertical one when only the horizontal bar's room made the content too tall, and each bar then stops
/// short of the other while that one is needed.
TEST_F(ScrollRect, TwoExpandingBarsTakeTheRoomTheContentNeedsAndStopShortOfEachOther) {
    struct Case {
        Vector2 content;
        Vector2 viewSizeDelta;
        float horizontalBarLength;
        float verticalBarLength;
    };
    // The view is 200 by 500, the horizontal bar 30 high and the vertical one 20 wide.
    const Case cases[] = {{{400, 1000}, {-20, -30}, -20, -30},
                          {{250, 480}, {-20, -30}, -20, -30},
                          {{150, 1000}, {-20, 0}, -20, 0},
                          {{150, 400}, {0, 0}, 0, 0}};
    const auto nameOf = [](const Case& c) { return Format("bars{0}x{1}", c.content.x, c.content.y); };
    for (const Case& c : cases) {
        ui.Define(nameOf(c), Format(R"({{"RectTransform": {{"sizeDelta": [200, 500]}},
            "ScrollRect": {{"content": "View/Content", "viewport": "View", "horizontalScrollbar": "Across",
                "verticalScrollbar": "Down", "horizontalScrollbarVisibility": "AutoHideAndExpandViewport",
                "verticalScrollbarVisibility": "AutoHideAndExpandViewport"}},
            "children": [
                {{"name": "View", "RectTransform": {{"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-50, -50],
                    "anchoredPosition": [7, 7]}}, "children": [
                    {{"name": "Content", "RectTransform": {{"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                        "sizeDelta": [{0}, {1}]}}}}]}},
                {{"name": "Across", "Scrollbar": {{}}, "RectTransform": {{"anchorMin": [0.2, 0], "anchorMax": [0.8, 0],
                    "pivot": [0.5, 0], "anchoredPosition": [5, 0], "sizeDelta": [10, 30]}}}},
                {{"name": "Down", "Scrollbar": {{"direction": "BottomToTop"}}, "RectTransform": {{"anchorMin": [1, 0.2],
                    "anchorMax": [1, 0.8], "pivot": [1, 0.5], "anchoredPosition": [0, 5], "sizeDelta": [20, 10]}}}}]}})",
                                    c.content.x, c.content.y));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "content " << c.content.x << " by " << c.content.y);
        ui.ShowDefined(nameOf(c));
        RGUIRectTransform& view = *ui.Find("View")->rectTransform;
        RGUIRectTransform& across = *ui.Find("Across")->rectTransform;
        RGUIRectTransform& down = *ui.Find("Down")->rectTransform;
        EXPECT_EQ(std::pair(view.GetAnchorMin(), view.GetAnchorMax()), std::pair(Vector2(0, 0), Vector2(1, 1)));
        EXPECT_EQ(view.GetAnchoredPosition(), Vector2());
        EXPECT_EQ(view.GetSizeDelta(), c.viewSizeDelta);
        EXPECT_EQ(across.GetAnchorMin(), Vector2(0, 0));
        EXPECT_EQ(across.GetAnchorMax(), Vector2(1, 0));
        EXPECT_EQ(across.GetAnchoredPosition(), Vector2(0, 0));
        EXPECT_EQ(across.GetSizeDelta(), Vector2(c.horizontalBarLength, 30));
        EXPECT_EQ(down.GetAnchorMin(), Vector2(1, 0));
        EXPECT_EQ(down.GetAnchorMax(), Vector2(1, 1));
        EXPECT_EQ(down.GetAnchoredPosition(), Vector2(0, 0));
        EXPECT_EQ(down.GetSizeDelta(), Vector2(20, c.verticalBarLength));
        EXPECT_EQ(ui.Find("Across")->GetGameObject()->GetActiveSelf(), c.viewSizeDelta.y < 0);
        EXPECT_EQ(ui.Find("Down")->GetGameObject()->GetActiveSelf(), c.viewSizeDelta.x < 0);
    }
}

TEST(Scrollbar, EachDirectionPlacesTheHandleAndTakesItsKeysFromItsOwnEnd) {
    using host::MoveDirection;
    const struct {
        std::string_view direction;
        Vector2 anchorMin, anchorMax;
        MoveDirection forwards, across;
        float valueAfterForwards;
    } cases[] = {
        {"LeftToRight", {0.2f, 0}, {0.4f, 1}, MoveDirection::Right, MoveDirection::Up, 0.5f},
        {"RightToLeft", {0.6f, 0}, {0.8f, 1}, MoveDirection::Right, MoveDirection::Down, 0},
        {"BottomToTop", {0, 0.2f}, {1, 0.4f}, MoveDirection::Up, MoveDirection::Left, 0.5f},
        {"TopToBottom", {0, 0.6f}, {1, 0.8f}, MoveDirection::Up, MoveDirection::Right, 0},
    };
    for (const auto& c : cases) {
        Ui ui{{200, 200}};
        ui.Show(Format(R"({{"RectTransform": {{"sizeDelta": [100, 100]}}, "Image": {{}},
            "Scrollbar": {{"direction": "{0}", "handle": "Handle", "value": 0.25, "size": 0.2, "numberOfSteps": 5}},
            "children": [{{"name": "Handle", "Image": {{}}, "RectTransform": {{}}}}]}})",
                       c.direction));
        RGUIScrollbar* bar = ui.Get<RGUIScrollbar>();
        const RGUIRectTransform* handle = ui.Find("Handle")->rectTransform;
        for (int axis : {0, 1}) {
            EXPECT_NEAR(handle->GetAnchorMin()[axis], c.anchorMin[axis], 1e-6f) << c.direction << " axis " << axis;
            EXPECT_NEAR(handle->GetAnchorMax()[axis], c.anchorMax[axis], 1e-6f) << c.direction << " axis " << axis;
        }
        std::vector<float> heard;
        bar->onValueChanged.Add(&heard, [&](float value) { heard.push_back(value); });
        const Ref<host::MoveEvent> move = MakeRef<host::MoveEvent>();
        move->moveDir = c.across;
        bar->OnMove(*move);
        EXPECT_EQ(bar->GetValue(), 0.25f) << c.direction;
        move->moveDir = c.forwards;
        bar->OnMove(*move);
        EXPECT_EQ(bar->GetValue(), c.valueAfterForwards) << c.direction;
        EXPECT_THAT(heard, testing::ElementsAre(c.valueAfterForwards)) << c.direction;
        bar->onValueChanged.RemoveAll(&heard);
    }
}

// The stored value is the caller's; only the drawing is held inside the track. Keys step freely by a tenth without
// steps to count.
TEST(Scrollbar, KeepsAValueBeyondTheEndButDrawsTheHandleAtItAndIgnoresTheSameValue) {
    Ui ui{{200, 200}};
    ui.Show(R"({"RectTransform": {"sizeDelta": [100, 20]}, "Image": {},
        "Scrollbar": {"direction": "LeftToRight", "handle": "Handle", "value": 0.5, "size": 0.2, "numberOfSteps": 1},
        "children": [{"name": "Handle", "Image": {}, "RectTransform": {}}]})");
    RGUIScrollbar* bar = ui.Get<RGUIScrollbar>();
    RGUIRectTransform* handle = ui.Find("Handle")->rectTransform;
    EXPECT_FLOAT_EQ(bar->GetStepSize(), 0.1f);
    std::vector<float> heard;
    bar->onValueChanged.Add(&heard, [&](float value) { heard.push_back(value); });

    bar->SetValue(1.5f, true);
    EXPECT_EQ(bar->GetValue(), 1.5f);
    EXPECT_NEAR(handle->GetAnchorMin().x, 0.8f, 1e-6f);
    EXPECT_NEAR(handle->GetAnchorMax().x, 1, 1e-6f);

    handle->SetAnchorMin({0, 0});
    bar->SetValue(1.5f, true);
    EXPECT_EQ(handle->GetAnchorMin().x, 0) << "the same value is not drawn again";
    EXPECT_THAT(heard, testing::ElementsAre(1.5f));
    bar->onValueChanged.RemoveAll(&heard);
}

// A held press on the track steps the handle towards it once a frame for as long as it is held: a handle that another
// hand puts back steps to the press again, and lifting the pointer ends it.
TEST(Scrollbar, AHeldTrackPressKeepsStepping) {
    Ui ui{{200, 200}};
    ui.Show(R"({"RectTransform": {"sizeDelta": [100, 20]}, "Image": {},
        "Scrollbar": {"direction": "LeftToRight", "handle": "Handle", "value": 0, "size": 0.2},
        "children": [{"name": "Handle", "Image": {}, "RectTransform": {"sizeDelta": [0, 0]}}]})");
    RGUIScrollbar* bar = ui.Get<RGUIScrollbar>();
    const Vector2 press = ui.PointOf("", {0.95f, 0.5f});
    PressMouse(press);
    StepFrames(8);
    EXPECT_EQ(bar->GetValue(), 1);
    bar->SetValue(0, false);
    StepFrames(8);
    EXPECT_EQ(bar->GetValue(), 1);
    ReleaseMouse(press);
    bar->SetValue(0, false);
    StepFrames(3);
    EXPECT_EQ(bar->GetValue(), 0);
}

// A second finger on the track takes the press over from the first, so the handle still steps once a frame, and a
// disable ends the press of both.
TEST(Scrollbar, ASecondPressOnTheTrackTakesOverFromTheFirst) {
    Ui ui{{200, 200}};
    ui.Show(R"({"RectTransform": {"sizeDelta": [100, 20]}, "Image": {},
        "Scrollbar": {"direction": "LeftToRight", "handle": "Handle", "value": 0, "size": 0.1},
        "children": [{"name": "Handle", "Image": {}, "RectTransform": {"sizeDelta": [0, 0]}}]})");
    RGUIScrollbar* bar = ui.Get<RGUIScrollbar>();
    const Vector2 first = ui.PointOf("", {0.95f, 0.5f}), second = ui.PointOf("", {0.9f, 0.5f});
    Finger(1, first, host::TouchPhase::Began);
    Finger(2, second, host::TouchPhase::Began);
    std::vector<float> steps;
    for (int frame = 0; frame < 3; ++frame) {
        const float before = bar->GetValue();
        StepFrames(1);
        steps.push_back(bar->GetValue() - before);
    }
    EXPECT_THAT(steps, testing::Each(testing::FloatNear(0.1f, 1e-5f)));

    bar->SetIsEnabled(false);
    bar->SetValue(0, false);
    StepFrames(3);
    EXPECT_EQ(bar->GetValue(), 0) << "a press went on stepping a disabled scrollbar";
    Finger(1, first, host::TouchPhase::Ended);
    Finger(2, second, host::TouchPhase::Ended);
}

// A dragged handle keeps the point where it was grabbed under the pointer; a handle that fills its track has nowhere
// to go.
TEST(Scrollbar, ADraggedHandleKeepsItsGripAndAFullOneStays) {
    const struct { float size, valueAfterDrag; } cases[] = {{0.2f, 0.5f}, {1, 0}};
    for (const auto& [size, valueAfterDrag] : cases) {
        Ui ui{{200, 200}};
        ui.Show(Format(R"({{"RectTransform": {{"sizeDelta": [100, 20]}}, "Image": {{}},
            "Scrollbar": {{"direction": "LeftToRight", "handle": "Handle", "value": 0, "size": {0}}},
            "children": [{{"name": "Handle", "Image": {{}}, "RectTransform": {{"sizeDelta": [0, 0]}}}}]}})",
                       size));
        RGUIScrollbar* bar = ui.Get<RGUIScrollbar>();
        // A quarter of the way along the handle, and then 40 of the track's 100 pixels to the right.
        const Vector2 grip = ui.PointOf("Handle", {0.25f, 0.5f});
        Drag(grip, grip + Vector2(40, 0));
        EXPECT_NEAR(bar->GetValue(), valueAfterDrag, 1e-5f) << size;
    }
}

TEST_F(ScrollRect, APositionTweenEndsExactlyAndDiesWithItsView) {
    Show("");
    ASSERT_EQ(ui.Run("Find('', 'ScrollRect'):DoVerticalPosition(1, 0.25, 0.2, function() done = 1 end)"), "");
    StepSeconds(0.3);
    EXPECT_NEAR(GetScrolled(), 375, 0.02f);
    ASSERT_EQ(ui.Run("Find('', 'ScrollRect'):DoVerticalPosition(0, 1, 0.2, function() done = 2 end)"), "");
    RGUIGameObjects::Destroy(scroll->GetGameObject());
    StepSeconds(0.3);
    EXPECT_EQ(ui.Eval("done"), "1");
}

// The form for callers that keep several tweens: the completion is told which one ended, after the position is set.
TEST_F(ScrollRect, APositionTweenTellsItsCompletionWhichTweenEnded) {
    Show("");
    std::vector<std::pair<host::Tween*, float>> told;
    host::Tween* tween = scroll->DoVerticalPositionAction(
        1, 0.25f, 0.2f, [&](host::Tween* ended) { told.emplace_back(ended, scroll->GetVerticalNormalizedPosition()); });
    StepSeconds(0.3);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, tween);
    EXPECT_NEAR(told[0].second, 0.25f, 1e-5f);
    EXPECT_NEAR(GetScrolled(), 375, 0.02f);
}

// A scroll rect whose content link finds nothing has no content to move: a position set from a script changes nothing,
// and reads as that of a content as large as the view.
TEST_F(ScrollRect, WithoutContentAPositionSetMovesNothing) {
    ui.Show(R"({"RectTransform": {"sizeDelta": [200, 500]}, "ScrollRect": {"horizontal": false}})");
    scroll = ui.Get<RGUIScrollRect>();
    ASSERT_TRUE(scroll && !scroll->GetContent());
    ASSERT_EQ(ui.Run("local s = Find('', 'ScrollRect') s.verticalNormalizedPosition = 0.5 "
                     "position = s.verticalNormalizedPosition"),
              "");
    EXPECT_EQ(ui.Eval("position"), "0");
    StepFrames(2);
    EXPECT_EQ(scroll->GetVelocity(), Vector2());
}

// A position beyond any number would put the content nowhere, and every bound after it would be lost: it is not taken.
TEST_F(ScrollRect, AnEndlessPositionFromAScriptLeavesTheContentWhereItIs) {
    Show("");
    StepFrames(2);
    ASSERT_EQ(ui.Run("Find('', 'ScrollRect').verticalNormalizedPosition = 0.5"), "");
    const float scrolled = GetScrolled();
    ASSERT_NEAR(scrolled, 250, 0.01f);
    for (const std::string_view value : {"math.huge", "-math.huge"}) {
        ASSERT_EQ(ui.Run(Format("Find('', 'ScrollRect').verticalNormalizedPosition = {0}", value)), "");
        EXPECT_EQ(GetScrolled(), scrolled) << value;
    }
}

// The canvas may interleave the children of the content only; the switch, also from a script, counts at the next change
// of content and leaves the current one as it is.
TEST_F(ScrollRect, TheContentAloneIsMarkedForInterleavingAndTheSwitchWaitsForTheNextContent) {
    Show("");
    RGUINode* other = ui.Find("View/Content/Button");
    const auto isMarked = [](const RGUINode* marked) { return marked->HasFlag(RGUINodeFlag::ChildrenSortOptimize); };
    EXPECT_TRUE(isMarked(content->node));
    EXPECT_FALSE(isMarked(other));

    ASSERT_EQ(ui.Run("Find('', 'ScrollRect').enableItemSortOptimize = false"), "");
    EXPECT_TRUE(isMarked(content->node));
    scroll->SetContent(other->rectTransform);
    EXPECT_TRUE(isMarked(content->node));
    EXPECT_FALSE(isMarked(other));

    scroll->SetContent(content);
    ASSERT_EQ(ui.Run("Find('', 'ScrollRect').enableItemSortOptimize = true"), "");
    scroll->SetContent(other->rectTransform);
    EXPECT_FALSE(isMarked(content->node));
    EXPECT_TRUE(isMarked(other));
}

// Whether a mask on the scroll rect's node may clip along the scrolling axis only is settled when the scroll rect is
// enabled and when an axis is switched, not while it has yet to be enabled.
TEST_F(ScrollRect, TheOneAxisClipSwitchIsSettledAtEnableAndByTheAxisSetters) {
    ui.Show(R"({"RectTransform": {"sizeDelta": [200, 500]}, "RectMask2D": {},
        "ScrollRect": {"horizontal": false, "enabled": false}})");
    scroll = ui.Get<RGUIScrollRect>();
    ASSERT_TRUE(scroll && !scroll->isEnabled);
    EXPECT_FALSE(scroll->IsOptimizeClipRect());

    scroll->SetIsEnabled(true);
    EXPECT_TRUE(scroll->IsOptimizeClipRect());
    ASSERT_EQ(ui.Run("Find('', 'ScrollRect').horizontal = true"), "");
    EXPECT_FALSE(scroll->IsOptimizeClipRect());
    scroll->SetIsEnabled(false);
    ASSERT_EQ(ui.Run("Find('', 'ScrollRect').vertical = false"), "");
    EXPECT_TRUE(scroll->IsOptimizeClipRect());
}

// Laid out by hand: length, content, the two axes, movement, elasticity, inertia, deceleration, sensitivity, three
// links, two visibilities, then the two optimisation bytes. The axes and the batch byte count only as 1; the clip
// byte counts as anything but 0.
TEST(ScrollRectRecords, TheClipByteIsSetByAnyValueButZeroAndTheOtherFlagsOnlyByOne) {
    pack::ByteWriter records;
    const auto record = [&](int horizontal, int batch, int clip) {
        records.Int(28).Short(-1).Byte(horizontal).Byte(1).Byte(0).Float(0.1f).Byte(1).Float(0.135f).Float(1);
        records.Short(-1).Short(-1).Short(-1).Byte(0).Byte(0).Byte(batch).Byte(clip);
    };
    record(1, 1, 1);
    record(2, 2, 2);
    record(0, 0, 0);
    const Bytes bytes = records.Take();
    const Ref<RGUIData> file = MakeRef<RGUIData>();
    RGUIScrollRectComDataPool pool;
    MemStream stream(bytes);
    pool.ReadBuffer(*file, 3, stream, 0, static_cast<int>(bytes.size()));
    ASSERT_EQ(pool.GetCount(), 3);
    const struct {
        bool horizontal, disableBatchOptimize, disableClipRectOptimize;
    } expected[] = {{true, true, true}, {false, false, true}, {false, false, false}};
    for (int i = 0; i < 3; ++i) {
        const RGUIScrollRect::Item& item = pool.GetItem(i);
        EXPECT_EQ(item.horizontal, expected[i].horizontal) << i;
        EXPECT_TRUE(item.vertical) << i;
        EXPECT_EQ(item.disableBatchOptimize, expected[i].disableBatchOptimize) << i;
        EXPECT_EQ(item.disableClipRectOptimize, expected[i].disableClipRectOptimize) << i;
    }
}

}  // namespace
}  // namespace skiff
