#include "ui/widgets/scroll/page_view.h"

#include <gmock/gmock.h>

#include "host/scene/game_object.h"
#include "object/node_tree.h"
#include "support/game/ui.h"
#include "ui/canvas/rect_transform.h"
#include "ui/widgets/scroll/scroll_rect.h"

namespace skiff {
namespace {

using namespace test;

class PageView : public testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(OnAxis, PageView, testing::Values(0, 1));

TEST_P(PageView, FlicksSnapsAndKeepsOnlyThePagesInView) {
    const int axis = GetParam();
    Ui ui({400, 400});
    ui.Define("page", R"({"Image": {}})");
    ui.Show(Format(R"({{"RectTransform": {{"sizeDelta": [300, 300]}}, "RectMask2D": {{}},
        "ScrollRect": {{"content": "Content", "viewport": ".", "{0}": false}},
        "PageView": {{"pageSize": [200, 200], "spacing": 20, "pageDirection": "{1}", "scaleRange": 1, "pageScale": 0.8}},
        "PageViewSimpleDelegate": {{"cellAsset": "{2}/page.prefab", "highSensitivity": true}},
        "children": [{{"name": "Content"}}]}})",
                   axis == 0 ? "vertical" : "horizontal", axis == 0 ? "Horizontal" : "Vertical", kResourceUIBundle));
    ASSERT_EQ(ui.Run(R"(
        pages, live = Find('', 'PageView'), {}
        local cells = Find('', 'PageViewSimpleDelegate')
        cells.NumberOfCellsDel = function() return 5 end
        cells.CellRefreshDel = function(index, page)
            live[index] = page
            page:GetComponent(typeof(OrvelEngine.UI.Image)).color = Color.New(index % 2, 1 - index % 2, 0)
        end
        cells.CellRecycleDel = function(index) live[index] = nil end
        pages:Reload(function() pages:JumpToIndex(1, 0, 0) end))"),
              "");
    StepSeconds(1);
    RGUIRectTransform& content = *ui.Get<RGUIPageView>()->GetScrollContent();
    EXPECT_EQ(content.GetRect().GetSize()[axis], 5 * 200 + 4 * 20 + 100);
    EXPECT_EQ(ui.Eval("pages.ActiveCellsMiddleIndex"), "1");

    Vector2 flick;
    flick[axis] = -40;
    Drag(ui.PointOf(""), ui.PointOf("") + flick);
    StepSeconds(2);
    ui.Screenshot(Format("page_view_{0}", axis));
    EXPECT_EQ(ui.Eval("pages.ActiveCellsMiddleIndex"), "2");
    EXPECT_NEAR(content.GetAnchoredPosition()[axis], 0, 0.01f);
    EXPECT_THAT(ui.ColorAt(""), IsColor({0, 255, 0}));
    EXPECT_EQ(ui.Eval("not live[0] and not live[4] and live[2].transform.localScale.x > 0.99"), "true");
    EXPECT_NEAR(std::stof(ui.Eval("live[3].transform.localScale.x")), 0.8f, 1e-4f);

    content.SetAnchoredPosition(flick * -3);
    StepSeconds(2);
    EXPECT_NEAR(content.GetAnchoredPosition()[axis], 220, 0.01f);
}

/// A horizontal page view of 200-unit pages, 20 apart, in a 300-unit window, whose cells come from one template.
void ShowHorizontalPages(Ui& ui, std::string_view scrollLinks = R"("content": "Content", "viewport": ".")") {
    ui.Define("page", R"({"Image": {}})");
    ui.Show(Format(
        R"({{"RectTransform": {{"sizeDelta": [300, 300]}}, "ScrollRect": {{{1}, "vertical": false}},
        "PageView": {{"pageSize": [200, 200], "spacing": 20, "pageDirection": "Horizontal"}},
        "PageViewSimpleDelegate": {{"cellAsset": "{0}/page.prefab"}}, "children": [{{"name": "Content"}}]}})",
        kResourceUIBundle, scrollLinks));
}

