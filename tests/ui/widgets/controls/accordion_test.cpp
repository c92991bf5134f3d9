#include <gmock/gmock.h>

#include <algorithm>

#include "core/streams/mem_stream.h"
#include "object/data/data.h"
#include "pack/byte_writer.h"
#include "support/game/ui.h"
#include "support/math_matchers.h"
#include "ui/canvas/rect_transform.h"
#include "ui/widgets/controls/accordion.h"
#include "ui/widgets/controls/accordion_element.h"
#include "ui/widgets/layout/direction_layout_group.h"
#include "ui/widgets/layout/layout_element.h"
#include "ui/widgets/scroll/scroll_rect.h"

namespace skiff {
namespace {

using namespace test;

constexpr std::string_view kColumn = R"("isVertical": true, "childControlWidth": true, "childControlHeight": true,
    "childForceExpandWidth": true, "childForceExpandHeight": false)";

/// A blue header of 40, and its closed body: two green rows, 10 apart.
std::string Section(int index, int rowHeight) {
    const std::string row =
        Format(R"("Image": {{"color": "#00ff00"}}, "LayoutElement": {{"preferredHeight": {0}}})", rowHeight);
    return Format(R"(
        {{"name": "Head{0}", "Image": {{"color": "#0000ff"}}, "LayoutElement": {{"preferredHeight": 40}},
          "AccordionElement": {{"content": "../Body{0}", "group": ".."}}}},
        {{"name": "Body{0}", "active": false, "LayoutElement": {{"preferredHeight": 0}},
          "DirectionLayoutGroup": {{{1}, "spacing": 10}}, "children": [{{"name": "A", {2}}}, {{"name": "B", {2}}}]}})",
                  index, kColumn, row);
}

class Accordion : public testing::Test {
protected:
    /// Three sections, 5 apart, in a view 150 high. The bodies measure 70, 210 and 70.
    void Show(std::string_view settings) {
        ui.Show(Format(R"({{"RectTransform": {{"sizeDelta": [200, 150]}}, "RectMask2D": {{}}, "Accordion": {{{0}}},
            "ScrollRect": {{"content": "List", "horizontal": false, "movementType": "Clamped"}},
            "children": [{{"name": "List", "ToggleGroup": {{"allowSwitchOff": true}},
                "RectTransform": {{"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 0]}},
                "DirectionLayoutGroup": {{{1}, "spacing": 5}}, "ContentSizeFitter": {{"verticalFit": "PreferredSize"}},
                "children": [{2}, {3}, {4}]}}]}})",
                       settings, kColumn, Section(0, 30), Section(1, 100), Section(2, 30)));
        StepSeconds(0.5);
    }

    float GetHeight(std::string_view path) const { return ui.Find(path)->rectTransform->GetRect().height; }
    float GetSpacing(std::string_view path) const { return ui.Get<RGUIDirectionLayoutGroup>(path)->GetSpacing(); }

    Ui ui;
};

TEST_F(Accordion, AnInstantOneOpensOneSectionAtATime) {
    Show("");
    Click(ui.PointOf("List/Head2"));
    EXPECT_EQ(GetHeight("List/Body2"), 70);
    EXPECT_EQ(ui.Get<RGUILayoutElement>("List/Body2")->GetPreferredHeight(), -1);

    ASSERT_EQ(ui.Run("Find('List/Head0'):GetComponent(typeof(AccordionElement)).isOn = true"), "");
    EXPECT_TRUE(ui.Find("List/Body0")->IsActive());
    EXPECT_FALSE(ui.Find("List/Body2")->IsActive());
}

TEST_F(Accordion, ATweenedSectionGrowsAndScrollsItselfIntoView) {
    Show(R"("transition": "Tween", "duration": 0.3)");
    Click(ui.PointOf("List/Head2"));
    StepFrames(10);
    EXPECT_NEAR(GetHeight("List/Body2"), 35, 1);
    EXPECT_NEAR(GetSpacing("List/Body2"), 5, 0.2f);
    StepSeconds(0.7);
    EXPECT_EQ(GetHeight("List/Body2"), 70);
    EXPECT_EQ(GetSpacing("List/Body2"), 10);
    EXPECT_NEAR(ui.PointOf("List/Body2", {0, 0}).y, ui.PointOf("", {0, 0}).y, 0.1f);
    ui.Screenshot("accordion_open");
    EXPECT_THAT(ui.ColorAt("", {0.5f, 0.05f}), IsColor({0, 255, 0}));

    // This one is taller than the view, so its header goes to the top.
    Click(ui.PointOf("List/Head1"));
    StepSeconds(1);
    EXPECT_FALSE(ui.Find("List/Body2")->IsActive());
    EXPECT_EQ(GetHeight("List/Body1"), 210);
    // Its last aim was taken while the other section had a frame of closing left.
    EXPECT_NEAR(ui.PointOf("List/Head1", {0, 1}).y, ui.PointOf("", {0, 1}).y, 4);
}

