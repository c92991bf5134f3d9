/*
 * Checks how a grid of cells is stored, resized, drawn, coloured and fitted to the ground.
 * TestGrid supplies the storage and the cells that the abstract grid works on. BuildData makes the
 * cells and Initialize then builds the display, so the tests call them in that order and read back
 * child objects, meshes and cells. Rows run along x and columns along z, half a unit to a cell.
 * The ground test has a fixture of its own, with collider nodes to cast against.
 */
#include "gameplay/world/scene_grid.h"

#include <gmock/gmock.h>

#include "host/render/renderer.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "support/game/object_world.h"
#include "support/math_matchers.h"

namespace skiff::Vantrel {
namespace {

using test::IsNear;

/// A cell that remembers where it was made, so that a resize shows where each one went.
class MarkedCell final : public AbstractSceneCell {
public:
    int mark = -1;
};

/// The least tool: cells in a vector, numbered as they are made.
class TestGrid final : public AbstractSceneGrid {
public:
    // Answers null until SetCells has run once, so having no array at all differs from having an
    // empty one.
    CellArray* GetCells() override { return hasCells ? &cells : nullptr; }
    void SetCells(CellArray value) override {
        cells = std::move(value);
        hasCells = true;
    }
    std::unique_ptr<AbstractSceneCell> CreateCell() override {
        auto cell = std::make_unique<MarkedCell>();
        cell->mark = made++;
        return cell;
    }

    // Needs a cell inside the grid, since GetCell answers null outside it. The cast holds because
    // CreateCell makes nothing but MarkedCell.
    int MarkAt(int r, int c) { return static_cast<MarkedCell*>(GetCell(r, c))->mark; }
    host::Mesh* CellMesh(int segment) { return segments[segment].cellMesh.Get(); }
    std::size_t SegmentCount() const { return segments.size(); }

    CellArray cells;
    bool hasCells = false;
    int made = 0;
};

class SceneGrid : public testing::Test {
protected:
    SceneGrid() { test::StepFrames(); }
    ~SceneGrid() override {
        if (holder) holder->Destroy();
    }

    // Call it once in a test: a second call would overwrite holder, and the first object would not
    // be destroyed at the end.
    TestGrid& MakeGrid(int row, int column) {
        holder = host::GameObject::Create("Grid");
        auto* grid = holder->AddComponent<TestGrid>();
        grid->BuildData(row, column);
        grid->Initialize();
        return *grid;
    }

    std::vector<std::string> RootChildren(TestGrid& grid) {
        std::vector<std::string> names;
        for (host::Transform* child = grid.GetGridRoot()->GetTransform()->GetFirstChild(); child;
             child = child->GetNextSibling())
            names.push_back(child->GetGameObject()->GetName() + " " + child->GetGameObject()->GetTag());
        return names;
    }

