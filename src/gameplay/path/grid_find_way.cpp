#include "gameplay/path/grid_find_way.h"

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "core/logs.h"
#include "core/string_utility.h"
#include "core/system_infos.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "host/base/numeric.h"
#include "host/bundle/lzma_alone.h"
#include "scene/index/logic_datas.h"

namespace skiff {
namespace {

constexpr std::size_t kLzmaPropertyBytes = 5;
/// A largest grid above 650 × 650 is worth a look.
constexpr int64_t kLargestReasonableCells = 422501;
/// The search gives up after this many stale queue entries in a row, or this many expansions.
constexpr int kMostStaleInARow = 10000;
constexpr int kMostExpansions = 1000000;
constexpr int kMostPathCells = 9999;
constexpr int kRoadCost = 10;
constexpr int kStepCost = 15;

struct Step {
    int x, y;
};
/// In the order that neighbours are tried; a cell's `Dir` is the position of the step into it.
constexpr Step kSteps[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}};

/// Obstacle, ObstacleWay, ClientBlock and Border.
constexpr unsigned kBlockingTypes = 649;

/// The search's view of a cell: 0 for one that it never steps onto, else the cost of a step onto it, with this bit
/// set for a high area, which it steps onto only when told to ignore high areas.
constexpr uint8_t kHighAreaBit = 0x80;
static_assert(kStepCost < kHighAreaBit && kRoadCost < kHighAreaBit);

/// What a step onto a cell of this search type costs, in the form above. A type outside the list is walked on, as
/// the blocked test takes it.
constexpr uint8_t StepOnto(GridCellType type) {
    switch (type) {
        case GridCellType::Obstacle:
        case GridCellType::ClientBlock: return 0;
        case GridCellType::HighArea: return kStepCost | kHighAreaBit;
        case GridCellType::Road: return kRoadCost;
        default: return kStepCost;
    }
}

/// The search's margin: one cell round the grid on every side.
constexpr int kMargin = 1;

std::size_t SearchCellCount(int width, int height) {
    return static_cast<std::size_t>(width + 2 * kMargin) * (height + 2 * kMargin);
}

void CheckSize(int width, int height, int valuedCount) {
    if (width < 0 || height < 0 || width > GridFindWay::kMaxSide || height > GridFindWay::kMaxSide || valuedCount < 0 ||
        static_cast<int64_t>(width) * height > std::numeric_limits<int32_t>::max())
        throw std::invalid_argument(
            Format("a grid of {0} × {1} with {2} valued cells is out of range", width, height, valuedCount));
}

/// A cell of a straight line from (x, y) towards (toX, toY), `along` cells from (x, y).
GridPoint Sample(int x, int y, double dx, double dy, double length, double along) {
    return {RoundToInt(x + dx * along / length), RoundToInt(y + dy * along / length)};
}

}  // namespace

std::pair<double, double> GridFindWay::ClipToGrid(double x, double y, double ux, double uy, double length) const {
    double enter = 0, leave = length;
    const double starts[2] = {x, y}, steps[2] = {ux, uy},
                 sizes[2] = {static_cast<double>(width), static_cast<double>(height)};
    for (int axis = 0; axis < 2; ++axis) {
        // Cells round to their centres: the grid covers -0.5 to size - 0.5.
        const double low = -0.5, high = sizes[axis] - 0.5;
        if (steps[axis] == 0) {
            if (starts[axis] < low || starts[axis] > high) return {length, -1};
            continue;
        }
        double t1 = (low - starts[axis]) / steps[axis], t2 = (high - starts[axis]) / steps[axis];
        if (t1 > t2) std::swap(t1, t2);
        enter = std::max(enter, t1);
        leave = std::min(leave, t2);
    }
    return {enter, leave};
}

GridFindWay::GridFindWay() {
    int sceneId = 0, largestWidth = 0, largestHeight = 0, valuedCount = 0;
    RSceneLogicDatas::GetMaxSizeSceneInfo(sceneId, largestWidth, largestHeight, valuedCount);
    if (static_cast<int64_t>(largestWidth) * largestHeight >= kLargestReasonableCells)
        WebGLLogs::LogError(WebGLLogType::Error,
                            Format("[GridFindWay]最大地图超过650*650，请检查合理性! {0}， {1}， {2}", sceneId,
                                   largestWidth, largestHeight));
    Allocate(largestWidth, largestHeight, valuedCount);
}

