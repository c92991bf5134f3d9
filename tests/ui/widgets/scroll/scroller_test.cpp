#include <gmock/gmock.h>

#include "core/scheduling/frame_time.h"
#include "host/scene/game_object.h"
#include "object/node_objects.h"
#include "object/node_tree.h"
#include "object/runners.h"
#include "object/ui_prefab_pools.h"
#include "serve/server.h"
#include "support/allocations.h"
#include "support/game/ui.h"
#include "ui/canvas/rect_transform.h"
#include "ui/widgets/controls/toggle.h"
#include "ui/widgets/scroll/cell_view.h"
#include "ui/widgets/scroll/list_page_scroll.h"
#include "ui/widgets/scroll/loop_scroll_view.h"
#include "ui/widgets/scroll/recycling_scroller.h"
#include "ui/widgets/scroll/scroll_rect.h"

namespace skiff {
namespace {

using namespace test;
using testing::ElementsAre;

/// A list 300 high of cells 100 high, which a script paints red when even and green when odd.
class Scroller : public testing::Test {
protected:
    void Show(std::string_view settings, int count, std::string_view more = "") {
        ui.Define("cell", R"({"Image": {}, "children": [{"name": "Inner"}]})");
        ui.Show(Format(R"({{"children": [
            {{"name": "List", "RectTransform": {{"sizeDelta": [200, 300]}}, "RectMask2D": {{}}, "ScrollRect": {{"content": "Old"}},
              "RecyclingScroller": {{{0}}}, "ListViewSimpleDelegate": {{"cellAsset": "{1}/cell.prefab"}} {2},
              "children": [{{"name": "Old"}}]}},
            {{"name": "Dots", "ToggleGroup": {{}}, "children": [
                {{"name": "0", "Toggle": {{"group": "..", "isOn": true}}}}, {{"name": "1", "Toggle": {{"group": ".."}}}},
                {{"name": "2", "Toggle": {{"group": ".."}}}}]}}]}})",
                       settings, kResourceUIBundle, more));
        scroller = ui.Get<RGUIRecyclingScroller>("List");
        Run(Format("count = {0}", count) + R"(
            list, cells, Tween = Find('List', 'RecyclingScroller'), Find('List', 'ListViewSimpleDelegate'), RGUIRecyclingScroller.TweenType
            local even, odd = Color.New(1, 0, 0), Color.New(0, 1, 0)
            function paint(cell, index)
                assert(cell.transform:Find('Inner'), 'refreshed before it was built')
                cell:GetComponent(typeof(OrvelEngine.UI.Image)).color = index % 2 == 0 and even or odd
            end
            cells.NumberOfCellsDel = function() return count end
            cells.CellRefreshDel = function(cell, index) paint(cell, index) end
            list:ReloadData(0))");
        StepFrames(3);
    }

    void Run(std::string_view code) { EXPECT_EQ(ui.Run(code), ""); }

    /// The data indices of the cells that are shown, in their order on the screen.
    std::vector<int> GetShown() const {
        std::vector<RGUINode*> children;
        scroller->GetScrollRect()->GetContentNode()->GetOrderlyNodeList(children);
        std::vector<int> shown;
        for (const RGUINode* child : children) {
            const auto* cell = child->GetCom<RGUIListViewCell>();
            if (cell && child->IsActive()) shown.push_back(cell->dataIndex);
        }
        return shown;
    }

    Ui ui{{320, 400}};
    RGUIRecyclingScroller* scroller = nullptr;
};

constexpr Color32 kEven(255, 0, 0), kOdd(0, 255, 0), kGap(0, 0, 0);

TEST_F(Scroller, TenThousandRowsNeedOnlyTheCellsInView) {
    Show(R"("spacing": 10, "padding": [0, 0, 5, 5])", 10000);
    EXPECT_THAT(GetShown(), ElementsAre(0, 1, 2));
    EXPECT_EQ(ui.Find("List")->GetTransformChildCount(), 1);
    const auto colorAt = [&](float down) { return ui.ColorAt("List", {0.5f, 1 - down / 300}); };
    EXPECT_THAT((std::array{colorAt(2), colorAt(8), colorAt(110), colorAt(118)}), ElementsAre(kGap, kEven, kGap, kOdd));

    Run("list:JumpToDataIndex(1, 0.5, 0.5, false)");
    EXPECT_EQ(scroller->GetScrollPosition(), 15);
    Run("list:JumpToDataIndex(5001, 0, 0, false)");
    StepFrames(3);
    EXPECT_THAT(GetShown(), ElementsAre(5001, 5002, 5003));
    EXPECT_THAT((std::array{colorAt(3), colorAt(105), colorAt(113)}), ElementsAre(kOdd, kGap, kEven));

    const Vector2 start = ui.PointOf("List", {0.5f, 0.9f});
    Drag(start, start - Vector2(0, 240));
    StepSeconds(3);
    const std::vector<int> shown = GetShown();
    EXPECT_LT(shown.front(), 4999);
    EXPECT_EQ(shown.back() - shown.front() + 1, std::ssize(shown));
    EXPECT_LE(scroller->GetScrollRect()->GetContentNode()->GetTransformChildCount(), 2 + 4);
    ui.Screenshot("recycling_scroller");

    Run("list:JumpToDataIndex(9999, 0, 0, false, Tween.easeOutBounce, 0.2, function() landed = true end, true)");
    StepSeconds(0.3);
    EXPECT_EQ(ui.Eval("landed"), "true");
    EXPECT_THAT(GetShown(), ElementsAre(9997, 9998, 9999));
}