    host::GameObject* holder = nullptr;
};

// 100 rows split into 64 and 36, 70 columns into 64 and 6, which gives segments of 64 by 64, 64 by
// 6, 36 by 64 and 36 by 6 cells. Each has one child for its cells and one for its outline.
TEST_F(SceneGrid, ACellArrayOf100By70MakesTwoByTwoSegmentsOfAtMost64CellsASide) {
    TestGrid& grid = MakeGrid(100, 70);
    ASSERT_NE(grid.GetGridRoot(), nullptr);
    EXPECT_EQ(grid.GetGridRoot()->GetName(), "SceneGridRoot");
    EXPECT_THAT(RootChildren(grid), testing::ElementsAre("GridCell: 0-0 EditorOnly", "GridOutline: 0-0 EditorOnly",
                                                         "GridCell: 0-1 EditorOnly", "GridOutline: 0-1 EditorOnly",
                                                         "GridCell: 1-0 EditorOnly", "GridOutline: 1-0 EditorOnly",
                                                         "GridCell: 1-1 EditorOnly", "GridOutline: 1-1 EditorOnly"));
    ASSERT_EQ(grid.SegmentCount(), 4u);
    // Rows 64 to 99 and columns 64 to 69 in the last one; four corners a cell, two triangles and four lines.
    EXPECT_EQ(grid.CellMesh(0)->GetVertexCount(), 64 * 64 * 4);
    EXPECT_EQ(grid.CellMesh(3)->GetVertexCount(), 36 * 6 * 4);
    EXPECT_EQ(grid.CellMesh(3)->GetIndexCount(0), 36 * 6 * 6);
    auto* outline = grid.GetGridRoot()->GetTransform()->Find("GridOutline: 1-1")->GetGameObject();
    EXPECT_EQ(outline->GetComponent<host::MeshFilter>()->GetSharedMesh()->GetSubMesh(0).topology,
              host::MeshTopology::Lines);
    EXPECT_EQ(outline->GetComponent<host::MeshFilter>()->GetSharedMesh()->GetIndexCount(0), 36 * 6 * 8);

    // The first cell of the last segment, LT RT RB LB, with the cell size of 0.5.
    grid.GetCell(64, 64)->heightRB = 3;
    // Carries the height set on the cell over to the mesh. Cell 64 starts at 64 * 0.5 = 32 on both
    // axes, and RB is the corner one step on in both, so of the four vertices just the third rises
    // to 3.
    grid.UpdateCellHeight(64, 64);
    const std::vector<Vector3> corners = grid.CellMesh(3)->GetVertices();
    EXPECT_THAT(std::vector(corners.begin(), corners.begin() + 4),
                testing::ElementsAre(IsNear(Vector3(32, 0, 32)), IsNear(Vector3(32.5f, 0, 32)),
                                     IsNear(Vector3(32.5f, 3, 32.5f)), IsNear(Vector3(32, 0, 32.5f))));
    // Outside the grid the corners take the heights of the first cell.
    grid.GetCell(0, 0)->heightLB = 2;
    // Row 120 is past the last row, 99, yet x is still 120 * 0.5 = 60, and z is (1 + 1) * 0.5 = 1
    // for the far side of column 1.
    EXPECT_THAT(grid.GetCellPositionLB(120, 1), IsNear(Vector3(60, 2, 1)));

    // Building again replaces the display at once.
    grid.UpdateMesh();
    EXPECT_EQ(RootChildren(grid).size(), 8u);
}

TEST_F(SceneGrid, AnEmptyGridBecomes32By32AndTheRootIsFoundAgainAndHiddenWhenNotEditing) {
    holder = host::GameObject::Create("Grid");
    // This child bears the root's name and an offset, so the test can see it taken over and set
    // back to zero instead of a second root made beside it.
    host::GameObject::Create("SceneGridRoot", holder->GetTransform())->GetTransform()->SetLocalPosition({1, 2, 3});
    auto* grid = holder->AddComponent<TestGrid>();
    // Without any cell, not even the first, a corner lies flat.
    EXPECT_THAT(grid->GetCellPositionRB(0, 0), IsNear(Vector3(0.5f, 0, 0.5f)));
    grid->editing = false;
    grid->Initialize();
    EXPECT_EQ(grid->GetRow(), 32);
    EXPECT_EQ(grid->GetColumn(), 32);
    EXPECT_EQ(grid->cells.size(), 32u * 32);
    EXPECT_EQ(holder->GetTransform()->GetChildCount(), 1);
    EXPECT_THAT(grid->GetGridRoot()->GetTransform()->GetLocalPosition(), IsNear(Vector3(0, 0, 0)));
    EXPECT_FALSE(grid->GetGridRoot()->GetActiveSelf());
    EXPECT_EQ(grid->GetCell(32, 0), nullptr);
    EXPECT_EQ(grid->GetCell(0, -1), nullptr);
}

TEST_F(SceneGrid, GrowingBeforeTheFirstRowMovesTheGridBackAndKeepsEachOldCellOverItsGround) {
    TestGrid& grid = MakeGrid(3, 4);
    // A child other than the grid's root: it must keep its world place while its parent moves.
    host::GameObject* marker = host::GameObject::Create("Marker", holder->GetTransform());
    marker->GetTransform()->SetPosition({7, 0, 7});
    const int corner = grid.MarkAt(2, 3);

    // Adds one row and two columns before the first ones and one row after the last, and takes one
    // column off the end: 3 + 1 + 1 = 5 rows and 4 + 2 - 1 = 5 columns. Old cell r, c is now at r
    // + 1, c + 2.
    grid.Resize(1, 2, 1, -1);
    EXPECT_EQ(grid.GetRow(), 5);
    EXPECT_EQ(grid.GetColumn(), 5);
    EXPECT_EQ(grid.MarkAt(1, 2), 0);
    EXPECT_EQ(grid.MarkAt(3, 4), corner - 1);  // column 3 of the old grid was cut off
    EXPECT_GE(grid.MarkAt(0, 0), 12);
    // One row back is -0.5 on x and two columns are -1 on z, so old cell 0, 0, now at 1, 2, still
    // starts at the world's origin.
    EXPECT_THAT(holder->GetTransform()->GetPosition(), IsNear(Vector3(-0.5f, 0, -1)));
    EXPECT_THAT(marker->GetTransform()->GetPosition(), IsNear(Vector3(7, 0, 7)));
    EXPECT_THAT(grid.GetGridRoot()->GetTransform()->GetLocalPosition(), IsNear(Vector3(0, 0, 0)));

    // A plain resize keeps what lies inside both sizes.
    const int kept = grid.MarkAt(1, 1);
    grid.Resize(2, 2);
    EXPECT_EQ(grid.MarkAt(1, 1), kept);
    EXPECT_EQ(grid.cells.size(), 4u);
}

TEST_F(SceneGrid, ColoursAreRoundedToBytesOnAllFourCornersOfACell) {
    TestGrid& grid = MakeGrid(2, 2);
    grid.GetCell(1, 0)->heightLT = 1;
    // Cell 1, 0 becomes red and the rest green: the 2 ends as 255 and the -1 as 0. The half set
    // below gives 127.5, which is rounded up to 128.
    grid.FillGridColor([](AbstractSceneCell& cell) { return cell.heightLT > 0 ? Color(1, 0, 0) : Color(0, 2, -1); });
    grid.SetCellColor(1, 1, Color(0.5f, 0.5f, 0.5f, 1));
    std::vector<Color32> bytes;
    // A cell has four values side by side, and cells follow row by row, so cell r, c starts at (r
    // * 2 + c) * 4.
    for (const Vector4 value : grid.CellMesh(0)->GetAttributeValues(host::VertexAttribute::Color))
        bytes.push_back(Color32(Color(value)));
    const Color32 green(0, 255, 0), red(255, 0, 0), grey(128, 128, 128);
    EXPECT_THAT(bytes, testing::ElementsAre(green, green, green, green, green, green, green, green, red, red, red, red,
                                            grey, grey, grey, grey));

    // A cell past the last column would land on the first cell of the next row: nothing is coloured.
    grid.SetCellColor(0, 2, Color(0, 0, 1));
    grid.SetCellColor(-1, 0, Color(0, 0, 1));
    const std::vector<Vector4> after = grid.CellMesh(0)->GetAttributeValues(host::VertexAttribute::Color);
    // Value 8 belongs to cell 1, 0, which is where 0 * 2 + 2 would have put the blue.
    EXPECT_EQ(Color32(Color(after[8])), red);
    EXPECT_EQ(Color32(Color(after[0])), green);
}

TEST_F(SceneGrid, BeforeItsDisplayIsBuiltAFillBuildsItAndAHeightChangeWaitsForIt) {
    holder = host::GameObject::Create("Grid");
    auto& grid = *holder->AddComponent<TestGrid>();
    grid.BuildData(1, 2);
    ASSERT_EQ(grid.SegmentCount(), 0u);

    // The cell has no mesh to write into yet; the display built later shows its heights.
    grid.GetCell(0, 1)->heightLT = 4;
    grid.UpdateCellHeight(0, 1);
    EXPECT_EQ(grid.SegmentCount(), 0u);

    // The fill needs a mesh to colour, so it builds the one segment first, with the height set
    // above.
    grid.FillGridColor([](AbstractSceneCell& cell) { return cell.heightLT > 0 ? Color(1, 0, 0) : Color(0, 0, 1); });
    ASSERT_EQ(grid.SegmentCount(), 1u);
    std::vector<Color32> bytes;
    for (const Vector4 value : grid.CellMesh(0)->GetAttributeValues(host::VertexAttribute::Color))
        bytes.push_back(Color32(Color(value)));
    const Color32 blue(0, 0, 255), red(255, 0, 0);
    EXPECT_THAT(bytes, testing::ElementsAre(blue, blue, blue, blue, red, red, red, red));
    EXPECT_THAT(grid.CellMesh(0)->GetVertices()[4], IsNear(Vector3(0, 4, 0.5f)));
}

/// `PickHeight` against the engine's raycast scene: ground boxes on nodes.
class GroundPicking : public testing::Test {
protected:
    test::ObjectWorld world;
};

TEST_F(GroundPicking, TheHighestGroundThatIsNotTheGridsOwnChildAnswersElseTheBaseHeight) {
    RGUINode* layer = world.GetLayer("SceneObjLayer");
    RGUINode* ground = world.Build(
        R"({"name": "Ground", "layer": "Walkable", "Transform": {"position": [0, 1, 0]},
            "RBoxCollider": {"size": [20, 2, 20]}})",
        layer);
    world.Build(R"({"name": "Low", "layer": "Walkable", "Transform": {"position": [0, -3, 0]},
                    "RBoxCollider": {"size": [20, 2, 20]}})",
                layer);
    RGUINode* gridNode = world.Build(R"({"name": "Grid", "children": [{"name": "Own", "layer": "Walkable",
        "Transform": {"position": [0, 4, 0]}, "RBoxCollider": {"size": [4, 2, 4]}}]})",
                                     layer);
    test::StepFrames(2);
    auto* grid = gridNode->GetGameObject()->AddComponent<TestGrid>();
    // The mask has the one bit of the layer that all three boxes name, so the grid's own box is
    // passed over for being its child and not because of the mask.
    grid->groundMask = 1 << ground->GetGameObject()->GetLayer();
    grid->baseHeight = -7;

    // A top lies at the centre plus half the height: 1 + 1 = 2 for Ground, -3 + 1 = -2 for Low and
    // 4 + 1 = 5 for Own.
    EXPECT_FLOAT_EQ(grid->PickHeight(0, 0), 2);
    EXPECT_FLOAT_EQ(grid->PickHeight(50, 50), -7);
    grid->groundMask = 0;
    EXPECT_FLOAT_EQ(grid->PickHeight(0, 0), -7);

    // Fitting takes every corner from the ground, relative to the grid's own height.
    grid->groundMask = 1 << ground->GetGameObject()->GetLayer();
    gridNode->transform->SetPosition({-1, 0.5f, -1});
    grid->BuildData(2, 2);
    grid->Initialize();
    grid->FitToGround();
    // The ground's 2 less the grid's own 0.5. The child box moved along and covers these corners
    // with its top at 5.5, and is still passed over.
    EXPECT_FLOAT_EQ(grid->GetCell(0, 0)->heightLT, 1.5f);
    EXPECT_FLOAT_EQ(grid->GetCell(1, 1)->heightRB, 1.5f);
}

}  // namespace
}  // namespace skiff::Vantrel