// Pages 200 wide and 20 apart in a 300-unit window: the content's 880 units of travel put page k at 440 - 220 k.
// Halfway between two pages the snap goes to the even one; a far snap covers the frame's share of its speed, a near
// one lands.
TEST(PageViewSnap, HalfwayBetweenPagesGoesToTheEvenOneAndAFarSnapCoversTheFramesShare) {
    Ui ui({400, 400});
    ShowHorizontalPages(ui);
    ASSERT_EQ(ui.Run(R"(
        Find('', 'PageViewSimpleDelegate').NumberOfCellsDel = function() return 5 end
        Find('', 'PageView'):Reload(nil))"),
              "");
    StepSeconds(1);
    RGUIRectTransform& content = *ui.Get<RGUIPageView>()->GetScrollContent();
    RGUIScrollRect& scroll = *ui.Get<RGUIScrollRect>();
    // The default snap speed, 10: a frame covers frame time × 10 of the way, and a snap within 0.3 units lands.
    const float share = static_cast<float>(kFrameSeconds) * 10;
    const struct {
        float from;
        float target;
    } cases[] = {{-110, 0}, {-330, -440}, {220.2f, 220}};
    for (const auto& [from, target] : cases) {
        SCOPED_TRACE(from);
        // The scroll rect's own drift, left from settling into its bounds, would add to the snap's step.
        scroll.SetVelocity({});
        content.SetAnchoredPosition({from, content.GetAnchoredPosition().y});
        StepFrames();
        const float expected = std::abs(target - from) > 0.3f ? from + (target - from) * share : target;
        EXPECT_NEAR(content.GetAnchoredPosition().x, expected, 1e-3f);
    }
}

TEST(PageViewJump, AJumpWithASpeedGlidesAcrossAndLandsWhereAJumpAtOnceDoes) {
    Ui ui({400, 400});
    ShowHorizontalPages(ui);
    ASSERT_EQ(ui.Run(R"(
        pages, reloads = Find('', 'PageView'), 0
        Find('', 'PageViewSimpleDelegate').NumberOfCellsDel = function() return 5 end
        pages:Reload(function() reloads = reloads + 1 end)
        pages:Reload(function() reloads = reloads + 10 end))"),
              "");
    StepSeconds(1);
    EXPECT_EQ(ui.Eval("reloads"), "10");

    RGUIPageView& pages = *ui.Get<RGUIPageView>();
    RGUIScrollRect& scroll = *ui.Get<RGUIScrollRect>();
    ASSERT_EQ(ui.Run("pages:JumpToIndex(3, 0, 0)"), "");
    StepFrames();
    const float target = scroll.GetNormalizedPosition(0);
    ASSERT_GT(target, 0.5f);
    ASSERT_EQ(ui.Run("pages:JumpToIndex(0, 0, 0)"), "");
    StepFrames();
    ASSERT_NEAR(scroll.GetNormalizedPosition(0), 0, 1e-4f);

    ASSERT_EQ(ui.Run("pages:JumpToIndex(3, 0, 2)"), "");
    for (int frame = 1; frame <= 3; ++frame) {
        StepFrames();
        EXPECT_NEAR(scroll.GetNormalizedPosition(0), frame * 2 * kFrameSeconds, 1e-4f) << frame;
        EXPECT_TRUE(pages.IsJumping());
    }
    StepSeconds(1);
    EXPECT_FALSE(pages.IsJumping());
    EXPECT_NEAR(scroll.GetNormalizedPosition(0), target, 1e-4f);
    EXPECT_EQ(ui.Eval("reloads"), "10");
}

