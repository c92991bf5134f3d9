#include <gmock/gmock.h>

#include "core/streams/mem_stream.h"
#include "object/data/data.h"
#include "object/node_objects.h"
#include "object/node_tree.h"
#include "pack/byte_writer.h"
#include "support/frames.h"
#include "support/game/ui.h"
#include "ui/canvas/rect_transform.h"
#include "ui/widgets/layout/circle_layout_group.h"
#include "ui/widgets/layout/content_size_fitter.h"
#include "ui/widgets/layout/direction_layout_group.h"
#include "ui/widgets/layout/flow_layout_group.h"
#include "ui/widgets/layout/grid_layout_group.h"

namespace skiff::test {
namespace {

/// Children named by their index, which prefer these sizes and may shrink to 10 wide.
std::string Children(const std::vector<Vector2>& sizes) {
    std::string list;
    for (int index = 0; const Vector2 size : sizes) {
        list += (index ? ", " : "") + (R"({"name": ")" + std::to_string(index)) +
                R"(", "RectTransform": {"sizeDelta": [20, 10]}, "LayoutElement": {"minWidth": 10, "preferredWidth": )" +
                std::to_string(size.x) + R"(, "preferredHeight": )" + std::to_string(size.y) + "}}";
        ++index;
    }
    return R"("children": [)" + list + "]";
}

/// "left,top widthxheight" of each child, from the top left corner of the node.
std::string Boxes(const RGUINode& node) {
    const Rect outer = node.rectTransform->GetRect();
    std::string boxes;
    for (const RGUINode* child = node.firstChild; child; child = child->nextBrother) {
        const Rect rect = child->rectTransform->GetRect();
        const Vector3 at = child->transform->GetLocalPosition();
        boxes += Format("{0}{1},{2} {3}x{4}", boxes.empty() ? "" : " | ", RoundToInt(at.x + rect.x - outer.x),
                        RoundToInt(outer.GetYMax() - at.y - rect.GetYMax()), RoundToInt(rect.width),
                        RoundToInt(rect.height));
    }
    return boxes;
}

struct Case {
    float width;
    std::string settings;
    const char* boxes;
};

/// Each case is a node of this width and 200 high.
void Check(const std::string& kind, const std::vector<Vector2>& sizes, const std::vector<Case>& cases) {
    Ui ui;
    for (int index = 0; const Case& each : cases) {
        ui.Define(Format("case{0}", index++), R"({"RectTransform": {"sizeDelta": [)" + std::to_string(each.width) +
                                                  R"(, 200]}, ")" + kind + R"(": {)" + each.settings + "}, " +
                                                  Children(sizes) + "}");
    }
    for (int index = 0; const Case& each : cases)
        EXPECT_EQ(Boxes(*ui.ShowDefined(Format("case{0}", index++))), each.boxes) << each.settings;
}

const std::string kRow = R"("spacing": 10, "padding": [5, 5, 0, 0], "childForceExpandHeight": false)";
const std::string kTightRow = kRow + R"(, "childForceExpandWidth": false)";
const std::vector<Vector2> kThree{{50, 20}, {60, 20}, {70, 40}};
const std::vector<Vector2> kFive{{100, 20}, {100, 40}, {100, 20}, {100, 20}, {100, 20}};

TEST(Layout, ARowAlignsGrowsShrinksAndReverses) {
    Check("DirectionLayoutGroup", kThree,
          {{300, kTightRow + R"(, "childAlignment": "MiddleCenter")", "50,90 50x20 | 110,90 60x20 | 180,80 70x40"},
           {300, kRow, "5,0 80x20 | 95,0 90x20 | 195,0 100x40"},
           // Flexible across the row, each child takes the height inside the padding, not the height it prefers.
           {300, R"("spacing": 10, "padding": [5, 5, 10, 10])", "5,10 80x180 | 95,10 90x180 | 195,10 100x180"},
           {135, kRow, "5,0 30x20 | 45,0 35x20 | 90,0 40x40"},
           {20, kRow, "5,0 10x20 | 25,0 10x20 | 45,0 10x40"},
           {300, kTightRow + R"(, "reverseArrangement": true)", "155,0 50x20 | 85,0 60x20 | 5,0 70x40"},
           {290, kRow + R"(, "isVertical": true, "childControlWidth": false, "childAlignment": "LowerRight")",
            "265,100 20x20 | 265,130 20x20 | 265,160 20x40"}});
}

TEST(Layout, ScriptsSetARowsSwitchesWithoutReadingThemOrLayingOutAgain) {
    Ui ui;
    ui.Show(R"({"RectTransform": {"sizeDelta": [300, 200]}, "DirectionLayoutGroup": {)" + kTightRow + "}, " +
            Children(kThree) + "}");
    const std::string before = Boxes(*ui.Find());
    ASSERT_EQ(ui.Run(R"(row = Find('', 'DirectionLayoutGroup')
        row.spacing = 20
        row.childControlWidth = false
        row.childControlHeight = false
        row.childForceExpandWidth = true
        row.childForceExpandHeight = true)"),
              "");
    EXPECT_EQ(ui.Eval("row.spacing"), "20");
    for (const char* name :
         {"childControlWidth", "childControlHeight", "childForceExpandWidth", "childForceExpandHeight"})
        EXPECT_EQ(ui.Eval(Format("row.{0}", name)), "nil") << name;
    StepFrames();
    EXPECT_EQ(Boxes(*ui.Find()), before);
    // The children keep the sizes that the group gave them and share the width that is left over.
    ui.Get<RGUIDirectionLayoutGroup>()->UpdateLayoutGroup();
    StepFrames();
    EXPECT_EQ(Boxes(*ui.Find()), "5,0 50x20 | 98,0 60x20 | 202,0 70x40");
}

TEST(Layout, TheInspectorShowsTheAlignmentAndPaddingAGroupHasNow) {
    Ui ui;
    ui.Define("row", R"({"RectTransform": {"sizeDelta": [300, 200]}, "DirectionLayoutGroup": {)" + kRow +
                         R"(, "childAlignment": "MiddleCenter"}, )" + Children(kThree) + "}");
    ui.Define("flow", R"({"RectTransform": {"sizeDelta": [300, 200]}, "FlowLayoutGroup2": {"spacing": [10, 5], )"
                      R"("padding": [5, 5, 0, 0], "childAlignment": "MiddleCenter"}, )" +
                          Children(kThree) + "}");
    ui.Define("grid", R"({"RectTransform": {"sizeDelta": [300, 200]}, "GridLayoutGroup": {"cellSize": [100, 50], )"
                      R"("childAlignment": "MiddleCenter"}, )" +
                          Children(kThree) + "}");
    const auto change = [](RGUILayoutGroup& group) {
        group.SetChildAlignment(TextAnchor::LowerRight);
        group.SharePadding()->left = 7;
    };
    auto* row = ui.ShowDefined("row")->GetCom<RGUIDirectionLayoutGroup>();
    change(*row);
    RGUIDirectionLayoutGroup::InspectorInfo rowInfo;
    row->GetInspectorInfo(rowInfo);
    EXPECT_EQ(rowInfo.settings.childAlignment, TextAnchor::LowerRight);
    EXPECT_EQ(rowInfo.padding.left, 7);
    EXPECT_EQ(rowInfo.settings.spacing, 10);

    auto* flow = ui.ShowDefined("flow")->GetCom<RGUIFlowLayoutGroup2>();
    change(*flow);
    RGUIFlowLayoutGroup2::InspectorInfo flowInfo;
    flow->GetInspectorInfo(flowInfo);
    EXPECT_EQ(flowInfo.childAlignment, TextAnchor::LowerRight);
    EXPECT_EQ(flowInfo.padding.left, 7);
    EXPECT_EQ(flowInfo.spacing, Vector2(10, 5));

    auto* grid = ui.ShowDefined("grid")->GetCom<RGUIGridLayoutGroup>();
    change(*grid);
    RGUIGridLayoutGroup::InspectorInfo gridInfo;
    grid->GetInspectorInfo(gridInfo);
    EXPECT_EQ(gridInfo.settings.childAlignment, TextAnchor::LowerRight);
    EXPECT_EQ(gridInfo.padding.left, 7);
    EXPECT_EQ(gridInfo.settings.cellSize, Vector2(100, 50));
}

TEST(Layout, AGridFillsFromItsCornerAlongItsAxis) {
    const std::string cells = R"("cellSize": [100, 50], "spacing": [10, 10])";
    Check("GridLayoutGroup", kFive,
          {{330, cells, "0,0 100x50 | 110,0 100x50 | 220,0 100x50 | 0,60 100x50 | 110,60 100x50"},
           {330, cells + R"(, "startCorner": "LowerRight")",
            "220,60 100x50 | 110,60 100x50 | 0,60 100x50 | 220,0 100x50 | 110,0 100x50"},
           {330, cells + R"(, "startAxis": "Vertical", "constraint": "FixedRowCount", "constraintCount": 2)",
            "0,0 100x50 | 0,60 100x50 | 110,0 100x50 | 110,60 100x50 | 220,0 100x50"},
           {330, cells + R"(, "constraint": "FixedColumnCount", "constraintCount": 0, "childAlignment": "UpperCenter")",
            "115,0 100x50 | 115,60 100x50 | 115,120 100x50 | 115,180 100x50 | 115,240 100x50"},
           // Cells wider than the grid start before its left side, by all that they overflow.
           {200, cells + R"(, "constraint": "FixedColumnCount", "constraintCount": 3, "childAlignment": "LowerRight")",
            "-120,90 100x50 | -10,90 100x50 | 100,90 100x50 | -120,150 100x50 | -10,150 100x50"}});
}

/// A corner's column is its value mod 2 and its row its value div 2, so of the values past the four corners only 5
/// and 7 start from the right, and none from the bottom.
TEST(Layout, AGridCornerOutsideTheFourCountsItsColumnAndRowApart) {
    const std::pair<int, const char*> cases[] = {
        {5, "110,0 100x50 | 0,0 100x50 | 110,60 100x50"},
        {6, "0,0 100x50 | 110,0 100x50 | 0,60 100x50"},
        {7, "110,0 100x50 | 0,0 100x50 | 110,60 100x50"},
    };
    for (const auto& [corner, boxes] : cases) {
        Ui ui;
        RGUINode* node =
            ui.Show(R"({"RectTransform": {"sizeDelta": [220, 200]}, "GridLayoutGroup": {"cellSize": [100, 50],
            "spacing": [10, 10]}, )" +
                    Children({{1, 1}, {1, 1}, {1, 1}}) + "}");
        auto* grid = node->GetCom<RGUIGridLayoutGroup>();
        auto& record = const_cast<RGUIGridLayoutGroup::Item&>(RGUIGridLayoutGroupComDataPool::GetItem(*grid, 0));
        record.startCorner = static_cast<RGUIGridLayoutGroup::Corner>(corner);
        grid->ReadInPool(0);
        grid->OnCalcLayout();
        grid->OnControlLayout();
        EXPECT_EQ(Boxes(*node), boxes) << corner;
    }
}

