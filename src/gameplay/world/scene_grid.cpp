/*
 * Lays a grid of cells over a scene, fits the cells' corner heights to the ground and shows them
 * as coloured meshes. The concrete tool owns the cell array, reached through `GetCells` and
 * `SetCells`, while `row`, `column` and the display segments live here and must agree with it.
 * Data changes first, then `UpdateMesh` rebuilds the segments from it. Colour and height edits
 * skip that rebuild: `Locate` finds the cell's vertices, and the buffers of that one segment are
 * written again. This works only while the order of segments, cells and corners is the same in
 * building, locating and filling.
 */
#include "gameplay/world/scene_grid.h"

#include "host/base/format.h"
#include "host/gfx/material.h"
#include "host/gfx/shader.h"
#include "host/render/renderer.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "world/physics/raycast_scene.h"

namespace skiff::Vantrel {
namespace {

/// A side of zero when the data is first made.
constexpr int kDefaultSide = 32;
/// The ground ray starts this high and reaches this far down.
constexpr float kPickTop = 10000;
// From 10000 down by 100000 the ray ends at a height of -90000; ground outside that span is not
// found.
constexpr float kPickReach = 100000;
// Also the vertex stride of a cell: cell n of a segment owns vertices 4n to 4n + 3, shared with no
// neighbour, so that each cell can have a flat colour of its own.
constexpr int kCornersPerCell = 4;

/// Corner order of a cell's four vertices: LT, RT, RB, LB.
constexpr int kCellTriangles[] = {2, 1, 0, 0, 3, 2};
// Pairs of corners for a line list: the four edges, closed from LB back to LT, without the
// diagonal that the triangles share.
constexpr int kOutlineLines[] = {0, 1, 1, 2, 2, 3, 3, 0};
/// The cell meshes keep their colours as bytes, in a stream of their own, so that a colour change writes only them.
constexpr int kColorStream = 1;
// Positions lie in stream 0 as three floats. Colours are four normalised bytes, so 255 reaches the
// shader as 1.
constexpr host::VertexAttributeDescriptor kCellLayout[] = {
    {host::VertexAttribute::Position, host::VertexFormat::Float32, 3, 0},
    {host::VertexAttribute::Color, host::VertexFormat::UNorm8, 4, kColorStream}};

// Shifts a pattern of corner numbers to a cell's own vertices: with a first vertex of 4, the
// triangles 2, 1, 0, 0, 3, 2 become 6, 5, 4, 4, 7, 6.
void AppendIndices(std::vector<int>& out, std::span<const int> pattern, int firstVertex) {
    for (const int corner : pattern) out.push_back(firstVertex + corner);
}

// Each call makes a material of its own, so the display objects share none. The object sits at the
// root's origin, because the mesh vertices are already in the grid's local space.
host::GameObject* MakeDisplayObject(std::string name, host::Transform* parent, host::Mesh& mesh,
                                    std::string_view shaderName) {
    host::GameObject* object = host::GameObject::Create(name, parent);
    object->SetTag(AbstractSceneGrid::kDisplayTag);
    object->GetTransform()->SetLocalPosition({});
    object->AddComponent<host::MeshFilter>()->SetSharedMesh(&mesh);
    const auto material = MakeRef<host::Material>(host::Shader::Find(shaderName));
    object->AddComponent<host::MeshRenderer>()->SetSharedMaterial(material.Get());
    return object;
}

}  // namespace

void AbstractSceneGrid::Initialize() {
    const CellArray* cells = GetCells();
    // The product is taken in 64 bits so that large sides cannot overflow. A wrong count is mended
    // here: `row` and `column` already hold the wanted size, so the resize has zero offsets and
    // keeps cells by index. With 10 × 10 and only 50 cells, rows 0 to 4 stay and rows 5 to 9 are
    // made.
    if (!cells || std::ssize(*cells) != int64_t{row} * column) {
        if (row == 0) row = kDefaultSide;
        if (column == 0) column = kDefaultSide;
        ResizeData(row, column);
    }
    MakeRoot();
    if (IsDisplayMissing()) UpdateMesh();
    // Comes last because it does nothing without a root.
    SetGridVisible(editing);
}

// Reuses a child of that name, so a second call does not stack another root. The local pose is
// reset because the vertices are computed in the space of the grid's object and would be shown
// displaced under any other pose.
void AbstractSceneGrid::MakeRoot() {
    host::Transform* own = GetTransform();
    host::Transform* root = own->Find(kRootName);
    if (!root) root = host::GameObject::Create(kRootName, own)->GetTransform();
    root->SetLocalPosition({});
    root->SetLocalRotation(Quaternion::Identity());
    root->SetLocalScale(Vector3::One());
    gridRoot = root;
}

void AbstractSceneGrid::BuildData(int newRow, int newColumn) {
    row = newRow;
    column = newColumn;
    if (const CellArray* cells = GetCells(); cells && !cells->empty()) return;
    if (row <= 0 || column <= 0) return;
    // The cast comes before the product, so that it is computed in the wider type.
    CellArray made(static_cast<std::size_t>(row) * column);
    for (auto& cell : made) cell = CreateCell();
    SetCells(std::move(made));
}

void AbstractSceneGrid::ResizeData(int newRow, int newColumn) {
    ResizeData(0, 0, newRow - row, newColumn - column);
}

// New cell (r, c) takes old cell (r - offsetX, c - offsetY). With offsetX = 1 on two rows, new row
// 0 looks for old row -1 and gets fresh cells, while new rows 1 and 2 take old rows 0 and 1.
// Shrinking past nothing gives a side of 0.
void AbstractSceneGrid::ResizeData(int offsetX, int offsetY, int offsetR, int offsetC) {
    const int oldRow = row, oldColumn = column;
    const int newRow = std::max(0, oldRow + offsetX + offsetR), newColumn = std::max(0, oldColumn + offsetY + offsetC);
    CellArray* old = GetCells();
    CellArray made(static_cast<std::size_t>(newRow) * newColumn);
    for (int r = 0; r < newRow; ++r) {
        for (int c = 0; c < newColumn; ++c) {
            const int oldR = r - offsetX, oldC = c - offsetY;
            auto& slot = made[static_cast<std::size_t>(r) * newColumn + c];
            // The last test covers an array shorter than its sides claim.
            const bool isOld = old && oldR >= 0 && oldR < oldRow && oldC >= 0 && oldC < oldColumn &&
                               static_cast<std::size_t>(oldR) * oldColumn + oldC < old->size();
            // Moving empties the old slot, which is harmless because each old cell maps to at most
            // one new one and the old array is then replaced.
            if (isOld) slot = std::move((*old)[static_cast<std::size_t>(oldR) * oldColumn + oldC]);
            // Fills cells new to the grid and also old slots that were null.
            if (!slot) slot = CreateCell();
        }
    }
    // The size is set before the array is handed over, so an override of `SetCells` that asks for
    // it sees the new one.
    row = newRow;
    column = newColumn;
    SetCells(std::move(made));

    if (offsetX == 0 && offsetY == 0) return;
    // The grid moves so that the old cells stay over the same ground; its other children stay where they are.
    host::Transform* own = GetTransform();
    // World positions are noted before the move, since moving the parent carries its children
    // along. The root is left out because it has to travel with the grid.
    std::vector<std::pair<host::Transform*, Vector3>> others;
    for (host::Transform* child = own->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (child != gridRoot.Get()) others.emplace_back(child, child->GetPosition());
    }
    // One row added before, at a cell size of 0.5, moves the object by -0.5 in x. The y stays, so
    // the carried heights, which are relative to the object, still hold.
    own->SetPosition(own->GetPosition() - Vector3(cellSize.x * offsetX, 0, cellSize.y * offsetY));
    for (auto [child, position] : others) child->SetPosition(position);
}

void AbstractSceneGrid::Resize(int newRow, int newColumn) {
    if (const CellArray* cells = GetCells(); cells && !cells->empty()) {
        // Data goes first in both branches, as the display is built from `row`, `column` and the
        // cell heights.
        ResizeData(newRow, newColumn);
    } else {
        BuildData(newRow, newColumn);
    }
    UpdateMesh();
}

void AbstractSceneGrid::Resize(int offsetX, int offsetY, int offsetR, int offsetC) {
    ResizeData(offsetX, offsetY, offsetR, offsetC);
    UpdateMesh();
}

AbstractSceneCell* AbstractSceneGrid::GetCell(int cellRow, int cellColumn) {
    CellArray* cells = GetCells();
    // The column needs its own test: in a grid of 32 columns, (0, 32) would otherwise give index
    // 32, which is cell (1, 0).
    if (!cells || cellRow < 0 || cellRow >= row || cellColumn < 0 || cellColumn >= column) return nullptr;
    const auto index = static_cast<std::size_t>(cellRow) * column + cellColumn;
    return index < cells->size() ? (*cells)[index].get() : nullptr;
}

// Never null, so the corner methods can read a height without a test. A null slot inside the grid
// also falls back to cell (0, 0), and without that cell to a shared one with all heights 0.
const AbstractSceneCell* AbstractSceneGrid::CornerCell(int cellRow, int cellColumn) {
    static const AbstractSceneCell flat;
    if (const AbstractSceneCell* cell = GetCell(cellRow, cellColumn)) return cell;
    const AbstractSceneCell* first = GetCell(0, 0);
    return first ? first : &flat;
}

// Left to right runs along x with the row, top to bottom along z with the column. At a cell size
// of 0.5, cell (2, 3) has LT at x 1, z 1.5 and RB at x 1.5, z 2. Neighbours meet at the same x and
// z but store their heights separately, so changing one cell can leave a step.
Vector3 AbstractSceneGrid::GetCellPositionLT(int cellRow, int cellColumn) {
    return {cellSize.x * cellRow, CornerCell(cellRow, cellColumn)->heightLT, cellSize.y * cellColumn};
}

Vector3 AbstractSceneGrid::GetCellPositionRT(int cellRow, int cellColumn) {
    return {cellSize.x * (cellRow + 1), CornerCell(cellRow, cellColumn)->heightRT, cellSize.y * cellColumn};
}

Vector3 AbstractSceneGrid::GetCellPositionLB(int cellRow, int cellColumn) {
    return {cellSize.x * cellRow, CornerCell(cellRow, cellColumn)->heightLB, cellSize.y * (cellColumn + 1)};
}

Vector3 AbstractSceneGrid::GetCellPositionRB(int cellRow, int cellColumn) {
    return {cellSize.x * (cellRow + 1), CornerCell(cellRow, cellColumn)->heightRB, cellSize.y * (cellColumn + 1)};
}

float AbstractSceneGrid::PickHeight(float x, float z) const {
    // The host has no 3D physics of its own: the engine's raycast scene holds the ground.
    const host::Transform* own = GetTransform();
    bool isHit = false;
    float highest = baseHeight;
    for (const RRaycastHit& hit : RPhysics::RaycastAllUnsafe({x, kPickTop, z}, {0, -1, 0}, kPickReach, groundMask)) {
        // Only direct children are left out; a hit on something deeper in the hierarchy still
        // counts.
        if (!hit.transform || hit.transform->GetParent() == own) continue;
        // The hits are compared rather than taken in order. The first one always replaces
        // `baseHeight`, so ground at -3 gives -3 even when the base is 0.
        if (!isHit || hit.point.y > highest) highest = hit.point.y;
        isHit = true;
    }
    return highest;
}

void AbstractSceneGrid::FitToGround() {
    host::Transform* own = GetTransform();
    const Vector3 origin = own->GetPosition();
    for (int r = 0; r < row; ++r) {
        for (int c = 0; c < column; ++c) {
            AbstractSceneCell* cell = GetCell(r, c);
            if (!cell) continue;
            // Only the corner's x and z are used, so its old height has no influence. Taking off
            // the object's own height makes the result relative: ground at 5 under an object at 2
            // gives 3.
            const auto groundAt = [&](Vector3 corner) {
                return PickHeight(origin.x + corner.x, origin.z + corner.z) - origin.y;
            };
            cell->heightLT = groundAt(GetCellPositionLT(r, c));
            cell->heightRT = groundAt(GetCellPositionRT(r, c));
            cell->heightLB = groundAt(GetCellPositionLB(r, c));
            cell->heightRB = groundAt(GetCellPositionRB(r, c));
        }
    }
    UpdateMesh();
}

// A grid without cells has no segments and therefore always counts as missing.
bool AbstractSceneGrid::IsDisplayMissing() const {
    return segments.empty() || std::ranges::any_of(segments, [](const Segment& segment) {
               return !segment.cellMesh || !segment.outlineMesh;
           });
}

// Every cell turns grey again, so colours have to be set anew afterwards. References to segments
// from before the call are no longer valid.
void AbstractSceneGrid::UpdateMesh() {
    if (!gridRoot) MakeRoot();
    host::Transform* root = gridRoot.Get();
    while (host::Transform* child = root->GetFirstChild()) child->GetGameObject()->Destroy();
    segments.clear();
    const int segmentRows = SegmentRows(), segmentColumns = SegmentColumns();
    segments.reserve(static_cast<std::size_t>(segmentRows) * segmentColumns);
    // Row by row: segment (sx, sy) becomes element sx × segmentColumns + sy, the index that
    // `Locate` and `FillGridColor` compute.
    for (int sx = 0; sx < segmentRows; ++sx) {
        for (int sy = 0; sy < segmentColumns; ++sy) segments.push_back(BuildSegment(sx, sy));
    }
}

AbstractSceneGrid::Segment AbstractSceneGrid::BuildSegment(int sx, int sy) {
    Segment segment;
    std::vector<int> triangles, lines;
    // The bounds are cut at the grid's edge: of 100 rows, the first segment shows 0 to 63 and the
    // second 64 to 99.
    for (int r = sx * SegmentX; r < std::min(row, (sx + 1) * SegmentX); ++r) {
        for (int c = sy * SegmentY; c < std::min(column, (sy + 1) * SegmentY); ++c) {
            // Taken before the corners are added, so it is the index of this cell's LT vertex.
            const int first = static_cast<int>(segment.cellVertices.size());
            for (const Vector3 corner :
                 {GetCellPositionLT(r, c), GetCellPositionRT(r, c), GetCellPositionRB(r, c), GetCellPositionLB(r, c)})
                segment.cellVertices.push_back(corner);
            AppendIndices(triangles, kCellTriangles, first);
            AppendIndices(lines, kOutlineLines, first);
        }
    }
    // The outline starts with equal vertices but keeps its own copy, so `UpdateCellHeight` has to
    // change both.
    segment.outlineVertices = segment.cellVertices;
    segment.cellColors.assign(segment.cellVertices.size(), kCellGrey);

    const std::string suffix = Format("{0}-{1}", sx, sy);
    segment.cellMesh = MakeRef<host::Mesh>();
    segment.cellMesh->SetName("GridCell: " + suffix);
    // The vertex count and layout are declared before either stream is filled.
    segment.cellMesh->SetVertexBufferParams(static_cast<int>(segment.cellVertices.size()), kCellLayout);
    segment.cellMesh->SetVertexBufferData(BytesOf(segment.cellVertices));
    segment.cellMesh->SetVertexBufferData(BytesOf(segment.cellColors), 0, kColorStream);
    segment.cellMesh->SetIndices(triangles);
    segment.outlineMesh = MakeRef<host::Mesh>();
    segment.outlineMesh->SetName("GridOutline: " + suffix);
    segment.outlineMesh->SetVertices(segment.outlineVertices);
    segment.outlineMesh->SetIndices(lines, host::MeshTopology::Lines);

    host::Transform* root = gridRoot.Get();
    MakeDisplayObject("GridCell: " + suffix, root, *segment.cellMesh, kCellShader);
    MakeDisplayObject("GridOutline: " + suffix, root, *segment.outlineMesh, kOutlineShader);
    return segment;
}

// The cell must lie in the grid and the display must exist; neither is tested here. With 100
// columns, cell (70, 80) is in segment 1 × 2 + 1 = 3, which is 36 columns wide. There it is cell 6
// × 36 + 16 = 232, and its first vertex is 928.
std::pair<AbstractSceneGrid::Segment&, std::size_t> AbstractSceneGrid::Locate(int cellRow, int cellColumn) {
    Segment& segment =
        segments[static_cast<std::size_t>(cellRow / SegmentX) * SegmentColumns() + cellColumn / SegmentY];
    // The last segment of a row of segments may be narrower.
    const int segmentColumns = std::min(column - cellColumn / SegmentY * SegmentY, SegmentY);
    const int cell = (cellRow % SegmentX) * segmentColumns + cellColumn % SegmentY;
    return {segment, static_cast<std::size_t>(cell) * kCornersPerCell};
}

void AbstractSceneGrid::SetCellColor(int cellRow, int cellColumn, Color color) {
    // Tested before `Locate`, which would index out of range.
    if (cellRow < 0 || cellRow >= row || cellColumn < 0 || cellColumn >= column) return;
    // Has to precede the write, since a rebuild resets the colours.
    if (IsDisplayMissing()) UpdateMesh();
    auto [segment, first] = Locate(cellRow, cellColumn);
    std::fill_n(segment.cellColors.begin() + static_cast<std::ptrdiff_t>(first), kCornersPerCell, Color32(color));
    segment.cellMesh->SetVertexBufferData(BytesOf(segment.cellColors), 0, kColorStream);
}

// Visits the cells in the order in which `BuildSegment` made their vertices, so one running
// iterator replaces a `Locate` per cell, and each segment uploads its colours once.
void AbstractSceneGrid::FillGridColor(const std::function<Color(AbstractSceneCell&)>& fill) {
    if (IsDisplayMissing()) UpdateMesh();
    const int segmentColumns = SegmentColumns();
    for (int sx = 0; sx < SegmentRows(); ++sx) {
        for (int sy = 0; sy < segmentColumns; ++sy) {
            // This reference and the iterator below live through the calls of `fill`, so `fill`
            // must not rebuild the display.
            Segment& segment = segments[static_cast<std::size_t>(sx) * segmentColumns + sy];
            auto out = segment.cellColors.begin();
            for (int r = sx * SegmentX; r < std::min(row, (sx + 1) * SegmentX); ++r) {
                for (int c = sy * SegmentY; c < std::min(column, (sy + 1) * SegmentY); ++c) {
                    AbstractSceneCell* cell = GetCell(r, c);
                    const Color32 color = cell ? Color32(fill(*cell)) : kCellGrey;
                    out = std::fill_n(out, kCornersPerCell, color);
                }
            }
            segment.cellMesh->SetVertexBufferData(BytesOf(segment.cellColors), 0, kColorStream);
        }
    }
}

void AbstractSceneGrid::UpdateCellHeight(int cellRow, int cellColumn) {
    const AbstractSceneCell* cell = GetCell(cellRow, cellColumn);
    // A missing display is not built here: the next `UpdateMesh` reads the heights from the cells
    // anyway.
    if (!cell || IsDisplayMissing()) return;
    auto [segment, first] = Locate(cellRow, cellColumn);
    // In vertex order, RB before LB, which differs from the order of the cell's fields.
    const float heights[kCornersPerCell] = {cell->heightLT, cell->heightRT, cell->heightRB, cell->heightLB};
    for (int corner = 0; corner < kCornersPerCell; ++corner) {
        segment.cellVertices[first + corner].y = heights[corner];
        segment.outlineVertices[first + corner].y = heights[corner];
    }
    segment.cellMesh->SetVertexBufferData(BytesOf(segment.cellVertices));
    // Changed heights can leave the old bounds, and the renderer could then cull a mesh that is in
    // view.
    segment.cellMesh->RecalculateBounds();
    segment.outlineMesh->SetVertices(segment.outlineVertices);
    segment.outlineMesh->RecalculateBounds();
}

void AbstractSceneGrid::SetGridVisible(bool visible) {
    if (gridRoot) gridRoot->GetGameObject()->SetActive(visible);
}

host::GameObject* AbstractSceneGrid::GetGridRoot() const {
    return gridRoot ? gridRoot->GetGameObject() : nullptr;
}

}  // namespace skiff::Vantrel
