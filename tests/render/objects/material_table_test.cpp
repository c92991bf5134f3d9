#include "render/objects/materials/material_table.h"

#include <gmock/gmock.h>

#include "core/streams/mem_stream.h"
#include "pack/formats.h"

namespace skiff::test {
namespace {

using pack::ByteWriter;

/// One material, whose one colour is entry `float4Index` of 40,000.
Bytes WriteTable(int float4Index, int keywordIndex) {
    constexpr int kVectorCount = 40000;
    std::vector<Vector4> vectors(kVectorCount);
    vectors.back() = {1, 2, 3, 4};
    ByteWriter records;
    records.Int(2);
    for (int id = 0; id < 2; ++id) records.Short(0).Short(0).Short(keywordIndex).Short(2000).Byte(2).Byte(0);

    pack::SectionTable table;
    table.Add(1, ByteWriter().Int(1).ShortString("_Color").Int(0).View());
    table.Add(2, ByteWriter().Int(kVectorCount).Raw(BytesOf(vectors)).View());
    table.Add(3, ByteWriter().Int(1).Short(1).Short(0).Byte(1).Int(float4Index).View());
    table.Add(5, ByteWriter().Int(1).ShortString("A B").View());
    table.Add(6, ByteWriter().Int(1).ShortString("Test/Shader").Short(0).View());
    table.Add(7, records.View());
    return table.Write();
}

MaterialTable Read(ByteSpan bytes) {
    MemStream stream(bytes);
    return MaterialTable::Read(stream, true);
}

TEST(MaterialTable, ValuesBeyondSixteenBitsAreFoundAndBadIndicesRefused) {
    const Bytes bytes = WriteTable(39999, 0);
    const MaterialTable table = Read(bytes);
    EXPECT_EQ(table.float4Pools[table.GetBlock(0)[0].float4Index], Vector4(1, 2, 3, 4));
    EXPECT_THAT(table.keywordsPools[0], testing::ElementsAre("A", "B"));
    EXPECT_FALSE(table.matDatas[1].isCanKeywordCombined);

    EXPECT_THROW(Read(WriteTable(40000, 0)), ReadError);
    EXPECT_THROW(Read(WriteTable(0, -1)), ReadError);
    EXPECT_THROW(Read(ByteSpan(bytes).first(bytes.size() - 1)), ReadError);
}

}  // namespace
}  // namespace skiff::test