/// A script's cells, spacing and count wait for the next layout, and a count below one keeps one column.
TEST(Layout, ScriptsSetAGridsCellsAndCountWithoutLayingOutAgain) {
    Ui ui;
    RGUINode* node = ui.Show(R"({"RectTransform": {"sizeDelta": [300, 200]}, "GridLayoutGroup": {"cellSize": [100, 50],
        "constraint": "FixedColumnCount", "constraintCount": 2}, )" +
                             Children(kThree) + "}");
    const std::string before = Boxes(*node);
    EXPECT_EQ(before, "0,0 100x50 | 100,0 100x50 | 0,50 100x50");
    for (const char* count : {"0", "-3"}) {
        ASSERT_EQ(ui.Run(Format(R"(grid = Find('', 'GridLayoutGroup')
            grid.cellSize = Vector2.New(30, 10)
            grid.spacing = Vector2.New(5, 5)
            grid.constraintCount = {0})",
                                count)),
                  "");
        EXPECT_EQ(ui.Eval("grid.constraintCount"), "1") << count;
    }
    StepFrames();
    EXPECT_EQ(Boxes(*node), before);
    RGUINodeTree::OnLayoutChange(node);
    StepFrames();
    EXPECT_EQ(Boxes(*node), "0,0 30x10 | 0,15 30x10 | 0,30 30x10");
}

