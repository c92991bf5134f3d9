#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "host/base/enum_names.h"
#include "host/base/ref.h"

namespace skiff {

SKIFF_ENUM(GridCellType, int, Obstacle, Way, Safe, ObstacleWay, Water, Road, WaterRipple, ClientBlock, Tunnel, Border,
           HighArea);

struct GridPoint {
    int X = 0;
    int Y = 0;
};

/// Finds paths on a scene's walk grid for the game's scripts: a breadth-first search over the cells, made into a few
/// turning points, with line-of-sight and area questions and a layer of blocks that scripts set at run time.
///
/// Grid position (x, y) is index x + y × width in every per-cell array. A finder is made at the largest size it will
/// serve, so that a search allocates nothing; its arrays are replaced, with a log line, only for a larger grid. A
/// load that fails leaves an empty grid, on which every search is false.
class GridFindWay final : public RefCounted {
public:
    static constexpr int kMaxSide = 32767;

    /// Sized for the largest scene of the scene logic table.
    GridFindWay();
    /// Throws std::invalid_argument for a side that is negative or above 32767, or a size that leaves int32.
    GridFindWay(int width, int height, int valuedCount);

    /// Whether the scene logic table is there to load from.
    static bool IsUseRsceneLogicData();
    /// From the scene logic table, or else the mask.
    void LoadData(int sceneId, int width, int height, std::string_view mask, int valuedCount);
    /// From a mask: Base64 of the cell types, LZMA-coded without a size.
    void LoadData(int width, int height, std::string_view mask, int valuedCount);

    bool FindWay(int startX, int startY, int endX, int endY, bool ignoreHighArea, bool ignoreBlock);
    /// The last path's turning points, ending `range` cells before its end when `range` is at least 1.
    void GenerateInflexPoints(int range);
    int GetPathLenth() const { return static_cast<int>(inflexPoints.size()); }
    /// Point 0 is at the start.
    void GetPathPoint(int index, int& x, int& y) const;

    bool IsBlock(int x, int y, bool ignoreHighArea, bool ignoreBlock) const;
    bool IsWayLine(int x, int y, int endX, int endY, bool ignoreHighArea, bool ignoreBlock) const;
    /// The farthest free point from (x, y) towards the end.
    void GetLineEndXY(int x, int y, int endX, int endY, int& targetX, int& targetY, bool ignoreHighArea,
                      bool ignoreBlock) const;
    /// The free point nearest the end on the line back to (x, y).
    void GetLineEndXY2(int x, int y, int endX, int endY, int& targetX, int& targetY, bool ignoreHighArea,
                       bool ignoreBlock) const;
    void GetTargetXY(int x, int y, int endX, int endY, int range, int& targetX, int& targetY, int& targetRange) const;
    /// Only the eight cells of each ring along the axes and diagonals are asked.
    void FindNearestValidPoint(int x, int y, int range, int& outX, int& outY) const;
    /// The point `index` steps of (offsetX, offsetY) from (x, y), and whether it is free of every block.
    bool IsValidPos(int x, int y, int offsetX, int offsetY, int index, int& outX, int& outY) const;

    /// 2 blocks as a passable obstacle does; any other type blocks wholly.
    void SetBlock(int x, int y, int cellType);
    void RevertBlock(int x, int y);

    // These read the stored types only.
    bool IsWaterWay(int x, int y) const { return IsInside(x, y) && TypeAt(x, y) == GridCellType::Water; }
    bool IsObstacleWay(int x, int y) const { return !IsInside(x, y) || TypeAt(x, y) == GridCellType::ObstacleWay; }
    bool IsInSafeArea(int x, int y) const { return !IsInside(x, y) || TypeAt(x, y) == GridCellType::Safe; }
    bool IsHighArea(int x, int y) const { return !IsInside(x, y) || TypeAt(x, y) == GridCellType::HighArea; }
    bool IsWaterRipple(int x, int y) const { return IsInside(x, y) && TypeAt(x, y) == GridCellType::WaterRipple; }

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }

private:
    /// The search's state of a cell, kept by search index in one word so that neighbours lie close in memory: the mark
    /// of the search that last touched it above `kCostBits` (twice the search's number, plus 1 once that search
    /// expanded it), and below them its cost so far, 0 for none yet. Only cells with a search cell number
    /// (`cellsMap`) take part. A cell whose mark is from an earlier search reads as untouched, so that a search starts
    /// clean without walking the last one's cells. A cell's parent is the cell that its step (`dirs`) came from.
    static constexpr int kCostBits = 25;
    static constexpr uint32_t kCostMask = (1u << kCostBits) - 1;
    /// Searches that fit in the marks before every cell is made untouched by hand.
    static constexpr uint32_t kMarkedSearches = (1u << (32 - kCostBits)) / 2 - 1;