GridFindWay::GridFindWay(int width, int height, int valuedCount) {
    CheckSize(width, height, valuedCount);
    Allocate(width, height, valuedCount);
}

void GridFindWay::Allocate(int gridWidth, int gridHeight, int valuedCount) {
    const std::size_t cellCount = static_cast<std::size_t>(gridWidth) * gridHeight;
    cellsMap.assign(cellCount, -1);
    blocks.assign(cellCount, 0);
    AllocateSearch(gridWidth, gridHeight);
    cellCapacity = valuedCount;
}

void GridFindWay::AllocateSearch(int gridWidth, int gridHeight) {
    const std::size_t searchCells = SearchCellCount(gridWidth, gridHeight);
    // Most searches queue each cell once.
    openList.assign(searchCells, 0);
    stepCosts.assign(searchCells, 0);
    cells.assign(searchCells, 0);
    dirs.assign(searchCells, -1);
    searchCount = 0;
}

int GridFindWay::SearchIndexOf(int x, int y) const {
    return (x + kMargin) + (y + kMargin) * searchWidth;
}

GridPoint GridFindWay::PointOf(int searchIndex) const {
    return {searchIndex % searchWidth - kMargin, searchIndex / searchWidth - kMargin};
}

void GridFindWay::UpdateStepCost(int x, int y) {
    stepCosts[SearchIndexOf(x, y)] = CellOf(x, y) < 0 ? 0 : StepOnto(GetCellType(x, y));
}

bool GridFindWay::IsUseRsceneLogicData() {
    return SystemInfos::s_isAssetBundle;
}

void GridFindWay::Clear() {
    width = height = 0;
    hasDynamicBlocks = false;
    hasNoWayBack = false;
}

void GridFindWay::LoadData(int sceneId, int gridWidth, int gridHeight, std::string_view mask, int valuedCount) {
    CheckSize(gridWidth, gridHeight, valuedCount);
    // The table checks the array against the scene itself, and says why it refuses one too small.
    if (RSceneLogicDatas::TryGetBlocks(sceneId, gridWidth, gridHeight, valuedCount, blocks)) {
        CreateCells(gridWidth, gridHeight, valuedCount);
        return;
    }
    WebGLLogs::LogError(WebGLLogType::Error, Format("[GridFindWay]LoadData失败，转用旧方式: {0}", sceneId));
    LoadData(gridWidth, gridHeight, mask, valuedCount);
}

void GridFindWay::LoadData(int gridWidth, int gridHeight, std::string_view mask, int valuedCount) {
    CheckSize(gridWidth, gridHeight, valuedCount);
    if (valuedCount < 1) {
        WebGLLogs::LogError(WebGLLogType::Error, "valuedCount 错误，A星寻路初始化失败！");
        Clear();
        return;
    }
    if (!DecodeMask(gridWidth, gridHeight, mask)) {
        Clear();
        return;
    }
    CreateCells(gridWidth, gridHeight, valuedCount);
}

bool GridFindWay::DecodeMask(int gridWidth, int gridHeight, std::string_view mask) {
    const std::size_t cellCount = static_cast<std::size_t>(gridWidth) * gridHeight;
    Bytes packed;
    try {
        packed = StringUtil::FromBase64Bytes(mask);
    } catch (const std::exception& failure) {
        WebGLLogs::LogError(WebGLLogType::Error, Format("[GridFindWay] LoadData: {0}", failure.what()));
        return false;
    }
    // Too short for its properties: the load ends before anything is made larger.
    if (packed.size() < kLzmaPropertyBytes) {
        WebGLLogs::LogError(WebGLLogType::Error, host::DecodeLzmaWithoutSize(packed, {}).error);
        return false;
    }
    if (blocks.size() < cellCount) {
        blocks.assign(cellCount, 0);
        WebGLLogs::LogError(
            WebGLLogType::Error,
            Format("[GridFindWay] LoadData，内存严重问题!!! 请预先构建一个足够大的数，防止扩充，{0} {1}", gridWidth,
                   gridHeight));
    }
    // Never more than the grid: the rest of the array is the last scene's, and stays so.
    const host::LzmaDecoded decoded = host::DecodeLzmaWithoutSize(packed, std::span(blocks).first(cellCount));
    if (!decoded.error.empty() || decoded.isLonger || decoded.written != cellCount) {
        WebGLLogs::LogError(WebGLLogType::Error,
                            Format("[GridFindWay] LoadData，严重Bug!!!，格子数据有问题 {0} {1} {2}", blocks.size(),
                                   gridWidth, gridHeight));
        return false;
    }
    return true;
}