TEST_F(Scroller, AJumpWithSpacingAddsTheSpacingOnEachSideOfTheCellInTurn) {
    Show(R"("spacing": 3.3, "padding": [0, 0, 5, 5])", 10);
    Run("list:JumpToDataIndex(1, 0, 1, true)");
    // The cell's size with a spacing on each side, summed one at a time, then brought to the cell's leading edge
    // (100 + spacing + 5) less one spacing. Doubling the spacing first lands one step of the last bit away.
    const float spacing = 3.3f;
    float size = 100;
    size += spacing;
    size += spacing;
    EXPECT_EQ(scroller->GetScrollPosition(), size + (100 + spacing + 5) - spacing);
}

TEST_F(Scroller, AJumpWhereEveryRowIsShownOnlyCompletesUnlessForced) {
    Show(R"("spacing": 10, "padding": [0, 0, 5, 5])", 3);
    ASSERT_THAT(GetShown(), ElementsAre(0, 1, 2));
    std::vector<bool> tweening;
    scroller->hooks.scrollerTweeningChanged = [&](RGUIRecyclingScroller&, bool isTweening) {
        tweening.push_back(isTweening);
    };
    Run("landed = 0 list:JumpToDataIndex(2, 0, 0, false, Tween.linear, 1, function() landed = landed + 1 end)");
    EXPECT_EQ(ui.Eval("landed"), "1");
    EXPECT_EQ(scroller->GetScrollPosition(), 0);
    Run("list:JumpToDataIndexForce(2, 0, 0, false, Tween.immediate, 0, function() landed = landed + 1 end)");
    EXPECT_EQ(ui.Eval("landed"), "2");
    EXPECT_EQ(scroller->GetScrollPosition(), 225) << "the leading edge of the last row";
    // An immediate jump lands within the call, and says that it is still without having said that it moves.
    EXPECT_THAT(tweening, ElementsAre(false));
}

TEST_F(Scroller, ACellThatLeavesTheViewIsTheNextOneHandedOut) {
    Show("", 100);
    std::vector<std::string> heard;
    scroller->hooks.cellViewWillRecycle = [&](RGUIRecyclingScrollerCellView& cell) {
        heard.push_back(Format("recycle {0}", cell.dataIndex));
    };
    scroller->hooks.cellViewVisibilityChanged = [&](RGUIRecyclingScrollerCellView& cell) {
        heard.push_back(Format("{0} {1}", cell.active ? "show" : "hide", cell.dataIndex));
    };
    const auto scrollTo = [&](float position) {
        scroller->SetScrollPosition(position);
        StepFrames();
        return std::pair(scroller->GetStartDataIndex(), scroller->GetEndDataIndex());
    };
    // A position exactly on a cell's end belongs to that cell.
    EXPECT_THAT((std::array{scroller->GetCellViewIndexAtPosition(100), scroller->GetCellViewIndexAtPosition(100.5f)}),
                ElementsAre(0, 1));
    EXPECT_EQ(scrollTo(50), std::pair(0, 3));
    EXPECT_THAT(heard, ElementsAre("show 3"));
    std::vector<RGUINode*> children;
    scroller->GetScrollRect()->GetContentNode()->GetOrderlyNodeList(children);
    const auto first = std::ranges::find_if(children, [](const RGUINode* child) { return child->IsActive(); });
    ASSERT_NE(first, children.end());
    const Handle<RGUIRecyclingScrollerCellView> top = (*first)->GetCom<RGUIListViewCell>();
    ASSERT_TRUE(top && top->dataIndex == 0);

    heard.clear();
    EXPECT_EQ(scrollTo(150), std::pair(1, 4));
    EXPECT_THAT(heard, ElementsAre("recycle 0", "hide 0", "show 4"));
    EXPECT_EQ(top->dataIndex, 4);
    EXPECT_THAT(GetShown(), ElementsAre(1, 2, 3, 4));
}

TEST_F(Scroller, AWarmFlingAllocatesNothingAndIsNotStoppedByALongList) {
    Show("", 100000);
    // Lua's compiler picks the loops to trace by counters that it keeps in slots chosen by where the allocator put
    // their code, so which traces form, and in which fling, differs from run to run; each new trace takes a block of
    // the heap. The fling is counted with the scripts interpreted, which is the same work in every run.
    Run("jit.off() list:ReloadData(0.5)");
    const auto fling = [&] {
        scroller->SetLinearVelocity(4000);
        StepFrames(40);
    };
    fling();
    fling();
    // The rasteriser allocates as it likes, so only the runtime's own steps are counted.
    int64_t allocations = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int before = scroller->GetStartDataIndex();
        allocations = 0;
        scroller->SetLinearVelocity(4000);
        for (int frame = 0; frame < 40; ++frame) {
            allocations += CountAllocations([&] {
                RGUIRunners::Update();
                RGUIRunners::LateUpdate();
                RGUINodeTree::OnWillRenderCanvases();
            });
            StepFrames();
        }
        EXPECT_GT(scroller->GetStartDataIndex(), before + 10);
        if (allocations == 0) break;
    }
    EXPECT_EQ(allocations, 0);
}

/// Whether the list loops from its record, or from a script that switches it on after the first load.
class LoopingScroller : public Scroller, public testing::WithParamInterface<bool> {};

TEST_P(LoopingScroller, HasNoEnds) {
    if (GetParam()) {
        Show(R"("loop": true)", 5);
    } else {
        Show("", 5);
        EXPECT_EQ(ui.Eval("tostring(list.Loop)"), "false");
        Run("list.Loop = true");
        StepFrames();
    }
    EXPECT_EQ(ui.Eval("tostring(list.Loop)"), "true");
    for (const float speed : {-3000.0f, 3000.0f}) {
        int turns = 0, first = GetShown().front();
        for (int frame = 0; frame < 100; ++frame) {
            scroller->SetLinearVelocity(speed);
            StepFrames();
            const std::vector<int> shown = GetShown();
            ASSERT_GE(shown.size(), 3u);
            for (std::size_t i = 1; i < shown.size(); ++i) ASSERT_EQ(shown[i], (shown[i - 1] + 1) % 5);
            const int step = (shown.front() - std::exchange(first, shown.front()) + 5) % 5;
            ASSERT_THAT(step, testing::AnyOf(0, speed > 0 ? 1 : 4));
            turns += step != 0;
        }
        EXPECT_GT(turns, 40);
    }
}