// Above it a scroll rect that has no content: there is nothing to scroll into view, and the section still opens.
TEST_F(Accordion, ATweenedSectionOpensInAScrollRectWithoutContent) {
    ui.Show(Format(R"({{"RectTransform": {{"sizeDelta": [200, 150]}}, "Accordion": {{"transition": "Tween",
        "duration": 0.3}}, "ScrollRect": {{"horizontal": false}},
        "children": [{{"name": "List", "ToggleGroup": {{"allowSwitchOff": true}},
            "RectTransform": {{"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 0]}},
            "DirectionLayoutGroup": {{{0}, "spacing": 5}}, "ContentSizeFitter": {{"verticalFit": "PreferredSize"}},
            "children": [{1}]}}]}})",
                   kColumn, Section(0, 100)));
    StepSeconds(0.5);
    ASSERT_FALSE(ui.Get<RGUIScrollRect>()->GetContent());
    Click(ui.PointOf("List/Head0"));
    StepSeconds(0.7);
    EXPECT_EQ(GetHeight("List/Body0"), 210);
}

// Each frame moves the height and the spacing from where they start towards where they end by the share of the
// duration left: the end value plus the span times that share.
TEST_F(Accordion, ATweenedSectionStepsFromItsStartTowardsItsEnd) {
    Show(R"("transition": "Tween", "duration": 0.3)");
    std::vector<float> sharesLeft;
    for (float secondsLeft = 0.3f; secondsLeft > 0; secondsLeft -= static_cast<float>(kFrameSeconds))
        sharesLeft.push_back(Clamp01(secondsLeft / 0.3f));
    const RGUILayoutElement& body = *ui.Get<RGUILayoutElement>("List/Body0");
    Click(ui.PointOf("List/Head0"));
    for (int frame = 0; frame < 30; ++frame) {
        StepFrames();
        const float height = body.GetPreferredHeight(), spacing = GetSpacing("List/Body0");
        if (height == 70 && spacing == 10) break;
        // Opening: from 0 to the measured 70, and from no spacing to 10.
        EXPECT_TRUE(std::ranges::any_of(
            sharesLeft,
            [&](float share) { return height == 70 + (0 - 70) * share && spacing == 10 + share * (0 - 10); }))
            << frame << ": " << height << ", " << spacing;
    }
    EXPECT_EQ(body.GetPreferredHeight(), 70);
}

// Closed again while it still opens, a section is measured afresh in the next frame and shrinks from its full
// height to nothing, and only then is it hidden.
TEST_F(Accordion, ASectionClosedWhileItOpensShrinksToNothingAndThenHides) {
    Show(R"("transition": "Tween", "duration": 0.3)");
    const RGUILayoutElement& body = *ui.Get<RGUILayoutElement>("List/Body0");
    Click(ui.PointOf("List/Head0"));
    StepFrames(5);
    ASSERT_GT(body.GetPreferredHeight(), 0);
    ASSERT_LT(body.GetPreferredHeight(), 70);
    Click(ui.PointOf("List/Head0"));
    StepFrames(2);
    EXPECT_TRUE(ui.Find("List/Body0")->IsActive()) << "it stays shown while it shrinks";
    EXPECT_GT(body.GetPreferredHeight(), 50) << "shrinking from its measured 70";
    EXPECT_LT(body.GetPreferredHeight(), 70);
    StepSeconds(0.5);
    EXPECT_FALSE(ui.Find("List/Body0")->IsActive());
    EXPECT_EQ(body.GetPreferredHeight(), 0);
    EXPECT_EQ(GetSpacing("List/Body0"), 0);
}

TEST_F(Accordion, ATweenOfNoDurationEndsWithTheRightSpacing) {
    Show(R"("transition": "Tween", "duration": 0)");
    EXPECT_EQ(GetSpacing("List/Body0"), 0);
    Click(ui.PointOf("List/Head0"));
    StepFrames(2);
    EXPECT_EQ(GetSpacing("List/Body0"), 10);
    EXPECT_EQ(GetHeight("List/Body0"), 70);
}

// The transition byte is kept as it is, and one that names neither transition leaves the sections alone: a change of
// state neither shows nor hides the content, nor sets its height.
TEST_F(Accordion, ATransitionOfAnotherKindLeavesTheSectionsAsTheyAre) {
    pack::ByteWriter records;
    for (const int transition : {1, 2, 255}) records.Int(5).Byte(transition).Float(0.3f);
    const Bytes bytes = records.Take();
    RGUIAccordionComDataPool pool;
    MemStream stream(bytes);
    pool.ReadBuffer(*MakeRef<RGUIData>(), 3, stream, 0, static_cast<int>(bytes.size()));
    ASSERT_EQ(pool.GetCount(), 3);
    EXPECT_EQ(pool.GetItem(0).transitionType, RGUIAccordion::Transition::Tween);
    EXPECT_EQ(ToUnderlying(pool.GetItem(1).transitionType), 2);
    EXPECT_EQ(ToUnderlying(pool.GetItem(2).transitionType), 255);

    Show("");
    auto& accordion = *ui.Get<RGUIAccordion>();
    const_cast<RGUIAccordion::Item&>(RGUIAccordionComDataPool::GetItem(accordion, 0)) = pool.GetItem(1);
    accordion.ReadInPool(0);
    ASSERT_EQ(ToUnderlying(accordion.GetTransitionType()), 2);
    const RGUILayoutElement& body = *ui.Get<RGUILayoutElement>("List/Body0");
    Click(ui.PointOf("List/Head0"));
    StepSeconds(0.5);
    EXPECT_TRUE(ui.Get<RGUIAccordionElement>("List/Head0")->GetIsOn());
    EXPECT_FALSE(ui.Find("List/Body0")->IsActive());
    EXPECT_EQ(body.GetPreferredHeight(), 0);
}

}  // namespace
}  // namespace skiff