void GridFindWay::CreateCells(int gridWidth, int gridHeight, int valuedCount) {
    width = gridWidth;
    height = gridHeight;
    const std::size_t cellCount = static_cast<std::size_t>(width) * height;
    // A load starts with no dynamic blocks: the last scene's must not come back at the first `SetBlock`.
    hasDynamicBlocks = false;
    std::fill(dynamicBlocks.begin(), dynamicBlocks.end(), 0);
    // The path points stay until they are made again; from here they start at the end alone.
    ResetAStar();
    hasNoWayBack = false;
    if (cellsMap.size() < cellCount) {
        WebGLLogs::LogError(
            WebGLLogType::Error,
            Format("[GridFindWay] LoadData，GridCell 内存严重问题!!! 请预先构建一个足够大的数，防止扩充，{0} {1}",
                   width, height));
        cellsMap.assign(cellCount, -1);
    }
    // The search's arrays hold the grid and its margin, which a grid of another shape may not fit.
    if (stepCosts.size() < SearchCellCount(width, height)) AllocateSearch(width, height);
    searchWidth = width + 2 * kMargin;
    if (cellCapacity < valuedCount) {
        WebGLLogs::LogError(
            WebGLLogType::Error,
            Format("[GridFindWay] LoadData，GridCell 内存严重问题!!! 请预先构建一个足够大的数，防止扩充，{0} {1}",
                   cellCapacity, valuedCount));
        cellCapacity = valuedCount;
    }
    // Cells are numbered column by column. Past a wrong count, cells have no search cell rather than the last scene's.
    std::fill(cellsMap.begin(), cellsMap.begin() + cellCount, -1);
    if (!NumberCells()) {
        WebGLLogs::LogError(WebGLLogType::Error,
                            Format("valuedCount 错误，A星寻路初始化失败！{0} {1}", valuedCount, cellCapacity));
    }
    // The margin and every cell without a search cell are never stepped onto, so a step from any cell of the grid
    // stays in the arrays and needs no test of the edges.
    std::fill(stepCosts.begin(), stepCosts.begin() + static_cast<std::ptrdiff_t>(SearchCellCount(width, height)), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) UpdateStepCost(x, y);
    }
}

bool GridFindWay::NumberCells() {
    int next = 0;
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            if (TypeAt(x, y) == GridCellType::Obstacle) continue;
            if (next >= cellCapacity) return false;
            cellsMap[x + y * width] = next++;
        }
    }
    return true;
}

bool GridFindWay::IsBlock(int x, int y, bool ignoreHighArea, bool ignoreBlock) const {
    if (!IsInside(x, y)) return true;
    if (ignoreBlock) return false;
    if (hasDynamicBlocks && dynamicBlocks[x + y * width] != 0) return true;
    const GridCellType type = TypeAt(x, y);
    const int value = ToUnderlying(type);
    if (value <= ToUnderlying(GridCellType::Border) && (kBlockingTypes >> value & 1)) return true;
    return type == GridCellType::HighArea && !ignoreHighArea;
}

GridCellType GridFindWay::GetCellType(int x, int y) const {
    if (!IsInside(x, y)) return GridCellType::Obstacle;
    if (hasDynamicBlocks) {
        const uint8_t dynamic = dynamicBlocks[x + y * width];
        if (dynamic == 1) return GridCellType::Obstacle;
        if (dynamic == 2) return GridCellType::ObstacleWay;
    }
    return TypeAt(x, y);
}

void GridFindWay::ResetAStar() {
    // Two marks a search; past the last, every cell is made untouched by hand once.
    if (++searchCount > kMarkedSearches) {
        std::fill(cells.begin(), cells.end(), 0);
        searchCount = 1;
    }
}

