#include "gameplay/path/grid_find_way.h"

#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <deque>
#include <optional>
#include <random>
#include <tuple>

#include "core/streams/mem_stream.h"
#include "core/string_utility.h"
#include "host/base/format.h"
#include "host/bundle/lzma_alone.h"
#include "host/gfx/image.h"
#include "pack/package.h"
#include "pack/scene/scenes.h"
#include "scene/index/logic_datas.h"
#include "support/allocations.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace skiff {
namespace {

/// A grid drawn in rows from y = 0 up: '.' way, '#' obstacle, 'B' border, 'O' obstacle way, 'H' high area, 'R' road,
/// 'W' water, 'S' safe.
struct Drawn {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> types;
    int valued = 0;
};

Drawn Draw(std::initializer_list<std::string_view> rows) {
    Drawn grid;
    grid.height = static_cast<int>(rows.size());
    grid.width = static_cast<int>(rows.begin()->size());
    for (const std::string_view row : rows) {
        for (const char c : row) {
            const GridCellType type = c == '#'   ? GridCellType::Obstacle
                                      : c == 'B' ? GridCellType::Border
                                      : c == 'O' ? GridCellType::ObstacleWay
                                      : c == 'H' ? GridCellType::HighArea
                                      : c == 'R' ? GridCellType::Road
                                      : c == 'W' ? GridCellType::Water
                                      : c == 'S' ? GridCellType::Safe
                                                 : GridCellType::Way;
            grid.types.push_back(static_cast<uint8_t>(type));
            grid.valued += type != GridCellType::Obstacle;
        }
    }
    return grid;
}

std::string MaskOf(std::span<const uint8_t> types) {
    const std::vector<uint8_t> packed = host::EncodeLzmaWithoutSize(types);
    return StringUtil::ToBase64Str({reinterpret_cast<const char*>(packed.data()), packed.size()});
}

Ref<GridFindWay> Load(const Drawn& grid) {
    auto finder = MakeRef<GridFindWay>(grid.width, grid.height, grid.valued);
    finder->LoadData(grid.width, grid.height, MaskOf(grid.types), grid.valued);
    return finder;
}

std::vector<std::pair<int, int>> Path(const GridFindWay& finder) {
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i < finder.GetPathLenth(); ++i) {
        int x = 0, y = 0;
        finder.GetPathPoint(i, x, y);
        points.emplace_back(x, y);
    }
    return points;
}

using testing::ElementsAre;
using testing::Pair;

TEST(GridPath, AStraightWayIsItsTwoEnds) {
    auto finder = Load(Draw({"......"}));
    ASSERT_EQ(finder->GetWidth(), 6);
    EXPECT_TRUE(finder->FindWay(0, 0, 3, 0, false, false));
    finder->GenerateInflexPoints(0);
    EXPECT_THAT(Path(*finder), ElementsAre(Pair(0, 0), Pair(3, 0)));
    // No way to the same cell, or from or to a blocked one.
    EXPECT_FALSE(finder->FindWay(2, 0, 2, 0, false, false));
    EXPECT_FALSE(finder->FindWay(-1, 0, 2, 0, false, false));
}

TEST(GridPath, ACornerRoundAWallStaysAndOneWhoseNeighboursSeeEachOtherGoes) {
    auto finder = Load(Draw({
        "......",
        ".####.",
        ".#....",
        ".#....",
    }));
    ASSERT_TRUE(finder->FindWay(0, 3, 2, 3, false, false));
    finder->GenerateInflexPoints(0);
    const auto path = Path(*finder);
    ASSERT_GE(path.size(), 3u);
    EXPECT_EQ(path.front(), std::make_pair(0, 3));
    EXPECT_EQ(path.back(), std::make_pair(2, 3));
    // Every leg of the path is a free line, and the path turns round the wall's end.
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
        EXPECT_TRUE(
            finder->IsWayLine(path[i].first, path[i].second, path[i + 1].first, path[i + 1].second, false, false))
            << i;
    EXPECT_FALSE(finder->IsWayLine(0, 3, 2, 3, false, false));
}

TEST(GridPath, AShortenedPathEndsTwoCellsBeforeItsEnd) {
    auto finder = Load(Draw({"............"}));
    ASSERT_TRUE(finder->FindWay(0, 0, 10, 0, false, false));
    finder->GenerateInflexPoints(2);
    EXPECT_THAT(Path(*finder), ElementsAre(Pair(0, 0), Pair(8, 0)));
}

