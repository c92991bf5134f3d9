#include "render/objects/mesh_lod_datas.h"

#include "core/streams/mem_stream.h"
#include "pack/byte_writer.h"

namespace skiff::test {
namespace {

struct MeshLodDatas : testing::Test {
    ~MeshLodDatas() override { RMeshLodDatas::OnGameStop(); }
};

TEST_F(MeshLodDatas, LoadsAreSpreadOverUpdatesByTheirCostAndResumeWhereTheyStopped) {
    // Eleven levels whose guids the asset database does not know, after four bytes that belong to another section.
    pack::ByteWriter writer;
    writer.Int(-7).Int(11);
    for (int id = 100; id < 111; ++id) writer.Int(id);
    const Bytes bytes = writer.Take();
    MemStream stream(bytes);
    RMeshLodDatas::ReadDataInBuffer(stream, 4, static_cast<int>(bytes.size()) - 4);
    for (int index = 0; index < 11; ++index) EXPECT_EQ(RMeshLodDatas::GetMesh(index), nullptr);
    EXPECT_EQ(RMeshLodDatas::GetMesh(11), nullptr);

    const auto existing = [] {
        std::vector<int> indices;
        for (int index = 0; index < 12; ++index) {
            if (RMeshLodDatas::IsExistMesh(index)) indices.push_back(index);
        }
        return indices;
    };
    // A load request costs 3 of the 10 a call may spend, and the last one may overdraw it.
    RMeshLodDatas::Update();
    EXPECT_EQ(existing(), (std::vector<int>{4, 5, 6, 7, 8, 9, 10}));
    RMeshLodDatas::Update();
    EXPECT_EQ(existing(), (std::vector<int>{8, 9, 10}));
    RMeshLodDatas::Update();
    EXPECT_EQ(existing(), std::vector<int>{});
    EXPECT_EQ(RMeshLodDatas::GetMesh(3), nullptr);
    EXPECT_EQ(RMeshLodDatas::GetLodMeshCount(), 0);
}

}  // namespace
}  // namespace skiff::test