INSTANTIATE_TEST_SUITE_P(, LoopingScroller, testing::Bool());

TEST_F(Scroller, ALoopingListRepeatsItsCellsUntilTheyFillTheViewThreeTimesOver) {
    Show(R"("loop": true)", 2);
    Run("cells.CellSizeDel = function() return 50 end list:ReloadData(0)");
    StepFrames();
    // Two cells of 50 fill the 300 of the view four times over; the middle of three such runs starts at cell 8.
    EXPECT_EQ(scroller->GetScrollSize(), 24 * 50 - 300);
    EXPECT_EQ(scroller->GetScrollPosition(), 8 * 50);
    EXPECT_EQ(scroller->GetCellViewIndexAtPosition(13 * 50 + 1), 13);
    // The start lies on the end of cell 7, which therefore still counts as shown.
    EXPECT_EQ(scroller->GetStartDataIndex(), 1);
}

TEST_F(Scroller, SnapsAfterAFlingAndKeepsItsInertiaThroughASecondSnap) {
    Show(R"("snapping": true, "snapWatchOffset": 0.1)", 50);
    scroller->SetLinearVelocity(1000);
    StepSeconds(3);
    EXPECT_GT(scroller->GetScrollPosition(), 300);
    EXPECT_NEAR(std::remainder(scroller->GetScrollPosition(), 100), 0, 0.05f);

    Run("list:Snap() list:Snap()");
    StepSeconds(0.5);
    EXPECT_TRUE(scroller->GetScrollRect()->GettInertia());

    scroller->settings.snapJumpToCenter = true;
    Run("list:JumpToDataIndex(10, 0, 0.1, false) list.snapJumpToCenterScrolled = function(_, index) centre = index "
        "end");
    StepFrames(2);
    Run("list:Snap()");
    StepSeconds(0.5);
    EXPECT_EQ(ui.Eval("centre"), "11");
    EXPECT_NEAR(scroller->GetScrollPosition(), 1000, 0.05f);
}

TEST_F(Scroller, AScriptChoosesHowItSnaps) {
    Show(R"("snapping": true, "snapTweenType": "immediate", "snapTweenTime": 0.5)", 50);
    Run("list.snapTweenType = Tween.linear");
    EXPECT_EQ(ui.Eval("tostring(list.snapTweenType == Tween.linear)"), "true");
    scroller->SetScrollPosition(440);
    StepFrames();
    Run("list:Snap()");
    StepSeconds(0.25);
    EXPECT_NEAR(scroller->GetScrollPosition(), 420, 3);
    StepSeconds(0.5);
    EXPECT_NEAR(scroller->GetScrollPosition(), 400, 0.05f);

    // A watched point past the trailing edge is the trailing edge: 440 + 300 lies in cell 7, 440 + 450 in cell 8.
    scroller->settings.snapWatchOffset = 1.5f;
    scroller->SetScrollPosition(440);
    StepFrames();
    Run("list:Snap()");
    StepSeconds(1);
    EXPECT_NEAR(scroller->GetScrollPosition(), 700, 0.05f);
}

/// A finger that stops before it lifts leaves no speed to snap at, so the list waits until it has stood still.
TEST_F(Scroller, ADragThatEndsStillSnapsOnlyAfterItHasRestedLongEnough) {
    Show(R"("snapping": true, "limitCallSanpTime": 0.5)", 50);
    std::vector<std::string> heard;
    scroller->hooks.scrollerSnapped = [&](RGUIRecyclingScroller&, int cellIndex, int dataIndex,
                                          RGUIRecyclingScrollerCellView* cell) {
        heard.push_back(Format("snapped {0} {1} {2}", cellIndex, dataIndex, cell ? cell->dataIndex : -1));
    };
    scroller->hooks.scrollerTweeningChanged = [&](RGUIRecyclingScroller&, bool isTweening) {
        heard.emplace_back(isTweening ? "tweening" : "still");
    };
    const Vector2 start = ui.PointOf("List", {0.5f, 0.1f});
    Drag(start, start + Vector2(0, 250));
    scroller->SetLinearVelocity(0);
    StepFrames();
    const float released = scroller->GetScrollPosition();
    const int cell = static_cast<int>(released / 100);
    ASSERT_GT(released - 100 * cell, 5) << released;

    StepSeconds(0.4);
    EXPECT_EQ(scroller->GetScrollPosition(), released);
    EXPECT_TRUE(heard.empty());
    StepSeconds(0.5);
    EXPECT_NEAR(scroller->GetScrollPosition(), 100 * cell, 0.05f);
    const std::string snapped = Format("snapped {0} {0} {0}", cell);
    EXPECT_THAT(heard, ElementsAre("tweening", snapped, "still"));
}

TEST_F(Scroller, AHiddenListReloadsAtItsFactorWhenShownAndLateCellsAreReportedOnceBuilt) {
    Show("", 0);
    ui.Find("List")->SetGoActive(false);
    Run(R"(count = 20
           list.scrollerEndScrolled = function(_, first, last) range = first .. "-" .. last end
           list:ReloadData(1))");
    StepFrames(2);
    EXPECT_EQ(ui.Eval("range"), "nil");
    ui.Find("List")->SetGoActive(true);
    StepFrames(4);
    EXPECT_EQ(ui.Eval("range"), "16-19");
    EXPECT_THAT(ui.ColorAt("List", {0.5f, 0.1f}), IsColor(kOdd));
    EXPECT_FALSE(ui.log.Has("CellRefreshDel"));
}