TEST(GridPath, TiesGoByTheOrderOfTheStepsAndCheaperRoadsTakeACellOver) {
    struct Case {
        const char* what;
        Drawn grid;
        std::pair<int, int> from, to;
        std::vector<std::pair<int, int>> points;
    };
    const Case cases[] = {
        // Round a wall the ways along y = 0 and y = 4 are as long: the diagonal step to +y is tried before the one
        // to -y, so the way goes along 4.
        {"wall",
         Draw({
             ".......",
             "...#...",
             "...#...",
             "...#...",
             ".......",
         }),
         {0, 2},
         {6, 2},
         {{0, 2}, {3, 4}, {6, 2}}},
        // Out of a pass with no diagonal step, to a pass as far by either way: the straight step to +y is tried
        // before the one to -y, and the one to +x before the one to -x.
        {"column",
         Draw({
             ".....",
             "#.#.#",
             "#.#.#",
             "#.#.#",
             ".....",
         }),
         {1, 2},
         {3, 2},
         {{1, 2}, {1, 3}, {2, 4}, {3, 2}}},
        {"row",
         Draw({
             ".###.",
             ".....",
             ".###.",
             ".....",
             ".###.",
         }),
         {2, 1},
         {2, 3},
         {{2, 1}, {3, 1}, {4, 2}, {2, 3}}},
        // Two gaps in a wall at one distance: the search reaches the end through the one it queued first.
        {"gaps",
         Draw({
             "......",
             "##.#.#",
             "......",
             "......",
         }),
         {0, 0},
         {5, 3},
         {{0, 0}, {1, 0}, {3, 2}, {5, 3}}},
        // Two ways as long to a narrow pass: the one along y = 2 reaches it first, the road along y = 0 more cheaply,
        // and the cheaper takes it over.
        {"road",
         Draw({
             ".RRRRR.##",
             ".#####...",
             ".......##",
         }),
         {0, 1},
         {8, 1},
         {{0, 1}, {1, 0}, {5, 0}, {8, 1}}},
        // The same without the road: the way that reached the pass first keeps it.
        {"no road",
         Draw({
             ".........",
             ".#####...",
             ".......##",
         }),
         {0, 1},
         {8, 1},
         {{0, 1}, {1, 2}, {6, 2}, {8, 1}}},
    };
    for (const Case& c : cases) {
        auto finder = Load(c.grid);
        ASSERT_TRUE(finder->FindWay(c.from.first, c.from.second, c.to.first, c.to.second, false, false)) << c.what;
        finder->GenerateInflexPoints(0);
        EXPECT_EQ(Path(*finder), c.points) << c.what;
    }
}

TEST(GridPath, ABorderStopsLinesButNotTheSearchAndDynamicBlocksToo) {
    auto finder = Load(Draw({"..B.."}));
    EXPECT_FALSE(finder->IsWayLine(0, 0, 4, 0, false, false));
    EXPECT_TRUE(finder->IsBlock(2, 0, false, false));
    EXPECT_TRUE(finder->FindWay(0, 0, 4, 0, false, false));

    finder->SetBlock(3, 0, 2);
    EXPECT_TRUE(finder->IsBlock(3, 0, false, false));
    EXPECT_TRUE(finder->FindWay(0, 0, 4, 0, false, false));
    finder->SetBlock(3, 0, 1);
    EXPECT_FALSE(finder->FindWay(0, 0, 4, 0, false, false));
    finder->RevertBlock(3, 0);
    EXPECT_TRUE(finder->FindWay(0, 0, 4, 0, false, false));
    // With `ignoreBlock` nothing inside the grid is blocked.
    EXPECT_FALSE(finder->IsBlock(2, 0, false, true));
    EXPECT_TRUE(finder->IsBlock(9, 0, false, true));

    // An x past the row does not mark a cell of another row.
    auto rows = Load(Draw({"...", "..."}));
    rows->SetBlock(3, 0, 1);
    EXPECT_FALSE(rows->IsBlock(0, 1, false, false));
    // A load clears the dynamic layer.
    finder->SetBlock(1, 0, 1);
    finder->LoadData(5, 1, MaskOf(Draw({"....."}).types), 5);
    finder->SetBlock(4, 0, 1);
    EXPECT_FALSE(finder->IsBlock(1, 0, false, false));
}