/// A fitter sizes the grid to what it reports: the columns it wants, then the rows those columns need.
TEST(Layout, AGridReportsTheColumnsAndRowsOfItsCells) {
    const std::string cells = R"("cellSize": [100, 50], "spacing": [10, 10], "padding": [5, 5, 2, 0])";
    const std::pair<const char*, Vector2> cases[] = {
        {"", {330, 112}},
        {R"(, "constraint": "FixedColumnCount", "constraintCount": 4)", {440, 112}},
        {R"(, "constraint": "FixedColumnCount", "constraintCount": 1)", {110, 292}},
        {R"(, "constraint": "FixedRowCount", "constraintCount": 2)", {330, 112}},
    };
    Ui ui;
    for (int index = 0; const auto& [settings, size] : cases) {
        ui.Define(Format("grid{0}", index++), R"({"RectTransform": {}, "GridLayoutGroup": {)" + cells + settings +
                                                  R"(}, "ContentSizeFitter": {"horizontalFit": "PreferredSize",
                  "verticalFit": "MinSize"}, )" + Children(kFive) +
                                                  "}");
    }
    for (int index = 0; const auto& [settings, size] : cases)
        EXPECT_EQ(ui.ShowDefined(Format("grid{0}", index++))->rectTransform->GetRect().GetSize(), size) << settings;
}

/// A grid's reported size adds its padding to the columns' pitch and then takes one spacing off; the block that it
/// aligns is so many cells plus one spacing fewer. Each is rounded in that order, where other sums of the same terms
/// land a unit of the last place away.
TEST(Layout, AGridSumsItsSizesCellsFirst) {
    constexpr float kCell = 17.7f;
    constexpr float kSpacing = 7.1f;
    Ui ui;
    RGUINode* node =
        ui.Show(R"({"RectTransform": {"sizeDelta": [300, 200]}, "GridLayoutGroup": {"cellSize": [17.7, 17.7],
        "spacing": [7.1, 7.1], "padding": [5, 0, 5, 0], "childAlignment": "UpperRight", "constraint": "FixedColumnCount",
        "constraintCount": 5}, )" +
                Children(kFive) + "}");
    const auto* grid = node->GetCom<RGUIGridLayoutGroup>();
    const float reported = 5 + (kCell + kSpacing) * 5 - kSpacing;
    EXPECT_EQ(grid->GetTotalMinSize(0), reported);
    EXPECT_EQ(grid->GetTotalPreferredSize(0), reported);
    EXPECT_EQ(grid->GetTotalMinSize(1), 5 + (kCell + kSpacing) * 1 - kSpacing);

    const float required = 5 * kCell + (5 - 1) * kSpacing;
    const float start = 5 + (300 - (required + 5)) * 1;
    EXPECT_EQ(ui.Find("0")->rectTransform->GetAnchoredPosition().x, start + kCell * 0.5f * 1);
}

