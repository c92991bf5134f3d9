#include <gmock/gmock.h>

#include "host/base/format.h"
#include "object/pools.h"
#include "support/game/object_world.h"
#include "support/log_capture.h"
#include "support/math_matchers.h"
#include "ui/canvas/graphic.h"
#include "ui/canvas/graphic_mesh_pool.h"

namespace skiff::test {
namespace {

using Pool = RGUIGraphicMeshPool;
using testing::ElementsAre;

void WriteQuads(RGUIGraphicMesh& mesh, int count, float alpha = 1) {
    mesh.BeginWrite();
    for (int i = 0; i < count; ++i) mesh.WriteQuad({0, 0}, {10, 20}, {1, 1, 1, alpha}, {}, {1, 1});
    mesh.EndWrite();
}

RGUIGraphicMeshIdentifier* MakeKey(float value) {
    RGUIGraphicMeshIdentifier* key = Pool::AllocateMeshIdentifier();
    key->AddInt(7);
    key->AddFloat(value);
    return key;
}

TEST(GraphicMesh, WhatDoesNotFitIsDroppedAndLeavesTheNeighbourAlone) {
    ObjectWorld world;
    LogCapture log;
    RGUIGraphicMesh& full = *Pool::CreateGraphicMesh(4);
    RGUIGraphicMesh& neighbour = *Pool::CreateGraphicMesh(4);
    WriteQuads(neighbour, 1);
    WriteQuads(full, 5, 0.001f);
    EXPECT_EQ(full.vertexCount, 4);
    EXPECT_EQ(full.indexCount, 6);
    EXPECT_TRUE(full.isTransparentMesh);
    EXPECT_EQ(full.bounds, Bounds::FromMinMax({}, {10, 20, 0}));
    EXPECT_EQ(log.Count("数组越界"), 1);

    for (int i = 0; i < 9; ++i) full.WriteTriangleIndices(3, 3, 3);
    full.AddIndex(3);
    EXPECT_EQ(full.indexCount, 12);
    EXPECT_THAT(neighbour.GetIndices(), ElementsAre(0, 1, 2, 2, 3, 0));
    EXPECT_FALSE(neighbour.isTransparentMesh);
}

TEST(GraphicMesh, ASafeMeshGrowsAndKeepsItsContent) {
    RGUIGraphicMeshSafe mesh(8);
    WriteQuads(mesh, 2);
    mesh.AddVertex(mesh.GetVertices()[2]);
    EXPECT_EQ(mesh.GetVertexCapacity(), 38);
    EXPECT_EQ(mesh.GetVertex(8).position, Vector4(10, 20, 0, 0));
    EXPECT_THAT(mesh.GetIndices().last(6), ElementsAre(4, 5, 6, 6, 7, 4));
}

TEST(Graphic, EveryKindThatIsAGraphicSaysSoAndNoOtherDoes) {
    ObjectWorld world;
    int graphics = 0;
    for (int value = 0; value < static_cast<int>(ComType::Max); ++value) {
        const auto kind = static_cast<ComType>(value);
        RGUICom* com = RGUIPools::GetCom(kind);
        if (!com) continue;
        const bool isGraphic = dynamic_cast<RGUIGraphic*>(com) != nullptr;
        EXPECT_EQ(com->isGraphic, isGraphic) << Format("{0}", kind);
        graphics += isGraphic ? 1 : 0;
        RGUIPools::ReleaseCom(kind, com);
    }
    EXPECT_GE(graphics, 6);
}

TEST(GraphicMeshPool, MeshesComeInSizeClassesAndChangeTheirIdWhenReused) {
    ObjectWorld world;
    for (const auto& [wanted, capacity] : {std::pair{5, 16}, {4000, 4000}, {4001, 4001}}) {
        RGUIGraphicMesh* mesh = Pool::CreateGraphicMesh(wanted);
        EXPECT_EQ(mesh->GetVertexCapacity(), capacity);
        WriteQuads(*mesh, capacity / 4);
        const uint32_t id = mesh->meshID;
        Pool::ReleaseMesh(mesh);
        EXPECT_NE(mesh->meshID, id);
        EXPECT_TRUE(mesh->IsEmpty());
    }
    EXPECT_EQ(Pool::GetStatistics().totalPoolGraphicMeshCount, 2);
    EXPECT_EQ(Pool::GetStatistics().totalUsingGraphicMeshCount, 0);
}

TEST(GraphicMeshPool, AnUnusedSharedMeshLingersAndThenGoesTwoAFrame) {
    ObjectWorld world(MemoryCapacity::Lowest);
    StepFrames();
    RGUIGraphicMesh* kept = Pool::CreateSharedMesh(MakeKey(-1), 4);
    Pool::ReleaseMesh(kept);
    StepSeconds(14.5);
    EXPECT_EQ(Pool::TryGetSharedMesh(*MakeKey(-1)), kept);
    EXPECT_EQ(Pool::TryGetSharedMesh(*MakeKey(-2)), nullptr);

    for (int i = 0; i < 30; ++i)
        Pool::ReleaseMesh(Pool::CreateSharedMesh(MakeKey(i == 0 ? NAN : static_cast<float>(i)), 4));
    const int& sharedCount = Pool::GetStatistics().totalSharedGraphicMeshCount;
    ASSERT_TRUE(StepUntil([&] { return sharedCount < 31; }));
    const int before = sharedCount;
    StepFrames();
    EXPECT_GE(sharedCount, before - 2);
    StepSeconds(1);
    EXPECT_EQ(sharedCount, 1);

    LogCapture log;
    Pool::ReleaseMesh(kept);
    Pool::ReleaseMesh(kept);
    EXPECT_TRUE(log.Has("引用计数小于0, -1"));
}

}  // namespace
}  // namespace skiff::test
