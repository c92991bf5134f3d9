#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "host/gfx/mesh.h"
#include "host/math/color.h"
#include "host/scene/component.h"

namespace skiff::Vantrel {

/// One cell of a scene grid: the ground height at its four corners, relative to the grid's object. A tool derives
/// its own cell with whatever else a cell stores.
class AbstractSceneCell {
public:
    virtual ~AbstractSceneCell() = default;

    float GetHeightLT() const { return heightLT; }
    void SetHeightLT(float value) { heightLT = value; }
    float GetHeightRT() const { return heightRT; }
    void SetHeightRT(float value) { heightRT = value; }
    float GetHeightLB() const { return heightLB; }
    void SetHeightLB(float value) { heightLB = value; }
    float GetHeightRB() const { return heightRB; }
    void SetHeightRB(float value) { heightRB = value; }

    float heightLT = 0;
    float heightRT = 0;
    float heightLB = 0;
    float heightRB = 0;
};

/// The base of authoring tools that lay a grid of cells over a scene, sample the ground under every cell corner and
/// show the cells as coloured meshes. Rows run along world x and columns along z; cell (r, c) is element
/// r × column + c of the cell array. The display is cut into segments of `SegmentX` × `SegmentY` cells, each a cell
/// mesh and an outline mesh under a root child "SceneGridRoot", tagged "EditorOnly".
///
/// A concrete tool supplies the cell type, keeps the cell array (`GetCells` answers null while it has none) and makes
/// new cells. Nothing derives from it in the game itself.
class AbstractSceneGrid : public host::Behaviour {
public:
    using CellArray = std::vector<std::unique_ptr<AbstractSceneCell>>;

    static constexpr int SegmentX = 64;
    static constexpr int SegmentY = 64;
    static constexpr std::string_view kRootName = "SceneGridRoot";
    static constexpr std::string_view kDisplayTag = "EditorOnly";
    static constexpr std::string_view kCellShader = "Vantrel/Editor/GridCell";
    static constexpr std::string_view kOutlineShader = "Vantrel/Editor/GridOutline";
    /// The grey that every cell shows until it is coloured.
    static constexpr Color32 kCellGrey{128, 128, 128, 255};

    virtual int MaxRow() const { return 1280; }
    virtual int MaxColumn() const { return 1280; }
    virtual CellArray* GetCells() = 0;
    virtual void SetCells(CellArray cells) = 0;
    virtual std::unique_ptr<AbstractSceneCell> CreateCell() = 0;

    int GetRow() const { return row; }
    int GetColumn() const { return column; }
    Vector2 GetCellSize() const { return cellSize; }
    void SetCellSize(Vector2 value) { cellSize = value; }

    /// Makes the data fit the size (a zero side becomes 32), finds or makes the root, and the display if any part of
    /// it is missing.
    void Initialize();
    /// Keeps a non-empty cell array; otherwise fills a new one for a positive size.
    void BuildData(int newRow, int newColumn);
    /// A new array of that size, carrying over the cells that lie inside both.
    void ResizeData(int newRow, int newColumn);
    /// Grows the grid by `offsetX` rows before and `offsetR` after, `offsetY` columns before and `offsetC` after
    /// (negative values shrink it). Growing before moves the grid's object back, and its other children stay where
    /// they are in the world.
    void ResizeData(int offsetX, int offsetY, int offsetR, int offsetC);
    void Resize(int newRow, int newColumn);
    void Resize(int offsetX, int offsetY, int offsetR, int offsetC);

    /// Null outside the grid.
    AbstractSceneCell* GetCell(int cellRow, int cellColumn);
    /// The corners in the grid's local space. Outside the grid the heights of cell (0, 0) are used.
    Vector3 GetCellPositionLT(int cellRow, int cellColumn);
    Vector3 GetCellPositionRT(int cellRow, int cellColumn);
    Vector3 GetCellPositionLB(int cellRow, int cellColumn);
    Vector3 GetCellPositionRB(int cellRow, int cellColumn);

    /// The height of the highest ground under (x, z), leaving out the grid's own children; `baseHeight` with none.
    float PickHeight(float x, float z) const;
    /// Every corner height from the ground under it, then the display again.
    void FitToGround();
    /// Builds the display anew: the root's children are destroyed at once.
    void UpdateMesh();
    void SetCellColor(int cellRow, int cellColumn, Color color);
    /// Every cell's colour from `fill`, segment by segment.
    void FillGridColor(const std::function<Color(AbstractSceneCell&)>& fill);
    /// Writes the cell's corner heights into both meshes of its segment.
    void UpdateCellHeight(int cellRow, int cellColumn);
    void SetGridVisible(bool visible);
    /// Null until the root is made.
    host::GameObject* GetGridRoot() const;

    float baseHeight = 0;
    /// Layer 8.
    int groundMask = 256;
    bool editing = true;

protected:
    /// One display segment: its meshes and the vertex data that they were made from.
    struct Segment {
        Ref<host::Mesh> cellMesh;
        Ref<host::Mesh> outlineMesh;
        std::vector<Vector3> cellVertices;
        std::vector<Vector3> outlineVertices;
        std::vector<Color32> cellColors;
    };

    int row = 0;
    int column = 0;
    Vector2 cellSize{0.5f, 0.5f};
    Ref<host::Transform> gridRoot;
    std::vector<Segment> segments;

private:
    int SegmentRows() const { return (row + SegmentX - 1) / SegmentX; }
    int SegmentColumns() const { return (column + SegmentY - 1) / SegmentY; }
    /// The first four heights of cell (0, 0) stand in outside the grid.
    const AbstractSceneCell* CornerCell(int cellRow, int cellColumn);
    bool IsDisplayMissing() const;
    void MakeRoot();
    Segment BuildSegment(int segmentRow, int segmentColumn);
    /// The segment that shows a cell of the grid, and the cell's first vertex in it.
    std::pair<Segment&, std::size_t> Locate(int cellRow, int cellColumn);
};

}  // namespace skiff::Vantrel