TEST(Layout, AFlowBreaksRowsAndKeepsTheLastRowsOffset) {
    const std::string gaps = R"("spacing": [10, 5])";
    Check("FlowLayoutGroup2", kFive,
          {{320, gaps + R"(, "rowAlignment": "Lower", "rowPadding": [0, 30])",
            "0,20 100x20 | 110,0 100x40 | 220,20 100x20 | 30,45 100x20 | 140,45 100x20"},
           {320, gaps + R"(, "childAlignment": "MiddleCenter")",
            "0,78 100x20 | 110,68 100x40 | 220,78 100x20 | 60,112 100x20 | 170,112 100x20"},
           {320, gaps + R"(, "childAlignment": "LowerLeft")",
            "0,155 100x20 | 110,135 100x40 | 0,180 100x20 | 110,180 100x20 | 220,180 100x20"}});
}

TEST(Layout, AWidthFittedFlowWrapsAtItsWorkingWidthAndReportsItsWidestRow) {
    struct FittedCase {
        const char* flow;
        float width;
        const char* boxes;
    };
    // The widest row counts the spacing after each of its children but the very last one.
    const std::vector<FittedCase> cases{{R"("workingRowWidth": 200, "minRowWidth": 250)", 250,
                                         "0,0 100x20 | 0,25 100x40 | 0,70 100x20 | 0,95 100x20 | 0,120 100x20"},
                                        {R"("workingRowWidth": 320, "minRowWidth": 0)", 330,
                                         "0,0 100x20 | 110,0 100x40 | 220,0 100x20 | 0,45 100x20 | 110,45 100x20"}};
    Ui ui;
    for (int index = 0; const FittedCase& each : cases) {
        ui.Define(Format("fitted{0}", index++),
                  R"({"RectTransform": {"sizeDelta": [900, 200]}, "FlowLayoutGroup2": {"spacing": [10, 5], )" +
                      std::string(each.flow) + R"(}, "ContentSizeFitter": {"horizontalFit": "MinSize"}, )" +
                      Children(kFive) + "}");
    }
    for (int index = 0; const FittedCase& each : cases) {
        const RGUINode* flow = ui.ShowDefined(Format("fitted{0}", index++));
        EXPECT_EQ(flow->rectTransform->GetRect().width, each.width) << each.flow;
        EXPECT_EQ(Boxes(*flow), each.boxes) << each.flow;
    }
}

TEST(Layout, AWidthFittedFlowReportsTheWidestItsRowsEverReached) {
    // Spacing that takes back more than a child gives makes a row narrower as it grows: the widest point counts.
    Ui ui;
    const RGUINode* flow = ui.Show(R"({"RectTransform": {"sizeDelta": [900, 200]}, "FlowLayoutGroup2": )"
                                   R"({"spacing": [-50, 5], "workingRowWidth": 1000}, )"
                                   R"("ContentSizeFitter": {"horizontalFit": "MinSize"}, )" +
                                   Children({{100, 20}, {5, 20}, {5, 20}}) + "}");
    EXPECT_EQ(flow->rectTransform->GetRect().width, 50);
}

TEST(Layout, AFlowWithoutAFitterReportsItsWidestMinimumChildAndTheHeightOfItsRows) {
    // Within 320 less the padding, two children fit a row: rows 40, 20 and 20 high, 5 apart, 3 and 4 padding.
    Ui ui;
    const RGUINode* node = ui.Show(R"({"RectTransform": {"sizeDelta": [320, 200]}, "FlowLayoutGroup2": )"
                                   R"({"spacing": [10, 5], "padding": [5, 7, 3, 4]}, )" +
                                   Children(kFive) + "}");
    const auto* flow = node->GetCom<RGUIFlowLayoutGroup2>();
    EXPECT_EQ(flow->GetTotalMinSize(0), 10 + 5 + 7);
    EXPECT_EQ(flow->GetTotalPreferredSize(0), -1);
    EXPECT_EQ(flow->GetTotalFlexibleSize(0), -1);
    const float height = 3 + 40 + 5 + 20 + 5 + 20 + 4;
    EXPECT_EQ(flow->GetTotalMinSize(1), height);
    EXPECT_EQ(flow->GetTotalPreferredSize(1), height);
    EXPECT_EQ(flow->GetTotalFlexibleSize(1), -1);
}

TEST(Layout, ACircleSpreadsItsChildren) {
    const std::string sector = R"("mode": "Sector", "sectorAngle": 180, "radius": )";
    Check("CircleLayoutGroup", kThree,
          {{200, R"("radius": 100, "initAngle": 90)", "90,-5 20x10 | 3,145 20x10 | 177,145 20x10"},
           {200, sector + R"(100, "sectorClockwise": false)", "190,95 20x10 | 90,195 20x10 | -10,95 20x10"},
           {200, sector + R"(100, "sectorAlignCenter": true)", "161,24 20x10 | 90,-5 20x10 | 19,24 20x10"},
           {200, sector + R"(100, "sectorAlignCenter": true, "keepRadLen": true, "keepRadLenVal": 50)",
            "138,7 20x10 | 90,-5 20x10 | 42,7 20x10"},
           {200, sector + R"(0, "keepRadLen": true, "keepRadLenVal": 50)", "90,95 20x10 | 90,95 20x10 | 90,95 20x10"}});
}

