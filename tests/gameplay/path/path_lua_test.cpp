/*
 * Runs a Lua script in a booted game against two path grids, one open but for a single odd cell
 * and one with a walled centre. Each grid is packed into text and pasted into the script for
 * LoadData. The script leaves its answers in globals, which are then read back one by one and
 * compared as text.
 */
#include <gmock/gmock.h>

#include "core/string_utility.h"
#include "host/bundle/lzma_alone.h"
#include "support/game/game.h"

namespace skiff {
namespace {

using namespace test;

/// A mask for Lua: Base64 of the LZMA-coded cell types, rows from y = 0 up, '.' a way and '#' an obstacle.
std::string Mask(std::initializer_list<std::string_view> rows) {
    // One byte for each cell, row after row: in a grid ten wide, the B at (4, 3) becomes byte 3 *
    // 10 + 4 = 34, with the type 9.
    std::vector<uint8_t> types;
    for (const std::string_view row : rows) {
        for (const char c : row) types.push_back(c == '#' ? 0 : c == 'B' ? 9 : 1);
    }
    const std::vector<uint8_t> packed = host::EncodeLzmaWithoutSize(types);
    return StringUtil::ToBase64Str({reinterpret_cast<const char*>(packed.data()), packed.size()});
}

TEST(GridFindWayFromLua, FindsTurnsLinesAndBlocksAndRefusesBadSizes) {
    Game game;
    game.Boot();
    const std::string lines = Mask({"..........", "..........", "..........", "....B....."});
    const std::string walled = Mask({"...", ".#.", "..."});
    // Doubled braces come out of Format as single ones. The results are globals because Eval reads
    // them after the script has ended, when its locals are gone.
    ASSERT_EQ(game.Run(Format(R"(
        local points = function(finder)
            local out = {{}}
            for i = 0, finder:GetPathLenth() - 1 do
                local x, y = finder:GetPathPoint(i)
                out[#out + 1] = x .. ',' .. y
            end
            return table.concat(out, ' ')
        end
        finder = GridFindWay.New(10, 4, 40)
        finder:LoadData(10, 4, '{0}', 39)
        found = finder:FindWay(0, 0, 3, 0)
        finder:GenerateInflexPoints(0)
        straight = points(finder)
        finder:FindWay(0, 0, 9, 0)
        finder:GenerateInflexPoints(2)
        shortened = points(finder)
        border = tostring(finder:IsWayLine(0, 3, 9, 3)) .. ' ' .. tostring(finder:FindWay(0, 3, 9, 3))
        finder:SetBlock(5, 1, 2)
        blocked = tostring(finder:IsBlock(5, 1)) .. ' ' .. tostring(finder:FindWay(4, 1, 6, 1))
        ring = GridFindWay.New(3, 3, 9)
        ring:LoadData(3, 3, '{1}', 8)
        local x, y = ring:FindNearestValidPoint(1, 1, 1)
        nearest = x .. ',' .. y
        size = finder.Width .. 'x' .. finder.Height
    )",
                              lines, walled)),
              "");
    // Shortening the way to (9, 0) by 2 ends it at (7, 0). The B cell breaks the straight line
    // along y = 3, yet a way is still found. The way from (4, 1) to (6, 1) has to go round the
    // block at (5, 1).
    for (const auto& [expression, expected] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"found", "true"},
             {"straight", "0,0 3,0"},
             {"shortened", "0,0 7,0"},
             {"border", "false true"},
             {"blocked", "true true"},
             {"nearest", "2,1"},
             {"size", "10x4"},
         })
        EXPECT_EQ(game.Eval(expression), expected) << expression;
    // The points are counted from 0 to one below the length; any other index is the script's error.
    for (const char* index : {"-1", "finder:GetPathLenth()"})
        EXPECT_THAT(game.Run(Format("finder:GetPathPoint({0})", index)), testing::HasSubstr("there is no path point"))
            << index;
    EXPECT_THAT(game.Run("GridFindWay.New(-1, 4, 4)"), testing::HasSubstr("out of range"));
    EXPECT_THAT(game.Run("GridFindWay.New(40000, 4, 4)"), testing::HasSubstr("out of range"));
}

}  // namespace
}  // namespace skiff