// Cells whose templates are still being built are placeholders; one that is recycled before it is built stays hidden
// and is not filled once it is.
TEST_F(Scroller, APlaceholderIsFilledWhenBuiltOnlyIfItIsStillShown) {
    Show("", 1);
    std::vector<Handle<RGUIRecyclingScrollerCellView>> placeholders;
    scroller->hooks.cellViewVisibilityChanged = [&](RGUIRecyclingScrollerCellView& cell) {
        if (cell.active && cell.IsAsyncCreating()) placeholders.emplace_back(&cell);
    };
    // Templates are built before the frame is drawn, so the list is stepped by hand to reload twice in one frame.
    Run(R"(count, refreshed = 3, {}
           cells.CellRefreshDel = function(cell, index) refreshed[#refreshed + 1] = index paint(cell, index) end
           list:ReloadData(0))");
    scroller->OnUpdate();
    scroller->OnLateUpdate();
    ASSERT_EQ(placeholders.size(), 2u);
    Run("count = 1 list:ReloadData(0)");
    scroller->OnUpdate();
    scroller->OnLateUpdate();
    StepFrames(3);
    for (const auto& cell : placeholders) ASSERT_TRUE(cell && !cell->IsAsyncCreating());
    EXPECT_EQ(ui.Eval("table.concat(refreshed, ',')"), "0,0");
    EXPECT_THAT(GetShown(), ElementsAre(0));
    EXPECT_TRUE(std::ranges::none_of(placeholders, [](const auto& cell) { return cell->node->IsActive(); }));
}

// A refresh rebuilds the table of sizes where the list stands and fills the shown cells again; an empty list is
// reloaded from its start; and a list told not to wait rebuilds while it is hidden.
TEST_F(Scroller, ARefreshRebuildsWhereTheListStandsAndAListThatDoesNotWaitRebuildsWhileHidden) {
    Show("", 20);
    scroller->SetScrollPosition(150);
    StepFrames();
    ASSERT_THAT(GetShown(), ElementsAre(1, 2, 3, 4));
    Run(R"(count, refreshed = 30, 0
           cells.CellRefreshDel = function(cell, index) refreshed = refreshed + 1 paint(cell, index) end
           list:RefreshAndReloadActiveCellViews(false))");
    EXPECT_NEAR(scroller->GetScrollPosition(), 150, 0.01f);
    EXPECT_EQ(scroller->GetScrollSize(), 30 * 100 - 300);
    EXPECT_EQ(ui.Eval("refreshed"), "4");
    StepFrames();
    EXPECT_THAT(GetShown(), ElementsAre(1, 2, 3, 4));
    Run("list:RefreshAndReloadActiveCellViews(false, 1)");
    StepFrames(2);
    EXPECT_THAT(GetShown(), ElementsAre(26, 27, 28, 29));

    Run("count = 0 list:ReloadData(0)");
    StepFrames();
    ASSERT_THAT(GetShown(), ElementsAre());
    Run("count = 3 list:RefreshActiveCellViews()");
    StepFrames();
    EXPECT_THAT(GetShown(), ElementsAre(0, 1, 2));

    ui.Find("List")->SetGoActive(false);
    Run("count = 2 list:SetRefreshOnlyIfEnabled(false) list:ReloadData(0)");
    EXPECT_EQ(scroller->GetEndDataIndex(), 1);
    ui.Find("List")->SetGoActive(true);
    StepFrames(2);
    EXPECT_THAT(GetShown(), ElementsAre(0, 1));
}

// The cells follow a reload's placing by themselves, not only once the scroll rect reports that its content moved.
TEST_F(Scroller, AReloadToTheEndShowsTheLastCellsEvenWhenTheScrollRectDoesNotReport) {
    Show("", 20);
    ASSERT_THAT(GetShown(), ElementsAre(0, 1, 2));
    scroller->GetScrollRect()->SetIsEnabled(false);
    Run("list:ReloadData(1)");
    StepFrames(2);
    EXPECT_EQ(scroller->GetScrollPosition(), 1700);
    EXPECT_THAT(GetShown(), ElementsAre(16, 17, 18, 19));
    EXPECT_THAT(ui.ColorAt("List", {0.5f, 0.1f}), IsColor(kOdd));
}

TEST_F(Scroller, SurvivesScriptsThatMisbehave) {
    Show("", 100);
    const std::string_view abuses[] = {
        "cells.CellRefreshDel = function() error('broken') end",
        "cells.CellRefreshDel = function() list:ReloadData(0.5) list:RefreshActiveCellViews() end",
        "cells.CellRefreshDel = function(cell) OrvelEngine.Object.Destroy(cell.gameObject) end",
        "cells.CellRefreshDel = function() cells.CellRefreshDel = nil collectgarbage() end",
        "cells.CellSizeDel = function(index) return index % 2 == 0 and 0 / 0 or -5 end",
        "cells.CellSizeDel = function() list:ReloadData(0 / 0) error('no size') end",
        "count = -3",
    };
    for (const std::string_view abuse : abuses) {
        Run(std::string(abuse) + " list:ReloadData(0.3)");
        StepFrames(3);
        Run("count, cells.CellSizeDel, cells.CellRefreshDel = 100, nil, paint");
        StepFrames();
        Run("list:ReloadData(0)");
        StepFrames(3);
        EXPECT_THAT(GetShown(), ElementsAre(0, 1, 2)) << abuse;
    }
    EXPECT_TRUE(ui.log.Has("cellLinkId:-1, name:List"));

    Run(R"(list:JumpToDataIndex(50, 0, 0, false, Tween.linear, 1, function() landed = true end)
           list:JumpToDataIndex(60, 0, 0, false, Tween.spring, 1, function() landed = true end)
           cells.CellRefreshDel = function() OrvelEngine.Object.Destroy(view) end)");
    StepSeconds(1.5);
    EXPECT_EQ(ui.Eval("IsNull(list) and not landed"), "true");
}

TEST_F(Scroller, AFailedFillIsLoggedWithTheScriptsErrorAndThenWhereItHappened) {
    Show("", 3);
    const auto refillWith = [&](std::string_view refresh) {
        ui.log.Clear();
        Run(Format("cells.CellRefreshDel = {0} list:ReloadData(0)", refresh));
        StepFrames(2);
        return ui.log.Count("cellPrefab cell");
    };
    EXPECT_EQ(refillWith("function() error('torn page') end"), 3);
    EXPECT_EQ(ui.log.Count("torn page"), 6);
    EXPECT_EQ(ui.log.Count("cellLinkId:-1, name:List\n"), 3);

    EXPECT_EQ(refillWith("nil"), 3);
    EXPECT_EQ(ui.log.Count("CellRefreshDel is not set"), 6);
    EXPECT_EQ(refillWith("paint"), 0);
}

TEST_F(Scroller, CellsTakeTheScriptsSizeOrElseTheRecordsOne) {
    Show("", 5);
    const auto sizes = [&] {
        return ui.Eval(
            "string.format('%g %g %g', cells:GetCellViewSize(list, 2), cells:GetCellViewSize(list, 3), "
            "cells:GetCellViewSize(list, 4))");
    };
    EXPECT_EQ(sizes(), "100 100 100");
    Run("cells.CellSizeDel = function(index) if index == 4 then error('unsized') end return index == 3 and 120 or 50 "
        "end");
    EXPECT_EQ(sizes(), "50 120 100");
    // What the script answers is the size, even one that makes no sense.
    Run("cells.CellSizeDel = function(index) return index == 2 and -5 or 0 end");
    EXPECT_EQ(sizes(), "-5 0 0");
    EXPECT_TRUE(ui.log.Has("unsized"));
}

// The list gives back the use of its template that it took, whatever a script has put in its place since.
TEST_F(Scroller, GivesBackTheTemplateItTookEvenWhenAScriptClearedIt) {
    Show("", 3);
    ASSERT_NE(RGUIPrefabPools::TryGetPrefabIdentifier(kResourceUIBundle, "cell.prefab", LoadPriority::LogicSync, false),
              nullptr);
    const int templates = RGUIPrefabPools::GetTotalPrefabIdentifierCount();
    Run("cells.CellPrefab = nil");
    RGUIGameObjects::Destroy(scroller->GetGameObject());
    StepFrames(3);
    RGUIPrefabPools::ReleasePrefabIdentifier(kResourceUIBundle, "cell.prefab");
    EXPECT_EQ(RGUIPrefabPools::GetTotalPrefabIdentifierCount(), templates - 1);
}

TEST_F(Scroller, PagesFollowDragsAndToggles) {
    Show(
        R"("scrollDirection": "Horizontal")", 6,
        R"(, "ListViewPageScroll": {"pageCellNumber": 2, "touchSpeed": 5000, "toggles": ["/Dots/0", "/Dots/1", "/Dots/2"]})");
    Run("jumps = 0 Find('List', 'ListViewPageScroll').JumpToPageEvent:AddListener(function() jumps = jumps + 1 end)");
    const auto dragBy = [&](float pixels) {
        Drag(ui.PointOf("List"), ui.PointOf("List") + Vector2(pixels, 0), 8);
        StepSeconds(0.5);
        return scroller->GetScrollPosition();
    };
    EXPECT_NEAR(dragBy(90), 0, 0.5f);
    EXPECT_NEAR(dragBy(-90), 200, 0.5f);
    EXPECT_NEAR(dragBy(-40), 200, 0.5f);
    EXPECT_TRUE(ui.Get<RGUIToggle>("Dots/1")->GetIsOn());

    ui.Get<RGUIToggle>("Dots/2")->SetIsOn(true, true);
    StepSeconds(0.5);
    EXPECT_NEAR(scroller->GetScrollPosition(), 400, 0.5f);
    EXPECT_EQ(ui.Eval("jumps"), "4");
    // Past the last page the drag jumps back to it, as it does before the first.
    EXPECT_NEAR(dragBy(-90), 400, 0.5f);
    EXPECT_EQ(ui.Eval("jumps"), "5");

    Run("pages = Find('List', 'ListViewPageScroll') pages:JumpToPageImmidate(0)");
    StepFrames();
    EXPECT_NEAR(scroller->GetScrollPosition(), 0, 0.5f);
    EXPECT_TRUE(ui.Get<RGUIToggle>("Dots/0")->GetIsOn());
    EXPECT_EQ(ui.Eval("jumps .. ' ' .. pages:GetNowPage()"), "6 0");
    Run("pages:SetPageCount(2) pages:JumpToPage(2) pages:JumpToPageImmidate(2)");
    StepSeconds(0.5);
    EXPECT_EQ(ui.Eval("jumps .. ' ' .. pages:GetNowPage()"), "6 0");

    RGUIGameObjects::Destroy(scroller->GetGameObject());
    StepFrames(5);
    EXPECT_TRUE(ui.Get<RGUIToggle>("Dots/0")->onValueChanged.IsEmpty());
}

// A vertical list counts its pages from the top, where its vertical position is 1, and reads the pointer's y: a drag
// down the screen turns to the next page.
TEST_F(Scroller, AVerticalPagedListCountsPagesFromTheTopAndFollowsThePointersHeight) {
    Show(
        R"("scrollDirection": "Vertical")", 6,
        R"(, "ListViewPageScroll": {"pageCellNumber": 2, "touchSpeed": 5000, "toggles": ["/Dots/0", "/Dots/1", "/Dots/2"]})");
    auto* pages = ui.Get<RGUIListViewPageScroll>("List");
    const auto dragBy = [&](float pixels) {
        Drag(ui.PointOf("List"), ui.PointOf("List") + Vector2(0, pixels), 8);
        StepSeconds(0.5);
        return pages->GetNowPage();
    };
    EXPECT_EQ(dragBy(10), 0);
    EXPECT_EQ(dragBy(-90), 1);
    EXPECT_NEAR(scroller->GetScrollPosition(), 200, 0.5f);
    EXPECT_TRUE(ui.Get<RGUIToggle>("Dots/1")->GetIsOn());
}

// A finished jump switches its page's toggle on with the list's own listener taken off, and then puts that listener
// back after those that were added since: a script's listener then hears a switch before the list jumps.
TEST_F(Scroller, AFinishedJumpPutsItsToggleListenerBackAfterTheOthers) {
    Show(R"("scrollDirection": "Horizontal")", 6,
         R"(, "ListViewPageScroll": {"pageCellNumber": 2, "toggles": ["/Dots/0", "/Dots/1", "/Dots/2"]})");
    auto* pages = ui.Get<RGUIListViewPageScroll>("List");
    auto* toggle = ui.Get<RGUIToggle>("Dots/1");
    std::vector<std::string> heard;
    toggle->onValueChanged.Add(
        [&](bool isOn) { heard.push_back(Format("{0} on page {1}", isOn, pages->GetNowPage())); });
    pages->JumpToPageImmidate(1);
    StepFrames();
    EXPECT_THAT(heard, ElementsAre("True on page 1"));
    EXPECT_EQ(toggle->onValueChanged.GetCount(), 2);

    pages->JumpToPageImmidate(0);
    StepFrames();
    ASSERT_FALSE(toggle->GetIsOn());
    heard.clear();
    toggle->SetIsOn(true, true);
    StepFrames();
    EXPECT_THAT(heard, ElementsAre("True on page 0"));
    EXPECT_EQ(pages->GetNowPage(), 1);
}

// A release is fast when its travel divided by the time it took exceeds the speed. Near the limit that quotient and
// the product of speed and time round apart; the quotient decides.
TEST_F(Scroller, APageTurnsWhenTheTravelOverTheTimeExceedsTheSpeed) {
    constexpr float kSpeed = 100;
    Show(R"("scrollDirection": "Horizontal")", 6,
         R"(, "ListViewPageScroll": {"pageCellNumber": 2, "touchDelta": 100000, "touchSpeed": 100,
             "toggles": ["/Dots/0", "/Dots/1", "/Dots/2"]})");
    auto* pages = ui.Get<RGUIListViewPageScroll>("List");
    const Ref<host::PointerEvent> pointer = MakeRef<host::PointerEvent>();
    pages->OnBeginDrag(*pointer);
    const float begin = SRPTime::GetFrameTime();
    float travel = 0;
    float elapsed = 0;
    for (int frame = 0; frame < 600 && !travel; ++frame) {
        StepFrames();
        elapsed = SRPTime::GetFrameTime() - begin;
        // The travels a few units of the last place either side of where the two forms meet.
        for (int side : {1, -1}) {
            float candidate = kSpeed * elapsed;
            for (int ulps = 0; ulps < 8 && !travel; ++ulps, candidate = std::nextafter(candidate, side * 1e9f)) {
                if ((candidate / elapsed > kSpeed) != (candidate > kSpeed * elapsed)) travel = candidate;
            }
        }
    }
    ASSERT_NE(travel, 0);
    pointer->position = {-travel, 0};
    pages->OnEndDrag(*pointer);
    EXPECT_EQ(pages->GetNowPage(), travel / elapsed > kSpeed ? 1 : 0) << travel << " in " << elapsed;

    // Released in the frame of its press: the least travel is fast enough, and none stays.
    StepSeconds(0.5);
    for (const float released : {0.0f, -1.0f}) {
        pages->JumpToPageImmidate(0);
        StepFrames(2);
        pointer->position = {};
        pages->OnBeginDrag(*pointer);
        pointer->position = {released, 0};
        pages->OnEndDrag(*pointer);
        EXPECT_EQ(pages->GetNowPage(), released ? 1 : 0) << released;
    }
}