bool GridFindWay::FindWay(int startX, int startY, int toX, int toY, bool ignoreHighArea, bool ignoreBlock) {
    // Refused before it starts, a search leaves the last one's way as it was.
    if (!IsInside(startX, startY) || !IsInside(toX, toY) || (startX == toX && startY == toY)) return false;
    if (IsBlock(startX, startY, ignoreHighArea, ignoreBlock) || IsBlock(toX, toY, ignoreHighArea, ignoreBlock))
        return false;
    endX = toX;
    endY = toY;
    // Only cells that are not obstacles have search cells; with `ignoreBlock` either end may lack one.
    hasNoWayBack = CellOf(startX, startY) < 0 || CellOf(toX, toY) < 0;
    if (hasNoWayBack) return false;
    ResetAStar();
    const int start = SearchIndexOf(startX, startY), end = SearchIndexOf(toX, toY);
    using SearchFunction = bool (GridFindWay::*)(int, int);
    static constexpr SearchFunction kSearches[2][2] = {
        {&GridFindWay::Search<false, false>, &GridFindWay::Search<false, true>},
        {&GridFindWay::Search<true, false>, &GridFindWay::Search<true, true>},
    };
    return (this->*kSearches[ignoreBlock][ignoreHighArea])(start, end);
}

template <bool kIgnoreBlock, bool kIgnoreHighArea>
bool GridFindWay::Search(int start, int end) {
    // The deepest way costs at most a step for each expansion, which the cost bits hold.
    static_assert(static_cast<int64_t>(kMostExpansions + 1) * kStepCost <= kCostMask);
    const uint32_t touched = searchCount * 2 << kCostBits, expanded = touched + (1u << kCostBits);
    uint32_t* const state = cells.data();
    int8_t* const steps = dirs.data();
    const uint8_t* const costs = stepCosts.data();
    const int columns = searchWidth;
    // The steps as search index offsets, in the order of `kSteps`.
    const int offsets[] = {1, columns, -1, -columns, columns - 1, columns + 1, 1 - columns, -1 - columns};
    // The queue in locals, so that the walk keeps them in registers.
    int* queue = openList.data();
    std::size_t head = 0, tail = 0, room = openList.size();

    // Whether the step `dir` into `neighbour` reached the end; else it is queued when it is a better way in.
    const auto tryStep = [&](int dir, int neighbour, uint32_t costSoFar) __attribute__((always_inline)) {
        uint32_t& cell = state[neighbour];
        // Most neighbours of a breadth-first walk lie behind it: their state answers before their cost is read.
        if constexpr (!kIgnoreBlock) {
            if (cell >= expanded) return false;
        }
        const uint8_t onto = costs[neighbour];
        if constexpr (kIgnoreHighArea) {
            if (onto == 0) return false;
        } else {
            // Neither a cell never stepped onto nor a high area: 1 to the bit below the high area's.
            if (static_cast<uint8_t>(onto - 1) >= kHighAreaBit - 1) return false;
        }
        if constexpr (kIgnoreBlock) {
            // The start keeps no parent, or a walk back along the parents would go round for ever.
            if (neighbour == start) return false;
        }
        if (neighbour == end) {
            steps[neighbour] = static_cast<int8_t>(dir);
            // Reached, with the cost it had.
            if (cell < touched) cell = touched;
            return true;
        }
        const uint32_t cost = costSoFar + (onto & ~kHighAreaBit);
        if (cell < touched) {
            // Untouched in this search: it has no cost yet, so any way in is the best so far.
            cell = touched | cost;
        } else {
            // Every touched cell but the start has a cost above 0.
            if (cost >= (cell & kCostMask)) return false;
            cell = (cell & ~kCostMask) | cost;
        }
        steps[neighbour] = static_cast<int8_t>(dir);
        if (tail == room) [[unlikely]] {
            openList.resize(room * 2);
            queue = openList.data();
            room = openList.size();
        }
        queue[tail++] = neighbour;
        return false;
    };

    state[start] = expanded;
    steps[start] = -1;
    int current = start;
    for (int expansions = 0;;) {
        const uint32_t costSoFar = state[current] & kCostMask;
        // Each step is written out, in order; the margin keeps every one of them in the arrays.
        const bool isReached = [&]<int... kDirs>(std::integer_sequence<int, kDirs...>) {
            return (tryStep(kDirs, current + offsets[kDirs], costSoFar) || ...);
        }
        (std::make_integer_sequence<int, static_cast<int>(std::size(kSteps))>());
        if (isReached) return true;

        int next = -1;
        for (int stale = 0; head < tail;) {
            const int candidate = queue[head++];
            if (kIgnoreBlock || state[candidate] < expanded) {
                next = candidate;
                break;
            }
            if (++stale >= kMostStaleInARow) return false;
        }
        if (next < 0 || ++expansions >= kMostExpansions) return false;
        state[next] = expanded | (state[next] & kCostMask);
        current = next;
    }
}

int GridFindWay::DirOf(int at) const {
    // A cell that the last search did not touch has no step: its mark is older.
    return cells[at] >> kCostBits >= searchCount * 2 ? dirs[at] : -1;
}