// Pages of no size and no gap have no page to snap to, and the content keeps its place rather than going to NaN.
TEST(PageViewJump, PagesOfNoSizeLeaveTheContentWhereItIs) {
    Ui ui({400, 400});
    ui.Define("page", R"({"Image": {}})");
    ui.Show(Format(R"({{"RectTransform": {{"sizeDelta": [300, 300]}}, "ScrollRect": {{"content": "Content",
        "viewport": ".", "vertical": false}}, "PageView": {{"pageSize": [0, 0], "spacing": 0}},
        "PageViewSimpleDelegate": {{"cellAsset": "{0}/page.prefab"}}, "children": [{{"name": "Content"}}]}})",
                   kResourceUIBundle));
    ASSERT_EQ(ui.Run(R"(Find('', 'PageViewSimpleDelegate').NumberOfCellsDel = function() return 3 end
        Find('', 'PageView'):Reload(nil))"),
              "");
    StepSeconds(1);
    const Vector2 position = ui.Get<RGUIPageView>()->GetScrollContent()->GetAnchoredPosition();
    EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y)) << position.x << " " << position.y;
}

// A count below zero is no cells: nothing is made and the list counts none.
TEST(PageViewJump, ACountBelowZeroIsAnEmptyList) {
    Ui ui({400, 400});
    ShowHorizontalPages(ui);
    ASSERT_EQ(ui.Run(R"(
        pages, made = Find('', 'PageView'), 0
        local cells = Find('', 'PageViewSimpleDelegate')
        cells.NumberOfCellsDel = function() return -3 end
        cells.CellRefreshDel = function() made = made + 1 end
        pages:Reload(nil))"),
              "");
    StepSeconds(1);
    RGUIPageView& pages = *ui.Get<RGUIPageView>();
    EXPECT_EQ(pages.CellCount, 0);
    EXPECT_EQ(ui.Eval("made"), "0");
    EXPECT_EQ(pages.GetScrollContent()->GetTransform()->GetChildCount(), 0);
}