TEST(GridPath, AroundAWalledCellTheNearestFreePointIsTheCellItself) {
    auto finder = Load(Draw({
        ".....",
        ".###.",
        ".###.",
        ".###.",
        ".....",
    }));
    int x = 0, y = 0;
    finder->FindNearestValidPoint(2, 2, 1, x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(2, 2));
    finder->FindNearestValidPoint(2, 2, 2, x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(4, 2));
    finder->FindNearestValidPoint(0, 0, 5, x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0));
    // Far outside, the rings that lie wholly outside are not walked.
    finder->FindNearestValidPoint(-2000000000, 7, 2000000000, x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(-2000000000, 7));

    int range = 0;
    finder->GetTargetXY(0, 0, 1, 1, 3, x, y, range);
    EXPECT_EQ(std::make_tuple(x, y, range), std::make_tuple(0, 0, 0));
    finder->GetLineEndXY2(-2000000000, 0, 4, 0, x, y, false, false);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(4, 0));
}

TEST(GridPath, APointStepsAlongAnOffsetIsValidOnlyWhereNothingBlocksIt) {
    auto finder = Load(Draw({
        "..#.H",
        "B....",
    }));
    finder->SetBlock(3, 1, 2);
    struct Case {
        int x, y, offsetX, offsetY, index;
        int outX, outY;
        bool isValid;
    };
    for (const Case& c :
         {Case{0, 0, 1, 0, 1, 1, 0, true},
          {0, 0, 1, 0, 2, 2, 0, false},
          // As for the blocked test: a high area, a border and a dynamic block that the search walks through block it.
          {0, 0, 2, 0, 2, 4, 0, false},
          {1, 1, 1, 0, 2, 3, 1, false},
          {4, 1, -1, 0, 4, 0, 1, false},
          {4, 1, -1, -1, 1, 3, 0, true},
          {1, 0, 1, 1, 0, 1, 0, true},
          {0, 0, 0, 1, 2, 0, 2, false},
          {2, 1, -1, 0, -2, 4, 1, true}}) {
        int x = -9, y = -9;
        EXPECT_EQ(finder->IsValidPos(c.x, c.y, c.offsetX, c.offsetY, c.index, x, y), c.isValid)
            << c.x << ", " << c.y << " + " << c.index << " × (" << c.offsetX << ", " << c.offsetY << ")";
        EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.outX, c.outY));
    }
}

TEST(GridPath, AreaQuestionsReadTheStoredTypes) {
    auto finder = Load(Draw({"WSOH."}));
    EXPECT_TRUE(finder->IsWaterWay(0, 0));
    EXPECT_TRUE(finder->IsInSafeArea(1, 0));
    EXPECT_TRUE(finder->IsObstacleWay(2, 0));
    EXPECT_TRUE(finder->IsHighArea(3, 0));
    EXPECT_TRUE(finder->IsBlock(3, 0, false, false));
    EXPECT_FALSE(finder->IsBlock(3, 0, true, false));
    EXPECT_FALSE(finder->IsWaterWay(-1, 0));
    EXPECT_TRUE(finder->IsHighArea(-1, 0));
    EXPECT_TRUE(finder->IsInSafeArea(9, 9));
}

TEST(GridPath, WithIgnoreBlockTheStartTakesNoParent) {
    auto finder = Load(Draw({
        ".....",
        ".....",
        ".....",
    }));
    ASSERT_TRUE(finder->FindWay(0, 0, 4, 2, false, true));
    finder->GenerateInflexPoints(0);
    const auto path = Path(*finder);
    EXPECT_LE(path.size(), 3u);
    EXPECT_EQ(path.front(), std::make_pair(0, 0));
    // An end with no search cell, as an obstacle has none, is no way at all.
    auto walled = Load(Draw({"..#"}));
    EXPECT_FALSE(walled->FindWay(0, 0, 2, 0, false, true));
    walled->GenerateInflexPoints(0);
    EXPECT_EQ(walled->GetPathLenth(), 0);
}

