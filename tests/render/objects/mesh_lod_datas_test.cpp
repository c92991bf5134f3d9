#include "render/objects/mesh_lod_datas.h"

#include <functional>
#include <string>
#include <utility>

#include "core/streams/mem_stream.h"
#include "pack/byte_writer.h"
#include "render/objects/mesh.h"
#include "support/log_capture.h"

namespace skiff::test {
namespace {

struct MeshLodDatas : testing::Test {
    ~MeshLodDatas() override { RMeshLodDatas::OnGameStop(); }

    /// A table whose entries have these guid ids, none of which the asset database knows.
    static void Read(std::initializer_list<int> guidStrIds) {
        pack::ByteWriter writer;
        writer.Int(static_cast<int>(guidStrIds.size()));
        for (const int id : guidStrIds) writer.Int(id);
        const Bytes bytes = writer.Take();
        MemStream stream(bytes);
        RMeshLodDatas::ReadDataInBuffer(stream, 0, static_cast<int>(bytes.size()));
    }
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

TEST_F(MeshLodDatas, AFiledMeshWaitsForTheTablesOwnLoadAndIsForgottenWhenDestroyed) {
    const auto filed = MakeRef<RMesh>();
    LogCapture log;
    // Before the table is read nothing is known and nothing is logged.
    RMeshLodDatas::SetMesh(0, filed.Get());
    EXPECT_EQ(RMeshLodDatas::GetMesh(0), nullptr);
    EXPECT_FALSE(RMeshLodDatas::IsExistMesh(0));
    EXPECT_TRUE(log.GetLines().empty());

    Read({0, 200, 201});
    // A mesh filed while the table's own load is waiting is not taken.
    EXPECT_EQ(RMeshLodDatas::GetMesh(1), nullptr);
    RMeshLodDatas::SetMesh(1, filed.Get());
    EXPECT_EQ(RMeshLodDatas::GetMesh(1), nullptr);
    RMeshLodDatas::Update();
    EXPECT_FALSE(RMeshLodDatas::IsExistMesh(1));

    // An entry without a mesh of its own, or whose guid is unknown, takes a filed one, and forgets it when it ends.
    for (const int index : {0, 1}) {
        RMeshLodDatas::SetMesh(index, filed.Get());
        EXPECT_TRUE(RMeshLodDatas::IsExistMesh(index)) << index;
        EXPECT_EQ(RMeshLodDatas::GetMesh(index), filed.Get()) << index;
    }
    EXPECT_EQ(RMeshLodDatas::GetLodMeshCount(), 0) << "a filed mesh the pool did not hand out holds no reference";
    RMeshLodDatas::SetMesh(1, filed.Get());
    EXPECT_EQ(log.Count("[RMeshLodDatas SetMesh] BigBug! Mesh重复触发加载 200 # "), 1);
    const auto other = MakeRef<RMesh>();
    RMeshLodDatas::RemoveMesh(1, *other);
    EXPECT_EQ(RMeshLodDatas::GetMesh(1), filed.Get());
    RMeshLodDatas::RemoveMesh(1, *filed);
    EXPECT_EQ(RMeshLodDatas::GetMesh(1), nullptr);

    const std::pair<std::function<void()>, std::string> invalid[] = {
        {[] { RMeshLodDatas::GetMesh(3); }, "[RMeshLodDatas] GetRMesh invalid Index: 3"},
        {[&] { RMeshLodDatas::SetMesh(-1, filed.Get()); }, "[RMeshLodDatas] SetRMesh invalid Index: -1"},
        {[&] { RMeshLodDatas::RemoveMesh(4, *filed); }, "[RMeshLodDatas] RemoveMesh invalid Index: 4"}};
    for (const auto& [call, message] : invalid) {
        call();
        EXPECT_EQ(log.Count(message), 1) << message;
    }
    EXPECT_FALSE(RMeshLodDatas::IsExistMesh(3) || RMeshLodDatas::IsExistMesh(-1));
}

}  // namespace
}  // namespace skiff::test