TEST(ScrollerContainer, ReplacesTheContentByAContainerBetweenTwoPaddersPivotedOnTheScrollAxis) {
    const struct {
        std::string_view direction;
        Vector2 pivot;
        bool isVertical;
    } cases[] = {{"Vertical", {0.5f, 0.7f}, true}, {"Horizontal", {0.3f, 0.5f}, false}};
    for (const auto& [direction, pivot, isVertical] : cases) {
        SCOPED_TRACE(direction);
        Ui ui;
        ui.Show(Format(R"({{"children": [{{"name": "List", "RectTransform": {{"sizeDelta": [200, 300]}},
            "ScrollRect": {{"content": "Old"}}, "RecyclingScroller": {{"scrollDirection": "{0}", "pivot": 0.3}},
            "children": [{{"name": "Old"}}]}}]}})",
                       direction));
        const auto* scroller = ui.Get<RGUIRecyclingScroller>("List");
        std::vector<RGUINode*> children;
        ui.Find("List")->GetOrderlyNodeList(children);
        std::vector<std::string_view> names;
        for (const RGUINode* child : children) names.push_back(child->GetName());
        EXPECT_THAT(names, ElementsAre("Container"));

        const RGUIScrollRect* scrollRect = scroller->GetScrollRect();
        RGUINode* container = scrollRect->GetContentNode();
        ASSERT_TRUE(container);
        EXPECT_EQ(container->GetName(), "Container");
        EXPECT_EQ(container->rectTransform->GetPivot(), pivot);
        EXPECT_EQ(scrollRect->GetVertical(), isVertical);
        EXPECT_EQ(scrollRect->GetHorizontal(), !isVertical);
        children.clear();
        container->GetOrderlyNodeList(children);
        ASSERT_EQ(children.size(), 2u);
        EXPECT_EQ(children.front()->GetName(), "First Padder");
        EXPECT_EQ(children.back()->GetName(), "Last Padder");
    }
}

