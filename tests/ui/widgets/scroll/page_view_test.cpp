#include "ui/widgets/scroll/page_view.h"

#include <gmock/gmock.h>

#include "support/game/ui.h"
#include "ui/canvas/rect_transform.h"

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

}  // namespace
}  // namespace skiff
