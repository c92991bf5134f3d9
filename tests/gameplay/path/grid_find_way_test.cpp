#include "gameplay/path/grid_find_way.h"

#include <gmock/gmock.h>

#include "core/streams/mem_stream.h"
#include "core/string_utility.h"
#include "host/base/format.h"
#include "host/bundle/lzma_alone.h"
#include "host/gfx/image.h"
#include "pack/package.h"
#include "pack/scene/scenes.h"
#include "scene/index/logic_datas.h"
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

TEST(GridPath, BadMasksAndCountsLeaveAnEmptyGrid) {
    const Drawn grid = Draw({"....", "...."});
    test::LogCapture log;
    auto finder = MakeRef<GridFindWay>(4, 2, 8);
    finder->LoadData(4, 2, "not base64!", 8);
    EXPECT_EQ(finder->GetWidth(), 0);
    EXPECT_FALSE(finder->FindWay(0, 0, 1, 0, false, false));
    finder->LoadData(4, 2, StringUtil::ToBase64Str("abc"), 8);
    EXPECT_TRUE(log.Has("input .lzma is too short"));
    finder->LoadData(4, 2, StringUtil::ToBase64Str("this is no lzma stream at all"), 8);
    EXPECT_EQ(finder->GetWidth(), 0);

    // A stream of the wrong length: too long, and too short.
    log.Clear();
    finder->LoadData(4, 2, MaskOf(Draw({"....", "....", "...."}).types), 8);
    EXPECT_TRUE(log.Has("格子数据有问题"));
    EXPECT_EQ(finder->GetWidth(), 0);
    finder->LoadData(4, 2, MaskOf(Draw({"...."}).types), 8);
    EXPECT_EQ(finder->GetWidth(), 0);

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