TEST(ScrollerPadding, IsZeroOnAScrollerWithoutARecordAndAfterRelease) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Made", "RectTransform": {}}, {"name": "Other", "RectTransform": {}}]})");
    auto* scroller = ui.Find("Made")->GetOrAddCom<RGUIRecyclingScroller>();
    EXPECT_EQ(ui.Run("padding = Find('Made', 'RecyclingScroller').padding"), "");
    EXPECT_EQ(ui.Eval("padding.left + padding.right + padding.top + padding.bottom"), "0");
    // Nor can a script take the record away: every position in the list is measured from it.
    EXPECT_EQ(ui.Run("Find('Made', 'RecyclingScroller').padding = nil"), "");
    ASSERT_TRUE(scroller->padding);
    scroller->padding->top = 5;
    // A script may hand one record to two lists; the one that goes back to its pool leaves the other's as it was.
    auto* other = ui.Find("Other")->GetOrAddCom<RGUIRecyclingScroller>();
    EXPECT_EQ(ui.Run("Find('Other', 'RecyclingScroller').padding = Find('Made', 'RecyclingScroller').padding"), "");
    ASSERT_EQ(other->padding, scroller->padding);
    scroller->Release();
    ASSERT_TRUE(scroller->padding);
    EXPECT_EQ(scroller->padding->top, 0);
    EXPECT_EQ(other->padding->top, 5);
}

