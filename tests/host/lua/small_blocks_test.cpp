#include "host/lua/small_blocks.h"

#include <cstring>

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace skiff::lua::detail {
namespace {

using Blocks = SmallBlocks;
constexpr std::size_t kLine = 64;

void* New(Blocks& blocks, std::size_t size) {
    return Blocks::Allocate(&blocks, nullptr, 0, size);
}

void Delete(Blocks& blocks, void* block, std::size_t size) {
    EXPECT_EQ(Blocks::Allocate(&blocks, block, size, 0), nullptr);
}

TEST(SmallBlocks, BlocksOfEverySizeHoldTheirBytesAndAllPagesComeBack) {
    Blocks blocks;
    // The last small size holds more pages than are kept spare, and then takes them again from the system.
    const std::pair<std::size_t, int> cases[] = {{1, 3000},    {8, 3000},    {9, 3000},   {64, 3000},  {72, 3000},
                                                 {80, 3000},   {128, 3000},  {255, 3000}, {256, 3000}, {257, 3000},
                                                 {4096, 3000}, {200, 20000}, {200, 20000}};
    for (const auto& [size, kCount] : cases) {
        std::vector<char*> made;
        for (int i = 0; i < kCount; ++i) {
            auto* block = static_cast<char*>(New(blocks, size));
            ASSERT_NE(block, nullptr);
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0U) << size;
            // A block of whole lines starts on one, and so takes no more lines than it must.
            if (size <= Blocks::kLargest && size % kLine == 0) {
                ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % kLine, 0U) << size;
            }
            std::memset(block, i % 251, size);
            made.push_back(block);
        }
        for (int i = 0; i < kCount; ++i) {
            for (std::size_t at : {std::size_t{0}, size - 1})
                ASSERT_EQ(made[i][at], static_cast<char>(i % 251)) << size;
        }
        // Every other one first, so that pages empty in the middle of the list and not only at its end.
        for (int i = 0; i < kCount; i += 2) Delete(blocks, made[i], size);
        for (int i = 1; i < kCount; i += 2) Delete(blocks, made[i], size);
        EXPECT_EQ(blocks.PageCount(), 0U) << size;
    }
    EXPECT_LE(blocks.SparePageCount(), Blocks::kSparePages);
}

TEST(SmallBlocks, TheLowestFreePlaceIsTakenFirst) {
    Blocks blocks;
    std::vector<void*> made;
    for (int i = 0; i < 4000; ++i) made.push_back(New(blocks, 72));
    // Blocks of one size lie in a row, in the order in which they were made.
    for (std::size_t i = 1; i < 20; ++i) EXPECT_EQ(static_cast<char*>(made[i]) - static_cast<char*>(made[i - 1]), 72);

    Delete(blocks, made[3000], 72);
    Delete(blocks, made[10], 72);
    Delete(blocks, made[500], 72);
    EXPECT_EQ(New(blocks, 72), made[10]);
    EXPECT_EQ(New(blocks, 72), made[500]);
    EXPECT_EQ(New(blocks, 72), made[3000]);
    for (void* block : made) Delete(blocks, block, 72);
    EXPECT_EQ(blocks.PageCount(), 0U);
}

TEST(SmallBlocks, ResizingKeepsTheBytesAcrossSizesAndIntoTheHeap) {
    Blocks blocks;
    std::size_t size = 1;
    auto* block = static_cast<unsigned char*>(New(blocks, size));
    block[0] = 0;
    // Up through every small size and past them, and back down.
    const auto resize = [&](std::size_t to) {
        auto* moved = static_cast<unsigned char*>(Blocks::Allocate(&blocks, block, size, to));
        ASSERT_NE(moved, nullptr);
        for (std::size_t i = 0; i < std::min(size, to); ++i) ASSERT_EQ(moved[i], i % 256) << size << " to " << to;
        for (std::size_t i = size; i < to; ++i) moved[i] = static_cast<unsigned char>(i % 256);
        block = moved;
        size = to;
    };
    for (std::size_t to = 2; to <= 600; to += 7) resize(to);
    for (int to = 600; to >= 3; to -= 11) resize(static_cast<std::size_t>(to));
    Delete(blocks, block, size);
    EXPECT_EQ(blocks.PageCount(), 0U);
}

TEST(SmallBlocks, AStateGivesBackEveryBlockWhenItCloses) {
    Blocks blocks;
    lua_State* L = lua_newstate(Blocks::Allocate, &blocks);
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);
    ASSERT_EQ(luaL_dostring(L, R"(
        local kept = {}
        for i = 1, 200000 do
            local value = {i, tostring(i), function() return i end}
            if i % 7 == 0 then kept[#kept + 1] = value end
            if i % 50000 == 0 then collectgarbage() end
        end
        local total = 0
        for _, value in ipairs(kept) do total = total + value[3]() + #value[2] end
        assert(#kept == 28571 and total > 0)
    )"),
              0)
        << lua_tostring(L, -1);
    EXPECT_GT(blocks.PageCount(), 0U);
    lua_close(L);
    EXPECT_EQ(blocks.PageCount(), 0U);
}

}  // namespace
}  // namespace skiff::lua::detail