/// A centred sector of fixed arcs first turns to the sector's middle, then back by half the arcs, each in its own
/// single-precision step; one rounded sum of both would put the children a few units of the last place elsewhere.
TEST(Layout, ACentredSectorOfFixedArcsTurnsToTheMiddleAndThenBack) {
    Ui ui;
    for (const bool clockwise : {true, false}) {
        ui.Define(clockwise ? "clockwise" : "counter",
                  Format(R"({{"RectTransform": {{}}, "CircleLayoutGroup": {{"mode": "Sector", "radius": 50,
                      "initAngle": 10, "sectorAngle": 10, "keepRadLen": true, "keepRadLenVal": 25,
                      "sectorAlignCenter": true, "sectorClockwise": {0}}}, )",
                         clockwise ? "true" : "false") +
                      Children({{20, 10}, {20, 10}}) + "}");
    }
    for (const bool clockwise : {true, false}) {
        RGUINode* circle = ui.ShowDefined(clockwise ? "clockwise" : "counter");
        const float sector = 10 * kDeg2Rad;
        const float step = 25.0f / 50;
        float start = 10 * kDeg2Rad;
        start = clockwise ? start + sector * 0.5f : start - sector * 0.5f;
        const float back = (2 - 1) * 0.5f * step;
        start = clockwise ? start - back : start + back;
        for (int k = 0; k < 2; ++k) {
            const float angle = static_cast<float>(k) * (clockwise ? step : -step) + start;
            const Vector3 at = circle->FindChildNodeByPath(std::to_string(k))->transform->GetLocalPosition();
            EXPECT_EQ(at.x, std::cos(angle) * 50) << clockwise << k;
            EXPECT_EQ(at.y, std::sin(angle) * 50) << clockwise << k;
        }
    }
}

/// Four children 20 by 10 a quarter turn apart, the first straight up: the group's least size is its radius, and
/// the size it prefers spans the children's centres and half of each child beyond them.
TEST(Layout, ACircleReportsItsRadiusAndTheExtentOfItsPlacedChildren) {
    Ui ui;
    RGUINode* node = ui.Show(R"({"RectTransform": {}, "CircleLayoutGroup": {"radius": 100, "initAngle": 90}, )" +
                             Children({{20, 10}, {20, 10}, {20, 10}, {20, 10}}) + "}");
    const auto* circle = node->GetCom<RGUICircleLayoutGroup>();
    const Vector2 expected[] = {{0, 100}, {-100, 0}, {0, -100}, {100, 0}};
    for (int k = 0; k < 4; ++k) {
        const Vector3 at = ui.Find(std::to_string(k))->transform->GetLocalPosition();
        EXPECT_NEAR(at.x, expected[k].x, 1e-4f) << k;
        EXPECT_NEAR(at.y, expected[k].y, 1e-4f) << k;
    }
    for (const int axis : {0, 1}) {
        EXPECT_EQ(circle->GetTotalMinSize(axis), 100) << axis;
        EXPECT_EQ(circle->GetTotalFlexibleSize(axis), 0) << axis;
    }
    EXPECT_NEAR(circle->GetTotalPreferredSize(0), 200 + 20, 1e-4f);
    EXPECT_NEAR(circle->GetTotalPreferredSize(1), 200 + 10, 1e-4f);
}

/// Inactive children are not gathered: a lone active child takes the whole circle, and with no active child the
/// group moves nothing.
TEST(Layout, ACirclePlacesOnlyItsActiveChildren) {
    Ui ui;
    const std::string circle = R"({"RectTransform": {}, "CircleLayoutGroup": {"radius": 100, "initAngle": 0}, )";
    const std::string child = R"("RectTransform": {"sizeDelta": [20, 10], "anchoredPosition": [7, 8]})";
    const std::string off = R"({"name": "off", "active": false, )" + child + "}";
    ui.Define("mixed", circle + R"("children": [{"name": "on", )" + child + "}, " + off + "]}");
    ui.Define("idle", circle + R"("children": [)" + off + "]}");

    RGUINode* mixed = ui.ShowDefined("mixed");
    EXPECT_EQ(mixed->FindChildNodeByPath("on")->transform->GetLocalPosition(), Vector3(100, 0, 0));
    EXPECT_EQ(mixed->FindChildNodeByPath("off")->rectTransform->GetAnchoredPosition(), Vector2(7, 8));
    RGUINode* idle = ui.ShowDefined("idle");
    EXPECT_EQ(idle->FindChildNodeByPath("off")->rectTransform->GetAnchoredPosition(), Vector2(7, 8));
}