TEST(ScrollerJump, OnAListWithoutAScrollRectGoesNowhereAndNeverCompletes) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Bare", "RectTransform": {"sizeDelta": [200, 300]}, "RecyclingScroller": {}}]})");
    EXPECT_EQ(ui.Run(R"(landed = 0
        local list, Tween = Find('Bare', 'RecyclingScroller'), RGUIRecyclingScroller.TweenType
        for _, tween in ipairs({Tween.linear, Tween.immediate}) do
            list:JumpToDataIndexForce(5, 0, 0, false, tween, 0.2, function() landed = landed + 1 end)
        end)"),
              "");
    StepFrames(20);
    EXPECT_EQ(ui.Eval("landed"), "0");
    EXPECT_EQ(ui.Eval("Find('Bare', 'RecyclingScroller').ScrollPosition"), "0");
}

TEST(ScrollerTweens, EachCurveIsItsOwn) {
    using enum RGUIRecyclingScroller::TweenType;
    const std::tuple<RGUIRecyclingScroller::TweenType, float, float> cases[] = {
        {easeInQuad, 0.5f, 0.25f},
        {easeOutQuint, 0.5f, 0.96875f},
        {easeInOutSine, 0.25f, 0.146447f},
        {easeOutExpo, 0.1f, 0.5f},
        {easeInCirc, 0.6f, 0.2f},
        {easeOutBounce, 0.5f, 0.765625f},
        {easeInOutBack, 0.25f, -0.099682f},
        {easeOutElastic, 0.15f, 1.353553f},
        {spring, 0.5f, 1.051016f},
        // A jump's first frame, at no time at all, is already a step of the exponential curves that start off zero.
        {easeInExpo, 0, 0.0009766f},
        {easeInOutExpo, 0, 0.0004883f},
        {easeOutExpo, 0, 0},
    };
    for (const auto& [type, time, expected] : cases) {
        EXPECT_NEAR(RGUIRecyclingScroller::EvaluateTween(type, time), expected, 1e-4f) << EnumName(type);
    }
}