// A cell that the delegate does not give is left out of the list: the cells beside it are made and laid out, and a
// reload recycles only those.
TEST(PageViewJump, ACellThatIsNotGivenIsLeftOut) {
    Ui ui({400, 400});
    ShowHorizontalPages(ui);
    ASSERT_EQ(ui.Run(R"(
        pages, made, recycled = Find('', 'PageView'), {}, {}
        local cells = Find('', 'PageViewSimpleDelegate')
        cells.NumberOfCellsDel = function() return 5 end
        cells.CellRefreshDel = function(index) made[#made + 1] = index end
        cells.CellRecycleDel = function(index) recycled[#recycled + 1] = index end)"),
              "");
    RGUIPageView& pages = *ui.Get<RGUIPageView>();
    const auto makePage = pages.GetCellDel;
    pages.GetCellDel = [&](int index) { return index == 1 ? nullptr : makePage(index); };
    ASSERT_EQ(ui.Run("pages:Reload(nil)"), "");
    StepSeconds(1);
    host::Transform& content = *pages.GetScrollContent()->GetTransform();
    EXPECT_EQ(ui.Eval("table.concat(made, ' ')"), "2 3");
    ASSERT_EQ(content.GetChildCount(), 2);

    ASSERT_EQ(ui.Run("pages:Reload(nil)"), "");
    StepSeconds(1);
    EXPECT_EQ(ui.Eval("table.concat(recycled, ' ')"), "2 3");
    EXPECT_EQ(content.GetChildCount(), 2);
}

// A page that the script destroys while filling it is not kept: nothing is laid out on it or given back for it later.
TEST(PageViewJump, APageDestroyedByItsRefreshIsLeftOut) {
    Ui ui({400, 400});
    ShowHorizontalPages(ui);
    ASSERT_EQ(ui.Run(R"(
        pages, made, recycled = Find('', 'PageView'), {}, {}
        local cells = Find('', 'PageViewSimpleDelegate')
        cells.NumberOfCellsDel = function() return 5 end
        cells.CellRefreshDel = function(index, page)
            made[#made + 1] = index
            OrvelEngine.Object.Destroy(page)
        end
        cells.CellRecycleDel = function(index) recycled[#recycled + 1] = index end)"),
              "");
    ASSERT_EQ(ui.Run("pages:Reload(nil)"), "");
    StepSeconds(1);
    EXPECT_NE(ui.Eval("#made"), "0");
    EXPECT_EQ(ui.Get<RGUIPageView>()->GetScrollContent()->GetTransform()->GetChildCount(), 0);

    ASSERT_EQ(ui.Run("pages:Reload(nil)"), "");
    StepSeconds(1);
    EXPECT_EQ(ui.Eval("#recycled"), "0");
}

// A list whose object is destroyed while it makes its pages still makes the rest of its window; the pages go down
// with it.
TEST(PageViewJump, AListDestroyedWhileItMakesItsPagesStillMakesTheRestOfItsWindow) {
    Ui ui({400, 400});
    ShowHorizontalPages(ui);
    ASSERT_EQ(ui.Run(R"(
        pages = Find('', 'PageView')
        Find('', 'PageViewSimpleDelegate').NumberOfCellsDel = function() return 5 end)"),
              "");
    RGUIPageView& pages = *ui.Get<RGUIPageView>();
    std::vector<Ref<host::GameObject>> made;
    pages.GetCellDel = [&ui, &made, makePage = pages.GetCellDel](int index) {
        host::GameObject* page = makePage(index);
        made.emplace_back(page);
        if (made.size() == 1) {
            EXPECT_EQ(ui.Run("OrvelEngine.Object.Destroy(pages.gameObject)"), "");
        }
        return page;
    };
    ASSERT_EQ(ui.Run("pages:Reload(nil)"), "");
    StepSeconds(1);
    // A 300-unit window over pages of 200, 20 apart, shows three of them.
    ASSERT_EQ(made.size(), 3u);
    for (const Ref<host::GameObject>& page : made) {
        EXPECT_EQ(RGUINodeTree::GetNodeInGo(page.Get()), nullptr);
        EXPECT_FALSE(page && page->GetActiveInHierarchy());
    }
}

// Without a viewport the list measures its window by its own rect, as the scroll rect does; without a content it has
// nothing to lay out, and waits.
TEST(PageViewJump, WithoutAViewportTheNodesRectIsTheWindowAndWithoutAContentNothingHappens) {
    float landed[2] = {};
    const std::string_view links[] = {R"("content": "Content", "viewport": ".")", R"("content": "Content")"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(links[i]);
        Ui ui({400, 400});
        ShowHorizontalPages(ui, links[i]);
        ASSERT_EQ(ui.Run(R"(
            pages = Find('', 'PageView')
            Find('', 'PageViewSimpleDelegate').NumberOfCellsDel = function() return 5 end
            pages:Reload(nil)
            pages:JumpToIndex(3, 0, 0))"),
                  "");
        StepSeconds(1);
        EXPECT_FALSE(ui.Get<RGUIPageView>()->IsJumping());
        landed[i] = ui.Get<RGUIScrollRect>()->GetNormalizedPosition(0);
    }
    EXPECT_GT(landed[0], 0.5f);
    EXPECT_NEAR(landed[1], landed[0], 1e-4f);

    Ui ui({400, 400});
    ShowHorizontalPages(ui, R"("viewport": ".")");
    ASSERT_EQ(ui.Run(R"(
        pages = Find('', 'PageView')
        Find('', 'PageViewSimpleDelegate').NumberOfCellsDel = function() return 5 end
        pages:Reload(function() reloaded = true end)
        pages:JumpToIndex(3, 0, 0))"),
              "");
    StepSeconds(1);
    EXPECT_EQ(ui.Eval("reloaded"), "nil");
    EXPECT_TRUE(ui.Get<RGUIPageView>()->IsJumping());
    EXPECT_EQ(ui.Find("Content")->GetTransformChildCount(), 0);
}

}  // namespace
}  // namespace skiff