TEST(Layout, ACircleOfAModeItDoesNotKnowLeavesItsChildrenWhereTheyAre) {
    Ui ui;
    RGUINode* node = ui.Show(R"({"RectTransform": {}, "CircleLayoutGroup": {"radius": 50}, )" + Children(kThree) + "}");
    auto* circle = node->GetCom<RGUICircleLayoutGroup>();
    auto& record = const_cast<RGUICircleLayoutGroup::Item&>(RGUICircleLayoutGroupComDataPool::GetItem(*circle, 0));
    record.mode = static_cast<RGUICircleLayoutGroup::LayoutMode>(2);
    circle->ReadInPool(0);
    RGUINode* child = ui.Find("0");
    child->rectTransform->SetLocalPosition({1, 2, 0}, true);
    circle->OnCalcLayout();
    circle->OnControlLayout();
    EXPECT_EQ(child->transform->GetLocalPosition(), Vector3(1, 2, 0));
}

TEST(Layout, ACircleThatIsEnabledAgainLeavesFormerChildrenAlone) {
    Ui ui;
    RGUINode* circle =
        ui.Show(R"({"RectTransform": {}, "CircleLayoutGroup": {"radius": 50}, )" + Children(kThree) + "}");
    RGUINode* moved = ui.Find("0");
    circle->SetGoActive(false);
    moved->SetTransformParent(ui.GetStage(), false);
    moved->rectTransform->SetAnchoredPosition({1, 2});
    RGUIGameObjects::Destroy(ui.Find("1")->GetGameObject());
    StepFrames(10);
    circle->SetGoActive(true);
    EXPECT_EQ(moved->rectTransform->GetAnchoredPosition(), Vector2(1, 2));
}

/// A child that is no rect (a 3D model under a row, say) has no size for a group to read or set: each kind of group
/// lays out the others as though it were not there.
TEST(Layout, AChildWithoutARectIsLeftOutOfEveryGroup) {
    const std::string children = R"("children": [{"name": "0", "RectTransform": {"sizeDelta": [20, 10]}},
        {"name": "Model", "Transform": {}}, {"name": "2", "RectTransform": {"sizeDelta": [20, 10]}}])";
    const std::pair<const char*, const char*> groups[] = {
        {R"("DirectionLayoutGroup": {"spacing": 10, "childControlWidth": false, "childForceExpandWidth": false})",
         "30,0"},
        {R"("GridLayoutGroup": {"cellSize": [20, 10], "spacing": [10, 0]})", "30,0"},
        {R"("CircleLayoutGroup": {"radius": 50})", "-100,0"},
    };
    Ui ui;
    for (int index = 0; const auto& [group, second] : groups) {
        ui.Define(Format("group{0}", index++),
                  R"({"RectTransform": {"sizeDelta": [200, 100]}, )" + std::string(group) + ", " + children + "}");
    }
    for (int index = 0; const auto& [group, second] : groups) {
        RGUINode* node = ui.ShowDefined(Format("group{0}", index++));
        ASSERT_EQ(node->FindChildNodeByPath("Model")->rectTransform, nullptr);
        const Vector3 first = node->FindChildNodeByPath("0")->transform->GetLocalPosition();
        const Vector3 next = node->FindChildNodeByPath("2")->transform->GetLocalPosition();
        EXPECT_EQ(Format("{0},{1}", RoundToInt(next.x - first.x), RoundToInt(next.y - first.y)), second) << group;
    }
}

/// A fitter holds the size only on the axes that it fits: on the other it lets go of what its group has just locked,
/// and switched off it lets go of both, leaving the last fitted size.
TEST(Layout, AFitterLocksOnlyTheAxesThatItFits) {
    Ui ui;
    ui.Show(R"({"RectTransform": {"sizeDelta": [300, 300]}, "DirectionLayoutGroup": {"isVertical": true,
        "childForceExpandHeight": false}, "children": [{"name": "Item", "LayoutElement": {"minHeight": 15,
        "preferredHeight": 40, "preferredWidth": 70}, "ContentSizeFitter": {"verticalFit": "MinSize"}}]})");
    RGUIRectTransform& item = *ui.Find("Item")->rectTransform;
    EXPECT_EQ(item.GetRect().GetSize(), Vector2(300, 15));
    EXPECT_EQ(item.GetDrivenProperties() & DrivenProperties::SizeDelta, DrivenProperties::SizeDeltaY);

    ui.Find("Item")->GetCom<RGUIContentSizeFitter>()->SetIsEnabled(false);
    EXPECT_EQ(item.GetDrivenProperties() & DrivenProperties::SizeDelta, DrivenProperties::None);
    EXPECT_EQ(item.GetRect().GetSize(), Vector2(300, 15));
}

/// On a node stretched by its anchors the fitted size is reached through the size delta, less the parent's share; a
/// node whose components ask for no minimum fits to nothing.
TEST(Layout, AFitterOnAStretchedNodeSetsItsSizeDeltaToTheFittedSizeLessTheParentsShare) {
    Ui ui;
    ui.Show(R"({"RectTransform": {"sizeDelta": [300, 200]}, "children": [{"name": "Item",
        "RectTransform": {"anchorMin": [0, 0.5], "anchorMax": [1, 1]},
        "LayoutElement": {"preferredHeight": 40, "preferredWidth": 70},
        "ContentSizeFitter": {"horizontalFit": "MinSize", "verticalFit": "PreferredSize"}}]})");
    RGUIRectTransform& item = *ui.Find("Item")->rectTransform;
    EXPECT_EQ(item.GetRect().GetSize(), Vector2(0, 40));
    EXPECT_EQ(item.GetSizeDelta(), Vector2(-300, 40 - 100));
}