TEST(LoopScrollView, TurnsItsRingMovesAndSnaps) {
    Ui ui({320, 640});
    ui.Show(R"({"RectTransform": {"sizeDelta": [100, 500]}, "ScrollRect": {"viewport": "View"},
        "LoopScrollView": {"cell": "Templates/Cell", "cellAsset": "elsewhere/unused.prefab", "isVertical": true, "isPage": true},
        "children": [{"name": "View", "RectTransform": {"stretch": true, "pivot": [0, 1]}},
                     {"name": "Templates", "active": false, "children": [{"name": "Cell", "Image": {}}]}]})");
    RGUIScrollRect* scroll = ui.Get<RGUIScrollRect>();
    const auto takeFilled = [&] {
        const std::string filled = ui.Eval("table.concat(filled, ' ')");
        EXPECT_EQ(ui.Run("filled = {}"), "");
        return filled;
    };
    ASSERT_EQ(ui.Run(R"(ring, filled = Find('', 'LoopScrollView'), {}
        ring:AddFlushListener(function(cell, index) filled[#filled + 1] = index end)
        ring:FlushAllChild())"),
              "");
    EXPECT_EQ(takeFilled(), "-2 -1 0 1 2 3 4 5 6");
    RGUILoopScrollView& ring = *ui.Get<RGUILoopScrollView>();
    EXPECT_EQ(ring.GetChildSize(), 100);
    ring.FlushItem(ui.Find("Templates/Cell")->GetGameObject(), 42);
    EXPECT_EQ(takeFilled(), "42");
    // A linked template is used as it is, though the record names one as well.
    const CellTemplate& cell = ui.Get<RGUILoopScrollView>()->GetCellTemplate();
    EXPECT_EQ(cell.GetAbName() + " " + cell.GetAssetName(), "elsewhere unused.prefab");
    EXPECT_EQ(cell.prefab.Get(), ui.Find("Templates/Cell")->GetGameObject());

    RGUIRectTransform& content = *scroll->GetContent();
    content.SetAnchoredPosition(content.GetAnchoredPosition() + Vector2(0, 340));
    StepFrames();
    EXPECT_EQ(takeFilled(), "7 8 9");

    ASSERT_EQ(ui.Run("ring:Move(-2, 0.3, function() moved = true end)"), "");
    StepSeconds(1.5);
    EXPECT_EQ(ui.Eval("moved"), "true");
    EXPECT_NEAR(content.GetAnchoredPosition().y, 500, 0.05f);

    ASSERT_EQ(ui.Run("ring:Move(1, 0.3, function() moved = 'again' end) ring.enabled = false"), "");
    StepSeconds(0.5);
    EXPECT_EQ(ui.Eval("moved"), "true");
}

// However many cells the view takes, and however far the content goes in a frame, the ring keeps up at once.
TEST(LoopScrollView, FillsAViewOfManyCellsAndCatchesUpAFarJumpInOneFrame) {
    Ui ui({320, 640});
    ui.Show(
        R"({"children": [{"name": "Templates", "active": false, "children": [{"name": "Cell", "RectTransform": {}}]},
                     {"name": "Fine", "RectTransform": {"sizeDelta": [100, 500]}, "ScrollRect": {"viewport": "View"},
                      "LoopScrollView": {"cell": "../Templates/Cell", "isVertical": true, "cellSize": [100, 0.4]},
                      "children": [{"name": "View", "RectTransform": {"stretch": true, "pivot": [0, 1]}}]},
                     {"name": "Coarse", "RectTransform": {"sizeDelta": [100, 500]}, "ScrollRect": {"viewport": "View"},
                      "LoopScrollView": {"cell": "../Templates/Cell", "isVertical": true},
                      "children": [{"name": "View", "RectTransform": {"stretch": true, "pivot": [0, 1]}}]}]})");
    ASSERT_EQ(ui.Run(R"(count = 0
        fine = Find('Fine', 'LoopScrollView')
        fine:AddFlushListener(function() count = count + 1 end)
        fine:FlushAllChild())"),
              "");
    EXPECT_EQ(ui.Eval("count"), "1254") << "500 / 0.4 in view, and 4 more";

    RGUIRectTransform& content = *ui.Find("Coarse")->GetCom<RGUIScrollRect>()->GetContent();
    StepFrames();
    ASSERT_EQ(ui.Run(R"(moved = 0
        Find('Coarse', 'LoopScrollView'):AddFlushListener(function() moved = moved + 1 end))"),
              "");
    content.SetAnchoredPosition(content.GetAnchoredPosition() + Vector2(0, 300000));
    StepFrames();
    EXPECT_EQ(ui.Eval("moved"), "3000") << "3,000 cells down, and the ring balanced";
    // A jump to the far end of the floats is taken at a bounded pace, not in one frame without end.
    ASSERT_EQ(ui.Run("moved = 0"), "");
    content.SetAnchoredPosition(content.GetAnchoredPosition() + Vector2(0, 1e30f));
    StepFrames();
    EXPECT_EQ(ui.Eval("moved"), "16384");
}

// A template fetched by name may come after the view wakes: the ring is built when it comes, and filled then if the
// script asked for that before.
TEST(LoopScrollView, BuildsItsRingWhenATemplateFetchedByNameArrives) {
    Ui ui({320, 640});
    ui.Write("assets/uis/ring/cell.prefab.json", R"({"Image": {}})");
    ui.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "ring"});
    ui.Show(R"({"children": [{"name": "Ring", "RectTransform": {"sizeDelta": [100, 500]},
        "ScrollRect": {"viewport": "View"}, "LoopScrollView": {"cellAsset": "uis/ring/cell.prefab", "isVertical": true},
        "children": [{"name": "View", "RectTransform": {"stretch": true, "pivot": [0, 1]}}]}]})");
    ASSERT_EQ(ui.Run(R"(filled = {}
        ring = Find('Ring', 'LoopScrollView')
        ring:AddFlushListener(function(cell, index) filled[#filled + 1] = index end)
        ring:FlushAllChild())"),
              "");
    StepFrames(3);
    EXPECT_EQ(ui.Eval("#filled"), "0");
    ui.GetServer().ReleaseHeld();
    ASSERT_TRUE(ui.Await([&] { return ui.Eval("#filled") != "0"; }));
    EXPECT_EQ(ui.Eval("table.concat(filled, ' ')"), "0 1 2 3 4 5 6 7 8 -1 -2");
    EXPECT_EQ(ui.Find("Ring")->GetCom<RGUIScrollRect>()->GetContent()->GetSizeDelta().y, 900);
}

// Without a scroll rect to drive, or with cells of no size, there is no ring to build: the view says so and stays idle.
TEST(LoopScrollView, WithoutAScrollRectOrACellSizeItSaysSoAndDoesNothing) {
    Ui ui({320, 640});
    ui.Show(R"({"children": [{"name": "Cell", "active": false, "RectTransform": {}},
        {"name": "Bare", "RectTransform": {"sizeDelta": [100, 500]}, "LoopScrollView": {"cell": "../Cell"}},
        {"name": "Flat", "RectTransform": {"sizeDelta": [100, 500]}, "ScrollRect": {},
         "LoopScrollView": {"cell": "../Cell", "isVertical": true, "cellSize": [100, 0]}}]})");
    for (const char* name : {"Bare", "Flat"}) {
        EXPECT_EQ(
            ui.log.Count(Format("[RGUILoopScrollView] {0} needs a scroll rect on its node, and a cell size", name)), 1);
        EXPECT_EQ(ui.Run(Format(R"(filled = 0
            local ring = Find('{0}', 'LoopScrollView')
            ring:AddFlushListener(function() filled = filled + 1 end)
            ring:FlushAllChild()
            ring:Move(2, 0.1)
            ring:Snap())",
                                name)),
                  "");
        StepFrames(2);
        EXPECT_EQ(ui.Eval("filled"), "0") << name;
        EXPECT_EQ(ui.Find(name)->GetTransformChildCount(), 0) << name;
    }
}

}  // namespace
}  // namespace skiff