int GridFindWay::ParentOf(int at) const {
    const int dir = DirOf(at);
    return dir < 0 ? -1 : at - (kSteps[dir].x + kSteps[dir].y * searchWidth);
}

void GridFindWay::GenerateInflexPoints(int range) {
    inflexPoints.clear();
    if (hasNoWayBack || !IsInside(endX, endY) || CellOf(endX, endY) < 0) return;
    int at = SearchIndexOf(endX, endY);
    if (range >= 1) {
        const int64_t reach = static_cast<int64_t>(range) * range;
        for (int walked = 0; walked < kMostPathCells; ++walked) {
            const int parent = ParentOf(at);
            if (parent < 0) break;
            const GridPoint point = PointOf(parent);
            const int64_t dx = point.X - endX, dy = point.Y - endY;
            if (dx * dx + dy * dy > reach) break;
            at = parent;
        }
    }
    // The corners: where the step into a cell differs from the step out of it. The start's step is none.
    int lastDir = -1;
    for (int walked = 0; at >= 0 && walked < kMostPathCells; ++walked) {
        const int dir = DirOf(at);
        if (walked == 0 || dir != lastDir) inflexPoints.push_back(PointOf(at));
        lastDir = dir;
        at = ParentOf(at);
    }
    // A point whose neighbours see each other is not needed.
    for (std::size_t index = 0; index + 2 < inflexPoints.size();) {
        const GridPoint p = inflexPoints[index], q = inflexPoints[index + 2];
        if (IsWayLine(p.X, p.Y, q.X, q.Y, false, false)) {
            inflexPoints[index + 1] = {-1, -1};
            index += 2;
        } else {
            index += 1;
        }
    }
    std::erase_if(inflexPoints, [](GridPoint point) { return point.X == -1 && point.Y == -1; });
}

void GridFindWay::GetPathPoint(int index, int& x, int& y) const {
    if (index < 0 || index >= GetPathLenth()) throw std::out_of_range(Format("there is no path point {0}", index));
    const GridPoint point = inflexPoints[inflexPoints.size() - 1 - index];
    x = point.X;
    y = point.Y;
}

bool GridFindWay::IsWayLine(int x, int y, int toX, int toY, bool ignoreHighArea, bool ignoreBlock) const {
    if (IsBlock(toX, toY, ignoreHighArea, ignoreBlock)) return false;
    if (x == toX && y == toY) return true;
    const double dx = toX - x, dy = toY - y, length = std::sqrt(dx * dx + dy * dy);
    for (double along = 1; along < length; ++along) {
        const GridPoint sample = Sample(x, y, dx, dy, length, along);
        if (IsBlock(sample.X, sample.Y, ignoreHighArea, ignoreBlock)) return false;
    }
    return true;
}

void GridFindWay::GetLineEndXY(int x, int y, int toX, int toY, int& targetX, int& targetY, bool ignoreHighArea,
                               bool ignoreBlock) const {
    targetX = x;
    targetY = y;
    if (x == toX && y == toY) return;
    const double dx = toX - x, dy = toY - y, length = std::sqrt(dx * dx + dy * dy);
    for (double along = 1; along < length; ++along) {
        const GridPoint sample = Sample(x, y, dx, dy, length, along);
        if (IsBlock(sample.X, sample.Y, ignoreHighArea, ignoreBlock)) return;
        targetX = sample.X;
        targetY = sample.Y;
    }
}

void GridFindWay::GetLineEndXY2(int x, int y, int toX, int toY, int& targetX, int& targetY, bool ignoreHighArea,
                                bool ignoreBlock) const {
    targetX = x;
    targetY = y;
    if (x == toX && y == toY) return;
    const double dx = x - toX, dy = y - toY, length = std::sqrt(dx * dx + dy * dy);
    // Outside the grid everything is blocked: a line from far off starts where it enters.
    const auto [enter, leave] = ClipToGrid(toX, toY, dx / length, dy / length, length);
    for (double along = std::max(0.0, std::floor(enter)); along < length && along <= leave + 1; ++along) {
        const GridPoint sample = Sample(toX, toY, dx, dy, length, along);
        if (IsBlock(sample.X, sample.Y, ignoreHighArea, ignoreBlock)) continue;
        targetX = sample.X;
        targetY = sample.Y;
        return;
    }
}