/// The search and its path points as the rules read, one plain step at a time, over arrays made fresh for each search.
std::optional<std::vector<std::pair<int, int>>> PlainWay(const GridFindWay& finder, const Drawn& grid,
                                                         const std::vector<uint8_t>& dynamic, int start, int end,
                                                         bool ignoreHighArea, bool ignoreBlock) {
    constexpr int kSteps[8][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    const int width = grid.width, count = width * grid.height;
    std::vector<int> parent(count, -1), cost(count, 0), dir(count, -1);
    std::vector<bool> expanded(count, false);
    std::deque<int> open;
    const auto searchType = [&](int at) {
        if (dynamic[at] == 1) return GridCellType::Obstacle;
        if (dynamic[at] == 2) return GridCellType::ObstacleWay;
        return static_cast<GridCellType>(grid.types[at]);
    };
    bool isFound = false;
    for (int current = start, accepted = 0; !isFound;) {
        expanded[current] = true;
        for (int d = 0; d < 8 && !isFound; ++d) {
            const int x = current % width + kSteps[d][0], y = current / width + kSteps[d][1];
            if (x < 0 || y < 0 || x >= width || y >= grid.height) continue;
            const int next = x + y * width;
            const GridCellType type = searchType(next);
            // Obstacles have no search cell; client blocks and high areas are not stepped on.
            if (static_cast<GridCellType>(grid.types[next]) == GridCellType::Obstacle ||
                type == GridCellType::Obstacle || type == GridCellType::ClientBlock ||
                (type == GridCellType::HighArea && !ignoreHighArea))
                continue;
            if (expanded[next] && !ignoreBlock) continue;
            if (next == start) continue;
            if (next == end) {
                parent[next] = current;
                dir[next] = d;
                isFound = true;
                break;
            }
            const int g = cost[current] + (type == GridCellType::Road ? 10 : 15);
            if (cost[next] != 0 && g >= cost[next]) continue;
            parent[next] = current;
            cost[next] = g;
            dir[next] = d;
            open.push_back(next);
        }
        if (isFound) break;
        int stale = 0;
        while (!open.empty() && expanded[open.front()] && !ignoreBlock && stale < 10000) {
            open.pop_front();
            ++stale;
        }
        if (open.empty() || stale >= 10000 || ++accepted >= 1000000) return std::nullopt;
        current = open.front();
        open.pop_front();
    }
    std::vector<std::pair<int, int>> points;
    for (int at = end, lastDir = -1, walked = 0; at >= 0 && walked < 9999; at = parent[at], ++walked) {
        if (walked == 0 || dir[at] != lastDir) points.emplace_back(at % width, at / width);
        lastDir = dir[at];
    }
    for (std::size_t i = 0; i + 2 < points.size();) {
        const auto [p, q] = std::pair(points[i], points[i + 2]);
        if (finder.IsWayLine(p.first, p.second, q.first, q.second, false, false)) {
            points[i + 1] = {-1, -1};
            i += 2;
        } else {
            ++i;
        }
    }
    std::erase(points, std::pair(-1, -1));
    std::reverse(points.begin(), points.end());
    return points;
}

TEST(GridPath, FindsTheWaysThatThePlainRulesFindOnRandomGridsSearchAfterSearch) {
    std::mt19937 random(37);
    // Mostly open ground, with walls, roads that are cheaper to walk, and cells that lines or searches treat apart.
    constexpr GridCellType kMix[] = {GridCellType::Way,      GridCellType::Way,         GridCellType::Way,
                                     GridCellType::Way,      GridCellType::Obstacle,    GridCellType::Obstacle,
                                     GridCellType::Road,     GridCellType::Border,      GridCellType::ObstacleWay,
                                     GridCellType::HighArea, GridCellType::ClientBlock, GridCellType::Water};
    // One finder for every grid and search, as the client keeps it: more searches than its marks hold between resets.
    auto finder = MakeRef<GridFindWay>(40, 30, 40 * 30);
    int found = 0, searches = 0;
    for (int round = 0; round < 12; ++round) {
        Drawn grid;
        grid.width = 20 + round * 2;
        grid.height = 30 - round;
        for (int i = 0; i < grid.width * grid.height; ++i) {
            // Every other grid is half walls, so that many ends cannot be reached.
            const GridCellType type =
                round % 2 && random() % 2 ? GridCellType::Obstacle : kMix[random() % std::size(kMix)];
            grid.types.push_back(static_cast<uint8_t>(type));
            grid.valued += type != GridCellType::Obstacle;
        }
        finder->LoadData(grid.width, grid.height, MaskOf(grid.types), grid.valued);
        std::vector<uint8_t> dynamic(grid.types.size(), 0);
        if (round % 3 == 2) {
            for (int i = 0; i < 20; ++i) {
                const int at = static_cast<int>(random() % dynamic.size());
                dynamic[at] = static_cast<uint8_t>(1 + random() % 2);
                finder->SetBlock(at % grid.width, at / grid.width, dynamic[at]);
            }
        }
        for (int search = 0; search < 60; ++search) {
            const int start = static_cast<int>(random() % grid.types.size()),
                      end = static_cast<int>(random() % grid.types.size());
            const bool ignoreHighArea = random() % 2, ignoreBlock = random() % 4 == 0;
            const int sx = start % grid.width, sy = start / grid.width, ex = end % grid.width, ey = end / grid.width;
            if (start == end || finder->IsBlock(sx, sy, ignoreHighArea, ignoreBlock) ||
                finder->IsBlock(ex, ey, ignoreHighArea, ignoreBlock) ||
                grid.types[start] == ToUnderlying(GridCellType::Obstacle) ||
                grid.types[end] == ToUnderlying(GridCellType::Obstacle))
                continue;
            const auto plain = PlainWay(*finder, grid, dynamic, start, end, ignoreHighArea, ignoreBlock);
            ++searches;
            ASSERT_EQ(finder->FindWay(sx, sy, ex, ey, ignoreHighArea, ignoreBlock), plain.has_value())
                << "round " << round << ", search " << search;
            if (!plain) continue;
            ++found;
            finder->GenerateInflexPoints(0);
            ASSERT_EQ(Path(*finder), *plain) << "round " << round << ", search " << search;
        }
    }
    // Enough of both kinds to mean something.
    EXPECT_GT(found, 100) << searches;
    EXPECT_GT(searches - found, 20) << searches;
}

/// The line and ring questions as the rules read: samples of a straight line one cell apart, each coordinate rounded
/// half to even, and the eight cells of each ring in their order.
struct PlainLines {
    static std::pair<int, int> Sample(int x, int y, double dx, double dy, double length, double along) {
        return {static_cast<int>(std::nearbyint(x + dx * along / length)),
                static_cast<int>(std::nearbyint(y + dy * along / length))};
    }
    bool IsBlock(std::pair<int, int> at) const {
        return finder.IsBlock(at.first, at.second, ignoreHighArea, ignoreBlock);
    }
    bool IsBlockPlain(std::pair<int, int> at) const { return finder.IsBlock(at.first, at.second, false, false); }

    bool IsWayLine(int x, int y, int toX, int toY) const {
        if (IsBlock({toX, toY})) return false;
        if (x == toX && y == toY) return true;
        const double dx = toX - x, dy = toY - y, length = std::sqrt(dx * dx + dy * dy);
        for (double f = 1; f < length; ++f) {
            if (IsBlock(Sample(x, y, dx, dy, length, f))) return false;
        }
        return true;
    }
    std::pair<int, int> LineEnd(int x, int y, int toX, int toY) const {
        std::pair<int, int> target{x, y};
        if (x == toX && y == toY) return target;
        const double dx = toX - x, dy = toY - y, length = std::sqrt(dx * dx + dy * dy);
        for (double f = 1; f < length; ++f) {
            const auto sample = Sample(x, y, dx, dy, length, f);
            if (IsBlock(sample)) break;
            target = sample;
        }
        return target;
    }
    std::pair<int, int> LineEnd2(int x, int y, int toX, int toY) const {
        if (x == toX && y == toY) return {x, y};
        const double dx = x - toX, dy = y - toY, length = std::sqrt(dx * dx + dy * dy);
        for (double f = 0; f < length; ++f) {
            const auto sample = Sample(toX, toY, dx, dy, length, f);
            if (!IsBlock(sample)) return sample;
        }
        return {x, y};
    }
    std::tuple<int, int, int> Target(int x, int y, int toX, int toY, int range) const {
        const int64_t dx = toX - x, dy = toY - y;
        if (int64_t{range} * range >= dx * dx + dy * dy) return {x, y, 0};
        std::tuple<int, int, int> target{toX, toY, range};
        const double length = std::sqrt(static_cast<double>(dx * dx + dy * dy));
        for (double f = 1; range >= 2; ++f) {
            --range;
            const auto sample = Sample(toX, toY, static_cast<double>(-dx), static_cast<double>(-dy), length, f);
            if (IsBlockPlain(sample)) break;
            target = {sample.first, sample.second, range};
        }
        return target;
    }
    std::pair<int, int> Nearest(int x, int y, int range) const {
        if (!IsBlockPlain({x, y})) return {x, y};
        for (int i = 1; i <= range; ++i) {
            for (const auto& [sx, sy] :
                 {std::pair(1, 0), {1, 1}, {0, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, 1}}) {
                if (!IsBlockPlain({x + sx * i, y + sy * i})) return {x + sx * i, y + sy * i};
            }
        }
        return {x, y};
    }

    const GridFindWay& finder;
    bool ignoreHighArea = false;
    bool ignoreBlock = false;
};

// From inside the grid and from off its edges, where every cell is blocked and the finder skips what lies outside.
TEST(GridPath, LinesTargetsAndNearestPointsAreThoseOfThePlainRulesOnRandomGrids) {
    std::mt19937 random(41);
    constexpr GridCellType kMix[] = {GridCellType::Way,      GridCellType::Way,         GridCellType::Way,
                                     GridCellType::Obstacle, GridCellType::Border,      GridCellType::ObstacleWay,
                                     GridCellType::HighArea, GridCellType::ClientBlock, GridCellType::Road};
    for (int round = 0; round < 6; ++round) {
        Drawn grid;
        grid.width = 12 + round * 3;
        grid.height = 20 - round;
        for (int i = 0; i < grid.width * grid.height; ++i) {
            const GridCellType type = kMix[random() % std::size(kMix)];
            grid.types.push_back(static_cast<uint8_t>(type));
            grid.valued += type != GridCellType::Obstacle;
        }
        auto finder = Load(grid);
        for (int i = 0; i < 10 * (round % 2); ++i)
            finder->SetBlock(static_cast<int>(random() % grid.width), static_cast<int>(random() % grid.height), 1);
        const auto coordinate = [&](int size) { return static_cast<int>(random() % (size + 24)) - 12; };
        for (int query = 0; query < 400; ++query) {
            PlainLines plain{*finder, random() % 2 == 0, random() % 5 == 0};
            const int x = coordinate(grid.width), y = coordinate(grid.height);
            const int toX = coordinate(grid.width), toY = coordinate(grid.height);
            const int range = static_cast<int>(random() % 8);
            const std::string where = Format("round {0}: ({1}, {2}) to ({3}, {4}), range {5}, flags {6} {7}", round, x,
                                             y, toX, toY, range, plain.ignoreHighArea, plain.ignoreBlock);
            EXPECT_EQ(finder->IsWayLine(x, y, toX, toY, plain.ignoreHighArea, plain.ignoreBlock),
                      plain.IsWayLine(x, y, toX, toY))
                << where;
            int outX = 0, outY = 0, outRange = 0;
            finder->GetLineEndXY(x, y, toX, toY, outX, outY, plain.ignoreHighArea, plain.ignoreBlock);
            EXPECT_EQ(std::pair(outX, outY), plain.LineEnd(x, y, toX, toY)) << where;
            finder->GetLineEndXY2(x, y, toX, toY, outX, outY, plain.ignoreHighArea, plain.ignoreBlock);
            EXPECT_EQ(std::pair(outX, outY), plain.LineEnd2(x, y, toX, toY)) << where;
            finder->GetTargetXY(x, y, toX, toY, range, outX, outY, outRange);
            EXPECT_EQ(std::tuple(outX, outY, outRange), plain.Target(x, y, toX, toY, range)) << where;
            finder->FindNearestValidPoint(x, y, range, outX, outY);
            EXPECT_EQ(std::pair(outX, outY), plain.Nearest(x, y, range)) << where;
        }
    }
}

TEST(GridPath, AFailedSearchLeavesNoWayOfAnEarlierOne) {
    auto finder = Load(Draw({"......"}));
    ASSERT_TRUE(finder->FindWay(0, 0, 5, 0, false, false));
    finder->SetBlock(3, 0, 1);
    ASSERT_FALSE(finder->FindWay(0, 0, 5, 0, false, false));
    // The search never reached the end, so the end stands alone, with no way back to the start.
    finder->GenerateInflexPoints(0);
    EXPECT_THAT(Path(*finder), ElementsAre(Pair(5, 0)));
}

TEST(GridPath, ASearchRefusedAtOnceOrALoadLeavesTheLastWayAndItsPoints) {
    const Drawn grid = Draw({"......", ".####.", "......"});
    auto finder = Load(grid);
    ASSERT_TRUE(finder->FindWay(0, 0, 5, 2, false, false));
    finder->GenerateInflexPoints(0);
    const auto way = Path(*finder);
    ASSERT_GE(way.size(), 2u);
    // Refused before it starts: the last search's way is still there to turn into points.
    for (const auto& [startX, startY, toX, toY] :
         std::vector<std::array<int, 4>>{{2, 0, 2, 0}, {-1, 0, 5, 2}, {0, 0, 6, 2}, {0, 0, 2, 1}, {2, 1, 0, 0}}) {
        EXPECT_FALSE(finder->FindWay(startX, startY, toX, toY, false, false)) << startX << ", " << startY;
        finder->GenerateInflexPoints(0);
        EXPECT_EQ(Path(*finder), way) << startX << ", " << startY << " to " << toX << ", " << toY;
    }
    // A load keeps the points; the new grid has no way yet, so its end stands alone.
    finder->LoadData(grid.width, grid.height, MaskOf(grid.types), grid.valued);
    EXPECT_EQ(Path(*finder), way);
    finder->GenerateInflexPoints(0);
    EXPECT_THAT(Path(*finder), ElementsAre(Pair(5, 2)));
}

TEST(GridPath, AFinderMadeAtTheLargestSizeAllocatesNothingPerSearch) {
    // A winding wall of roads and ways, made at the largest size and loaded with a smaller grid.
    const Drawn grid = Draw({
        "..R.......",
        "..R.####..",
        "..R.#RR#..",
        "....#.....",
        "#####..###",
        "..........",
    });
    auto finder = MakeRef<GridFindWay>(200, 200, 200 * 200);
    finder->LoadData(grid.width, grid.height, MaskOf(grid.types), grid.valued);
    finder->SetBlock(9, 5, 2);
    // The first path gives the points their room.
    ASSERT_TRUE(finder->FindWay(0, 0, 6, 2, false, false));
    finder->GenerateInflexPoints(0);
    const int64_t allocations = test::CountAllocations([&] {
        for (int i = 0; i < 100; ++i) {
            if (!finder->FindWay(0, 0, 6, 2, false, i % 2 == 1)) throw std::runtime_error("no way");
            finder->GenerateInflexPoints(i % 3);
        }
    });
    EXPECT_EQ(allocations, 0);
}

TEST(GridPath, AGridAsLargeAsTheFinderButOfAnotherShapeIsSearchedToItsEnds) {
    // 16 cells fit a finder of 4 × 4, but a row of 16 lies along a longer edge.
    test::LogCapture log;
    auto finder = MakeRef<GridFindWay>(4, 4, 16);
    finder->LoadData(16, 1, MaskOf(Draw({"................"}).types), 16);
    EXPECT_TRUE(log.GetLines().empty());
    ASSERT_TRUE(finder->FindWay(0, 0, 15, 0, false, false));
    finder->GenerateInflexPoints(0);
    EXPECT_THAT(Path(*finder), ElementsAre(Pair(0, 0), Pair(15, 0)));
    finder->SetBlock(15, 0, 2);
    ASSERT_TRUE(finder->FindWay(15, 0, 0, 0, false, true));
    finder->GenerateInflexPoints(0);
    EXPECT_THAT(Path(*finder), ElementsAre(Pair(15, 0), Pair(0, 0)));
}

TEST(GridPath, BadMasksAndCountsLeaveAnEmptyGrid) {
    const Drawn grid = Draw({"....", "...."});
    test::LogCapture log;
    auto finder = MakeRef<GridFindWay>(4, 2, 8);
    finder->LoadData(4, 2, "not base64!", 8);
    EXPECT_EQ(finder->GetWidth(), 0);
    EXPECT_FALSE(finder->FindWay(0, 0, 1, 0, false, false));
    finder->LoadData(4, 2, StringUtil::ToBase64Str("abc"), 8);
    EXPECT_TRUE(log.Has("input .lzma is too short"));
    // That ends the load before a finder too small for the grid is made larger.
    log.Clear();
    MakeRef<GridFindWay>(2, 2, 4)->LoadData(4, 2, StringUtil::ToBase64Str("abc"), 8);
    EXPECT_TRUE(log.Has("input .lzma is too short"));
    EXPECT_FALSE(log.Has("内存严重问题"));
    finder->LoadData(4, 2, StringUtil::ToBase64Str("this is no lzma stream at all"), 8);
    EXPECT_EQ(finder->GetWidth(), 0);

    // A stream of the wrong length, too long or too short, is told with the length of the cell buffer and the size.
    log.Clear();
    finder->LoadData(4, 2, MaskOf(Draw({"....", "....", "...."}).types), 8);
    EXPECT_EQ(finder->GetWidth(), 0);
    finder->LoadData(4, 2, MaskOf(Draw({"...."}).types), 8);
    EXPECT_EQ(finder->GetWidth(), 0);
    EXPECT_EQ(log.Count("[GridFindWay] LoadData，严重Bug!!!，格子数据有问题 8 4 2"), 2);

    // A count too small numbers what it can; the rest have no search cell and cannot be reached.
    log.Clear();
    auto small = MakeRef<GridFindWay>(4, 2, 4);
    small->LoadData(4, 2, MaskOf(grid.types), 4);
    EXPECT_TRUE(log.Has("valuedCount 错误"));
    EXPECT_TRUE(small->FindWay(0, 0, 1, 1, false, false));
    EXPECT_FALSE(small->FindWay(0, 0, 3, 0, false, false));
    small->LoadData(4, 2, MaskOf(grid.types), 0);
    EXPECT_EQ(small->GetWidth(), 0);

    EXPECT_THROW(GridFindWay(-1, 2, 1), std::invalid_argument);
    EXPECT_THROW(GridFindWay(40000, 2, 1), std::invalid_argument);
}

/// Packs one scene whose walk grid is `grid` (a white pixel is a way, a black one an obstacle) and reads the packer's
/// walk-grid table as the client reads init-config section 15.
void ReadLogicTable(const Drawn& grid, int sceneId) {
    test::TempFolder folder;
    folder.Write("scenes/harbour_main.scene.json", Format(R"({{"id": {0}, "walkGrid": "scenes/walk.png"}})", sceneId));
    host::Image image(grid.width, grid.height);
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            const bool isWay = grid.types[static_cast<std::size_t>(y) * grid.width + x] != 0;
            image.SetPixel(x, y, isWay ? Color32(255, 255, 255) : Color32(0, 0, 0));
        }
    }
    const Bytes png = host::EncodePng(image);
    folder.Write("scenes/walk.png", std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    pack::Package package(pack::ContentFolder(folder.GetPath(), folder / "none"));
    pack::PackScenes(package);
    const Bytes& table = package.sections.at(pack::Section::RSceneLogicDatas);
    MemStream stream(table);
    RSceneLogicDatas::ReadDataInBuffer(stream, 0, static_cast<int>(table.size()));
}