// Laid out by hand: length, horizontal mode byte, vertical mode byte.
TEST(LayoutRecords, AFitModeBytePastTheLastFitsToThePreferredSize) {
    pack::ByteWriter records;
    records.Int(2).Byte(0).Byte(1);
    records.Int(2).Byte(2).Byte(3);
    records.Int(2).Byte(255).Byte(0);
    const Bytes bytes = records.Take();
    const Ref<RGUIData> file = MakeRef<RGUIData>();
    RGUIContentSizeFitterComDataPool pool;
    MemStream stream(bytes);
    pool.ReadBuffer(*file, 3, stream, 0, static_cast<int>(bytes.size()));
    ASSERT_EQ(pool.GetCount(), 3);
    using enum RGUIContentSizeFitter::FitMode;
    const std::pair<RGUIContentSizeFitter::FitMode, RGUIContentSizeFitter::FitMode> expected[] = {
        {Unconstrained, MinSize}, {PreferredSize, PreferredSize}, {PreferredSize, Unconstrained}};
    for (int i = 0; i < 3; ++i) {
        const RGUIContentSizeFitter::Item& item = pool.GetItem(i);
        EXPECT_EQ(std::pair(item.horizontalFit, item.verticalFit), expected[i]) << i;
    }
}

// Laid out by hand: length, padding id, cell size and spacing id, corner, axis, alignment, constraint, count. A corner
// byte past the four is kept as it is, for the layout to count its column and row apart.
TEST(LayoutRecords, AGridCornerBytePastTheFourIsReadAsItIs) {
    pack::ByteWriter records;
    for (const int corner : {3, 5, 255}) records.Int(14).Int(0).Int(0).Byte(corner).Byte(0).Byte(0).Byte(0).Short(1);
    const Bytes bytes = records.Take();
    const Ref<RGUIData> file = MakeRef<RGUIData>();
    file->float4Pool.emplace_back(100, 50, 10, 10);
    RGUIGridLayoutGroupComDataPool pool;
    MemStream stream(bytes);
    pool.ReadBuffer(*file, 3, stream, 0, static_cast<int>(bytes.size()));
    ASSERT_EQ(pool.GetCount(), 3);
    EXPECT_EQ(ToUnderlying(pool.GetItem(0).startCorner), 3);
    EXPECT_EQ(ToUnderlying(pool.GetItem(1).startCorner), 5);
    EXPECT_EQ(ToUnderlying(pool.GetItem(2).startCorner), 255);
}

// Laid out by hand: length, mode, radius, start angle, fixed-arc flag, arc, sector, centring, clockwise. A mode byte
// that names neither mode is kept as it is: such a circle leaves its children where they are.
TEST(LayoutRecords, ACircleModeByteOfNeitherModeIsReadAsItIs) {
    pack::ByteWriter records;
    for (const int mode : {1, 2, 255}) {
        records.Int(20).Byte(mode).Float(50).Float(90).Byte(0).Float(0).Float(180).Byte(0).Byte(1);
    }
    const Bytes bytes = records.Take();
    const Ref<RGUIData> file = MakeRef<RGUIData>();
    RGUICircleLayoutGroupComDataPool pool;
    MemStream stream(bytes);
    pool.ReadBuffer(*file, 3, stream, 0, static_cast<int>(bytes.size()));
    ASSERT_EQ(pool.GetCount(), 3);
    EXPECT_EQ(pool.GetItem(0).mode, RGUICircleLayoutGroup::LayoutMode::Sector);
    EXPECT_EQ(ToUnderlying(pool.GetItem(1).mode), 2);
    EXPECT_EQ(ToUnderlying(pool.GetItem(2).mode), 255);
    EXPECT_EQ(pool.GetItem(2).radius, 50);
    EXPECT_TRUE(pool.GetItem(2).sectorClockwise);
}

