#include <gtest/gtest.h>

#include <map>

#include "host/gfx/property_block.h"

namespace skiff::host {
namespace {

/// Each id's number, or null where the block has none.
std::map<PropertyId, std::optional<float>> Read(const PropertyBlock& block, std::span<const PropertyId> ids) {
    std::map<PropertyId, std::optional<float>> found;
    for (const PropertyId id : ids) {
        const PropertyValue* value = block.Find(id);
        found[id] = value ? std::optional(value->vector.x) : std::nullopt;
    }
    return found;
}

// A material holds dozens of values; ids 64 apart share a filter bit and, in a small table, a first place.
TEST(PropertyBlock, FindsEachOfManyValuesThroughEditsClearsAndCopies) {
    std::vector<PropertyId> ids;
    for (int i = 0; i < 40; ++i) ids.push_back(PropertyToId("_BlockTest" + std::to_string(i)));
    for (int i = 0; i < 8; ++i) ids.push_back(ids[0] + 64 * (i + 1));
    const PropertyId absent = ids[0] + 64 * 20;

    for (const std::size_t count : {std::size_t{1}, std::size_t{8}, std::size_t{9}, std::size_t{17}, ids.size()}) {
        SCOPED_TRACE(count);
        PropertyBlock block;
        std::map<PropertyId, std::optional<float>> expected;
        for (const PropertyId id : ids) expected[id] = std::nullopt;
        for (std::size_t i = 0; i < count; ++i) {
            block.SetFloat(ids[i], static_cast<float>(i));
            expected[ids[i]] = static_cast<float>(i);
        }
        // Setting a value again keeps one entry for it.
        block.SetFloat(ids[count - 1], -1);
        expected[ids[count - 1]] = -1.f;
        EXPECT_EQ(block.GetIds().size(), count);
        EXPECT_EQ(Read(block, ids), expected);
        EXPECT_EQ(block.Find(absent), nullptr);

        const PropertyBlock copy = block;
        block.Clear();
        EXPECT_EQ(Read(copy, ids), expected) << "the copy keeps its own";
        for (const PropertyId id : ids) EXPECT_EQ(block.Find(id), nullptr);

        // Refilled in the opposite order, over the memory that the clear kept.
        for (std::size_t i = count; i-- > 0;) block.SetFloat(ids[i], static_cast<float>(2 * i));
        for (std::size_t i = 0; i < count; ++i) expected[ids[i]] = static_cast<float>(2 * i);
        EXPECT_EQ(Read(block, ids), expected);
    }
}

}  // namespace
}  // namespace skiff::host