constexpr std::string_view kLargestWarning = "最大地图超过650*650";

TEST(GridPathTable, TheSceneTableAndThePackedMaskOfOneGridGiveTheSamePath) {
    const Drawn grid = Draw({
        "..........",
        "..######..",
        "..#.......",
        "..#..###..",
        "..#....#..",
        "......##..",
    });
    ReadLogicTable(grid, 1001);
    test::LogCapture log;
    // Sized from the table's largest grid, as the client makes it.
    auto fromTable = MakeRef<GridFindWay>();
    fromTable->LoadData(1001, grid.width, grid.height, "", grid.valued);
    EXPECT_FALSE(log.Has("LoadData失败")) << "the table had the grid";
    const auto fromMask = Load(grid);
    for (auto* finder : {fromTable.Get(), fromMask.Get()}) {
        ASSERT_TRUE(finder->FindWay(0, 0, 4, 3, false, false));
        finder->GenerateInflexPoints(0);
    }
    EXPECT_GT(Path(*fromTable).size(), 2u) << "the walls bend the way";
    EXPECT_EQ(Path(*fromTable), Path(*fromMask));
    EXPECT_FALSE(log.Has(kLargestWarning));

    // A scene that the table lacks falls back to the mask, with its log line.
    fromTable->LoadData(77, grid.width, grid.height, MaskOf(grid.types), grid.valued);
    EXPECT_TRUE(log.Has("LoadData失败"));
    ASSERT_TRUE(fromTable->FindWay(0, 0, 4, 3, false, false));

    // A finder too small for the scene still asks the table, which says why it refuses; the mask then serves.
    const auto small = MakeRef<GridFindWay>(2, 2, 4);
    small->LoadData(1001, grid.width, grid.height, MaskOf(grid.types), grid.valued);
    EXPECT_TRUE(log.Has("TryGetBlocks，blocks容器太小"));
    EXPECT_TRUE(small->FindWay(0, 0, 4, 3, false, false));
}

/// Each read is a process of its own, since the table keeps its largest grid while the asset version stays.
TEST(GridPathTable, ALargestGridOf650By650GivesNoWarning) {
    ReadLogicTable({650, 650, std::vector<uint8_t>(650 * 650, 0), 0}, 5);
    test::LogCapture log;
    GridFindWay finder;
    EXPECT_FALSE(log.Has(kLargestWarning));
}

TEST(GridPathTable, ALargestGridOf650By651GivesTheWarning) {
    ReadLogicTable({650, 651, std::vector<uint8_t>(650 * 651, 0), 0}, 5);
    test::LogCapture log;
    GridFindWay finder;
    EXPECT_TRUE(log.Has(kLargestWarning));
}

}  // namespace
}  // namespace skiff