TEST(Layout, NestedGroupsWithAFitterSettleInOnePass) {
    Ui ui;
    RGUINode* column = ui.Show(R"({"RectTransform": {}, "DirectionLayoutGroup": {"isVertical": true, "spacing": 4},
        "ContentSizeFitter": {"horizontalFit": "PreferredSize", "verticalFit": "PreferredSize"}, "children": [
            {"name": "Row", "DirectionLayoutGroup": {)" +
                               kTightRow + "}, " + Children(kThree) + R"(},
            {"name": "Footer", "LayoutElement": {"minHeight": 6}},
            {"name": "Badge", "LayoutElement": {"ignoreLayout": true, "minHeight": 500, "enabled": false}}]})");
    EXPECT_EQ(ui.Eval("Find('Row', 'DirectionLayoutGroup').preferredWidth"), "210");
    EXPECT_EQ(column->rectTransform->GetRect().GetSize(), Vector2(210, 50));

    ASSERT_EQ(ui.Run(R"(row = Find('Row', 'DirectionLayoutGroup')
                        row.spacing = 20; row.padding = OrvelEngine.RectOffset.New(1, 0, 0, 0); row.padding.top = 2)"),
              "");
    StepFrames();
    EXPECT_EQ(column->rectTransform->GetRect().GetSize(), Vector2(210, 50));
    ASSERT_EQ(ui.Run("Find('Row/0', 'LayoutElement').minWidth = 90; Find('Row/2'):SetActive(false)"), "");
    StepFrames();
    EXPECT_EQ(column->rectTransform->GetRect().GetSize(), Vector2(171, 32));
    EXPECT_THAT(Boxes(*ui.Find("Row")), ::testing::StartsWith("1,2 90x20 | 111,2 60x20"));

    // A child that is switched off but forced into the layout takes its place again.
    ui.Find("Row/2")->SetFlag(RGUINodeFlag::ForceLayoutElement);
    RGUINodeTree::OnLayoutChange(ui.Find("Row"));
    StepFrames();
    EXPECT_EQ(column->rectTransform->GetRect().GetSize(), Vector2(261, 52));
    EXPECT_EQ(Boxes(*ui.Find("Row")), "1,2 90x20 | 111,2 60x20 | 191,2 70x40");
}

/// A tween at rest writes the same sizes every frame; only a new value may mark the node for another layout.
TEST(Layout, AnElementMarksItsLayoutChangedOnlyForASizeThatDiffers) {
    Ui ui;
    RGUINode* node = ui.Show(R"({"RectTransform": {}, "LayoutElement": {"minWidth": 10, "preferredHeight": 5}})");
    StepFrames();
    ASSERT_FALSE(node->HasFlag(RGUINodeFlag::LayoutChange));
    ASSERT_EQ(ui.Run("e = Find('', 'LayoutElement') e.minWidth = 10 e.preferredHeight = 5 e.minHeight = -1"), "");
    EXPECT_FALSE(node->HasFlag(RGUINodeFlag::LayoutChange));
    ASSERT_EQ(ui.Run("e.minHeight = 0"), "");
    EXPECT_TRUE(node->HasFlag(RGUINodeFlag::LayoutChange));
    StepFrames();
    EXPECT_FALSE(node->HasFlag(RGUINodeFlag::LayoutChange));
    EXPECT_EQ(ui.Eval("e.minHeight"), "0");
}

/// A size that is no number counts as one that is not set, so it cannot spread through the row into every child.
TEST(Layout, ARowPassesOverASizeThatIsNoNumber) {
    Ui ui;
    ui.Show(R"({"RectTransform": {"sizeDelta": [300, 200]}, "DirectionLayoutGroup": {)" + kRow + "}, " +
            Children(kThree) + "}");
    const std::string before = Boxes(*ui.Find());
    ASSERT_EQ(ui.Run("Find('0', 'LayoutElement').minWidth = 0 / 0"), "");
    StepFrames();
    EXPECT_EQ(Boxes(*ui.Find()), before);
}

TEST(Layout, GroupsWithoutARecordAndSizesThatAreNoNumbersDoNoHarm) {
    Ui ui;
    RGUINode* node = ui.Show(R"({"RectTransform": {}, )" + Children(kThree) + "}");
    for (const ComType kind : {ComType::FlowLayoutGroup2, ComType::GridLayoutGroup}) node->GetOrAddCom(kind);
    for (const char* size : {"0 / 0", "-5", "30"}) {
        ASSERT_EQ(ui.Run(Format("Find('', 'GridLayoutGroup').cellSize = Vector2.New({0}, 10)\n"
                                "Find('0', 'LayoutElement').minHeight = {0}",
                                size)),
                  "");
        node->rectTransform->SetSizeDelta(node->rectTransform->GetSizeDelta() + Vector2(1, 0));
        StepFrames();
    }
    EXPECT_EQ(Boxes(*node), "0,0 30x10 | 30,0 30x10 | 60,0 30x10");
}

/// A group added by a script has read no padding: it lays out with none, and the script finds a zero padding of its
/// own to change.
TEST(Layout, AGroupAddedByAScriptHasAZeroPaddingItsScriptMayChange) {
    Ui ui;
    RGUINode* node = ui.Show(R"({"RectTransform": {"sizeDelta": [300, 200]}, )" + Children(kThree) + "}");
    node->GetOrAddCom(ComType::DirectionLayoutGroup);
    RGUINodeTree::OnLayoutChange(node);
    StepFrames();
    EXPECT_THAT(Boxes(*node), ::testing::StartsWith("0,0 "));
    EXPECT_EQ(ui.Eval("Find('', 'DirectionLayoutGroup').padding.left"), "0");
    ASSERT_EQ(ui.Run("Find('', 'DirectionLayoutGroup').padding.left = 7"), "");
    RGUINodeTree::OnLayoutChange(node);
    StepFrames();
    EXPECT_THAT(Boxes(*node), ::testing::StartsWith("7,0 "));
}

}  // namespace
}  // namespace skiff::test