    void Allocate(int width, int height, int valuedCount);
    /// The search's arrays, for a grid of this size and their margin.
    void AllocateSearch(int width, int height);
    bool DecodeMask(int width, int height, std::string_view mask);
    void CreateCells(int width, int height, int valuedCount);
    /// Gives the cells that are not obstacles their numbers; false when there are more than the finder holds.
    bool NumberCells();
    /// An empty grid, after a load that failed.
    void Clear();
    /// Forgets the last search: every cell reads as untouched.
    void ResetAStar();
    /// The breadth-first walk, over search indices, from the start until the end is a neighbour of an expanded cell.
    /// Its switches are fixed per search, so that the inner loop tests none of them.
    template <bool kIgnoreBlock, bool kIgnoreHighArea>
    bool Search(int start, int end);
    int SearchIndexOf(int x, int y) const;
    GridPoint PointOf(int searchIndex) const;
    /// Makes the search's view of (x, y) agree with its type, its dynamic block and its search cell.
    void UpdateStepCost(int x, int y);

    /// Where a line from (x, y) along the unit (ux, uy) is over the grid: from `first` to `second` along it, an empty
    /// span when it never is.
    std::pair<double, double> ClipToGrid(double x, double y, double ux, double uy, double length) const;
    bool IsInside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    GridCellType TypeAt(int x, int y) const { return static_cast<GridCellType>(blocks[x + y * width]); }
    GridCellType GetCellType(int x, int y) const;
    int CellOf(int x, int y) const { return cellsMap[x + y * width]; }
    /// The step by which the last search reached the search index `at`; -1 for the start and for a cell it did not
    /// touch.
    int DirOf(int at) const;
    /// The search index that the last search reached `at` from; -1 for none.
    int ParentOf(int at) const;

    int width = 0;
    int height = 0;
    std::vector<uint8_t> blocks;
    std::vector<uint8_t> dynamicBlocks;
    bool hasDynamicBlocks = false;
    /// The search cell number of each grid index, column by column over the cells that are not obstacles; -1 for none.
    std::vector<int> cellsMap;
    /// How many search cells the grid may number.
    int cellCapacity = 0;
    /// The search works on the grid inside a margin of one cell, row by row `searchWidth` wide: the search index of
    /// (x, y) is (x + 1) + (y + 1) × searchWidth. A step from any cell of the grid then stays in these arrays, and
    /// the margin, never stepped onto, ends the walk at the edges without a test.
    int searchWidth = 0;
    /// What the search reads of each cell: the cost of a step onto it, 0 where it never steps (an obstacle or client
    /// block by its type or its dynamic block, a cell without a search cell, the margin), with a bit for a high area.
    /// Kept in step with the dynamic layer, so that the walk reads one byte a neighbour.
    std::vector<uint8_t> stepCosts;
    std::vector<uint32_t> cells;
    /// The step into each cell, by search index, as the position in the list of steps; -1 for the start. Apart from
    /// `cells`, as only the path walk reads it; a cell's step is written whenever its cost is, so it is never stale
    /// on a path.
    std::vector<int8_t> dirs;
    /// Counts searches, so that each one's marks differ from the last's.
    uint32_t searchCount = 0;
    /// The search's queue, first in, first out, as room for it: its size is what a search may fill before it grows.
    std::vector<int> openList;
    int endX = 0;
    int endY = 0;
    /// The last search had an end without a search cell, so no way leads back from its end.
    bool hasNoWayBack = false;
    /// End first.
    std::vector<GridPoint> inflexPoints;
};

}  // namespace skiff