void GridFindWay::GetTargetXY(int x, int y, int toX, int toY, int range, int& targetX, int& targetY,
                              int& targetRange) const {
    const int64_t dx = toX - x, dy = toY - y;
    if (static_cast<int64_t>(range) * range >= dx * dx + dy * dy) {
        targetX = x;
        targetY = y;
        targetRange = 0;
        return;
    }
    targetX = toX;
    targetY = toY;
    targetRange = range;
    const double length = std::sqrt(static_cast<double>(dx * dx + dy * dy));
    for (double along = 1; range >= 2; ++along) {
        --range;
        const GridPoint sample = Sample(toX, toY, static_cast<double>(-dx), static_cast<double>(-dy), length, along);
        if (IsBlock(sample.X, sample.Y, false, false)) return;
        targetX = sample.X;
        targetY = sample.Y;
        targetRange = range;
    }
}

namespace {

/// The eight cells of a ring, in the order they are asked: ring i's cell k is (x, y) + i × kRingSides[k].
constexpr Step kRingSides[8] = {{1, 0}, {1, 1}, {0, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, 1}};

/// The rings, from `first` to `last`, in which x + side × i lies in [0, size); empty (first > last) when none does.
void NarrowToAxis(int64_t at, int side, int64_t size, int64_t& first, int64_t& last) {
    if (side == 0) {
        if (at < 0 || at >= size) last = first - 1;
        return;
    }
    const int64_t low = side > 0 ? -at : at - (size - 1), high = side > 0 ? size - 1 - at : at;
    first = std::max(first, low);
    last = std::min(last, high);
}

}  // namespace

void GridFindWay::FindNearestValidPoint(int x, int y, int range, int& outX, int& outY) const {
    outX = x;
    outY = y;
    if (!IsBlock(x, y, false, false)) return;
    // Outside the grid everything is blocked, so each side of the ring is walked only over the rings in which it
    // lies on the grid: a point far off answers at once.
    struct Rings {
        int64_t first, last;
    };
    Rings sides[std::size(kRingSides)];
    for (std::size_t k = 0; k < std::size(kRingSides); ++k) {
        int64_t first = 1, last = range;
        NarrowToAxis(x, kRingSides[k].x, width, first, last);
        NarrowToAxis(y, kRingSides[k].y, height, first, last);
        sides[k] = {first, last};
    }
    for (int64_t i = 1;;) {
        // The next ring in which any side lies on the grid.
        int64_t next = std::numeric_limits<int64_t>::max();
        for (const Rings& rings : sides) {
            if (rings.first <= rings.last && rings.last >= i) next = std::min(next, std::max(i, rings.first));
        }
        if (next == std::numeric_limits<int64_t>::max()) return;
        i = next;
        for (std::size_t k = 0; k < std::size(kRingSides); ++k) {
            if (i < sides[k].first || i > sides[k].last) continue;
            const int cx = static_cast<int>(x + kRingSides[k].x * i), cy = static_cast<int>(y + kRingSides[k].y * i);
            if (IsBlock(cx, cy, false, false)) continue;
            outX = cx;
            outY = cy;
            return;
        }
        ++i;
    }
}

bool GridFindWay::IsValidPos(int x, int y, int offsetX, int offsetY, int index, int& outX, int& outY) const {
    outX = WrapAdd(x, WrapMul(offsetX, index));
    outY = WrapAdd(y, WrapMul(offsetY, index));
    return !IsBlock(outX, outY, false, false);
}

void GridFindWay::SetBlock(int x, int y, int cellType) {
    const std::size_t cellCount = static_cast<std::size_t>(width) * height;
    if (!hasDynamicBlocks) {
        hasDynamicBlocks = true;
        if (dynamicBlocks.size() < cellCount) {
            if (!dynamicBlocks.empty())
                WebGLLogs::LogError(
                    WebGLLogType::Error,
                    Format("[GridFindWay] dynamicBlocks，请预先构建一个足够大的数，防止扩充，{0} {1}", width, height));
            dynamicBlocks.resize(cellCount, 0);
        }
    }
    if (!IsInside(x, y)) return;
    dynamicBlocks[x + y * width] = cellType == 2 ? 2 : 1;
    UpdateStepCost(x, y);
}

void GridFindWay::RevertBlock(int x, int y) {
    if (!hasDynamicBlocks || !IsInside(x, y)) return;
    dynamicBlocks[x + y * width] = 0;
    UpdateStepCost(x, y);
}

}  // namespace skiff
